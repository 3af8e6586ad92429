#include "line_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "utf.h"

namespace koltra2::motion {

namespace {

// How much of a line is looked at for UTF-8: the first characters tell.
constexpr std::size_t UTF8_LOOK_BYTES = 256;

}  // namespace

bool LineReader::Next(int limit, ReadLine& out) {
    const std::uint64_t start = motionfile::MotionFilePosition(file_);
    const int length = motionfile::ReadMotionLine(buffer_, limit, file_);
    ++reads_;
    out.text.assign(buffer_.units, static_cast<std::size_t>(length));
    out.line = raw_.IsOpen() ? raw_.LineAt(start) : reads_;
    out.continued = raw_.IsOpen() && !raw_.StartsLine(start);
    stop_ = start;
    if (length == 0) {
        return false;
    }
    if (!utf8Told_ && raw_.IsOpen() && !raw_.Utf16() &&
        std::any_of(out.text.begin(), out.text.end(), [](char16_t unit) { return unit >= 0x80; })) {
        ReportUtf8(out, start);
    }
    if (raw_.IsOpen()) {
        const RawView::Extent inFile = raw_.LineFrom(start);
        if (inFile.units > static_cast<std::uint64_t>(length)) {
            // Where the library's next read begins tells what became of the
            // rest of the line.
            const bool restSkipped = motionfile::MotionFilePosition(file_) > inFile.end;
            ReportCut(out.line, !raw_.StartsLine(start), limit, inFile.units, restSkipped);
        }
    }
    return true;
}

LineNumber LineReader::ReportEarlyStop() {
    if (!raw_.IsOpen()) {
        return 0;
    }
    const long unit = raw_.UnitAt(stop_);
    if (unit < 0) {
        return 0;  // the end of the file
    }
    const LineNumber line = raw_.LineAt(stop_);
    if (stop_ > motionfile::LAST_LINE_START) {
        const std::uint64_t ignored = raw_.TextLinesFrom(stop_);
        if (ignored > 0) {
            findings_.Warn(line, Code::EndsAt2GiB,
                           "the library reads no line that begins past byte " +
                               std::to_string(motionfile::LAST_LINE_START) +
                               " (2 GiB), so it stops reading here: the " +
                               std::to_string(ignored) +
                               " line(s) of text from here on are ignored");
            return line;
        }
        return 0;
    }
    const std::uint64_t ignored = raw_.TextLinesFrom(stop_ + raw_.UnitBytes());
    if (ignored == 0) {
        return 0;
    }
    std::string what = "line " + std::to_string(line) + " is empty";
    Code code = Code::EmptyLineStops;
    if (unit == 0) {
        what = "line " + std::to_string(line) + " holds a zero character";
        code = Code::ZeroStops;
    } else if (unit == 0xFEFF) {
        what = "line " + std::to_string(line) + " begins with a byte-order mark";
        code = Code::MarkLineStops;
    }
    findings_.Warn(line, code,
                   what + ", and the library stops reading there: the " + std::to_string(ignored) +
                       " line(s) of text after it are ignored");
    return line;
}

void LineReader::ReportUtf8(const ReadLine& line, std::uint64_t start) {
    // The line's first bytes as the file holds them: an 8-bit code page
    // gives a unit a byte, so the line's units stand at its bytes' places.
    std::uint8_t bytes[UTF8_LOOK_BYTES];
    const std::size_t count =
        raw_.ReadBytes(start, bytes, std::min<std::size_t>(UTF8_LOOK_BYTES, line.text.size()));
    std::size_t first = count;
    std::size_t firstLength = 0;
    // The mark of UTF-8 at the file's start is told of where it matters,
    // when the first line then names no format.
    const bool mark =
        start == 0 && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    for (std::size_t at = mark ? 3 : 0; at < count;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        char32_t point = 0;
        const std::size_t length = util::Utf8Sequence(
            std::string_view(reinterpret_cast<const char*>(bytes), count), at, point);
        if (length == 0) {
            // A byte of no UTF-8: 8-bit text as the library reads it.
            return;
        }
        if (first == count) {
            first = at;
            firstLength = length;
        }
        at += length;
    }
    if (first == count) {
        return;
    }
    utf8Told_ = true;
    const std::string asUtf8(reinterpret_cast<const char*>(bytes + first), firstLength);
    const std::string asRead = util::Utf16ToUtf8(line.text.substr(first, firstLength));
    findings_.Warn(line.line, Code::LikelyEncoding,
                   "line " + std::to_string(line.line) +
                       " holds UTF-8 text, but the library takes a file without the mark FF FE "
                       "for 8-bit text in the system's code page, a character a byte: '" +
                       asUtf8 + "' reads as '" + asRead +
                       "'; save it as UTF-16LE with its mark FF FE, or as 8-bit text");
}

void LineReader::ReportCut(LineNumber line, bool continued, int limit, std::uint64_t inFile,
                           bool restSkipped) {
    const std::string what =
        continued ? "the rest of line " + std::to_string(line) : "line " + std::to_string(line);
    std::string rest = "the rest of the line is skipped";
    if (!restSkipped) {
        // A UTF-16 read passes over the unit after the cut; an 8-bit read
        // goes on where its block of bytes ended.
        rest = raw_.Utf16()
                   ? "the character after them is skipped and the rest is read as a line of its own"
                   : "the rest is read as further lines";
    }
    findings_.Warn(line, Code::CutLine,
                   what + " has " + std::to_string(inFile) +
                       " characters; the library reads only the first " + std::to_string(limit) +
                       ", " + rest);
}

}  // namespace koltra2::motion
