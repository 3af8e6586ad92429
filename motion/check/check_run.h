// The checker as the motion library's own calls use it: on a file whose verdict from
// the library is already known, so that a check, a load's check and a
// compile's refusal need one compile between them.
#ifndef KOLTRA2_MOTION_CHECK_CHECK_RUN_H
#define KOLTRA2_MOTION_CHECK_CHECK_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "compile/compilers.h"
#include "findings.h"
#include "motionfile/line_meaning.h"
#include "offline.h"
#include "profile/axis_profile.h"

namespace koltra2::motion {

struct CheckRun {
    CheckReport report;
    Refusal refusal;                // the refusal on the earliest line
    std::size_t otherRefusals = 0;  // the refusals on later lines
    // Why the first line may not have read as a format line: the file's first
    // bytes in another encoding. Empty when they show none, or when the line
    // reads as one.
    std::string encodingHint;
    // What the format's line step made of the file: the line that makes each
    // node (the first MAX_MOTION_NODES + 1), and where the parser puts the
    // start node.
    std::vector<LineNumber> nodeLines;
    motionfile::StartPlacement placement;
};

// Checks the named file, which the library's compile gave `libraryResult`,
// its poses held to the profile when one was found; a profile that was there
// and could not be read is an error of its own.
CheckRun CheckFile(const std::u16string& fileName, int libraryResult,
                   const ProfileRead* profile = nullptr);
// The same of the bytes a file held (never KOLTRA2_ERR_FILE: they were read).
CheckRun CheckBytes(const std::vector<std::uint8_t>& bytes, int libraryResult,
                    const ProfileRead* profile = nullptr);

// Why the library refuses a file whose compile gave motion.result (not
// KOLTRA2_OK), in the words of someone who wrote it: motion.reason, and
// motion.refusalLine where the checker can tell the line. `error` is why
// compiling refused the list, None when the parse refused the file.
void ExplainRefusal(OfflineMotion& motion, compile::CompileError error,
                    const std::u16string& fileName, const CheckRun& check);

// What the first line needs to name a format, for a refusal's reason after
// "the first line names no known format: ".
std::string FormatLineNeeds();

// Why the library cannot open the named file, told from its status: "the
// file name is empty", or "the file cannot be opened" and, where the status
// tells, why.
std::string CannotOpenReason(const std::u16string& fileName);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_CHECK_RUN_H
