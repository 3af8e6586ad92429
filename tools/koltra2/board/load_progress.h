// A load's progress on stderr, one line redrawn in place: the transfers on
// the board so far and the time the board's pauses still need.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_LOAD_PROGRESS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_LOAD_PROGRESS_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace koltra2::cli {

class LoadProgress {
  public:
    // Told of the transfers on the board so far, and of the image's, instead
    // of the line being drawn: for a load that someone else shows. It may be
    // told from the thread of a PacedProgress.
    using Watcher = std::function<void(int done, int total)>;

    // `transfers`: the transfers the image takes, 0 when not known. A
    // watcher, when given, is told of 0 transfers at once. `label` is shown
    // as a terminal may show it (system::TerminalText).
    LoadProgress(const std::string& label, int transfers, Watcher watcher = {});
    ~LoadProgress() { Finish(); }
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    int Transfers() const { return total_; }
    // `done` transfers are on the board; the line is drawn when that changed.
    void Show(int done);
    // Ends the line, when one was drawn.
    void Finish();

  private:
    std::string label_;
    int total_;
    Watcher watcher_;
    int shown_ = 0;
    bool drawn_ = false;
};

// Progress without the board's word: while it lives, it counts one more
// transfer for every pause the board needs after one, up to the image's
// transfers, from a thread of its own while the load runs on the caller's.
class PacedProgress {
  public:
    explicit PacedProgress(LoadProgress& progress);
    ~PacedProgress();
    PacedProgress(const PacedProgress&) = delete;
    PacedProgress& operator=(const PacedProgress&) = delete;

  private:
    void Count();

    LoadProgress& progress_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread counter_;
};

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_LOAD_PROGRESS_H
