#include "motionfile/motion_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace koltra2::motionfile {
namespace {

using platform::SeekOrigin;

constexpr int NAME_UNITS = MAX_NAME_UNITS + 1;  // the name and a terminator
constexpr int MODE_UNITS = 64;                  // 63 units of mode and a terminator
// A line is read from at most READ_BYTES bytes at its position: the block
// that the reading rules take the line from. Beyond the bytes the file has,
// the block reads as zero bytes.
constexpr std::uint32_t READ_BYTES = READ_BLOCK_BYTES;
// The window holds the bytes of several blocks, so the lines of a file are
// served from one read of it rather than a read of a block each.
constexpr std::uint32_t WINDOW_BYTES = 32768;
static_assert(WINDOW_BYTES >= 2 * READ_BYTES);
// An ANSI line of `limit` units comes from at most this many bytes per unit.
constexpr int ANSI_BYTES_PER_UNIT = platform::ANSI_CHARACTER_BYTES_MOST;
// The working text of an ANSI line: every byte of a block converted.
constexpr int TEXT_UNITS = READ_BYTES;
// Positions are handed to the platform as signed 32-bit distances from the
// start of the file.
constexpr std::uint32_t LAST_REACHABLE_POSITION = LAST_LINE_START;

// Takes the UTF-16 reading of `name` into `out` when it fits, terminator
// included. The caller may have passed 8-bit text in its place, whose last
// byte is its first zero byte: the bytes up to that one are the caller's and
// are read as they are, one at a time (the name need not be aligned for
// 16-bit reads). Any byte after it may lie beyond the caller's memory, so it
// is read only through the platform's reported read: memory that cannot be
// read ends the name where it begins, as a zero unit would.
bool ReadUtf16Name(const TextUnit* name, TextUnit (&out)[NAME_UNITS]) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    constexpr std::size_t wanted = sizeof(TextUnit) * NAME_UNITS;
    unsigned char copy[wanted];
    std::size_t known = 0;
    while (known < wanted) {
        copy[known] = bytes[known];
        ++known;
        if (copy[known - 1] == 0) {
            break;
        }
    }
    if (known < wanted) {
        known += platform::ReadMemoryReported(bytes + known, copy + known, wanted - known);
    }
    for (std::size_t i = 0; i < NAME_UNITS; ++i) {
        const TextUnit unit =
            2 * i + 1 < known ? static_cast<TextUnit>(copy[2 * i] | (copy[2 * i + 1] << 8)) : 0;
        out[i] = unit;
        if (unit == 0) {
            return true;
        }
    }
    return false;
}

struct OpenRequest {
    std::uint32_t access;
    std::uint32_t disposition;
    bool writesMark;
};

// Reads a folded mode. The first unit says read or write, '+' adds the other
// access, 'b' is refused, everything else is ignored (so "rt" is "r").
bool ReadMode(const TextUnit* mode, OpenRequest& request) {
    const bool write = mode[0] == u'w';
    if (!write && mode[0] != u'r') {
        return false;
    }
    bool both = false;
    for (const TextUnit* unit = mode; *unit != 0; ++unit) {
        if (*unit == u'b') {
            return false;
        }
        both = both || *unit == u'+';
    }
    if (both) {
        request.access = platform::FILE_ACCESS_READ | platform::FILE_ACCESS_WRITE;
    } else {
        request.access = write ? platform::FILE_ACCESS_WRITE : platform::FILE_ACCESS_READ;
    }
    request.disposition = write ? platform::FILE_CREATE_ALWAYS : platform::FILE_OPEN_EXISTING;
    // A new file begins as UTF-16LE. r+ opens an existing file whose first
    // two bytes must not be overwritten.
    request.writesMark = write;
    return true;
}

platform::FileHandle OpenWith(const TextUnit* name, const OpenRequest& request) {
    platform::FileHandle file =
        platform::OpenFile(name, request.access, platform::FILE_SHARE_READ_ONLY,
                           request.disposition, platform::FILE_ATTRIBUTES_NORMAL);
    if (file != nullptr && request.writesMark) {
        // A mark that could not be written is not looked at: the file is
        // open all the same.
        const std::uint8_t mark[2] = {0xFF, 0xFE};
        platform::WriteFile(file, mark, 2);
    }
    return file;
}

}  // namespace

