// What the koltra2 subcommands share: exit statuses, result-code names,
// argument parsing and the one-line reports on stderr.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utf.h"

namespace koltra2::cli {

// Exit statuses. `check` has its own: 0 clean, 1 warnings, 2 refused.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // a command failed; the reason is on stderr
inline constexpr int EXIT_USAGE = 64;  // the command line could not be understood

using Args = std::vector<std::string>;

// KOLTRA2_OK, KOLTRA2_BUSY, ...; "code N" for a value the header does not name.
std::string ResultName(int code);
// What a result code means, in a few words.
std::string ResultMeaning(int code);

// A whole decimal or 0x-prefixed hexadecimal integer, optionally signed, in
// [low, high]; nothing when the text is anything else.
std::optional<long long> ParseInteger(std::string_view text, long long low, long long high);

// The command line's UTF-8 as UTF-16, the library's text.
using common::Utf8ToUtf16;

// True for "--help" and "-h".
bool IsHelp(std::string_view arg);

// "koltra2: <what>" on stderr; returns EXIT_FAILED.
int Fail(const std::string& what);
// "koltra2: <what>" and a pointer to --help on stderr; returns EXIT_USAGE.
int UsageError(const std::string& what, const std::string& helpCommand = "");

// The board commands (load, play, ..., and the simulated board's options).
int RunBoard(const Args& args);
// Offline commands.
int RunCompile(const Args& args);
int RunCheck(const Args& args);
int RunDump(const Args& args);

// Help texts; `command` empty for the overview. False for an unknown command.
bool PrintHelp(const std::string& command);
// The tool's version and the SDK header's it was built with.
void PrintVersion();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_H
