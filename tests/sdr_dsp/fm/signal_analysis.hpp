// Measuring what comes out of the receiver: a least-squares sine fit at a known frequency
// (its level and what is left beside it), and a frequency count by zero crossings.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace fmtest {

struct ToneFit {
    double amplitude = 0;
    double residualRms = 0;
    double snrDb() const {
        return 20 * std::log10(amplitude / std::sqrt(2) / std::max(residualRms, 1e-12));
    }
};

// One channel of interleaved frames: every `stride`-th sample from `first`.
inline std::vector<float> channel(std::span<const float> frames, std::size_t stride,
                                  std::size_t first, std::size_t skipFrames = 0) {
    std::vector<float> out;
    for (std::size_t i = skipFrames * stride + first; i < frames.size(); i += stride)
        out.push_back(frames[i]);
    return out;
}

// Fits a·sin + b·cos + c at freqHz; the residual is everything else (noise, harmonics).
inline ToneFit fitTone(std::span<const float> x, double rateHz, double freqHz) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, sum = 0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) sum += x[i];
    const double mean = n ? sum / double(n) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * freqHz * double(i) / rateHz;
        const double s = std::sin(w), c = std::cos(w), v = x[i] - mean;
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += v * s;
        xc += v * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * freqHz * double(i) / rateHz;
        const double e = x[i] - mean - a * std::sin(w) - b * std::cos(w);
        residual += e * e;
    }
    return {std::hypot(a, b), std::sqrt(residual / double(std::max<std::size_t>(n, 1)))};
}

inline double rms(std::span<const float> x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / double(std::max<std::size_t>(x.size(), 1)));
}

// Frequency from the rising zero crossings, interpolated between samples.
inline double countFrequency(std::span<const float> x, double rateHz) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * rateHz / (last - first) : 0;
}

}  // namespace fmtest
