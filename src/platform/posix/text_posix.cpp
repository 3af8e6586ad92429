// ANSI text on POSIX, which has no ANSI code page: Windows-1252 stands in.
#include <cstdint>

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

}  // namespace

int AnsiToUtf16(const char* text, TextUnit* out, int capacity) {
    if (text == nullptr || out == nullptr || capacity < 1) {
        return 0;
    }
    for (int used = 0; used < capacity; ++used) {
        const auto byte = static_cast<std::uint8_t>(text[used]);
        out[used] = (byte >= 0x80 && byte <= 0x9F) ? WINDOWS_1252_HIGH[byte - 0x80] : byte;
        if (byte == 0) {
            return used + 1;
        }
    }
    return 0;
}

}  // namespace koltra2::platform
