// `koltra2 check`: the library's verdict on a motion file, and what its
// reading accepts silently but an author almost surely did not mean. The file
// is read with the library's own reader, so that every line, cut and stop
// falls where the library's fall, and each line is weighed as the parser of
// its format takes it.
#include <string>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "findings.h"
#include "line_reader.h"
#include "motionfile/fields.h"
#include "motionfile/motion_file.h"
#include "offline.h"
#include "raw_view.h"
#include "utf.h"
#include "v1r4_check.h"
#include "wordn_check.h"

namespace koltra2::tools {

namespace {

using compile::FormatLineFault;
using compile::MotionFormat;
using offline::Findings;
using offline::ReadLine;

// The format line, as the library decides it; None when the library refuses
// the file for it.
MotionFormat CheckFormatLine(Findings& findings, const ReadLine& first) {
    static const std::string REFUSED = "; the library refuses the file (KOLTRA2_ERR_FORMAT)";
    FormatLineFault fault = FormatLineFault::None;
    const MotionFormat format = compile::FormatOfFirstLine(first.text.c_str(), &fault);
    const std::string keyword = common::Utf16ToUtf8(compile::FORMAT_KEYWORD);
    const std::string known =
        FormatName(ImageFormat::V1R4) + " or " + FormatName(ImageFormat::WordN);
    // The first field, as the library takes it, to quote.
    motionfile::TextUnit field[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::ExtractField(first.text.c_str(), field);
    const std::u16string tag(field);
    switch (fault) {
        case FormatLineFault::Empty:
            findings.Refuse(1, "the first line is empty, so it names no format" + REFUSED);
            return format;
        case FormatLineFault::NoKeyword:
            findings.Refuse(
                1, "the first line lacks \"" + keyword + "\", so it names no format" + REFUSED);
            return format;
        case FormatLineFault::NoTag:
            findings.Refuse(1, "the first line's first field " +
                                   (tag.empty() ? std::string("is empty or missing")
                                                : offline::Quote(tag) + " names no known format") +
                                   " (" + known + ")" + REFUSED);
            return format;
        case FormatLineFault::None:
            break;
    }
    const std::string name =
        FormatName(format == MotionFormat::WordN ? ImageFormat::WordN : ImageFormat::V1R4);
    if (common::Utf16ToUtf8(tag) != name) {
        findings.Warn(1, "the format field " + offline::Quote(tag) + " is not exactly " + name +
                             "; the library takes it as " + name +
                             " because it contains that name");
    }
    return format;
}

// Reads the rest of the file with the checker of its format.
template <typename FormatCheck>
void CheckLines(offline::LineReader& reader, Findings& findings) {
    FormatCheck check(findings);
    ReadLine line;
    while (reader.Next(motionfile::MAX_LINE_UNITS, line)) {
        check.Line(line);
    }
    reader.ReportEarlyStop();
    check.Finish();
}

std::vector<Diagnostic> Refused(Findings& findings, const std::string& message) {
    findings.Refuse(0, message);
    return findings.Sorted();
}

}  // namespace

CheckReport CheckMotionFile(const std::u16string& fileName) {
    Findings findings;
    CheckReport report;

    // The library's own verdict, the board aside.
    compile::CompiledMotion compiled;
    report.result = compile::CompileMotionFile(fileName.c_str(), compiled);
    if (report.result == KOLTRA2_OK) {
        compile::ReleaseCompiledMotion(compiled);
    }

    // A file the library could not open is not opened again: its status
    // tells why, and a FIFO or a device cannot hold the check up.
    if (report.result == KOLTRA2_ERR_FILE) {
        if (fileName.empty()) {
            report.diagnostics = Refused(findings, "the file name is empty (KOLTRA2_ERR_FILE)");
            return report;
        }
        const std::string why = FileRefusalReason(fileName);
        report.diagnostics = Refused(findings, "the file cannot be opened" +
                                                   (why.empty() ? std::string() : ": " + why) +
                                                   " (KOLTRA2_ERR_FILE)");
        return report;
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    if (file == nullptr) {
        report.diagnostics = Refused(findings, "the file cannot be opened (KOLTRA2_ERR_FILE)");
        return report;
    }
    offline::RawView raw;
    raw.Open(fileName);
    offline::LineReader reader(file, raw, findings);

    ReadLine line;
    reader.Next(motionfile::FIRST_LINE_LIMIT, line);
    const MotionFormat format = CheckFormatLine(findings, line);
    if (format == MotionFormat::V1R4) {
        CheckLines<offline::V1R4Check>(reader, findings);
    } else if (format == MotionFormat::WordN) {
        CheckLines<offline::WordNCheck>(reader, findings);
    }
    motionfile::CloseMotionFile(file);

    // Every refusal of the library shows as an error, even one this reading
    // did not foresee.
    if (report.result != KOLTRA2_OK && !findings.HasError()) {
        findings.Refuse(0,
                        "the library refuses the file (" +
                            std::string(report.result == KOLTRA2_ERR_FILE ? "KOLTRA2_ERR_FILE"
                                                                          : "KOLTRA2_ERR_FORMAT") +
                            ")");
    }
    report.diagnostics = findings.Sorted();
    return report;
}

}  // namespace koltra2::tools
