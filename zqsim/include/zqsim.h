/*
 * zqsim: back door of the simulated KOLTRA2 board.
 *
 * The shared library `zqlib` that ships with the SDK is a stand-in for the
 * board-communication library: it implements zqOpen, zqClose, zqMemory and
 * the write and read operations over a simulated, passive board. The board
 * stores what write transfers bring and answers read requests from its
 * memory; it starts zeroed and runs nothing by itself (a motion "runs" while
 * the motion pointer at 0x200080 is non-zero, as the host wrote it).
 *
 * The calls below are not part of the board library that a real board comes
 * with: they let tests and host developers without a board inspect board
 * memory, preset it, inject faults and read a trace of every call.
 */
#ifndef ZQSIM_H
#define ZQSIM_H

#include <stddef.h>

#if defined(_WIN32)
#if defined(ZQLIB_BUILD)
#define ZQSIM_API __declspec(dllexport)
#else
#define ZQSIM_API
#endif
#elif defined(ZQLIB_BUILD)
#define ZQSIM_API __attribute__((visibility("default")))
#else
#define ZQSIM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of board memory and of the host's mirror: the 24-bit address space. */
#define ZQSIM_MEMORY_SIZE 0x1000000u

/* Replies never arrive (zqsimSetReplyAfter). */
#define ZQSIM_NEVER (-1)

/* Board memory, the mirror and every fault setting back to the start; the
 * trace is cleared; the link is closed. */
ZQSIM_API void zqsimReset(void);

/* Copies `length` bytes of board memory from `address` into `out`. Ranges
 * reaching past the address space are cut; returns the bytes copied. */
ZQSIM_API size_t zqsimReadBoard(unsigned int address, void* out, size_t length);
/* Presets board memory (not the mirror) at `address`. Returns bytes stored. */
ZQSIM_API size_t zqsimWriteBoard(unsigned int address, const void* data, size_t length);

/* Faults. */
/* Every zqOpen fails while `on` is non-zero. */
ZQSIM_API void zqsimFailAllOpens(int on);
/* The k-th zqOpen from now fails (1: the next one); 0 clears it. */
ZQSIM_API void zqsimFailOpen(int k);
/* The k-th zqWriteExec from now fails and delivers nothing (1: the next
 * one); 0 clears it. */
ZQSIM_API void zqsimFailWriteExec(int k);
/* A reply arrives at the (k+1)-th zqReadExec for its tag: the first k polls
 * find nothing. ZQSIM_NEVER: replies never arrive. Default 0. */
ZQSIM_API void zqsimSetReplyAfter(int k);
/* zqReadEnd reports `length` in place of the request's true length; a
 * negative value restores the true length. */
ZQSIM_API void zqsimSetReadEndLength(int length);

/* Link checks. */
/* Non-zero while the link is open. */
ZQSIM_API int zqsimLinkOpen(void);
/* Calls that broke the order of the link: any call but zqOpen while the link
 * is closed, zqOpen while it is open, a transfer operation out of turn. */
ZQSIM_API int zqsimViolations(void);

/* Structured events: every call of the board library as data, handed to a
 * sink as it happens. The text trace below is one formatting of them. */
typedef enum zqsimCall {
    ZQSIM_CALL_OPEN = 1,
    ZQSIM_CALL_CLOSE,
    ZQSIM_CALL_WRITE_INIT,
    ZQSIM_CALL_WRITE_PUSH,
    ZQSIM_CALL_WRITE_END,
    ZQSIM_CALL_WRITE_EXEC,
    ZQSIM_CALL_READ_INIT,
    ZQSIM_CALL_READ_PUSH,
    ZQSIM_CALL_READ_END,
    ZQSIM_CALL_READ_EXEC,
    ZQSIM_CALL_NOTE /* a line of the host's own (zqsimTraceNote) */
} zqsimCall;

typedef struct zqsimEvent {
    zqsimCall call;
    /* Milliseconds since the trace was cleared. */
    double ms;
    /* The call's arguments as passed: zqOpen's four values; the address and
     * length of zqWritePush and zqReadPush; the area and tag of zqReadInit;
     * the tag of zqReadExec. */
    int argumentCount;
    int arguments[4];
    /* The call's result. hasResult is non-zero for the calls whose result a
     * caller examines: zqOpen, zqWriteExec, zqReadEnd and zqReadExec. */
    int hasResult;
    int result;
    /* zqWritePush: the bytes the mirror held at the pushed range when it was
     * pushed (fewer than the length where the range leaves the address
     * space); null and 0 for every other call. Valid during the sink's call. */
    const unsigned char* bytes;
    size_t byteCount;
    /* ZQSIM_CALL_NOTE: the note's text; null for every other call. */
    const char* note;
} zqsimEvent;

/* Calls `sink` with every event as it happens; null stops it. The event
 * lives only during the call. */
typedef void (*zqsimEventSink)(const zqsimEvent* event, void* context);
ZQSIM_API void zqsimSetEventSink(zqsimEventSink sink, void* context);

/* The trace line of `event`, without its time, as zqsimTraceLine gives it:
 * at most `capacity` bytes, terminator included, go into `out` (which may be
 * null when `capacity` is 0). Returns the line's full length without the
 * terminator, so that a longer buffer can be asked for. */
ZQSIM_API size_t zqsimFormatEvent(const zqsimEvent* event, char* out, size_t capacity);

/* Trace: one line per call, e.g.
 *   [    0.0] zqOpen(6498, 4096, 256, 511) -> 1
 *   [    0.0] zqWritePush(0x200090, 2) 05 00
 * with the milliseconds since the trace was cleared in front; pushed bytes
 * as the mirror held them at the push. Each line is zqsimFormatEvent of the
 * call's event. */
ZQSIM_API void zqsimClearTrace(void);
/* Number of lines in the trace. */
ZQSIM_API size_t zqsimTraceCount(void);
/* Line i (0 first) without its time, or null past the end. The text lives
 * until the trace is next changed. */
ZQSIM_API const char* zqsimTraceLine(size_t i);
/* Milliseconds since the trace was cleared at which line i was made. */
ZQSIM_API double zqsimTraceTime(size_t i);
/* Adds a line of the host's own (such as a pause) to the trace. */
ZQSIM_API void zqsimTraceNote(const char* text);
/* Calls `sink` with every new line, formatted with its time, as it is made;
 * null stops it. */
typedef void (*zqsimTraceSink)(const char* line, void* context);
ZQSIM_API void zqsimSetTraceSink(zqsimTraceSink sink, void* context);

#ifdef __cplusplus
}
#endif

#endif /* ZQSIM_H */
