// The two motion-file parsers. Each reads an open motion file from its second
// line until ReadMotionLine returns 0, builds the node list, and leaves the
// file open. Out-parameters may be null.
#ifndef KOLTRA2_MOTIONFILE_PARSERS_H
#define KOLTRA2_MOTIONFILE_PARSERS_H

#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

// POSEDEF_V1R4. Returns 1. Returns 0 when a node record could not be
// allocated: everything built is freed and the outs receive null and 0.
int ParseMotionFileV1R4(MotionNode** head, MotionNode** last, MotionNode** current, int* count,
                        MotionFile file);

// POSEDEF_WORD_N. Returns 1, or 0 on a failed allocation as above.
int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_PARSERS_H
