// File names of bytes to UTF-16 and back: well-formed UTF-8 as its
// characters, every other byte as U+DC80 to U+DCFF, as Python's
// surrogateescape carries them, and the same bytes again on the way back.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace koltra2::testing {
namespace {

using platform::FileNameBytesToUtf16;
using platform::TextUnit;
using platform::Utf16ToFileNameBytes;

std::u16string ToUtf16(const std::string& bytes, int capacity = 64) {
    std::u16string out(static_cast<std::size_t>(capacity), u'\xFFFF');
    const int units = FileNameBytesToUtf16(bytes.c_str(), out.data(), capacity);
    return units == 0 ? u"(none)" : out.substr(0, static_cast<std::size_t>(units - 1));
}

std::string ToBytes(const std::u16string& name, int capacity = 64) {
    std::string out(static_cast<std::size_t>(capacity), '\x7F');
    const int bytes = Utf16ToFileNameBytes(name.c_str(), out.data(), capacity);
    return bytes == 0 ? "(none)" : out.substr(0, static_cast<std::size_t>(bytes - 1));
}

TEST(FileNameBytes, EveryByteGoesThereAndBackAsPythonCarriesIt) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"ASCII", "wave.txt", u"wave.txt"},
        {"Latin-1 byte", "lat\xE9.txt", u"lat\xDCE9.txt"},
        {"UTF-8 e acute", "\xC3\xA9", u"\u00E9"},
        {"UTF-8 of four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the lowest and highest escapes", "\x80\xFF", u"\xDC80\xDCFF"},
        {"a sequence cut short", "\xE2\x82t", u"\xDCE2\xDC82t"},
        {"overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"overlong of three bytes", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
        {"a surrogate in UTF-8", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a sequence cut by the end", "a\xE2\x82", u"a\xDCE2\xDC82"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(ToUtf16(test.bytes), test.units);
        EXPECT_EQ(ToBytes(test.units), test.bytes);
    }
}

TEST(FileNameBytes, SurrogatesThatStandForNoByteAreRefused) {
    for (const std::u16string& name :
         {std::u16string(u"\xDC7F"), std::u16string(u"\xDD00"), std::u16string(u"a\xD800"),
          std::u16string(u"\xDC00"), std::u16string(u"\xD800\x41")}) {
        EXPECT_EQ(ToBytes(name), "(none)");
    }
    // A high surrogate before an escape is a pair, not an escape.
    EXPECT_EQ(ToBytes(u"\xD800\xDC80"), "\xF0\x90\x82\x80");
}

TEST(FileNameBytes, WhatDoesNotFitIsRefused) {
    // Three units and the terminator; three bytes and the terminator.
    EXPECT_EQ(ToUtf16("ab\xE9", 4), u"ab\xDCE9");
    EXPECT_EQ(ToUtf16("ab\xE9", 3), u"(none)");
    EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80", 3), u"\U0001F600");
    EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80", 2), u"(none)");
    EXPECT_EQ(ToBytes(u"ab\xDCE9", 4), "ab\xE9");
    EXPECT_EQ(ToBytes(u"ab\xDCE9", 3), "(none)");
    EXPECT_EQ(FileNameBytesToUtf16(nullptr, nullptr, 4), 0);
    EXPECT_EQ(Utf16ToFileNameBytes(nullptr, nullptr, 4), 0);
}

}  // namespace
}  // namespace koltra2::testing
