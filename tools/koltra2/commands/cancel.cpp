// koltra2 cancel: KOLTRA2_CancelMotion.
#include "board/board_run.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

// Report's answer to the SDK's result is the command's own outcome.
bool RunCancel(BoardRun& run, const Command& command) {
    return run.Report(command, run.Sdk().cancelMotion());
}

}  // namespace

// Made on the first call and kept to the program's end, so the reference stays valid.
const BoardCommand& CancelCommand() {
    static const BoardCommand row = {
        "cancel",
        {},
        "KOLTRA2_CancelMotion",
        R"(Calls KOLTRA2_CancelMotion: clears the motion pointer and raises the cancel
flag. Prints 'cancel: RESULT'.
)",
        RunCancel};
    return row;
}

}  // namespace koltra2::cli
