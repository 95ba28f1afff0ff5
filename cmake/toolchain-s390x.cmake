# Cross build for 64-bit big-endian Linux on s390x: every assumption of byte order shows
# here. Tests run under qemu-s390x (scripts/cross-tests s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(FM_CROSS_TRIPLE s390x-linux-gnu)
set(FM_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/FmLinuxCross.cmake)
