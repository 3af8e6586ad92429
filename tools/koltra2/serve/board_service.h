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
    // meaning. Refused with 409 while a load runs, but for Stop, Cancel and
    // Servo(false), which are put in the load's queue (202, {"queued",
    // "after", "msLeft"}) and run the moment it ends, before any other
    // call, whether or not a page is still there to see it. Numbers are
    // those of the rows' ranges (ArgumentRange).
    Answer Play(long long number);
    Answer Stop();
    Answer Cancel();
    Answer Servo(bool on);
    Answer Info();
    Answer Set(long long number, long long value);
    // Variables by number, each a `get` entry with "known" false and
    // "unknownBecause" where the value is not the board's (the read failed,
    // went unanswered, or the link failed around it, on a board library
    // that does not tell), and "unverified" where nothing can tell a value
    // from the 0 a failed read gives.
    Answer Variables(const std::vector<int>& numbers);
    // The numbers the row of `command` takes as its argument `k`, as the
    // command line holds them: {low, high}.
    static std::pair<long long, long long> ArgumentRange(const char* command, std::size_t k);
    // {"status" (the status entry, or null while a load runs, when no call
    // is made), "known" (false where the entry is no answer of the board's:
    // the call failed, or the board did not answer and the library's mirror
    // decided), "unknownBecause", "unverified", "load", "held"}.
    Answer Status();

    // What a load sends and how it is shown.
    struct LoadPlan {
        std::string name;     // the file the library opens (relative to the served folder)
        std::string shown;    // the name the load and its findings carry; `name` when empty
        bool edited = false;  // the editor's motion as it stands, not a file on disk
        // Kept until the load ends (the temporary file of an edited motion).
        std::shared_ptr<void> hold;
        // The axis profile the load is held to (a path); empty: the one
        // beside `name`, or none at all when not `profileBeside`.
        std::string profile;
        bool profileBeside = true;
        Json imageStamp = nullptr;  // of the image it sends, when known
        // A pose tried: played as motion `play` the moment it is on the
        // board, unless a queued call comes first. `pose` names it.
        std::optional<long long> play;
        std::string pose;
    };
    // Starts the load: 202 with the load's state; 409 while another load
    // runs. The simulated board's faults of the next load are set first.
    Answer StartLoad(LoadPlan plan);
    // A load of the motion file `name`, which the library opens as it
    // stands. With `shown`, the load and its findings name the file so
    // (`name` a private copy: a motion of the editor's, or unless `edited`
    // is false a file's bytes as the folder read them), and `hold` is kept
    // until the load ends.
    Answer StartLoad(const std::string& name, const std::string& shown = "",
                     std::shared_ptr<void> hold = nullptr, bool edited = true) {
        LoadPlan plan;
        plan.name = name;
        plan.shown = shown;
        plan.edited = !shown.empty() && edited;
        plan.hold = std::move(hold);
        return StartLoad(std::move(plan));
    }
    // The last load's state, once its version is above `after` or `wait`
    // has passed: {"id", "file", "edited", "state" ("running" or
    // "finished"), "done", "total", "pauseMs" (the board's pause after each
    // transfer), "version", "entry", "pose" (a pose tried, or null), "play"
    // (its play's entry), "queued" (the calls waiting for its end), "ran"
    // (their entries, once run)}; null before the first load.
    Json LoadState(std::uint64_t after, std::chrono::milliseconds wait);
    // What the board holds of the loads of this run: {"state" ("none": no
    // load has sent anything since the server started; "whole"; "part": a
    // load failed after `done` of its `total` transfers, and a half-written
    // image is on the board; "unknown": a load failed on a board library
    // that does not tell how much reached the board), "file", "edited",
    // "pose", "done", "total", "imageStamp", "load" (its id)}.
    Json Held() const;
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
    // (true or false), "failOpen", "failWrite" (the K-th of the next load,
    // counted from its start, so that no call of the page's own uses it up;
    // 0 clears), "replyAfter" (K polls unanswered; -1 never answers),
    // "motionMs" (0: motions do not end by themselves), each one setting of
    // one table (board_service.cpp). Every field is checked before any is
    // set; refused with 409 while a load runs.
    Answer Simulate(const Json& settings);
    // The trace lines after the one numbered `after`: {"lines": [{"number",
    // "text"}], "next", "dropped"}.
    Answer Trace(std::uint64_t after);

  private:
    // A call that waits for the load's end.
    struct Queued {
        std::string words;  // "servo off", as the command line writes it
        const char* command;
        cli::Args arguments;
    };
    struct TraceLine {
        std::uint64_t number;
        std::string text;
    };
    struct Load {
        std::uint64_t id = 0;
        LoadPlan plan;
        bool running = false;
        int done = 0;
        int total = 0;
        std::uint64_t version = 0;
        Json entry;
        Json play;
        std::vector<Queued> queued;
        Json ran = Json::array();
        // The simulated board's faults armed for it.
        int failOpen = 0;
        int failWrite = 0;
    };
    struct HeldImage {
        std::string state = "none";
        Json json;  // its description, as Held() gives it
    };

    // The refusal of a call while a load runs, saying `why`; nothing
    // between loads. Asked with calls_ held, so that no load starts after.
    std::optional<Answer> RefusedWhileLoading(const char* why) const;
    // The same for a call that waits for the load's end: put in its queue.
    std::optional<Answer> QueuedWhileLoading(Queued call);
    static void TakeTraceLine(const char* line, void* context);
    Json LoadJson() const;  // with state_ held
    Json RunCommand(const cli::Command& command);
    // A command of the page's by its row, its arguments as the command line
    // gives them, between loads; with `queued`, a load under way takes it
    // into its queue.
    Answer Call(const char* command, cli::Args arguments, bool queued = false);
    // The command's arguments read as the command line reads them: the
    // call, or nothing, with the refusal.
    static std::optional<cli::Command> Read(const char* command, const cli::Args& arguments,
                                            Answer& refusal);
    void RunLoad();
    void Watch(int done, int total);
    // What the board holds once the load has ended with `entry`, with
    // `chunks` of its image on the board (-1: not told). With state_ held.
    void Hold(const Json& entry, int chunks);

    const cli::BoardLibraries& libraries_;
    cli::BoardOptions options_;
    cli::BoardRun run_;
    Json settings_;
    int violations_ = -1;  // as last read; -1 before
    // The faults of the next load: the K-th open and write transfer from
    // its start; 0 for none.
    int nextLoadFailOpen_ = 0;
    int nextLoadFailWrite_ = 0;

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
    HeldImage held_;
    std::thread loader_;

    mutable std::mutex trace_;
    std::deque<TraceLine> traceLines_;
    std::uint64_t traceNumber_ = 0;
};

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_BOARD_SERVICE_H
