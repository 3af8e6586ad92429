// koltra2 load FILE: the file checked and compiled offline first, then
// KOLTRA2_LoadMotion, with the transfers' progress.
#include <optional>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board/board_run.h"
#include "board/reports.h"
#include "cli/help.h"
#include "cli/input_operand.h"
#include "commands/commands.h"
#include "offline.h"
#include "system/output.h"

namespace koltra2::cli {

namespace {

// "2 warnings", or "1 error, 2 warnings" when the checker found errors too.
std::string FindingCount(const motion::CheckReport& report) {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const motion::Finding& d : report.findings) {
        (d.severity == motion::Severity::Error ? errors : warnings) +=
            static_cast<std::size_t>(d.Tally());
    }
    const std::string warningCount = Plural(warnings, "warning");
    return errors == 0 ? warningCount : Plural(errors, "error") + ", " + warningCount;
}

bool RunLoad(BoardRun& run, const Command& command) {
    InputOperand file(command.args[0].text);
    std::string failure;
    if (!PrepareMotionFile(file, failure)) {
        return run.Fail(command, failure);
    }
    const std::u16string name = file.LibraryName();
    // The library reports a result code only: the same file compiled and
    // checked offline gives what an author should hear before anything is
    // sent, the image's length for the progress, and the reason for a
    // refusal.
    const motion::CheckedMotion checked = motion::CompileAndCheckMotion(
        name, OperandProfile(file, run.Options().profile, run.Options().profileBeside));
    const motion::OfflineMotion& offline = checked.motion;
    // A refusal is told by the load's own result and reason. A file of many
    // lines may bring many warnings: they go out a block at a time, and the
    // document's findings are made only for a document.
    if (!run.Options().quiet && !run.Silent()) {
        system::LineBlock warnings(stderr);
        std::string text;
        for (const motion::Finding& d : checked.check.findings) {
            if (d.severity == motion::Severity::Warning) {
                text.clear();
                AppendFindingText(text, file.Shown(), d);
                warnings.Line(text);
            }
        }
    }
    // A document, or the control center, reads them from the command's entry.
    if (run.Options().json || run.Silent()) {
        Json findings = Json::array();
        for (const motion::Finding& d : checked.check.findings) {
            findings.push_back(FindingJson(file.Shown(), d));
        }
        run.SetField("findings", findings);
    }
    if (run.Options().strict && !checked.check.findings.empty()) {
        return run.Fail(command,
                        "--strict: nothing was sent: " + FindingCount(checked.check) +
                            "; the first: " + FindingText(file.Shown(), checked.check.findings[0]));
    }
    // What the library loads, and the axis profile refuses, the board does
    // not hear of, unless forced.
    if (!run.Options().force) {
        std::size_t beyond = 0;
        const motion::Finding* first = nullptr;
        for (const motion::Finding& d : checked.check.findings) {
            if (ProfileError(d)) {
                first = first == nullptr ? &d : first;
                beyond += static_cast<std::size_t>(d.Tally());
            }
        }
        if (first != nullptr && offline.verdict.result == KOLTRA2_OK) {
            return run.Fail(
                command, "nothing was sent: the axis profile refuses it (" +
                             Plural(beyond, "error") +
                             "); the first: " + FindingText(file.Shown(), *first) +
                             (run.Options().offerForce ? "; --force loads it all the same" : ""));
        }
    }
    if (!StatusReadFirst(run, command, "loaded", "loads")) {
        return false;
    }
    BoardEvents& events = run.Events();
    std::optional<LoadProgress> progress;
    std::optional<PacedProgress> paced;
    if (run.ProgressWanted()) {
        const int transfers = offline.verdict.result == KOLTRA2_OK ? offline.verdict.transfers : 0;
        progress.emplace(command.text, transfers, run.LoadWatcher());
        // The simulated board tells each transfer; a board's own library
        // does not, and the board's pause after each sets the pace.
        if (events.Record() != nullptr) {
            events.Follow(&*progress);
        } else if (transfers > 0) {
            paced.emplace(*progress);
        }
    }
    // The header's text type: char16_t, or wchar_t on Windows; 16 bits either way.
    const std::basic_string<KOLTRA2_CHAR> libraryName(name.begin(), name.end());
    const int result = run.Sdk().loadMotion(libraryName.c_str());
    run.SetResult(result);
    paced.reset();
    events.Follow(nullptr);
    if (progress) {
        if (result == KOLTRA2_OK && events.Record() == nullptr) {
            progress->Show(progress->Transfers());
        }
        progress->Finish();
    }
    run.Print(command, ResultName(result));
    if (result == KOLTRA2_OK) {
        return true;
    }
    const CallRecord* record = events.Record();
    std::string reason;
    if (result == KOLTRA2_ERR_FORMAT && offline.verdict.result == KOLTRA2_ERR_FORMAT) {
        reason = offline.verdict.reason;
    } else if (result == KOLTRA2_ERR_COMM && !PartialLoadReason(record).empty()) {
        reason = PartialLoadReason(record);
    } else if (result == KOLTRA2_BUSY) {
        reason = "a motion is running; nothing was loaded";
    } else if (result == KOLTRA2_ERR_FILE) {
        // Told from the file's status: opening it to ask would wait on a FIFO.
        const std::string why = motion::FileRefusalReason(name);
        reason = name.empty() ? why
                              : "cannot open the file: " +
                                    (why.empty() ? "the library could not open it" : why);
    } else {
        reason = FailureReason(result, record);
    }
    return run.Fail(command, ResultName(result) + ": " + reason);
}

}  // namespace

const BoardCommand& LoadCommand() {
    static const BoardCommand row = {
        "load",
        {{.values = {{.shown = "FILE", .kind = ValueKind::File, .noun = "motion file"}}}},
        "KOLTRA2_LoadMotion: compile FILE and write it to the board",
        WithFacts(R"(First runs the checker on FILE, as 'koltra2 check' does, and prints its
warnings on stderr ('FILE:LINE: warning: ...'): positions that read as 0, a
value list shorter than the axis count, and whatever else the library takes
silently but an author almost surely did not mean. With --strict any of them
refuses the load, and nothing is sent, not even the status question; with
--quiet they are not printed.
Then asks the board's status (KOLTRA2_GetStatus) and, when it cannot be read,
refuses the load: nothing is sent, as a motion may be running; with --force
it goes on, as the library does. Then calls KOLTRA2_LoadMotion with FILE,
which asks the status again, compiles the file and writes the image to
board memory at {image base} in transfers of {chunk bytes} bytes, with the board's
pause of {chunk pause} ms after each. Prints 'load FILE: RESULT'; a refusal
names the line where the checker can tell it.
On a terminal (or with --progress) it shows the transfers as they go: as the
simulated board reports them, or on a board's own library paced by the pause.
FILE '-' is standard input, copied into a private temporary file first (at
most {input MiB} MiB), which is removed after; a file named '-x' is given after '--'.
)"),
        RunLoad};
    return row;
}

}  // namespace koltra2::cli
