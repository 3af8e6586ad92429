// The help texts of koltra2 and of each of its commands.
#include <cstdio>
#include <map>
#include <string>

#include "cli.h"

namespace koltra2::cli {

namespace {

const char* const OVERVIEW =
    R"(usage: koltra2 [BOARD OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...
       koltra2 compile FILE [-o IMAGE] [--listing]
       koltra2 check FILE
       koltra2 dump IMAGE

Drives the KOLTRA2 board through the SDK's calls, on the simulated board that
the tool is linked with, and compiles, checks and lists motion files offline.

Board commands run in one process, in the order given, on one board; each
prints its result code by name (and a value where it has one):
  load FILE        KOLTRA2_LoadMotion: compile FILE and write it to the board
  play N           KOLTRA2_PlayMotion(N)
  stop             KOLTRA2_StopMotion
  cancel           KOLTRA2_CancelMotion
  status           KOLTRA2_GetStatus: KOLTRA2_OK idle, KOLTRA2_BUSY running
  get N            KOLTRA2_GetValue(N): variable N's value
  set N V          KOLTRA2_SetValue(N, V)
  servo on|off     KOLTRA2_ServoPower(1 or 0)
The first command whose call fails ends the run.

Board options (anywhere among the board commands):
  --trace              print every call of the board library to stderr as it happens
  --fail-open [K]      every link open fails; with K, only the K-th open of the run
  --fail-write K       the K-th write transfer of the run fails (1: the first)
  --reply-after K      the board answers a read request at the (K+1)-th poll
  --no-reply           the board never answers a read request
  --board-dump ADDR LEN
                       after the run, print LEN bytes of board memory from ADDR
                       in hexadecimal (repeatable)
  --progress           show load progress even when stderr is not a terminal

Offline commands (no board):
  compile FILE         parse and compile FILE exactly as KOLTRA2_LoadMotion does
  check FILE           point out what the library accepts but was likely not meant
  dump IMAGE           list an image file and check its structure

Numbers are decimal or 0x-prefixed hexadecimal.
'koltra2 COMMAND --help' describes one command.

Exit status: 0 success; 1 a command failed (the reason is on stderr);
64 the command line could not be understood. check: 0 clean, 1 warnings,
2 the library would refuse the file.
)";

const std::map<std::string, std::string>& CommandHelp() {
    static const std::map<std::string, std::string> texts = {
        {"load", R"(usage: koltra2 [BOARD OPTIONS] load FILE [COMMAND...]

Calls KOLTRA2_LoadMotion with FILE: asks the board's status, compiles the
motion file and writes the image to board memory at 0x201A00 in transfers of
250 bytes, with the board's pause of 80 ms after each. Prints
'load FILE: RESULT'. On a terminal (or with --progress) it shows the
transfers as they go.
)"},
        {"play", R"(usage: koltra2 [BOARD OPTIONS] play N [COMMAND...]

Calls KOLTRA2_PlayMotion(N): asks the status, writes the low 16 bits of N as
the motion number and starts the image at 0x201A00. KOLTRA2_BUSY when a
motion runs. Prints 'play N: RESULT'.
)"},
        {"stop", R"(usage: koltra2 [BOARD OPTIONS] stop [COMMAND...]

Calls KOLTRA2_StopMotion: writes motion number 0. Prints 'stop: RESULT'.
)"},
        {"cancel", R"(usage: koltra2 [BOARD OPTIONS] cancel [COMMAND...]

Calls KOLTRA2_CancelMotion: clears the motion pointer and raises the cancel
flag. Prints 'cancel: RESULT'.
)"},
        {"status", R"(usage: koltra2 [BOARD OPTIONS] status [COMMAND...]

Calls KOLTRA2_GetStatus. Prints 'status: KOLTRA2_OK' when no motion runs,
'status: KOLTRA2_BUSY' when one does; KOLTRA2_ERR_COMM fails the run.
)"},
        {"get", R"(usage: koltra2 [BOARD OPTIONS] get N [COMMAND...]

Calls KOLTRA2_GetValue(N) and prints 'get N: VALUE (0xHHHH)'. The call
returns 0 on every failure; the tool tells a failure from a variable holding
0 by the board library's trace, and fails the run on one.
)"},
        {"set", R"(usage: koltra2 [BOARD OPTIONS] set N V [COMMAND...]

Calls KOLTRA2_SetValue(N, V): writes the low 16 bits of V into variable N.
N above 255 gives KOLTRA2_ERR_RANGE. Prints 'set N V: RESULT'.
)"},
        {"servo", R"(usage: koltra2 [BOARD OPTIONS] servo on|off [COMMAND...]

Calls KOLTRA2_ServoPower(1) or (0): variable 252 becomes 1 or 0.
Prints 'servo on: RESULT'.
)"},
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
        std::fputs(OVERVIEW, stdout);
        return true;
    }
    const auto found = CommandHelp().find(command);
    if (found == CommandHelp().end()) {
        return false;
    }
    std::fputs(found->second.c_str(), stdout);
    return true;
}

}  // namespace koltra2::cli
