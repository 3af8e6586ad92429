// koltra2 compile FILE: the file parsed and compiled offline exactly as
// KOLTRA2_LoadMotion does, its image written or listed.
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
#include "commands/image_document.h"
#include "offline.h"
#include "system/output.h"
#include "system/system.h"
#include "utf.h"

namespace koltra2::cli {

namespace {

// The problems alone, when no listing (which ends with them) was printed.
void PrintProblems(const motion::ImageReport& report) {
    for (const std::string& problem : report.problems) {
        system::PrintLine(stdout, "problem: " + problem);
    }
}

// Refuses clashing options before it touches the file, then prepares, compiles, writes the image
// and reports on it. The image is written before its structure is judged, so a run that ends in
// failure over problems has already written IMAGE.
int RunCompile(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const std::string& shown = file.Shown();
    const bool json = line.Has("--json");
    const bool listing = line.Has("--listing");
    const bool output = line.Has("--output");
    const std::string& outputName = line.Text("--output");
    // The image's bytes on stdout leave room for nothing else there.
    const bool toStandardOutput = output && outputName == "-";
    // With both --listing and --json given, the message names --listing alone.
    if (toStandardOutput && (listing || json)) {
        return UsageError(std::string("compile: -o - writes the image to stdout, so ") +
                              (listing ? "--listing" : "--json") + " cannot go there",
                          "compile");
    }
    // --raw with --json but without --listing is refused here too.
    if (line.Has("--raw") && !listing) {
        return UsageError("compile: --raw changes the listing, and goes with --listing", "compile");
    }
    // A compile that gives no image: its document, and the reason.
    const auto refuse = [&](const Json& result, const std::string& reason, const Json& refusalLine,
                            const std::string& what) {
        // Serves three cases, told apart by `result`: null when the file could not be prepared,
        // the library's code when it refuses the file, and KOLTRA2_OK when the compile went well
        // but IMAGE could not be written.
        return FailWithDocument(
            json, {{"file", shown}, {"result", result}, {"reason", reason}, {"line", refusalLine}},
            "compile " + shown + ": " + what);
    };
    std::string failure;
    // No verdict exists yet, so both the result and the line are null, and the one reason serves
    // the document and the sentence alike.
    if (!PrepareMotionFile(file, failure)) {
        return refuse(nullptr, failure, nullptr, failure);
    }
    const motion::OfflineMotion motion = motion::CompileMotion(file.LibraryName());
    if (motion.verdict.result != KOLTRA2_OK) {
        // A line of 0 or less means that none is known; the document then says null rather than a
        // line that no file has.
        return refuse(ResultJson(motion.verdict.result), motion.verdict.reason,
                      motion.verdict.line > 0 ? Json(motion.verdict.line) : Json(nullptr),
                      motion.verdict.reason + "; KOLTRA2_LoadMotion would return " +
                          ResultName(motion.verdict.result));
    }
    if (toStandardOutput) {
        // A plain Fail is enough here: --json was refused above for this output, so no document is
        // owed.
        if (!system::WriteStandardOutputBytes(motion.image.data(), motion.image.size(), failure)) {
            return Fail("compile " + shown +
                        ": cannot write the image to standard output: " + failure);
        }
    } else if (output) {
        // The name goes to the system as UTF-16, while messages show it through TerminalText. An
        // empty error means that the bytes were written.
        const std::string error = system::WriteOutputFile(util::FileNameToUtf16(outputName),
                                                          motion.image.data(), motion.image.size());
        if (!error.empty()) {
            const std::string reason =
                "cannot write " + system::TerminalText(outputName) + ": " + error;
            return refuse(ResultJson(motion.verdict.result), reason, nullptr, reason);
        }
    }
    motion::ListingOptions options;
    options.raw = line.Has("--raw");
    // Made even without --listing, since the summary needs its stream length and pose blocks, and
    // the exit status depends on its problems.
    const motion::ImageReport report = motion::ListMotion(motion, options);
    const std::size_t length = motion.image.size();
    const int status = report.problems.empty() ? EXIT_OK : EXIT_FAILED;
    if (json) {
        Json document = {
            {"file", shown},
            {"result", ResultJson(motion.verdict.result)},
            {"output", output ? Json(system::TerminalText(outputName)) : Json(nullptr)},
            {"format", FormatJson(motion.format)},
            {"nodes", motion.nodeCount},
            {"imageLength", length},
            {"transfers", motion.verdict.transfers}};
        // Adds the report's part to the same document, so the problems reach a reader of the JSON
        // without PrintProblems.
        AddImage(document, report, true);
        document["status"] = status;
        PrintJson(document);
    } else {
        // With the image on stdout, the summary goes to stderr.
        std::FILE* summary = toStandardOutput ? stderr : stdout;
        // Plural fits the noun to its count: 1 node and 300 bytes read "1 node, image 300 bytes".
        // The stream's length stands before "-byte" as an adjective and so takes no plural.
        system::PrintLine(
            summary, shown + ": " + motion::FormatName(motion.format) + ", " +
                         Plural(static_cast<std::size_t>(motion.nodeCount), "node") + ", image " +
                         Plural(length, "byte") + " (" + std::to_string(report.streamLength) +
                         "-byte stream, " +
                         Plural(static_cast<std::size_t>(report.poseBlocks), "pose block") + "), " +
                         Plural(static_cast<std::size_t>(motion.verdict.transfers), "transfer") +
                         " to the board");
        // Sends the summary out before the listing or a failure message, which may go to the other
        // stream.
        system::Flush(summary);
        if (listing) {
            system::PrintLines(stdout, report.listing);
        } else if (!toStandardOutput) {
            // Skipped when stdout carries the image, where these lines would be added to its
            // bytes; the failure below then still tells how many problems there are.
            PrintProblems(report);
        }
    }
    // Comes after all output, so the summary and any listing or document are there to read even
    // when the structure is broken.
    if (status != EXIT_OK) {
        return Fail("compile " + shown + ": the compiled image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

}  // namespace

// The operand that RunCompile reads at index 0 is the argument declared first here. The other
// terms are options, which it looks up by their long names, so a renamed row needs the same change
// there.
const ToolCommand& CompileCommand() {
    static const ToolCommand row = {
        "compile",
        {MotionFileArgument(),
         OutputOption("IMAGE",
                      "write the image's bytes (its length, nothing more)\n"
                      "to IMAGE; '-o -' writes them to stdout, and the\n"
                      "summary to stderr"),
         {.name = "--listing",
          .help = "print the image as an annotated table: each\n"
                  "instruction's offset, bytes and meaning, then the\n"
                  "pose blocks as the axis values the file enables\n"
                  "and the flag bits"},
         RawOption(),
         JsonOption()},
        "parse and compile FILE exactly as KOLTRA2_LoadMotion does",
        WithFacts(R"(Reads, parses and compiles the motion file FILE offline, exactly as
KOLTRA2_LoadMotion does, and prints its format, node count and image length.
A file the library would refuse ends with the reason (with the line, where
the checker can tell it) and the result code KOLTRA2_LoadMotion would
return, exit status 1; for a file it cannot open, the reason comes from the
file's status (no such file, a directory, a FIFO or a device, permission
denied), and the file is not opened again. FILE '-' is standard input,
copied into a temporary file first (at most {input MiB} MiB). '-o -' goes with
neither --listing nor --json, which would share stdout with the image.
)"),
        RunCompile};
    return row;
}

}  // namespace koltra2::cli
