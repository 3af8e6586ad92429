// The help texts of koltra2 and of each of its commands.
#include <cstdio>
#include <map>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board_commands.h"
#include "board_options.h"
#include "cli.h"

namespace koltra2::cli {

namespace {

const char* const OVERVIEW_HEAD =
    R"(usage: koltra2 [BOARD OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...
       koltra2 compile FILE [-o IMAGE] [--listing]
       koltra2 check FILE
       koltra2 dump IMAGE
       koltra2 --version

Drives the KOLTRA2 board through the SDK's calls, on the simulated board
unless asked for a board's own library, and compiles, checks and lists
motion files offline. Every board run says on stderr which board library
it drives: 'board: simulated (PATH)' or 'board: zqlib (PATH)'.

Board commands run in one process, in the order given, on one board; each
prints its result code by name (and a value where it has one):
)";

const char* const OVERVIEW_BOARD_OPTIONS =
    R"(The first command whose call fails ends the run.

Board options (anywhere among the board commands). KOLTRA2_BOARD, when set to
sim, real or the path of a board library, chooses the board for a run that
does not. The simulated board's own options need its back door: with a
board's own library they are refused.
)";

const char* const OVERVIEW_TAIL =
    R"(
Offline commands (no board):
  compile FILE         parse and compile FILE exactly as KOLTRA2_LoadMotion does
  check FILE           point out what the library accepts but was likely not meant
  dump IMAGE           list an image file and check its structure

Numbers are decimal or 0x-prefixed hexadecimal.
'koltra2 COMMAND --help' describes one command.

Exit status: 0 success; 1 a command failed (the reason is on stderr);
64 the command line could not be understood, or asks the board library for
what it lacks. check: 0 clean, 1 warnings, 2 the library would refuse the file.
)";

std::string Overview() {
    constexpr std::size_t COLUMN = 19;  // where each command's summary starts
    std::string text = OVERVIEW_HEAD;
    for (const BoardCommand& row : BoardCommands()) {
        std::string entry = "  " + BoardCommandSynopsis(row);
        entry.append(entry.size() < COLUMN ? COLUMN - entry.size() : 1, ' ');
        text += entry + row.summary + "\n";
    }
    text += OVERVIEW_BOARD_OPTIONS;
    text += BoardOptionsHelp();
    text += OVERVIEW_TAIL;
    return text;
}

const std::map<std::string, std::string>& CommandHelp() {
    static const std::map<std::string, std::string> texts = {
        {"compile", R"(usage: koltra2 compile FILE [-o IMAGE] [--listing]

Reads, parses and compiles the motion file FILE offline, exactly as
KOLTRA2_LoadMotion does, and prints its format, node count and image length.
  -o IMAGE    write the image's bytes (its length, nothing more) to IMAGE
  --listing   print the image as an annotated table: each instruction's
              offset, bytes and meaning, then the pose blocks
A file the library would refuse ends with the reason and the result code
KOLTRA2_LoadMotion would return, exit status 1; for a file it cannot open,
the reason comes from the file's status (no such file, a directory, a FIFO
or a device, permission denied), and the file is not opened again.
)"},
        {"check", R"(usage: koltra2 check FILE

Reads FILE as the library does and reports, as 'FILE:LINE: warning: ...' or
'FILE:LINE: error: ...', what the library accepts silently but an author
almost surely did not mean: an unknown format, an empty line that ends
reading early, lines cut at the length limit, lines with no keyword or before
the first node, links that name no node, start nodes out of place or turned
into other kinds, value lists longer than the axis count, missing fields and
numbers too wide for their field, more nodes than an image holds. A file
the library cannot open is not opened again: its status tells why (no such
file, a directory, a FIFO or a device rather than a regular file, permission
denied). Time grows with the file's length, and the file is never held whole.
Exit status: 0 and no output for a clean file, 1 warnings, 2 the library
would refuse the file.
)"},
        {"dump", R"(usage: koltra2 dump IMAGE

Lists the motion image in the file IMAGE (as 'compile -o' writes it) as an
annotated table, and checks its structure: every target lands on an
instruction and every pose address on a pose block. Only a regular file is
read, and none longer than the largest image the compilers make; anything
else is refused, with the reason, before a byte is read. Exit status 1 when
the file is refused or the structure is broken.
)"},
    };
    return texts;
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
    const auto found = CommandHelp().find(command);
    if (found == CommandHelp().end()) {
        return false;
    }
    std::fputs(found->second.c_str(), stdout);
    return true;
}

void PrintVersion() {
    std::printf("koltra2 %s\nbuilt with KOLTRA2_SDK.h %s\n", KOLTRA2_VERSION,
                KOLTRA2_SDK_VERSION_STRING);
}

}  // namespace koltra2::cli
