// The device's OEM information text, which neither system has: $FM_OEM_INFO or a neutral text.
#include <cstdlib>
#include <mutex>
#include <string>

#include "backend.hpp"

namespace platform::backend {
namespace {

struct OemText {
    std::mutex lock;
    std::u16string text;  // guarded by lock
    bool available = true;
    // Runs once, when oem() is first called, so later changes to FM_OEM_INFO go unseen; an empty
    // variable still counts as set.
    OemText() {
        const char *fromEnvironment = std::getenv("FM_OEM_INFO");
        const char *source = fromEnvironment != nullptr ? fromEnvironment : "Linux FM handset";
        // The cast keeps bytes from 0x80 up from sign-extending where char is signed: 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        for (const char *p = source; *p != 0; ++p) text += static_cast<unsigned char>(*p);
    }
};

OemText &oem() {
    static OemText o;
    return o;
}

}  // namespace

bool oemInfo(char16_t *buffer, size_t units) {
    if (buffer == nullptr || units == 0) return false;
    OemText &o = oem();
    std::lock_guard<std::mutex> guard(o.lock);
    if (!o.available) return false;
    // One unit stays free for the zero: with 5 units the 16-character default is cut to 4.
    size_t n = o.text.size() < units - 1 ? o.text.size() : units - 1;
    o.text.copy(buffer, n);
    buffer[n] = 0;
    return true;
}

void setOemInfo(const char16_t *text) {
    OemText &o = oem();
    std::lock_guard<std::mutex> guard(o.lock);
    o.text = text == nullptr ? std::u16string() : std::u16string(text);
    // Undoes an earlier setOemInfoUnavailable, also when text is null.
    o.available = true;
}

void setOemInfoUnavailable() {
    OemText &o = oem();
    std::lock_guard<std::mutex> guard(o.lock);
    o.available = false;
}

}  // namespace platform::backend
