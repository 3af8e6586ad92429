// The control center's run: the folder opened, the board library loaded as
// a board run loads it, the server bound and its address printed, then
// requests served until an interruption.
#include <chrono>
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

// The loopback address by its numbers: "localhost" is one of its names.
bool IsLoopback(const std::string& numeric) {
    return numeric == LOOPBACK || numeric == "::1";
}

bool IsWildcard(const std::string& numeric) {
    return numeric == "0.0.0.0" || numeric == "::";
}

// What the server listens on, in words: a wildcard names no one address.
std::string ListeningWords(const std::string& numeric) {
    if (numeric == "0.0.0.0") {
        return "every IPv4 address of this machine (0.0.0.0)";
    }
    if (numeric == "::") {
        return "every address of this machine (::)";
    }
    return numeric;
}

// "http://127.0.0.1:8042/": an address a browser on this machine opens.
std::string Address(const std::string& numeric, int port) {
    std::string host = numeric;
    if (IsWildcard(host)) {
        host = LOOPBACK;
    } else if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    return "http://" + host + ":" + std::to_string(port) + "/";
}

// Waits for a load under way to end, saying why and how long it may take,
// and saying it again at each interruption meanwhile: a load cut short
// leaves the board with a part of the motion.
void WaitForTheLoad(BoardService& board) {
    auto state = board.LoadLeft();
    if (!state) {
        return;
    }
    const auto tell = [](const BoardService::LoadLeftState& load, const char* lead) {
        const int left = load.total > 0 ? load.total - load.done : 0;
        const double seconds = left * static_cast<double>(load.pauseMs) / 1000.0;
        char time[32];
        std::snprintf(time, sizeof time, "%.1f", seconds);
        system::PrintLine(
            stderr,
            std::string("koltra2: serve: ") + lead + "the load of " + load.file +
                " ends first, so that the board holds the whole motion, not a part of it: " +
                (load.total > 0 ? std::to_string(load.done) + " of " + std::to_string(load.total) +
                                      " transfers done, " + "about " + time + " s left"
                                : std::string("its image is being made")));
    };
    tell(*state, "");
    while ((state = board.LoadLeft())) {
        if (const std::optional<std::string> again =
                system::WaitForInterrupt(std::chrono::milliseconds(200))) {
            if ((state = board.LoadLeft())) {
                tell(*state, (*again + " again: ").c_str());
            }
        }
    }
    // What the board holds now, in the load's own words.
    const Json load = board.LoadState(0, std::chrono::milliseconds(0));
    const Json& result = load["entry"]["result"];
    system::PrintLine(
        stderr,
        "koltra2: serve: the load of " + load["file"].get<std::string>() + " ended: " +
            (result.is_object() ? result["name"].get<std::string>() : std::string("no result")) +
            " (" + std::to_string(load["done"].get<int>()) + " of " +
            std::to_string(load["total"].get<int>()) + " transfers on the board)");
}

}  // namespace

int Serve(const CommandLine& line) {
    // Before anything else, and before any thread starts, so that every one
    // leaves the interruptions to this one and none is lost, however early.
    system::HoldInterruptions();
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
    HttpServer server;
    std::string why;
    const int bound = server.Listen(address, static_cast<int>(port), why);
    if (bound <= 0) {
        return Fail("serve: cannot listen on " + address + ":" + std::to_string(port) + " (" + why +
                    ": another program may listen there, or it is no address of this "
                    "machine); --port N takes another port, --port 0 any free one");
    }
    const std::string numeric = server.ListeningOn();
    BoardService board(*libraries, options, strictBoard);
    const RequestGuard guard(token, numeric, bound);
    api::Center center{*folder, board};
    server.Open(guard, center);

    if (!IsLoopback(numeric)) {
        system::PrintLine(stderr, "koltra2: serve: warning: listening on " +
                                      ListeningWords(numeric) + ", not on " + LOOPBACK +
                                      " alone: any machine that reaches this address and learns "
                                      "the token drives the board and reads the motion files");
    }
    const std::string shown = Address(numeric, bound);
    // The address is the one way in: a run that cannot tell it serves no
    // one. The token goes in its fragment, which the browser sends to no
    // server: the page takes it from there.
    system::PrintLine(stdout, shown + "#token=" + token);
    if (!system::StandardOutputFailure().empty()) {
        return EXIT_FAILED;
    }
    std::fprintf(stderr, "koltra2: serve: the motion files of %s on %s until interrupted\n",
                 system::TerminalText(folder->Shown()).c_str(), shown.c_str());
    std::fflush(stderr);

    std::optional<std::string> interruption;
    while (!(interruption = system::WaitForInterrupt(std::chrono::hours(1)))) {
    }
    // The waits for a load's progress end at once, so that the requests
    // under way are answered before the server closes; every connection
    // closes with it, whatever its client still sends.
    board.EndWaits();
    server.Close();
    WaitForTheLoad(board);
    std::fprintf(stderr, "koltra2: serve: ended by %s\n", interruption->c_str());
    return EXIT_OK;
}

}  // namespace koltra2::serve
