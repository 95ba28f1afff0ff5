#include "group_tap.hpp"

#include <fm_platform.h>
#include <selvor.h>
#include <tavrin.h>

namespace fmradio {
namespace {

constexpr uint32_t kGroupMessage = 0x8001;  // any number: the window is ours alone
constexpr uint32_t kWaitMs = 50;            // how soon a stop is seen

}  // namespace

std::unique_ptr<GroupTap> GroupTap::start(Sink sink, std::string *error) {
    // While the session is open RdsInit returns its handle and starts nothing.
    void *session = RdsInit();
    if (session == nullptr) {
        *error = "cannot read the groups: no FM session is open";
        return nullptr;
    }
    std::unique_ptr<GroupTap> tap(new GroupTap());
    tap->sink_ = std::move(sink);
    auto result = tap->started_.get_future();
    // On Windows a window belongs to the thread that made it: the tap's thread makes it.
    tap->thread_ = std::thread([t = tap.get(), session] { t->run(session); });
    *error = result.get();
    if (!error->empty()) return nullptr;  // the thread has ended; the destructor joins it
    return tap;
}

void GroupTap::run(void *session) {
    void *window = PlatformCreateWindow();
    if (window == nullptr) {
        started_.set_value("cannot read the groups: no window could be made");
        return;
    }
    if (FMRegisterNotification(session, window, kGroupMessage) != FM_ERROR_SUCCESS) {
        PlatformDestroyWindow(window);
        started_.set_value("cannot read the groups: the session refused the window");
        return;
    }
    started_.set_value("");
    std::vector<TappedGroup> batch;
    PlatformMessage message{};
    while (!stop_.load()) {
        if (PlatformGetMessage(window, &message, kWaitMs) == 0) continue;
        if (message.message != kGroupMessage || message.lParam == 0) continue;
        // The record stays valid for minutes after it was posted (selvor.h); the message
        // carries its address as an integer.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        const auto *record = reinterpret_cast<const FmNotification *>(message.lParam);
        if (record->kind != FmNotifyRdsGroups || record->groups == nullptr) continue;
        batch.clear();
        const auto now = std::chrono::system_clock::now();
        for (uint32_t i = 0; i < record->groupCount; ++i) {
            const RdsGroupRecord &g = record->groups[i];
            batch.push_back({{g.blockA, g.blockB, g.blockC, g.blockD}, g.errorFlags, now});
        }
        sink_(batch);
    }
    FMRegisterNotification(session, nullptr, 0);
    PlatformDestroyWindow(window);
}

GroupTap::~GroupTap() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

}  // namespace fmradio
