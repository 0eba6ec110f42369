# Draws the launcher icon, tembrolis.svg, as PNG pictures at the sizes that
# menus and software centres look for, with rsvg-convert (Debian: librsvg2-bin),
# and installs them into the hicolor theme next to the scalable one.
# TEMBROLIS_PNG_ICONS: ON needs rsvg-convert (scripts/package.sh), AUTO draws
# them when it is installed, OFF never does.
set(TEMBROLIS_PNG_ICONS AUTO CACHE STRING
    "Draw the PNG icons with rsvg-convert: ON, OFF or AUTO (when it is installed)")
set_property(CACHE TEMBROLIS_PNG_ICONS PROPERTY STRINGS ON OFF AUTO)
set(png_icon_sizes 16 32 48 64 128 256)

if(NOT TEMBROLIS_PNG_ICONS STREQUAL "OFF")
    find_program(RSVG_CONVERT rsvg-convert)
    if(NOT RSVG_CONVERT AND TEMBROLIS_PNG_ICONS STREQUAL "ON")
        message(FATAL_ERROR "the PNG icons need rsvg-convert (Debian: librsvg2-bin)")
    elseif(NOT RSVG_CONVERT)
        message(STATUS "rsvg-convert not found (librsvg2-bin): only the scalable icon "
                       "is installed")
    else()
        set(icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/tembrolis.svg)
        set(png_icons)
        foreach(size IN LISTS png_icon_sizes)
            set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size})
            add_custom_command(
                OUTPUT ${icon_dir}/tembrolis.png
                COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
                COMMAND ${RSVG_CONVERT} --width ${size} --height ${size}
                        --output ${icon_dir}/tembrolis.png ${icon_svg}
                DEPENDS ${icon_svg}
                COMMENT "Drawing the ${size} x ${size} icon"
                VERBATIM)
            list(APPEND png_icons ${icon_dir}/tembrolis.png)
            install(FILES ${icon_dir}/tembrolis.png
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(png_icons ALL DEPENDS ${png_icons})
    endif()
endif()
