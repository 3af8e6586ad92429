// The board commands, one row each: the name, the arguments and their checks,
// the SDK call and how its result prints, the help. The command line's
// parsing, the run and the help all read the rows, so a new command is one
// new row.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_COMMANDS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_COMMANDS_H

#include <string>
#include <vector>

#include "cli.h"

namespace koltra2::cli {

struct BoardCommand;
class BoardRun;

// A board command as the command line gave it.
struct Command {
    const BoardCommand* row = nullptr;
    Args args;
    std::string text;  // "set 10 -5", as its result shows it
};

struct BoardCommand {
    const char* name;
    std::vector<Term> arguments;
    const char* summary;  // the overview's line
    std::string help;     // 'koltra2 NAME --help', after the usage line
    // Makes the call and prints its result; false when the call failed,
    // which ends the run.
    bool (*run)(BoardRun& run, const Command& command);
};

const std::vector<BoardCommand>& BoardCommands();
// The row of a command; null for a name no row has.
const BoardCommand* FindBoardCommand(const std::string& name);

// "usage: koltra2 [BOARD OPTIONS] set N V [COMMAND...]"
std::string BoardCommandUsage(const BoardCommand& command);

// What is wrong with `text` as the argument `term`; empty when it will do.
std::string ArgumentComplaint(const Term& term, const std::string& text);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_COMMANDS_H
