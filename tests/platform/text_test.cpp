// Conversion of 8-bit ANSI text to UTF-16.
#include <gtest/gtest.h>

#include <random>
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

// Back to 8-bit text: every character that a byte reads as goes back to
// that byte, and every other is refused, never given a byte that reads as
// something else; a result that does not fit is none.
TEST(AnsiText, TurnsBackIntoTheBytesThatReadAsIt) {
    using platform::Utf16ToAnsi;
    int bytes = 0;
    for (int value = 1; value < 0x10000; ++value) {
        SCOPED_TRACE(value);
        const auto unit = static_cast<TextUnit>(value);
        char out[4] = {};
        const int written = Utf16ToAnsi(&unit, 1, out, 4);
        if (written < 0) {
            continue;
        }
        ASSERT_EQ(written, 1);
        const char text[2] = {out[0], 0};
        TextUnit back[2] = {};
        ASSERT_EQ(AnsiToUtf16(text, back, 2), 2);
        EXPECT_EQ(back[0], unit);
        ++bytes;
    }
    // Each of the 255 bytes other than 0 stands for one character.
    EXPECT_EQ(bytes, 255);
    const TextUnit text[3] = {u'a', 0x00E9, 0x20AC};
    char out[3] = {};
    EXPECT_EQ(Utf16ToAnsi(text, 3, out, 2), 0);
    EXPECT_EQ(Utf16ToAnsi(text, 3, out, 3), 3);
    EXPECT_EQ(std::string(out, 3), "a\xE9\x80");
}

// The conversion works in passes over the bytes; it must report and write
// what converting one byte after the other does, wherever the terminator and
// the bytes 0x80 to 0x9F fall and whatever the capacity.
TEST(AnsiText, AsOneByteAfterTheOther) {
    auto oneByOne = [](const std::string& text, int capacity, std::u16string& out) {
        for (int used = 0; used < capacity; ++used) {
            const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(used)]);
            TextUnit unit = byte;
            if (byte >= 0x80 && byte <= 0x9F) {
                // Each byte alone is checked by IsWindows1252.
                const char one[2] = {static_cast<char>(byte), 0};
                TextUnit converted[2] = {};
                AnsiToUtf16(one, converted, 2);
                unit = converted[0];
            }
            out[static_cast<std::size_t>(used)] = unit;
            if (byte == 0) {
                return used + 1;
            }
        }
        return 0;
    };
    std::mt19937 random(1252);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const std::size_t size = random() % 4 == 0 ? random() % 9000 : random() % 40;
        std::string text(size + 1, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Mostly ASCII, as motion files are, with every other byte too.
            const unsigned value = random() % 3 == 0 ? random() % 256 : 0x20 + random() % 0x5F;
            text[i] = static_cast<char>(value == 0 && random() % 4 != 0 ? 'x' : value);
        }
        const int capacity = 1 + static_cast<int>(random() % (size + 10));
        std::u16string expected(static_cast<std::size_t>(capacity) + 2, u'#');
        const int expectedResult = oneByOne(text, capacity, expected);
        int result = -1;
        const std::u16string out = Convert(text, capacity, &result);
        EXPECT_EQ(result, expectedResult);
        // A result that does not fit leaves only its capacity's worth of
        // units undefined; nothing beyond is written.
        const std::size_t defined =
            expectedResult != 0 ? static_cast<std::size_t>(expectedResult) : 0;
        EXPECT_EQ(out.substr(0, defined), expected.substr(0, defined));
        EXPECT_EQ(out.substr(static_cast<std::size_t>(capacity)), u"##");
    }
}

// A count of bytes converts as those bytes do in zero-terminated text, and
// only when the result fits.
TEST(AnsiText, ACountOfBytesAsTheSameText) {
    std::mt19937 random(8190);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        std::string text(1 + random() % 300, 'x');
        for (char& byte : text) {
            byte = static_cast<char>(1 + random() % 255);
        }
        const int count = static_cast<int>(text.size());
        std::u16string whole(text.size() + 1, u'#');
        ASSERT_EQ(AnsiToUtf16(text.c_str(), whole.data(), count + 1), count + 1);
        std::u16string out(text.size() + 2, u'#');
        EXPECT_EQ(platform::AnsiBytesToUtf16(text.data(), count, out.data(), count), count);
        EXPECT_EQ(out.substr(0, text.size()), whole.substr(0, text.size()));
        EXPECT_EQ(out.substr(text.size()), u"##");
    }
    TextUnit unit = u'#';
    EXPECT_EQ(platform::AnsiBytesToUtf16("ab", 2, &unit, 1), 0);
    EXPECT_EQ(platform::AnsiBytesToUtf16("ab", 0, &unit, 1), 0);
    EXPECT_EQ(platform::AnsiBytesToUtf16(nullptr, 1, &unit, 1), 0);
    EXPECT_EQ(platform::AnsiBytesToUtf16("a", 1, &unit, 1), 1);
    EXPECT_EQ(unit, u'a');
}

}  // namespace
}  // namespace koltra2::testing
