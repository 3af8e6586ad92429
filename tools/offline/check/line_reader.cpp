/*
 * Reads a motion file through the library's own line reader and compares each read with the raw
 * view of the same file, to tell where a long line was cut and what text was never reached. Next
 * runs until it returns false; ReportEarlyStop then looks at the position where that last read
 * began. Without an open raw view the reading still works, but neither report is made.
 */
#include "line_reader.h"

#include <string>

namespace koltra2::offline {

bool LineReader::Next(int limit, ReadLine& out) {
    // Taken before the read, which moves the file position; the raw view is asked about this same
    // offset.
    const std::uint64_t start = motionfile::MotionFilePosition(file_);
    const int length = motionfile::ReadMotionLine(buffer_, limit, file_);
    ++reads_;
    out.text.assign(buffer_.units, static_cast<std::size_t>(length));
    // Without the raw view the count of reads stands in for the line number.
    out.line = raw_.IsOpen() ? raw_.LineAt(start) : reads_;
    // Recorded on every read, so after a read of length 0 it marks where the library stopped.
    stop_ = start;
    if (length == 0) {
        return false;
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

void LineReader::ReportEarlyStop() {
    if (!raw_.IsOpen()) {
        return;
    }
    const long unit = raw_.UnitAt(stop_);
    if (unit < 0) {
        return;  // the end of the file
    }
    const LineNumber line = raw_.LineAt(stop_);
    if (stop_ > motionfile::LAST_LINE_START) {
        // The line at the stop was itself not read, so the count includes it.
        const std::uint64_t ignored = raw_.TextLinesFrom(stop_);
        if (ignored > 0) {
            findings_.Warn(line, Code::EndsAt2GiB,
                           "the library reads no line that begins past byte " +
                               std::to_string(motionfile::LAST_LINE_START) +
                               " (2 GiB), so it stops reading here: the " +
                               std::to_string(ignored) +
                               " line(s) of text from here on are ignored");
        }
        return;
    }
    // Counting starts one unit on, past the unit that ended the reading. When no text follows, as
    // with empty lines at the end of a file, nothing was lost and no warning is made.
    const std::uint64_t ignored = raw_.TextLinesFrom(stop_ + raw_.UnitBytes());
    if (ignored == 0) {
        return;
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

}  // namespace koltra2::offline
