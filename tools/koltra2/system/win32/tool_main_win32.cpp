// Windows hands a program its command line in UTF-16 (wmain), whatever the
// ANSI code page: a file name in any script reaches the tool whole. What the
// tool prints is UTF-8; a console is told so for the run, and pipes get the
// bytes as they are.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/system.h"
#include "system/tool_main.h"
#include "system_win32.h"

namespace {

UINT consoleCodePage = 0;

// The console outlives the tool: it gets its own code page back.
void RestoreConsoleCodePage() {
    if (consoleCodePage != 0) {
        SetConsoleOutputCP(consoleCodePage);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    koltra2::system::GuardStandardStreams();
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(RestoreConsoleCodePage);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(koltra2::util::FromWide(argv[i]));
    }
    return koltra2::system::ToolMain(arguments);
}
