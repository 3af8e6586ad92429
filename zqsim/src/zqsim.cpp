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
//
// In strict mode the board and its library judge the host as a real pair
// would: the request must reach the board exactly as zqReadEnd laid it out
// and reported it, and is answered from that request; every looser use of
// the link is counted.
//
// One mutex guards all of it. A board call holds it for its whole run and
// never waits for it: a call that finds it taken overlaps another thread's
// call, and is refused.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zqlib.h"
#include "zqsim.h"

ZQLIB_DATA unsigned char zqMemory[ZQ_MEMORY_SIZE];

namespace {

constexpr std::uint32_t MEMORY_SIZE = ZQSIM_MEMORY_SIZE;
constexpr std::size_t TRACE_LINE_LIMIT = 200000;

// What the board library and the board know of themselves: the values that
// open the link, the largest tag a request carries, the register through
// which the board finds a read request, and the board's motion pointer.
constexpr int OPEN_VALUES[4] = {6498, 4096, 256, 511};
constexpr int LARGEST_TAG = 255;
constexpr std::uint32_t READ_REQUEST_POINTER = 0x200010;
constexpr std::uint32_t POINTER_SIZE = 4;
constexpr std::uint32_t MOTION_POINTER = 0x200080;

struct PushedRange {
    std::uint32_t address;
    int length;                       // as pushed
    std::vector<std::uint8_t> bytes;  // the mirror's bytes, cut to the address space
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

// The request zqReadEnd laid out last, as the board library remembers it
// until the host sends it.
struct LaidOutRequest {
    bool waiting = false;    // laid out, not yet sent
    bool answerable = true;  // strict mode: false when its tag was refused
    std::uint32_t area = 0;
    int tag = 0;
    int reported = 0;  // the length zqReadEnd returned
    std::vector<ReadRange> ranges;
    std::vector<std::uint8_t> layout;
};

enum class WriteState { Idle, Pushing, Ended };
enum class ReadState { Idle, Pushing };

struct TraceLine {
    double ms;
    std::string text;
};

struct Board {
    std::recursive_mutex mutex;
    // Calls refused because another thread's call was inside the board: they
    // cannot take the mutex, so they count here.
    std::atomic<int> overlaps{0};

    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(MEMORY_SIZE, 0);

    bool linkOpen = false;
    std::thread::id linkOwner;
    WriteState writeState = WriteState::Idle;
    std::vector<PushedRange> pushed;
    ReadState readState = ReadState::Idle;
    std::uint32_t readArea = 0;
    int readTag = 0;
    bool readTagRefused = false;
    std::vector<ReadRange> readRanges;
    LaidOutRequest request;
    std::map<int, Reply> replies;
    std::vector<ReadRange> repliesInMirror;  // this link's reply bytes in the mirror

    bool strict = false;
    bool failAllOpens = false;
    int failOpenCountdown = 0;
    int failWriteCountdown = 0;
    int replyAfter = 0;
    int readEndLength = -1;
    int violations = 0;

    // The board's clock: steady time since clockStart plus every advance.
    std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now();
    double advancedMs = 0.0;
    int motionDurationMs = 0;
    std::optional<double> motionEndsAt;

    std::vector<TraceLine> trace;
    double traceStart = 0.0;  // on the board's clock
    zqsimTraceSink sink = nullptr;
    void* sinkContext = nullptr;
    zqsimEventSink eventSink = nullptr;
    void* eventSinkContext = nullptr;
};

Board& TheBoard() {
    static Board board;
    return board;
}

// The back door waits for the board; board calls go through BoardCall.
std::unique_lock<std::recursive_mutex> HoldBoard() {
    return std::unique_lock<std::recursive_mutex>(TheBoard().mutex);
}

double Now(const Board& b) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     b.clockStart)
               .count() +
           b.advancedMs;
}

// Clips (address, length) to the address space; the length that fits.
std::uint32_t FitRange(long long address, long long length) {
    if (address < 0 || length <= 0 || address >= MEMORY_SIZE) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<long long>(length, MEMORY_SIZE - address));
}

bool Overlaps(std::uint32_t address, std::size_t length, std::uint32_t from, std::uint32_t size) {
    return address < from + size && address + length > from;
}

// A motion whose time is up has ended: the board clears its pointer.
void RunMotion(Board& b) {
    if (b.motionEndsAt && Now(b) >= *b.motionEndsAt) {
        std::fill_n(b.memory.begin() + MOTION_POINTER, POINTER_SIZE, 0);
        b.motionEndsAt.reset();
    }
}

