/*
 * Carries out the board commands: a table of rows pairs each command's name, arguments and help
 * with the function that runs it. A row's function takes its arguments from the command's text,
 * makes the SDK call through the BoardRun it is given, and hands back the result for printing and
 * recording there. Those functions parse the text without checking it again, so it must have
 * passed ArgumentComplaint for the same row first. Load and play put a status question before
 * their call, and load also compiles and checks the file offline, so that several refusals come
 * before the board hears anything.
 */
#include "board_commands.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "KOLTRA2_SDK.h"
#include "board_facts.h"
#include "board_run.h"
#include "offline.h"
#include "reports.h"
#include "system/output.h"

namespace koltra2::cli {

namespace {

// What `wait` takes when no time is given, and the most it takes.
constexpr double DEFAULT_WAIT_SECONDS = 10.0;
// This is 86400 seconds. ParseSeconds refuses more, and ArgumentComplaint prints the figure in its
// message, so both follow a change made here.
constexpr double LONGEST_WAIT_SECONDS = 24 * 60 * 60;
// The pause between two status questions of `wait`.
constexpr auto WAIT_POLL_PAUSE = std::chrono::milliseconds(50);

// Seconds as "2", "0.5" or "1.250": at most three decimals, at most a day.
std::optional<double> ParseSeconds(const std::string& text) {
    // Read by hand, so only digits and one point get through: a sign, a blank, an exponent or a
    // word such as "inf" ends in the refusal below, and the locale's decimal sign plays no part.
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool point = false;
    int digits = 0;
    int decimals = 0;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && !point) {
            whole = whole * 10 + (c - '0');
            ++digits;
        } else if (c >= '0' && c <= '9' && decimals < 3) {
            // Each decimal weighs a tenth of the one before: "1.25" adds 2 * 0.1 and then 5 * 0.01
            // to reach 0.25. A fourth decimal fails the `decimals < 3` test and falls through to
            // the refusal, as does a second point.
            scale /= 10;
            fraction += (c - '0') * scale;
            ++decimals;
        } else {
            return std::nullopt;
        }
        // Tested after every character, so a very long row of digits stops at the first value past
        // the limit instead of growing on.
        if (whole > LONGEST_WAIT_SECONDS) {
            return std::nullopt;
        }
    }
    // Digits are needed on both sides of a point: ".5" leaves `digits` at 0 and "5." leaves
    // `decimals` at 0. The sum is tested again because the loop looks at the whole part only:
    // "86400" passes, "86400.001" does not.
    if (digits == 0 || (point && decimals == 0) || whole + fraction > LONGEST_WAIT_SECONDS) {
        return std::nullopt;
    }
    return whole + fraction;
}

// The cast drops any fraction, so 0.5 would read "0". It suits the two whole-number constants
// above; a time the user typed is shown from its own text instead.
std::string WholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(seconds));
}

// Parses with the limits of the row's term, the same ones ArgumentComplaint uses. The result is
// dereferenced without a test, so `index` must name an argument that is there and has passed that
// check.
long long IntegerArgument(const Command& command, std::size_t index) {
    const Term& argument = command.row->arguments[index];
    return *ParseInteger(command.args[index], argument.low, argument.high);
}

// "2 warnings", or "1 error, 2 warnings" when the checker found errors too.
std::string FindingCount(const motion::CheckReport& report) {
    std::size_t errors = 0;
    for (const motion::Finding& d : report.findings) {
        errors += d.severity == motion::Severity::Error ? 1 : 0;
    }
    // Whatever is not an error counts as a warning: three findings with one error give 3 - 1 = 2
    // warnings.
    const std::string warnings = Plural(report.findings.size() - errors, "warning");
    return errors == 0 ? warnings : Plural(errors, "error") + ", " + warnings;
}

// The library's load and play ask the status first and stop only for a
// running motion: a status that cannot be read lets them go on, over a
// motion that may be running. The tool asks first itself, and goes on only
// when the status could be read, or with --force. False after the refusal;
// `what` says what was not done ("loaded"), `verb` what --force does.
bool StatusRead(BoardRun& run, const Command& command, const char* what, const char* verb) {
    // With --force the question itself is skipped, not just its answer, so the first thing sent is
    // the library's own call.
    if (run.Options().force) {
        return true;
    }
    const int status = run.Sdk().getStatus();
    // Only a failed question refuses. KOLTRA2_BUSY passes here too, since the library's load and
    // play stop for a running motion themselves and their result then tells of it.
    if (status != KOLTRA2_ERR_COMM) {
        return true;
    }
    return run.Fail(command, std::string("the board's status could not be read; nothing was ") +
                                 what + " (KOLTRA2_GetStatus: " + ResultName(status) + ": " +
                                 FailureReason(status, run.Events().Record()) + "; --force " +
                                 verb + " all the same)");
}

