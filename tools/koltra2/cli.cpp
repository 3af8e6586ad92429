/*
 * Reads a command line into options and operands for the commands that take all of it, and holds
 * the shared helpers for numbers, reports and exit statuses. RunToolCommand drives the path: Words
 * splits the arguments, FindOption matches an option against the command's terms, and a
 * CommandLine gathers the outcome for the row's run function. The same terms also yield the
 * synopsis. An operand "-" goes through InputOperand, which must be prepared before its library
 * name is used.
 */
#include "cli.h"

#include <cstdio>
#include <utility>

#include "KOLTRA2_SDK.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

std::string ResultName(int code) {
    // The header names the codes; any other value is shown as a number.
    const std::string name = KOLTRA2_ResultName(code);
    return name != "KOLTRA2_UNKNOWN" ? name : "code " + std::to_string(code);
}

// Takes the sign, then the prefix, then digits up to the end of the text. "-0x1F" sets negative
// and base 16, gathers 1 * 16 + 15 = 31 and gives -31.
std::optional<long long> ParseInteger(std::string_view text, long long low, long long high) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, a lone sign and a bare "0x" all end here, with no digit to read.
    if (i == text.size()) {
        return std::nullopt;
    }
    // Far beyond every range the tool takes, yet safe from overflow.
    constexpr long long CEILING = 1LL << 40;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + digit;
        // Checked after every digit, so the value entering a step is at most 2^40 and the step
        // gives at most 2^40 * 16 + 15, well inside a long long.
        if (value > CEILING) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    // The sign is already applied, so a low of 0 refuses "-5".
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Looks at the start only: "-.5" passes and so does "5abc", while "-" and "-x" do not. Whoever
// takes the word must still check the whole of it.
bool LooksNumeric(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
    }
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

int Fail(const std::string& what) {
    system::PrintLine(stderr, "koltra2: " + what);
    return EXIT_FAILED;
}

// With helpCommand "check" the pointer reads "koltra2 check --help"; when it is empty, it leads to
// the general help.
int UsageError(const std::string& what, const std::string& helpCommand) {
    const std::string help =
        helpCommand.empty() ? "koltra2 --help" : "koltra2 " + helpCommand + " --help";
    system::PrintLine(stderr, "koltra2: " + what + " (see '" + help + "')");
    return EXIT_USAGE;
}

std::string CheckOutput(const std::string& what, const std::string& after) {
    // Kept for the life of the process: the loss is reported once, while later calls still return
    // the reason.
    static bool told = false;
    const std::string failure = system::StandardOutputFailure();
    if (!failure.empty() && !told) {
        told = true;
        Fail((what.empty() ? "" : what + ": ") + "cannot write to standard output: " + failure +
             after);
    }
    return failure;
}

int FinishOutput(int status) {
    if (CheckOutput().empty()) {
        return status;
    }
    // A status already above EXIT_FAILED is kept, such as 64 for a usage error; 0 becomes 1.
    return status > EXIT_FAILED ? status : EXIT_FAILED;
}

bool IsHelp(const Word& word) {
    return word.option && (word.text == HELP_OPTION || word.text == HELP_ALIAS);
}

// Steps over the first "--" only. From then on optionsEnded_ is set, so a second "--" is an
// ordinary operand.
void Words::PassEndOfOptions() {
    if (!optionsEnded_ && next_ < args_.size() && args_[next_] == "--") {
        optionsEnded_ = true;
        ++next_;
    }
}

// The marker is passed first, so a line that ends in "--" counts as done.
bool Words::Done() {
    PassEndOfOptions();
    return next_ >= args_.size();
}

// The size test lets "-" and an empty word through as operands.
Word Words::Read(const std::string& text) const {
    if (optionsEnded_ || text.size() < 2 || text[0] != '-' || LooksNumeric(text)) {
        return {text, false, std::nullopt};
    }
    const std::size_t equals = text.find('=');
    // Splits at the first '=', so "--output=a=b" has the value "a=b". A short option is not split:
    // "-o=a" stays whole as the option's name.
    if (text[1] == '-' && equals != std::string::npos) {
        return {text.substr(0, equals), true, text.substr(equals + 1)};
    }
    return {text, true, std::nullopt};
}

// Does not take the word, yet may move next_ past a "--" in front of it.
std::optional<Word> Words::Peek() {
    if (Done()) {
        return std::nullopt;
    }
    return Read(args_[next_]);
}

