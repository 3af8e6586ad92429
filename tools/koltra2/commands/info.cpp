// koltra2 info: what the run drives, without a call.
#include <string>

#include "board/board_run.h"
#include "commands/commands.h"

namespace koltra2::cli {

namespace {

// Reads only what the run already knows about its libraries, so it has no failure path and always
// returns true.
bool RunInfo(BoardRun& run, const Command& command) {
    const BoardLibraries& libraries = run.Libraries();
    // An empty version means that none is known. The printed text says "unknown" for it, while the
    // value set below holds null, so a program needn't compare against a word.
    const std::string& version = libraries.sdkVersion;
    run.Print(command, "SDK version " + (version.empty() ? "unknown" : version));
    run.Print(command, "SDK library " + libraries.sdkPath);
    run.Print(command, "board library " + libraries.boardPath);
    run.Print(command, std::string("simulated board: ") + (libraries.simulated ? "yes" : "no"));
    // The same facts as the lines above, in structured form. A fact added to one belongs in the
    // other too.
    run.SetValue({{"sdkVersion", version.empty() ? Json(nullptr) : Json(version)},
                  {"sdkLibrary", libraries.sdkPath},
                  {"boardLibrary", libraries.boardPath},
                  {"simulated", libraries.simulated}});
    return true;
}

}  // namespace

const BoardCommand& InfoCommand() {
    static const BoardCommand row = {
        "info",
        {},
        "the SDK's version and path, and the board library's",
        R"(Prints the version and the path of the SDK library the tool loaded, the
path of the board library the SDK calls, and whether that is the simulated
board. Makes no call.
)",
        RunInfo};
    return row;
}

}  // namespace koltra2::cli
