// The simulated board behind the stand-in board-communication library.
//
// The board is passive. A write transfer delivers the pushed ranges, with the
// bytes the mirror held at each push, into board memory when zqWriteExec
// succeeds. A transfer that writes the read-request pointer (0x200010) makes
// the board read the request it points to and queue a reply with the bytes of
// board memory at the requested ranges; zqReadExec for the request's tag then
// copies them into the mirror.
//
// A read request, as zqReadEnd lays it out in the mirror at its area:
//   byte 0: tag; byte 1: range count; then per range a 32-bit address and a
//   16-bit length, little-endian. One range gives 8 bytes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zqlib.h"
#include "zqsim.h"

ZQLIB_DATA unsigned char zqMemory[ZQ_MEMORY_SIZE];

namespace {

constexpr std::uint32_t MEMORY_SIZE = ZQSIM_MEMORY_SIZE;
constexpr std::uint32_t READ_REQUEST_POINTER = 0x200010;
constexpr std::size_t TRACE_LINE_LIMIT = 200000;

struct PushedRange {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
};

struct ReadRange {
    std::uint32_t address;
    std::uint32_t length;
};

struct Reply {
    std::vector<ReadRange> ranges;
    std::vector<std::uint8_t> bytes;  // the ranges' bytes, back to back
    int polls = 0;
};

enum class WriteState { Idle, Pushing, Ended };
enum class ReadState { Idle, Pushing };

struct TraceLine {
    double ms;
    std::string text;
};

struct Board {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(MEMORY_SIZE, 0);

    bool linkOpen = false;
    WriteState writeState = WriteState::Idle;
    std::vector<PushedRange> pushed;
    ReadState readState = ReadState::Idle;
    std::uint32_t readArea = 0;
    int readTag = 0;
    std::vector<ReadRange> readRanges;
    std::map<int, Reply> replies;

    bool failAllOpens = false;
    int failOpenCountdown = 0;
    int failWriteCountdown = 0;
    int replyAfter = 0;
    int readEndLength = -1;
    int violations = 0;

    std::vector<TraceLine> trace;
    std::chrono::steady_clock::time_point traceStart = std::chrono::steady_clock::now();
    zqsimTraceSink sink = nullptr;
    void* sinkContext = nullptr;
    zqsimEventSink eventSink = nullptr;
    void* eventSinkContext = nullptr;
};

Board& TheBoard() {
    static Board board;
    return board;
}

// Clips (address, length) to the address space; the length that fits.
std::uint32_t FitRange(long long address, long long length) {
    if (address < 0 || length <= 0 || address >= MEMORY_SIZE) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<long long>(length, MEMORY_SIZE - address));
}

zqsimEvent MakeEvent(zqsimCall call, std::initializer_list<int> arguments = {}) {
    zqsimEvent event{};
    event.call = call;
    for (int argument : arguments) {
        event.arguments[event.argumentCount++] = argument;
    }
    return event;
}

zqsimEvent WithResult(zqsimEvent event, int result) {
    event.hasResult = 1;
    event.result = result;
    return event;
}

std::string FormatEvent(const zqsimEvent& event) {
    char text[64];
    const int* a = event.arguments;
    switch (event.call) {
        case ZQSIM_CALL_OPEN:
            std::snprintf(text, sizeof text, "zqOpen(%d, %d, %d, %d) -> %d", a[0], a[1], a[2], a[3],
                          event.result);
            break;
        case ZQSIM_CALL_CLOSE:
            return "zqClose()";
        case ZQSIM_CALL_WRITE_INIT:
            return "zqWriteInit()";
        case ZQSIM_CALL_WRITE_PUSH: {
            std::snprintf(text, sizeof text, "zqWritePush(0x%X, %d)", static_cast<unsigned>(a[0]),
                          a[1]);
            std::string line = text;
            line.reserve(line.size() + 3 * event.byteCount);
            char byte[4];
            for (std::size_t i = 0; i < event.byteCount; ++i) {
                std::snprintf(byte, sizeof byte, " %02X", event.bytes[i]);
                line += byte;
            }
            return line;
        }
        case ZQSIM_CALL_WRITE_END:
            return "zqWriteEnd()";
        case ZQSIM_CALL_WRITE_EXEC:
            std::snprintf(text, sizeof text, "zqWriteExec() -> %d", event.result);
            break;
        case ZQSIM_CALL_READ_INIT:
            std::snprintf(text, sizeof text, "zqReadInit(0x%X, %d)", static_cast<unsigned>(a[0]),
                          a[1]);
            break;
        case ZQSIM_CALL_READ_PUSH:
            std::snprintf(text, sizeof text, "zqReadPush(0x%X, %d)", static_cast<unsigned>(a[0]),
                          a[1]);
            break;
        case ZQSIM_CALL_READ_END:
            std::snprintf(text, sizeof text, "zqReadEnd() -> %d", event.result);
            break;
        case ZQSIM_CALL_READ_EXEC:
            std::snprintf(text, sizeof text, "zqReadExec(%d) -> %d", a[0], event.result);
            break;
        case ZQSIM_CALL_NOTE:
            return event.note != nullptr ? event.note : "";
        default:
            return "";
    }
    return text;
}

