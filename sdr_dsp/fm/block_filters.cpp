/*
 * Feeds liquid's fixed-size filters from spans of any length and appends the results to out,
 * keeping what it already holds. Both process methods take the same path: fill up the block begun
 * in pending_ and run it, run whole blocks straight from the input, then store the tail. Samples
 * so reach the filter in order, and how a signal is cut into calls does not change the output.
 */
#include "block_filters.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "filter_design.hpp"

namespace sdr::detail {

BlockDecimator::BlockDecimator(unsigned factor, const std::vector<float> &taps) : factor_(factor) {
    if (factor == 0) throw std::invalid_argument("decimation factor 0");
    std::vector<float> h = taps;
    // Exactly one of filter_ and decim_ gets set, and process and reset choose their path by it.
    if (factor == 1) {
        filter_ = checked(FirFiltPtr(firfilt_crcf_create(h.data(), unsigned(h.size()))),
                          "channel filter");
    } else {
        decim_ = checked(FirDecimPtr(firdecim_crcf_create(factor, h.data(), unsigned(h.size()))),
                         "decimator");
    }
    pending_.reserve(factor);
}

// in must not view out's own storage, which resize and push_back may move.
void BlockDecimator::process(std::span<const Complex> in, std::vector<Complex> &out) {
    if (filter_) {
        const std::size_t start = out.size();
        out.resize(start + in.size());
        if (!in.empty())
            firfilt_crcf_execute_block(filter_.get(), const_cast<Complex *>(in.data()),
                                       unsigned(in.size()), out.data() + start);
        return;
    }
    std::size_t used = 0;
    if (!pending_.empty()) {
        // With factor 5, 3 samples pending and 13 coming in, 2 complete the first block, 10 run as
        // two more, and 1 is kept.
        const std::size_t take = std::min<std::size_t>(factor_ - pending_.size(), in.size());
        pending_.insert(pending_.end(), in.begin(), in.begin() + std::ptrdiff_t(take));
        used = take;
        // Still short of a block: the whole input is stored and nothing goes out.
        if (pending_.size() < factor_) return;
        Complex y;
        firdecim_crcf_execute(decim_.get(), pending_.data(), &y);
        out.push_back(y);
        pending_.clear();
    }
    const std::size_t blocks = (in.size() - used) / factor_;
    if (blocks > 0) {
        const std::size_t start = out.size();
        out.resize(start + blocks);
        firdecim_crcf_execute_block(decim_.get(), const_cast<Complex *>(in.data() + used),
                                    unsigned(blocks), out.data() + start);
        used += blocks * factor_;
    }
    pending_.insert(pending_.end(), in.begin() + std::ptrdiff_t(used), in.end());
}

// The filter's history and the leftover samples go together; otherwise the next signal's first
// block would mix in old ones.
void BlockDecimator::reset() {
    if (filter_) firfilt_crcf_reset(filter_.get());
    if (decim_) firdecim_crcf_reset(decim_.get());
    pending_.clear();
}

BlockResampler::BlockResampler(std::uint64_t inRateHz, std::uint64_t outRateHz, double passHz,
                               double stopHz, float attenuationDb) {
    if (inRateHz == 0 || outRateHz == 0) throw std::invalid_argument("resampler rate 0");
    const std::uint64_t g = gcd(inRateHz, outRateHz);
    // For 192000 to 240000 Hz, g is 48000: each 4 input samples give 5 output samples.
    interp_ = unsigned(outRateHz / g);
    decim_ = unsigned(inRateHz / g);
    // The prototype runs at P times the input rate; each of its P branches holds 2m taps.
    const double protoRate = double(inRateHz) * interp_;
    // Whatever folds about the lower rate must land above passHz: at 192000 Hz with passHz 76800,
    // the stop edge is at most 115200.
    const double stop = std::min(stopHz, double(std::min(inRateHz, outRateHz)) - passHz);
    // The 1.01 keeps the stop edge above the pass edge, without which kaiserLowpass throws. A gain
    // of interp_ leaves each of the interp_ branches a sum of about 1, and the length multiple
    // makes the division for m exact.
    std::vector<float> h = kaiserLowpass(protoRate, passHz, std::max(stop, passHz * 1.01),
                                         attenuationDb, float(interp_), 2 * interp_);
    const unsigned m = unsigned(h.size() / (2 * interp_));
    resampler_ = checked(RationalResamplerPtr(rresamp_crcf_create(interp_, decim_, m, h.data())),
                         "rational resampler");
    pending_.reserve(decim_);
}

void BlockResampler::process(std::span<const Complex> in, std::vector<Complex> &out) {
    std::size_t used = 0;
    if (!pending_.empty()) {
        const std::size_t take = std::min<std::size_t>(decim_ - pending_.size(), in.size());
        pending_.insert(pending_.end(), in.begin(), in.begin() + std::ptrdiff_t(take));
        used = take;
        if (pending_.size() < decim_) return;
        const std::size_t start = out.size();
        out.resize(start + interp_);
        rresamp_crcf_execute(resampler_.get(), pending_.data(), out.data() + start);
        pending_.clear();
    }
    const std::size_t blocks = (in.size() - used) / decim_;
    if (blocks > 0) {
        const std::size_t start = out.size();
        out.resize(start + blocks * interp_);
        rresamp_crcf_execute_block(resampler_.get(), const_cast<Complex *>(in.data() + used),
                                   unsigned(blocks), out.data() + start);
        used += blocks * decim_;
    }
    pending_.insert(pending_.end(), in.begin() + std::ptrdiff_t(used), in.end());
}

}  // namespace sdr::detail
