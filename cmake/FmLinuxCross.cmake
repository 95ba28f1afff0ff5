# The part of a Linux cross build that every target shares; the toolchain file of a target
# sets CMAKE_SYSTEM_PROCESSOR, FM_CROSS_TRIPLE (Debian's cross compiler prefix) and FM_QEMU
# (the qemu-user program for the target) before it includes this file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${FM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FM_CROSS_TRIPLE}-g++)

# Debian's cross packages put the target's C library and headers under /usr/<triple>.
set(FM_CROSS_ROOT /usr/${FM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${FM_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run under qemu-user: CTest, test discovery and try_run go through it, with the
# target's loader and libraries from the cross root. A program that a test starts itself runs
# through the kernel's binfmt_misc entry for the target (scripts/cross-tests registers it),
# which reads the root from QEMU_LD_PREFIX.
find_program(FM_QEMU_PROGRAM ${FM_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FM_QEMU_PROGRAM} -L ${FM_CROSS_ROOT})
