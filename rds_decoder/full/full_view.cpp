/*
 * Holds the one full view, filled by the pump thread and read by the getters. publishFullView
 * copies only the sections whose bits are set, then steps the change counter.
 */
#include "full_view.hpp"

#include <type_traits>

#include "station_decoder.hpp"

namespace tavrin {
namespace {

// Nothing to destroy at exit: a late getter finds the view intact.
FullView &theView() {
    static FullView view;
    return view;
}
static_assert(std::is_trivially_destructible_v<Published<rds::OtherNetworks>>);

}  // namespace

const FullView &fullView() {
    return theView();
}

void publishFullView(const StationDecoder &d, uint32_t changed) {
    FullView &view = theView();
    using S = StationDecoder;
    if (changed & S::kStation) view.station.publish(d.station());
    if (changed & S::kNames) view.names.publish(d.names());
    if (changed & S::kRadioText) view.radioText.publish(d.radioText());
    if (changed & S::kAf) view.alternativeFrequencies.publish(d.alternativeFrequencies());
    if (changed & S::kQuality) view.quality.publish(d.quality());
    if (changed & S::kClock) view.clock.publish(d.clock());
    if (changed & S::kOtherNetworks) view.otherNetworks.publish(d.otherNetworks());
    if (changed & S::kOpenData) view.openDataApps.publish(d.openDataApps());
    if (changed & S::kRtPlus) view.rtPlus.publish(d.rtPlus());
    // Must come after the sections: its release store makes them visible to a reader that sees the
    // new count. With no bits set the count stays put, so pollers are not woken for nothing.
    if (changed != 0) view.changed();
}

}  // namespace tavrin
