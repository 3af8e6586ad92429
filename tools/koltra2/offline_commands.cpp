// The offline commands: compile, check and dump. They need the library's
// compiler, which this build does not have yet.
#include "cli.h"

namespace koltra2::cli {

namespace {

int Unavailable(const std::string& command, const Args& args) {
    if (!args.empty() && IsHelp(args[0])) {
        PrintHelp(command);
        return EXIT_OK;
    }
    return Fail(command + ": not available in this build yet");
}

}  // namespace

int RunCompile(const Args& args) {
    return Unavailable("compile", args);
}
int RunCheck(const Args& args) {
    return Unavailable("check", args);
}
int RunDump(const Args& args) {
    return Unavailable("dump", args);
}

}  // namespace koltra2::cli
