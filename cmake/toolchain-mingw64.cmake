# The same programs for 64-bit Windows (Debian's g++-mingw-w64-x86-64).
# Stations run the 32-bit build; this one exists for machines that can run
# only 64-bit Wine (a kernel without 32-bit support), so that the Windows
# layer is still tested end to end there.
set(KESTRUM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
