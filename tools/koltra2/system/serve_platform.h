// What the control center asks of the system beside the tools' common
// services: randomness for its token, the signals that end it, and where a
// path truly leads.
// serve_platform_posix.cpp and serve_platform_win32.cpp implement it; the
// build picks one.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SERVE_PLATFORM_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SERVE_PLATFORM_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace koltra2::system {

// The socket address to listen on for `address` (a name, or a numeric IPv4
// or IPv6 address) and `port`, as the system's struct sockaddr holds it:
// its bytes. False, with the system's words, when it names none.
struct ListeningAddress {
    std::vector<unsigned char> bytes;
    bool ipv6 = false;
    std::string numeric;  // "127.0.0.1", "0.0.0.0", "::1"
};
bool ResolveListeningAddress(const std::string& address, int port, ListeningAddress& out,
                             std::string& failure);

// Shuts a connected socket down both ways, from any thread: its owner
// then sees it end, and closes it.
void ShutDownSocket(std::intptr_t socket);

// Fills `out` with `count` bytes from the system's source of randomness.
// False when the system gives none.
bool RandomBytes(unsigned char* out, std::size_t count);

// Readies the process before it starts a thread: the interruptions that end
// the server wait for WaitForInterrupt (on POSIX every thread started later
// leaves SIGINT, SIGTERM and SIGHUP to it, and one that comes before it is
// asked waits for it), and a browser that goes away in the middle of an
// answer does not end the process.
void HoldInterruptions();

// Waits, at most `most`, until the person ends the server: SIGINT (Ctrl-C),
// SIGTERM or SIGHUP (the terminal closing); on Windows Ctrl-C, Ctrl-Break or
// the console closing. The interruption's name, for the last line; nothing
// when none came.
std::optional<std::string> WaitForInterrupt(std::chrono::milliseconds most);

// Ends a WaitForInterrupt from another thread, as an interruption would.
void InterruptSelf();

// True when process `process` runs and is another than this one: a file
// named for this one's number before it wrote any was left by an earlier
// process of that number.
bool OtherProcessRuns(std::uint64_t process);

// The absolute path of what `path` names, every symbolic link followed (on
// Windows junctions too, which the standard library's canonical does not
// follow there), as the system itself opens it. Empty, with `error` set,
// when nothing is there.
std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error);

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_SERVE_PLATFORM_H
