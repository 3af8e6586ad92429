// POSEDEF_WORD_N files weighed line by line as the WORD_N parser's own line
// step decodes them (motionfile/line_meaning.h): a pose per _POSE line, its
// links by position, which the WORD_N compiler refuses when they name no pose.
#ifndef KOLTRA2_MOTION_CHECK_WORDN_CHECK_H
#define KOLTRA2_MOTION_CHECK_WORDN_CHECK_H

#include "findings.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"

namespace koltra2::motion {

class WordNCheck : public FormatCheck<CheckedNode> {
  public:
    using FormatCheck::FormatCheck;

    void Line(const ReadLine& read);
    // After the last line: what the whole motion shows.
    void Finish();
    // The parser puts no start node.
    motionfile::StartPlacement Placement() const { return {}; }

  private:
    void Pose(const ReadLine& read);
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_WORDN_CHECK_H
