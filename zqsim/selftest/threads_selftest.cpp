// Calls from several threads: the board takes one call at a time from the
// thread that holds the link. A call that overlaps another thread's, or
// comes from another thread while the link is open, is refused and counted;
// the link's owner goes on as if it had not been made.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "board_calls.h"
#include "zqlib.h"
#include "zqsim.h"

namespace zqsim_selftest {
namespace {

// A one-shot signal between two threads.
class Signal {
  public:
    void Raise() {
        const std::lock_guard<std::mutex> lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return raised_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// Holds the first call that reaches the event sink inside the board until
// the other thread has made its own call.
struct HeldCall {
    Signal inside;
    Signal othersDone;
    bool held = false;
};

void HoldFirstCall(const zqsimEvent*, void* context) {
    auto* hold = static_cast<HeldCall*>(context);
    if (!hold->held) {
        hold->held = true;
        hold->inside.Raise();
        hold->othersDone.Wait();
    }
}

TEST_F(SimulatedBoard, ACallOverlappingAnotherThreadsIsRefused) {
    HeldCall hold;
    zqsimSetEventSink(HoldFirstCall, &hold);
    int opened = 0;
    std::thread owner([&] {
        opened = Open();  // held inside the board by the sink
        Write(0x200800, {1, 2});
        zqClose();
    });
    hold.inside.Wait();
    const int results[] = {zqOpen(6498, 4096, 256, 511), zqWriteInit(), zqClose()};
    hold.othersDone.Raise();
    owner.join();
    zqsimSetEventSink(nullptr, nullptr);

    EXPECT_EQ(opened, 1);
    for (const int result : results) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(zqsimViolations(), 3);
    // The owner's link went on undisturbed, and the refused calls left no trace.
    EXPECT_EQ(Board(0x200800, 2), (Bytes{1, 2}));
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"zqOpen(6498, 4096, 256, 511) -> 1", "zqWriteInit()",
                                        "zqWritePush(0x200800, 2) 01 02", "zqWriteEnd()",
                                        "zqWriteExec() -> 1", "zqClose()"}));
    EXPECT_EQ(zqsimLinkOpen(), 0);
}

TEST_F(SimulatedBoard, ACallWhileAnotherThreadHoldsTheLinkIsRefused) {
    Signal opened;
    Signal othersDone;
    std::thread owner([&] {
        Open();
        zqWriteInit();
        opened.Raise();
        othersDone.Wait();
        std::memcpy(zqMemory + 0x200800, "\x03\x04", 2);
        zqWritePush(0x200800, 2);
        zqWriteEnd();
        zqWriteExec();
        zqClose();
    });
    opened.Wait();
    // Every call of another thread, a whole link of its own among them.
    std::memcpy(zqMemory + 0x200900, "\x05\x06", 2);
    const int results[] = {zqOpen(6498, 4096, 256, 511),
                           zqWriteInit(),
                           zqWritePush(0x200900, 2),
                           zqWriteEnd(),
                           zqWriteExec(),
                           zqReadInit(0x200B00, 9),
                           zqReadPush(0x200800, 2),
                           zqReadEnd(),
                           zqReadExec(9),
                           zqClose()};
    const int lines = static_cast<int>(zqsimTraceCount());
    othersDone.Raise();
    owner.join();

    for (const int result : results) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(lines, 2);  // the owner's zqOpen and zqWriteInit
    EXPECT_EQ(zqsimViolations(), 10);
    // The owner's transfer, begun before the other calls, was not disturbed.
    EXPECT_EQ(Board(0x200800, 2), (Bytes{3, 4}));
    EXPECT_EQ(Board(0x200900, 2), (Bytes{0, 0}));
    EXPECT_EQ(zqsimLinkOpen(), 0);
}

// Several threads each run their own links at once, and others use the back
// door meanwhile: the board survives, every thread's board bytes are its own,
// and each refused call is counted.
TEST_F(SimulatedBoard, SurvivesSeveralThreadsAtOnce) {
    constexpr int THREADS = 4;
    constexpr int LINKS = 400;
    std::atomic<int> refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &refused, &go] {
            while (!go) {
                std::this_thread::yield();
            }
            const unsigned address = 0x200800 + 2 * static_cast<unsigned>(t);
            for (int i = 0; i < LINKS; ++i) {
                if (Open() == 0) {
                    ++refused;
                    continue;
                }
                // Only this thread writes these mirror bytes: its mark, then a count.
                zqMemory[address] = static_cast<unsigned char>(0xA0 + t);
                zqMemory[address + 1] = static_cast<unsigned char>(i);
                const int results[] = {zqWriteInit(), zqWritePush(static_cast<int>(address), 2),
                                       zqWriteEnd(), zqWriteExec(), zqClose()};
                for (const int result : results) {
                    refused += result == 0 ? 1 : 0;
                }
            }
        });
    }
    threads.emplace_back([&go] {
        while (!go) {
            std::this_thread::yield();
        }
        unsigned char byte = 0;
        for (int i = 0; i < LINKS; ++i) {
            zqsimTraceCount();
            zqsimReadBoard(0x200800, &byte, 1);
            zqsimLinkOpen();
        }
    });
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GE(zqsimViolations(), refused.load());
    for (int t = 0; t < THREADS; ++t) {
        const Bytes bytes = Board(0x200800 + 2 * static_cast<unsigned>(t), 2);
        EXPECT_TRUE(bytes[0] == 0 || bytes[0] == 0xA0 + t) << "thread " << t;
    }
}

}  // namespace
}  // namespace zqsim_selftest
