// What the koltra2 subcommands share: exit statuses, result-code names, the
// reading of the command line and the vocabulary it is read against, the
// help's layout, files named on the line, and the one-line reports on
// stderr.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utf.h"

namespace koltra2::system {
class StandardInputCopy;
}

namespace koltra2::cli {

// Exit statuses. `check` has its own: 0 clean, 1 warnings, 2 refused.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // a command failed; the reason is on stderr
inline constexpr int EXIT_USAGE = 64;  // the command line could not be understood

using Args = std::vector<std::string>;

// KOLTRA2_OK, KOLTRA2_BUSY, ...; "code N" for a value the header does not name.
// What each means is the header's KOLTRA2_ResultMeaning.
std::string ResultName(int code);

// A whole decimal or 0x-prefixed hexadecimal integer, optionally signed, in
// [low, high]; nothing when the text is anything else.
std::optional<long long> ParseInteger(std::string_view text, long long low, long long high);

// True when `text` may stand for a number: an optional argument takes it,
// an option's optional value too, and it is never an option ("-5").
bool LooksNumeric(std::string_view text);

// The command line's UTF-8 as UTF-16, the library's text.
using util::Utf8ToUtf16;

// "koltra2: <what>" on stderr; returns EXIT_FAILED.
int Fail(const std::string& what);
// "koltra2: <what>" and a pointer to --help on stderr; returns EXIT_USAGE.
int UsageError(const std::string& what, const std::string& helpCommand = "");

// Empty while everything written to stdout has reached it; else its reason,
// and the first time, "koltra2: WHAT: cannot write to standard output:
// REASONAFTER" on stderr ("koltra2: cannot write ..." for an empty `what`).
std::string CheckOutput(const std::string& what = "", const std::string& after = "");
// The exit status of a run that would end with `status`, once stdout is
// flushed: at least EXIT_FAILED when any of it was lost (CheckOutput tells).
int FinishOutput(int status);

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

struct BoardOptions;

// How the value of a term reads, is checked and completes.
enum class ValueKind {
    None,     // a switch: an option without a value
    File,     // a file's name; "-" is standard input (or output, for -o)
    Choice,   // one of the term's choices
    Integer,  // a whole number in [low, high]
    Seconds,  // a number of seconds, such as 2 or 0.5
    Text,     // any word, such as an address
};

// One word of the command vocabulary: an option of a command or of a board
// run, or an argument of a command. Each command lists its terms, and the
// board run its options; the reading of the line, the help, the manual page
// (made from the help) and the bash completion (made from the terms at build
// time) all follow from them.
struct Term {
    const char* name = nullptr;   // an option's: "--output"; null for an argument
    const char* alias = nullptr;  // "-o"; null for none
    // The value as the usage shows it, or the argument: "IMAGE", "ADDR LEN",
    // "N"; null for a switch, and for a choice, which shows its words.
    const char* value = nullptr;
    const char* help = nullptr;  // an option's; lines after the first are indented
    ValueKind kind = ValueKind::None;
    long long low = 0;  // Integer: the range
    long long high = 0;
    std::vector<const char*> choices = {};  // Choice: the words it takes
    bool optional = false;                  // the value may be left out: "[K]", "[SECONDS]"
    bool several = false;                   // an argument given once or more: "FILE..."
    const char* noun = nullptr;             // an argument's, for messages: "motion file"
    // A board option's: the back-door calls it needs (none when any board
    // library serves it), and how it is taken: a switch may turn on a
    // setting; else `parse` takes the option just read and its values, and
    // gives EXIT_OK or EXIT_USAGE.
    std::vector<const char*> needs = {};
    bool BoardOptions::*setting = nullptr;
    int (*parse)(Words& words, const Word& option, BoardOptions& options) = nullptr;
};

// The value or the argument as the usage shows it: "IMAGE", "[K]", "on|off".
std::string Shown(const Term& term);
// "set N V", "wait [SECONDS]", "check FILE...": a command and its arguments.
std::string CommandSynopsis(const char* name, const std::vector<Term>& terms);
// The help of the options among `terms`, one entry each.
std::string OptionsHelp(const std::vector<Term>& terms);
// One entry of a list of options or commands: `name`, then `help` from the
// help's one column on, its further lines indented as far.
std::string HelpEntry(const std::string& name, const std::string& help);
// A fact a help text names, "{image base}", and what it reads.
using Fact = std::pair<std::string_view, std::string>;
// `text` with the facts it names in place, each taken from its home: the
// board's, "{image base}" (0x201A00), "{chunk bytes}" (250), "{chunk pause}"
// (80, in ms), "{servo variable}" (252) and "{last variable}" (255); "{input
// MiB}", LONGEST_MOTION_INPUT; and any of `own`.
std::string WithFacts(std::string_view text, const std::vector<Fact>& own = {});
// "0x201A00".
std::string HexNumber(unsigned long long value);

// --json, which every command that runs alone takes.
const Term& JsonOption();
// -o, the file a command writes to, shown as `value`.
Term OutputOption(const char* value, const char* help);
// The one motion file that compile, show, graph and plot read.
const Term& MotionFileArgument();
// --profile, the axis profile that check, show, graph, plot and load hold
// the poses to, rather than koltra2-axes.json beside the file.
const Term& ProfileOption();

// A command line read against a command's options.
struct CommandLine {
    Args operands;
    std::map<std::string, std::string> options;  // by long name; a switch holds ""

