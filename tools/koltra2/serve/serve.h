// The control center's command as the tool runs it. On Linux the server is
// a module of its own (libkoltra2_serve.so, with the tool's private
// libraries): Debian's HTTP library brings OpenSSL and more, whose loading
// every other command would pay for at its start. RunServe loads the
// module and calls its entry, koltra2_serve; on Windows, where the HTTP
// library is built into the program, the server is part of the tool.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H

#include "cli/command_line.h"
#include "cli/exits.h"

namespace koltra2::serve {

// The port when none is given; 0 takes any free one.
inline constexpr long long DEFAULT_PORT = 8042;

// The serve row's run (serve_entry_posix.cpp, serve_entry_win32.cpp).
int RunServe(const cli::CommandLine& line);

// The server itself (serve_run.cpp): the exit status, once interrupted.
int Serve(const cli::CommandLine& line);

}  // namespace koltra2::serve

// The module's entry: Serve.
extern "C" int koltra2_serve(const koltra2::cli::CommandLine* line);

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H
