// `koltra2 check`: the library's verdict on a motion file, and what its
// reading accepts silently but an author almost surely did not mean. The file
// is read with the library's own reader, so that every line, cut and stop
// falls where the library's fall, and each line is weighed as the line step
// of its format's parser decodes it.
#include <cstdint>
#include <string>

#include "KOLTRA2_SDK.h"
#include "check_run.h"
#include "compile/motion_file_compile.h"
#include "findings.h"
#include "line_reader.h"
#include "motionfile/motion_file.h"
#include "offline.h"
#include "raw_view.h"
#include "utf.h"
#include "v1r4_check.h"
#include "wordn_check.h"

namespace koltra2::motion {

namespace {

using compile::FormatLineFault;
using compile::MotionFormat;

// How far into the file the encoding is looked for: a few characters of
// the format line.
constexpr std::size_t HEAD_BYTES = 16;

// What the file's first bytes say of an encoding the library does not read,
// and what to do; empty when they say nothing.
std::string EncodingHint(const std::uint8_t* head, std::size_t count) {
    static const std::string SAVE = "save it as UTF-16LE with its mark FF FE, or as 8-bit text";
    if (count >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        return "the file begins with FE FF, the mark of UTF-16BE: the library reads only "
               "UTF-16LE, whose mark is FF FE, and takes any other file for 8-bit text; " +
               SAVE;
    }
    if (count >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        return "the file begins with EF BB BF, the mark of UTF-8: the library takes a file "
               "without the mark FF FE for 8-bit text in the system's code page, so the mark "
               "reads as three characters of the first line; save it as 8-bit text without the "
               "mark, or as UTF-16LE with its mark FF FE";
    }
    // Text of the format line is ASCII: in UTF-16, one byte of each
    // character is zero, after it (LE) or before it (BE).
    const std::size_t pairs = count / 2;
    if (pairs < 2) {
        return "";
    }
    bool littleEndian = true;
    bool bigEndian = true;
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t first = head[2 * i];
        const std::uint8_t second = head[2 * i + 1];
        littleEndian = littleEndian && first != 0 && second == 0;
        bigEndian = bigEndian && first == 0 && second != 0;
    }
    if (littleEndian) {
        return "the file's first bytes look like UTF-16LE without its mark FF FE (a zero byte "
               "after each character): without the mark the library takes the file for 8-bit "
               "text, which ends the line at the first zero byte; save it as UTF-16LE with its "
               "mark FF FE";
    }
    if (bigEndian) {
        return "the file's first bytes look like UTF-16BE without a mark (a zero byte before "
               "each character): the library reads only UTF-16LE, whose mark is FF FE, and "
               "takes any other file for 8-bit text, which ends the line at the first zero byte; " +
               SAVE;
    }
    return "";
}

// The format line, as the library decides it; None when the library refuses
// the file for it. A line that cannot be read as a format line is weighed
// for its likely cause: the file's encoding, or a typo in the keyword.
MotionFormat CheckFormatLine(Findings& findings, const ReadLine& first, RawView& raw,
                             std::string& encodingHint) {
    static const std::string REFUSED = "; the library refuses the file (KOLTRA2_ERR_FORMAT)";
    FormatLineFault fault = FormatLineFault::None;
    // The first field, as the library takes it, to quote.
    motionfile::TextUnit field[motionfile::LINE_BUFFER_UNITS] = {};
    const MotionFormat format = compile::FormatOfFirstLine(first.text.c_str(), &fault, field);
    const std::u16string tag(field);
    const std::string keyword = util::Utf16ToUtf8(compile::FORMAT_KEYWORD);
    const std::string known =
        FormatName(ImageFormat::V1R4) + " or " + FormatName(ImageFormat::WordN);
    const std::string needs = FormatLineNeeds();
    switch (fault) {
        case FormatLineFault::Empty:
            findings.Refuse(1, Code::EmptyFirstLine,
                            "the first line is empty, so it names no format" + REFUSED,
                            "it is empty; " + needs);
            break;
        case FormatLineFault::NoKeyword: {
            findings.Refuse(
                1, Code::NoFormatKeyword,
                "the first line lacks \"" + keyword + "\", so it names no format" + REFUSED,
                "it lacks \"" + keyword + "\"; " + needs);
            const KeywordTypo typo = FindKeywordTypo(first.text, &compile::FORMAT_KEYWORD, 1);
            if (!typo.suggestion.empty()) {
                findings.Warn(1, Code::UnknownKeyword,
                              Quote(typo.word) + " is no keyword; did you mean " + keyword + "?");
            }
            break;
        }
        case FormatLineFault::NoTag:
            findings.Refuse(1, Code::UnknownFormat,
                            "the first line's first field " +
                                (tag.empty() ? std::string("is empty or missing")
                                             : Quote(tag) + " names no known format") +
                                " (" + known + ")" + REFUSED,
                            tag.empty() ? "its first field is empty or missing; " + needs
                                        : "its first field " + Quote(tag) + " names neither " +
                                              FormatName(ImageFormat::V1R4) + " nor " +
                                              FormatName(ImageFormat::WordN));
            break;
        case FormatLineFault::None: {
            const std::string name =
                FormatName(format == MotionFormat::WordN ? ImageFormat::WordN : ImageFormat::V1R4);
            if (util::Utf16ToUtf8(tag) != name) {
                findings.Warn(1, Code::FormatNotExact,
                              "the format field " + Quote(tag) + " is not exactly " + name +
                                  "; the library takes it as " + name +
                                  " because it contains that name");
            }
            return format;
        }
    }
    if (raw.IsOpen()) {
        std::uint8_t head[HEAD_BYTES] = {};
        encodingHint = EncodingHint(head, raw.ReadHead(head, HEAD_BYTES));
        if (!encodingHint.empty()) {
            findings.Warn(1, Code::LikelyEncoding, encodingHint);
        }
    }
    return format;
}

// Reads the rest of the file with the checker of its format.
template <typename FormatCheck>
void CheckLines(LineReader& reader, Findings& findings, CheckRun& run, const AxisProfile* profile) {
    FormatCheck check(findings);
    check.HoldTo(profile);
    ReadLine line;
    while (reader.Next(motionfile::MAX_LINE_UNITS, line)) {
        const std::size_t before = findings.Count();
        check.Line(line);
        // What is found in the rest of a cut line follows from the cut.
        if (line.continued) {
            findings.NoteSince(before, " (in the rest of line " + std::to_string(line.line) +
                                           ", which the library reads on after cutting it)");
        }
    }
    check.StoppedAt(reader.ReportEarlyStop());
    check.Finish();
    run.nodeLines = check.NodeLines();
    run.placement = check.Placement();
}

// A check that reads nothing: the file, or its lines, cannot be had.
CheckRun Refused(Findings& findings, CheckRun& run, const std::string& message) {
    findings.Refuse(0, Code::CannotOpen, message);
    run.report.findings = findings.TakeSorted();
    return run;
}

// A check under way: the profile's own finding first, when it was there and
// could not be read, and the limits the poses are held to.
struct CheckStart {
    Findings findings;
    CheckRun run;
    const AxisProfile* limits = nullptr;

