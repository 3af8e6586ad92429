// koltra2 wait [SECONDS]: KOLTRA2_GetStatus until no motion runs.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "KOLTRA2_SDK.h"
#include "board/board_run.h"
#include "cli/help.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

// What `wait` takes when no time is given, and the most it takes.
constexpr long long DEFAULT_WAIT_SECONDS = 10;
constexpr long long LONGEST_WAIT_SECONDS = 24 * 60 * 60;
// The pause between two status questions of `wait`.
constexpr auto WAIT_POLL_PAUSE = std::chrono::milliseconds(50);

bool RunWait(BoardRun& run, const Command& command) {
    const double seconds =
        command.args.empty() ? static_cast<double>(DEFAULT_WAIT_SECONDS) : command.args[0].seconds;
    const std::string limit =
        command.args.empty() ? std::to_string(DEFAULT_WAIT_SECONDS) : command.args[0].text;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    for (;;) {
        const int result = run.Sdk().getStatus();
        if (result != KOLTRA2_BUSY) {
            return run.Report(command, result);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            run.Print(command, ResultName(result));
            run.SetResult(result);
            return run.Fail(command,
                            ResultName(result) + ": the motion still runs after " + limit + " s");
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(WAIT_POLL_PAUSE, deadline - now));
    }
}

}  // namespace

const BoardCommand& WaitCommand() {
    static const BoardCommand row = {
        "wait",
        // May be left out: no command's name is a number.
        {{.values = {{.shown = "SECONDS",
                      .kind = ValueKind::Seconds,
                      .low = 0,
                      .high = LONGEST_WAIT_SECONDS}},
          .optional = true}},
        "KOLTRA2_GetStatus until no motion runs",
        WithFacts(R"(Calls KOLTRA2_GetStatus every {poll} ms until no motion runs, for at most
SECONDS ({default} when left out; decimals such as 0.5 will do). Prints
'wait: KOLTRA2_OK' when the motion has ended. A motion still running when
the time is up, or KOLTRA2_ERR_COMM, fails the run. On the simulated board
a motion ends by itself only with --motion-ms.
)",
                  {{"{poll}", std::to_string(WAIT_POLL_PAUSE.count())},
                   {"{default}", std::to_string(DEFAULT_WAIT_SECONDS)}}),
        RunWait};
    return row;
}

}  // namespace koltra2::cli
