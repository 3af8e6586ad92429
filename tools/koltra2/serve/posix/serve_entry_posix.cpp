// The server is a module of its own here (serve.h): found as the tool finds
// the SDK, from the tool's own folder (the build tree is laid out as the
// installed tree), and loaded for this command alone.
#include <string>
#include <vector>

#include "serve.h"
#include "system/dynamic_library.h"
#include "system/system.h"

namespace koltra2::serve {

namespace {

// Set by the build: the module's file name and the way from the tool's
// folder to it.
constexpr const char* MODULE_FILE_NAME = KOLTRA2_SERVE_FILE_NAME;
constexpr const char* TOOL_TO_MODULE_DIR = KOLTRA2_TOOL_TO_SERVE_DIR;

}  // namespace

int RunServe(const cli::CommandLine& line) {
    std::vector<std::string> candidates;
    if (const std::string folder = system::ProgramFolder(); !folder.empty()) {
        candidates.push_back(
            system::JoinPath(system::JoinPath(folder, TOOL_TO_MODULE_DIR), MODULE_FILE_NAME));
    }
    std::string lookedAt;
    for (const std::string& candidate : candidates) {
        if (!system::IsRegularFile(candidate)) {
            lookedAt += (lookedAt.empty() ? "" : ", ") + candidate;
            continue;
        }
        std::string error;
        const std::optional<system::DynamicLibrary> module =
            system::DynamicLibrary::Open(candidate, false, error);
        if (!module) {
            return cli::Fail("serve: cannot load the control center " + candidate + ": " + error);
        }
        decltype(&koltra2_serve) entry = nullptr;
        if (!module->Find("koltra2_serve", entry)) {
            return cli::Fail("serve: the control center " + candidate + " lacks koltra2_serve");
        }
        return entry(&line);
    }
    return cli::Fail("serve: cannot find the control center's " + std::string(MODULE_FILE_NAME) +
                     " (looked at " + lookedAt + ")");
}

}  // namespace koltra2::serve
