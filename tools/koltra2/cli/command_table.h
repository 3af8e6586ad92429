// The commands, one row each, and the table that lists them: a command that
// takes the whole command line (compile, check, ...; git's builtins), and a
// board command (load, play, ...), which runs with others on one board. Each
// row lives in its command's own file (commands/); the line's reading, the
// help, the manual page and the completion follow from the rows, so that a
// new command is one new file and one more row here.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_TABLE_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_TABLE_H

#include <string>
#include <vector>

#include "cli/option_rows.h"

namespace koltra2::cli {

struct CommandLine;
struct Command;
class BoardRun;

// A command that takes the whole command line.
struct ToolCommand {
    const char* name;
    std::vector<Term> terms;  // its argument (the files or folder it takes), then its options
    const char* summary;      // the overview's line
    std::string help;         // 'koltra2 NAME --help', after the usage and before the options
    int (*run)(const CommandLine& line);
};

// A board command: its arguments and their checks, the SDK call and how its
// result prints, its help.
struct BoardCommand {
    const char* name;
    std::vector<Term> arguments;
    const char* summary;  // the overview's line
    std::string help;     // 'koltra2 NAME --help', after the usage line
    // Makes the call and prints its result; false when the call failed,
    // which ends the run.
    bool (*run)(BoardRun& run, const Command& command);
};

// The commands that take the whole command line, in the overview's order.
const std::vector<const ToolCommand*>& ToolCommands();
// The board commands, in the overview's order.
const std::vector<const BoardCommand*>& BoardCommands();

// The row of a command; null for a name no row has.
const ToolCommand* FindToolCommand(const std::string& name);
const BoardCommand* FindBoardCommand(const std::string& name);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_COMMAND_TABLE_H
