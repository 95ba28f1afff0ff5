// The one rule of every export of selvor and tavrin: no exception leaves it. Each C function
// runs its body through guarded(), with the result its public header documents for an
// unexpected failure. Header only; the libraries see it through fmplatform_internal.
#pragma once

#include <type_traits>

namespace fmexport {

// Runs an export's body and returns what it returns. Any exception that leaves the body
// becomes `failed`: the failure result itself, or a function that makes it (one that also
// sets the calling thread's last-error value, for an export that returns NULL). `failed` must
// not throw.
template <class Failed, class Body>
auto guarded(Failed &&failed, Body &&body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        if constexpr (std::is_invocable_v<Failed &>) {
            return failed();
        } else {
            return failed;
        }
    }
}

// For an export without a result: an exception is dropped.
template <class Body>
void guarded(Body &&body) noexcept {
    try {
        body();
    } catch (...) {
        // Nothing to report through: the function returns nothing.
    }
}

}  // namespace fmexport
