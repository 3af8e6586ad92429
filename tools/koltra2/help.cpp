// The help texts of koltra2 and of each of its commands.
#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board_commands.h"
#include "board_options.h"
#include "cli.h"

namespace koltra2::cli {

namespace {

const char* const OVERVIEW_USAGE =
    "usage: koltra2 [BOARD OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...\n";

const char* const OVERVIEW_HEAD = R"(
Drives the KOLTRA2 board through the SDK's calls, on the simulated board
unless asked for a board's own library, and compiles, checks and lists
motion files offline. Every board run says on stderr which board library
it drives: 'board: simulated (PATH)' or 'board: zqlib (PATH)'.

Board commands run in one process, in the order given, on one board; each
prints its result code by name (and a value where it has one):
)";

// Unlike its neighbours this starts without a newline, so that its first sentence closes the list
// of board commands without a gap.
const char* const OVERVIEW_BOARD_OPTIONS =
    R"(The first command whose call fails ends the run.

Board options (anywhere among the board commands). KOLTRA2_BOARD, when set to
sim, real or the path of a board library, chooses the board for a run that
does not. The simulated board's own options need its back door: with a
board's own library they are refused. A load runs the checker first (as
'koltra2 check' does) and prints its warnings on stderr before it sends
anything.
)";

const char* const OVERVIEW_OFFLINE = R"(
Offline commands (no board):
)";

const char* const OVERVIEW_TAIL = R"(
Options take their value as '--opt VALUE' or '--opt=VALUE'. '--' ends the
options, so that a file named '-x' can be given after it. A file named '-'
is standard input, which is copied into a private temporary file first
(the library opens files by name only) and removed after; '-o -' is
standard output. Numbers are decimal or 0x-prefixed hexadecimal.
'koltra2 COMMAND --help' describes one command.

Exit status: 0 success; 1 a command failed (the reason is on stderr);
64 the command line could not be understood, or asks the board library for
what it lacks. check: 0 clean, 1 warnings, 2 the library would refuse a file.
)";

std::string Overview() {
    constexpr std::size_t COLUMN = 19;          // where each board command's summary starts
    constexpr std::size_t OFFLINE_COLUMN = 23;  // and each offline command's
    std::string text = OVERVIEW_USAGE;
    for (const ToolCommand* command : ToolCommands()) {
        text += "       koltra2 " + ToolCommandSynopsis(*command) + "\n";
    }
    text += "       koltra2 --version\n";
    text += OVERVIEW_HEAD;
    for (const BoardCommand& row : BoardCommands()) {
        text += HelpEntry(BoardCommandSynopsis(row), row.summary, COLUMN);
    }
    text += OVERVIEW_BOARD_OPTIONS;
    text += BoardOptionsHelp();
    text += OVERVIEW_OFFLINE;
    for (const ToolCommand* command : ToolCommands()) {
        text += HelpEntry(std::string(command->name) + " " + command->operand +
                              (command->severalOperands ? "..." : ""),
                          command->summary, OFFLINE_COLUMN);
    }
    text += OVERVIEW_TAIL;
    return text;
}

}  // namespace

bool PrintHelp(const std::string& command) {
    if (command.empty()) {
        std::fputs(Overview().c_str(), stdout);
        return true;
    }
    if (const BoardCommand* row = FindBoardCommand(command)) {
        std::printf("%s\n\n%s", BoardCommandUsage(*row).c_str(), row->help);
        return true;
    }
    const ToolCommand* row = FindToolCommand(command);
    if (row == nullptr) {
        return false;
    }
    std::printf("usage: koltra2 %s\n\n%s\nOptions:\n%s", ToolCommandSynopsis(*row).c_str(),
                row->help, OptionsHelp(row->options).c_str());
    return true;
}

void PrintVersion() {
    std::printf("koltra2 %s\nbuilt with KOLTRA2_SDK.h %s\n", KOLTRA2_VERSION,
                KOLTRA2_SDK_VERSION_STRING);
}

}  // namespace koltra2::cli
