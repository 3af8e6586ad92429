// koltra2 status: KOLTRA2_GetStatus.
#include "board/board_run.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

bool RunStatus(BoardRun& run, const Command& command) {
    // The status is the answer to a question: a running motion is not a failure.
    return run.Report(command, run.Sdk().getStatus(), true);
}

}  // namespace

const BoardCommand& StatusCommand() {
    static const BoardCommand row = {
        "status",
        {},
        "KOLTRA2_GetStatus: KOLTRA2_OK idle, KOLTRA2_BUSY running",
        R"(Calls KOLTRA2_GetStatus. Prints 'status: KOLTRA2_OK' when no motion runs,
'status: KOLTRA2_BUSY' when one does; KOLTRA2_ERR_COMM fails the run.
)",
        RunStatus};
    return row;
}

}  // namespace koltra2::cli
