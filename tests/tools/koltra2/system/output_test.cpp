// Text made safe for a terminal, for JSON shown on one and for a page: each
// code point at the edges of the ranges that must not pass, and the bytes
// that are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "system/output.h"

namespace koltra2::system {
namespace {

struct Safe {
    std::string text;
    std::string terminal;  // TerminalText
    std::string document;  // DocumentText
};

void PrintTo(const Safe& c, std::ostream* out) {
    *out << TerminalText(c.text);
}

class SafeText : public ::testing::TestWithParam<Safe> {};

TEST_P(SafeText, ForATerminalAndForAPage) {
    EXPECT_EQ(TerminalText(GetParam().text), GetParam().terminal);
    EXPECT_EQ(DocumentText(GetParam().text), GetParam().document);
}

const std::string FFFD = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    CodePoints, SafeText,
    ::testing::Values(
        Safe{"plain text, ñ and \xE2\x82\xAC", "plain text, ñ and \xE2\x82\xAC",
             "plain text, ñ and \xE2\x82\xAC"},
        // The first and last of each range, and their neighbours.
        Safe{std::string("a\0b", 3), "a\\x00b", "a" + FFFD + "b"},
        Safe{"\x1F\x20\x7E\x7F", "\\x1F \x7E\\x7F", FFFD + " \x7E" + FFFD},
        Safe{"\t\n\r", "\\x09\\x0A\\x0D", "\t\n\r"}, Safe{"\x1B[2J", "\\x1B[2J", FFFD + "[2J"},
        Safe{"\xC2\x80\xC2\x9F\xC2\xA0", "\\x80\\x9F\xC2\xA0", FFFD + FFFD + "\xC2\xA0"},
        Safe{"\xEF\xB7\x8F\xEF\xB7\x90\xEF\xB7\xAF\xEF\xB7\xB0",
             "\xEF\xB7\x8F\\uFDD0\\uFDEF\xEF\xB7\xB0",
             "\xEF\xB7\x8F" + FFFD + FFFD + "\xEF\xB7\xB0"},
        Safe{"\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\\uFFFE\\uFFFF",
             FFFD + FFFD + FFFD},
        Safe{"\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF\xF4\x8F\xBF\xBD",
             "\\U0001FFFE\\U0010FFFF\xF4\x8F\xBF\xBD", FFFD + FFFD + "\xF4\x8F\xBF\xBD"},
        // Format characters, which show nothing of their own and change how
        // the text around them shows: the edges of their ranges.
        Safe{"\xC2\xAC\xC2\xAD\xC2\xAE", "\xC2\xAC\\xAD\xC2\xAE", "\xC2\xAC\xC2\xAD\xC2\xAE"},
        Safe{"evil\xE2\x80\xAEtxt.exe", "evil\\u202Etxt.exe", "evil\xE2\x80\xAEtxt.exe"},
        Safe{"\xE2\x80\x8A\xE2\x80\x8B\xE2\x80\x8F\xE2\x80\x90",
             "\xE2\x80\x8A\\u200B\\u200F\xE2\x80\x90",
             "\xE2\x80\x8A\xE2\x80\x8B\xE2\x80\x8F\xE2\x80\x90"},
        Safe{"\xE2\x80\xA9\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xAF\xE2\x81\xB0",
             "\xE2\x80\xA9\\u202A\\u2066\\u206F\xE2\x81\xB0",
             "\xE2\x80\xA9\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xAF\xE2\x81\xB0"},
        Safe{"\xEF\xBB\xBF", "\\uFEFF", "\xEF\xBB\xBF"},
        Safe{"\xF3\xA0\x80\x80\xF3\xA0\x80\x81\xF3\xA0\x81\xBF\xF3\xA0\x82\x80",
             "\xF3\xA0\x80\x80\\U000E0001\\U000E007F\xF3\xA0\x82\x80",
             "\xF3\xA0\x80\x80\xF3\xA0\x80\x81\xF3\xA0\x81\xBF\xF3\xA0\x82\x80"},
        // Bytes of no UTF-8: a Latin-1 name, a surrogate's form, an overlong
        // form, a sequence cut short at the end.
        Safe{"lat\xE9.txt", "lat\\xE9.txt", "lat" + FFFD + ".txt"},
        Safe{"\xED\xA0\x80", "\\xED\\xA0\\x80", FFFD + FFFD + FFFD},
        Safe{"\xC0\x80", "\\xC0\\x80", FFFD + FFFD},
        Safe{"ab\xE2\x82", "ab\\xE2\\x82", "ab" + FFFD + FFFD},
        // Printable text goes over eight bytes at a time: a control just past
        // a whole word, and one within it.
        Safe{"abcdefgh\x1B", "abcdefgh\\x1B", "abcdefgh" + FFFD},
        Safe{"abcdefg\x7Fijklmnop", "abcdefg\\x7Fijklmnop", "abcdefg" + FFFD + "ijklmnop"}));

TEST(TerminalLines, KeepTheirLineFeeds) {
    EXPECT_EQ(TerminalLines("a\x1B\nb\n\n"), "a\\x1B\nb\n\n");
}

// JSON escapes C0 itself; what it lets stand raw is escaped as JSON reads it.
TEST(TerminalJson, EscapesWhatJsonLetsStandRaw) {
    EXPECT_EQ(TerminalJson("{\"a\": \"\x7F\xC2\x85\xC2\xA0\xEF\xBF\xBE\xF4\x8F\xBF\xBF ñ\"}"),
              "{\"a\": \"\\u007F\\u0085\xC2\xA0\\uFFFE\\uDBFF\\uDFFF ñ\"}");
    EXPECT_EQ(TerminalJson("{\"a\": \"x\xE2\x80\xAEy\xF3\xA0\x80\x81\"}"),
              "{\"a\": \"x\\u202Ey\\uDB40\\uDC01\"}");
}

}  // namespace
}  // namespace koltra2::system
