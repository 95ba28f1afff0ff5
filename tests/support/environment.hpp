// Setting and clearing environment variables in tests, on POSIX and Windows alike.
#pragma once

#include <cstdlib>

namespace fmtest {

inline void setEnv(const char *name, const char *value) {
#if defined(_WIN32)
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

// On Windows an empty value removes the variable.
inline void unsetEnv(const char *name) {
#if defined(_WIN32)
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace fmtest
