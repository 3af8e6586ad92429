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

}  // namespace koltra2::platform
