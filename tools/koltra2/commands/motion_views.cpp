/*
 * Carries a command that shows a motion file from its operand to its output. RunShowing checks the
 * options, has BuildView read the file into a view, then hands that view to one of the two
 * functions the command supplied. Text goes out through Deliver, and a document is printed to
 * standard output. BuildView must succeed before the view is used, as its return value decides
 * whether the run goes on.
 */
#include "motion_views.h"

#include <cstdio>

#include "KOLTRA2_SDK.h"
#include "cli/exits.h"
#include "render/render.h"
#include "system/output.h"
#include "system/system.h"
#include "utf.h"

namespace koltra2::cli {

using motion::MotionView;

int BuildView(const std::string& command, bool json, InputOperand& file, const CommandLine& line,
              MotionView& view) {
    // The result is null when the file failed before the library gave a verdict, and the library's
    // own code afterwards.
    const auto refuse = [&](const Json& result, const std::string& reason) {
        return FailWithDocument(json,
                                {{"file", file.Shown()}, {"result", result}, {"reason", reason}},
                                command + " " + file.Shown() + ": " + reason);
    };
    std::string failure;
    if (!PrepareMotionFile(file, failure)) {
        return refuse(nullptr, failure);
    }
    view = motion::BuildMotionView(
        file.LibraryName(),
        OperandProfile(file, line.Has("--profile") ? line.Text("--profile") : std::string()));
    const motion::Verdict& verdict = view.motion.verdict;
    // Only this result stops the run, because without the file's contents there is nothing to
    // show. Other refusals still leave a motion to look at.
    if (verdict.result == KOLTRA2_ERR_FILE) {
        return refuse(ResultJson(verdict.result), verdict.reason);
    }
    if (verdict.result != KOLTRA2_OK) {
        // Called for its message alone. The status it returns is dropped, so the command goes on
        // and can still end with EXIT_OK.
        Fail(command + " " + file.Shown() + ": the library would refuse it (" +
             ResultName(verdict.result) + "): " + verdict.reason);
    }
    return -1;
}

std::string Deliver(const std::string& output, const std::string& text) {
    std::string failure;
    // The text goes out as bytes with an explicit length, so its end doesn't depend on a
    // terminating null.
    if (output == "-") {
        if (!system::WriteStandardOutputBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size(), failure)) {
            return "cannot write to standard output: " + failure;
        }
        return "";
    }
    // The path is converted for the file call, while the message takes the name through
    // TerminalText, since it will be printed.
    failure = render::WriteTextFile(util::FileNameToUtf16(output), text);
    return failure.empty() ? "" : "cannot write " + system::TerminalText(output) + ": " + failure;
}

Json Heading(const std::string& shown, const MotionView& view) {
    const motion::Verdict& verdict = view.motion.verdict;
    return {{"file", shown},
            {"result", ResultJson(verdict.result)},
            {"reason", verdict.result == KOLTRA2_OK ? Json(nullptr) : Json(verdict.reason)},
            {"format", FormatJson(view.motion.format)}};
}

int RunShowing(const std::string& command, const CommandLine& line,
               std::string (*text)(const MotionView&, const std::string& shown),
               Json (*document)(const std::string& shown, const MotionView&)) {
    InputOperand file(line.operands[0]);
    const bool json = line.Has("--json");
    const std::string output = line.Has("--output") ? line.Text("--output") : "-";
    // Refused before the file is touched. Has() is asked again because output is "-" by default,
    // so its value can't tell whether the option was given.
    if (json && line.Has("--output")) {
        return UsageError(command + ": --json writes its document to stdout, and takes no -o",
                          command);
    }
    MotionView view;
    // Exit statuses are 0 or more, which leaves -1 free to mean that the view is ready.
    if (const int status = BuildView(command, json, file, line, view); status >= 0) {
        return status;
    }
    if (json) {
        Json shown = document(file.Shown(), view);
        shown["status"] = EXIT_OK;
        PrintJson(shown);
        return EXIT_OK;
    }
    // The whole text is built before Deliver opens or writes anything.
    const std::string failure = Deliver(output, text(view, file.Shown()));
    return failure.empty() ? EXIT_OK : Fail(command + " " + file.Shown() + ": " + failure);
}

}  // namespace koltra2::cli