// Works in stages, each of which can end the load: prepare the file, compile and check it offline,
// apply --strict, apply the axis profile, ask the status, and only then call the library. The
// offline verdict is kept to the end, where it explains a refusal the library reports as a bare
// code. Moving a check below the status question would break the promise that nothing was sent.
bool RunLoad(BoardRun& run, const Command& command) {
    InputOperand file(command.args[0]);
    std::string failure;
    if (!PrepareMotionFile(file, failure)) {
        return run.Fail(command, failure);
    }
    const std::u16string name = file.LibraryName();
    // The library reports a result code only: the same file compiled and
    // checked offline gives what an author should hear before anything is
    // sent, the image's length for the progress, and the reason for a
    // refusal.
    const motion::CheckedMotion checked =
        motion::CompileAndCheckMotion(name, OperandProfile(file, run.Options().profile));
    // A reference into `checked`, which therefore has to outlive the uses of `offline` further
    // down.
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
        // Errors are listed here along with the warnings, and --quiet has no say in it. The field
        // is set before the refusals below, so a refused load still carries its findings.
        Json findings = Json::array();
        for (const motion::Finding& d : checked.check.findings) {
            findings.push_back(FindingJson(file.Shown(), d));
        }
        run.SetField("findings", findings);
    }
    // Any finding is enough, errors included. This stands before StatusRead, as not even the
    // status question may go out.
    if (run.Options().strict && !checked.check.findings.empty()) {
        return run.Fail(command,
                        "--strict: nothing was sent: " + FindingCount(checked.check) +
                            "; the first: " + FindingText(file.Shown(), checked.check.findings[0]));
    }
    // What the library loads, and the axis profile refuses, the board does
    // not hear of, unless forced.
    if (!run.Options().force) {
        // Only the first of these errors is quoted and the rest are counted. `first` points into
        // the findings of `checked`, which is const and lives until the function returns.
        std::size_t beyond = 0;
        const motion::Finding* first = nullptr;
        for (const motion::Finding& d : checked.check.findings) {
            if (ProfileError(d)) {
                first = first == nullptr ? &d : first;
                ++beyond;
            }
        }
        // When the offline compile refuses the file as well, this is passed over and the library's
        // own result tells the failure.
        if (first != nullptr && offline.verdict.result == KOLTRA2_OK) {
            return run.Fail(command, "nothing was sent: the axis profile refuses it (" +
                                         Plural(beyond, "error") +
                                         "); the first: " + FindingText(file.Shown(), *first) +
                                         "; --force loads it all the same");
        }
    }
    if (!StatusRead(run, command, "loaded", "loads")) {
        return false;
    }
    BoardEvents& events = run.Events();
    // `paced` is built from the LoadProgress inside `progress`, so it is declared after it: locals
    // are destroyed in reverse order, and an early way out still takes `paced` down first.
    std::optional<LoadProgress> progress;
    std::optional<PacedProgress> paced;
    if (run.ProgressWanted()) {
        // A file refused offline has no transfers to expect, so the count is 0 and no pacing is
        // started for it below.
        const int transfers = offline.verdict.result == KOLTRA2_OK ? offline.verdict.transfers : 0;
        progress.emplace(command.text, transfers, run.LoadWatcher());
        // The simulated board tells each transfer; a board's own library
        // does not, and the board's pause after each sets the pace.
        if (events.Record() != nullptr) {
            // This hands out the address of a local, which is why Follow(nullptr) must come after
            // the load and before this function returns.
            events.Follow(&*progress);
        } else if (transfers > 0) {
            paced.emplace(*progress);
        }
    }
    // The header's text type: char16_t, or wchar_t on Windows; 16 bits either way.
    const std::basic_string<KOLTRA2_CHAR> libraryName(name.begin(), name.end());
    const int result = run.Sdk().loadMotion(libraryName.c_str());
    run.SetResult(result);
    // The pacing ends before the progress is completed and finished below, so that the two do not
    // both drive the display.
    paced.reset();
    events.Follow(nullptr);
    if (progress) {
        // Pacing by the clock is only an estimate and may lag behind a load that has ended. A
        // successful load without event records is therefore shown as complete.
        if (result == KOLTRA2_OK && events.Record() == nullptr) {
            progress->Show(progress->Transfers());
        }
        progress->Finish();
    }
    run.Print(command, ResultName(result));
    if (result == KOLTRA2_OK) {
        return true;
    }
    // Null on a board's own library. The reasons run from the most exact to the most general: the
    // checker's, then what the events tell of a partial load, then fixed texts, then
    // FailureReason.
    const CallRecord* record = events.Record();
    std::string reason;
    // The checker's reason is used only when both sides refused the format; if they disagree, its
    // verdict does not explain the library's result.
    if (result == KOLTRA2_ERR_FORMAT && offline.verdict.result == KOLTRA2_ERR_FORMAT) {
        reason = offline.verdict.reason;
    } else if (result == KOLTRA2_ERR_COMM && !PartialLoadReason(record).empty()) {
        reason = PartialLoadReason(record);
    } else if (result == KOLTRA2_BUSY) {
        reason = "a motion is running; nothing was loaded";
    } else if (result == KOLTRA2_ERR_FILE) {
        // Told from the file's status: opening it to ask would wait on a FIFO.
        const std::string why = motion::FileRefusalReason(name);
        // With an empty name there is no file to speak of, so the reason stands alone. Otherwise
        // it follows "cannot open the file: ", with a stock phrase when no reason was found.
        reason = name.empty() ? why
                              : "cannot open the file: " +
                                    (why.empty() ? "the library could not open it" : why);
    } else {
        reason = FailureReason(result, record);
    }
    return run.Fail(command, ResultName(result) + ": " + reason);
}

