// One board run: the commands in order on the board library chosen, with
// the options' faults set first and the dumps printed last. The rows of the
// board commands make their calls through it, and report through it: as a
// line each on stdout, or as the entries of one JSON document. The control
// center runs its commands one at a time through a run that prints nothing
// and keeps everything in the entries.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_RUN_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_RUN_H

#include <string>
#include <utility>
#include <vector>

#include "board/board_events.h"
#include "board/board_libraries.h"
#include "board/board_options.h"
#include "board/load_progress.h"
#include "board/reports.h"
#include "cli/command_line.h"

namespace koltra2::cli {

// The board of a run that chooses none: KOLTRA2_BOARD's ("sim", "real" or
// the path of a board library), else the simulated board.
BoardChoice DefaultChoice();

class BoardRun {
  public:
    // Where a run tells what happened besides its entries: on stdout and
    // stderr as the tool does, or nowhere (every reason and note is in the
    // command's entry, and a load's progress goes to its watcher).
    enum class Echo { Streams, Silent };

    BoardRun(const BoardLibraries& libraries, const BoardOptions& options,
             Echo echo = Echo::Streams);
    BoardRun(const BoardRun&) = delete;
    BoardRun& operator=(const BoardRun&) = delete;

    // Runs the commands until one fails, then the dumps; the exit status.
    int Run(const std::vector<Command>& commands);
    // Runs one command as Run runs each, and gives its entry, as a JSON run
    // lists it: "command", "arguments", "result", and "value", "findings",
    // "reason" or "note" where the command has one.
    Json RunOne(const Command& command);
    // A load's progress goes to `watcher` from now on; none: as the options
    // ask.
    void WatchLoads(LoadProgress::Watcher watcher) { watcher_ = std::move(watcher); }
    const LoadProgress::Watcher& LoadWatcher() const { return watcher_; }
    bool Silent() const { return echo_ == Echo::Silent; }

    const BoardLibraries& Libraries() const { return libraries_; }
    const BoardOptions& Options() const { return options_; }
    const SdkCalls& Sdk() const { return libraries_.sdk; }
    BoardEvents& Events() { return events_; }
    // A load shows its progress: watched, asked for, or on a terminal
    // without a trace.
    bool ProgressWanted() const;

    // "TEXT: RESULT" on stdout; nothing in a JSON run, whose entries the
    // calls below fill.
    void Print(const Command& command, const std::string& result);
    // The command's result code, and a value where it has one.
    void SetResult(int result);
    void SetValue(Json value);
    // A field of the command's own, such as a load's findings.
    void SetField(const char* name, Json value);
    // Prints the result code of a call; a failure also says why on stderr.
    // With `busyAnswers`, KOLTRA2_BUSY answers a question and is no failure.
    // False when the call failed.
    bool Report(const Command& command, int result, bool busyAnswers = false);
    // "koltra2: TEXT: REASON" on stderr, and the reason in the command's
    // entry; false, for the row to return.
    bool Fail(const Command& command, const std::string& reason);
    // The note on stderr when the command's read-backs went unanswered.
    void NoteMissingReply(const Command& command);

  private:
    bool Step(const Command& command);
    Json DumpBoard(const DumpRange& range) const;
    Json& Entry() { return commands_.back(); }
    static void EchoTrace(const char* line, void* context);

    const BoardLibraries& libraries_;
    const BoardOptions& options_;
    Echo echo_;
    LoadProgress::Watcher watcher_;
    BoardEvents events_;
    Json commands_ = Json::array();  // a JSON run's entries, one per command begun
};

// The library's load and play ask the status first and stop only for a
// running motion: a status that cannot be read lets them go on, over a
// motion that may be running. The tool asks first itself, and goes on only
// when the status could be read, or with --force. False after the refusal;
// `what` says what was not done ("loaded"), `verb` what --force does.
bool StatusReadFirst(BoardRun& run, const Command& command, const char* what, const char* verb);

// Runs the board commands of the command line, with the board options, on
// the board library they choose.
int RunBoard(const Args& args);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_RUN_H
