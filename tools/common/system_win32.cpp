/*
 * Answers questions about the program's folder, the environment, the terminal and paths with the
 * wide Windows calls. UTF-8 text goes in through ToWide, paths through NativePath first, and
 * results come back through FromWide, which keeps even unpaired surrogates. Where a result's
 * length is not known beforehand, the call is either made twice, first for the size, or repeated
 * with a larger buffer.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <vector>

#include "system.h"
#include "system_win32.h"
#include "utf.h"

namespace koltra2::common {

std::wstring ToWide(const std::string& text) {
    const std::u16string units = Utf8ToUtf16(text);
    // wchar_t is 16 bits wide on Windows, so each UTF-16 unit becomes one wide character and a
    // surrogate pair stays two.
    return std::wstring(units.begin(), units.end());
}

std::string FromWide(const std::wstring& text) {
    return Utf16ToWtf8(std::u16string(text.begin(), text.end()));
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

std::string ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        // A length equal to the buffer's size means that the path was cut; the buffer then
        // doubles, from 260 to 520 and so on, until there is room to spare.
        if (length < path.size()) {
            const std::string file = FromWide(std::wstring(path.data(), length));
            return file.substr(0, file.find_last_of("\\/"));
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    const std::wstring wideName = ToWide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<wchar_t> value(size);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The size from the first call counts the terminating null, this length does not; one that
    // reaches `size` means that the value grew between the two calls.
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

}  // namespace koltra2::common
