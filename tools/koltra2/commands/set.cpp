// koltra2 set N V: KOLTRA2_SetValue.
#include <climits>

#include "board/board_run.h"
#include "cli/help.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

bool RunSet(BoardRun& run, const Command& command) {
    return run.Report(command, run.Sdk().setValue(static_cast<unsigned>(command.args[0].integer),
                                                  static_cast<int>(command.args[1].integer)));
}

}  // namespace

const BoardCommand& SetCommand() {
    static const BoardCommand row = {
        "set",
        // The variable number is unsigned: -1 reaches the library as 0xFFFFFFFF.
        {{.values = {{.shown = "N", .kind = ValueKind::Integer, .low = INT_MIN, .high = UINT_MAX}}},
         {.values =
              {{.shown = "V", .kind = ValueKind::Integer, .low = INT_MIN, .high = UINT_MAX}}}},
        "KOLTRA2_SetValue(N, V)",
        WithFacts(R"(Calls KOLTRA2_SetValue(N, V): writes the low 16 bits of V into variable N.
N above {last variable} gives KOLTRA2_ERR_RANGE. Prints 'set N V: RESULT'.
)"),
        RunSet};
    return row;
}

}  // namespace koltra2::cli
