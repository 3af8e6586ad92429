// The tools' text is UTF-8; the library's is UTF-16. Conversions both ways.
#ifndef KOLTRA2_TOOLS_COMMON_UTF_H
#define KOLTRA2_TOOLS_COMMON_UTF_H

#include <string>
#include <string_view>

namespace koltra2::common {

// UTF-8 as UTF-16. A lone surrogate in its three-byte form (as Utf16ToUtf8
// writes one from a Windows name) becomes that surrogate again; any other
// byte that is not part of a well-formed sequence stands for itself (as
// Latin-1).
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 as UTF-8. A lone surrogate, which a Windows file name may hold,
// takes the three-byte form of its value, so that Utf8ToUtf16 gives the
// same units back.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace koltra2::common

#endif  // KOLTRA2_TOOLS_COMMON_UTF_H
