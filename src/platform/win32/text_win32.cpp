#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

namespace koltra2::platform {

int AnsiToUtf16(const char* text, TextUnit* out, int capacity) {
    // A capacity of 0 would ask Windows for the length the result needs.
    if (text == nullptr || out == nullptr || capacity < 1) {
        return 0;
    }
    // Length -1: the text is zero-terminated and its terminator is converted
    // with it.
    return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out), capacity);
}

int AnsiBytesToUtf16(const char* bytes, int count, TextUnit* out, int capacity) {
    if (bytes == nullptr || out == nullptr || count < 1 || capacity < 1) {
        return 0;
    }
    // A positive length converts exactly that many bytes; Windows reports 0
    // when the result does not fit.
    return MultiByteToWideChar(CP_ACP, 0, bytes, count, reinterpret_cast<wchar_t*>(out), capacity);
}

int Utf16ToAnsi(const TextUnit* units, int count, char* out, int capacity) {
    if (units == nullptr || out == nullptr || count < 1 || capacity < 1) {
        return 0;
    }
    const wchar_t* const wide = reinterpret_cast<const wchar_t*>(units);
    // No best fit: a character the code page lacks must not become a
    // look-alike. A code page may refuse the flag (UTF-8 does); the reading
    // back below decides either way.
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, out, capacity,
                                    nullptr, nullptr);
    if (bytes == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        bytes = WideCharToMultiByte(CP_ACP, 0, wide, count, out, capacity, nullptr, nullptr);
    }
    if (bytes <= 0) {
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 0 : -1;
    }
    // Exact only when the bytes read back as the same units: a default
    // character or a lost surrogate reads back as something else.
    const int back = MultiByteToWideChar(CP_ACP, 0, out, bytes, nullptr, 0);
    if (back != count) {
        return -1;
    }
    wchar_t* const again = static_cast<wchar_t*>(
        HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(back) * sizeof(wchar_t)));
    if (again == nullptr) {
        return 0;
    }
    MultiByteToWideChar(CP_ACP, 0, out, bytes, again, back);
    bool same = true;
    for (int i = 0; i < count; ++i) {
        same = same && again[i] == wide[i];
    }
    HeapFree(GetProcessHeap(), 0, again);
    return same ? bytes : -1;
}

}  // namespace koltra2::platform
