# Cross build for 32-bit ARM Linux, hard-float (Debian's armhf): the handset's word size and
# its unsigned plain char. Tests run under qemu-arm (scripts/cross-tests armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(FM_CROSS_TRIPLE arm-linux-gnueabihf)
set(FM_QEMU qemu-arm)
# GCC notes on every std::vector iterator passed by value that its ABI changed in GCC 7.1:
# everything here is built by one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/FmLinuxCross.cmake)
