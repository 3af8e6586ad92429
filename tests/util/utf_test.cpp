// The tools' conversions between UTF-8 and UTF-16: well-formed text both
// ways, surrogates paired and lone, the WTF-8 form a Windows name's lone
// surrogate takes and comes back from, and bytes that are not UTF-8, which
// stand for themselves as Latin-1.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "utf.h"

namespace koltra2::util {
namespace {

// UTF-16 units as hexadecimal, for messages.
std::string Units(const std::u16string& text) {
    std::string shown;
    for (const char16_t unit : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        shown += hex;
    }
    return shown;
}

struct Decoding {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const Decoding& c, std::ostream* out) {
    *out << c.name;
}

class Utf8ToUtf16Test : public ::testing::TestWithParam<Decoding> {};

TEST_P(Utf8ToUtf16Test, Converts) {
    const std::u16string got = Utf8ToUtf16(GetParam().utf8);
    EXPECT_EQ(got, GetParam().utf16) << Units(got);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(Decoding{"ascii", "wave.txt", u"wave.txt"},
                      Decoding{"two bytes, ending the text", "caf\xC3\xA9", u"caf\u00E9"},
                      Decoding{"three bytes", "\xE2\x82\xAC", u"\u20AC"},
                      Decoding{"the last of three bytes", "\xEF\xBF\xBF", u"\uFFFF"},
                      Decoding{"four bytes, a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      Decoding{"the first of four bytes", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
                      Decoding{"the last point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                      // A lone surrogate in its three-byte form, as a Windows name carries one.
                      Decoding{"a lone high surrogate", "a\xED\xA0\x80", u"a\xD800"},
                      Decoding{"a lone low surrogate", "\xED\xBF\xBFz", u"\xDFFFz"},
                      // Anything else that is not UTF-8 stands for itself, byte by byte.
                      Decoding{"a Latin-1 byte", "caf\xE9!", u"caf\u00E9!"},
                      Decoding{"a cut sequence at the end", "x\xE2\x82", u"x\u00E2\u0082"},
                      Decoding{"a lead without its follower", "\xC3(", u"\u00C3("},
                      Decoding{"a follower alone", "\x80", u"\u0080"},
                      Decoding{"an overlong two bytes", "\xC0\xAF", u"\u00C0\u00AF"},
                      Decoding{"an overlong three bytes", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},
                      Decoding{"an overlong four bytes", "\xF0\x8F\xBF\xBF",
                               u"\u00F0\u008F\u00BF\u00BF"},
                      Decoding{"past U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
                      Decoding{"a lead past F4", "\xF5\x80\x80\x80", u"\u00F5\u0080\u0080\u0080"}));

// One sequence, as the escapes and the checker's look for UTF-8 read it:
// as Utf8ToUtf16 reads it, except that a surrogate's three-byte form is no
// sequence, and the end of the text cuts one wherever it begins.
TEST(Utf8Sequence, ReadsOneAndTakesNoSurrogate) {
    struct Case {
        std::string text;
        std::size_t at;
        std::size_t length;
        char32_t point;
    };
    for (const Case& c :
         {Case{"z", 0, 1, U'z'}, Case{"a\xC3\xA9", 1, 2, 0xE9}, Case{"\xED\x9F\xBF", 0, 3, 0xD7FF},
          Case{"\xED\xA0\x80", 0, 0, 0}, Case{"\xED\xBF\xBF", 0, 0, 0},
          Case{"\xEE\x80\x80", 0, 3, 0xE000}, Case{"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
          Case{"ab\xE2\x82", 2, 0, 0}, Case{"\xE2\x82\xAC", 1, 0, 0}}) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(c.text, c.at, point);
        EXPECT_EQ(length, c.length) << "at " << c.at << " of " << Units(Utf8ToUtf16(c.text));
        if (c.length != 0) {
            EXPECT_EQ(point, c.point);
        }
    }
}

// What each conversion to UTF-8 makes of the same units: the messages' form
// (a lone surrogate as U+FFFD) and WTF-8, which Utf8ToUtf16 turns back into
// the units.
struct Encoding {
    const char* name;
    std::u16string utf16;
    std::string utf8;
    std::string wtf8;
};

void PrintTo(const Encoding& c, std::ostream* out) {
    *out << c.name;
}

class Utf16ToUtf8Test : public ::testing::TestWithParam<Encoding> {};

TEST_P(Utf16ToUtf8Test, ConvertsAndComesBack) {
    const Encoding& c = GetParam();
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(Utf16ToWtf8(c.utf16), c.wtf8);
    EXPECT_EQ(Utf8ToUtf16(c.wtf8), c.utf16) << Units(Utf8ToUtf16(c.wtf8));
}

const std::string REPLACEMENT = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8Test,
    ::testing::Values(
        Encoding{"ascii", u"wave.txt", "wave.txt", "wave.txt"},
        Encoding{"below U+0800", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF", "\xC3\xA9\xDF\xBF"},
        Encoding{"from U+0800", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF",
                 "\xE0\xA0\x80\xEF\xBF\xBF"},
        Encoding{"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Encoding{"a lone high surrogate at the end", u"a\xD800", "a" + REPLACEMENT,
                 "a\xED\xA0\x80"},
        Encoding{"a lone low surrogate", u"\xDC00z", REPLACEMENT + "z", "\xED\xB0\x80z"},
        Encoding{"a high surrogate before another", u"\xD800\xD83D\xDE00",
                 REPLACEMENT + "\xF0\x9F\x98\x80", "\xED\xA0\x80\xF0\x9F\x98\x80"},
        Encoding{"a pair the wrong way round", u"\xDC00\xD800", REPLACEMENT + REPLACEMENT,
                 "\xED\xB0\x80\xED\xA0\x80"}));

}  // namespace
}  // namespace koltra2::util
