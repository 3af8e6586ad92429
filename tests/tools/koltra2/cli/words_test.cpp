// The command line's reading, as every command reads it: numbers (decimal
// or 0x-prefixed, signed, in a range, never wrapping), what stands for a
// number, and words taken one by one: an option's value after '=', "--"
// ending the options, "-" and "-5" as operands.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "cli/words.h"

namespace koltra2::cli {
namespace {

struct IntegerCase {
    const char* text;
    long long low;
    long long high;
    std::optional<long long> value;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << "'" << c.text << "' in [" << c.low << ", " << c.high << "]";
}

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheWholeText) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(ParseInteger(c.text, c.low, c.high), c.value);
}

constexpr long long ANY_LOW = LLONG_MIN;
constexpr long long ANY_HIGH = LLONG_MAX;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(
        IntegerCase{"0", ANY_LOW, ANY_HIGH, 0}, IntegerCase{"42", ANY_LOW, ANY_HIGH, 42},
        IntegerCase{"-5", ANY_LOW, ANY_HIGH, -5}, IntegerCase{"+7", ANY_LOW, ANY_HIGH, 7},
        IntegerCase{"007", ANY_LOW, ANY_HIGH, 7}, IntegerCase{"0x1A", ANY_LOW, ANY_HIGH, 26},
        IntegerCase{"0Xff", ANY_LOW, ANY_HIGH, 255}, IntegerCase{"-0x10", ANY_LOW, ANY_HIGH, -16},
        IntegerCase{"0x201A00", ANY_LOW, ANY_HIGH, 0x201A00},
        // Nothing but a whole number will do.
        IntegerCase{"", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"-", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"0x", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"-0x", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"12a", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"1A", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"0x1G", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{" 1", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"1 ", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"1.5", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"--1", ANY_LOW, ANY_HIGH, std::nullopt},
        // The range holds both of its ends.
        IntegerCase{"5", 5, 10, 5}, IntegerCase{"10", 5, 10, 10},
        IntegerCase{"4", 5, 10, std::nullopt}, IntegerCase{"11", 5, 10, std::nullopt},
        IntegerCase{"4294967295", INT_MIN, UINT_MAX, 4294967295LL},
        IntegerCase{"-2147483648", INT_MIN, INT_MAX, INT_MIN},
        IntegerCase{"2147483648", INT_MIN, INT_MAX, std::nullopt},
        IntegerCase{"-2147483649", INT_MIN, INT_MAX, std::nullopt},
        // Far too large a number is refused, never wrapped.
        IntegerCase{"1099511627776", ANY_LOW, ANY_HIGH, 1099511627776LL},
        IntegerCase{"1099511627777", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"99999999999999999999", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"18446744073709551616", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"0x10000000000000000", ANY_LOW, ANY_HIGH, std::nullopt},
        IntegerCase{"-99999999999999999999", ANY_LOW, ANY_HIGH, std::nullopt}));

TEST(LooksNumeric, IsANumberOrWhatBeginsLikeOne) {
    for (const char* text : {"5", "-5", "+5", "0x10", "-0x10", ".5", "-.5", "2s"}) {
        EXPECT_TRUE(LooksNumeric(text)) << text;
    }
    for (const char* text : {"", "-", "+", ".", "-.", "--5", "-x", "x5", "-o", "status"}) {
        EXPECT_FALSE(LooksNumeric(text)) << text;
    }
}

// A word as Words::Next gives it: "text", "option text" or "option text=value".
std::string Shown(const Word& word) {
    return std::string(word.option ? "option " : "") + word.text +
           (word.attached ? "=" + *word.attached : "");
}

struct WordsCase {
    const char* name;
    Args line;
    std::vector<std::string> words;
};

void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << c.name;
}

class WordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WordsTest, ReadsEachWord) {
    Words words(GetParam().line);
    std::vector<std::string> read;
    while (!words.Done()) {
        read.push_back(Shown(words.Next()));
    }
    EXPECT_EQ(read, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordsTest,
    ::testing::Values(
        WordsCase{"operands and options",
                  {"compile", "-o", "--json", "x.txt"},
                  {"compile", "option -o", "option --json", "x.txt"}},
        WordsCase{"a long option's value after '='", {"--output=a.img"}, {"option --output=a.img"}},
        WordsCase{"an empty value after '='", {"--zqlib="}, {"option --zqlib="}},
        WordsCase{"the first '=' only", {"--output=a=b"}, {"option --output=a=b"}},
        WordsCase{"no value after '=' in a short option", {"-o=x"}, {"option -o=x"}},
        WordsCase{"'-' is standard input", {"-"}, {"-"}},
        WordsCase{"negative numbers are operands",
                  {"set", "-5", "-0x10", "-.5"},
                  {"set", "-5", "-0x10", "-.5"}},
        WordsCase{"'--' ends the options", {"a", "--", "-x", "--help"}, {"a", "-x", "--help"}},
        WordsCase{"a second '--' is an operand", {"--", "--", "-x"}, {"--", "-x"}},
        WordsCase{"'--' last", {"-x", "--"}, {"option -x"}},
        WordsCase{"'--=' is an option", {"--=x"}, {"option --=x"}}));

TEST(Words, TakeAnOptionsValueFromItsWordOrTheNext) {
    const Args line = {"--output", "--json", "--output=a.img", "--output"};
    Words words(line);
    EXPECT_EQ(words.Value(words.Next()), "--json");  // whatever the next word is
    EXPECT_EQ(words.Value(words.Next()), "a.img");
    EXPECT_EQ(words.Value(words.Next()), std::nullopt);  // the line has ended
    EXPECT_TRUE(words.Done());
}

// An optional value is there when it stands for a number; else the next
// word is left for what follows.
TEST(Words, TakeAnOptionalValueOnlyWhenItIsANumber) {
    const Args line = {"--fail-open",   "3",           "--fail-open", "-2", "--fail-open", "status",
                       "--fail-open=x", "--fail-open", "--trace"};
    Words words(line);
    EXPECT_EQ(words.NumericValue(words.Next()), "3");
    EXPECT_EQ(words.NumericValue(words.Next()), "-2");
    EXPECT_EQ(words.NumericValue(words.Next()), std::nullopt);
    EXPECT_EQ(Shown(words.Next()), "status");
    EXPECT_EQ(words.NumericValue(words.Next()), "x");  // given after '=', it is taken
    EXPECT_EQ(words.NumericValue(words.Next()), std::nullopt);
    EXPECT_EQ(Shown(words.Next()), "option --trace");
    EXPECT_EQ(words.NumericValue(Word{"--fail-open", true, std::nullopt}), std::nullopt);
}

TEST(Words, PeekTakesNothing) {
    const Args line = {"--", "-x"};
    Words words(line);
    EXPECT_EQ(Shown(*words.Peek()), "-x");
    EXPECT_EQ(Shown(words.Next()), "-x");
    EXPECT_EQ(words.Peek(), std::nullopt);
}

}  // namespace
}  // namespace koltra2::cli
