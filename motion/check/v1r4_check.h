// POSEDEF_V1R4 files weighed line by line as the V1R4 parser's own line step
// decodes them (motionfile/line_meaning.h): the step says which keywords of a
// line act, the node it makes or belongs to, and what its fields store; the
// checker says what of it an author almost surely did not mean.
#ifndef KOLTRA2_MOTION_CHECK_V1R4_CHECK_H
#define KOLTRA2_MOTION_CHECK_V1R4_CHECK_H

#include <cstdint>

#include "findings.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"

namespace koltra2::motion {

// What the checker keeps of a node.
struct V1R4Node : CheckedNode {
    motionfile::NodeKind kind = motionfile::NodeKind::Pose;
    LineNumber poseLine = 0;  // its last _POSE line, 0 for none
    // Held to an axis profile: the values its pose lines stored, and the
    // line that stored each (0 for none); empty without a profile.
    std::vector<std::uint16_t> values;
    std::vector<LineNumber> valueLines;
};

class V1R4Check : public FormatCheck<V1R4Node> {
  public:
    using FormatCheck::FormatCheck;

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // Where the parser puts the start node.
    motionfile::StartPlacement Placement() const { return motionfile::PlaceV1R4Start(state_); }

  private:
    using Node = V1R4Node;

    void MotionInfo(const ReadLine& read);
    void ThreeNumbers(const ReadLine& read, motionfile::Keyword keyword, const char* first,
                      Width w1, const char* second, Width w2, const char* third, Width w3);
    void Pose(const ReadLine& read);
    Node& Current();
    void CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                   const char* consequence);
    void StartNotFirst();
    void Unreachable();
    void Limits();

    Node beyond_;  // the current node, once past those kept
    LineNumber startLine_ = 0;
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_V1R4_CHECK_H