    CheckStart(int libraryResult, const ProfileRead* profile) {
        run.report.result = libraryResult;
        if (profile != nullptr && !profile->error.empty()) {
            findings.Flag(0, Code::BadProfile,
                          "the axis profile cannot be read: " + profile->error +
                              "; no pose is held to its limits");
        }
        limits = profile != nullptr && profile->found ? &profile->profile : nullptr;
    }
};

}  // namespace

std::string FormatLineNeeds() {
    return "it needs \"" + util::Utf16ToUtf8(compile::FORMAT_KEYWORD) +
           "\" and, in its first bracketed field, " + FormatName(ImageFormat::V1R4) + " or " +
           FormatName(ImageFormat::WordN);
}

std::string CannotOpenReason(const std::u16string& fileName) {
    if (fileName.empty()) {
        return "the file name is empty";
    }
    const std::string why = FileRefusalReason(fileName);
    return "the file cannot be opened" + (why.empty() ? std::string() : ": " + why);
}

namespace {

// The check of an open motion file, which it closes, and its bytes as they stand.
CheckRun CheckOpenFile(motionfile::MotionFile file, RawView& raw, CheckStart& start) {
    Findings& findings = start.findings;
    CheckRun& run = start.run;
    const AxisProfile* limits = start.limits;
    const int libraryResult = run.report.result;
    LineReader reader(file, raw, findings);

    ReadLine line;
    reader.Next(motionfile::FIRST_LINE_LIMIT, line);
    const MotionFormat format = CheckFormatLine(findings, line, raw, run.encodingHint);
    if (format == MotionFormat::V1R4) {
        CheckLines<V1R4Check>(reader, findings, run, limits);
    } else if (format == MotionFormat::WordN) {
        CheckLines<WordNCheck>(reader, findings, run, limits);
    }
    motionfile::CloseMotionFile(file);

    // Every refusal of the library shows as an error, even one this reading
    // did not foresee.
    if (libraryResult != KOLTRA2_OK && !findings.HasRefusal()) {
        findings.Refuse(0, Code::Refused,
                        "the library refuses the file (" +
                            std::string(libraryResult == KOLTRA2_ERR_FILE ? "KOLTRA2_ERR_FILE"
                                                                          : "KOLTRA2_ERR_FORMAT") +
                            ")");
    }
    run.refusal = findings.FirstRefusal(run.otherRefusals);
    run.report.findings = findings.TakeSorted();
    return run;
}

}  // namespace

CheckRun CheckFile(const std::u16string& fileName, int libraryResult, const ProfileRead* profile) {
    CheckStart start(libraryResult, profile);
    // A file the library could not open is not opened again: its status
    // tells why, and a FIFO or a device cannot hold the check up.
    if (libraryResult == KOLTRA2_ERR_FILE) {
        return Refused(start.findings, start.run,
                       CannotOpenReason(fileName) + " (KOLTRA2_ERR_FILE)");
    }
    motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    if (file == nullptr) {
        return Refused(start.findings, start.run, "the file cannot be opened (KOLTRA2_ERR_FILE)");
    }
    RawView raw;
    raw.Open(fileName);
    return CheckOpenFile(file, raw, start);
}

CheckRun CheckBytes(const std::vector<std::uint8_t>& bytes, int libraryResult,
                    const ProfileRead* profile) {
    CheckStart start(libraryResult, profile);
    RawView raw;
    raw.Use(bytes.data(), bytes.size());
    motionfile::MotionFile file = motionfile::OpenMotionBytes(bytes.data(), bytes.size());
    if (file == nullptr) {
        return Refused(start.findings, start.run,
                       "memory to read the file's lines could not be obtained");
    }
    return CheckOpenFile(file, raw, start);
}

}  // namespace koltra2::motion

namespace koltra2::motion {

CheckReport CheckMotionFile(const std::u16string& fileName,
                            const std::optional<ProfileRead>& profile) {
    // The library's own verdict, the board aside.
    compile::CompiledMotion compiled;
    const int result = compile::CompileMotionFile(fileName.c_str(), compiled);
    if (result == KOLTRA2_OK) {
        compile::ReleaseCompiledMotion(compiled);
    }
    const ProfileRead limits = profile ? *profile : ProfileBeside(fileName);
    return CheckFile(fileName, result, &limits).report;
}

}  // namespace koltra2::motion
