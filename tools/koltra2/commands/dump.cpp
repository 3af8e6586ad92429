// koltra2 dump IMAGE: an image file listed and its structure checked.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "board/reports.h"
#include "cli/command_line.h"
#include "cli/exits.h"
#include "cli/input_operand.h"
#include "commands/commands.h"
#include "commands/formats.h"
#include "commands/image_document.h"
#include "offline.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

namespace {

using motion::ImageFormat;

// The checks run from cheapest to dearest: options first, then the operand, then the bytes, and
// only then the listing. Each early return gives the exit status of the helper that reported the
// failure, so nothing is listed for a file that was refused.
int RunDump(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const std::string& shown = file.Shown();
    const bool json = line.Has("--json");
    const std::optional<ImageFormat> format = line.Choice<ImageFormat>("--format");
    if (json && line.Has("--raw")) {
        return UsageError("dump: --raw changes the listing, which --json replaces", "dump");
    }
    // Gives the same reason to both forms of output, as a document under --json and as the message
    // otherwise, and returns the exit status, so a caller needs only to return what it gives.
    const auto refuse = [&](const std::string& reason) {
        return FailWithDocument(json, {{"file", shown}, {"reason", reason}},
                                "dump " + shown + ": " + reason);
    };
    // Only a regular file no longer than the largest image is read: a FIFO
    // or a device never holds the dump up, nor does standard input, of which
    // no more is taken.
    std::string failure;
    const std::size_t largest = motion::LargestImageLength();
    // Has to come before LibraryName() is used below: this is where the length limit is applied
    // and where an operand that can't be read is turned away with its reason.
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
    // Kept apart from a failed read: the read succeeded but gave no bytes, so there is nothing to
    // hand to ListImage.
    if (image.empty()) {
        return refuse("the file is empty; an image has at least its end mark");
    }
    motion::ListingOptions options;
    options.raw = line.Has("--raw");
    // Without --format the library is given Unknown and settles the format itself. The code below
    // therefore uses report.format, never the option, to say what the blocks were read as.
    const motion::ImageReport report =
        motion::ListImage(image, format.value_or(ImageFormat::Unknown), options);
    // Worked out once, so the status in the document and the exit status of the run can't differ.
    // A single problem is enough to make it EXIT_FAILED.
    const int status = report.problems.empty() ? EXIT_OK : EXIT_FAILED;
    if (json) {
        // The image is all there is here, with no motion file behind it, so AddImage gets false
        // and leaves out the node numbers.
        Json document = {
            {"file", shown}, {"format", FormatJson(report.format)}, {"imageLength", image.size()}};
        AddImage(document, report, false);
        document["status"] = status;
        PrintJson(document);
    } else {
        // Unknown in the report is worded as an image with no pose blocks, not as an error.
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
    // Reached after either form of output: a broken image is still listed in full, problems
    // included, before the run fails.
    if (status != EXIT_OK) {
        return Fail("dump " + shown + ": the image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

}  // namespace

const ToolCommand& DumpCommand() {
    static const ToolCommand row = {
        "dump",
        {{.values = {{.shown = "IMAGE", .kind = ValueKind::File, .noun = "image file"}}},
         {.name = "--format",
          .help = "read the pose blocks as POSEDEF_V1R4 or POSEDEF_WORD_N\n"
                  "(V1R4, WORD_N) rather than by their word count",
          .values = {{.shown = "FORMAT",
                      .kind = ValueKind::Choice,
                      .choices = {"POSEDEF_V1R4", "POSEDEF_WORD_N"},
                      .named = FormatWord,
                      .noun = "format"}}},
         RawOption(),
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
