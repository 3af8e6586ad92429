// koltra2 check FILE...: what the library accepts silently but an author
// almost surely did not mean, file by file.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "board/reports.h"
#include "cli/command_line.h"
#include "cli/exits.h"
#include "cli/help.h"
#include "cli/input_operand.h"
#include "commands/commands.h"
#include "offline.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

namespace {

// check's exit statuses: the worst file's.
constexpr int CHECK_CLEAN = 0;
// The statuses rise with gravity, since RunCheck keeps the greatest. They are check's own: a
// refused file gives 2 here, where compile's help promises 1.
constexpr int CHECK_WARNINGS = 1;
constexpr int CHECK_REFUSED = 2;

// Checks one file and returns its status. With `json` it adds one entry to `files` on either way
// out and prints nothing itself; otherwise findings go to stdout and the closing sentence goes
// through Fail. An empty `profile` means that --profile was not given.
int CheckOneFile(const std::string& operand, bool json, const std::string& profile, Json& files) {
    InputOperand file(operand);
    const std::string& shown = file.Shown();
    std::string failure;
    // A file that can't be prepared never reaches the checker, so its entry has a null result, a
    // reason and no findings, and counts as refused.
    if (!PrepareMotionFile(file, failure)) {
        if (json) {
            files.push_back({{"file", shown},
                             {"result", nullptr},
                             {"status", CHECK_REFUSED},
                             {"reason", failure},
                             {"findings", Json::array()}});
        } else {
            Fail("check " + shown + ": " + failure);
        }
        return CHECK_REFUSED;
    }
    const motion::CheckReport report =
        motion::CheckMotionFile(file.LibraryName(), OperandProfile(file, profile));
    std::size_t warnings = 0;
    std::size_t errors = 0;
    Json findings = Json::array();
    system::LineBlock lines(stdout);
    std::string text;
    // Adds up tallies rather than findings, as one finding may count for several. The severity
    // picks which of the two counters the sum goes to, and the totals serve the sentences below.
    for (const motion::Finding& d : report.findings) {
        (d.severity == motion::Severity::Error ? errors : warnings) +=
            static_cast<std::size_t>(d.Tally());
        if (json) {
            findings.push_back(FindingJson(shown, d));
        } else {
            // The string is reused from one finding to the next, and must be emptied because the
            // text is appended to it.
            text.clear();
            AppendFindingText(text, shown, d);
            lines.Line(text);
        }
    }
    // The findings go out before the closing sentence, so that they come first where both streams
    // share a terminal.
    lines.Flush();
    // A document says all of it: with --json, stderr stays empty.
    int status = CHECK_CLEAN;
    // The gravest case is tested first. A file that the library loads, with 1 error and 2
    // warnings, skips this branch, takes the next one and ends with status 2 and "1 error, 2
    // warnings". Fail's own return value is dropped throughout, as check's statuses stand in its
    // place.
    if (report.result != KOLTRA2_OK) {
        status = CHECK_REFUSED;
        if (!json) {
            Fail("check " + shown + ": the library would refuse it (" + ResultName(report.result) +
                 "): " + Plural(errors, "error") + ", " + Plural(warnings, "warning"));
        }
    } else if (errors > 0) {
        // The library loads it, and the axis profile refuses it: so does a load.
        status = CHECK_REFUSED;
        if (!json) {
            Fail("check " + shown + ": a load refuses it, as the axis profile does: " +
                 Plural(errors, "error") + ", " + Plural(warnings, "warning"));
        }
    } else if (warnings > 0) {
        status = CHECK_WARNINGS;
        if (!json) {
            Fail("check " + shown + ": " + Plural(warnings, "warning"));
        }
    }
    if (json) {
        files.push_back({{"file", shown},
                         {"result", ResultJson(report.result)},
                         {"status", status},
                         {"findings", findings}});
    }
    return status;
}

// A refused file does not stop the run: the rest are still checked, and statuses of 0, 2 and 1
// give 2 in the end.
int RunCheck(const CommandLine& line) {
    const bool json = line.Has("--json");
    Json files = Json::array();
    int worst = CHECK_CLEAN;
    for (const std::string& operand : line.operands) {
        const int status = CheckOneFile(
            operand, json, line.Has("--profile") ? line.Text("--profile") : std::string(), files);
        worst = status > worst ? status : worst;
    }
    if (json) {
        // Printed once after the loop, so that several files still make a single JSON document.
        PrintJson({{"files", files}, {"status", worst}});
    }
    return worst;
}

}  // namespace

// The first term has no name, which makes it the FILE argument, and `several` lets it be given
// more than once; RunCheck finds the files in the line's operands.
const ToolCommand& CheckCommand() {
    static const ToolCommand row = {
        "check",
        {{.values = {{.shown = "FILE", .kind = ValueKind::File, .noun = "motion file"}},
          .several = true},
         ProfileOption(),
         JsonOption()},
        "point out what the library accepts but was likely not meant",
        WithFacts(R"(Reads each FILE as the library does and reports, as 'FILE:LINE: warning: ...'
or 'FILE:LINE: error: ...', what the library accepts silently but an author
almost surely did not mean: an unknown format, an empty line that ends
reading early, lines cut at the length limit, lines with no keyword or before
the first node, links that name no node, start nodes out of place or turned
into other kinds, value lists longer or shorter than the axis count,
positions that read as 0, missing fields and numbers too wide for their
field, more nodes than an image holds, nodes that no link reaches; and,
with an axis profile (koltra2-axes.json beside FILE, or --profile), each
pose value outside its axis's limits, as an error. A file the library cannot open is
not opened again: its status tells why (no such file, a directory, a FIFO
or a device rather than a regular file, permission denied). Time grows with
the file's length, and the file is never held whole. FILE '-' is standard
input, copied into a temporary file first (at most {input MiB} MiB).
Exit status, the worst of the files': 0 and no output when every file is
clean, 1 warnings, 2 the library would refuse a file, or a load would (the
axis profile's errors).
)"),
        RunCheck};
    return row;
}

}  // namespace koltra2::cli