// Needs a word to be left: callers ask Done or Peek first, as the index is not checked here.
Word Words::Next() {
    PassEndOfOptions();
    return Read(args_[next_++]);
}

std::optional<std::string> Words::Value(const Word& option) {
    if (option.attached) {
        return option.attached;
    }
    if (next_ >= args_.size()) {
        return std::nullopt;
    }
    // Bypasses Read and the end-of-options marker, so a word like "--json" or "--" right after the
    // option becomes its value.
    return args_[next_++];
}

// An attached value is returned unchecked, even if it is no number. A following word that is not
// numeric stays in place for the next read.
std::optional<std::string> Words::NumericValue(const Word& option) {
    if (option.attached) {
        return option.attached;
    }
    const std::optional<Word> next = Peek();
    if (!next || next->option || !LooksNumeric(next->text)) {
        return std::nullopt;
    }
    return Next().text;
}

// A value name takes precedence over the choices. Choices "on" and "off" give "on|off", and an
// optional term gets brackets around the whole.
std::string Shown(const Term& term) {
    std::string shown = term.value != nullptr ? term.value : "";
    for (std::size_t k = 0; term.value == nullptr && k < term.choices.size(); ++k) {
        shown += std::string(k == 0 ? "" : "|") + term.choices[k];
    }
    return term.optional ? "[" + shown + "]" : shown;
}

// Terms with a name are options and are left out here; ToolCommandSynopsis adds them.
std::string CommandSynopsis(const char* name, const std::vector<Term>& terms) {
    std::string synopsis = name;
    for (const Term& term : terms) {
        if (term.name == nullptr) {
            synopsis += ' ';
            synopsis += Shown(term) + (term.several ? "..." : "");
        }
    }
    return synopsis;
}

const Term& JsonOption() {
    static const Term term = {.name = "--json",
                              .help = "one JSON document on stdout instead of text"};
    return term;
}

Term OutputOption(const char* value, const char* help) {
    return {
        .name = "--output", .alias = "-o", .value = value, .help = help, .kind = ValueKind::File};
}

const Term& ProfileOption() {
    static const Term term = {.name = "--profile",
                              .value = "PROFILE",
                              .help =
                                  "hold the poses to the axis profile PROFILE rather than\n"
                                  "to koltra2-axes.json beside the file, if there is one\n"
                                  "(docs/axis-profile.md)",
                              .kind = ValueKind::File};
    return term;
}

const Term& MotionFileArgument() {
    static const Term term = {.value = "FILE", .kind = ValueKind::File, .noun = "motion file"};
    return term;
}

// Gives an empty string for an absent option and for a switch alike, so Has is what tells whether
// a switch was given. The static string keeps the returned reference valid.
const std::string& CommandLine::Value(const char* name) const {
    static const std::string none;
    const auto found = options.find(name);
    return found == options.end() ? none : found->second;
}

// The commands that take the whole command line; a new one is one more row.
const std::vector<const ToolCommand*>& ToolCommands() {
    // The table keeps the addresses of what these functions return, so each row must live as long
    // as the program.
    static const std::vector<const ToolCommand*> rows = {
        &CompileCommand(), &CheckCommand(), &DumpCommand(), &ConvertCommand(),
        &ShowCommand(),    &GraphCommand(), &PlotCommand(), &ServeCommand(),
    };
    return rows;
}

const ToolCommand* FindToolCommand(const std::string& name) {
    for (const ToolCommand* row : ToolCommands()) {
        if (name == row->name) {
            return row;
        }
    }
    return nullptr;
}

std::string ToolCommandSynopsis(const ToolCommand& command) {
    std::string synopsis = CommandSynopsis(command.name, command.terms);
    for (const Term& option : command.terms) {
        if (option.name != nullptr) {
            // The short form is preferred where there is one, which gives "[-o IMAGE]" beside
            // "[--listing]".
            synopsis += std::string(" [") + (option.alias != nullptr ? option.alias : option.name);
            if (option.kind != ValueKind::None) {
                synopsis += ' ';
                synopsis += Shown(option);
            }
            synopsis += ']';
        }
    }
    return synopsis;
}

