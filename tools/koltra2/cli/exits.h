// How a command ends: its exit status, the one-line reports on stderr that
// say why, and standard output checked at the end.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_EXITS_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_EXITS_H

#include <string>

namespace koltra2::cli {

// Exit statuses. `check` has its own: 0 clean, 1 warnings, 2 refused.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // a command failed; the reason is on stderr
inline constexpr int EXIT_USAGE = 64;  // the command line could not be understood

// "koltra2: <what>" on stderr; returns EXIT_FAILED.
int Fail(const std::string& what);
// "koltra2: <what>" and a pointer to --help on stderr; returns EXIT_USAGE.
int UsageError(const std::string& what, const std::string& helpCommand = "");

// Empty while everything written to stdout has reached it; else its reason,
// and the first time, "koltra2: WHAT: cannot write to standard output:
// REASONAFTER" on stderr ("koltra2: cannot write ..." for an empty `what`).
std::string CheckOutput(const std::string& what = "", const std::string& after = "");
// The exit status of a run that would end with `status`, once stdout is
// flushed: at least EXIT_FAILED when any of it was lost (CheckOutput tells).
int FinishOutput(int status);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_EXITS_H
