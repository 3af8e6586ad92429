#include "cli.h"

#include <cstdio>
#include <utility>

#include "KOLTRA2_SDK.h"
#include "system.h"

namespace koltra2::cli {

std::string ResultName(int code) {
    // The header names the codes; any other value is shown as a number.
    const std::string name = KOLTRA2_ResultName(code);
    return name != "KOLTRA2_UNKNOWN" ? name : "code " + std::to_string(code);
}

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
        if (value > CEILING) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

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
    std::fprintf(stderr, "koltra2: %s\n", what.c_str());
    return EXIT_FAILED;
}

int UsageError(const std::string& what, const std::string& helpCommand) {
    const std::string help =
        helpCommand.empty() ? "koltra2 --help" : "koltra2 " + helpCommand + " --help";
    std::fprintf(stderr, "koltra2: %s (see '%s')\n", what.c_str(), help.c_str());
    return EXIT_USAGE;
}

bool IsHelp(const Word& word) {
    return word.option && (word.text == "--help" || word.text == "-h");
}

void Words::PassEndOfOptions() {
    if (!optionsEnded_ && next_ < args_.size() && args_[next_] == "--") {
        optionsEnded_ = true;
        ++next_;
    }
}

bool Words::Done() {
    PassEndOfOptions();
    return next_ >= args_.size();
}

Word Words::Read(const std::string& text) const {
    if (optionsEnded_ || text.size() < 2 || text[0] != '-' || LooksNumeric(text)) {
        return {text, false, std::nullopt};
    }
    const std::size_t equals = text.find('=');
    if (text[1] == '-' && equals != std::string::npos) {
        return {text.substr(0, equals), true, text.substr(equals + 1)};
    }
    return {text, true, std::nullopt};
}

std::optional<Word> Words::Peek() {
    if (Done()) {
        return std::nullopt;
    }
    return Read(args_[next_]);
}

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
    return args_[next_++];
}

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

const OptionRow& JsonOption() {
    static const OptionRow row = {"--json", nullptr, nullptr,
                                  "one JSON document on stdout instead of text"};
    return row;
}

const std::string& CommandLine::Value(const char* name) const {
    static const std::string none;
    const auto found = options.find(name);
    return found == options.end() ? none : found->second;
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
    std::string synopsis =
        std::string(command.name) + " " + command.operand + (command.severalOperands ? "..." : "");
    for (const OptionRow& option : command.options) {
        synopsis += std::string(" [") + (option.alias != nullptr ? option.alias : option.name);
        if (option.value != nullptr) {
            synopsis += std::string(" ") + option.value;
        }
        synopsis += "]";
    }
    return synopsis;
}

std::string HelpEntry(const std::string& name, const std::string& help, std::size_t column) {
    std::string entry = "  " + name;
    if (entry.size() + 1 > column) {
        entry += "\n";
        entry.append(column, ' ');
    } else {
        entry.append(column - entry.size(), ' ');
    }
    for (const char c : help) {
        entry += c;
        if (c == '\n') {
            entry.append(column, ' ');
        }
    }
    return entry + "\n";
}

std::string OptionsHelp(const std::vector<OptionRow>& options) {
    constexpr std::size_t COLUMN = 23;  // where the help of every option starts
    std::string text;
    for (const OptionRow& option : options) {
        std::string name = option.alias != nullptr ? std::string(option.alias) + ", " + option.name
                                                   : std::string(option.name);
        if (option.value != nullptr) {
            name += std::string(" ") + option.value;
        }
        text += HelpEntry(name, option.help, COLUMN);
    }
    return text;
}

namespace {

const OptionRow* FindOption(const ToolCommand& command, const std::string& name) {
    for (const OptionRow& option : command.options) {
        if (name == option.name || (option.alias != nullptr && name == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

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
        const OptionRow* option = FindOption(command, word.text);
        if (option == nullptr) {
            return UsageError(name + ": unknown option '" + word.text + "'", name);
        }
        if (line.Has(option->name)) {
            return UsageError(name + ": " + option->name + " is given twice", name);
        }
        if (option->value == nullptr) {
            if (word.attached) {
                return UsageError(name + ": " + option->name + " takes no value", name);
            }
            line.options[option->name] = "";
            continue;
        }
        const std::optional<std::string> value = words.Value(word);
        if (!value) {
            return UsageError(name + ": " + word.text + " needs " + option->value, name);
        }
        line.options[option->name] = *value;
    }
    if (line.operands.empty()) {
        return UsageError(name + ": no " + command.operandNoun + " given", name);
    }
    if (!command.severalOperands && line.operands.size() > 1) {
        return UsageError(name + ": one " + command.operandNoun + " at a time", name);
    }
    if (const std::string twice = StandardInputTwice(line.operands); !twice.empty()) {
        return UsageError(name + ": " + twice, name);
    }
    return command.run(line);
}

InputOperand::InputOperand(std::string operand) : shown_(std::move(operand)) {}
InputOperand::~InputOperand() = default;
InputOperand::InputOperand(InputOperand&&) noexcept = default;
InputOperand& InputOperand::operator=(InputOperand&&) noexcept = default;

bool InputOperand::Prepare(std::uint64_t limit, const std::string& beyondLimit,
                           std::string& failure) {
    if (!IsStandardInput() || copy_) {
        return true;
    }
    copy_ = std::make_unique<common::StandardInputCopy>();
    if (!copy_->Make(limit, failure)) {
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

bool PrepareMotionFile(InputOperand& file, std::string& failure) {
    return file.Prepare(
        LONGEST_MOTION_INPUT,
        "standard input holds more than " + std::to_string(LONGEST_MOTION_INPUT >> 20) +
            " MiB, the most the tool copies of a motion file; name the file instead",
        failure);
}

std::u16string InputOperand::LibraryName() const {
    return Utf8ToUtf16(copy_ ? copy_->Path() : shown_);
}

std::string StandardInputTwice(const std::vector<std::string>& operands) {
    int named = 0;
    for (const std::string& operand : operands) {
        named += operand == "-" ? 1 : 0;
    }
    return named > 1 ? "standard input ('-') is named twice, and it can be read once only" : "";
}

}  // namespace koltra2::cli
