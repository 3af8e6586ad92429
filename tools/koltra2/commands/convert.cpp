// `koltra2 convert`: a motion file or a model read, and written as a motion
// file (through the writer) or as a model, in the format and encoding asked
// for.
#include <cstdio>
#include <optional>
#include <string>

#include "KOLTRA2_SDK.h"
#include "board/reports.h"
#include "cli/command_line.h"
#include "cli/exits.h"
#include "cli/help.h"
#include "cli/input_operand.h"
#include "commands/commands.h"
#include "commands/formats.h"
#include "motion.h"
#include "offline.h"
#include "render/render.h"
#include "system/output.h"
#include "system/system.h"
#include "utf.h"

namespace koltra2::cli {

namespace {

using motion::Motion;

// A model is named by its extension, .json, or by '-'.
bool IsModel(const std::string& name) {
    // Something must stand before the extension: "a.json", of 6 characters, is a model, but
    // ".json" alone, of 5, is not. The comparison minds case, so "A.JSON" counts as a motion file.
    return name == "-" || (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0);
}

// Reads either form into `motion`. On false, `failure` holds the reason and `motion` is not to be
// used.
bool ReadInput(InputOperand& input, Motion& motion, std::string& failure) {
    if (!PrepareMotionFile(input, failure)) {
        return false;
    }
    // The shown name decides the form, while the library name is the one opened: for standard
    // input that is a temporary copy, whose name says nothing of the form.
    if (IsModel(input.Shown())) {
        if (!motion::ReadMotionJson(input.LibraryName(), motion, failure)) {
            failure = "not a model: " + failure;
            return false;
        }
        return true;
    }
    // A result other than KOLTRA2_OK means that nothing usable was read. That differs from the
    // motion's own verdict, which RunConvert looks at later and which does not stop the
    // conversion.
    motion::MotionRead read = motion::ReadMotion(input.LibraryName(), input.Shown());
    if (read.result != KOLTRA2_OK) {
        failure = read.reason;
        return false;
    }
    motion = std::move(read.motion);
    return true;
}

std::string Summary(const Motion& motion, motion::TextEncoding encoding) {
    return motion::FormatName(motion.format) + ", " + Plural(motion.nodes.size(), "node") + ", " +
           (encoding == motion::TextEncoding::Utf16 ? "UTF-16LE" : "8-bit text");
}

// Reads IN, changes the format, then the encoding, and writes in the form that OUT's name asks
// for. OUT is not touched until the conversion has succeeded. Notes go to stderr, which keeps
// stdout free for a model written to '-'.
int RunConvert(const CommandLine& line) {
    InputOperand input(line.operands[0]);
    const std::string& shown = input.Shown();
    // --output is declared as an option, so the reading of the line lets it be absent; convert
    // can't do without it.
    if (!line.Has("--output")) {
        return UsageError("convert: -o names no file to write", "convert");
    }
    const std::string& output = line.Text("--output");
    const std::u16string outputName = util::FileNameToUtf16(output);
    // Left empty when the option is not given, which keeps IN's format; the encoding below works
    // likewise.
    const std::optional<motion::ImageFormat> format = line.Choice<motion::ImageFormat>("--format");
    const std::optional<motion::TextEncoding> encoding =
        line.Choice<motion::TextEncoding>("--encoding");
    Motion motion;
    std::string failure;
    if (!ReadInput(input, motion, failure)) {
        return Fail("convert " + shown + ": " + failure);
    }
    // A note and no more: a motion that the library would refuse can still be written in another
    // form.
    if (motion.verdict.result != KOLTRA2_OK) {
        system::PrintLine(stderr,
                          "koltra2: convert " + shown + ": note: the library would refuse it (" +
                              ResultName(motion.verdict.result) + "): " + motion.verdict.reason);
    }
    const auto namesLeft = [&](int names) {
        if (names > 0) {
            system::PrintLine(stderr, "koltra2: convert " + shown +
                                          ": note: POSEDEF_WORD_N holds no node names: " +
                                          Plural(static_cast<std::size_t>(names), "name") +
                                          " left behind");
        }
    };
    // Shared by a refused conversion and by both ways of writing OUT to a file. Standard output
    // has its own wording.
    const std::string cannot = "convert " + shown + ": cannot write " + output + ": ";
    // Asking for the format the motion already has skips the conversion, so nothing is left behind
    // or refused on that account.
    if (format && *format != motion.format) {
        motion::Conversion converted = motion::ConvertMotion(motion, *format);
        namesLeft(converted.namesLeft);
        if (converted.refusal.Refused()) {
            return Fail(cannot + motion::RefusalText(converted.refusal));
        }
        // Replaces the motion only once the refusal has been ruled out.
        motion = std::move(converted.motion);
    }
    // Set after the conversion, which may have put a new motion in place of the one read; an
    // encoding set earlier would depend on its being carried over.
    if (encoding) {
        motion.encoding = *encoding;
    }
    if (!IsModel(output)) {
        // The writer takes the encoding from the motion and what it may replace from these
        // options. --replace-read-only therefore has no part in writing a model, which goes
        // another way below.
        motion::WriteOptions options;
        options.replaceReadOnly = line.Has("--replace-read-only");
        const motion::WriteResult written = motion::WriteMotion(motion, outputName, options);
        if (!written.written) {
            // The hint about the option is added just where a read-only OUT was the cause.
            return Fail(cannot + written.Text() +
                        (written.readOnly ? " (--replace-read-only replaces it)" : ""));
        }
        // A success with a note: OUT has been written, but holds less than IN did.
        if (!written.leftOut.empty()) {
            system::PrintLine(stderr, "koltra2: convert " + shown + ": note: " + output +
                                          " leaves out " + written.leftOut);
        }
        system::PrintLine(stdout, output + ": " + Summary(motion, motion.encoding));
        return EXIT_OK;
    }
    const std::string text = motion::MotionToJson(motion);
    // Returns without a summary, since stdout must hold the model's text and nothing else.
    if (output == "-") {
        if (!system::WriteStandardOutputBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size(), failure)) {
            return Fail("convert " + shown + ": cannot write to standard output: " + failure);
        }
        return EXIT_OK;
    }
    // Reuses `failure` for the outcome: empty means that the file was written.
    failure = render::WriteTextFile(outputName, text);
    if (!failure.empty()) {
        return Fail(cannot + failure);
    }
    system::PrintLine(stdout, output + ": the model of " + Summary(motion, motion.encoding));
    return EXIT_OK;
}

}  // namespace

