// The motion file read as the library reads it: the library's own
// ReadMotionLine on the library's open file, each read placed on its physical
// line by the raw view, with the cuts and the early stop that the library
// makes silently told as findings.
#ifndef KOLTRA2_MOTION_CHECK_LINE_READER_H
#define KOLTRA2_MOTION_CHECK_LINE_READER_H

#include <cstdint>

#include "findings.h"
#include "motionfile/motion_file.h"
#include "raw_view.h"

namespace koltra2::motion {

class LineReader {
  public:
    LineReader(motionfile::MotionFile file, RawView& raw, Findings& findings)
        : file_(file), raw_(raw), findings_(findings) {}

    // The next line as the library reads it with `limit`; false where the
    // library stops.
    bool Next(int limit, ReadLine& out);

    // After the last line: text the library never reads, because an empty
    // line or a zero unit stopped it, or because it lies beyond the last
    // position the library reads from. The line where it stopped; 0 when
    // nothing was left unread.
    LineNumber ReportEarlyStop();

  private:
    void ReportCut(LineNumber line, bool continued, int limit, std::uint64_t inFile,
                   bool restSkipped);
    // Once a file: an 8-bit line whose bytes are UTF-8 text, which the
    // library reads a byte a character.
    void ReportUtf8(const ReadLine& line, std::uint64_t start);

    motionfile::MotionFile file_;
    RawView& raw_;
    Findings& findings_;
    std::uint64_t stop_ = 0;  // where the read that returned nothing began
    LineNumber reads_ = 0;
    bool utf8Told_ = false;
    motionfile::MotionLineBuffer buffer_;
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_LINE_READER_H