// Holds the board for one call of the board library. A call that finds
// another thread's call inside the board, or the link open on another
// thread, is refused: counted, and nothing else happens.
class BoardCall {
  public:
    BoardCall() : lock_(TheBoard().mutex, std::try_to_lock) {
        Board& b = TheBoard();
        if (!lock_.owns_lock()) {
            ++b.overlaps;
            return;
        }
        if (b.linkOpen && b.linkOwner != std::this_thread::get_id()) {
            ++b.violations;
            lock_.unlock();
            return;
        }
        RunMotion(b);
    }
    bool Refused() const { return !lock_.owns_lock(); }

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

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
    event.ms = Now(b) - b.traceStart;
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

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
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

// The board's answer to a request for `ranges`: their bytes as board memory
// holds them now. A request of no ranges gets none.
void QueueReply(int tag, const std::vector<ReadRange>& ranges) {
    Board& b = TheBoard();
    if (ranges.empty()) {
        return;
    }
    Reply reply;
    for (const ReadRange& requested : ranges) {
        const std::uint32_t length = FitRange(requested.address, requested.length);
        reply.ranges.push_back({requested.address, length});
        reply.bytes.insert(reply.bytes.end(), b.memory.begin() + requested.address,
                           b.memory.begin() + requested.address + length);
    }
    b.replies[tag] = std::move(reply);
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
    std::vector<ReadRange> ranges;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t entry = area + 2 + 6 * static_cast<std::uint32_t>(i);
        if (FitRange(entry, 6) < 6) {
            return;
        }
        ranges.push_back({LoadBoard(entry, 4), LoadBoard(entry + 4, 2)});
    }
    QueueReply(tag, ranges);
}

// Whether the transfer under way is the laid-out request, sent as the board
// library expects it: the pointer to the request's area, then the request at
// the length zqReadEnd reported, its bytes as zqReadEnd laid them out.
bool IsRequestTransfer(const Board& b) {
    if (b.pushed.size() != 2) {
        return false;
    }
    const PushedRange& pointer = b.pushed[0];
    const PushedRange& request = b.pushed[1];
    if (pointer.address != READ_REQUEST_POINTER ||
        pointer.length != static_cast<int>(POINTER_SIZE) ||
        LoadLittleEndian(pointer.bytes.data(), pointer.bytes.size()) != b.request.area) {
        return false;
    }
    if (request.address != b.request.area || request.length != b.request.reported) {
        return false;
    }
    const std::size_t common = std::min(request.bytes.size(), b.request.layout.size());
    return std::equal(request.bytes.begin(), request.bytes.begin() + common,
                      b.request.layout.begin());
}

// Strict mode's judgement of a transfer at its zqWriteExec, before it is
// delivered: whether it sends the laid-out request so that the board answers.
bool JudgeStrictTransfer(Board& b, bool writesRequestPointer) {
    if (!b.request.waiting) {
        if (writesRequestPointer) {
            ++b.violations;  // a request pointer with no request to send
        }
        return false;
    }
    if (IsRequestTransfer(b)) {
        b.request.waiting = false;
        return b.request.answerable;
    }
    ++b.violations;
    if (writesRequestPointer) {
        b.request.waiting = false;  // the request went out otherwise: no reply
    }
    // Otherwise a transfer came between zqReadEnd and the request's own.
    return false;
}

// At zqClose in strict mode: what the replies put in the mirror is no
// longer the host's to read.
void ScrambleReplies(Board& b) {
    for (const ReadRange& range : b.repliesInMirror) {
        std::memset(zqMemory + range.address, ZQSIM_SCRAMBLED_BYTE, range.length);
    }
}

}  // namespace

extern "C" {

ZQLIB_FUNCTION int zqOpen(int a, int b, int c, int d) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    bool fail = board.failAllOpens;
    if (board.failOpenCountdown > 0 && --board.failOpenCountdown == 0) {
        fail = true;
    }
    if (board.linkOpen) {
        ++board.violations;
    }
    const int values[4] = {a, b, c, d};
    if (board.strict && !std::equal(values, values + 4, OPEN_VALUES)) {
        ++board.violations;
    }
    const int result = fail ? 0 : 1;
    if (!fail) {
        board.linkOpen = true;
        board.linkOwner = std::this_thread::get_id();
        board.writeState = WriteState::Idle;
        board.readState = ReadState::Idle;
    }
    Emit(WithResult(MakeEvent(ZQSIM_CALL_OPEN, {a, b, c, d}), result));
    return result;
}

