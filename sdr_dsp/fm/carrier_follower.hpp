// Automatic frequency control: where a carrier sits off the channel it was tuned to (a
// tuner's crystal, a station off its nominal frequency), the channel is moved onto it, so
// that the channel filter no longer cuts one side of its deviation.
#pragma once

namespace sdr {

// A first-order loop on the carrier's offset reading. Not thread-safe: one thread uses it.
class CarrierFollower {
  public:
    // After a tune the reading is left alone this long: the channel filters and the
    // reading's own average settle first, and a seek judges a channel before it moves.
    static constexpr double kSettleSeconds = 0.05;
    // The loop's time constant. FM programme has no lasting mean, but a 10 ms reading of a
    // loud bass swings by tens of kHz: only a long average keeps the loop from following it.
    static constexpr double kFollowSeconds = 0.5;
    // The correction's bound either way: a station up to 50 kHz off with room to spare,
    // short of the neighbour 100 kHz away.
    static constexpr double kReachHz = 60000;

    // The correction starts at 0.
    CarrierFollower() = default;

    // Forgets the carrier (a new channel): the correction goes back to 0 and the next
    // readings settle first.
    void restart();
    // carrierHz: where the carrier sits against the nominal channel (the correction then in
    // force included), averaged as the receiver reads it; seconds: the signal the reading
    // took in since the last call. Returns the correction to apply from now on, within
    // ±min(kReachHz, reachHz); reachHz ≥ 0 narrows it where the channel has less room.
    double follow(double carrierHz, double seconds, double reachHz = kReachHz);
    double correctionHz() const { return correction_; }

  private:
    double correction_ = 0;
    double heard_ = 0;
};

}  // namespace sdr
