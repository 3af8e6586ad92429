// The checker as the helper's own calls use it: on a file whose verdict from
// the library is already known, so that a check, a load's check and a
// compile's refusal need one compile between them.
#ifndef KOLTRA2_TOOLS_OFFLINE_CHECK_CHECK_RUN_H
#define KOLTRA2_TOOLS_OFFLINE_CHECK_CHECK_RUN_H

#include <string>
#include <vector>

#include "findings.h"
#include "offline.h"

namespace koltra2::offline {

struct CheckRun {
    tools::CheckReport report;
    Findings::Refusal refusal;  // the refusal on the earliest line
    // Why the first line may not have read as a format line: the file's first
    // bytes in another encoding. Empty when they show none, or when the line
    // reads as one.
    std::string encodingHint;
};

// Checks the named file, which the library's compile gave `libraryResult`.
CheckRun CheckFile(const std::u16string& fileName, int libraryResult);

// For each node of the list the library parses from the named file, node 0
// first, the axes its pose enables (V1R4Check::ListAxes, WordNCheck::ListAxes);
// empty when the file names no format or holds more nodes than an image.
std::vector<int> ListAxesOf(const std::u16string& fileName);

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_CHECK_CHECK_RUN_H
