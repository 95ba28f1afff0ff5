// A signal chain for the stack's tests: the air it hears is a list of carriers at offsets
// from the source's centre, each with a strength, a pilot or not, and RDS groups it sends one
// after another (a group per 1/11.4 s of samples, as on air), and a steady sound.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "signal_chain.hpp"

namespace fmsdr_test {

struct FakeCarrier {
    int32_t offsetHz = 0;
    uint32_t strength = 0;
    bool pilot = false;
    std::vector<fmsdr::RdsGroup> groups;  // sent in a loop; none: no RDS
};

struct FakeAir {
    std::vector<FakeCarrier> carriers;
    // The sound of every carrier: left and right of each frame.
    float left = 0.5f;
    float right = 0.25f;
};

// The air of the chains made from now on (makeSignalChain() reads it), and what the last
// chain made was told.
void setAir(const FakeAir &air);
struct ChainLog {
    uint32_t rateHz = 0;
    int32_t offsetHz = 0;
    uint32_t deemphasisUs = 0;
    bool forceMono = false;
    uint64_t samples = 0;
};
ChainLog chainLog();

}  // namespace fmsdr_test
