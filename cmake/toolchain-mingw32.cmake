# The stations' programs: 32-bit Windows, cross-built with MinGW-w64
# (Debian's g++-mingw-w64-i686).
set(KESTRUM_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
