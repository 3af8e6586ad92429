// The board as the control center drives it: every call through the same
// board run as the command line's, so a load from the browser is the load
// from the shell, with the same checker and the same refusals; the calls of
// every tab and client one at a time; one load at a time, on a thread of
// its own, its progress followed as the tool follows it; and, on the
// simulated board, its faults and its live trace.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_BOARD_SERVICE_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_BOARD_SERVICE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/exchange.h"
#include "board/board_libraries.h"
#include "board/board_options.h"
#include "board/board_run.h"
#include "board/reports.h"

namespace koltra2::serve {

// How many lines of the simulated board's trace are kept for the page, and
// how many an answer gives at most, so that a page that has been away
// catches up in steps.
inline constexpr std::size_t TRACE_LINES_KEPT = 4000;
inline constexpr std::size_t TRACE_LINES_AN_ANSWER = 1000;

class BoardService {
  public:
    // Drives `libraries` as `options` ask (the board chosen, --motion-ms);
    // the simulated board in strict mode when `strict`.
    BoardService(const cli::BoardLibraries& libraries, const cli::BoardOptions& options,
                 bool strict);
    ~BoardService();
    BoardService(const BoardService&) = delete;
    BoardService& operator=(const BoardService&) = delete;

    // What the page shows of the board: the tool's `board:` words, the
    // library's path, whether it is simulated, the SDK's.
    Json Description() const;

    // The board commands the page calls, each run by its row as the command
    // line runs it: its entry as a JSON run gives it, each result with its
    // meaning. Refused with 409 while a load runs. Numbers are those of the
    // rows' ranges (ArgumentRange).
    Answer Play(long long number);
    Answer Stop();
    Answer Cancel();
    Answer Servo(bool on);
    Answer Info();
    Answer Set(long long number, long long value);
    // Variables by number, each a `get` entry.
    Answer Variables(const std::vector<int>& numbers);
    // The numbers the row of `command` takes as its argument `k`, as the
    // command line holds them: {low, high}.
    static std::pair<long long, long long> ArgumentRange(const char* command, std::size_t k);
    // The status entry; while a load runs, the load's state instead, and no
    // call is made.
    Answer Status();

    // Starts loading the motion file `name`, which the library opens as it
    // stands. 202 with the load's state; 409 while another load runs. With
    // `shown`, the load and its findings name the file so (`name` a private
    // copy: a motion of the editor's, or unless `edited` is false a file's
    // bytes as the folder read them), and `hold` is kept until the load ends.
    Answer StartLoad(const std::string& name, const std::string& shown = "",
                     std::shared_ptr<void> hold = nullptr, bool edited = true);
    // The last load's state, once its version is above `after` or `wait`
    // has passed: {"id", "file", "state" ("running" or "finished"), "done",
    // "total", "pauseMs" (the board's pause after each transfer), "version",
    // "entry"}; null before the first load.
    Json LoadState(std::uint64_t after, std::chrono::milliseconds wait);
    // True while a load runs.
    bool Loading() const;
    // The load under way: its file, its transfers done and all of them (0
    // while its image is made), the board's pause after each; nothing
    // between loads.
    struct LoadLeftState {
        std::string file;
        int done = 0;
        int total = 0;
        int pauseMs = 0;
    };
    std::optional<LoadLeftState> LoadLeft() const;
    // Ends every wait of LoadState now, and those to come: the server ends.
    void EndWaits();

    // The simulated board's settings and violations (while a load runs, as
    // last read: "asOfLoad"); 404 on a board's own library.
    Answer Simulation();
    // Changes the simulated board's settings: "failAllOpens", "strict"
    // (true or false), "failOpen", "failWrite" (the K-th from now; 0
    // clears), "replyAfter" (K polls unanswered; -1 never answers),
    // "motionMs" (0: motions do not end by themselves), each one setting of
    // one table (board_service.cpp). Every field is checked before any is
    // set; refused with 409 while a load runs.
    Answer Simulate(const Json& settings);
    // The trace lines after the one numbered `after`: {"lines": [{"number",
    // "text"}], "next", "dropped"}.
    Answer Trace(std::uint64_t after);

  private:
    struct TraceLine {
        std::uint64_t number;
        std::string text;
    };
    struct Load {
        std::uint64_t id = 0;
        std::string file;
        bool edited = false;  // a motion of the editor's, not the file on disk
        bool running = false;
        int done = 0;
        int total = 0;
        std::uint64_t version = 0;
        Json entry;
        std::shared_ptr<void> hold;
    };

    // The refusal of a call while a load runs, saying `why`; nothing
    // between loads. Asked with calls_ held, so that no load starts after.
    std::optional<Answer> RefusedWhileLoading(const char* why) const;
    static void TakeTraceLine(const char* line, void* context);
    Json LoadJson() const;  // with state_ held
    Json RunCommand(const cli::Command& command);
    // A command of the page's by its row, its arguments as the command line
    // gives them, between loads.
    Answer Call(const char* command, cli::Args arguments);
    void RunLoad(std::string name, std::string shown);
    void Watch(int done, int total);

    const cli::BoardLibraries& libraries_;
    cli::BoardOptions options_;
    cli::BoardRun run_;
    Json settings_;
    int violations_ = -1;  // as last read; -1 before

    // Held through every call but a load's, the back door's too (a board
    // call that meets a back-door call of another thread inside the board
    // is refused): a load starts only between calls, and while it runs
    // every call is refused.
    std::mutex calls_;
    // The load's state, watched from its thread.
    mutable std::mutex state_;
    std::condition_variable changed_;
    bool waitsEnded_ = false;
    Load load_;
    std::thread loader_;

    mutable std::mutex trace_;
    std::deque<TraceLine> traceLines_;
    std::uint64_t traceNumber_ = 0;
};

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_BOARD_SERVICE_H