ZQLIB_FUNCTION int zqClose(void) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.strict) {
        if (board.writeState != WriteState::Idle) {
            ++board.violations;  // a transfer that was never executed
        }
        ScrambleReplies(board);
    }
    board.linkOpen = false;
    board.linkOwner = std::thread::id();
    board.pushed.clear();
    board.readRanges.clear();
    board.request = LaidOutRequest();
    board.replies.clear();
    board.repliesInMirror.clear();
    board.writeState = WriteState::Idle;
    board.readState = ReadState::Idle;
    Emit(MakeEvent(ZQSIM_CALL_CLOSE));
    return 1;
}

ZQLIB_FUNCTION int zqWriteInit(void) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.strict && board.writeState != WriteState::Idle) {
        ++board.violations;  // the transfer under way is abandoned
    }
    board.pushed.clear();
    board.writeState = WriteState::Pushing;
    Emit(MakeEvent(ZQSIM_CALL_WRITE_INIT));
    return 1;
}

ZQLIB_FUNCTION int zqWritePush(int address, int length) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.writeState != WriteState::Pushing) {
        ++board.violations;
    }
    PushedRange range{static_cast<std::uint32_t>(address), length, {}};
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
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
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
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    RequireOpenLink();
    if (board.writeState != WriteState::Ended) {
        ++board.violations;
    }
    bool fail = !board.linkOpen;
    if (board.failWriteCountdown > 0 && --board.failWriteCountdown == 0) {
        fail = true;
    }
    bool writesRequestPointer = false;
    bool writesMotionPointer = false;
    for (const PushedRange& range : board.pushed) {
        writesRequestPointer |=
            Overlaps(range.address, range.bytes.size(), READ_REQUEST_POINTER, POINTER_SIZE);
        writesMotionPointer |=
            Overlaps(range.address, range.bytes.size(), MOTION_POINTER, POINTER_SIZE);
    }
    const bool answer = board.strict ? JudgeStrictTransfer(board, writesRequestPointer) && !fail
                                     : writesRequestPointer && !fail;
    if (!fail) {
        for (const PushedRange& range : board.pushed) {
            std::copy(range.bytes.begin(), range.bytes.end(), board.memory.begin() + range.address);
        }
        if (writesMotionPointer) {
            // A motion starts when its pointer is stored; storing 0 ends it.
            board.motionEndsAt.reset();
            if (board.motionDurationMs > 0 && LoadBoard(MOTION_POINTER, POINTER_SIZE) != 0) {
                board.motionEndsAt = Now(board) + board.motionDurationMs;
            }
        }
    }
    board.pushed.clear();
    board.writeState = WriteState::Idle;
    const int result = fail ? 0 : 1;
    Emit(WithResult(MakeEvent(ZQSIM_CALL_WRITE_EXEC), result));
    if (answer) {
        if (board.strict) {
            QueueReply(board.request.tag, board.request.ranges);
        } else {
            TakeReadRequest();
        }
    }
    return result;
}

ZQLIB_FUNCTION int zqReadInit(int area, int tag) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
    Board& board = TheBoard();
    RequireOpenLink();
    board.readTagRefused = board.strict && (tag < 0 || tag > LARGEST_TAG);
    if (board.readTagRefused) {
        ++board.violations;
    }
    board.readArea = static_cast<std::uint32_t>(area);
    board.readTag = tag;
    board.readRanges.clear();
    board.readState = ReadState::Pushing;
    Emit(MakeEvent(ZQSIM_CALL_READ_INIT, {area, tag}));
    return 1;
}

ZQLIB_FUNCTION int zqReadPush(int address, int length) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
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
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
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
    board.request.waiting = true;
    board.request.answerable = !board.readTagRefused;
    board.request.area = board.readArea;
    board.request.tag = board.readTag;
    board.request.reported = result;
    board.request.ranges = board.readRanges;
    board.request.layout = std::move(request);
    Emit(WithResult(MakeEvent(ZQSIM_CALL_READ_END), result));
    return result;
}

ZQLIB_FUNCTION int zqReadExec(int tag) {
    const BoardCall call;
    if (call.Refused()) {
        return 0;
    }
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
                board.repliesInMirror.push_back(range);
            }
            board.replies.erase(found);
            result = 1;
        }
    }
    Emit(WithResult(MakeEvent(ZQSIM_CALL_READ_EXEC, {tag}), result));
    return result;
}