// An open motion file. Between the reads of a run, the file's position is
// kept here rather than in the platform's file, and the lines come from the
// window: the bytes of the file from windowStart on, as one read brought them
// in. A line thus costs no system call but the window's refills, one for
// every 24 KiB or more of lines. The run ends when the handle is handed out
// (MotionFileHandle), since its holder may move the position or write: the
// platform's position is put in step first, and the next read takes it over
// and starts anew from the file, the encoding too. Within a run the bytes are
// the file's, since nothing else writes the file while it is open for
// reading (Windows opens it to others for reading only).
// Bytes in memory (OpenMotionBytes) stand in for the window, all of them at
// once: the run never ends, since no handle is handed out, and no read
// refills it.
struct MotionFileRecord {
    platform::FileHandle handle;  // null for bytes in memory
    const std::uint8_t* memory;   // the bytes in memory; null for a file
    // True from the open and from each hand-out of the handle until the next
    // read: the platform's position is the file's, and no run is under way.
    bool platformHoldsPosition;
    std::uint32_t position;     // the file's position during a run
    bool utf16;                 // from the file's first two bytes, for this run
    std::uint32_t windowStart;  // file position of window[0]
    std::uint32_t windowBytes;
    bool windowHoldsEnd;  // the read stopped short: the file ends after it
    std::uint8_t window[WINDOW_BYTES];
};

MotionFile OpenMotionFile(const TextUnit* name, const TextUnit* mode) {
    if (name == nullptr || mode == nullptr) {
        return nullptr;
    }
    TextUnit modeBuffer[MODE_UNITS] = {};
    for (int i = 0;; ++i) {
        if (i == MODE_UNITS) {
            return nullptr;
        }
        const TextUnit unit = mode[i];
        modeBuffer[i] = (unit >= u'A' && unit <= u'Z') ? static_cast<TextUnit>(unit + 32) : unit;
        if (unit == 0) {
            break;
        }
    }
    OpenRequest request{};
    if (!ReadMode(modeBuffer, request)) {
        return nullptr;
    }
    // A name too long for the buffer as UTF-16 may still be short 8-bit text
    // followed in memory by other bytes: it gets the second attempt.
    TextUnit nameBuffer[NAME_UNITS] = {};
    platform::FileHandle handle = nullptr;
    if (ReadUtf16Name(name, nameBuffer)) {
        handle = OpenWith(nameBuffer, request);
    }
    // The caller may have passed 8-bit ANSI text in place of UTF-16. Read
    // modes only: for the write modes that reading names another file, which
    // would be created or emptied. And only when the first two bytes are both
    // non-zero, an 8-bit name of at least two characters: read as bytes, a
    // UTF-16 name whose first character lies below 0x100 ends after that
    // character, and would open a file of that one-character name in its
    // place (a missing "missing-motion.txt" would load "m"). The second byte
    // is read only when the first is not zero, so it lies within 8-bit text.
    const auto* nameBytes = reinterpret_cast<const unsigned char*>(name);
    const bool eightBitName = nameBytes[0] != 0 && nameBytes[1] != 0;
    if (handle == nullptr && eightBitName && request.disposition == platform::FILE_OPEN_EXISTING) {
        std::memset(nameBuffer, 0, sizeof nameBuffer);
        if (platform::AnsiToUtf16(reinterpret_cast<const char*>(name), nameBuffer, NAME_UNITS) !=
            0) {
            handle = OpenWith(nameBuffer, request);
        }
    }
    if (handle == nullptr) {
        return nullptr;
    }
    auto* file = static_cast<MotionFileRecord*>(std::calloc(1, sizeof(MotionFileRecord)));
    if (file == nullptr) {
        platform::CloseFile(handle);
        return nullptr;
    }
    file->handle = handle;
    file->platformHoldsPosition = true;
    return file;
}

MotionFile OpenMotionBytes(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr && size != 0) {
        return nullptr;
    }
    auto* file = static_cast<MotionFileRecord*>(std::calloc(1, sizeof(MotionFileRecord)));
    if (file == nullptr) {
        return nullptr;
    }
    // No line starts past LAST_REACHABLE_POSITION, and none reads more than
    // a block from its start.
    constexpr std::size_t READ_REACH = std::size_t{LAST_REACHABLE_POSITION} + READ_BYTES;
    static const std::uint8_t NONE[1] = {};
    file->memory = bytes != nullptr ? bytes : NONE;
    file->windowBytes = static_cast<std::uint32_t>(size < READ_REACH ? size : READ_REACH);
    file->windowHoldsEnd = true;
    file->utf16 = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    return file;
}

