/*
 * Turns findings, result codes, image formats and raw bytes into the text and JSON that commands
 * report, and prints a finished document to standard output. A finding has two forms, a text built
 * by appending to a caller's string and a JSON object that also carries its code. The last
 * functions pick the axis profile for an operand and tell the errors that concern a profile from
 * others.
 */
#include "reports.h"

#include <cstdio>

#include "cli.h"
#include "system/output.h"
#include "utf.h"

namespace koltra2::cli {

std::string FindingText(const std::string& file, const motion::Finding& finding) {
    std::string text;
    AppendFindingText(text, file, finding);
    return text;
}

void AppendFindingText(std::string& out, const std::string& file, const motion::Finding& finding) {
    out += file;
    // A line of 0 or less means the finding has no line: 12 gives "a:12: error: ...", 0 gives "a:
    // error: ...".
    if (finding.line > 0) {
        out += ':';
        out += std::to_string(finding.line);
    }
    out += finding.severity == motion::Severity::Error ? ": error: " : ": warning: ";
    out += finding.message;
}

Json ResultJson(int code) {
    return Json{{"name", ResultName(code)}, {"code", code}};
}

Json FormatJson(motion::ImageFormat format) {
    return format == motion::ImageFormat::Unknown ? Json(nullptr)
                                                  : Json(motion::FormatName(format));
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first, with no separator: 0x3A, 0x05 become "3A05".
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

Json FindingJson(const std::string& file, const motion::Finding& finding) {
    return Json{{"file", file},
                {"line", finding.line > 0 ? Json(finding.line) : Json(nullptr)},
                {"severity", finding.severity == motion::Severity::Error ? "error" : "warning"},
                {"code", finding.code},
                {"message", finding.message}};
}

void PrintJson(const Json& document) {
    // With `replace`, bytes that are not UTF-8 come out as U+FFFD; the default handler would throw
    // instead.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    system::PrintRaw(stdout, system::TerminalJson(text) + "\n");
    system::Flush(stdout);
}

int FailWithDocument(bool json, Json document, const std::string& what) {
    if (json) {
        // Set on this function's own copy, so the caller's document keeps its content.
        document["status"] = EXIT_FAILED;
        PrintJson(document);
    }
    return Fail(what);
}

motion::ProfileRead OperandProfile(const InputOperand& file, const std::string& named) {
    // A named profile wins, even for standard input, which otherwise gets an empty result.
    if (!named.empty()) {
        return motion::ReadProfile(util::FileNameToUtf16(named), named);
    }
    if (file.IsStandardInput()) {
        return {};
    }
    return motion::ProfileBeside(file.LibraryName());
}

bool ProfileError(const motion::Finding& finding) {
    return finding.severity == motion::Severity::Error &&
           (finding.code == "beyond-axis-limit" || finding.code == "bad-profile");
}

}  // namespace koltra2::cli