ZQSIM_API void zqsimReset(void) {
    const auto hold = HoldBoard();
    Board& board = TheBoard();
    std::fill(board.memory.begin(), board.memory.end(), 0);
    std::memset(zqMemory, 0, sizeof zqMemory);
    board.linkOpen = false;
    board.linkOwner = std::thread::id();
    board.writeState = WriteState::Idle;
    board.pushed.clear();
    board.readState = ReadState::Idle;
    board.readTagRefused = false;
    board.readRanges.clear();
    board.request = LaidOutRequest();
    board.replies.clear();
    board.repliesInMirror.clear();
    board.strict = false;
    board.failAllOpens = false;
    board.failOpenCountdown = 0;
    board.failWriteCountdown = 0;
    board.replyAfter = 0;
    board.readEndLength = -1;
    board.violations = 0;
    board.overlaps = 0;
    board.motionDurationMs = 0;
    board.motionEndsAt.reset();
    zqsimClearTrace();
}

ZQSIM_API size_t zqsimReadBoard(unsigned int address, void* out, size_t length) {
    const auto hold = HoldBoard();
    Board& board = TheBoard();
    RunMotion(board);
    const std::uint32_t fit = FitRange(address, static_cast<long long>(length));
    if (fit > 0) {
        std::memcpy(out, board.memory.data() + address, fit);
    }
    return fit;
}

ZQSIM_API size_t zqsimWriteBoard(unsigned int address, const void* data, size_t length) {
    const auto hold = HoldBoard();
    Board& board = TheBoard();
    const std::uint32_t fit = FitRange(address, static_cast<long long>(length));
    if (fit > 0) {
        std::memcpy(board.memory.data() + address, data, fit);
        if (Overlaps(address, fit, MOTION_POINTER, POINTER_SIZE)) {
            board.motionEndsAt.reset();  // a preset pointer runs until the host clears it
        }
    }
    return fit;
}

ZQSIM_API void zqsimFailAllOpens(int on) {
    const auto hold = HoldBoard();
    TheBoard().failAllOpens = on != 0;
}
ZQSIM_API void zqsimFailOpen(int k) {
    const auto hold = HoldBoard();
    TheBoard().failOpenCountdown = std::max(k, 0);
}
ZQSIM_API void zqsimFailWriteExec(int k) {
    const auto hold = HoldBoard();
    TheBoard().failWriteCountdown = std::max(k, 0);
}
ZQSIM_API void zqsimSetReplyAfter(int k) {
    const auto hold = HoldBoard();
    TheBoard().replyAfter = k < 0 ? ZQSIM_NEVER : k;
}
ZQSIM_API void zqsimSetReadEndLength(int length) {
    const auto hold = HoldBoard();
    TheBoard().readEndLength = length;
}

ZQSIM_API int zqsimLinkOpen(void) {
    const auto hold = HoldBoard();
    return TheBoard().linkOpen ? 1 : 0;
}
ZQSIM_API int zqsimViolations(void) {
    const auto hold = HoldBoard();
    return TheBoard().violations + TheBoard().overlaps;
}

ZQSIM_API void zqsimSetStrict(int on) {
    const auto hold = HoldBoard();
    TheBoard().strict = on != 0;
}

ZQSIM_API void zqsimSetMotionDuration(int milliseconds) {
    const auto hold = HoldBoard();
    TheBoard().motionDurationMs = std::max(milliseconds, 0);
}

ZQSIM_API void zqsimAdvanceTime(double milliseconds) {
    const auto hold = HoldBoard();
    if (std::isfinite(milliseconds) && milliseconds > 0) {
        TheBoard().advancedMs += milliseconds;
    }
}

ZQSIM_API void zqsimClearTrace(void) {
    const auto hold = HoldBoard();
    Board& board = TheBoard();
    board.trace.clear();
    board.traceStart = Now(board);
}

ZQSIM_API size_t zqsimTraceCount(void) {
    const auto hold = HoldBoard();
    return TheBoard().trace.size();
}

ZQSIM_API const char* zqsimTraceLine(size_t i) {
    const auto hold = HoldBoard();
    const Board& board = TheBoard();
    return i < board.trace.size() ? board.trace[i].text.c_str() : nullptr;
}

ZQSIM_API double zqsimTraceTime(size_t i) {
    const auto hold = HoldBoard();
    const Board& board = TheBoard();
    return i < board.trace.size() ? board.trace[i].ms : 0.0;
}

ZQSIM_API void zqsimTraceNote(const char* text) {
    const auto hold = HoldBoard();
    zqsimEvent event = MakeEvent(ZQSIM_CALL_NOTE);
    event.note = text != nullptr ? text : "";
    Emit(event);
}

ZQSIM_API void zqsimSetTraceSink(zqsimTraceSink sink, void* context) {
    const auto hold = HoldBoard();
    TheBoard().sink = sink;
    TheBoard().sinkContext = context;
}

ZQSIM_API void zqsimSetEventSink(zqsimEventSink sink, void* context) {
    const auto hold = HoldBoard();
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
