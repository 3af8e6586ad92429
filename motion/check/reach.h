// Which nodes a motion ever runs: those that some chain of links from node
// 0, where the board begins, reaches. The checker asks it of the links the
// library resolves from a file's lines, and the view of the links of a
// motion; both follow every link, next, loop and condition alike, as the
// board may take any of them.
#ifndef KOLTRA2_MOTION_CHECK_REACH_H
#define KOLTRA2_MOTION_CHECK_REACH_H

#include <cstdint>
#include <vector>

namespace koltra2::motion {

// `leads[k]` holds the nodes node k leads to; a number that names no node
// leads nowhere. By node: true where a chain of links from node 0 arrives.
std::vector<bool> ReachedFromHead(const std::vector<std::vector<std::int64_t>>& leads);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_REACH_H
