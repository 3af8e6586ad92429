// What the board library's calls did, from the simulated board's events:
// the one place where the tool learns which transfer failed, how many image
// chunks reached the board, whether the board answered and whether the link
// opened, and where a load's progress comes from while it runs.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_EVENTS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_EVENTS_H

#include <cstdint>
#include <string>

#include "board/board_libraries.h"
#include "board/load_progress.h"
#include "zqsim.h"

namespace koltra2::cli {

// The board library's calls of one command.
struct CallRecord {
    int opens = 0;
    bool lastOpenFailed = false;
    std::string failure;  // the failed step that ended a call, or empty
    int polls = 0;
    int replies = 0;
    int imageChunks = 0;  // image transfers that reached the board
};

class BoardEvents {
  public:
    // Takes the board's events while it lives, where the board library hands
    // them out.
    explicit BoardEvents(const BackDoor& backDoor);
    ~BoardEvents();
    BoardEvents(const BoardEvents&) = delete;
    BoardEvents& operator=(const BoardEvents&) = delete;

    // The record of the calls since the last Begin; null when the board
    // library has no events, and nothing can be told beyond result codes.
    const CallRecord* Record() const { return available_ ? &record_ : nullptr; }
    // A new command: its record starts empty.
    void Begin();
    // Image chunks that reach the board go to `progress` from now on; null
    // stops it.
    void Follow(LoadProgress* progress) { progress_ = progress; }

  private:
    static void Take(const zqsimEvent* event, void* context);
    void Take(const zqsimEvent& event);

    const BackDoor& backDoor_;
    bool available_;
    CallRecord record_;
    LoadProgress* progress_ = nullptr;
    bool pushed_ = false;          // the transfer under way has a range
    std::uint32_t firstPush_ = 0;  // and this is its first range's address
};

// Why a call failed with `result`, as far as its record tells (null: no
// record).
std::string FailureReason(int result, const CallRecord* record);

// Why a load failed with KOLTRA2_ERR_COMM after part of the image reached
// the board ("the write transfer of image chunk 3 failed; chunks 1 to 2 are
// on the board"); empty when the record does not show that.
std::string PartialLoadReason(const CallRecord* record);

// The note for a command whose read-backs all went unanswered; empty when
// the record does not show that.
std::string MissingReplyNote(const CallRecord* record);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_EVENTS_H