// Every call ends here: its event goes to the event sink, and its line to the
// trace and to the trace sink.
void Emit(zqsimEvent event) {
    Board& b = TheBoard();
    event.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b.traceStart)
            .count();
    if (b.eventSink != nullptr) {
        b.eventSink(&event, b.eventSinkContext);
    }
    std::string text = FormatEvent(event);
    if (b.sink != nullptr) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%7.1f] ", event.ms);
        b.sink((stamp + text).c_str(), b.sinkContext);
    }
    if (b.trace.size() < TRACE_LINE_LIMIT) {
        b.trace.push_back({event.ms, std::move(text)});
    }
}

// Every call but zqOpen needs an open link.
void RequireOpenLink() {
    if (!TheBoard().linkOpen) {
        ++TheBoard().violations;
    }
}

std::uint32_t LoadBoard(std::uint32_t address, int bytes) {
    const Board& b = TheBoard();
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        if (a < MEMORY_SIZE) {
            value |= static_cast<std::uint32_t>(b.memory[a]) << (8 * i);
        }
    }
    return value;
}

// The board reads the request the pointer names and answers it at once.
void TakeReadRequest() {
    Board& b = TheBoard();
    const std::uint32_t area = LoadBoard(READ_REQUEST_POINTER, 4);
    if (FitRange(area, 2) < 2) {
        return;
    }
    const int tag = b.memory[area];
    const int count = b.memory[area + 1];
    Reply reply;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t entry = area + 2 + 6 * static_cast<std::uint32_t>(i);
        if (FitRange(entry, 6) < 6) {
            return;
        }
        const std::uint32_t address = LoadBoard(entry, 4);
        const std::uint32_t length = FitRange(address, LoadBoard(entry + 4, 2));
        reply.ranges.push_back({address, length});
        reply.bytes.insert(reply.bytes.end(), b.memory.begin() + address,
                           b.memory.begin() + address + length);
    }
    if (count > 0) {
        b.replies[tag] = std::move(reply);
    }
}

}  // namespace

extern "C" {

ZQLIB_FUNCTION int zqOpen(int a, int b, int c, int d) {
    Board& board = TheBoard();
    bool fail = board.failAllOpens;
    if (board.failOpenCountdown > 0 && --board.failOpenCountdown == 0) {
        fail = true;
    }
    if (board.linkOpen) {
        ++board.violations;
    }
    const int result = fail ? 0 : 1;
    if (!fail) {
        board.linkOpen = true;
        board.writeState = WriteState::Idle;
        board.readState = ReadState::Idle;
    }
    Emit(WithResult(MakeEvent(ZQSIM_CALL_OPEN, {a, b, c, d}), result));
    return result;
}

ZQLIB_FUNCTION int zqClose(void) {
    Board& board = TheBoard();
    RequireOpenLink();
    board.linkOpen = false;
    board.pushed.clear();
    board.readRanges.clear();
    board.replies.clear();
    board.writeState = WriteState::Idle;
    board.readState = ReadState::Idle;
    Emit(MakeEvent(ZQSIM_CALL_CLOSE));
    return 1;
}

ZQLIB_FUNCTION int zqWriteInit(void) {
    Board& board = TheBoard();
    RequireOpenLink();
    board.pushed.clear();
    board.writeState = WriteState::Pushing;
    Emit(MakeEvent(ZQSIM_CALL_WRITE_INIT));
    return 1;
}

ZQLIB_FUNCTION int zqWritePush(int address, int length) {
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.writeState != WriteState::Pushing) {
        ++board.violations;
    }
    PushedRange range{static_cast<std::uint32_t>(address), {}};
    const std::uint32_t fit = FitRange(address, length);
    if (fit != static_cast<std::uint32_t>(length)) {
        ++board.violations;  // outside the address space, or not a length
    }
    if (fit > 0) {
        range.bytes.assign(zqMemory + range.address, zqMemory + range.address + fit);
    }
    zqsimEvent event = MakeEvent(ZQSIM_CALL_WRITE_PUSH, {address, length});
    event.bytes = range.bytes.data();
    event.byteCount = range.bytes.size();
    Emit(event);
    board.pushed.push_back(std::move(range));
    return 1;
}

