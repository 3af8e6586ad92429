// koltra2 servo on|off: KOLTRA2_ServoPower.
#include "board/board_run.h"
#include "cli/help.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

// The words servo takes, in their order among its choices.
enum class Power { On, Off };

bool RunServo(BoardRun& run, const Command& command) {
    const bool on = static_cast<Power>(command.args[0].integer) == Power::On;
    return run.Report(command, run.Sdk().servoPower(on ? 1 : 0));
}

}  // namespace

const BoardCommand& ServoCommand() {
    static const BoardCommand row = {
        "servo",
        {{.values = {{.kind = ValueKind::Choice, .choices = {"on", "off"}, .noun = "power"}}}},
        "KOLTRA2_ServoPower(1 or 0)",
        WithFacts(R"(Calls KOLTRA2_ServoPower(1) or (0): variable {servo variable} becomes 1 or 0.
Prints 'servo on: RESULT'.
)"),
        RunServo};
    return row;
}

}  // namespace koltra2::cli
