/*
 * KOLTRA2_SDK: host library for the KOLTRA2 multi-axis servo controller board.
 *
 * Eight calls drive the board: load a motion file into board memory, start,
 * stop and cancel motions, ask whether a motion runs, read and write the
 * board's 256 16-bit variables, and switch servo power.
 *
 * Every call is complete in itself: it opens the link to the board, stages
 * bytes in the link library's mirror of board memory, sends them in write
 * transfers, pauses for the fixed times the board needs, fetches board memory
 * where it needs a value, closes the link again and returns. No call leaves
 * the link open, prints, logs or throws; the result is the only report.
 *
 * Calls may be made from any thread. The library serializes them: a call
 * made while another is in progress waits until that one has returned, and
 * then does its whole sequence alone, so a thread polling KOLTRA2_GetStatus
 * while another loads waits for the load (up to ceil(L / 250) x 80 ms) and
 * never comes between its chunks. Calls sleep on the caller's thread while
 * the board takes its data (see the pauses listed with each call).
 *
 * Board addresses named below (all values little-endian):
 *   0x200010  read-request pointer (32 bits)
 *   0x200080  motion pointer (32 bits): non-zero while a motion runs
 *   0x200090  motion number (16 bits)
 *   0x200184  cancel flag (16 bits)
 *   0x200800  variable table: variable i at 0x200800 + 2 * i (16 bits each)
 *   0x2009F8  variable 252, servo power: 1 on, 0 off
 *   0x200B00  read-request area
 *   0x201A00  motion image
 */
#ifndef KOLTRA2_SDK_H
#define KOLTRA2_SDK_H

/* Version of this header and of the library it comes with (the library's
 * file names, its packages and its Windows version resource carry the same). */
#define KOLTRA2_SDK_VERSION_MAJOR 1
#define KOLTRA2_SDK_VERSION_MINOR 0
#define KOLTRA2_SDK_VERSION_PATCH 0
#define KOLTRA2_SDK_VERSION_STRING "1.0.0"

/* Calling convention: __stdcall on 32-bit Windows, the platform's default
 * elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define KOLTRA2_CALL __stdcall
#else
#define KOLTRA2_CALL
#endif

/* Export/import marking. Building the library defines KOLTRA2_SDK_BUILD;
 * linking the library's code statically defines KOLTRA2_SDK_STATIC. */
#if defined(_WIN32)
#if defined(KOLTRA2_SDK_BUILD) || defined(KOLTRA2_SDK_STATIC)
#define KOLTRA2_API
#else
#define KOLTRA2_API __declspec(dllimport)
#endif
#else
#if defined(KOLTRA2_SDK_BUILD)
#define KOLTRA2_API __attribute__((visibility("default")))
#else
#define KOLTRA2_API
#endif
#endif

/* Text: UTF-16 code units ending in a zero unit. */
#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t KOLTRA2_CHAR;
#elif defined(__cplusplus)
typedef char16_t KOLTRA2_CHAR;
#else
#include <uchar.h>
typedef char16_t KOLTRA2_CHAR;
#endif

/* A literal of that text, right on every platform (C11 and C++):
 * KOLTRA2_TEXT("motion.txt") is L"motion.txt" on Windows, u"motion.txt"
 * elsewhere. */
#if defined(_WIN32)
#define KOLTRA2_TEXT_LITERAL(s) L##s
#else
#define KOLTRA2_TEXT_LITERAL(s) u##s
#endif
#define KOLTRA2_TEXT(s) KOLTRA2_TEXT_LITERAL(s)

/* Result codes, returned by every call but KOLTRA2_GetValue. What each one
 * means is KOLTRA2_ResultMeaning's text, below; each call's own block says
 * when it returns which. */
#define KOLTRA2_OK 0
#define KOLTRA2_ERR_FILE 1
#define KOLTRA2_ERR_FORMAT 2
#define KOLTRA2_ERR_COMM 3
#define KOLTRA2_BUSY 4
#define KOLTRA2_ERR_RANGE 5

/* The name of a result code, such as "KOLTRA2_ERR_COMM", for messages;
 * "KOLTRA2_UNKNOWN" for any other number. Defined here: the library exports
 * only its eight calls. */
