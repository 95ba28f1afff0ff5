// The RDS groups of the open session as selvor delivers them, seen beside tavrin: a window
// registered with the session (FMRegisterNotification) is posted every notification, whose
// record stays readable long after, while tavrin's pump goes on fetching them all.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fmradio {

struct TappedGroup {
    uint16_t blocks[4] = {0, 0, 0, 0};
    uint32_t errorFlags = 0;                     // selvor.h: RDS_BLOCK_x_ERRORED
    std::chrono::system_clock::time_point when;  // when the batch was seen
};

class GroupTap {
  public:
    // Called on the tap's own thread with each batch of groups, in the order delivered.
    using Sink = std::function<void(const std::vector<TappedGroup> &)>;

    // Registers on the session that RdsInit opened (its handle, which RdsInit hands out again
    // while open). nullptr with *error when no session is open or the window cannot be made.
    static std::unique_ptr<GroupTap> start(Sink sink, std::string *error);
    // Unregisters the window and stops the thread; the sink is not called after it returns.
    ~GroupTap();
    GroupTap(const GroupTap &) = delete;
    GroupTap &operator=(const GroupTap &) = delete;

  private:
    GroupTap() = default;
    void run(void *session);

    Sink sink_;
    std::promise<std::string> started_;  // "" once registered, else why not
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace fmradio
