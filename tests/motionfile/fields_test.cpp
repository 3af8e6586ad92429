// Bracketed fields, name fields and the two number readers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "motionfile/fields.h"

namespace koltra2::testing {
namespace {

using motionfile::ExtractField;
using motionfile::ExtractNameField;
using motionfile::ParseDecimal;
using motionfile::ParseHexWord;
using motionfile::TextUnit;

// Runs tables of short texts through the bracket extractors and the two number readers. Both
// extractors share one contract, checked by CheckField: they write a zero-terminated field and
// return the position just after its closing bracket, or write an empty field and return null.
// That position can be passed to the next call, which is how successive fields of a line are read.
// The number readers report no errors, so malformed text shows up as a particular value.
constexpr int NO_POSITION = -1;

struct FieldCase {
    const char16_t* text;
    const char16_t* field;
    int position;  // index of the returned position in text, or NO_POSITION
};

void CheckField(const TextUnit* (*extract)(const TextUnit*, TextUnit*), const FieldCase& c) {
    SCOPED_TRACE(std::u16string(c.text).size());
    TextUnit out[64];
    // The filler makes sure that an empty field is one the extractor wrote, not one that was there
    // before.
    std::fill(std::begin(out), std::end(out), u'#');
    const TextUnit* position = extract(c.text, out);
    EXPECT_EQ(std::u16string(out), c.field);
    if (c.position == NO_POSITION) {
        EXPECT_EQ(position, nullptr);
    } else {
        EXPECT_EQ(position, c.text + c.position);
    }
}

// A field runs from the first opening bracket to the first closing one after it. In "x[12][ab]"
// that gives "12", and the returned index 5 is the second opening bracket. Inner opening brackets
// are kept as text, and a closing bracket before the opening one is skipped.
TEST(Fields, ExtractField) {
    for (const FieldCase& c : {
             FieldCase{u"x[12][ab]", u"12", 5},
             FieldCase{u"[ab]", u"ab", 4},  // from the end of the first field
             FieldCase{u"", u"", NO_POSITION},
             FieldCase{u"[]", u"", 2},
             FieldCase{u"[a[b]c]", u"a[b", 5},
             FieldCase{u"[abc", u"", NO_POSITION},
             FieldCase{u"abc]", u"", NO_POSITION},
             FieldCase{u"][x]", u"x", 4},
             FieldCase{u"[[abc]]", u"[abc", 6},
             FieldCase{u"_POSE:[1,2]\r", u"1,2", 11},
         }) {
        CheckField(ExtractField, c);
    }
    // The third call in a row: nothing is left after [ab].
    const char16_t* text = u"x[12][ab]";
    TextUnit out[16];
    const TextUnit* position = ExtractField(text, out);
    position = ExtractField(position, out);
    // Index 9 is the terminator of the text, still a valid position to pass on, from which the
    // third call finds no field and empties out.
    EXPECT_EQ(position, text + 9);
    EXPECT_EQ(*position, 0);
    EXPECT_EQ(ExtractField(position, out), nullptr);
    EXPECT_EQ(out[0], 0);
}

// Double brackets enclose a name, so it may hold a single opening bracket: "[[[a]]" gives "[a". In
// "[[a b]][5]" the returned index 7 is where the next ordinary field starts.
TEST(Fields, ExtractNameField) {
    for (const FieldCase& c : {
             FieldCase{u"[[a b]][5]", u"a b", 7}, FieldCase{u"[[a]]]", u"a", 5},
             FieldCase{u"[[a]", u"", NO_POSITION}, FieldCase{u"[[[a]]", u"[a", 6},
             FieldCase{u"[a]]", u"", NO_POSITION}, FieldCase{u"]][[a", u"", NO_POSITION},
             FieldCase{u"x[[]]", u"", 5},
             FieldCase{u"[[]]]", u"", 4},  // the first "]]" after the opening
         }) {
        CheckField(ExtractNameField, c);
    }
}

TEST(Fields, ParseHexWord) {
    struct Case {
        const char16_t* text;
        int value;
    };
    // Exactly four units are read, and fewer give 0. Letters past F still count on from 16, so
    // "0G00" is 16 * 256 = 4096 and "zzzz" is 35 * 4369 = 152915, more than 16 bits hold. Other
    // characters count as digit 0, so " 1F2" is 0x1F2 = 498.
    for (const Case& c :
         {Case{u"00FF", 255}, Case{u"ffff", 65535}, Case{u"FfFf", 65535}, Case{u"12345", 4660},
          Case{u"0G00", 4096}, Case{u"zzzz", 152915}, Case{u"ZZZZ", 152915}, Case{u" 1F2", 498},
          Case{u"1F", 0}, Case{u"", 0}, Case{u"-001", 1}, Case{u"\u00FF001", 1}}) {
        SCOPED_TRACE(std::u16string(c.text).size());
        EXPECT_EQ(ParseHexWord(c.text), c.value);
    }
    // Nothing beyond a zero unit is read, whatever stands there.
    const TextUnit stopped[] = {u'F', u'F', 0, u'F', u'F'};
    EXPECT_EQ(ParseHexWord(stopped), 0);
}

TEST(Fields, ParseDecimal) {
    struct Case {
        const char16_t* text;
        std::int32_t value;
    };
    // White space is skipped, one sign is taken, and digits are read up to the first other
    // character, so "1 2" is 1 and "0x1A" is 0. A second sign or a space after the sign leaves no
    // digits and gives 0. Values out of range stop at INT_MAX or INT_MIN, however many digits
    // follow.
    for (const Case& c : {
             Case{u"", 0},
             Case{u"  -12x", -12},
             Case{u"+7", 7},
             Case{u"1 2", 1},
             Case{u"0x1A", 0},
             Case{u"99999999999", INT_MAX},
             Case{u"-99999999999", INT_MIN},
             Case{u"2147483647", INT_MAX},
             Case{u"2147483648", INT_MAX},
             Case{u"-2147483648", INT_MIN},
             Case{u"-2147483647", -2147483647},
             Case{u"00000000000000000000042", 42},
             Case{u"99999999999999999999999999999", INT_MAX},
             Case{u"-0", 0},
             Case{u"+-1", 0},
             Case{u"- 1", 0},
             Case{u"x1", 0},
             Case{u"\t\n\v\f\r 5", 5},
             Case{u"\u00A0\u3000\u2003\u2028"
                  u"8",
                  8},  // wide white space
             Case{u"\u200B"
                  u"8",
                  0},                    // not white space
             Case{u"\uFF11\uFF12", 12},  // fullwidth digits
             Case{u"-\uFF19"
                  u"9",
                  -99},
             Case{u"\u0661", 0},  // digits of other scripts are not taken
         }) {
        SCOPED_TRACE(std::u16string(c.text).size());
        EXPECT_EQ(ParseDecimal(c.text), c.value);
    }
}

}  // namespace
}  // namespace koltra2::testing
