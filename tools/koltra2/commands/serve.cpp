// koltra2 serve: the control center, a web application over the motion
// files of a folder and the board, for a browser on the same machine. Its
// row is the tool's, like every command's; its run is the server's
// (serve_run.cpp).
#include <string>

#include "board/board_options.h"
#include "cli/help.h"
#include "commands/commands.h"
#include "serve/http.h"
#include "serve/motion_edits.h"
#include "serve/serve.h"

namespace koltra2::cli {

const ToolCommand& ServeCommand() {
    static const std::string portHelp = "listen on port N (" + std::to_string(serve::DEFAULT_PORT) +
                                        " unless given); 0 takes any free port";
    static const ToolCommand row = {
        "serve",
        {{.values = {{.shown = "DIR", .kind = ValueKind::File, .noun = "folder"}},
          .optional = true},
         {.name = "--port",
          .help = portHelp.c_str(),
          .values = {{.shown = "N", .kind = ValueKind::Integer, .low = 0, .high = 65535}}},
         {.name = "--address",
          .help = "listen on ADDR rather than 127.0.0.1: any machine that\n"
                  "reaches it and learns the token drives the board",
          .values = {{.shown = "ADDR", .kind = ValueKind::Text, .noun = "address"}}},
         // The board options a board run takes, as serve takes them too.
         *FindBoardOption("--board"),
         *FindBoardOption("--zqlib"),
         *FindBoardOption("--motion-ms"),
         {.name = "--strict-board",
          .help = "the simulated board in strict mode: it forgives nothing\n"
                  "that a board's own library would not"}},
        "the control center in a browser, over the motion files of DIR",
        WithFacts(R"(Starts the control center: a web application over the motion files of DIR
(the current folder when left out) and the board, which a browser on this
machine opens. Prints its address, this run's access token in its fragment
(#token=...), as the first line on stdout, and serves until interrupted
(Ctrl-C, SIGTERM, or the terminal closing); a load under way ends first, so
that the board holds the whole motion.

The page names the board library it drives, as the 'board:' line does; shows
the status, kept current; switches servo power; plays, stops and cancels;
reads and writes the variables; and loads a motion with a progress bar. A
load is the load of 'koltra2 load': the checker's findings come with it, a
file the library refuses is refused with them, and one load runs at a time.
Every call's result is shown by its name and its meaning. The page lists the
motion files of DIR and its folders (names ending in .txt whose first line
holds _MOTION_FORMAT:) and draws the one opened as 'koltra2 show' does. On
the simulated board it also sets its faults and shows its live trace.

Its editor changes the motion opened: a pose's axis values, time and name,
links, steps and conditions, nodes added, moved and removed, with undo and
redo; the checker looks at every change before it is saved. Save writes the
file through the writer, as 'koltra2 convert' does, in its own format and
encoding, keeping the version it replaces as NAME{backup} beside it, and refuses
a file that changed on disk since it was opened, or one that is read-only
unless asked. Save as writes a new file
in the format and encoding chosen; Load to board loads the motion as the
editor holds it.

It listens on 127.0.0.1 alone, unless --address names another address.
Every request but those of the page's own files needs the token, which no
cookie carries; a request from another site's page, by its Host or its
Origin, is refused; it reads and writes motion files inside DIR alone,
found from DIR without following any symbolic link; a request's body holds
at most {body MiB} MiB.
)",
                  {{"{body MiB}", std::to_string(serve::LONGEST_BODY >> 20)},
                   {"{backup}", std::string(serve::BACKUP_SUFFIX)}}),
        serve::Serve};
    return row;
}

}  // namespace koltra2::cli