static inline const char* KOLTRA2_ResultName(int result) {
    switch (result) {
        case KOLTRA2_OK:
            return "KOLTRA2_OK";
        case KOLTRA2_ERR_FILE:
            return "KOLTRA2_ERR_FILE";
        case KOLTRA2_ERR_FORMAT:
            return "KOLTRA2_ERR_FORMAT";
        case KOLTRA2_ERR_COMM:
            return "KOLTRA2_ERR_COMM";
        case KOLTRA2_BUSY:
            return "KOLTRA2_BUSY";
        case KOLTRA2_ERR_RANGE:
            return "KOLTRA2_ERR_RANGE";
        default:
            return "KOLTRA2_UNKNOWN";
    }
}

/* What a result code means, in a few words, for messages: "a motion is
 * running" for KOLTRA2_BUSY; "a result the library does not name" for any
 * other number. Defined here, as KOLTRA2_ResultName is. */
static inline const char* KOLTRA2_ResultMeaning(int result) {
    switch (result) {
        case KOLTRA2_OK:
            return "done";
        case KOLTRA2_ERR_FILE:
            return "the motion file name is empty, or the file cannot be opened";
        case KOLTRA2_ERR_FORMAT:
            return "the motion file names no known format, or cannot be compiled";
        case KOLTRA2_ERR_COMM:
            return "the link did not open, or a transfer failed";
        case KOLTRA2_BUSY:
            return "a motion is running";
        case KOLTRA2_ERR_RANGE:
            return "the variable number is above 255";
        default:
            return "a result the library does not name";
    }
}

