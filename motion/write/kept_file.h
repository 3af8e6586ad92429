// A motion file as the writer keeps it when a motion goes back into the
// file it was read from: the file's bytes cut into its physical lines, each
// line known by the reads of the library's parser that stand on it (the
// node they make or act on, what they do to the axis count), and what the
// library read of each node. From it the writer makes the motion's text
// with every byte of the file kept but the lines of the nodes that changed
// and the links that must: line endings, spacing, number spellings, notes,
// lines without a keyword, blank lines, and whatever follows the library's
// reading.
#ifndef KOLTRA2_MOTION_WRITE_KEPT_FILE_H
#define KOLTRA2_MOTION_WRITE_KEPT_FILE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "motion.h"
#include "motion_internal.h"
#include "parsed_file.h"

namespace koltra2::motion {

// The longest file whose lines are kept; a longer one is written whole.
inline constexpr std::uint64_t MOST_KEPT_BYTES = std::uint64_t{64} << 20;

class KeptFile {
  public:
    // Takes the bytes of the file being replaced, read once, which must be
    // what the motion was read from (its stamp). False, with the reason, when
    // they are anything else or cannot be kept (too long, no known format).
    bool Read(const std::vector<std::uint8_t>& held, const Motion& motion, std::string& why);

    enum class Made {
        Kept,     // `bytes` hold the motion, the file's lines kept
        NotKept,  // the lines cannot be kept this way; `why` says why
        Refused,  // the encoding cannot carry a line kept; `refusal` says which
    };
    // The motion's text with the file's lines kept, in `encoding`. A node
    // that changed has its last line after its _MOTION_INFO line made anew
    // (or that line, or its _POSE line); `more` raises it, by node, to all
    // its lines after the _MOTION_INFO line (1), or all its lines (2), for a
    // node the library read otherwise so.
    Made Text(const Motion& motion, TextEncoding encoding, const std::map<std::int64_t, int>& more,
              std::vector<std::uint8_t>& bytes, std::string& why, Refusal& refusal) const;

  private:
    struct SourceLine {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;             // its ending included
        std::uint64_t ending = 0;          // the ending's bytes: 0, LF or CR LF
        std::vector<std::int64_t> owners;  // the file's nodes whose reads stand on it
        std::size_t reads = 0;
        bool needsAxis = false;  // a pose read on it takes the axis count in force before it
        std::int32_t axisBefore = 0;
        bool setsAxis = false;
        std::int32_t axisAfter = 0;
        bool start = false;  // the first _STARTMOT stands on it
    };
    struct SourceNode {
        std::size_t making = 0;          // its making line
        std::vector<std::size_t> lines;  // its own lines, the making line first
        bool shared = false;             // a line of it holds another node's read too
        bool cleanInfo = false;          // its making line holds _MOTION_INFO alone, in one read
        ReadNote info;                   // the making read: the numbers its line gives
    };

    std::vector<std::uint8_t> bytes_;
    bool utf16_ = false;
    ImageFormat format_ = ImageFormat::Unknown;
    motionfile::StartPlacement placement_;
    std::uint64_t readEnd_ = 0;  // where the library stopped reading
    std::vector<SourceLine> lines_;
    std::vector<SourceNode> nodes_;  // by the node's place in the file
    Motion read_;                    // the library's reading of the file, list order
    bool crLf_ = true;               // the ending most lines have: CR LF, or LF
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_WRITE_KEPT_FILE_H
