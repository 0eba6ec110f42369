# Shared part of the two Windows cross toolchains. The including file sets
# tembrolis_mingw_triple (i686-w64-mingw32 or x86_64-w64-mingw32) first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${tembrolis_mingw_triple}-gcc)
set(CMAKE_CXX_COMPILER ${tembrolis_mingw_triple}-g++)
# Each architecture needs its own resource compiler: a resource object made for
# the other one does not link.
set(CMAKE_RC_COMPILER ${tembrolis_mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tembrolis_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe carries its C and C++ runtimes, so it needs nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs and the test discovery run under Wine, through a wrapper that
# keeps a quiet Wine prefix of its own inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
