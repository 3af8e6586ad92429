/*
 * Turns result codes, findings and bytes into the text and JSON values that commands report, and
 * picks the axis profile for an operand. The JSON builders only return values; PrintJson writes a
 * finished document, and FailWithDocument adds the failing status to one before printing it.
 */
#include "reports.h"

#include <cstdio>

#include "KOLTRA2_SDK.h"
#include "cli/exits.h"
#include "cli/input_operand.h"
#include "model/motion_json.h"
#include "system/output.h"
#include "utf.h"

namespace koltra2::cli {

std::string ResultName(int code) {
    // The header names the codes; any other value is shown as a number.
    const std::string name = KOLTRA2_ResultName(code);
    return name != "KOLTRA2_UNKNOWN" ? name : "code " + std::to_string(code);
}

std::string FindingText(const std::string& file, const motion::Finding& finding) {
    std::string text;
    AppendFindingText(text, file, finding);
    return text;
}

void AppendFindingText(std::string& out, const std::string& file, const motion::Finding& finding) {
    out += file;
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
        // Two digits for each byte keep leading zeros: 0x0A gives "0A".
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

Json FindingJson(const std::string& file, const motion::Finding& finding) {
    // The motion library's one shape of a finding, named as the tool names the file.
    motion::Finding named = finding;
    named.file = file;
    return motion::FindingJson(named);
}

void PrintJson(const Json& document) {
    // The replace handler matters: by default dump throws on text that is not UTF-8.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    system::PrintRaw(stdout, system::TerminalJson(text) + "\n");
    system::Flush(stdout);
}

// The document is taken by value, so the status goes into this function's own copy.
int FailWithDocument(bool json, Json document, const std::string& what) {
    if (json) {
        document["status"] = EXIT_FAILED;
        PrintJson(document);
    }
    return Fail(what);
}

motion::ProfileRead OperandProfile(const InputOperand& file, const std::string& named,
                                   bool beside) {
    // A named profile comes first, so it holds for standard input too, and `beside` does not
    // matter then.
    if (!named.empty()) {
        return motion::ReadProfile(util::FileNameToUtf16(named), named);
    }
    if (file.IsStandardInput() || !beside) {
        return {};
    }
    return motion::ProfileBeside(file.LibraryName());
}

// Other errors give false, even severe ones, as do warnings with these codes.
bool ProfileError(const motion::Finding& finding) {
    return finding.severity == motion::Severity::Error &&
           (finding.code == "beyond-axis-limit" || finding.code == "bad-profile");
}

}  // namespace koltra2::cli