// The row limits N to the range of int, so the cast from long long loses nothing.
bool RunPlay(BoardRun& run, const Command& command) {
    if (!StatusRead(run, command, "started", "plays")) {
        return false;
    }
    return run.Report(command, run.Sdk().playMotion(static_cast<int>(IntegerArgument(command, 0))));
}

// Unlike play, this goes out without StatusRead: a status that cannot be read does not hold back a
// stop, and --force changes nothing here.
bool RunStop(BoardRun& run, const Command& command) {
    return run.Report(command, run.Sdk().stopMotion());
}

// Sent without a status question first, as for stop.
bool RunCancel(BoardRun& run, const Command& command) {
    return run.Report(command, run.Sdk().cancelMotion());
}

bool RunStatus(BoardRun& run, const Command& command) {
    // The status is the answer to a question: a running motion is not a failure.
    return run.Report(command, run.Sdk().getStatus(), true);
}

bool RunGet(BoardRun& run, const Command& command) {
    const int number = static_cast<int>(IntegerArgument(command, 0));
    const short value = run.Sdk().getValue(number);
    char text[48];
    // The value passes through unsigned short so that a negative one keeps four hexadecimal
    // digits: -1 prints as "-1 (0xFFFF)", where widening it directly would give 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "%d (0x%04X)", value,
                  static_cast<unsigned>(static_cast<unsigned short>(value)));
    run.Print(command, text);
    run.SetValue(value);
    // The call returns 0 on every failure: the simulated board's events tell
    // them apart; a board's own library leaves only what the call promises.
    // The result is the one KOLTRA2_SetValue would give.
    const CallRecord* record = run.Events().Record();
    // With event records, no link opened means that the call stopped before the board. Without
    // them the number alone decides, and both ends need testing because the row lets any int
    // through: -1 and VARIABLE_COUNT are both refused.
    const bool nothingSent = record != nullptr
                                 ? record->opens == 0
                                 : number < 0 || number >= static_cast<int>(cli::VARIABLE_COUNT);
    if (nothingSent) {
        run.SetResult(KOLTRA2_ERR_RANGE);
        return run.Fail(command, "nothing was sent: variable numbers run from 0 to " +
                                     std::to_string(cli::VARIABLE_COUNT - 1) +
                                     ", and the call returns 0 for any other");
    }
    // The link was opened but something failed on the way, so the 0 printed above is no variable's
    // value. Without records such a failure cannot be told from a real 0, and the result below
    // becomes KOLTRA2_OK.
    if (record != nullptr && !record->failure.empty()) {
        run.SetResult(KOLTRA2_ERR_COMM);
        return run.Fail(command, ResultName(KOLTRA2_ERR_COMM) + ": " + record->failure +
                                     "; the call returns 0");
    }
    run.SetResult(KOLTRA2_OK);
    run.NoteMissingReply(command);
    return true;
}

