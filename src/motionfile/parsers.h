// The two motion-file parsers. Each reads an open motion file from its second
// line until ReadMotionLine returns 0, builds the node list, and leaves the
// file open. Out-parameters may be null.
#ifndef KOLTRA2_MOTIONFILE_PARSERS_H
#define KOLTRA2_MOTIONFILE_PARSERS_H

#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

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
                        MotionFile file);

// POSEDEF_WORD_N: a Pose node per _POSE line, links left as positions.
// Stores the head, the tail, the first node (the head again), the count and
// 0. Returns 1, or 0 on a failed allocation as above.
int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_PARSERS_H
