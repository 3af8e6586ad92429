#include "motionfile/motion_file.h"

#include <cstdint>
#include <cstring>

namespace koltra2::motionfile {
namespace {

using platform::SeekOrigin;

constexpr int NAME_UNITS = MAX_NAME_UNITS + 1;  // the name and a terminator
constexpr int MODE_UNITS = 64;                  // 63 units of mode and a terminator
constexpr std::uint32_t BLOCK_BYTES = 8192;
// Each read leaves the block's last two bytes zero, so the block always ends
// as text, in either encoding.
constexpr std::uint32_t READ_BYTES = READ_BLOCK_BYTES;
// The working text of a line: a line, cut at its limit, always fits.
constexpr int TEXT_UNITS = 4096;
static_assert(MAX_LINE_UNITS < TEXT_UNITS);
// An ANSI block converts to at most one unit per byte.
constexpr int CONVERTED_UNITS = BLOCK_BYTES;
// Positions are handed to the platform as signed 32-bit distances from the
// start of the file.
constexpr std::uint32_t LAST_REACHABLE_POSITION = LAST_LINE_START;

// Copies zero-terminated text into `out` when it fits, terminator included.
bool CopyText(const TextUnit* text, TextUnit* out, int capacity) {
    for (int i = 0; i < capacity; ++i) {
        out[i] = text[i];
        if (text[i] == 0) {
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

MotionFile OpenWith(const TextUnit* name, const OpenRequest& request) {
    MotionFile file = platform::OpenFile(name, request.access, platform::FILE_SHARE_READ_ONLY,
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

MotionFile OpenMotionFile(const TextUnit* name, const TextUnit* mode) {
    if (name == nullptr || mode == nullptr) {
        return nullptr;
    }
    TextUnit nameBuffer[NAME_UNITS] = {};
    if (!CopyText(name, nameBuffer, NAME_UNITS)) {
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
    MotionFile file = OpenWith(nameBuffer, request);
    if (file != nullptr) {
        return file;
    }
    // The caller may have passed 8-bit ANSI text in place of UTF-16. Read
    // modes only: for the write modes that reading names another file, which
    // would be created or emptied.
    if (request.disposition != platform::FILE_OPEN_EXISTING) {
        return nullptr;
    }
    std::memset(nameBuffer, 0, sizeof nameBuffer);
    if (platform::AnsiToUtf16(reinterpret_cast<const char*>(name), nameBuffer, NAME_UNITS) == 0) {
        return nullptr;
    }
    return OpenWith(nameBuffer, request);
}

int CloseMotionFile(MotionFile file) {
    return platform::CloseFile(file) ? 0 : -1;
}

std::uint32_t MotionFilePosition(MotionFile file) {
    return platform::SetFilePosition(file, 0, SeekOrigin::Current);
}

int ReadMotionLine(TextUnit* line, int limit, MotionFile file) {
    if (file == nullptr || line == nullptr || limit < 1 || limit > MAX_LINE_UNITS) {
        return 0;
    }
    const std::uint32_t start = platform::SetFilePosition(file, 0, SeekOrigin::Current);
    if (start > LAST_REACHABLE_POSITION) {
        // Beyond 2 GiB (or the position is unknown): the position could not be
        // set back, so the file ends here for the reader.
        return 0;
    }
    const auto startDistance = static_cast<std::int32_t>(start);

    // The encoding is decided from the file's first two bytes at every call.
    std::uint8_t head[2] = {};
    platform::SetFilePosition(file, 0, SeekOrigin::Begin);
    const bool utf16 = platform::ReadFile(file, head, 2) == 2 && head[0] == 0xFF && head[1] == 0xFE;
    platform::SetFilePosition(file, startDistance, SeekOrigin::Begin);

    std::uint8_t block[BLOCK_BYTES] = {};
    TextUnit text[CONVERTED_UNITS] = {};
    std::memset(line, 0, static_cast<std::size_t>(limit) * sizeof(TextUnit));
    const std::uint32_t got = platform::ReadFile(file, block, READ_BYTES);

    std::uint32_t markBytes = 0;
    if (utf16) {
        // A line that begins with U+FEFF loses it; at the start of the file
        // that is the mark.
        if (block[0] == 0xFF && block[1] == 0xFE) {
            std::memmove(block, block + 2, BLOCK_BYTES - 2);
            block[BLOCK_BYTES - 2] = 0;
            block[BLOCK_BYTES - 1] = 0;
            markBytes = 2;
        }
        // Only the units up to the line's end can reach the line: the first
        // zero unit, the first line feed, or the cut at the limit. The rest
        // of the block is not taken, as the next call reads it again.
        for (int i = 0; i < limit; ++i) {
            const auto unit = static_cast<TextUnit>(block[2 * i] | (block[2 * i + 1] << 8));
            if (unit == 0 || unit == 0x000A) {
                break;
            }
            text[i] = unit;
        }
    } else {
        // Converted whole; only the first TEXT_UNITS units can reach the
        // line, since the limit cuts it below that.
        platform::AnsiToUtf16(reinterpret_cast<const char*>(block), text, CONVERTED_UNITS);
    }

    text[limit] = 0;
    int length = 0;
    while (text[length] != 0 && text[length] != 0x000A) {
        ++length;
    }
    std::memcpy(line, text, static_cast<std::size_t>(length) * sizeof(TextUnit));
    line[length] = 0;

    // Past the line and one more unit or byte: the line feed, the unit cut
    // at the limit, or the end of the text. An ANSI line cut at the limit is
    // skipped up to its line feed.
    std::uint64_t after;
    if (utf16) {
        after = std::uint64_t{start} + markBytes + 2u * static_cast<std::uint32_t>(length) + 2u;
    } else {
        std::uint32_t bytes = 0;
        while (bytes < got && block[bytes] != 0x0A && block[bytes] != 0) {
            ++bytes;
        }
        after = std::uint64_t{start} + bytes + 1u;
    }
    if (after <= LAST_REACHABLE_POSITION) {
        platform::SetFilePosition(file, static_cast<std::int32_t>(after), SeekOrigin::Begin);
    } else {
        // The read moved the position to start + got; the rest of the way is
        // short.
        const auto rest = static_cast<std::int64_t>(after) - (std::int64_t{start} + got);
        platform::SetFilePosition(file, static_cast<std::int32_t>(rest), SeekOrigin::Current);
    }
    return length;
}

}  // namespace koltra2::motionfile
