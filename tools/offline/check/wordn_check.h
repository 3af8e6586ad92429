// POSEDEF_WORD_N files weighed line by line as the WORD_N parser takes them
// (src/motionfile/wordn_parser.cpp): a pose per _POSE line, its links by
// position, which the WORD_N compiler refuses when they name no pose.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H

#include <cstdint>
#include <vector>

#include "findings.h"

namespace koltra2::offline {

class WordNCheck {
  public:
    explicit WordNCheck(Findings& findings) : findings_(findings) {}

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // For each pose, pose 0 first, the axes it enables; empty for a list the
    // library refuses for its length.
    std::vector<int> ListAxes() const;

  private:
    struct Node {
        LineNumber line = 0;
        std::int16_t nextIndex = 0;
        std::int16_t jumpIndex = 0;
        int axes = 0;  // the axes its line enables
    };

    void Pose(const ReadLine& read);

    Findings& findings_;
    // The first poses, one more than an image holds: a motion with more is
    // refused whatever follows, so the rest are only counted.
    std::vector<Node> nodes_;
    std::int64_t count_ = 0;  // every pose of the file
    AxisSetting axes_;
};

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H