namespace {

// Both spellings lead to the same term, and the caller goes on with its long name.
const Term* FindOption(const ToolCommand& command, const std::string& name) {
    for (const Term& term : command.terms) {
        if (term.name != nullptr &&
            (name == term.name || (term.alias != nullptr && name == term.alias))) {
            return &term;
        }
    }
    return nullptr;
}

// The files a command reads: its one argument, which every such command has.
const Term& Operand(const ToolCommand& command) {
    for (const Term& term : command.terms) {
        if (term.name == nullptr) {
            return term;
        }
    }
    // Reached when no term is an argument; front() needs the list to have at least one term.
    return command.terms.front();
}

}  // namespace

// Words are handled from left to right, so help wins over mistakes that come after it but not over
// those before it. Nothing runs until the line has been read to its end.
int RunToolCommand(const ToolCommand& command, const Args& args) {
    const std::string name = command.name;
    CommandLine line;
    Words words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        if (!word.option) {
            line.operands.push_back(word.text);
            continue;
        }
        if (IsHelp(word)) {
            PrintHelp(name);
            return EXIT_OK;
        }
        const Term* option = FindOption(command, word.text);
        if (option == nullptr) {
            return UsageError(name + ": unknown option '" + word.text + "'", name);
        }
        // Options are stored by long name, so "-o a --output b" is caught as a repeat too.
        if (line.Has(option->name)) {
            return UsageError(name + ": " + option->name + " is given twice", name);
        }
        if (option->kind == ValueKind::None) {
            if (word.attached) {
                return UsageError(name + ": " + option->name + " takes no value", name);
            }
            line.options[option->name] = "";
            continue;
        }
        const std::optional<std::string> value = words.Value(word);
        if (!value) {
            return UsageError(name + ": " + word.text + " needs " + Shown(*option), name);
        }
        line.options[option->name] = *value;
    }
    // How many operands are allowed comes from the command's argument term: optional permits none,
    // several permits more than one.
    const Term& operand = Operand(command);
    if (line.operands.empty() && !operand.optional) {
        return UsageError(name + ": no " + operand.noun + " given", name);
    }
    if (!operand.several && line.operands.size() > 1) {
        return UsageError(name + ": one " + operand.noun + " at a time", name);
    }
    if (const std::string twice = StandardInputTwice(line.operands); !twice.empty()) {
        return UsageError(name + ": " + twice, name);
    }
    return command.run(line);
}

InputOperand::InputOperand(std::string operand)
    : operand_(std::move(operand)), shown_(system::TerminalText(operand_)) {}
// Defaulted here and not in the header, where StandardInputCopy is only declared: unique_ptr needs
// the complete type to delete it.
InputOperand::~InputOperand() = default;
InputOperand::InputOperand(InputOperand&&) noexcept = default;
InputOperand& InputOperand::operator=(InputOperand&&) noexcept = default;

bool InputOperand::Prepare(std::uint64_t limit, const std::string& beyondLimit,
                           std::string& failure) {
    // A copy already made is kept, so a repeated call succeeds without reading standard input
    // again.
    if (!IsStandardInput() || copy_) {
        return true;
    }
    if (system::StandardStreamClosedAtStart(0)) {
        failure = "standard input is closed";
        return false;
    }
    copy_ = std::make_unique<system::StandardInputCopy>();
    if (!copy_->Make(limit, failure)) {
        // Dropping the copy on failure keeps LibraryName from naming an incomplete file; the same
        // holds for a truncated copy below.
        copy_.reset();
        failure = "cannot take standard input: " + failure;
        return false;
    }
    if (copy_->Truncated()) {
        copy_.reset();
        failure = beyondLimit;
        return false;
    }
    return true;
}

// The shift by 20 turns the byte limit back into MiB for the message: 256 << 20 bytes read as 256.
bool PrepareMotionFile(InputOperand& file, std::string& failure) {
    return file.Prepare(
        LONGEST_MOTION_INPUT,
        "standard input holds more than " + std::to_string(LONGEST_MOTION_INPUT >> 20) +
            " MiB, the most the tool copies of a motion file; name the file instead",
        failure);
}

// For standard input, call this after a successful Prepare; without a copy it would return "-"
// itself as the file name.
std::u16string InputOperand::LibraryName() const {
    return util::FileNameToUtf16(copy_ ? copy_->Path() : operand_);
}

// Compares the bare text, so a "-" given after "--" counts as standard input as well.
std::string StandardInputTwice(const std::vector<std::string>& operands) {
    int named = 0;
    for (const std::string& operand : operands) {
        named += operand == "-" ? 1 : 0;
    }
    return named > 1 ? "standard input ('-') is named twice, and it can be read once only" : "";
}

}  // namespace koltra2::cli
