// File names as bytes, to and from UTF-16, without loss: the same on every
// platform, used where the system names files by bytes (POSIX).
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

constexpr std::uint32_t ESCAPE_BASE = 0xDC00;  // U+DC80 to U+DCFF stand for 0x80 to 0xFF

// The length of the well-formed UTF-8 sequence at `bytes` and its code
// point, or 0 when the bytes there begin none: overlong forms, surrogates and
// code points beyond U+10FFFF are not well-formed.
int DecodeSequence(const unsigned char* bytes, std::uint32_t& point) {
    const unsigned char lead = bytes[0];
    int length;
    std::uint32_t lowest;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Each continuation byte is read only while the ones before it were
    // continuation bytes, so a terminator ends the sequence, unread past.
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (bytes[i] & 0x3Fu);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

int FileNameBytesToUtf16(const char* bytes, TextUnit* out, int capacity) {
    if (bytes == nullptr || out == nullptr || capacity < 1) {
        return 0;
    }
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    int used = 0;
    while (*at != 0) {
        std::uint32_t point = 0;
        const int length = DecodeSequence(at, point);
        if (length == 0) {
            point = ESCAPE_BASE + *at;  // a byte of no sequence
        }
        at += length == 0 ? 1 : length;
        const int units = point >= 0x10000 ? 2 : 1;
        if (used + units >= capacity) {
            return 0;
        }
        if (units == 2) {
            out[used++] = static_cast<TextUnit>(0xD800 + ((point - 0x10000) >> 10));
            out[used++] = static_cast<TextUnit>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out[used++] = static_cast<TextUnit>(point);
        }
    }
    out[used++] = 0;
    return used;
}

int Utf16ToFileNameBytes(const TextUnit* name, char* out, int capacity) {
    if (name == nullptr || out == nullptr || capacity < 1) {
        return 0;
    }
    int used = 0;
    auto put = [&](std::uint32_t byte) {
        if (used + 1 >= capacity) {
            return false;
        }
        out[used++] = static_cast<char>(byte);
        return true;
    };
    for (const TextUnit* unit = name; *unit != 0; ++unit) {
        std::uint32_t point = *unit;
        if (point >= 0xD800 && point <= 0xDBFF) {
            const std::uint32_t low = unit[1];
            if (low < 0xDC00 || low > 0xDFFF) {
                return 0;
            }
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            ++unit;
        } else if (point >= ESCAPE_BASE + 0x80 && point <= ESCAPE_BASE + 0xFF) {
            // A byte that was no part of a UTF-8 sequence goes back as itself.
            if (!put(point - ESCAPE_BASE)) {
                return 0;
            }
            continue;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return 0;
        }
        bool fits;
        if (point < 0x80) {
            fits = put(point);
        } else if (point < 0x800) {
            fits = put(0xC0 | (point >> 6)) && put(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            fits = put(0xE0 | (point >> 12)) && put(0x80 | ((point >> 6) & 0x3F)) &&
                   put(0x80 | (point & 0x3F));
        } else {
            fits = put(0xF0 | (point >> 18)) && put(0x80 | ((point >> 12) & 0x3F)) &&
                   put(0x80 | ((point >> 6) & 0x3F)) && put(0x80 | (point & 0x3F));
        }
        if (!fits) {
            return 0;
        }
    }
    out[used++] = 0;
    return used;
}

}  // namespace koltra2::platform
