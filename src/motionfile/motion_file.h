// Motion files: opening them and reading them line by line as UTF-16 text,
// whether the file is UTF-16LE (it begins with FF FE) or 8-bit ANSI text.
// The file's position is the only reading state: any holder of the file goes
// on reading where the last read stopped.
#ifndef KOLTRA2_MOTIONFILE_MOTION_FILE_H
#define KOLTRA2_MOTIONFILE_MOTION_FILE_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::motionfile {

using platform::TextUnit;

// An open motion file: the platform's file, its position, and a window of
// the bytes that the reads before brought in (motion_file.cpp says how they
// are kept). Null for no file.
struct MotionFileRecord;
using MotionFile = MotionFileRecord*;

inline constexpr int LINE_BUFFER_UNITS = 4096;  // line and field buffers
inline constexpr int MAX_LINE_UNITS = 4095;     // the longest limit
inline constexpr int FIRST_LINE_LIMIT = 1024;   // limit for the format line
// Each read takes at most this many bytes from the position: an ANSI line
// longer than that goes on in the next read.
inline constexpr std::uint32_t READ_BLOCK_BYTES = 8190;
// The longest file name OpenMotionFile takes, in code units.
inline constexpr int MAX_NAME_UNITS = 519;
// The last position at which ReadMotionLine begins a line: positions are
// handed to the platform as signed 32-bit distances, so the file ends here
// for the reader.
inline constexpr std::uint32_t LAST_LINE_START = 0x7FFFFFFF;

// Opens `name`, zero-terminated UTF-16, with a mode string. The mode is
// folded to lower case and must begin with 'r' (open an existing file) or
// 'w' (create it or empty it, then write the mark FF FE so that it begins as
// UTF-16LE); '+' anywhere adds the other access, 'b' anywhere is refused, and
// every other unit is ignored ("rt" and "R" are "r"). A caller may pass
// zero-terminated 8-bit ANSI text in place of UTF-16: when a read mode opens
// no file by the UTF-16 reading (or that reading has more than MAX_NAME_UNITS),
// and the name's first two bytes are both non-zero, `name` is read once more
// as 8-bit text and tried a second time. A UTF-16 name whose first character
// is below 0x100 has a zero second byte and is never tried so: as bytes it
// would name the file of its first character alone.
// Null when the file cannot be opened, when `name` or `mode` is null, when
// neither reading of the name fits MAX_NAME_UNITS, and when the mode has more
// than 63.
// No byte after the name's first zero byte is read where it could fault or
// lie beyond the caller's memory: such bytes are read only through the
// platform's reported read, and memory that cannot be read ends the name.
MotionFile OpenMotionFile(const TextUnit* name, const TextUnit* mode);
// Opens `size` bytes in memory as a motion file holds them, for a reader that
// has read a file once and parses and checks it from its bytes: every line,
// cut and position is the one ReadMotionLine gives of a file of these bytes.
// The bytes are the caller's and must outlast the file; those beyond the last
// block a line may start (LAST_LINE_START) are never read. Such a file has no
// platform file beneath: MotionFileHandle gives null. Null when `bytes` is
// null with a size, or memory for the file cannot be had.
MotionFile OpenMotionBytes(const std::uint8_t* bytes, std::size_t size);
// True when the name's first code unit is zero (an empty name), read as
// OpenMotionFile reads names: its first byte, and its second only when the
// first is zero, through the reported read (an empty 8-bit name is a single
// zero byte). A null name is empty.
bool MotionFileNameEmpty(const TextUnit* name);
// 0 when the platform closed the file, -1 when it did not (or `file` is null).
int CloseMotionFile(MotionFile file);
// Reads the line at the file's position and moves the position to the next
// line; the encoding is taken from the file's first two bytes. Each line is
// taken from the block of 8190 bytes at its position, as though that block
// were read anew for it; the bytes come from a window of the file that the
// reads before brought in, so a line costs what its own length does.
// `line` (room for limit + 1 units) gets its first `limit` units cleared and
// then the line, without its line feed, cut to `limit` units (1 to 4095),
// and a zero unit. Returns the line's length: 0 at the end of the file, for
// an empty line, and for a line whose first unit or byte is zero. A null
// file or line, a limit outside 1 to 4095, or a position past LAST_LINE_START
// returns 0 and touches neither the line nor the position.
int ReadMotionLine(TextUnit* line, int limit, MotionFile file);
// A line buffer kept by one reader for the whole of a file. It remembers how
// far the lines read into it reached, beyond which it holds only zeros, so
// that a read clears no more than the last line wrote: a line then costs its
// own length, not the limit's. After each read the buffer holds what
// ReadMotionLine would leave in it, as long as only these reads write it.
struct MotionLineBuffer {
    TextUnit units[LINE_BUFFER_UNITS] = {};
    int written = 0;  // units from here on are zero
};
int ReadMotionLine(MotionLineBuffer& line, int limit, MotionFile file);
// The file's position: the byte offset at which the next ReadMotionLine
// begins. FILE_POSITION_INVALID for a null file.
std::uint32_t MotionFilePosition(MotionFile file);
// The platform's file beneath, for a holder that moves the position or
// writes itself; null for a null file and for bytes in memory, whose
// position only the reads move. The next ReadMotionLine reads from
// wherever the position then stands, from the file itself, not from bytes
// read before: take the handle anew for each such use.
platform::FileHandle MotionFileHandle(MotionFile file);
// Moves the position to `position` bytes from the start, as a holder of the
// handle would with the platform's seek, for a file and for bytes in memory
// alike: the next ReadMotionLine begins there.
void SetMotionFilePosition(MotionFile file, std::uint32_t position);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_MOTION_FILE_H
