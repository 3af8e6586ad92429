// The command line read word by word, as every command reads it: which word
// is an option, which is its value, where the options end; and the numbers
// a word stands for.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_WORDS_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_WORDS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koltra2::cli {

using Args = std::vector<std::string>;

// The options that ask for help, which every command takes.
inline constexpr const char* HELP_OPTION = "--help";
inline constexpr const char* HELP_ALIAS = "-h";

// A whole decimal or 0x-prefixed hexadecimal integer, optionally signed, in
// [low, high]; nothing when the text is anything else.
std::optional<long long> ParseInteger(std::string_view text, long long low, long long high);

// Seconds as "2", "0.5" or "1.250": at most three decimals, in [low, high];
// nothing when the text is anything else.
std::optional<double> ParseSeconds(std::string_view text, long long low, long long high);

// True when `text` may stand for a number: an optional argument takes it,
// an option's optional value too, and it is never an option ("-5").
bool LooksNumeric(std::string_view text);

// "0x201A00".
std::string HexNumber(unsigned long long value);

// One word of the command line as the tool reads it.
struct Word {
    std::string text;  // an option's name ("--output", "-o"), or the operand as given
    bool option = false;
    // The value written into a long option's own word: "--output=a.img".
    std::optional<std::string> attached;
};

// True for the options "--help" and "-h".
bool IsHelp(const Word& word);

// Reads a command line word by word, as every command does. A word that
// begins with '-' is an option, unless it is "-" alone (standard input or
// output), stands for a number ("-5": board commands take negative values)
// or comes after "--", which ends the options. A long option takes its value
// after '=' in its own word or as the next word.
class Words {
  public:
    explicit Words(const Args& args) : args_(args) {}

    bool Done();
    Word Next();
    // The value of `option`, just read: its attached one, else the next word
    // as it stands, whatever it is; nothing at the end of the line.
    std::optional<std::string> Value(const Word& option);
    // The value of an option or argument that may be left out: the attached
    // one, or the next word when it stands for a number.
    std::optional<std::string> NumericValue(const Word& option);
    // The next word, without taking it; nothing at the end of the line.
    std::optional<Word> Peek();

  private:
    void PassEndOfOptions();
    Word Read(const std::string& text) const;

    const Args& args_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
};

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_WORDS_H
