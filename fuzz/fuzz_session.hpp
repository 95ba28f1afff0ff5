// The FM session of selvor, open on the fuzzer's stack, as FMOpen leaves it: the active
// session for stack events and the open handle for the exports, the receiver off. One per
// input, so that no input sees what an earlier one left.
#pragma once

#include <selvor.h>

#include <library_state.hpp>
#include <session.hpp>

namespace fuzz {

class FuzzSession {
  public:
    FuzzSession();
    // Like FMClose once the stack is gone: no event or call reaches the session, then every
    // record is freed.
    ~FuzzSession();
    FuzzSession(const FuzzSession &) = delete;
    FuzzSession &operator=(const FuzzSession &) = delete;

    selvor::FmSession &session() { return *session_; }
    const selvor::FmSession &session() const { return *session_; }
    FmHandle handle() { return session_; }
    const selvor::FmSettings &settings() const { return settings_; }

  private:
    selvor::FmSettings settings_;
    selvor::FmSession *session_;
};

}  // namespace fuzz
