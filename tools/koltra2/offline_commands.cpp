// The offline commands: compile, check and dump. They use the library's own
// reading and compiling through the tools' helper library, never a board.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "offline.h"

namespace koltra2::cli {

namespace {

using tools::ImageFormat;

// The words of a command: one file, and the options it knows.
struct Words {
    std::string file;
    bool named = false;  // a file was given (its name may be empty)
    std::string output;
    bool listing = false;
    std::optional<ImageFormat> format;
};

std::string Plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The problems alone, when no listing (which ends with them) was printed.
void PrintProblems(const tools::ImageReport& report) {
    for (const std::string& problem : report.problems) {
        std::printf("problem: %s\n", problem.c_str());
    }
}

}  // namespace

int RunCompile(const Args& args) {
    Words words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsHelp(arg)) {
            PrintHelp("compile");
            return EXIT_OK;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                return UsageError("compile: -o needs IMAGE", "compile");
            }
            words.output = args[++i];
        } else if (arg == "--listing") {
            words.listing = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("compile: unknown option '" + arg + "'", "compile");
        } else if (!words.named) {
            words.file = arg;
            words.named = true;
        } else {
            return UsageError("compile: one motion file at a time", "compile");
        }
    }
    if (!words.named) {
        return UsageError("compile: no motion file given", "compile");
    }
    const tools::OfflineMotion motion = tools::CompileMotion(Utf8ToUtf16(words.file));
    if (motion.result != KOLTRA2_OK) {
        return Fail("compile " + words.file + ": " + motion.reason +
                    "; KOLTRA2_LoadMotion would return " + ResultName(motion.result));
    }
    if (!words.output.empty()) {
        const std::string error = tools::WriteImageFile(Utf8ToUtf16(words.output), motion.image);
        if (!error.empty()) {
            return Fail("compile " + words.file + ": cannot write " + words.output + ": " + error);
        }
    }
    const tools::ImageReport report = tools::ListMotion(motion);
    const std::size_t length = motion.image.size();
    std::printf("%s: %s, %s, image %s (%u-byte stream, %s), %s to the board\n", words.file.c_str(),
                tools::FormatName(motion.format).c_str(),
                Plural(static_cast<std::size_t>(motion.nodeCount), "node").c_str(),
                Plural(length, "byte").c_str(), report.streamLength,
                Plural(static_cast<std::size_t>(report.poseBlocks), "pose block").c_str(),
                Plural(static_cast<std::size_t>(motion.transfers), "transfer").c_str());
    if (words.listing) {
        std::fputs(report.listing.c_str(), stdout);
    }
    if (!report.problems.empty()) {
        if (!words.listing) {
            PrintProblems(report);
        }
        return Fail("compile " + words.file + ": the compiled image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

int RunDump(const Args& args) {
    Words words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsHelp(arg)) {
            PrintHelp("dump");
            return EXIT_OK;
        }
        if (arg == "--format") {
            if (i + 1 >= args.size()) {
                return UsageError("dump: --format needs POSEDEF_V1R4 or POSEDEF_WORD_N", "dump");
            }
            const std::string& name = args[++i];
            if (name == "POSEDEF_V1R4" || name == "V1R4") {
                words.format = ImageFormat::V1R4;
            } else if (name == "POSEDEF_WORD_N" || name == "WORD_N") {
                words.format = ImageFormat::WordN;
            } else {
                return UsageError("dump: unknown format '" + name + "'", "dump");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("dump: unknown option '" + arg + "'", "dump");
        } else if (!words.named) {
            words.file = arg;
            words.named = true;
        } else {
            return UsageError("dump: one image at a time", "dump");
        }
    }
    if (!words.named) {
        return UsageError("dump: no image file given", "dump");
    }
    // Only a regular file no longer than the largest image is read: a FIFO
    // or a device never holds the dump up.
    const tools::ImageFile file = tools::ReadImageFile(Utf8ToUtf16(words.file));
    if (!file.refusal.empty()) {
        return Fail("dump " + words.file + ": cannot read it: " + file.refusal);
    }
    const std::vector<std::uint8_t>& image = file.bytes;
    if (image.empty()) {
        return Fail("dump " + words.file +
                    ": the file is empty; an image has at least its end "
                    "mark");
    }
    const tools::ImageReport report =
        tools::ListImage(image, words.format.value_or(ImageFormat::Unknown));
    std::string format = report.format == ImageFormat::Unknown
                             ? "no pose blocks"
                             : tools::FormatName(report.format) + " pose blocks";
    std::printf("%s: image %s (%u-byte stream, %s), %s\n", words.file.c_str(),
                Plural(image.size(), "byte").c_str(), report.streamLength,
                Plural(static_cast<std::size_t>(report.poseBlocks), "pose block").c_str(),
                format.c_str());
    std::fputs(report.listing.c_str(), stdout);
    if (!report.problems.empty()) {
        return Fail("dump " + words.file + ": the image's structure is broken (" +
                    Plural(report.problems.size(), "problem") + ")");
    }
    return EXIT_OK;
}

int RunCheck(const Args& args) {
    std::string file;
    bool named = false;
    for (const std::string& arg : args) {
        if (IsHelp(arg)) {
            PrintHelp("check");
            return EXIT_OK;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("check: unknown option '" + arg + "'", "check");
        }
        if (named) {
            return UsageError("check: one motion file at a time", "check");
        }
        file = arg;
        named = true;
    }
    if (!named) {
        return UsageError("check: no motion file given", "check");
    }
    const tools::CheckReport report = tools::CheckMotionFile(Utf8ToUtf16(file));
    std::size_t warnings = 0;
    std::size_t errors = 0;
    for (const tools::Diagnostic& d : report.diagnostics) {
        const bool error = d.severity == tools::Severity::Error;
        (error ? errors : warnings) += 1;
        const std::string where = d.line > 0 ? file + ":" + std::to_string(d.line) : file;
        std::printf("%s: %s: %s\n", where.c_str(), error ? "error" : "warning", d.message.c_str());
    }
    std::fflush(stdout);
    if (report.result != KOLTRA2_OK) {
        std::fprintf(stderr, "koltra2: check %s: the library would refuse it (%s): %s, %s\n",
                     file.c_str(), ResultName(report.result).c_str(),
                     Plural(errors, "error").c_str(), Plural(warnings, "warning").c_str());
        return 2;
    }
    if (warnings > 0 || errors > 0) {
        std::fprintf(stderr, "koltra2: check %s: %s\n", file.c_str(),
                     Plural(warnings + errors, "warning").c_str());
        return 1;
    }
    return EXIT_OK;
}

}  // namespace koltra2::cli
