// Text at the edge of the Windows calls, for the win32 files of the library
// and of the tool.
#ifndef KOLTRA2_UTIL_WIN32_WIN32_TEXT_H
#define KOLTRA2_UTIL_WIN32_WIN32_TEXT_H

#include <string>

namespace koltra2::util {

// UTF-8 as the wide text of the Windows calls, and back (WTF-8, which keeps
// a lone surrogate).
std::wstring ToWide(const std::string& text);
std::string FromWide(const std::wstring& text);
// The system's words for its last error, in UTF-8, with its number.
std::string LastErrorText();

}  // namespace koltra2::util

#endif  // KOLTRA2_UTIL_WIN32_WIN32_TEXT_H
