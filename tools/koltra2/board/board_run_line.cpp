#include "board_run_line.h"

#include <optional>
#include <string>

#include "cli/input_operand.h"
#include "one_edit.h"

namespace koltra2::cli {

namespace {

// Every option among the command's words, up to the next operand. Nothing
// to say when the words go on; else what the line comes to: its help, or
// what is wrong with it.
std::optional<Reading> TakeOptions(Words& words, BoardOptions& options,
                                   const std::string& command) {
    while (const std::optional<Word> next = words.Peek()) {
        if (!next->option) {
            return std::nullopt;
        }
        const Word word = words.Next();
        if (IsHelp(word)) {
            return Reading::Help(command);
        }
        const Term* option = FindBoardOption(word.text);
        if (option == nullptr) {
            return Reading::Refused(command, "unknown option '" + word.text + "'");
        }
        std::vector<Value> values;
        std::string complaint = TakeValues(words, word, *option, values);
        if (complaint.empty()) {
            complaint = ApplyBoardOption(*option, values, options);
        }
        if (!complaint.empty()) {
            return Reading::Refused(command, complaint);
        }
    }
    return std::nullopt;
}

// "; did you mean load?" for a word one edit from a command's name, as a
// keyword of a motion file gets; empty for none.
std::string CommandTypo(const std::string& word) {
    std::vector<std::string> names = {"help"};
    for (const BoardCommand* row : BoardCommands()) {
        names.emplace_back(row->name);
    }
    for (const ToolCommand* row : ToolCommands()) {
        names.emplace_back(row->name);
    }
    for (const std::string& name : names) {
        if (util::OneEditApart<char>(word, name)) {
            return "; did you mean " + name + "?";
        }
    }
    return "";
}

// The arguments of the command `row` names, just read, and the options
// among them; the command joins the line. Nothing to say when the words go
// on; else what the line comes to.
std::optional<Reading> TakeCommand(Words& words, const BoardCommand& row, BoardRunLine& line,
                                   std::vector<std::string>& files) {
    const std::string name = row.name;
    std::size_t required = 0;
    for (const Term& argument : row.arguments) {
        required += argument.optional ? 0 : 1;
    }
    Args given;
    for (const Term& argument : row.arguments) {
        if (std::optional<Reading> reading = TakeOptions(words, line.options, name)) {
            return reading;
        }
        // An optional argument is there when a number follows.
        if (argument.optional) {
            const std::optional<Word> next = words.Peek();
            if (!next || !LooksNumeric(next->text)) {
                continue;
            }
        }
        if (words.Done()) {
            return Reading::Refused(name,
                                    name + " needs " + std::to_string(required) + " argument(s)");
        }
        given.push_back(words.Next().text);
    }
    if (const std::optional<Word> next = words.Peek(); next && IsHelp(*next)) {
        return Reading::Help(name);
    }
    Command command;
    if (const std::string complaint = ReadArguments(row, given, command); !complaint.empty()) {
        return Reading::Refused(name, name + ": " + complaint);
    }
    for (std::size_t k = 0; k < given.size(); ++k) {
        if (row.arguments[k].values.front().kind == ValueKind::File) {
            files.push_back(given[k]);
        }
    }
    line.commands.push_back(std::move(command));
    return std::nullopt;
}

}  // namespace

Reading ReadBoardRunLine(const Args& args, BoardRunLine& line) {
    std::vector<std::string> files;
    Words words(args);
    for (;;) {
        if (std::optional<Reading> reading = TakeOptions(words, line.options, "")) {
            return *reading;
        }
        if (words.Done()) {
            break;
        }
        const std::string name = words.Next().text;
        const BoardCommand* row = FindBoardCommand(name);
        if (row == nullptr) {
            if (FindToolCommand(name) != nullptr) {
                return Reading::Refused("", "'" + name + "' runs alone, not among board commands");
            }
            return Reading::Refused("", "unknown command '" + name + "'" + CommandTypo(name));
        }
        if (std::optional<Reading> reading = TakeCommand(words, *row, line, files)) {
            return *reading;
        }
    }
    if (line.commands.empty() && line.options.dumps.empty()) {
        return Reading::Refused("", "no command given");
    }
    if (const std::string twice = StandardInputTwice(files); !twice.empty()) {
        return Reading::Refused("", twice);
    }
    return {};
}

}  // namespace koltra2::cli
