// The fuzzing build's sleep: the fuzzer's stack answers every request before its entry
// returns, so the settle delays and poll steps of selvor would only slow the run down.
// Switched on before the fuzzer's first input.
#include <test_hooks.hpp>

namespace {

const bool instantSleep = [] {
    platform::hooks::setInstantSleep(true);
    return true;
}();

}  // namespace
