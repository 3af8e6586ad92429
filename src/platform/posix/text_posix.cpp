// ANSI text on POSIX, which has no ANSI code page: Windows-1252 stands in.
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

// Bytes 0x80 to 0x9F. The five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) keep their own value, as Windows converts them;
// every other byte is the code point of the same value.
constexpr TextUnit WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Widens `units` bytes one for one and puts the bytes 0x80 to 0x9F right. The
// work is done in passes the compiler can run in wide steps: widen every
// byte, then look at eight bytes at a time for the few that need the table.
void Widen(const std::uint8_t* bytes, int units, TextUnit* out) {
    for (int i = 0; i < units; ++i) {
        out[i] = bytes[i];
    }
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    for (int i = 0; i < units; i += 8) {
        if (i + 8 <= units) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & HIGH_BITS) == 0) {
                continue;
            }
        }
        for (int k = i; k < units && k < i + 8; ++k) {
            if (bytes[k] >= 0x80 && bytes[k] <= 0x9F) {
                out[k] = WINDOWS_1252_HIGH[bytes[k] - 0x80];
            }
        }
    }
}

}  // namespace

int AnsiToUtf16(const char* text, TextUnit* out, int capacity) {
    if (text == nullptr || out == nullptr || capacity < 1) {
        return 0;
    }
    const void* terminator = std::memchr(text, 0, static_cast<std::size_t>(capacity));
    const int units = terminator != nullptr
                          ? static_cast<int>(static_cast<const char*>(terminator) - text) + 1
                          : capacity;
    Widen(reinterpret_cast<const std::uint8_t*>(text), units, out);
    return terminator != nullptr ? units : 0;
}

int AnsiBytesToUtf16(const char* bytes, int count, TextUnit* out, int capacity) {
    // One unit per byte: the result fits when the bytes do.
    if (bytes == nullptr || out == nullptr || count < 1 || count > capacity) {
        return 0;
    }
    Widen(reinterpret_cast<const std::uint8_t*>(bytes), count, out);
    return count;
}

int Utf16ToAnsi(const TextUnit* units, int count, char* out, int capacity) {
    if (units == nullptr || out == nullptr || count < 1 || capacity < 1) {
        return 0;
    }
    if (count > capacity) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const TextUnit unit = units[i];
        int byte = -1;
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            byte = unit;
        } else {
            // Bytes 0x80 to 0x9F, the five undefined ones among them standing
            // for themselves.
            for (int k = 0; k < 32; ++k) {
                if (WINDOWS_1252_HIGH[k] == unit) {
                    byte = 0x80 + k;
                }
            }
        }
        if (byte < 0) {
            return -1;
        }
        out[i] = static_cast<char>(byte);
    }
    return count;
}

}  // namespace koltra2::platform
