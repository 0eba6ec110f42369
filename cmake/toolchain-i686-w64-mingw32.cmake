# Cross-builds the 32-bit Windows program with Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(tembrolis_mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Arithmetic on SSE2, not on the x87 stack: single and double results are then
# rounded once, to their own width, exactly as in the x86-64 builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