ZQLIB_FUNCTION int zqWriteEnd(void) {
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.writeState != WriteState::Pushing) {
        ++board.violations;
    }
    board.writeState = WriteState::Ended;
    Emit(MakeEvent(ZQSIM_CALL_WRITE_END));
    return 1;
}

ZQLIB_FUNCTION int zqWriteExec(void) {
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.writeState != WriteState::Ended) {
        ++board.violations;
    }
    bool fail = !board.linkOpen;
    if (board.failWriteCountdown > 0 && --board.failWriteCountdown == 0) {
        fail = true;
    }
    bool requestPointerWritten = false;
    if (!fail) {
        for (const PushedRange& range : board.pushed) {
            std::copy(range.bytes.begin(), range.bytes.end(), board.memory.begin() + range.address);
            const std::uint32_t end =
                range.address + static_cast<std::uint32_t>(range.bytes.size());
            if (range.address < READ_REQUEST_POINTER + 4 && end > READ_REQUEST_POINTER) {
                requestPointerWritten = true;
            }
        }
    }
    board.pushed.clear();
    board.writeState = WriteState::Idle;
    const int result = fail ? 0 : 1;
    Emit(WithResult(MakeEvent(ZQSIM_CALL_WRITE_EXEC), result));
    if (requestPointerWritten) {
        TakeReadRequest();
    }
    return result;
}

ZQLIB_FUNCTION int zqReadInit(int area, int tag) {
    Board& board = TheBoard();
    RequireOpenLink();
    board.readArea = static_cast<std::uint32_t>(area);
    board.readTag = tag;
    board.readRanges.clear();
    board.readState = ReadState::Pushing;
    Emit(MakeEvent(ZQSIM_CALL_READ_INIT, {area, tag}));
    return 1;
}

ZQLIB_FUNCTION int zqReadPush(int address, int length) {
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.readState != ReadState::Pushing || length < 0) {
        ++board.violations;
    }
    board.readRanges.push_back(
        {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(std::max(length, 0))});
    Emit(MakeEvent(ZQSIM_CALL_READ_PUSH, {address, length}));
    return 1;
}

ZQLIB_FUNCTION int zqReadEnd(void) {
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.readState != ReadState::Pushing) {
        ++board.violations;
    }
    std::vector<std::uint8_t> request;
    request.push_back(static_cast<std::uint8_t>(board.readTag));
    request.push_back(static_cast<std::uint8_t>(board.readRanges.size()));
    for (const ReadRange& range : board.readRanges) {
        for (int i = 0; i < 4; ++i) {
            request.push_back(static_cast<std::uint8_t>(range.address >> (8 * i)));
        }
        request.push_back(static_cast<std::uint8_t>(range.length));
        request.push_back(static_cast<std::uint8_t>(range.length >> 8));
    }
    const std::uint32_t fit = FitRange(board.readArea, static_cast<long long>(request.size()));
    if (fit > 0) {
        std::copy(request.begin(), request.begin() + fit, zqMemory + board.readArea);
    }
    board.readState = ReadState::Idle;
    const int result =
        board.readEndLength >= 0 ? board.readEndLength : static_cast<int>(request.size());
    Emit(WithResult(MakeEvent(ZQSIM_CALL_READ_END), result));
    return result;
}

