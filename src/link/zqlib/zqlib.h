// The board-communication library: what the library calls and relies on.
//
// zqMemory is the host's mirror of the board's address space: element a holds
// board byte a. The operations move ranges of it to and from the board.
// Addresses, lengths and results are 32-bit integers.
//
// The board library is a shared object of its own. Building it defines
// ZQLIB_BUILD, which marks these names for export; everyone else imports
// them (on Windows the data needs its import marking, the functions do not).
#ifndef KOLTRA2_LINK_ZQLIB_ZQLIB_H
#define KOLTRA2_LINK_ZQLIB_ZQLIB_H

#if defined(_WIN32)
#if defined(ZQLIB_BUILD)
#define ZQLIB_FUNCTION __declspec(dllexport)
#define ZQLIB_DATA __declspec(dllexport)
#else
#define ZQLIB_FUNCTION
#define ZQLIB_DATA __declspec(dllimport)
#endif
#else
#if defined(ZQLIB_BUILD)
#define ZQLIB_FUNCTION __attribute__((visibility("default")))
#define ZQLIB_DATA __attribute__((visibility("default")))
#else
#define ZQLIB_FUNCTION
#define ZQLIB_DATA
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The mirror covers the 24-bit board address space.
#define ZQ_MEMORY_SIZE 0x1000000

ZQLIB_DATA extern unsigned char zqMemory[ZQ_MEMORY_SIZE];

// Opens the link; the library always passes 6498, 4096, 256, 511. Non-zero
// when the link is open; after 0 no other operation may follow, zqClose
// included.
ZQLIB_FUNCTION int zqOpen(int a, int b, int c, int d);
// Ends the link. Its result is not examined.
ZQLIB_FUNCTION int zqClose(void);

// A write transfer: zqWriteInit, one zqWritePush per range (the board gets
// the mirror's bytes at those addresses), zqWriteEnd, zqWriteExec. Only the
// result of zqWriteExec is examined: non-zero success, 0 failure.
ZQLIB_FUNCTION int zqWriteInit(void);
ZQLIB_FUNCTION int zqWritePush(int address, int length);
ZQLIB_FUNCTION int zqWriteEnd(void);
ZQLIB_FUNCTION int zqWriteExec(void);

// A read request: zqReadInit(area, tag) lays the request out in the mirror
// from `area` on, zqReadPush adds a range to read, zqReadEnd returns the
// request's length in bytes. The caller sends the request with a write
// transfer; zqReadExec(tag) is then non-zero once the board's reply has
// arrived and its bytes are in the mirror at the pushed ranges.
ZQLIB_FUNCTION int zqReadInit(int area, int tag);
ZQLIB_FUNCTION int zqReadPush(int address, int length);
ZQLIB_FUNCTION int zqReadEnd(void);
ZQLIB_FUNCTION int zqReadExec(int tag);

#ifdef __cplusplus
}
#endif

#endif  // KOLTRA2_LINK_ZQLIB_ZQLIB_H
