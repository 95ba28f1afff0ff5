/*
 * Expands a small printf dialect into a caller's buffer and turns UTF-16 into UTF-8. formatUtf16
 * walks the format once, takes the arguments in order, and sends each unit through an Output,
 * which drops what does not fit; putNumber lays out digits, sign and padding. The walk stops once
 * the Output is full, and finish() then writes the zero. toUtf8 stands apart and shares no state
 * with the formatter.
 */
#include "utf16_format.hpp"

namespace platform {
namespace {

// Appends to a fixed buffer; everything past the last unit before the terminator is dropped.
class Output {
  public:
    Output(char16_t *out, size_t units) : out_(out), limit_(units == 0 ? 0 : units - 1) {}
    void put(char16_t c) {
        if (used_ < limit_) out_[used_++] = c;
    }
    // Writes the zero even when limit_ is 0, so the buffer must have at least one unit;
    // formatUtf16 turns away an empty one before it builds an Output.
    size_t finish() {
        out_[used_] = 0;
        return used_;
    }
    bool full() const { return used_ >= limit_; }

  private:
    char16_t *out_;
    size_t limit_;
    size_t used_ = 0;
};

void putNumber(Output &out, uint64_t magnitude, bool negative, unsigned base, int width,
               bool zeroPad) {
    // Digits come out lowest first and are read back in reverse. 24 places suffice, as the largest
    // 64-bit value has 20 decimal digits.
    char16_t digits[24];
    int n = 0;
    do {
        unsigned d = static_cast<unsigned>(magnitude % base);
        digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + (d - 10));
        magnitude /= base;
    } while (magnitude != 0);
    int length = n + (negative ? 1 : 0);
    // Spaces go before the sign and zeros after it: -5 in width 4 gives two spaces and -5, or
    // -005.
    if (!zeroPad)
        for (int i = length; i < width; ++i) out.put(u' ');
    if (negative) out.put(u'-');
    if (zeroPad)
        for (int i = length; i < width; ++i) out.put(u'0');
    while (n > 0) out.put(digits[--n]);
}

}  // namespace

size_t formatUtf16(char16_t *buffer, size_t units, const char16_t *format,
                   std::initializer_list<FormatArg> args) {
    if (buffer == nullptr || units == 0) return 0;
    Output out(buffer, units);
    const FormatArg *arg = args.begin();
    const FormatArg *argEnd = args.end();
    for (const char16_t *p = format; *p != 0 && !out.full(); ++p) {
        if (*p != u'%') {
            out.put(*p);
            continue;
        }
        const char16_t *directive = p + 1;
        bool zeroPad = false;
        int width = 0;
        if (*directive == u'0') {
            zeroPad = true;
            ++directive;
        }
        while (*directive >= u'0' && *directive <= u'9' && width < 64)
            width = width * 10 + (*directive++ - u'0');
        const char16_t conversion = *directive;
        if (conversion == 0) break;
        p = directive;
        if (conversion == u'%') {
            out.put(u'%');
            continue;
        }
        if (arg == argEnd) continue;  // a missing argument prints nothing
        const FormatArg &a = *arg++;
        switch (conversion) {
            case u's': {
                // The kind check keeps a number from being followed as a pointer; it prints as
                // (null), like a null text.
                const char16_t *s = a.kind == FormatArg::Kind::Text ? a.s : nullptr;
                if (s == nullptr) s = u"(null)";
                for (; *s != 0 && !out.full(); ++s) out.put(*s);
                break;
            }
            case u'd': {
                // 32-bit conversions, as the handset's wide printf has them.
                int32_t v = a.kind == FormatArg::Kind::Signed ? static_cast<int32_t>(a.i)
                                                              : static_cast<int32_t>(a.u);
                bool negative = v < 0;
                // Widening before the negation lets the lowest value through: -2147483648 gives
                // 2147483648, which int32_t cannot hold.
                uint64_t magnitude = negative ? 0ull - static_cast<int64_t>(v) : uint64_t(v);
                putNumber(out, magnitude, negative, 10, width, zeroPad);
                break;
            }
            case u'u':
            case u'x': {
                // Keeps the low 32 bits, so a signed -1 prints as ffffffff with %x.
                uint32_t v = a.kind == FormatArg::Kind::Signed ? static_cast<uint32_t>(a.i)
                                                               : static_cast<uint32_t>(a.u);
                putNumber(out, v, false, conversion == u'x' ? 16 : 10, width, zeroPad);
                break;
            }
            default:
                break;  // unknown conversions consume their argument and print nothing
        }
    }
    return out.finish();
}

std::string toUtf8(const char16_t *text) {
    std::string s;
    if (text == nullptr) return s;
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t c = text[i];
        // Reading text[i + 1] stays in bounds, since text[i] is not zero; at worst it is the
        // terminator, which is no low surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0
            // 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

}  // namespace platform
