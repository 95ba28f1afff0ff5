// Owning handles for liquid-dsp objects: each destroys its object with liquid's own function.
#pragma once

#include <liquid/liquid.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace sdr::detail {

template <auto Destroy>
struct LiquidDeleter {
    template <class Object>
    void operator()(Object *object) const {
        if (object != nullptr) Destroy(object);
    }
};

template <class Handle, auto Destroy>
using LiquidPtr = std::unique_ptr<std::remove_pointer_t<Handle>, LiquidDeleter<Destroy>>;

using NcoPtr = LiquidPtr<nco_crcf, nco_crcf_destroy>;
using FirDecimPtr = LiquidPtr<firdecim_crcf, firdecim_crcf_destroy>;
using FirFiltPtr = LiquidPtr<firfilt_crcf, firfilt_crcf_destroy>;
using RealFirFiltPtr = LiquidPtr<firfilt_rrrf, firfilt_rrrf_destroy>;
using IirFiltPtr = LiquidPtr<iirfilt_crcf, iirfilt_crcf_destroy>;
using RealIirFiltPtr = LiquidPtr<iirfilt_rrrf, iirfilt_rrrf_destroy>;
using RationalResamplerPtr = LiquidPtr<rresamp_crcf, rresamp_crcf_destroy>;
using RealRationalResamplerPtr = LiquidPtr<rresamp_rrrf, rresamp_rrrf_destroy>;
using ResamplerPtr = LiquidPtr<resamp_crcf, resamp_crcf_destroy>;
using FreqDemPtr = LiquidPtr<freqdem, freqdem_destroy>;
using FreqModPtr = LiquidPtr<freqmod, freqmod_destroy>;

// liquid answers a bad design with a null object (and a line on stderr); the callers have
// checked their arguments, so a null here is a fault of this library.
template <class Ptr>
Ptr checked(Ptr ptr, const char *what) {
    if (!ptr) throw std::runtime_error(what);
    return ptr;
}

}  // namespace sdr::detail
