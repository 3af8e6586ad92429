/*
 * Maps the library's file services one to one onto Win32 calls, holding no state of its own: the
 * handle from OpenFile is the Windows handle itself, and the other functions pass it straight
 * back.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

namespace koltra2::platform {

static_assert(sizeof(TextUnit) == sizeof(wchar_t), "UTF-16 text is Windows' wide text");
// Rights, dispositions and seek origins reach Windows untranslated, so a differing value must stop
// the build.
static_assert(FILE_ACCESS_READ == GENERIC_READ && FILE_ACCESS_WRITE == GENERIC_WRITE);
static_assert(FILE_SHARE_READ_ONLY == FILE_SHARE_READ);
static_assert(FILE_ATTRIBUTES_NORMAL == FILE_ATTRIBUTE_NORMAL);
static_assert(FILE_CREATE_ALWAYS == CREATE_ALWAYS && FILE_OPEN_EXISTING == OPEN_EXISTING);
static_assert(static_cast<DWORD>(SeekOrigin::Begin) == FILE_BEGIN &&
              static_cast<DWORD>(SeekOrigin::Current) == FILE_CURRENT);

FileHandle OpenFile(const TextUnit* name, std::uint32_t access, std::uint32_t shareMode,
                    std::uint32_t disposition, std::uint32_t attributes) {
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(name), access, shareMode, nullptr,
                              disposition, attributes, nullptr);
    // Null is the library's "no file"; Windows never hands out a null file
    // handle, so the two cannot be confused.
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

std::uint32_t ReadFile(FileHandle file, void* buffer, std::uint32_t count) {
    DWORD read = 0;
    // The leading :: reaches the Windows function; the bare name would find this wrapper. At the
    // end of the file the call succeeds with 0 bytes, so 0 does not tell end from failure.
    if (!::ReadFile(file, buffer, count, &read, nullptr)) {
        return 0;
    }
    return read;
}

std::uint32_t WriteFile(FileHandle file, const void* data, std::uint32_t count) {
    DWORD written = 0;
    if (!::WriteFile(file, data, count, &written, nullptr)) {
        return 0;
    }
    return written;
}

std::uint32_t SetFilePosition(FileHandle file, std::int32_t distance, SeekOrigin origin) {
    // With no high half, failure comes back as 0xFFFFFFFF, which is already FILE_POSITION_INVALID.
    return SetFilePointer(file, distance, nullptr, static_cast<DWORD>(origin));
}

bool CloseFile(FileHandle file) {
    // Windows may reuse the handle's value, so callers must drop their copies.
    return CloseHandle(file) != 0;
}

}  // namespace koltra2::platform
