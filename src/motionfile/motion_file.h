// Motion files: opening them and reading them line by line as UTF-16 text,
// whether the file is UTF-16LE (it begins with FF FE) or 8-bit ANSI text.
// The file's own position is the only reading state.
#ifndef KOLTRA2_MOTIONFILE_MOTION_FILE_H
#define KOLTRA2_MOTIONFILE_MOTION_FILE_H

#include "platform/platform.h"

namespace koltra2::motionfile {

using platform::TextUnit;
using MotionFile = platform::FileHandle;  // null for no file

inline constexpr int LINE_BUFFER_UNITS = 4096;  // line and field buffers
inline constexpr int MAX_LINE_UNITS = 4095;     // the longest limit
inline constexpr int FIRST_LINE_LIMIT = 1024;   // limit for the format line

// Opens `name` (UTF-16, or 8-bit ANSI text in its place) with a mode such as
// "r". Null when it cannot be opened.
MotionFile OpenMotionFile(const TextUnit* name, const TextUnit* mode);
// 0 when the platform closed the file, -1 when it did not.
int CloseMotionFile(MotionFile file);
// Reads the next line, at most `limit` units (1 to 4095), into `line` (room
// for limit + 1 units), without its line feed. Returns its length; 0 at the
// end of the file, for an empty line, and for a bad file or limit.
int ReadMotionLine(TextUnit* line, int limit, MotionFile file);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_MOTION_FILE_H
