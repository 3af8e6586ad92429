// Text for the public header's calls. KOLTRA2_CHAR is char16_t on Linux and
// wchar_t on Windows, both UTF-16 code units of the same size, so tests write
// their names as u"..." or std::u16string and pass them through SdkText.
#ifndef KOLTRA2_TESTS_SUPPORT_SDK_TEXT_H
#define KOLTRA2_TESTS_SUPPORT_SDK_TEXT_H

#include <string>

#include "KOLTRA2_SDK.h"

namespace koltra2::testing {

static_assert(sizeof(KOLTRA2_CHAR) == sizeof(char16_t), "the SDK's text is UTF-16");

inline const KOLTRA2_CHAR* SdkText(const char16_t* text) {
    return reinterpret_cast<const KOLTRA2_CHAR*>(text);
}
inline const KOLTRA2_CHAR* SdkText(const std::u16string& text) {
    return SdkText(text.c_str());
}

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_SDK_TEXT_H
