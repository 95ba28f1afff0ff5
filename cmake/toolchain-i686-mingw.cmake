# Cross build for 32-bit Windows with mingw-w64. The -posix compilers carry the winpthreads
# threading model that std::thread, std::mutex and GoogleTest need; everything links
# statically so that no compiler runtime DLL has to sit beside the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(FM_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(FM_MINGW_STATIC "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${FM_MINGW_STATIC}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${FM_MINGW_STATIC}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${FM_MINGW_STATIC}")

# The programs run under Wine: CTest, test discovery and try_run go through it.
find_program(FM_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FM_WINE})
