// What the tools ask of the system beside libraries: where the program lies,
// the environment, paths and the terminal. system_posix.cpp and
// system_win32.cpp implement it; the build picks one. Paths and text are
// UTF-8 on every system.
#ifndef KOLTRA2_TOOLS_COMMON_SYSTEM_H
#define KOLTRA2_TOOLS_COMMON_SYSTEM_H

#include <cstddef>
#include <cstdint>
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

// Standard input copied into a private temporary file, for what opens files
// by name only. The file is removed when the copy goes.
class StandardInputCopy {
  public:
    StandardInputCopy() = default;
    ~StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;

    // Copies standard input to its end, or `limit` bytes of it when it holds
    // more. False, with the reason in a few words, when the file cannot be
    // made or written, or standard input cannot be read.
    bool Make(std::uint64_t limit, std::string& failure);
    // The temporary file's path; empty before Make succeeds.
    const std::string& Path() const { return path_; }
    // Standard input held more than the limit.
    bool Truncated() const { return truncated_; }

  private:
    std::string path_;
    bool truncated_ = false;
};

// Writes `length` bytes to standard output as they are (in binary mode on
// Windows, where text mode would put CR before every LF). False, with the
// reason, when they could not all be written.
bool WriteStandardOutputBytes(const std::uint8_t* bytes, std::size_t length, std::string& failure);

}  // namespace koltra2::common

#endif  // KOLTRA2_TOOLS_COMMON_SYSTEM_H
