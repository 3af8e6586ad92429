/*
 * Turns a command's words into typed values, checked against the command's row before anything
 * runs. For a tool command, RunToolCommand has ReadToolLine fill a CommandLine; only a Reading
 * whose outcome is Read leads to the row's run function, while the others end in Finish, which
 * prints help or a usage error and gives the exit status. For a board command, ReadArguments fills
 * a Command and leaves running it to the caller.
 */
#include "command_line.h"

#include "cli/exits.h"
#include "cli/help.h"
#include "cli/input_operand.h"

namespace koltra2::cli {

const std::vector<Value>& CommandLine::Values(const char* name) const {
    static const std::vector<Value> none;
    const auto found = options.find(name);
    return found == options.end() ? none : found->second;
}

const std::string& CommandLine::Text(const char* name) const {
    static const std::string none;
    const std::vector<Value>& values = Values(name);
    return values.empty() ? none : values.front().text;
}

std::optional<long long> CommandLine::Integer(const char* name) const {
    const std::vector<Value>& values = Values(name);
    return values.empty() ? std::nullopt : std::optional<long long>(values.front().integer);
}

int Finish(const Reading& reading) {
    if (reading.outcome == Reading::Outcome::Help) {
        PrintHelp(reading.topic);
        return EXIT_OK;
    }
    // Whatever is not Help is reported as a refusal, so test Read() first: a readable line would
    // end here as a usage error with an empty complaint.
    return UsageError(reading.complaint, reading.topic);
}

namespace {

// The files a command reads: its one argument, which every such command has.
const Term& Operand(const ToolCommand& command) {
    for (const Term& term : command.terms) {
        if (term.name == nullptr) {
            return term;
        }
    }
    return command.terms.front();
}

}  // namespace

Reading ReadToolLine(const ToolCommand& command, const Args& args, CommandLine& line) {
    const std::string name = command.name;
    const auto refuse = [&](const std::string& complaint) {
        return Reading::Refused(name, name + ": " + complaint);
    };
    Words words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        if (!word.option) {
            line.operands.push_back(word.text);
            continue;
        }
        if (IsHelp(word)) {
            return Reading::Help(name);
        }
        const Term* option = FindOption(command.terms, word.text);
        if (option == nullptr) {
            return refuse("unknown option '" + word.text + "'");
        }
        // The key is the row's long name, so an alias counts too: with a row from OutputOption,
        // '-o a --output b' is refused as '--output is given twice'.
        if (line.Has(option->name)) {
            return refuse(std::string(option->name) + " is given twice");
        }
        std::vector<Value> values;
        if (const std::string complaint = TakeValues(words, word, *option, values);
            !complaint.empty()) {
            return refuse(complaint);
        }
        // Stored only once its values have passed. A switch stores an empty list, which is why
        // Has() tells it from an option not given while Values() does not.
        line.options[option->name] = std::move(values);
    }
    const Term& operand = Operand(command);
    const char* noun = operand.values.front().noun;
    if (line.operands.empty() && !operand.optional) {
        return refuse(std::string("no ") + noun + " given");
    }
    if (!operand.several && line.operands.size() > 1) {
        return refuse(std::string("one ") + noun + " at a time");
    }
    if (const std::string twice = StandardInputTwice(line.operands); !twice.empty()) {
        return refuse(twice);
    }
    return {};
}

int RunToolCommand(const ToolCommand& command, const Args& args) {
    CommandLine line;
    if (const Reading reading = ReadToolLine(command, args, line); !reading.Read()) {
        return Finish(reading);
    }
    return command.run(line);
}

std::string ReadArguments(const BoardCommand& row, const Args& words, Command& command) {
    command = Command{&row, {}, row.name};
    // Stops at the shorter of the two lists, so neither a missing nor a surplus word is complained
    // of here.
    for (std::size_t k = 0; k < words.size() && k < row.arguments.size(); ++k) {
        command.args.emplace_back();
        command.text += " " + words[k];
        if (std::string complaint = ReadValue(row.arguments[k], 0, words[k], command.args.back());
            !complaint.empty()) {
            return complaint;
        }
    }
    return "";
}

}  // namespace koltra2::cli
