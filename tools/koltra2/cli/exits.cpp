/*
 * Reports failures on stderr and turns them into exit statuses. FinishOutput asks CheckOutput
 * whether standard output was lost, and CheckOutput reports a loss through Fail no more than once
 * per process.
 */
#include "exits.h"

#include <cstdio>

#include "system/output.h"

namespace koltra2::cli {

int Fail(const std::string& what) {
    system::PrintLine(stderr, "koltra2: " + what);
    return EXIT_FAILED;
}

int UsageError(const std::string& what, const std::string& helpCommand) {
    const std::string help =
        helpCommand.empty() ? "koltra2 --help" : "koltra2 " + helpCommand + " --help";
    system::PrintLine(stderr, "koltra2: " + what + " (see '" + help + "')");
    return EXIT_USAGE;
}

std::string CheckOutput(const std::string& what, const std::string& after) {
    static bool told = false;
    const std::string failure = system::StandardOutputFailure();
    if (!failure.empty() && !told) {
        told = true;
        Fail((what.empty() ? "" : what + ": ") + "cannot write to standard output: " + failure +
             after);
    }
    return failure;
}

int FinishOutput(int status) {
    if (CheckOutput().empty()) {
        return status;
    }
    // A loss raises 0 to 1 but keeps a higher status: 2 stays 2 and 64 stays 64.
    return status > EXIT_FAILED ? status : EXIT_FAILED;
}

}  // namespace koltra2::cli
