// koltra2 play N: KOLTRA2_PlayMotion, once the board's status could be read.
#include <climits>

#include "board/board_run.h"
#include "cli/help.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

bool RunPlay(BoardRun& run, const Command& command) {
    if (!StatusReadFirst(run, command, "started", "plays")) {
        return false;
    }
    return run.Report(command, run.Sdk().playMotion(static_cast<int>(command.args[0].integer)));
}

}  // namespace

const BoardCommand& PlayCommand() {
    static const BoardCommand row = {
        "play",
        {{.values = {{.shown = "N", .kind = ValueKind::Integer, .low = INT_MIN, .high = INT_MAX}}}},
        "KOLTRA2_PlayMotion(N)",
        WithFacts(R"(Asks the board's status first, and refuses to play when it cannot be read
(with --force it goes on, as the library does). Then calls
KOLTRA2_PlayMotion(N): asks the status, writes the low 16 bits of N as the
motion number and starts the image at {image base}. KOLTRA2_BUSY when a
motion runs. Prints 'play N: RESULT'.
)"),
        RunPlay};
    return row;
}

}  // namespace koltra2::cli
