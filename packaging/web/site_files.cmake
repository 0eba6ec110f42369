# cmake -DSITE=dir -DFILES="a;b" -DNOT_KEPT="c" -DTEMPLATE=service_worker.js.in
#       -DLIST=out.txt -P site_files.cmake
# Writes the service worker from its template with the site's files it keeps
# (FILES but NOT_KEPT) and a digest of every file's contents (its version),
# and the list of all the files.
cmake_minimum_required(VERSION 3.16)
set(digests "")
set(quoted "")
foreach(file ${FILES})
    file(SHA256 ${SITE}/${file} digest)
    string(APPEND digests "${digest} ${file}\n")
    if(file IN_LIST NOT_KEPT)
        continue()
    endif()
    if(quoted STREQUAL "")
        set(quoted "'${file}'")
    else()
        string(APPEND quoted ",\n    '${file}'")
    endif()
endforeach()
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
set(SITE_FILES "${quoted}")
configure_file(${TEMPLATE} ${SITE}/service_worker.js @ONLY)
string(REPLACE ";" "\n" lines "${FILES};service_worker.js")
file(WRITE ${LIST} "${lines}\n")
