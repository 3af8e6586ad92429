/*
 * zqsim: back door of the simulated KOLTRA2 board.
 *
 * The shared library `zqlib` that ships with the SDK is a stand-in for the
 * board-communication library: it implements zqOpen, zqClose, zqMemory and
 * the write and read operations over a simulated, passive board. The board
 * stores what write transfers bring and answers read requests from its
 * memory; it starts zeroed and runs nothing by itself: a motion "runs" while
 * the motion pointer at 0x200080 is non-zero, as the host wrote it, unless
 * zqsimSetMotionDuration gives motions an end.
 *
 * The board takes one call at a time, from the thread that holds the link:
 * its state is guarded, and a call that overlaps another thread's call, or
 * comes from another thread while the link is open, is refused (see
 * zqsimViolations). The back-door calls may come from any thread.
 *
 * The calls below are not part of the board library that a real board comes
 * with: they let tests and host developers without a board inspect board
 * memory, preset it, inject faults, make the board as strict as a real one
 * and read a trace of every call.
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

/* Board memory, the mirror and every setting back to the start (no faults,
 * strict mode off, motions without end); the trace is cleared, the violations
 * are zeroed and the link is closed. The sinks stay as they are. */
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
 * is closed, zqOpen while it is open, a transfer operation out of turn
 * (zqWritePush or zqWriteEnd outside a transfer, zqWriteExec of a transfer
 * that zqWriteEnd did not end), a range outside the address space; and, in
 * strict mode, each point listed at zqsimSetStrict.
 *
 * A call made while another thread's call is inside the board, or while
 * another thread holds the link open, counts too. Such a call is refused: it
 * changes nothing, leaves no trace line and returns 0. */
ZQSIM_API int zqsimViolations(void);

/* Strict mode, off after zqsimReset: the board forgives nothing that the
 * board library it stands for would not. Each of these is a violation:
 *   - zqOpen with other values than 6498, 4096, 256, 511 (the link opens);
 *   - zqReadInit with a tag outside 0 to 255 (its request gets no reply);
 *   - zqWriteInit while a transfer is under way, abandoning it;
 *   - zqClose while a transfer is under way or ended but not executed;
 *   - a write transfer between zqReadEnd and the transfer of its request;
 *   - a read request sent otherwise than in one write transfer of exactly
 *     two ranges: first the request pointer (0x200010, 4 bytes) holding the
 *     area given to zqReadInit, then (area, n), with n exactly the length
 *     zqReadEnd reported (zqsimSetReadEndLength included) and the request's
 *     bytes as zqReadEnd laid them out. Such a request gets no reply;
 *   - a write of the request pointer with no request laid out (a request
 *     sent a second time, say), which gets no reply either.
 * Only a request sent as above is answered. At zqClose the reply bytes that
 * reached the mirror during the link are overwritten with
 * ZQSIM_SCRAMBLED_BYTE, so a host that takes a value from the mirror after
 * closing the link sees garbage. Without strict mode the mirror keeps them:
 * it is the host's to keep, and a host may rely on the last reply standing. */
ZQSIM_API void zqsimSetStrict(int on);

/* What strict mode leaves in the mirror where a reply stood: a value no
 * variable, pointer or image byte of the project's tests holds. */
#define ZQSIM_SCRAMBLED_BYTE 0xC3

/* The board's clock. */
/* Motions end: after a write transfer stores a non-zero motion pointer
 * (board address 0x200080, 32 bits), the board clears the pointer by itself
 * `milliseconds` later on its clock, as a board does when its motion ends; a
 * read of the pointer from then on sees 0. A transfer that stores 0, or a
 * zqsimWriteBoard over the pointer, ends the wait; a pointer preset through
 * zqsimWriteBoard runs until the host clears it. Applies to pointers stored
 * from now on. 0 or less, the default and after zqsimReset: motions never
 * end by themselves. */
ZQSIM_API void zqsimSetMotionDuration(int milliseconds);
/* Moves the board's clock forward by `milliseconds` (nothing for 0, less or
 * not a number). The clock is a steady clock plus every such step, so a test
 * clock that records pauses instead of waiting passes them on here; motion
 * ends, events and trace times all follow it. */
ZQSIM_API void zqsimAdvanceTime(double milliseconds);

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
    /* Milliseconds since the trace was cleared, on the board's clock. */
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
 * lives only during the call. Sinks run inside the board call that made the
 * event: they may use the back door, and a board call from another thread
 * meanwhile is refused. */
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
/* Milliseconds since the trace was cleared at which line i was made, on the
 * board's clock (zqsimAdvanceTime). */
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
