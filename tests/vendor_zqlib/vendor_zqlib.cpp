// A stand-in for a board vendor's own board-communication library: the
// board library's calls and nothing else (no back door), over a plain board
// that stores what write transfers bring and answers read requests at once.
// It lays its read requests out in a way of its own, unlike the simulated
// board's, as another vendor's library would.
//
// Tests tell it apart from the simulated board by its log: when the variable
// KOLTRA2_VENDOR_ZQLIB_LOG names a file, every call appends one line to it.
// With KOLTRA2_VENDOR_ZQLIB_NO_LINK set, no link opens, as with a board that
// is not plugged in.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "zqlib.h"

// Moves bytes between this mirror, which the caller reads and writes, and a separate memory that
// plays the board. A write transfer collects ranges and copies them from mirror to board on
// zqWriteExec. To read, the caller pushes ranges, zqReadEnd lays the request out in the mirror,
// and a write transfer must then bring it to the board together with its address at
// REQUEST_POINTER. The board keeps the ranges under the request's tag until zqReadExec copies them
// back into the mirror.
ZQLIB_DATA unsigned char zqMemory[ZQ_MEMORY_SIZE];

namespace {

// The board address of a 32-bit word that holds the address of the request, not the request
// itself.
constexpr std::uint32_t REQUEST_POINTER = 0x200010;
// A request: "VQ", the tag, the range count, then per range a 32-bit address
// and a 32-bit length.
constexpr std::uint32_t HEADER_BYTES = 4;
constexpr std::uint32_t RANGE_BYTES = 8;

struct Range {
    std::uint32_t address;
    std::uint32_t length;
};

// Replies hold ranges and not bytes, so a read brings what the board's memory holds when
// zqReadExec runs, not when the request arrived.
struct Board {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(ZQ_MEMORY_SIZE, 0);
    std::vector<Range> pushed;
    std::uint32_t readArea = 0;
    int readTag = 0;
    std::vector<Range> readRanges;
    std::map<int, std::vector<Range>> replies;
};

// Built on the first call and kept until the process ends, so the board's memory outlives zqClose.
Board& TheBoard() {
    static Board board;
    return board;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The variable is looked up and the file opened and closed on every call, so a line is in the file
// once the call returns. Without a name, or when the file cannot be opened, the call goes unlogged
// and works as usual.
void Log(const char* format, ...) {
    const char* path = std::getenv("KOLTRA2_VENDOR_ZQLIB_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::FILE* log = std::fopen(path, "a");
    if (log == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
}

// Compares the length with the room left, because address + length could wrap in 32 bits: 0x10 +
// 0xFFFFFFF8 gives 8.
bool Fits(std::uint32_t address, std::uint32_t length) {
    return address < ZQ_MEMORY_SIZE && length <= ZQ_MEMORY_SIZE - address;
}

// Low byte first: the bytes 10 00 20 00 give 0x200010. The top byte is cast before its shift
// because it could reach the sign bit of an int.
std::uint32_t Word(const std::uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Anything that is not a whole request is ignored without an error; the caller notices when
// zqReadExec finds no reply for its tag.
void TakeRequest(Board& board) {
    const std::uint32_t area = Word(&board.memory[REQUEST_POINTER]);
    if (!Fits(area, HEADER_BYTES) || board.memory[area] != 'V' || board.memory[area + 1] != 'Q') {
        return;
    }
    const int tag = board.memory[area + 2];
    const std::uint32_t count = board.memory[area + 3];
    // The count is one byte, so a request takes at most 4 + 255 * 8 = 2044 bytes.
    if (!Fits(area, HEADER_BYTES + count * RANGE_BYTES)) {
        return;
    }
    std::vector<Range> ranges;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &board.memory[area + HEADER_BYTES + i * RANGE_BYTES];
        const Range range{Word(entry), Word(entry + 4)};
        // A range outside the memory is dropped and the others are kept. zqReadExec relies on
        // this, since it copies without checking again.
        if (Fits(range.address, range.length)) {
            ranges.push_back(range);
        }
    }
    // A later request with the same tag replaces one not yet read.
    board.replies[tag] = ranges;
}

}  // namespace

extern "C" {

ZQLIB_FUNCTION int zqOpen(int a, int b, int c, int d) {
    Log("zqOpen %d %d %d %d", a, b, c, d);
    // A board unplugged: the link never opens, and the library is told no more.
    const char* unplugged = std::getenv("KOLTRA2_VENDOR_ZQLIB_NO_LINK");
    return unplugged != nullptr && *unplugged != '\0' ? 0 : 1;
}

ZQLIB_FUNCTION int zqClose(void) {
    Log("zqClose");
    TheBoard().replies.clear();
    return 1;
}

ZQLIB_FUNCTION int zqWriteInit(void) {
    Log("zqWriteInit");
    TheBoard().pushed.clear();
    return 1;
}

ZQLIB_FUNCTION int zqWritePush(int address, int length) {
    Log("zqWritePush 0x%X %d", static_cast<unsigned>(address), length);
    TheBoard().pushed.push_back(
        {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(length < 0 ? 0 : length)});
    return 1;
}

ZQLIB_FUNCTION int zqWriteEnd(void) {
    Log("zqWriteEnd");
    return 1;
}

ZQLIB_FUNCTION int zqWriteExec(void) {
    Log("zqWriteExec");
    Board& board = TheBoard();
    bool request = false;
    for (const Range& range : board.pushed) {
        if (!Fits(range.address, range.length)) {
            return 0;
        }
        std::memcpy(&board.memory[range.address], zqMemory + range.address, range.length);
        // Only a range that starts exactly at the pointer announces a request.
        request = request || range.address == REQUEST_POINTER;
    }
    board.pushed.clear();
    // Done after all ranges are copied, so the request and its pointer may be pushed in either
    // order.
    if (request) {
        TakeRequest(board);
    }
    return 1;
}

ZQLIB_FUNCTION int zqReadInit(int area, int tag) {
    Log("zqReadInit 0x%X %d", static_cast<unsigned>(area), tag);
    Board& board = TheBoard();
    // Not checked here; zqReadEnd refuses an area where the request does not fit.
    board.readArea = static_cast<std::uint32_t>(area);
    board.readTag = tag;
    board.readRanges.clear();
    return 1;
}

ZQLIB_FUNCTION int zqReadPush(int address, int length) {
    Log("zqReadPush 0x%X %d", static_cast<unsigned>(address), length);
    TheBoard().readRanges.push_back(
        {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(length < 0 ? 0 : length)});
    return 1;
}

ZQLIB_FUNCTION int zqReadEnd(void) {
    Board& board = TheBoard();
    const std::uint32_t count = static_cast<std::uint32_t>(board.readRanges.size());
    // Two ranges, for example, make 4 + 2 * 8 = 20 bytes, the length returned to the caller for
    // its write transfer.
    const std::uint32_t length = HEADER_BYTES + count * RANGE_BYTES;
    Log("zqReadEnd %u", length);
    if (!Fits(board.readArea, length)) {
        return 0;
    }
    std::uint8_t* out = zqMemory + board.readArea;
    out[0] = 'V';
    out[1] = 'Q';
    out[2] = static_cast<std::uint8_t>(board.readTag);
    out[3] = static_cast<std::uint8_t>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Range& range = board.readRanges[i];
        // Low byte first, the order in which Word reads it back.
        for (int k = 0; k < 4; ++k) {
            out[HEADER_BYTES + i * RANGE_BYTES + k] =
                static_cast<std::uint8_t>(range.address >> (8 * k));
            out[HEADER_BYTES + i * RANGE_BYTES + 4 + k] =
                static_cast<std::uint8_t>(range.length >> (8 * k));
        }
    }
    return static_cast<int>(length);
}

ZQLIB_FUNCTION int zqReadExec(int tag) {
    Log("zqReadExec %d", tag);
    Board& board = TheBoard();
    const auto found = board.replies.find(tag);
    if (found == board.replies.end()) {
        return 0;
    }
    for (const Range& range : found->second) {
        std::memcpy(zqMemory + range.address, &board.memory[range.address], range.length);
    }
    // A reply serves one read; a second zqReadExec with this tag returns 0 until a new request is
    // taken.
    board.replies.erase(found);
    return 1;
}

}  // extern "C"
