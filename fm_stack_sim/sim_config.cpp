/*
 * Turns environment variables into a SimConfig. readConfigFromEnvironment starts from the
 * defaults, overwrites a setting only when its variable is present, and stops at the first
 * malformed one with a message in *error. The fault list goes on to parseFaults, which files each
 * item under a member of Faults and checks entry names through isEntryName. Numbers pass through
 * two helpers that accept a text only when all of it has been consumed.
 */
#include "sim_config.hpp"

#include <fms_api.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "sim_constants.hpp"

namespace fmsim {
namespace {

// The entries a fault may name: the stack's entry list.
constexpr std::string_view kEntryNames[] = {
#define FMS_ENTRY(ret, name, params) #name,
#include <fms_entries.h>
#undef FMS_ENTRY
};

// The error texts in parseFaults spell out these two limits, so change them together.
constexpr uint32_t kMaxFaultDelayMs = 60000;
constexpr uint32_t kMaxFloodThreads = 16;

bool parseNumber(std::string_view text, double *value) {
    if (text.empty()) return false;
    char *end = nullptr;
    // strtod needs a terminating zero, which a string_view does not promise. The same zero is what
    // the end test looks for: "1.5x" stops at the x and is rejected.
    const std::string copy(text);
    *value = std::strtod(copy.c_str(), &end);
    return end != nullptr && *end == '\0';
}

bool parseUnsigned(std::string_view text, uint32_t *value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // from_chars takes no sign and stops at the first character that is not a digit, so "-1" and
    // "12ms" fail, as does 4294967296, which overflows 32 bits.
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

bool readRate(const char *name, double *rate, std::string *error) {
    const char *text = std::getenv(name);
    // Unset and empty both keep the default already in *rate.
    if (text == nullptr || *text == '\0') return true;
    double v = 0;
    if (!parseNumber(text, &v) || v < 0.0 || v > 1.0) {
        *error = std::string(name) + "=" + text + ": expected a number from 0 to 1";
        return false;
    }
    *rate = v;
    return true;
}

}  // namespace

bool isEntryName(const std::string &name) {
    for (auto n : kEntryNames)
        if (n == name) return true;
    return false;
}

// Cuts off one comma-separated item per round and splits it at its first colon:
// "late:FM_Tune:200,slow:5" gives kind late with argument FM_Tune:200, then kind slow with
// argument 5. When an item fails, those before it stay stored in *faults.
bool parseFaults(const std::string &text, Faults *faults, std::string *error) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item.empty()) continue;
        const size_t colon = item.find(':');
        const std::string_view kind = item.substr(0, colon);
        const std::string_view arg =
            colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
        const auto fail = [&](const char *what) {
            *error = std::string(kEnvFaults) + ": \"" + std::string(item) + "\": " + what;
            return false;
        };
        if (kind == "slow") {
            uint32_t ms = 0;
            if (!parseUnsigned(arg, &ms) || ms > kMaxFaultDelayMs)
                return fail("expected slow:MS with MS from 0 to 60000");
            // A repeated slow item replaces the earlier delay; the two do not add up.
            faults->slowMs = ms;
            continue;
        }
        if (kind == "flood") {
            uint32_t threads = 0;
            if (!parseUnsigned(arg, &threads) || threads < 1 || threads > kMaxFloodThreads)
                return fail("expected flood:N with N from 1 to 16");
            faults->floodThreads = threads;
            continue;
        }
        if (kind == "late") {
            // The last colon divides the entry from its delay: FM_Tune:200 becomes FM_Tune and 200
            // ms.
            const size_t at = arg.rfind(':');
            const std::string entry(arg.substr(0, at));
            uint32_t ms = 0;
            if (at == std::string_view::npos || !parseUnsigned(arg.substr(at + 1), &ms) ||
                ms > kMaxFaultDelayMs)
                return fail("expected late:FM_Entry:MS with MS from 0 to 60000");
            if (!isEntryName(entry)) return fail("not an entry of the stack");
            faults->lateMs[entry] = ms;
            continue;
        }
        if (kind == "callback") {
            if (arg != "FM_Create" && arg != "FM_Destroy" && arg != "FM_Deinit")
                return fail("expected callback:FM_Create, FM_Destroy or FM_Deinit");
            faults->callbackInside.insert(std::string(arg));
            continue;
        }
        // These four kinds differ only in the set they fill. A null target marks an unknown kind.
        std::set<std::string> *target = kind == "silent"   ? &faults->silent
                                        : kind == "refuse" ? &faults->refused
                                        : kind == "fail"   ? &faults->failing
                                        : kind == "twice"  ? &faults->twice
                                                           : nullptr;
        if (target == nullptr)
            return fail(
                "unknown fault (silent, refuse, fail, twice, late, callback, flood or slow)");
        if (!isEntryName(std::string(arg))) return fail("not an entry of the stack");
        target->insert(std::string(arg));
    }
    return true;
}

bool readConfigFromEnvironment(SimConfig *config, std::string *error) {
    *config = SimConfig();
    if (const char *path = std::getenv(kEnvStations); path != nullptr) config->stationsPath = path;
    // An empty value counts as unset here, as it does for the rates and the seed.
    if (const char *text = std::getenv(kEnvSpeed); text != nullptr && *text != '\0') {
        double v = 0;
        if (!parseNumber(text, &v) || v < 1.0 || v > kMaxSpeed) {
            *error = std::string(kEnvSpeed) + "=" + text + ": expected a number from 1 to 1000";
            return false;
        }
        config->speed = v;
    }
    if (!readRate(kEnvErrorRate, &config->stream.blockErrorRate, error)) return false;
    if (!readRate(kEnvGarbageRate, &config->stream.garbageRate, error)) return false;
    if (const char *text = std::getenv(kEnvSeed); text != nullptr && *text != '\0') {
        if (!parseUnsigned(text, &config->seed)) {
            *error = std::string(kEnvSeed) + "=" + text + ": expected an unsigned number";
            return false;
        }
    }
    // An empty list needs no test of its own: parseFaults accepts it and sets nothing.
    if (const char *text = std::getenv(kEnvFaults); text != nullptr) {
        if (!parseFaults(text, &config->faults, error)) return false;
    }
    return true;
}

}  // namespace fmsim
