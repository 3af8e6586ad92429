// What the tools ask of the system beside libraries: where the program lies,
// the environment, paths and the terminal. system_posix.cpp and
// system_win32.cpp implement it; the build picks one. Paths and text are
// UTF-8 on every system.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SYSTEM_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace koltra2::system {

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

// Looks at standard input, output and error before anything else runs: a
// stream the program was started without is noted, and on POSIX its
// descriptor is opened on the null device (input for writing, output for
// reading), so that no file the program opens takes its number and every
// use of it fails. The platform's main calls it first.
void GuardStandardStreams();
// True when stream `which` (0 input, 1 output, 2 error) was closed when the
// program started.
bool StandardStreamClosedAtStart(int which);

// A temporary file of the program's own that goes when the program is
// interrupted (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl-C, Ctrl-Break or
// the console's closing) as well as when its owner removes it or goes. Make
// both makes the file and holds it, so that no interruption falls between.
// At most a few are held at a time.
class InterruptRemoved {
  public:
    InterruptRemoved() = default;
    ~InterruptRemoved() { Remove(); }
    InterruptRemoved(const InterruptRemoved&) = delete;
    InterruptRemoved& operator=(const InterruptRemoved&) = delete;

    // Makes a new file in `folder` whose name begins with `prefix`, for this
    // user alone (mode 0600 on POSIX), and holds it. On POSIX returns its
    // descriptor, open for writing; on Windows 0, the file closed. -1, with
    // the reason, when it cannot be made or held.
    int Make(const std::string& folder, const std::string& prefix, std::string& failure);
    // Removes the file and lets it go; true when there was one and it went.
    bool Remove();
    // Lets the file go as it is (it was renamed to its own name).
    void Release();
    // Empty when no file is held.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int slot_ = -1;
};

// Standard input copied into a private temporary file, for what opens files
// by name only. The file is removed when the copy goes, or when the program
// is interrupted before.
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
    const std::string& Path() const { return file_.Path(); }
    // Standard input held more than the limit.
    bool Truncated() const { return truncated_; }

  private:
    InterruptRemoved file_;
    bool truncated_ = false;
};

// Writes `length` bytes as the whole named file, as util::WriteWholeFile
// does, for what the tool writes at a person's word (-o). While a regular
// file is replaced, the interruptions that end the program wait (on POSIX),
// so that the new file is in place or gone before one ends it, and none is
// left beside its target; a FIFO or a device, written in place, does not
// hold them. Empty on success, else the reason.
std::string WriteOutputFile(const std::u16string& name, const std::uint8_t* bytes,
                            std::size_t length);

// Writes `length` bytes to standard output as they are (in binary mode on
// Windows, where text mode would put CR before every LF). False, with the
// reason, when they could not all be written.
bool WriteStandardOutputBytes(const std::uint8_t* bytes, std::size_t length, std::string& failure);

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SYSTEM_H