ZQLIB_FUNCTION int zqReadExec(int tag) {
    Board& board = TheBoard();
    RequireOpenLink();
    int result = 0;
    const auto found = board.replies.find(tag);
    if (found != board.replies.end()) {
        Reply& reply = found->second;
        ++reply.polls;
        if (board.replyAfter != ZQSIM_NEVER && reply.polls > board.replyAfter) {
            std::size_t offset = 0;
            for (const ReadRange& range : reply.ranges) {
                std::memcpy(zqMemory + range.address, reply.bytes.data() + offset, range.length);
                offset += range.length;
            }
            board.replies.erase(found);
            result = 1;
        }
    }
    Emit(WithResult(MakeEvent(ZQSIM_CALL_READ_EXEC, {tag}), result));
    return result;
}

ZQSIM_API void zqsimReset(void) {
    Board& board = TheBoard();
    std::fill(board.memory.begin(), board.memory.end(), 0);
    std::memset(zqMemory, 0, sizeof zqMemory);
    board.linkOpen = false;
    board.writeState = WriteState::Idle;
    board.pushed.clear();
    board.readState = ReadState::Idle;
    board.readRanges.clear();
    board.replies.clear();
    board.failAllOpens = false;
    board.failOpenCountdown = 0;
    board.failWriteCountdown = 0;
    board.replyAfter = 0;
    board.readEndLength = -1;
    board.violations = 0;
    zqsimClearTrace();
}

ZQSIM_API size_t zqsimReadBoard(unsigned int address, void* out, size_t length) {
    const std::uint32_t fit = FitRange(address, static_cast<long long>(length));
    if (fit > 0) {
        std::memcpy(out, TheBoard().memory.data() + address, fit);
    }
    return fit;
}

ZQSIM_API size_t zqsimWriteBoard(unsigned int address, const void* data, size_t length) {
    const std::uint32_t fit = FitRange(address, static_cast<long long>(length));
    if (fit > 0) {
        std::memcpy(TheBoard().memory.data() + address, data, fit);
    }
    return fit;
}

ZQSIM_API void zqsimFailAllOpens(int on) {
    TheBoard().failAllOpens = on != 0;
}
ZQSIM_API void zqsimFailOpen(int k) {
    TheBoard().failOpenCountdown = std::max(k, 0);
}
ZQSIM_API void zqsimFailWriteExec(int k) {
    TheBoard().failWriteCountdown = std::max(k, 0);
}
ZQSIM_API void zqsimSetReplyAfter(int k) {
    TheBoard().replyAfter = k < 0 ? ZQSIM_NEVER : k;
}
ZQSIM_API void zqsimSetReadEndLength(int length) {
    TheBoard().readEndLength = length;
}

ZQSIM_API int zqsimLinkOpen(void) {
    return TheBoard().linkOpen ? 1 : 0;
}
ZQSIM_API int zqsimViolations(void) {
    return TheBoard().violations;
}

ZQSIM_API void zqsimClearTrace(void) {
    Board& board = TheBoard();
    board.trace.clear();
    board.traceStart = std::chrono::steady_clock::now();
}

ZQSIM_API size_t zqsimTraceCount(void) {
    return TheBoard().trace.size();
}

ZQSIM_API const char* zqsimTraceLine(size_t i) {
    const Board& board = TheBoard();
    return i < board.trace.size() ? board.trace[i].text.c_str() : nullptr;
}

ZQSIM_API double zqsimTraceTime(size_t i) {
    const Board& board = TheBoard();
    return i < board.trace.size() ? board.trace[i].ms : 0.0;
}

ZQSIM_API void zqsimTraceNote(const char* text) {
    zqsimEvent event = MakeEvent(ZQSIM_CALL_NOTE);
    event.note = text != nullptr ? text : "";
    Emit(event);
}

ZQSIM_API void zqsimSetTraceSink(zqsimTraceSink sink, void* context) {
    TheBoard().sink = sink;
    TheBoard().sinkContext = context;
}

ZQSIM_API void zqsimSetEventSink(zqsimEventSink sink, void* context) {
    TheBoard().eventSink = sink;
    TheBoard().eventSinkContext = context;
}

ZQSIM_API size_t zqsimFormatEvent(const zqsimEvent* event, char* out, size_t capacity) {
    if (event == nullptr) {
        return 0;
    }
    const std::string text = FormatEvent(*event);
    if (out != nullptr && capacity > 0) {
        const std::size_t copied = std::min(text.size(), capacity - 1);
        std::memcpy(out, text.data(), copied);
        out[copied] = '\0';
    }
    return text.size();
}

}  // extern "C"
