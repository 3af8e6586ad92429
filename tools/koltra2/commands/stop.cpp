// koltra2 stop: KOLTRA2_StopMotion.
#include "board/board_run.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

bool RunStop(BoardRun& run, const Command& command) {
    return run.Report(command, run.Sdk().stopMotion());
}

}  // namespace

const BoardCommand& StopCommand() {
    static const BoardCommand row = {
        "stop",
        {},
        "KOLTRA2_StopMotion",
        R"(Calls KOLTRA2_StopMotion: writes motion number 0. Prints 'stop: RESULT'.
)",
        RunStop};
    return row;
}

}  // namespace koltra2::cli
