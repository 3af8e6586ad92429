// Conversion of 8-bit ANSI text to UTF-16.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace koltra2::testing {
namespace {

using platform::AnsiToUtf16;
using platform::TextUnit;

std::u16string Convert(const std::string& text, int capacity, int* result) {
    std::u16string out(static_cast<std::size_t>(capacity) + 2, u'#');
    *result = AnsiToUtf16(text.c_str(), out.data(), capacity);
    return out;
}

TEST(AnsiText, ConvertsWithItsTerminatorAndReportsTheUnits) {
    int result = 0;
    EXPECT_EQ(Convert("abc", 4, &result), std::u16string(u"abc\0##", 6));
    EXPECT_EQ(result, 4);
    EXPECT_EQ(Convert("", 1, &result), std::u16string(u"\0##", 3));
    EXPECT_EQ(result, 1);
}

TEST(AnsiText, KeepsWithinTheCapacity) {
    int result = -1;
    // One unit short of the terminator: nothing beyond the capacity is written.
    const std::u16string out = Convert("abc", 3, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.substr(3), u"##");
    EXPECT_EQ(Convert("abc", 0, &result), u"##");
    EXPECT_EQ(result, 0);
    TextUnit unit = u'#';
    EXPECT_EQ(AnsiToUtf16("a", &unit, -1), 0);
    EXPECT_EQ(unit, u'#');
    EXPECT_EQ(AnsiToUtf16(nullptr, &unit, 1), 0);
}

TEST(AnsiText, IsWindows1252) {
    // Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep
    // their own value, as Windows converts them.
    const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char text[2] = {static_cast<char>(byte), 0};
        TextUnit out[2] = {};
        ASSERT_EQ(AnsiToUtf16(text, out, 2), 2);
        const char16_t expected =
            (byte >= 0x80 && byte <= 0x9F) ? high[byte - 0x80] : static_cast<char16_t>(byte);
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(out[1], 0);
    }
}

}  // namespace
}  // namespace koltra2::testing
