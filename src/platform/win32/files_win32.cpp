#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

namespace koltra2::platform {

static_assert(sizeof(TextUnit) == sizeof(wchar_t), "UTF-16 text is Windows' wide text");
static_assert(FILE_ACCESS_READ == GENERIC_READ && FILE_ACCESS_WRITE == GENERIC_WRITE);
static_assert(FILE_SHARE_READ_ONLY == FILE_SHARE_READ);
static_assert(FILE_ATTRIBUTES_NORMAL == FILE_ATTRIBUTE_NORMAL);
static_assert(FILE_CREATE_ALWAYS == CREATE_ALWAYS && FILE_OPEN_EXISTING == OPEN_EXISTING);
static_assert(static_cast<DWORD>(SeekOrigin::Begin) == FILE_BEGIN &&
              static_cast<DWORD>(SeekOrigin::Current) == FILE_CURRENT);
static_assert(FILE_POSITION_INVALID == INVALID_SET_FILE_POINTER);

FileHandle OpenFile(const TextUnit* name, std::uint32_t access, std::uint32_t shareMode,
                    std::uint32_t disposition, std::uint32_t attributes) {
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(name), access, shareMode, nullptr,
                              disposition, attributes, nullptr);
    // Null is the library's "no file"; Windows never hands out a null file
    // handle, so the two cannot be confused.
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // Only files on disk: a console, pipe or serial port named in place of a
    // motion file would block the reader or take its input from a device.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

std::uint32_t ReadFile(FileHandle file, void* buffer, std::uint32_t count) {
    // A failed read reports what it transferred before it failed, 0 when it
    // failed at once.
    DWORD read = 0;
    ::ReadFile(file, buffer, count, &read, nullptr);
    return read;
}

std::uint32_t WriteFile(FileHandle file, const void* data, std::uint32_t count) {
    DWORD written = 0;
    ::WriteFile(file, data, count, &written, nullptr);
    return written;
}

std::uint32_t SetFilePosition(FileHandle file, std::int32_t distance, SeekOrigin origin) {
    // Without a high part SetFilePointer refuses positions before the start
    // and beyond 32 bits, leaving the position. Position 0xFFFFFFFF itself it
    // takes, but reports with the same value as a failure; it is refused
    // here as well, so that every refusal leaves the position where it was.
    SetLastError(NO_ERROR);
    const DWORD position = SetFilePointer(file, distance, nullptr, static_cast<DWORD>(origin));
    if (position == INVALID_SET_FILE_POINTER && GetLastError() == NO_ERROR &&
        origin == SeekOrigin::Current && distance > 0) {
        SetFilePointer(file, -distance, nullptr, FILE_CURRENT);
    }
    return position;
}

bool CloseFile(FileHandle file) {
    return CloseHandle(file) != 0;
}

}  // namespace koltra2::platform
