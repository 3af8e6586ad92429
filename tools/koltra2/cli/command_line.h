// A command line read against a command's rows: its values in their types,
// each checked once against its row, before the command runs. What the
// reading comes to when the line cannot run (its help asked, or what is
// wrong with it) is a value too, so that a line is read without printing.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_LINE_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_LINE_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/option_rows.h"
#include "cli/words.h"

namespace koltra2::cli {

// A command line read against a command's options.
struct CommandLine {
    std::vector<std::string> operands;                  // the files or folder, as given
    std::map<std::string, std::vector<Value>> options;  // by long name; a switch holds none

    bool Has(const char* name) const { return options.count(name) != 0; }
    // The values of an option given; none for one not given, and for a switch.
    const std::vector<Value>& Values(const char* name) const;
    // The word given to an option; empty when it was not given.
    const std::string& Text(const char* name) const;
    // An Integer option's value; nothing when it was not given.
    std::optional<long long> Integer(const char* name) const;
    // A Choice option's value as the enum whose values its words stand for.
    template <typename Enum>
    std::optional<Enum> Choice(const char* name) const {
        const std::optional<long long> value = Integer(name);
        return value ? std::optional<Enum>(static_cast<Enum>(*value)) : std::nullopt;
    }
};

// A board command as the command line gave it: its arguments read.
struct Command {
    const BoardCommand* row = nullptr;
    std::vector<Value> args;
    std::string text;  // "set 10 -5", as its result shows it
};

// What reading a line came to, when it is not a line to run.
struct Reading {
    enum class Outcome {
        Read,     // the line is read, and runs
        Help,     // it asks for the help of `topic`
        Refused,  // it cannot be understood: `complaint` says why
    };
    Outcome outcome = Outcome::Read;
    std::string topic;  // the command whose help is meant; empty for the overview
    std::string complaint;

    static Reading Help(std::string topic) { return {Outcome::Help, std::move(topic), ""}; }
    static Reading Refused(std::string topic, std::string complaint) {
        return {Outcome::Refused, std::move(topic), std::move(complaint)};
    }
    bool Read() const { return outcome == Outcome::Read; }
};

// The exit status of a line that does not run: its help printed, or the
// usage error on stderr.
int Finish(const Reading& reading);

// Reads `args` against the row of a command that takes the whole line.
Reading ReadToolLine(const ToolCommand& command, const Args& args, CommandLine& line);
// Reads the line against the row and runs it; prints its help when asked.
int RunToolCommand(const ToolCommand& command, const Args& args);

// Reads `words`, one for each argument given, as the arguments of `row`
// into `command`, and names it by them ("set 10 -5"). Empty when they read;
// else what is wrong, as the command line tells it: "N must be an integer,
// not 'x'".
std::string ReadArguments(const BoardCommand& row, const Args& words, Command& command);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_LINE_H
