// A folder below another, opened from the other's descriptor without a
// symbolic link followed on the way: openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it, which resolves the whole
// path at once; else part by part, each opened O_NOFOLLOW from the one
// before. Folder::OpenBelow's step, apart so that a test runs both ways.
#ifndef KOLTRA2_UTIL_POSIX_OPEN_BELOW_H
#define KOLTRA2_UTIL_POSIX_OPEN_BELOW_H

#include <string>

namespace koltra2::util {

// The descriptor of the folder `relative` ('/' between its parts, none
// empty, "." or "..") names below `folder`, or -errno: ELOOP for a link on
// the way, ENOTDIR for a part that is no folder, ENOENT, EACCES, ...
// `beneathCall` false walks part by part even where openat2 is there.
int OpenFolderBelow(int folder, const std::string& relative, bool beneathCall);

}  // namespace koltra2::util

#endif  // KOLTRA2_UTIL_POSIX_OPEN_BELOW_H
