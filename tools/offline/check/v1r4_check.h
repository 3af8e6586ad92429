// POSEDEF_V1R4 files weighed line by line as the V1R4 parser's own line step
// decodes them (motionfile/line_meaning.h): the step says which keywords of a
// line act, the node it makes or belongs to, and what its fields store; the
// checker says what of it an author almost surely did not mean.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H

#include <cstdint>
#include <vector>

#include "findings.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"

namespace koltra2::offline {

class V1R4Check {
  public:
    explicit V1R4Check(Findings& findings) : findings_(findings) {}

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // The line that makes each of the file's nodes, as far as they are kept,
    // and where the parser puts the start node.
    std::vector<LineNumber> NodeLines() const;
    motionfile::StartPlacement Placement() const { return motionfile::PlaceV1R4Start(state_); }

  private:
    // What the checker keeps of a node.
    struct Node {
        LineNumber line = 0;
        std::int16_t nextIndex = 0;
        std::int16_t jumpIndex = 0;
        motionfile::NodeKind kind = motionfile::NodeKind::Pose;
        LineNumber poseLine = 0;  // its last _POSE line, 0 for none
    };

    void NoKeyword(const ReadLine& read);
    void MotionInfo(const ReadLine& read);
    void ThreeNumbers(const ReadLine& read, motionfile::Keyword keyword, const char* first,
                      Width w1, const char* second, Width w2, const char* third, Width w3);
    void Pose(const ReadLine& read);
    Node& Current();
    void CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                   const char* consequence);
    void StartNotFirst();

    Findings& findings_;
    TextUnit field_[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::LineState state_;
    motionfile::LineMeaning meaning_;
    // The first nodes, one more than an image holds: a motion with more is
    // refused whatever follows, so the rest are only counted.
    std::vector<Node> nodes_;
    Node beyond_;  // the current node, once past those kept
    AxisSetting axes_;
    LineNumber startLine_ = 0;
};

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H
