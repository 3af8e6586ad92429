// The control center's command as the tool runs it: its row's run.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H

#include "cli/command_line.h"
#include "cli/exits.h"

namespace koltra2::serve {

// The port when none is given; 0 takes any free one.
inline constexpr long long DEFAULT_PORT = 8042;

// The server (serve_run.cpp): the exit status, once interrupted.
int Serve(const cli::CommandLine& line);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_SERVE_H
