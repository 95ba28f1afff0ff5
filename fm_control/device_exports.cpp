// The exports that need no session: the device list and the debug function.
#include <selvor.h>

#include <cstring>
#include <export_guard.hpp>

#include "library_state.hpp"

namespace selvor {
namespace {

constexpr uint32_t kDeviceCount = 1;
constexpr uint32_t kDeviceIndex = 0;
constexpr uint32_t kDeviceInfoSize = sizeof(FmDeviceInfo);
static_assert(kDeviceInfoSize == 56);
constexpr uint32_t kDeviceInfo1 = 0x00040001;
constexpr uint32_t kDeviceInfo2 = 0x00020001;
constexpr uint32_t kDeviceInfo3 = 0xFFFEFFFF;
constexpr char16_t kDeviceName[] = u"NVQ_BRF6350_1";
static_assert(sizeof kDeviceName <= sizeof(FmDeviceInfo::deviceName));

}  // namespace
}  // namespace selvor

extern "C" {

SELVOR_API uint32_t FMGetNumDevs(void) {
    return fmexport::guarded(selvor::kDeviceCount, [] { return selvor::kDeviceCount; });
}

SELVOR_API uint32_t FMGetDevInfo(uint32_t deviceIndex, FmDeviceInfo *info) {
    return fmexport::guarded(FM_ERROR_GEN_FAILURE, [&]() -> uint32_t {
        using namespace selvor;
        if (deviceIndex != kDeviceIndex || info == nullptr || info->size != kDeviceInfoSize) {
            return FM_ERROR_INVALID_PARAMETER;
        }
        info->info1 = kDeviceInfo1;
        info->info2 = kDeviceInfo2;
        info->info3 = kDeviceInfo3;
        // The name with its zero; the units behind it stay as the caller left them.
        std::memcpy(info->deviceName, kDeviceName, sizeof kDeviceName);
        return FM_ERROR_SUCCESS;
    });
}

SELVOR_API void FMSetDebugFunction(FmDebugFunction function) {
    fmexport::guarded(
        [&] { selvor::library().debugFunction.store(function, std::memory_order_release); });
}

}  // extern "C"
