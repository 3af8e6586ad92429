// The calls from several threads at once, as a host with a GUI thread that
// polls the status while a worker loads makes them: each call must do its
// whole sequence alone, so every value read is the one its thread wrote,
// every load puts its whole image on the board, and the link is never opened
// by one call while another holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "support/board_fixture.h"
#include "support/sdk_text.h"

namespace koltra2::testing {
namespace {

// The board\'s facts, restated on purpose: a wrong constant of the library\'s
// register map shows here instead of being shared by the test.
constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;
constexpr std::uint32_t MOTION_CHUNK_SIZE = 250;

std::u16string DataFile(const char* name) {
    const std::string path = std::string(KOLTRA2_TEST_DATA_DIR) + "/fault_sweep/" + name;
    return std::u16string(path.begin(), path.end());
}

// A motion file and the image a load of it must put on the board.
struct Motion {
    std::u16string name;
    Bytes image;
};

Motion Compiled(const char* file) {
    Motion motion{DataFile(file), {}};
    compile::CompiledMotion compiled;
    EXPECT_EQ(compile::CompileMotionFile(motion.name.c_str(), compiled), KOLTRA2_OK) << file;
    motion.image.assign(compiled.image, compiled.image + compiled.length);
    compile::ReleaseCompiledMotion(compiled);
    return motion;
}

std::string PushPrefix(std::uint32_t address) {
    char text[40];
    std::snprintf(text, sizeof text, "zqWritePush(0x%X, %u)", address, MOTION_CHUNK_SIZE);
    return text;
}

// The image bytes a chunk line carries, as "AB CD ...", for the chunk at
// `offset` of `image` (the bytes after the image are the mirror's).
std::string ChunkImageBytes(const Bytes& image, std::size_t offset) {
    std::string text;
    char byte[4];
    for (std::size_t i = offset; i < image.size() && i < offset + MOTION_CHUNK_SIZE; ++i) {
        std::snprintf(byte, sizeof byte, " %02X", image[i]);
        text += byte;
    }
    return text;
}

// The loads in the trace, each the link that carries chunks: every one must
// carry all the chunks of one of the motions, in order, with its image
// bytes. Returns the number of loads found.
int ExpectEveryLoadWhole(const Lines& trace, const std::vector<Motion>& motions) {
    int loads = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].rfind(PushPrefix(MOTION_IMAGE_BASE), 0) != 0) {
            continue;
        }
        ++loads;
        const Motion* found = nullptr;
        for (const Motion& motion : motions) {
            if (trace[i].compare(PushPrefix(MOTION_IMAGE_BASE).size(), std::string::npos,
                                 ChunkImageBytes(motion.image, 0), 0,
                                 ChunkImageBytes(motion.image, 0).size()) == 0) {
                found = &motion;
            }
        }
        if (found == nullptr) {
            ADD_FAILURE() << "a load whose first chunk is no motion's: " << trace[i];
            continue;
        }
        // Each chunk, then the pause after it, with nothing of another call
        // between them.
        std::size_t line = i;
        for (std::size_t offset = 0; offset < found->image.size(); offset += MOTION_CHUNK_SIZE) {
            while (line < trace.size() && trace[line].rfind("zqWritePush(", 0) != 0) {
                ++line;
            }
            if (line + 3 >= trace.size()) {
                ADD_FAILURE() << "a load ends before its last chunk";
                return loads;
            }
            const std::string prefix =
                PushPrefix(MOTION_IMAGE_BASE + static_cast<std::uint32_t>(offset));
            EXPECT_EQ(trace[line].substr(0, prefix.size()), prefix);
            const std::string bytes = ChunkImageBytes(found->image, offset);
            EXPECT_EQ(trace[line].substr(prefix.size(), bytes.size()), bytes)
                << "chunk at " << offset << " carries another image's bytes";
            EXPECT_EQ(trace[line + 1], "zqWriteEnd()");
            EXPECT_EQ(trace[line + 2], "zqWriteExec() -> 1");
            EXPECT_EQ(trace[line + 3], SleepLine(80));
            line += 4;
        }
        EXPECT_TRUE(line < trace.size() && trace[line] == CLOSE)
            << "the load's link carries more than its chunks";
        i = line;
    }
    return loads;
}

class Threads : public BoardTest {};

TEST_F(Threads, EveryCallDoesItsWholeSequenceAlone) {
    const std::vector<Motion> motions = {Compiled("v1r4_two_chunks.txt"),
                                         Compiled("word_n_three_chunks.txt")};
    constexpr int VALUE_THREADS = 3;
    constexpr int VALUES_EACH = 150;
    constexpr int LOADS = 40;
    std::atomic<int> wrongValues{0};
    std::atomic<int> failedCalls{0};
    std::atomic<int> busy{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < VALUE_THREADS; ++t) {
        // Each thread writes and reads back variables of its own, 10 + t,
        // 20 + t, ..., with values no other thread writes.
        threads.emplace_back([t, &wrongValues, &failedCalls] {
            for (int k = 0; k < VALUES_EACH; ++k) {
                const auto number = static_cast<unsigned>(10 * (1 + k % 8) + t);
                const int value = (t << 12) | k;
                if (KOLTRA2_SetValue(number, value) != KOLTRA2_OK) {
                    ++failedCalls;
                }
                if (KOLTRA2_GetValue(static_cast<int>(number)) != value) {
                    ++wrongValues;
                }
            }
        });
    }
    // A worker that loads, and a thread that polls the status meanwhile.
    threads.emplace_back([&motions, &failedCalls] {
        for (int k = 0; k < LOADS; ++k) {
            const Motion& motion = motions[static_cast<std::size_t>(k) % motions.size()];
            if (KOLTRA2_LoadMotion(SdkText(motion.name)) != KOLTRA2_OK) {
                ++failedCalls;
            }
        }
    });
    threads.emplace_back([&busy, &failedCalls] {
        for (int k = 0; k < VALUES_EACH; ++k) {
            const int status = KOLTRA2_GetStatus();
            busy += status == KOLTRA2_BUSY;
            failedCalls += status == KOLTRA2_ERR_COMM;
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(wrongValues.load(), 0) << "a value read back is not the one its thread wrote";
    EXPECT_EQ(failedCalls.load(), 0);
    EXPECT_EQ(busy.load(), 0) << "no motion was started";
    const Lines trace = Trace();
    EXPECT_EQ(ExpectEveryLoadWhole(trace, motions), LOADS);
    // The last load's image is whole on the board.
    const Motion& last = motions[(LOADS - 1) % motions.size()];
    EXPECT_EQ(BoardBytes(MOTION_IMAGE_BASE, last.image.size()), last.image);
    // BoardTest's TearDown checks the link is closed and no call broke its
    // order: an open while another call holds the link is such a break.
}

}  // namespace
}  // namespace koltra2::testing
