// Platform services the library needs, under neutral names. posix/ and win32/
// implement them; the build picks one folder. Nothing else in the library
// calls the operating system.
#ifndef KOLTRA2_PLATFORM_PLATFORM_H
#define KOLTRA2_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace koltra2::platform {

// A UTF-16 code unit: text everywhere in the library is zero-terminated runs
// of these.
using TextUnit = char16_t;

// An open file: the platform's handle. Null stands for no file; the services
// below never hand out the platform's invalid-handle value.
using FileHandle = void*;

// Access rights and creation dispositions, with the values Windows gives them.
inline constexpr std::uint32_t FILE_ACCESS_READ = 0x80000000u;
inline constexpr std::uint32_t FILE_ACCESS_WRITE = 0x40000000u;
inline constexpr std::uint32_t FILE_SHARE_READ_ONLY = 1u;
inline constexpr std::uint32_t FILE_ATTRIBUTES_NORMAL = 0x80u;
inline constexpr std::uint32_t FILE_CREATE_ALWAYS = 2u;
inline constexpr std::uint32_t FILE_OPEN_EXISTING = 3u;

// What SetFilePosition returns when it cannot move the position.
inline constexpr std::uint32_t FILE_POSITION_INVALID = 0xFFFFFFFFu;

enum class SeekOrigin : std::uint32_t { Begin = 0, Current = 1 };

// Opens or creates the file named by zero-terminated UTF-16 text. Returns an
// opaque non-null handle, or null when the file cannot be opened.
// - access: FILE_ACCESS_READ, FILE_ACCESS_WRITE, or both.
// - shareMode: what others may do while the file is open (FILE_SHARE_READ_ONLY
//   lets them read, not write or delete). Windows enforces it; POSIX has no
//   such locks and ignores it.
// - disposition: FILE_OPEN_EXISTING opens an existing file and fails when
//   there is none; FILE_CREATE_ALWAYS creates the file, or empties an
//   existing one.
// - attributes: FILE_ATTRIBUTES_NORMAL; POSIX ignores it.
// The library passes no other values, and they need not be supported.
// Only regular files open: a directory or a device gives null. An opened
// file's position is 0. On POSIX the name goes to the system as the bytes
// Utf16ToFileNameBytes makes of it; a name it cannot make bytes of (an
// unpaired surrogate other than U+DC80 to U+DCFF) gives null.
FileHandle OpenFile(const TextUnit* name, std::uint32_t access, std::uint32_t shareMode,
                    std::uint32_t disposition, std::uint32_t attributes);

// Reads up to `count` bytes at the current position and moves the position
// past them. Returns the number read, fewer than `count` only at the end of
// the file or when the read fails part way; a read that fails at once (or a
// null file) returns 0 and leaves `buffer` unchanged.
std::uint32_t ReadFile(FileHandle file, void* buffer, std::uint32_t count);

// Writes `count` bytes at the current position and moves the position past
// them. Returns the number written; 0 for a null file.
std::uint32_t WriteFile(FileHandle file, const void* data, std::uint32_t count);

// Moves the position by a signed 32-bit distance from the start of the file
// or from the current position, and returns the new position. A move to
// before the start of the file, or beyond 0xFFFFFFFE, fails: it returns
// FILE_POSITION_INVALID and leaves the position where it was. A position
// beyond the end of the file is allowed; reading there reads nothing.
std::uint32_t SetFilePosition(FileHandle file, std::int32_t distance, SeekOrigin origin);

// Closes the file. True when the platform closed it; false for a null file.
bool CloseFile(FileHandle file);

// Converts zero-terminated 8-bit text in the system's ANSI code page, its
// terminator included, into at most `capacity` UTF-16 units. Returns the
// units written, terminator included. Returns 0 when the whole result does
// not fit (the output then holds an unspecified part of it), when `capacity`
// is below 1, when `text` or `out` is null, or when the text cannot be
// converted. No ANSI code page gives more units than the text has bytes, so
// a capacity of the text's length in bytes plus one always fits.
// POSIX has no ANSI code page and stands in Windows-1252, with the five bytes
// that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to
// the code points of the same value, as Windows maps them.
int AnsiToUtf16(const char* text, TextUnit* out, int capacity);

// Converts exactly `count` bytes of 8-bit ANSI text (no terminator is looked
// for or added) into at most `capacity` UTF-16 units. Returns the units
// written; 0 when `count` or `capacity` is below 1, when a pointer is null,
// or when the result does not fit. Converting the first bytes of a text gives
// the units that converting all of it gives, as far as the characters that
// lie whole within those bytes: a character of an ANSI code page is at most
// ANSI_CHARACTER_BYTES_MOST bytes and gives at least one unit.
int AnsiBytesToUtf16(const char* bytes, int count, TextUnit* out, int capacity);
inline constexpr int ANSI_CHARACTER_BYTES_MOST = 4;

// Converts `count` UTF-16 units into 8-bit text in the system's ANSI code
// page, exactly: each character into the bytes that AnsiBytesToUtf16 turns
// back into it, never a look-alike or a default character. Returns the bytes
// written (no terminator is added); -1 when a character has no such bytes in
// the code page (or a surrogate is unpaired); 0 when `count` or `capacity`
// is below 1, a pointer is null, or the bytes do not fit.
int Utf16ToAnsi(const TextUnit* units, int count, char* out, int capacity);

// File names as the bytes POSIX names files by, carried in UTF-16 without
// loss as Python carries them (its "surrogateescape"): well-formed UTF-8
// becomes its characters, and each byte that is no part of a well-formed
// sequence becomes the lone surrogate U+DC80 to U+DCFF (0xDC00 plus the
// byte, always 0x80 or above). Utf16ToFileNameBytes turns such a surrogate
// back into its byte and everything else into UTF-8, so that a name of bytes
// goes through both unchanged.
// FileNameBytesToUtf16 converts zero-terminated bytes into at most
// `capacity` units, terminator included, and returns the units written; 0
// when they do not fit, or a pointer is null.
int FileNameBytesToUtf16(const char* bytes, TextUnit* out, int capacity);
// Utf16ToFileNameBytes converts zero-terminated UTF-16 into at most
// `capacity` bytes, terminator included, and returns the bytes written; 0
// when they do not fit, a pointer is null, or the name holds an unpaired
// surrogate other than U+DC80 to U+DCFF (no byte stands for it).
int Utf16ToFileNameBytes(const TextUnit* name, char* out, int capacity);

// Copies up to `count` bytes from `from` to `to`, reading `from` through the
// system, which reports memory that cannot be read instead of faulting on it
// and which no checker of memory errors watches (process_vm_readv on Linux,
// ReadProcessMemory on Windows; where a filter or the kernel forbids the
// first, a pipe). The copy goes a page at a time and stops at the first page
// that cannot be read. Returns the bytes copied: `count`, or fewer when an
// unreadable page came first.
std::size_t ReadMemoryReported(const void* from, void* to, std::size_t count);

// Pauses the calling thread for at least `milliseconds`.
void SleepMilliseconds(std::uint32_t milliseconds);

// The lock that the library's calls take, one for the whole process. It is
// ready before any code runs (it needs no work at run time, so loading the
// library runs nothing for it): one thread holds it at a time, and a thread
// that asks for it while another holds it waits until it is given back. Not
// recursive: the thread that holds it must not ask again.
void AcquireCallLock();
void ReleaseCallLock();

}  // namespace koltra2::platform

#endif  // KOLTRA2_PLATFORM_PLATFORM_H
