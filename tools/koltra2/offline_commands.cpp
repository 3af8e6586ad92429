// The offline commands: compile, check and dump. They use the library's own
// reading and compiling through the motion library, never a board.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "offline.h"
#include "reports.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

namespace {

using motion::ImageFormat;

// check's exit statuses: the worst file's.
constexpr int CHECK_CLEAN = 0;
// The numbers rank the outcomes as well as being exit statuses: RunCheck keeps the largest it
// meets, so a worse outcome must have a higher number.
constexpr int CHECK_WARNINGS = 1;
// Given both to a file that PrepareMotionFile turns down and to one the library would not load.
constexpr int CHECK_REFUSED = 2;

// Shared by compile and dump. compile takes it only together with --listing; dump prints its
// listing unless --json replaces it, so there it is turned down only with --json.
const Term RAW_OPTION = {.name = "--raw",
                         .help =
                             "each pose block as rows of its words, eight bytes\n"
                             "a row, rather than as axis values and flag bits"};

// The decoded image: its instructions and pose blocks, with node numbers
// where they are known.
void AddImage(Json& document, const motion::ImageReport& report, bool nodesKnown) {
    document["streamLength"] = report.streamLength;
    Json instructions = Json::array();
    for (const motion::ImageInstruction& instruction : report.instructions) {
        Json entry = {{"offset", instruction.offset},
                      {"bytes", HexBytes(instruction.bytes)},
                      {"kind", instruction.kind}};
        Json operands = Json::object();
        for (const motion::Operand& operand : instruction.operands) {
            operands[operand.name] = operand.value;
        }
        entry["operands"] = operands;
        if (instruction.hasTarget) {
            Json target = {{"relative", instruction.relativeTarget},
                           {"offset", instruction.targetOffset}};
            if (nodesKnown) {
                target["nodes"] = instruction.targetNodes;
            }
            entry["target"] = target;
        } else {
            entry["target"] = nullptr;
        }
        entry["finalEndMark"] = instruction.finalEndMark;
        if (nodesKnown) {
            entry["nodes"] = instruction.nodes;
        }
        instructions.push_back(entry);
    }
    document["instructions"] = instructions;
    Json blocks = Json::array();
    for (const motion::ImagePoseBlock& block : report.blocks) {
        Json entry = {{"offset", block.offset},
                      {"wordCount", block.wordCount},
                      {"poseEntryOffset",
                       block.poseEntryOffset >= 0 ? Json(block.poseEntryOffset) : Json(nullptr)}};
        if (nodesKnown) {
            entry["nodes"] = block.nodes;
        }
        entry["enabledAxes"] = block.enabledAxes >= 0 ? Json(block.enabledAxes) : Json(nullptr);
        Json axes = Json::array();
        for (const int axis : block.shownAxes) {
            axes.push_back({{"axis", axis}, {"value", block.axisValues.at(axis)}});
        }
        entry["axes"] = axes;
        entry["axisValues"] = block.axisValues;
        entry["flags"] = block.hasFlags ? Json(block.flags) : Json(nullptr);
        blocks.push_back(entry);
    }
    document["poseBlocks"] = blocks;
    document["problems"] = report.problems;
}

// The problems alone, when no listing (which ends with them) was printed.
void PrintProblems(const motion::ImageReport& report) {
    for (const std::string& problem : report.problems) {
        system::PrintLine(stdout, "problem: " + problem);
    }
}

int RunCompile(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const std::string& shown = file.Shown();
    const bool json = line.Has("--json");
    const bool listing = line.Has("--listing");
    const bool output = line.Has("--output");
    const std::string& outputName = line.Value("--output");
    // The image's bytes on stdout leave room for nothing else there.
    const bool toStandardOutput = output && outputName == "-";
    if (toStandardOutput && (listing || json)) {
        return UsageError(std::string("compile: -o - writes the image to stdout, so ") +
                              (listing ? "--listing" : "--json") + " cannot go there",
                          "compile");
    }
    if (output && outputName.empty()) {
        return UsageError("compile: -o names no file", "compile");
    }
    if (line.Has("--raw") && !listing) {
        return UsageError("compile: --raw changes the listing, and goes with --listing", "compile");
    }
    // A compile that gives no image: its document, and the reason.
    const auto refuse = [&](const Json& result, const std::string& reason, const Json& refusalLine,
                            const std::string& what) {
        return FailWithDocument(
            json, {{"file", shown}, {"result", result}, {"reason", reason}, {"line", refusalLine}},
            "compile " + shown + ": " + what);
    };
    std::string failure;
    if (!PrepareMotionFile(file, failure)) {
        return refuse(nullptr, failure, nullptr, failure);
    }
    const motion::OfflineMotion motion = motion::CompileMotion(file.LibraryName());
    if (motion.verdict.result != KOLTRA2_OK) {
        return refuse(ResultJson(motion.verdict.result), motion.verdict.reason,
                      motion.verdict.line > 0 ? Json(motion.verdict.line) : Json(nullptr),
                      motion.verdict.reason + "; KOLTRA2_LoadMotion would return " +
                          ResultName(motion.verdict.result));
    }
    if (toStandardOutput) {
        if (!system::WriteStandardOutputBytes(motion.image.data(), motion.image.size(), failure)) {
            return Fail("compile " + shown +
                        ": cannot write the image to standard output: " + failure);
        }
    } else if (output) {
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
        AddImage(document, report, true);
        document["status"] = status;
        PrintJson(document);
    } else {
        // With the image on stdout, the summary goes to stderr.
        std::FILE* summary = toStandardOutput ? stderr : stdout;
        system::PrintLine(
            summary, shown + ": " + motion::FormatName(motion.format) + ", " +
                         Plural(static_cast<std::size_t>(motion.nodeCount), "node") + ", image " +
                         Plural(length, "byte") + " (" + std::to_string(report.streamLength) +
                         "-byte stream, " +
                         Plural(static_cast<std::size_t>(report.poseBlocks), "pose block") + "), " +
                         Plural(static_cast<std::size_t>(motion.verdict.transfers), "transfer") +
                         " to the board");
        system::Flush(summary);
        if (listing) {
            system::PrintLines(stdout, report.listing);
        } else if (!toStandardOutput) {
            PrintProblems(report);
        }
    }
    if (status != EXIT_OK) {
        return Fail("compile " + shown + ": the compiled image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

int RunDump(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const std::string& shown = file.Shown();
    const bool json = line.Has("--json");
    std::optional<ImageFormat> format;
    if (line.Has("--format")) {
        const std::string& name = line.Value("--format");
        format = motion::FormatNamed(name);
        if (!format) {
            return UsageError("dump: unknown format '" + name + "'", "dump");
        }
    }
    if (json && line.Has("--raw")) {
        return UsageError("dump: --raw changes the listing, which --json replaces", "dump");
    }
    const auto refuse = [&](const std::string& reason) {
        return FailWithDocument(json, {{"file", shown}, {"reason", reason}},
                                "dump " + shown + ": " + reason);
    };
    // Only a regular file no longer than the largest image is read: a FIFO
    // or a device never holds the dump up, nor does standard input, of which
    // no more is taken.
    std::string failure;
    const std::size_t largest = motion::LargestImageLength();
    if (!file.Prepare(largest,
                      "standard input holds more than " + std::to_string(largest) +
                          " bytes, the largest image the compilers make",
                      failure)) {
        return refuse(failure);
    }
    const motion::ImageFile read = motion::ReadImageFile(file.LibraryName());
    if (!read.refusal.empty()) {
        return refuse("cannot read it: " + read.refusal);
    }
    const std::vector<std::uint8_t>& image = read.bytes;
    if (image.empty()) {
        return refuse("the file is empty; an image has at least its end mark");
    }
    motion::ListingOptions options;
    options.raw = line.Has("--raw");
    const motion::ImageReport report =
        motion::ListImage(image, format.value_or(ImageFormat::Unknown), options);
    const int status = report.problems.empty() ? EXIT_OK : EXIT_FAILED;
    if (json) {
        Json document = {
            {"file", shown}, {"format", FormatJson(report.format)}, {"imageLength", image.size()}};
        AddImage(document, report, false);
        document["status"] = status;
        PrintJson(document);
    } else {
        const std::string blocks = report.format == ImageFormat::Unknown
                                       ? "no pose blocks"
                                       : motion::FormatName(report.format) + " pose blocks";
        system::PrintLine(
            stdout, shown + ": image " + Plural(image.size(), "byte") + " (" +
                        std::to_string(report.streamLength) + "-byte stream, " +
                        Plural(static_cast<std::size_t>(report.poseBlocks), "pose block") + "), " +
                        blocks);
        system::PrintLines(stdout, report.listing);
    }
    if (status != EXIT_OK) {
        return Fail("dump " + shown + ": the image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

// One file of a check: its findings printed or gathered, its status.
int CheckOneFile(const std::string& operand, bool json, const std::string& profile, Json& files) {
    InputOperand file(operand);
    const std::string& shown = file.Shown();
    std::string failure;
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
    for (const motion::Finding& d : report.findings) {
        (d.severity == motion::Severity::Error ? errors : warnings) += 1;
        if (json) {
            findings.push_back(FindingJson(shown, d));
        } else {
            text.clear();
            AppendFindingText(text, shown, d);
            lines.Line(text);
        }
    }
    lines.Flush();
    // A document says all of it: with --json, stderr stays empty.
    int status = CHECK_CLEAN;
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

int RunCheck(const CommandLine& line) {
    const bool json = line.Has("--json");
    Json files = Json::array();
    int worst = CHECK_CLEAN;
    for (const std::string& operand : line.operands) {
        const int status = CheckOneFile(
            operand, json, line.Has("--profile") ? line.Value("--profile") : std::string(), files);
        worst = status > worst ? status : worst;
    }
    if (json) {
        PrintJson({{"files", files}, {"status", worst}});
    }
    return worst;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
// RunCompile asks for its options by the names in this row, so a renamed option must change in
// both places.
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
         RAW_OPTION,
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

const ToolCommand& CheckCommand() {
    static const ToolCommand row = {
        "check",
        {{.value = "FILE", .kind = ValueKind::File, .several = true, .noun = "motion file"},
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

// A new format needs a branch in RunDump as well as its place in the choices here. The help text
// has no placeholder to fill in, so it does without WithFacts.
const ToolCommand& DumpCommand() {
    static const ToolCommand row = {
        "dump",
        {{.value = "IMAGE", .kind = ValueKind::File, .noun = "image file"},
         {.name = "--format",
          .value = "FORMAT",
          .help = "read the pose blocks as POSEDEF_V1R4 or POSEDEF_WORD_N\n"
                  "(V1R4, WORD_N) rather than by their word count",
          .kind = ValueKind::Choice,
          .choices = {"POSEDEF_V1R4", "POSEDEF_WORD_N"}},
         RAW_OPTION,
         JsonOption()},
        "list an image file and check its structure",
        R"(Lists the motion image in the file IMAGE (as 'compile -o' writes it) as an
annotated table, and checks its structure: every target lands on an
instruction and every pose address on a pose block. Each pose block shows
the axes that are not 0, and its flag bits. Only a regular file is read, and
none longer than the largest image the compilers make; anything else is
refused, with the reason, before a byte is read. IMAGE '-' is standard
input, of which no more than that is taken. Exit status 1 when the file is
refused or the structure is broken.
)",
        RunDump};
    return row;
}

}  // namespace koltra2::cli
