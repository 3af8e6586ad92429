// POSEDEF_V1R4 files weighed line by line as the V1R4 parser takes them
// (src/motionfile/v1r4_parser.cpp): a node per _MOTION_INFO line, its kind
// and payload from the lines after it, links by position, one start node.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H

#include <cstdint>
#include <vector>

#include "findings.h"
#include "motionfile/motion_graph.h"

namespace koltra2::offline {

class V1R4Check {
  public:
    explicit V1R4Check(Findings& findings) : findings_(findings) {}

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // For each node of the parsed list, node 0 first, the axes its pose
    // enables (0 for a node that is no pose or that no _POSE line reached);
    // empty for a list the library refuses for its length.
    std::vector<int> ListAxes() const;

  private:
    // What the checker keeps of a node.
    struct Node {
        LineNumber line = 0;
        std::int16_t nextIndex = 0;
        std::int16_t jumpIndex = 0;
        motionfile::NodeKind kind = motionfile::NodeKind::Pose;
        LineNumber poseLine = 0;  // its last _POSE line, 0 for none
        int axes = 0;             // the most axes its _POSE lines enable
    };

    void NoKeyword(const ReadLine& read);
    void MotionInfo(const ReadLine& read);
    void ThreeNumbers(const ReadLine& read, std::u16string_view keyword, const char* first,
                      Width w1, const char* second, Width w2, const char* third, Width w3);
    void Pose(const ReadLine& read);
    void SetKind(motionfile::NodeKind kind, LineNumber line);
    Node& Current();
    void CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                   const char* consequence);
    void StartNotFirst();

    Findings& findings_;
    // The first nodes, one more than an image holds: a motion with more is
    // refused whatever follows, so the rest are only counted.
    std::vector<Node> nodes_;
    Node beyond_;             // the current node, once past those kept
    std::int64_t count_ = 0;  // every node of the file
    AxisSetting axes_;
    std::int64_t current_ = -1;
    std::int64_t startNode_ = -1;
    LineNumber startLine_ = 0;
    bool startTurnedReported_ = false;
};

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_V1R4_CHECK_H