#ifdef __cplusplus
extern "C" {
#endif

/*
 * KOLTRA2_LoadMotion: compile a motion file and write its image to the board.
 *
 * fileName: zero-terminated UTF-16 name of a motion file, never null. A
 *   host may pass zero-terminated 8-bit ANSI text in its place: when the
 *   name opens no file as UTF-16 and its first two bytes are both non-zero
 *   (8-bit text of at least two characters), it is tried once more as 8-bit
 *   text. A UTF-16 name whose first character is below 0x100 is never tried
 *   so, and a missing file of such a name gives KOLTRA2_ERR_FILE. No byte
 *   after the name's first zero byte is read directly: 8-bit text may end at
 *   the end of readable memory, at any address. On Linux the name reaches
 *   the system as UTF-8, except that the lone surrogates U+DC80 to U+DCFF
 *   stand for the bytes 0x80 to 0xFF, so that a name of bytes that are no
 *   UTF-8 is carried as Python carries it (os.fsdecode). The
 *   file is text, UTF-16LE beginning with FF FE, or 8-bit text in the
 *   system's ANSI code page (Windows-1252 on Linux). Its first line holds
 *   "_MOTION_FORMAT:" and, in its first bracketed field, POSEDEF_WORD_N or
 *   POSEDEF_V1R4.
 *
 * Sent: first the status read-back of KOLTRA2_GetStatus. Only a running
 *   motion stops the load there: when the status cannot be read (the link
 *   did not open, or the status request was not sent), the load goes on and
 *   may replace the image of a motion that is running. A host that must not
 *   load over a running motion asks KOLTRA2_GetStatus itself first and loads
 *   only on KOLTRA2_OK. Then the image, at 0x201A00, in write transfers
 *   of 250 bytes each, with a pause of 80 ms after each successful transfer.
 *   The last transfer also carries the mirror's bytes that follow the image
 *   up to its 250th byte. An image of L bytes takes ceil(L / 250) transfers
 *   and ceil(L / 250) x 80 ms.
 *
 * Result:
 *   KOLTRA2_OK          the whole image is on the board.
 *   KOLTRA2_BUSY        a motion is running; nothing else was done.
 *   KOLTRA2_ERR_FILE    the name is empty or the file cannot be opened (or
 *                       the 32 KiB to read it through cannot be obtained).
 *   KOLTRA2_ERR_FORMAT  the first line lacks "_MOTION_FORMAT:" or its first
 *                       field names no format; or the motion cannot be
 *                       compiled into a correct image (more than 256 nodes,
 *                       or a POSEDEF_WORD_N link that names no node); or
 *                       memory for the nodes or the image could not be
 *                       obtained. Nothing was sent to the board.
 *   KOLTRA2_ERR_COMM    the link did not open (nothing was sent), or a
 *                       transfer failed (the transfers before it are on the
 *                       board; nothing is rolled back).
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_LoadMotion(const KOLTRA2_CHAR* fileName);

/*
 * KOLTRA2_PlayMotion: start the loaded motion image.
 *
 * motionNumber: any value; its low 16 bits are sent.
 *
 * Sent: the status read-back; then the motion number at 0x200090 (2 bytes),
 *   a pause of 80 ms, 0x201A00 at the motion pointer 0x200080 (4 bytes,
 *   00 1A 20 00), a pause of 32 ms.
 *
 * Only a running motion stops the play at the status: when the status
 *   cannot be read, the play goes on and may restart a motion that is
 *   running. A host that must not asks KOLTRA2_GetStatus itself first.
 *
 * Result: KOLTRA2_OK started; KOLTRA2_BUSY a motion runs and nothing was
 *   written; KOLTRA2_ERR_COMM the link did not open or a write failed (a
 *   failed second write leaves the motion number sent).
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_PlayMotion(int motionNumber);

/*
 * KOLTRA2_StopMotion: write motion number 0.
 *
 * Sent: 00 00 at 0x200090, then a pause of 80 ms. The status is not asked.
 *
 * Result: KOLTRA2_OK, or KOLTRA2_ERR_COMM when the link did not open or the
 *   write failed.
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_StopMotion(void);

/*
 * KOLTRA2_CancelMotion: clear the motion pointer and raise the cancel flag.
 *
 * Sent: 00 00 00 00 at 0x200080, a pause of 16 ms, then 01 00 at 0x200184,
 *   as two separate write transfers.
 *
 * Result: KOLTRA2_OK, or KOLTRA2_ERR_COMM when the link did not open or a
 *   write failed (a failed second write leaves the pointer cleared).
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_CancelMotion(void);

/*
 * KOLTRA2_GetStatus: ask whether a motion runs.
 *
 * Sent: one read-back of the motion pointer (0x200080, 4 bytes): the read
 *   request, then up to n / 62 + 1 polls for the reply (n the request's
 *   length), with a pause of 16 ms after each poll that finds none.
 *
 * Result: KOLTRA2_OK no motion runs; KOLTRA2_BUSY one does;
 *   KOLTRA2_ERR_COMM the link did not open or the request was not sent.
 *   When no reply arrives in time, the mirror's current bytes decide.
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_GetStatus(void);

/*
 * KOLTRA2_GetValue: read board variable `number` (0 to 255).
 *
 * Sent: one read-back of the variable's 2 bytes at 0x200800 + 2 * number.
 *
 * Result: the variable's 16-bit value, low byte first on the board. 0 when
 *   the link did not open, the request was not sent, or the number lies
 *   outside 0 to 255 (then nothing is sent). When no reply arrives in time,
 *   the mirror's current bytes are returned.
 */
KOLTRA2_API short KOLTRA2_CALL KOLTRA2_GetValue(int number);

/*
 * KOLTRA2_SetValue: write board variable `number` (0 to 255).
 *
 * value: its low 16 bits are sent, low byte first.
 *
 * Sent: the 2 bytes at 0x200800 + 2 * number, in one write transfer.
 *
 * Result: KOLTRA2_OK; KOLTRA2_ERR_RANGE when the number is above 255
 *   (nothing is sent, the link is not opened); KOLTRA2_ERR_COMM when the
 *   link did not open or the write failed.
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_SetValue(unsigned int number, int value);

/*
 * KOLTRA2_ServoPower: switch servo power; 0 off, any other value on.
 *
 * Sent: 01 00 (on) or 00 00 (off) at 0x2009F8, variable 252, in one write
 *   transfer.
 *
 * Result: KOLTRA2_OK, or KOLTRA2_ERR_COMM when the link did not open or the
 *   write failed.
 */
KOLTRA2_API int KOLTRA2_CALL KOLTRA2_ServoPower(int on);

#ifdef __cplusplus
}
#endif

#endif /* KOLTRA2_SDK_H */
