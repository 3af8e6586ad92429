#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#include "files.h"
#include "system/system.h"
#include "system_win32.h"
#include "utf.h"

namespace koltra2::system {

namespace {

bool closedAtStart[3] = {};

// The files removed on an interruption, in storage of their own that the
// console's handler, which Windows runs on a thread of its own, may read at
// any moment: a place is taken only once its path is whole.
constexpr int HELD_FILES = 4;
constexpr DWORD HELD_PATH_UNITS = MAX_PATH + 1;
wchar_t heldPaths[HELD_FILES][HELD_PATH_UNITS];
volatile LONG held[HELD_FILES] = {};

// How long the handler tries again while a file is open elsewhere in the
// program: the library holds a motion file only while it parses it.
constexpr DWORD HELD_RETRY_MS = 2000;
constexpr DWORD HELD_RETRY_PAUSE_MS = 50;

// Ctrl-C, Ctrl-Break and the console's closing remove the held files; the
// program then ends as it would have (FALSE: the next handler, the
// system's own, ends it).
BOOL WINAPI RemoveHeldFiles(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    for (int slot = 0; slot < HELD_FILES; ++slot) {
        if (InterlockedCompareExchange(&held[slot], 0, 0) == 0) {
            continue;
        }
        for (DWORD waited = 0; !DeleteFileW(heldPaths[slot]) &&
                               GetLastError() == ERROR_SHARING_VIOLATION && waited < HELD_RETRY_MS;
             waited += HELD_RETRY_PAUSE_MS) {
            Sleep(HELD_RETRY_PAUSE_MS);
        }
    }
    return FALSE;
}

}  // namespace

void GuardStandardStreams() {
    const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int which = 0; which < 3; ++which) {
        const HANDLE handle = GetStdHandle(streams[which]);
        closedAtStart[which] = handle == nullptr || handle == INVALID_HANDLE_VALUE;
    }
}

bool StandardStreamClosedAtStart(int which) {
    return which >= 0 && which < 3 && closedAtStart[which];
}

int InterruptRemoved::Make(const std::string& folder, const std::string& prefix,
                           std::string& failure) {
    Remove();
    static bool taken = false;
    if (!taken) {
        taken = SetConsoleCtrlHandler(RemoveHeldFiles, TRUE) != 0;
    }
    int slot = 0;
    while (slot < HELD_FILES && held[slot] != 0) {
        ++slot;
    }
    if (slot == HELD_FILES) {
        failure = "too many temporary files at once";
        return -1;
    }
    // GetTempFileNameW makes the file; the place is taken at once after.
    wchar_t name[HELD_PATH_UNITS];
    if (GetTempFileNameW(ToWide(NativePath(folder)).c_str(), ToWide(prefix).c_str(), 0, name) ==
        0) {
        failure = LastErrorText();
        return -1;
    }
    lstrcpynW(heldPaths[slot], name, static_cast<int>(HELD_PATH_UNITS));
    InterlockedExchange(&held[slot], 1);
    slot_ = slot;
    path_ = FromWide(name);
    return 0;
}

bool InterruptRemoved::Remove() {
    if (path_.empty()) {
        return false;
    }
    const bool removed = DeleteFileW(ToWide(path_).c_str()) != 0;
    Release();
    return removed;
}

void InterruptRemoved::Release() {
    if (slot_ >= 0) {
        InterlockedExchange(&held[slot_], 0);
    }
    slot_ = -1;
    path_.clear();
}

std::string NativePath(const std::string& path) {
    std::string native = path;
    for (char& c : native) {
        if (c == '/') {
            c = '\\';
        }
    }
    return native;
}

std::string ModulePath(void* module) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(),
                                                static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        if (length < path.size()) {
            return FromWide(std::wstring(path.data(), length));
        }
        path.resize(path.size() * 2);
    }
}

std::string ProgramFolder() {
    const std::string file = ModulePath(nullptr);
    return file.substr(0, file.find_last_of("\\/"));
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    const std::wstring wideName = ToWide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<wchar_t> value(size);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length >= size) {
        return std::nullopt;
    }
    return FromWide(std::wstring(value.data(), length));
}

bool IsTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = ToWide(NativePath(path));
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::vector<wchar_t> full(size);
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return path;
    }
    return FromWide(std::wstring(full.data(), length));
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
    if (relative.empty() || relative == ".") {
        return folder;
    }
    return folder + "\\" + NativePath(relative);
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(ToWide(NativePath(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The system's words for its last error, in UTF-8, with its number.

StandardInputCopy::~StandardInputCopy() = default;

bool StandardInputCopy::Make(std::uint64_t limit, std::string& failure) {
    wchar_t folder[MAX_PATH + 1];
    // In the user's own temporary folder.
    if (GetTempPathW(MAX_PATH + 1, folder) == 0) {
        failure = "no temporary file can be made: " + LastErrorText();
        return false;
    }
    if (file_.Make(FromWide(folder), "k2s", failure) < 0) {
        failure = "no temporary file can be made: " + failure;
        return false;
    }
    // The handle is closed before the library opens the file by its name.
    // Others may delete it meanwhile: an interruption does.
    const HANDLE file = CreateFileW(ToWide(file_.Path()).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = "the temporary file cannot be opened: " + LastErrorText();
        return false;
    }
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::uint64_t copied = 0;
    unsigned char buffer[65536];
    bool written = true;
    for (;;) {
        DWORD got = 0;
        if (input == nullptr || input == INVALID_HANDLE_VALUE ||
            !ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
            // A pipe whose writer is gone has ended; anything else is a failure.
            if (input != nullptr && input != INVALID_HANDLE_VALUE &&
                GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            failure = "it cannot be read: " + LastErrorText();
            CloseHandle(file);
            return false;
        }
        if (got == 0) {
            break;
        }
        DWORD take = got;
        if (copied + take > limit) {
            take = static_cast<DWORD>(limit - copied);
            truncated_ = true;
        }
        DWORD wrote = 0;
        if (take > 0 && (!WriteFile(file, buffer, take, &wrote, nullptr) || wrote != take)) {
            written = false;
            break;
        }
        copied += take;
        if (truncated_) {
            break;
        }
    }
    if (!written) {
        failure = "the temporary file cannot be written: " + LastErrorText();
    }
    if (!CloseHandle(file) && written) {
        failure = "the temporary file cannot be written: " + LastErrorText();
        written = false;
    }
    return written;
}

bool WriteStandardOutputBytes(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    std::fflush(stdout);
    // Binary for the image's bytes, then text again for anything after.
    const int previous = _setmode(_fileno(stdout), _O_BINARY);
    const bool written =
        std::fwrite(bytes, 1, length, stdout) == length && std::fflush(stdout) == 0;
    if (!written) {
        failure = "standard output cannot be written";
    }
    if (previous != -1) {
        _setmode(_fileno(stdout), previous);
    }
    return written;
}

// The console's handler runs on a thread of its own, which nothing holds
// back: the write goes as util's.
std::string WriteOutputFile(const std::u16string& name, const std::uint8_t* bytes,
                            std::size_t length) {
    return util::WriteWholeFile(name, bytes, length);
}

}  // namespace koltra2::system
