// Text at the edge of the Windows calls, for the win32 files of the tools.
#ifndef KOLTRA2_TOOLS_COMMON_SYSTEM_WIN32_H
#define KOLTRA2_TOOLS_COMMON_SYSTEM_WIN32_H

#include <string>

namespace koltra2::common {

// UTF-8 as the wide text of the Windows calls, and back.
std::wstring ToWide(const std::string& text);
std::string FromWide(const std::wstring& text);

// A path with the backslashes that Windows' own calls expect.
std::string NativePath(const std::string& path);

// The system's words for its last error, in UTF-8, with its number.
std::string LastErrorText();

// The file of a loaded module (an HMODULE), null for the program's own;
// empty when the system cannot tell.
std::string ModulePath(void* module);

}  // namespace koltra2::common

#endif  // KOLTRA2_TOOLS_COMMON_SYSTEM_WIN32_H