// The two choices are the words that help and completion show; FormatWord and EncodingWord turn
// the word given into its value, and may take other spellings. The text's {model MiB} is filled
// from MOST_MODEL_BYTES, so the help follows the limit: shifting right by 20 divides by 1048576,
// which turns 2097152 bytes into 2.
const ToolCommand& ConvertCommand() {
    static const ToolCommand row = {
        "convert",
        {{.values = {{.shown = "IN", .kind = ValueKind::File, .noun = "motion file or model"}}},
         OutputOption("OUT",
                      "write OUT: a motion file, or a model when it ends\n"
                      "in .json ('-' writes the model to stdout)"),
         {.name = "--format",
          .help = "write OUT in this format rather than IN's",
          .values = {{.kind = ValueKind::Choice,
                      .choices = {"v1r4", "word_n"},
                      .named = FormatWord,
                      .noun = "format"}}},
         {.name = "--encoding",
          .help = "write OUT in this encoding rather than IN's: UTF-16LE\n"
                  "with its mark, or 8-bit text in the system's code page",
          .values = {{.kind = ValueKind::Choice,
                      .choices = {"utf16", "ansi"},
                      .named = EncodingWord,
                      .noun = "encoding"}}},
         {.name = "--replace-read-only",
          .help = "replace OUT, a motion file, even when it is\n"
                  "read-only, which is refused otherwise"}},
        "write a motion file or its model in another form",
        WithFacts(R"(Reads IN, a motion file or a model (the JSON of docs/motion-model.md, of
at most {model MiB} MiB: a name ending in .json, or '-' for standard input,
which is copied first, at most {input MiB} MiB), and writes it as OUT, a
motion file or a model likewise ('-' for standard output). With neither
--format nor --encoding, OUT keeps IN's format and encoding. A motion file
is written in one canonical form, CR LF lines, its start node first, into a
new file beside OUT, which is read back through the library's parser and
renamed over OUT only when the library reads the motion from it unchanged:
a refusal or a failure leaves OUT as it was. A read-only OUT is refused;
--replace-read-only replaces a motion file even so. Into the file it was
read from (OUT the same as IN), the motion keeps that file's every line but
those of the nodes that changed and the links that must: line endings,
spacing, notes. A file the library reads only in part (text after an empty
line, more nodes than an image holds) is not written over; written
elsewhere, the note says what the new file leaves out. What the format or the
encoding cannot hold is refused with the node and the reason: a control
step, flags or 62 axes in POSEDEF_WORD_N, a value out of its field's range,
a name that 8-bit text cannot carry. POSEDEF_WORD_N has no node names,
which a conversion to it leaves behind, saying how many.
  koltra2 convert wave.txt -o wave.json      edit wave.json, then
  koltra2 convert wave.json -o wave.txt
Exit status 1 when IN cannot be read or OUT cannot be written.
)",
                  {{"{model MiB}", std::to_string(motion::MOST_MODEL_BYTES >> 20)}}),
        RunConvert};
    return row;
}

}  // namespace koltra2::cli