bool MotionFileNameEmpty(const TextUnit* name) {
    if (name == nullptr) {
        return true;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    if (bytes[0] != 0) {
        return false;
    }
    unsigned char second = 0;
    platform::ReadMemoryReported(bytes + 1, &second, 1);
    return second == 0;
}

int CloseMotionFile(MotionFile file) {
    if (file == nullptr) {
        return -1;
    }
    const bool closed = file->memory != nullptr || platform::CloseFile(file->handle);
    std::free(file);
    return closed ? 0 : -1;
}

namespace {

// Puts the platform's position at `position`, which may lie a little beyond
// the reach of one signed distance from the start.
void PutPlatformPosition(platform::FileHandle handle, std::uint32_t position) {
    if (position <= LAST_REACHABLE_POSITION) {
        platform::SetFilePosition(handle, static_cast<std::int32_t>(position), SeekOrigin::Begin);
        return;
    }
    platform::SetFilePosition(handle, static_cast<std::int32_t>(LAST_REACHABLE_POSITION),
                              SeekOrigin::Begin);
    platform::SetFilePosition(handle, static_cast<std::int32_t>(position - LAST_REACHABLE_POSITION),
                              SeekOrigin::Current);
}

}  // namespace

std::uint32_t MotionFilePosition(MotionFile file) {
    if (file == nullptr) {
        return platform::FILE_POSITION_INVALID;
    }
    if (file->platformHoldsPosition) {
        return platform::SetFilePosition(file->handle, 0, SeekOrigin::Current);
    }
    return file->position;
}

platform::FileHandle MotionFileHandle(MotionFile file) {
    if (file == nullptr || file->memory != nullptr) {
        return nullptr;
    }
    // Whoever takes the handle may move the position or write: the run ends,
    // with the platform's position where the file's stands.
    if (!file->platformHoldsPosition) {
        PutPlatformPosition(file->handle, file->position);
        file->platformHoldsPosition = true;
    }
    return file->handle;
}

void SetMotionFilePosition(MotionFile file, std::uint32_t position) {
    if (file == nullptr) {
        return;
    }
    if (file->memory != nullptr) {
        file->position = position;
        return;
    }
    platform::SetFilePosition(MotionFileHandle(file), static_cast<std::int32_t>(position),
                              SeekOrigin::Begin);
}

namespace {

// Starts a run of reads at the platform's position: the encoding is decided
// from the file's first two bytes, and nothing read before is used.
void StartRun(MotionFileRecord& file) {
    file.position = platform::SetFilePosition(file.handle, 0, SeekOrigin::Current);
    file.platformHoldsPosition = false;
    std::uint8_t head[2] = {};
    platform::SetFilePosition(file.handle, 0, SeekOrigin::Begin);
    file.utf16 =
        platform::ReadFile(file.handle, head, 2) == 2 && head[0] == 0xFF && head[1] == 0xFE;
    file.windowStart = 0;
    file.windowBytes = 0;
    file.windowHoldsEnd = false;
}

// The bytes of the block at `start`, as many of them as the file has: from
// the window, which is read anew from `start` when it does not hold them.
// Returns the number of bytes (at most READ_BYTES) and points `bytes` at them.
std::uint32_t BlockAt(MotionFileRecord& file, std::uint32_t start, const std::uint8_t*& bytes) {
    // The window serves the block when it holds all of it, or all the file
    // has of it. Positions stay below 2 GiB here, so the sums cannot wrap.
    const std::uint32_t windowEnd = file.windowStart + file.windowBytes;
    const bool held =
        start >= file.windowStart && (file.windowHoldsEnd || start + READ_BYTES <= windowEnd);
    if (!held) {
        platform::SetFilePosition(file.handle, static_cast<std::int32_t>(start), SeekOrigin::Begin);
        file.windowStart = start;
        file.windowBytes = platform::ReadFile(file.handle, file.window, WINDOW_BYTES);
        // A read that stops short has met the end of the file (or a failure,
        // which reads as the end, as it would for a block).
        file.windowHoldsEnd = file.windowBytes < WINDOW_BYTES;
    }
    const std::uint8_t* const window = file.memory != nullptr ? file.memory : file.window;
    const std::uint32_t end = file.windowStart + file.windowBytes;
    if (start >= end) {
        bytes = window;
        return 0;
    }
    bytes = window + (start - file.windowStart);
    return end - start < READ_BYTES ? end - start : READ_BYTES;
}

// A UTF-16 line from the block: units up to the first zero unit or line
// feed, at most `limit`. A block that begins with FF FE loses them first
// (`markBytes` becomes 2); at the start of the file that is the mark. An odd
// last byte is the low half of a unit whose high half is zero, as the block
// reads beyond the file's bytes.
int TakeUtf16Line(const std::uint8_t* bytes, std::uint32_t got, int limit, TextUnit* line,
                  std::uint32_t& markBytes) {
    markBytes = got >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    const std::uint8_t* units = bytes + markBytes;
    const std::uint32_t unitBytes = got - markBytes;
    const auto whole = static_cast<int>(unitBytes / 2);
    int length = 0;
    for (; length < limit && length < whole; ++length) {
        const auto unit = static_cast<TextUnit>(units[2 * length] | (units[2 * length + 1] << 8));
        if (unit == 0 || unit == 0x000A) {
            return length;
        }
        line[length] = unit;
    }
    if (length < limit && length == whole && unitBytes % 2 != 0) {
        const TextUnit unit = units[2 * length];
        if (unit != 0 && unit != 0x000A) {
            line[length++] = unit;
        }
    }
    return length;
}

// The bytes of an ANSI line: those before the block's first line feed or
// zero byte, or all of them.
std::uint32_t AnsiLineBytes(const std::uint8_t* bytes, std::uint32_t got) {
    const void* feed = std::memchr(bytes, 0x0A, got);
    const std::uint32_t untilFeed =
        feed != nullptr ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(feed) - bytes)
                        : got;
    const void* zero = std::memchr(bytes, 0, untilFeed);
    return zero != nullptr
               ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - bytes)
               : untilFeed;
}

