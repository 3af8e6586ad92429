// The two motion-file parsers. Each reads an open motion file from its second
// line until ReadMotionLine returns 0, builds the node list, and leaves the
// file open. Out-parameters may be null.
//
// Reading also stops after the line that makes node MAX_MOTION_NODES + 1:
// no image holds that many, and a parser only ever adds nodes, so such a
// list is refused whatever the rest of the file says. The list then ends
// with that node, and the count (default start node included) is the
// count of that list, not of the file.
#ifndef KOLTRA2_MOTIONFILE_PARSERS_H
#define KOLTRA2_MOTIONFILE_PARSERS_H

#include <string_view>

#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

// Told what a parser reads, line by line, and how its list ends, for the
// tools that show what the library made of each line. The library's own
// parses have none; a parse with one reads the same lines and builds the same
// list.
class ParseObserver {
  public:
    // A line read and taken: `text` is the line as read, `offset` the file
    // position its read began at, `node` the record it made or belongs to
    // (meaning.node; null for none). All are valid during the call only, and
    // a record may yet change: lines after it act on it, and the V1R4 parser
    // moves the start node's contents after the last line.
    virtual void Line(std::u16string_view text, std::uint32_t offset, const LineMeaning& meaning,
                      const MotionNode* node) = 0;

    // After the last line of a parse that succeeds.
    struct End {
        const MotionNode* head = nullptr;  // the list as the parser hands it over
        int count = 0;                     // its nodes, a default start node included
        StartPlacement placement;
        // True when reading stopped at the first node past the most an
        // image holds.
        bool stopped = false;
        LineState state;  // as the last line read left it
        // The file position at which reading stopped: that of the read that
        // gave no line, or, when it stopped at the node past the most, the
        // position after that node's line.
        std::uint32_t stopOffset = 0;
    };
    virtual void Finished(const End& end) = 0;

  protected:
    ~ParseObserver() = default;
};

// Each parser builds its list from the meanings its line step gives
// (line_meaning.h).
//
// POSEDEF_V1R4: a node per _MOTION_INFO line, its kind and payload from the
// lines after it. Links are resolved on the file's positions, then the list
// is given a start node at its head: a default one in front when the file has
// no _STARTMOT line for a node, or the contents of the first start node
// exchanged with the head's. Stores the head, the record of the last
// _MOTION_INFO line (null when there is none), the current node (the same
// record) and the node count, default start node included. Returns 1, or 0
// when a node record could not be allocated: what was built is freed and
// the outs receive null and 0.
int ParseMotionFileV1R4(MotionNode** head, MotionNode** last, MotionNode** current, int* count,
                        MotionFile file, ParseObserver* observer = nullptr);

// POSEDEF_WORD_N: a Pose node per _POSE line, links left as positions.
// Stores the head, the tail, the first node (the head again), the count and
// 0. Returns 1, or 0 on a failed allocation as above.
int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file, ParseObserver* observer = nullptr);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_PARSERS_H
