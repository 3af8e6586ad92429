// koltra2 get N: KOLTRA2_GetValue, whose failures the simulated board's
// events tell apart from a variable holding 0.
#include <climits>
#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board/board_facts.h"
#include "board/board_run.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

bool RunGet(BoardRun& run, const Command& command) {
    const int number = static_cast<int>(command.args[0].integer);
    const short value = run.Sdk().getValue(number);
    char text[48];
    std::snprintf(text, sizeof text, "%d (0x%04X)", value,
                  static_cast<unsigned>(static_cast<unsigned short>(value)));
    run.Print(command, text);
    run.SetValue(value);
    // The call returns 0 on every failure: the simulated board's events tell
    // them apart; a board's own library leaves only what the call promises.
    // The result is the one KOLTRA2_SetValue would give.
    const CallRecord* record = run.Events().Record();
    const bool nothingSent = record != nullptr
                                 ? record->opens == 0
                                 : number < 0 || number >= static_cast<int>(cli::VARIABLE_COUNT);
    if (nothingSent) {
        run.SetResult(KOLTRA2_ERR_RANGE);
        return run.Fail(command, "nothing was sent: variable numbers run from 0 to " +
                                     std::to_string(cli::VARIABLE_COUNT - 1) +
                                     ", and the call returns 0 for any other");
    }
    if (record != nullptr && !record->failure.empty()) {
        run.SetResult(KOLTRA2_ERR_COMM);
        return run.Fail(command, ResultName(KOLTRA2_ERR_COMM) + ": " + record->failure +
                                     "; the call returns 0");
    }
    run.SetResult(KOLTRA2_OK);
    run.NoteMissingReply(command);
    return true;
}

}  // namespace

const BoardCommand& GetCommand() {
    static const BoardCommand row = {
        "get",
        {{.values = {{.shown = "N", .kind = ValueKind::Integer, .low = INT_MIN, .high = INT_MAX}}}},
        "KOLTRA2_GetValue(N): variable N's value",
        R"(Calls KOLTRA2_GetValue(N) and prints 'get N: VALUE (0xHHHH)'. The call
returns 0 on every failure; on the simulated board the tool tells a failure
from a variable holding 0 by the board's events, and fails the run on one.
)",
        RunGet};
    return row;
}

}  // namespace koltra2::cli