bool RunSet(BoardRun& run, const Command& command) {
    // V may be typed signed or unsigned, up to UINT_MAX, and the cast to int keeps its low 32
    // bits: 4294967295 arrives as -1, with the same low 16 bits.
    return run.Report(command,
                      run.Sdk().setValue(static_cast<unsigned>(IntegerArgument(command, 0)),
                                         static_cast<int>(IntegerArgument(command, 1))));
}

bool RunServo(BoardRun& run, const Command& command) {
    // Anything but "on" would switch the power off; the row's choices allow only "on" and "off".
    return run.Report(command, run.Sdk().servoPower(command.args[0] == "on" ? 1 : 0));
}

// Asks at least once, even for 0 seconds, since the deadline is looked at only after an answer of
// KOLTRA2_BUSY.
bool RunWait(BoardRun& run, const Command& command) {
    const double seconds =
        command.args.empty() ? DEFAULT_WAIT_SECONDS : *ParseSeconds(command.args[0]);
    // The typed text is kept for the message, as WholeSeconds would turn 0.5 into 0.
    const std::string limit = command.args.empty() ? WholeSeconds(seconds) : command.args[0];
    // The steady clock is not moved by changes to the system time. The cast is needed because a
    // count of seconds in double does not convert implicitly to the clock's own duration.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    for (;;) {
        const int result = run.Sdk().getStatus();
        // Every other answer ends the wait at once, KOLTRA2_ERR_COMM included: a failed question
        // is reported, not asked again.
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
        // The pause is cut to the time left, so one last question falls at about the deadline:
        // with 0.12 s they go out at roughly 0, 50, 100 and 120 ms. `now` is below the deadline
        // here, so the time left is above zero.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(WAIT_POLL_PAUSE, deadline - now));
    }
}

bool RunInfo(BoardRun& run, const Command& command) {
    const BoardLibraries& libraries = run.Libraries();
    const std::string& version = libraries.sdkVersion;
    run.Print(command, "SDK version " + (version.empty() ? "unknown" : version));
    run.Print(command, "SDK library " + libraries.sdkPath);
    run.Print(command, "board library " + libraries.boardPath);
    run.Print(command, std::string("simulated board: ") + (libraries.simulated ? "yes" : "no"));
    // An SDK version that is not known is null in the document, where the printed line says
    // "unknown", so a reader need not compare words.
    run.SetValue({{"sdkVersion", version.empty() ? Json(nullptr) : Json(version)},
                  {"sdkLibrary", libraries.sdkPath},
                  {"boardLibrary", libraries.boardPath},
                  {"simulated", libraries.simulated}});
    return true;
}

}  // namespace

