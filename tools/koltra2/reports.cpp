#include "reports.h"

#include <cstdio>

#include "cli.h"

namespace koltra2::cli {

std::string FindingText(const std::string& file, const tools::Diagnostic& finding) {
    const std::string where = finding.line > 0 ? file + ":" + std::to_string(finding.line) : file;
    const char* severity = finding.severity == tools::Severity::Error ? "error" : "warning";
    return where + ": " + severity + ": " + finding.message;
}

Json ResultJson(int code) {
    return Json{{"name", ResultName(code)}, {"code", code}};
}

Json FindingJson(const std::string& file, const tools::Diagnostic& finding) {
    return Json{{"file", file},
                {"line", finding.line > 0 ? Json(finding.line) : Json(nullptr)},
                {"severity", finding.severity == tools::Severity::Error ? "error" : "warning"},
                {"code", finding.code},
                {"message", finding.message}};
}

void PrintJson(const Json& document) {
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace koltra2::cli