    bool Has(const char* name) const { return options.count(name) != 0; }
    const std::string& Value(const char* name) const;
};

// A command that takes the whole command line (compile, check, dump, ...),
// one row each: ToolCommands() lists them, and the line's reading, the help
// and the completion follow from the row.
struct ToolCommand {
    const char* name;
    std::vector<Term> terms;  // its argument (the files or folder it takes), then its options
    const char* summary;      // the overview's line
    std::string help;         // 'koltra2 NAME --help', after the usage and before the options
    int (*run)(const CommandLine& line);
};

// The commands that take the whole command line, in the overview's order.
const std::vector<const ToolCommand*>& ToolCommands();
// The row of such a command; null for a name no row has.
const ToolCommand* FindToolCommand(const std::string& name);
// Reads `args` against the row and runs it; prints its help when asked.
int RunToolCommand(const ToolCommand& command, const Args& args);
// "compile FILE [-o IMAGE] [--listing]".
std::string ToolCommandSynopsis(const ToolCommand& command);

// The offline commands' rows (offline_commands.cpp).
const ToolCommand& CompileCommand();
const ToolCommand& CheckCommand();
const ToolCommand& DumpCommand();
// A motion file or its model written in another form (convert_command.cpp).
const ToolCommand& ConvertCommand();
// The commands that draw a motion: a page, a DOT graph, CSV (show_commands.cpp).
const ToolCommand& ShowCommand();
const ToolCommand& GraphCommand();
const ToolCommand& PlotCommand();
// The control center in the browser (serve/serve_command.cpp).
const ToolCommand& ServeCommand();

// The most bytes taken from standard input for a motion file: it is copied
// into a temporary file, and an endless stream must not fill the disk.
inline constexpr std::uint64_t LONGEST_MOTION_INPUT = std::uint64_t{256} << 20;

// The options that ask for help, which every command takes.
inline constexpr const char* HELP_OPTION = "--help";
inline constexpr const char* HELP_ALIAS = "-h";

// A file the command line names for reading. "-" is standard input: the
// library opens files by name only, so it is copied into a private
// temporary file first, which goes when this does. Reports name the file
// as the command line did.
class InputOperand {
  public:
    explicit InputOperand(std::string operand);
    ~InputOperand();
    InputOperand(InputOperand&&) noexcept;
    InputOperand& operator=(InputOperand&&) noexcept;

    bool IsStandardInput() const { return operand_ == "-"; }
    // Makes the copy of standard input, of at most `limit` bytes; nothing to
    // do for a file given by name. False, with the reason, when it fails, or
    // with `beyondLimit` when standard input holds more.
    bool Prepare(std::uint64_t limit, const std::string& beyondLimit, std::string& failure);
    // As reports name it: the command line's word as a terminal may show
    // it, a byte that is no part of UTF-8 and a control character escaped
    // (system::TerminalText).
    const std::string& Shown() const { return shown_; }
    // The command line's word as given.
    const std::string& Operand() const { return operand_; }
    // The name the library opens: exactly the file the word names.
    std::u16string LibraryName() const;

  private:
    std::string operand_;
    std::string shown_;
    std::unique_ptr<system::StandardInputCopy> copy_;
};

// Prepares a motion file operand: standard input up to LONGEST_MOTION_INPUT.
bool PrepareMotionFile(InputOperand& file, std::string& failure);

// "standard input is named twice" when more than one of `operands` is "-";
// empty otherwise. Standard input can be read once only.
std::string StandardInputTwice(const std::vector<std::string>& operands);

// The board commands (load, play, ..., and the board options).
int RunBoard(const Args& args);

// Help texts; `command` empty for the overview. False for an unknown command.
bool PrintHelp(const std::string& command);
// The tool's version and the SDK header's it was built with.
void PrintVersion();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_H