const std::vector<BoardCommand>& BoardCommands() {
    using Kind = ValueKind;
    // Built on the first call and kept until the program ends, so pointers to rows, such as those
    // FindBoardCommand returns, stay valid. Help with names in braces goes through WithFacts,
    // which puts the values in; the wait row passes two of its own, so its text follows the
    // constants above.
    static const std::vector<BoardCommand> rows = {
        {"load",
         {{.value = "FILE", .kind = Kind::File}},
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
         RunLoad},
        {"play",
         {{.value = "N", .kind = Kind::Integer, .low = INT_MIN, .high = INT_MAX}},
         "KOLTRA2_PlayMotion(N)",
         WithFacts(R"(Asks the board's status first, and refuses to play when it cannot be read
(with --force it goes on, as the library does). Then calls
KOLTRA2_PlayMotion(N): asks the status, writes the low 16 bits of N as the
motion number and starts the image at {image base}. KOLTRA2_BUSY when a
motion runs. Prints 'play N: RESULT'.
)"),
         RunPlay},
        {"stop",
         {},
         "KOLTRA2_StopMotion",
         R"(Calls KOLTRA2_StopMotion: writes motion number 0. Prints 'stop: RESULT'.
)",
         RunStop},
        {"cancel",
         {},
         "KOLTRA2_CancelMotion",
         R"(Calls KOLTRA2_CancelMotion: clears the motion pointer and raises the cancel
flag. Prints 'cancel: RESULT'.
)",
         RunCancel},
        {"status",
         {},
         "KOLTRA2_GetStatus: KOLTRA2_OK idle, KOLTRA2_BUSY running",
         R"(Calls KOLTRA2_GetStatus. Prints 'status: KOLTRA2_OK' when no motion runs,
'status: KOLTRA2_BUSY' when one does; KOLTRA2_ERR_COMM fails the run.
)",
         RunStatus},
        {"wait",
         // May be left out: no command's name is a number.
         {{.value = "SECONDS", .kind = Kind::Seconds, .optional = true}},
         "KOLTRA2_GetStatus until no motion runs",
         WithFacts(R"(Calls KOLTRA2_GetStatus every {poll} ms until no motion runs, for at most
SECONDS ({default} when left out; decimals such as 0.5 will do). Prints
'wait: KOLTRA2_OK' when the motion has ended. A motion still running when
the time is up, or KOLTRA2_ERR_COMM, fails the run. On the simulated board
a motion ends by itself only with --motion-ms.
)",
                   {{"{poll}", std::to_string(WAIT_POLL_PAUSE.count())},
                    {"{default}", WholeSeconds(DEFAULT_WAIT_SECONDS)}}),
         RunWait},
        {"get",
         {{.value = "N", .kind = Kind::Integer, .low = INT_MIN, .high = INT_MAX}},
         "KOLTRA2_GetValue(N): variable N's value",
         R"(Calls KOLTRA2_GetValue(N) and prints 'get N: VALUE (0xHHHH)'. The call
returns 0 on every failure; on the simulated board the tool tells a failure
from a variable holding 0 by the board's events, and fails the run on one.
)",
         RunGet},
        {"set",
         // The variable number is unsigned: -1 reaches the library as 0xFFFFFFFF.
         {{.value = "N", .kind = Kind::Integer, .low = INT_MIN, .high = UINT_MAX},
          {.value = "V", .kind = Kind::Integer, .low = INT_MIN, .high = UINT_MAX}},
         "KOLTRA2_SetValue(N, V)",
         WithFacts(R"(Calls KOLTRA2_SetValue(N, V): writes the low 16 bits of V into variable N.
N above {last variable} gives KOLTRA2_ERR_RANGE. Prints 'set N V: RESULT'.
)"),
         RunSet},
        {"servo",
         {{.kind = Kind::Choice, .choices = {"on", "off"}}},
         "KOLTRA2_ServoPower(1 or 0)",
         WithFacts(R"(Calls KOLTRA2_ServoPower(1) or (0): variable {servo variable} becomes 1 or 0.
Prints 'servo on: RESULT'.
)"),
         RunServo},
        {"info",
         {},
         "the SDK's version and path, and the board library's",
         R"(Prints the version and the path of the SDK library the tool loaded, the
path of the board library the SDK calls, and whether that is the simulated
board. Makes no call.
)",
         RunInfo},
    };
    return rows;
}

const BoardCommand* FindBoardCommand(const std::string& name) {
    // A linear search for the exact name: case counts, and a shortened name finds nothing.
    for (const BoardCommand& row : BoardCommands()) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// The closing "[COMMAND...]" shows that more commands may follow this one in the same run.
std::string BoardCommandUsage(const BoardCommand& command) {
    return std::string("usage: koltra2 [BOARD OPTIONS] ") +
           CommandSynopsis(command.name, command.arguments) + " [COMMAND...]";
}

std::string ArgumentComplaint(const Term& term, const std::string& text) {
    // Tests the form of the text only: a file's name passes here whether or not the file exists,
    // and opening it is left to the command.
    switch (term.kind) {
        case ValueKind::None:
        case ValueKind::File:
        case ValueKind::Text:
            return "";
        case ValueKind::Integer:
            // Text that is no number and a number outside the term's limits get the same answer.
            return ParseInteger(text, term.low, term.high)
                       ? ""
                       : std::string(term.value) + " must be an integer";
        case ValueKind::Choice: {
            // The list is put together while searching and dropped on a match. For the servo row,
            // "maybe" matches neither choice and yields "say on or off".
            std::string choices;
            for (const char* choice : term.choices) {
                if (text == choice) {
                    return "";
                }
                choices += choices.empty() ? "say " : " or ";
                choices += choice;
            }
            return choices;
        }
        case ValueKind::Seconds:
            return ParseSeconds(text)
                       ? ""
                       : std::string(term.value) + " must be a number of seconds from 0 to " +
                             WholeSeconds(LONGEST_WAIT_SECONDS) + ", such as 2 or 0.5";
    }
    // Reached only by a value that is none of the kinds above. The switch has no default, so a
    // compiler that warns of unhandled enumerators can point out a newly added kind.
    return "";
}

}  // namespace koltra2::cli
