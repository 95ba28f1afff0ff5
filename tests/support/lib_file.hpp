// The file of a project library in the build's library directory, by its target's name.
#pragma once

#if defined(_WIN32)
#define FM_LIB_NAME(name) name ".dll"
#else
#define FM_LIB_NAME(name) "lib" name ".so"
#endif
#define FM_LIB_FILE(name) FM_LIB_DIR "/" FM_LIB_NAME(name)