// An ANSI line of `lineBytes` bytes, cut at `limit` units. Only as many bytes
// are converted as `limit` units can come from: what lies beyond them never
// reaches the line.
int TakeAnsiLine(const std::uint8_t* bytes, std::uint32_t lineBytes, int limit, TextUnit* line) {
    const auto reach = static_cast<std::uint32_t>(limit) * ANSI_BYTES_PER_UNIT;
    const std::uint32_t count = lineBytes < reach ? lineBytes : reach;
    if (count == 0) {
        return 0;
    }
    TextUnit text[TEXT_UNITS];
    const int units = platform::AnsiBytesToUtf16(reinterpret_cast<const char*>(bytes),
                                                 static_cast<int>(count), text, TEXT_UNITS);
    int length = 0;
    for (; length < limit && length < units; ++length) {
        if (text[length] == 0 || text[length] == 0x000A) {
            break;
        }
        line[length] = text[length];
    }
    return length;
}

// Reads a line into `line` after clearing its first `cleared` units, at
// most `limit`; -1 when nothing was read and nothing touched.
int ReadLineOver(TextUnit* line, int limit, MotionFile file, int cleared) {
    if (file == nullptr || line == nullptr || limit < 1 || limit > MAX_LINE_UNITS) {
        return -1;
    }
    if (file->platformHoldsPosition) {
        StartRun(*file);
    }
    const std::uint32_t start = file->position;
    if (start > LAST_REACHABLE_POSITION) {
        // Beyond 2 GiB (or the position is unknown): the position could not be
        // set back, so the file ends here for the reader.
        return -1;
    }
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t got = BlockAt(*file, start, bytes);

    std::memset(line, 0,
                static_cast<std::size_t>(cleared < limit ? cleared : limit) * sizeof(TextUnit));
    // Past the line and one more unit or byte: the line feed, the unit cut
    // at the limit, or the end of the text. An ANSI line cut at the limit is
    // skipped up to its line feed.
    int length;
    std::uint32_t after;
    if (file->utf16) {
        std::uint32_t markBytes = 0;
        length = TakeUtf16Line(bytes, got, limit, line, markBytes);
        after = start + markBytes + 2u * static_cast<std::uint32_t>(length) + 2u;
    } else {
        const std::uint32_t lineBytes = AnsiLineBytes(bytes, got);
        length = TakeAnsiLine(bytes, lineBytes, limit, line);
        after = start + lineBytes + 1u;
    }
    line[length] = 0;
    file->position = after;
    return length;
}

}  // namespace

int ReadMotionLine(TextUnit* line, int limit, MotionFile file) {
    const int length = ReadLineOver(line, limit, file, limit);
    return length < 0 ? 0 : length;
}

int ReadMotionLine(MotionLineBuffer& line, int limit, MotionFile file) {
    // Beyond `written` the buffer holds zeros already; a line written past
    // this read's limit keeps the units the limit leaves alone.
    const int length = ReadLineOver(line.units, limit, file, line.written);
    if (length < 0) {
        return 0;
    }
    line.written = line.written > limit ? line.written : length;
    return length;
}

}  // namespace koltra2::motionfile
