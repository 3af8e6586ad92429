// A seam in the allocation of motion-node records, for tests that show what
// the parsers do when memory runs out. The library itself never calls these;
// like every internal name, they are not exported.
#ifndef KOLTRA2_MOTIONFILE_ALLOCATION_SEAM_H
#define KOLTRA2_MOTIONFILE_ALLOCATION_SEAM_H

namespace koltra2::motionfile::seam {

// Lets the next `successes` record allocations succeed and fails every one
// after them. A negative count lets all of them succeed, as they start.
void FailNodeAllocationsAfter(int successes);

// Records allocated and not yet freed.
int LiveMotionNodes();

}  // namespace koltra2::motionfile::seam

#endif  // KOLTRA2_MOTIONFILE_ALLOCATION_SEAM_H
