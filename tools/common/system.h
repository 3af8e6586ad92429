// What the tools ask of the system beside libraries: where the program lies,
// the environment, paths and the terminal. system_posix.cpp and
// system_win32.cpp implement it; the build picks one. Paths and text are
// UTF-8 on every system.
#ifndef KOLTRA2_TOOLS_COMMON_SYSTEM_H
#define KOLTRA2_TOOLS_COMMON_SYSTEM_H

#include <cstdio>
#include <optional>
#include <string>

namespace koltra2::common {

// The folder that holds the running program's file; empty when the system
// cannot tell.
std::string ProgramFolder();

// The environment variable `name`; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// True when `stream` writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// `path` taken from the current folder when it is relative.
std::string AbsolutePath(const std::string& path);

// `relative` within `folder`; "." stands for the folder itself.
std::string JoinPath(const std::string& folder, const std::string& relative);

// True when `path` names a regular file (after symbolic links).
bool IsRegularFile(const std::string& path);

}  // namespace koltra2::common

#endif  // KOLTRA2_TOOLS_COMMON_SYSTEM_H
