#include "board_events.h"

#include "KOLTRA2_SDK.h"
#include "board/board_facts.h"

namespace koltra2::cli {

BoardEvents::BoardEvents(const BackDoor& backDoor)
    : backDoor_(backDoor), available_(backDoor.setEventSink != nullptr) {
    if (available_) {
        backDoor_.setEventSink(&BoardEvents::Take, this);
    }
}

BoardEvents::~BoardEvents() {
    if (available_) {
        backDoor_.setEventSink(nullptr, nullptr);
    }
}

void BoardEvents::Begin() {
    record_ = CallRecord{};
    pushed_ = false;
}

void BoardEvents::Take(const zqsimEvent* event, void* context) {
    static_cast<BoardEvents*>(context)->Take(*event);
}

void BoardEvents::Take(const zqsimEvent& event) {
    const bool failed = event.hasResult != 0 && event.result == 0;
    switch (event.call) {
        case ZQSIM_CALL_OPEN:
            ++record_.opens;
            record_.lastOpenFailed = failed;
            if (failed) {
                record_.failure = "the link did not open";
            }
            break;
        case ZQSIM_CALL_WRITE_INIT:
            pushed_ = false;
            break;
        case ZQSIM_CALL_WRITE_PUSH:
            if (!pushed_ && event.argumentCount > 0) {
                firstPush_ = static_cast<std::uint32_t>(event.arguments[0]);
                pushed_ = true;
            }
            break;
        case ZQSIM_CALL_WRITE_EXEC:
            if (failed) {
                record_.failure =
                    "the write transfer of " + cli::TransferName(firstPush_) + " failed";
            } else if (pushed_ && firstPush_ >= cli::MOTION_IMAGE_BASE) {
                ++record_.imageChunks;
                if (progress_ != nullptr) {
                    progress_->Show(record_.imageChunks);
                }
            }
            pushed_ = false;
            break;
        case ZQSIM_CALL_READ_EXEC:
            ++record_.polls;
            if (!failed) {
                ++record_.replies;
            }
            break;
        default:
            break;
    }
}

std::string FailureReason(int result, const CallRecord* record) {
    if (result == KOLTRA2_ERR_COMM && record != nullptr && !record->failure.empty()) {
        return record->failure;
    }
    if (result == KOLTRA2_BUSY) {
        return "a motion is running; nothing was written";
    }
    if (result == KOLTRA2_ERR_RANGE) {
        return "variable numbers run from 0 to " + std::to_string(cli::VARIABLE_COUNT - 1) +
               "; nothing was sent";
    }
    return KOLTRA2_ResultMeaning(result);
}

std::string PartialLoadReason(const CallRecord* record) {
    if (record == nullptr || record->imageChunks == 0 || record->lastOpenFailed) {
        return "";
    }
    const int chunks = record->imageChunks;
    return record->failure +
           (chunks == 1 ? "; chunk 1 is on the board"
                        : "; chunks 1 to " + std::to_string(chunks) + " are on the board");
}

std::string MissingReplyNote(const CallRecord* record) {
    if (record == nullptr || record->polls == 0 || record->replies > 0) {
        return "";
    }
    return "the board did not answer in time; the result comes from the mirror as it stood";
}

}  // namespace koltra2::cli
