// A seam in one rule of the parsers, for tests that show every reader of
// motion files takes its rules from the parsers: the most axis values a pose
// line gives. The library itself never calls it; like every internal name, it
// is not exported.
#ifndef KOLTRA2_MOTIONFILE_AXIS_SEAM_H
#define KOLTRA2_MOTIONFILE_AXIS_SEAM_H

namespace koltra2::motionfile::seam {

// From now on a POSEDEF_V1R4 pose line gives at most `v1r4` axis values and a
// POSEDEF_WORD_N one at most `wordN`. A number outside 1 to AXIS_COUNT gives
// the format's own most back.
void SetMostAxes(int v1r4, int wordN);

}  // namespace koltra2::motionfile::seam

#endif  // KOLTRA2_MOTIONFILE_AXIS_SEAM_H
