// The control center's run: the folder opened, the board library loaded as
// a board run loads it, the server bound and its address printed, then
// requests served until an interruption.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "api/api.h"
#include "board/board_libraries.h"
#include "board/board_options.h"
#include "board/board_run.h"
#include "board_service.h"
#include "cli/exits.h"
#include "http.h"
#include "motion_folder.h"
#include "request_guard.h"
#include "serve.h"
#include "system/output.h"
#include "system/serve_platform.h"

namespace koltra2::serve {

namespace {

using namespace cli;

constexpr const char* LOOPBACK = "127.0.0.1";
// The token's random bytes: 192 bits.
constexpr std::size_t TOKEN_BYTES = 24;

bool IsLoopback(const std::string& address) {
    return address == LOOPBACK || address == "localhost" || address == "::1";
}

// "http://127.0.0.1:8042/": an address a browser on this machine opens.
std::string Address(const std::string& listening, int port) {
    std::string host = listening;
    if (host == "0.0.0.0" || host == "::") {
        host = LOOPBACK;
    } else if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

int Serve(const CommandLine& line) {
    const std::string folderName = line.operands.empty() ? "." : line.operands[0];
    if (folderName == "-") {
        return UsageError("serve: DIR is a folder; standard input cannot be served", "serve");
    }
    // The board options serve takes, as a board run sets them.
    BoardOptions options;
    for (const char* name : {"--board", "--zqlib", "--motion-ms"}) {
        if (!line.Has(name)) {
            continue;
        }
        const std::string complaint =
            ApplyBoardOption(*FindBoardOption(name), line.Values(name), options);
        if (!complaint.empty()) {
            return UsageError("serve: " + complaint, "serve");
        }
    }
    const bool strictBoard = line.Has("--strict-board");
    const long long port = line.Integer("--port").value_or(DEFAULT_PORT);
    const std::string address = line.Has("--address") ? line.Text("--address") : LOOPBACK;

    std::string failure;
    const std::optional<MotionFolder> folder = MotionFolder::Open(folderName, failure);
    if (!folder) {
        return Fail("serve: " + failure);
    }
    // What saves of a run stopped short (kill -9, a power cut) left beside
    // their files goes, before anything is served.
    const std::vector<std::string> left = folder->RemoveLeftFiles(system::OtherProcessRuns);
    for (const std::string& file : left) {
        system::PrintLine(
            stderr, "koltra2: serve: removed " + file + ", which a save stopped short left behind");
    }
    const BoardChoice choice = options.choice.value_or(DefaultChoice());
    const std::optional<BoardLibraries> libraries = LoadBoardLibraries(choice, failure);
    if (!libraries) {
        return Fail("serve: " + failure);
    }
    std::fprintf(stderr, "%s\n", BoardLine(*libraries).c_str());
    std::fflush(stderr);
    if (const std::string missing = MissingBackDoor(options, *libraries); !missing.empty()) {
        return UsageError("serve: " + missing, "serve");
    }
    if (strictBoard && libraries->backDoor.setStrict == nullptr) {
        return UsageError(
            "serve: --strict-board needs the simulated board's zqsimSetStrict, "
            "which the board library " +
                libraries->boardPath + " lacks",
            "serve");
    }
    const std::string token = MakeToken(TOKEN_BYTES);
    if (token.empty()) {
        return Fail("serve: the system gives no random bytes for the access token");
    }
    // Before any thread starts, so that every one leaves the interruptions
    // to this one.
    system::HoldInterruptions();
    HttpServer server;
    std::string why;
    const int bound = server.Listen(address, static_cast<int>(port), why);
    if (bound <= 0) {
        return Fail("serve: cannot listen on " + address + ":" + std::to_string(port) + " (" + why +
                    ": another program may listen there, or it is no address of this "
                    "machine); --port N takes another port, --port 0 any free one");
    }
    BoardService board(*libraries, options, strictBoard);
    const RequestGuard guard(token, address, bound);
    api::Center center{*folder, board};
    server.Open(guard, center);

    if (!IsLoopback(address)) {
        std::fprintf(stderr,
                     "koltra2: serve: warning: listening on %s, not on %s alone: any machine "
                     "that reaches this address and learns the token drives the board and reads "
                     "the motion files\n",
                     address.c_str(), LOOPBACK);
    }
    const std::string shown = Address(address, bound);
    // The address is the one way in: a run that cannot tell it serves no one.
    system::PrintLine(stdout, shown + "?token=" + token);
    if (!system::StandardOutputFailure().empty()) {
        return EXIT_FAILED;
    }
    std::fprintf(stderr, "koltra2: serve: the motion files of %s on %s until interrupted\n",
                 system::TerminalText(folder->Shown()).c_str(), shown.c_str());
    std::fflush(stderr);

    const std::string interruption = system::WaitForInterrupt();
    // The waits for a load's progress end at once, so that the requests
    // under way are answered before the server closes.
    board.EndWaits();
    server.Close();
    if (board.Loading()) {
        std::fprintf(stderr, "koltra2: serve: a load is under way, which ends first\n");
        std::fflush(stderr);
    }
    std::fprintf(stderr, "koltra2: serve: ended by %s\n", interruption.c_str());
    return EXIT_OK;
}

}  // namespace koltra2::serve
