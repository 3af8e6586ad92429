// The command vocabulary as rows: each option of a command or of a board
// run, and each argument of a command, declares what its values are (a
// file, a choice, an integer in a range, seconds, a word), its help and
// what completes it. A value is read into its type and checked against its
// row here alone, once for every command, and what is wrong with it is told
// in one set of messages; the reading of the line, the help, the manual page
// (made from the help) and the bash completion (made from the rows at build
// time) all follow from the rows.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_OPTION_ROWS_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_OPTION_ROWS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/words.h"

namespace koltra2::cli {

struct BoardOptions;

// What a value is, which says how it reads, is checked and completes.
enum class ValueKind {
    File,     // a file's name; "-" is standard input (or output, for -o)
    Choice,   // one of the rule's words
    Integer,  // a whole number in [low, high]
    Seconds,  // a number of seconds in [low, high], such as 2 or 0.5
    Text,     // any word, such as an address
};

// How one value reads and what it must be.
struct ValueRule {
    // As the usage shows it: "N", "IMAGE", "ADDR"; null for a choice, which
    // shows its words.
    const char* shown = nullptr;
    ValueKind kind = ValueKind::Text;
    long long low = 0;  // Integer, Seconds: the range, both ends included
    long long high = 0;
    bool hex = false;                       // the range is told in hexadecimal, as addresses are
    const char* unit = nullptr;             // told after the range: "milliseconds"
    std::vector<const char*> choices = {};  // Choice: the words shown and completed
    // Choice: a word's value, where the words are another's and it takes
    // more spellings than it shows (the motion library's format names);
    // without it, a word's value is its place among `choices`.
    std::optional<int> (*named)(std::string_view word) = nullptr;
    // What a value names, for messages: "motion file", "format", "address".
    const char* noun = nullptr;
};

// A value as read: the word given, and what it stands for in its kind.
struct Value {
    std::string text;       // the word as given
    long long integer = 0;  // Integer; Choice: the word's value
    double seconds = 0;     // Seconds
};

// One row: an option ("--output") or an argument (no name) of a command or
// of a board run.
struct Term {
    const char* name = nullptr;   // an option's: "--output"; null for an argument
    const char* alias = nullptr;  // "-o"; null for none
    const char* help = nullptr;   // an option's; lines after the first are indented
    // What follows the option, in order: none for a switch; an argument is
    // one value.
    std::vector<ValueRule> values = {};
    // The value may be left out ("[K]", "[SECONDS]"): it is taken only where
    // the word stands for a number, or after '=' in the option's word.
    bool optional = false;
    bool several = false;  // an argument given once or more: "FILE..."
    // A board option's: the back-door calls it needs (none when any board
    // library serves it), and what it sets: a switch may turn on a setting;
    // else `apply` takes the values read, and gives what is wrong with them
    // together (empty when nothing is).
    std::vector<const char*> needs = {};
    bool BoardOptions::*setting = nullptr;
    std::string (*apply)(const std::vector<Value>& values, BoardOptions& options) = nullptr;
};

// The values or the argument as the usage shows them: "IMAGE", "[K]",
// "ADDR LEN", "on|off".
std::string Shown(const Term& term);

// Reads `text` as the `index`-th value of `term` into `value`. Empty when it
// reads; else what is wrong with it: "--port N: N must be an integer from 0
// to 65535, not '65536'", "unknown format 'v2'; say v1r4 or word_n".
std::string ReadValue(const Term& term, std::size_t index, const std::string& text, Value& value);

// Takes the values of the option `term`, just read as `word`, from `words`
// and reads each. Empty when they read; else what is wrong: a switch given
// a value, a value missing, a value that does not read, an option's file or
// word left empty.
std::string TakeValues(Words& words, const Word& word, const Term& term,
                       std::vector<Value>& values);

// The option among `terms` that `word` names by its name or alias; null for
// none.
const Term* FindOption(const std::vector<Term>& terms, const std::string& word);

// --json, which every command that runs alone takes.
const Term& JsonOption();
// -o, the file a command writes to, shown as `shown`.
Term OutputOption(const char* shown, const char* help);
// The one motion file that compile, show, graph and plot read.
const Term& MotionFileArgument();
// --profile, the axis profile that check, show, graph, plot and load hold
// the poses to, rather than koltra2-axes.json beside the file.
const Term& ProfileOption();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_OPTION_ROWS_H
