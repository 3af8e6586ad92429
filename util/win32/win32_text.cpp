// Text at the edge of the Windows calls.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "utf.h"
#include "win32/win32_text.h"

namespace koltra2::util {

std::wstring ToWide(const std::string& text) {
    // wchar_t is one UTF-16 unit on Windows, so the units are copied one for one.
    const std::u16string units = Utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string FromWide(const std::wstring& text) {
    return Utf16ToWtf8(std::u16string(text.begin(), text.end()));
}

std::string LastErrorText() {
    // The code is read before anything else, since the calls below may change it.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, which is why a pointer to the pointer is passed and LocalFree must follow.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text != nullptr) {
        reason = FromWide(std::wstring(text, length));
        // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes
        // "Access is denied (error 5)".
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                                   reason.back() == ' ' || reason.back() == '.')) {
            reason.pop_back();
        }
    }
    LocalFree(text);
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
    return reason.empty() ? number : reason + " (" + number + ")";
}

}  // namespace koltra2::util
