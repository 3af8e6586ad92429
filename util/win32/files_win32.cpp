// util's file services on Windows: names are UTF-16 already. A file is
// asked what it is through a handle without access rights, which reads
// nothing and waits on nothing; only files on disk are read.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "files.h"
#include "utf.h"
#include "win32/win32_text.h"

namespace koltra2::util {
namespace {

const wchar_t* Wide(const std::u16string& name) {
    return reinterpret_cast<const wchar_t*>(name.c_str());
}

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

PathKind KindOfError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return PathKind::Missing;
        case ERROR_DIRECTORY:
            return PathKind::NotAFolder;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return PathKind::BadName;
        default:
            return PathKind::Unknown;
    }
}

std::u16string Units(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// A name of our own beside `base`, as on POSIX: the process and 64 random
// bits drawn anew for each name; nothing is kept between calls.
std::u16string UniqueName(const std::u16string& folder, const std::u16string& base) {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    const std::wstring unique =
        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(bits);
    return folder + u"." + base + u"." + Units(unique) + u".tmp";
}

// Writes all of `length` bytes, a megabyte at a time; the reason when they
// could not be.
std::string WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) {
            return LastErrorText();
        }
        done += written;
    }
    return "";
}

}  // namespace

NewFile::~NewFile() {
    Close();
    if (!placed_ && !name_.empty()) {
        DeleteFileW(Wide(name_));
    }
}

void NewFile::Close() {
    if (handle_ != -1) {
        CloseHandle(Handle(handle_));
        handle_ = -1;
    }
}

bool NewFile::CreateBeside(const std::u16string& target, std::string& failure) {
    if (target.empty()) {
        failure = "the system cannot represent the name";
        return false;
    }
    const std::size_t slash = target.find_last_of(u"/\\");
    const std::u16string folder = slash == std::u16string::npos ? u"" : target.substr(0, slash + 1);
    const std::u16string base = slash == std::u16string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string name = UniqueName(folder, base);
        const HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            name_ = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            failure = LastErrorText();
            return false;
        }
    }
    failure = "no new name could be found for it";
    return false;
}

bool NewFile::CreateTemporary(std::string& failure) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        failure = LastErrorText();
        return false;
    }
    return CreateBeside(Units(folder) + u"koltra2-motion", failure);
}

bool NewFile::Write(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    failure = WriteAll(Handle(handle_), bytes, length);
    return failure.empty();
}

bool NewFile::Finish(std::string& failure) {
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    const bool flushed = FlushFileBuffers(file) != 0;
    if (!flushed) {
        failure = LastErrorText();
    }
    if (!CloseHandle(file) && flushed) {
        failure = LastErrorText();
        return false;
    }
    return flushed;
}

bool NewFile::Replace(const std::u16string& target, std::string& failure) {
    if (!MoveFileExW(Wide(name_), Wide(target),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failure = LastErrorText();
        return false;
    }
    placed_ = true;
    return true;
}

std::u16string FileNameFromC(const char* name) {
    return Utf8ToUtf16(name);
}

PathStatus StatPath(const std::u16string& name) {
    PathStatus status;
    if (name.empty()) {
        status.kind = PathKind::BadName;
        return status;
    }
    // No access rights: the handle only answers questions about the file.
    const HANDLE probe =
        CreateFileW(Wide(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        status.kind = KindOfError(GetLastError());
        status.detail = LastErrorText();
        return status;
    }
    const DWORD type = GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(probe, &information) != 0;
    CloseHandle(probe);
    if (type == FILE_TYPE_CHAR) {
        status.kind = PathKind::CharacterDevice;
    } else if (type == FILE_TYPE_PIPE) {
        status.kind = PathKind::Fifo;
    } else if (type != FILE_TYPE_DISK || !known) {
        status.kind = PathKind::OtherKind;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = PathKind::Directory;
    } else {
        status.kind = PathKind::Regular;
        status.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
        // A file on disk opens at once; whether it opens for reading, as
        // the library opens it, is the question.
        const HANDLE reader = CreateFileW(Wide(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        status.readable = reader != INVALID_HANDLE_VALUE;
        if (status.readable) {
            CloseHandle(reader);
        } else {
            status.detail = LastErrorText();
        }
    }
    return status;
}

InputFile::~InputFile() {
    if (IsOpen()) {
        CloseHandle(Handle(handle_));
    }
}

bool InputFile::Open(const std::u16string& name) {
    if (IsOpen() || name.empty()) {
        return false;
    }
    const HANDLE file = CreateFileW(Wide(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(Handle(handle_), bytes + done, static_cast<DWORD>(count - done), &got,
                        &place) ||
            got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::uint64_t InputFile::NextData(std::uint64_t offset) {
    return offset;
}

namespace {

// Writes the bytes to an open file and closes it; the reason when that fails.
std::string WriteAndClose(HANDLE file, const std::uint8_t* bytes, std::size_t length) {
    std::string error = WriteAll(file, bytes, length);
    if (!CloseHandle(file) && error.empty()) {
        error = LastErrorText();
    }
    return error;
}

}  // namespace

// What is no file on disk (NUL, a pipe, the console) holds no file to be
// left half-written.
bool WrittenInPlace(const std::u16string& name) {
    if (name.empty()) {
        return false;
    }
    const PathKind kind = StatPath(name).kind;
    return kind != PathKind::Missing && kind != PathKind::Regular && kind != PathKind::Directory;
}

std::string WriteInPlace(const std::u16string& name, const std::uint8_t* bytes,
                         std::size_t length) {
    if (name.empty()) {
        return "the system cannot represent the name";
    }
    const HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastErrorText();
    }
    return WriteAndClose(file, bytes, length);
}

std::string WriteWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                           std::size_t length) {
    if (name.empty()) {
        return "the system cannot represent the name";
    }
    if (WrittenInPlace(name)) {
        return WriteInPlace(name, bytes, length);
    }
    return ReplaceWholeFile(name, bytes, length);
}

}  // namespace koltra2::util
