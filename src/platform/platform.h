// Platform services the library needs, under neutral names. posix/ and win32/
// implement them; the build picks one folder. Nothing else in the library
// calls the operating system.
#ifndef KOLTRA2_PLATFORM_PLATFORM_H
#define KOLTRA2_PLATFORM_PLATFORM_H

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

enum class SeekOrigin : std::uint32_t { Begin = 0, Current = 1 };

// Opens or creates the file named by zero-terminated UTF-16 text with the
// given access, share mode, disposition and attributes. Null on failure.
FileHandle OpenFile(const TextUnit* name, std::uint32_t access, std::uint32_t shareMode,
                    std::uint32_t disposition, std::uint32_t attributes);

// Reads up to `count` bytes at the current position. Returns the number read;
// a failed read returns 0 and leaves `buffer` unchanged.
std::uint32_t ReadFile(FileHandle file, void* buffer, std::uint32_t count);

// Writes `count` bytes at the current position. Returns the number written.
std::uint32_t WriteFile(FileHandle file, const void* data, std::uint32_t count);

// Moves the position by a signed 32-bit distance from the origin and returns
// the new position (a 32-bit byte offset).
std::uint32_t SetFilePosition(FileHandle file, std::int32_t distance, SeekOrigin origin);

// Closes the file. True when the platform closed it.
bool CloseFile(FileHandle file);

// Converts zero-terminated 8-bit text in the system's ANSI code page, its
// terminator included, into at most `capacity` UTF-16 units. Returns the units
// written, terminator included; 0 when the output does not fit or the text
// cannot be converted (the output may then hold a partial result).
int AnsiToUtf16(const char* text, TextUnit* out, int capacity);

// Pauses the calling thread for at least `milliseconds`.
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace koltra2::platform

#endif  // KOLTRA2_PLATFORM_PLATFORM_H
