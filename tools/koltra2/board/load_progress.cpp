/*
 * Shows how far a load has come, on a stderr line or through a watcher. PacedProgress calls Show
 * from its own thread at fixed steps, until the total is reached or its destructor stops and joins
 * that thread.
 */
#include "load_progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "board/board_facts.h"
#include "system/output.h"

namespace koltra2::cli {

LoadProgress::LoadProgress(const std::string& label, int transfers, Watcher watcher)
    : label_(system::TerminalText(label)), total_(transfers), watcher_(std::move(watcher)) {
    if (watcher_) {
        watcher_(0, total_);
    }
}

// Takes no lock, so the caller's thread must leave Show and Finish alone until a PacedProgress on
// the same object is gone.
void LoadProgress::Show(int done) {
    if (watcher_) {
        watcher_(done, total_);
        return;
    }
    if (drawn_ && done == shown_) {
        return;
    }
    if (total_ > 0) {
        const double left = (total_ - done) * (cli::MOTION_CHUNK_DELAY_MS / 1000.0);
        std::fprintf(stderr, "\r%s: %d/%d transfers, %.1f s left ", label_.c_str(), done, total_,
                     left);
    } else {
        std::fprintf(stderr, "\r%s: %d transfers ", label_.c_str(), done);
    }
    std::fflush(stderr);
    shown_ = done;
    drawn_ = true;
}

void LoadProgress::Finish() {
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    drawn_ = false;
}

PacedProgress::PacedProgress(LoadProgress& progress)
    : progress_(progress), counter_([this] { Count(); }) {}

PacedProgress::~PacedProgress() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the counter cannot miss the wake-up between its check and its
        // wait.
        stopping_ = true;
    }
    stop_.notify_one();
    counter_.join();
}

void PacedProgress::Count() {
    const auto pause = std::chrono::milliseconds(cli::MOTION_CHUNK_DELAY_MS);
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (int done = 1; done <= progress_.Transfers(); ++done) {
        // Deadlines count from the start, so time spent drawing does not add up: the third
        // transfer is due three pauses after it.
        if (stop_.wait_until(lock, start + done * pause, [this] { return stopping_; })) {
            return;
        }
        progress_.Show(done);
    }
}

}  // namespace koltra2::cli
