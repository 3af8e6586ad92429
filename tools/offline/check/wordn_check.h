// POSEDEF_WORD_N files weighed line by line as the WORD_N parser's own line
// step decodes them (motionfile/line_meaning.h): a pose per _POSE line, its
// links by position, which the WORD_N compiler refuses when they name no pose.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H

#include <cstdint>
#include <vector>

#include "findings.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"

namespace koltra2::offline {

class WordNCheck {
  public:
    explicit WordNCheck(Findings& findings) : findings_(findings) {}

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // The line that makes each of the file's poses, as far as they are kept;
    // the parser puts no start node.
    std::vector<LineNumber> NodeLines() const;
    motionfile::StartPlacement Placement() const { return {}; }

  private:
    struct Node {
        LineNumber line = 0;
        std::int16_t nextIndex = 0;
        std::int16_t jumpIndex = 0;
    };

    void Pose(const ReadLine& read);

    Findings& findings_;
    TextUnit field_[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::LineState state_;
    motionfile::LineMeaning meaning_;
    // The first poses, one more than an image holds: a motion with more is
    // refused whatever follows, so the rest are only counted.
    std::vector<Node> nodes_;
    AxisSetting axes_;
};

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_WORDN_CHECK_H
