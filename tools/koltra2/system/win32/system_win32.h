// Text at the edge of the Windows calls, for the win32 files of the tools.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_WIN32_SYSTEM_WIN32_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_WIN32_SYSTEM_WIN32_H

#include <string>

#include "win32/win32_text.h"

namespace koltra2::system {

// UTF-8 and the wide text of the Windows calls, and the last error's words:
// util's, which the library's file services use too.
using util::FromWide;
using util::LastErrorText;
using util::ToWide;

// A path with the backslashes that Windows' own calls expect.
std::string NativePath(const std::string& path);

// The file of a loaded module (an HMODULE), null for the program's own;
// empty when the system cannot tell.
std::string ModulePath(void* module);

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_WIN32_SYSTEM_WIN32_H
