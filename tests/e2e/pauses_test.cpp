// The shipped shared library on the simulated board: the pauses really pass.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

namespace {

double ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

TEST(SharedLibrary, BoardCallsTakeAtLeastTheirPauses) {
    zqsimReset();
    zqsimSetStrict(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KOLTRA2_PlayMotion(1), KOLTRA2_OK);  // 80 + 32
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    EXPECT_EQ(KOLTRA2_StopMotion(), KOLTRA2_OK);    // 80
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_OK);  // 16
    zqsimSetReplyAfter(ZQSIM_NEVER);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);  // one unanswered poll: 16
    EXPECT_GE(ElapsedMs(start), 80 + 32 + 80 + 16 + 16);
    EXPECT_EQ(zqsimLinkOpen(), 0);
    EXPECT_EQ(zqsimViolations(), 0);
}

// Two poses give an image of 270 bytes: two chunks, 80 ms after each.
TEST(SharedLibrary, LoadTakesItsChunkPauses) {
    zqsimReset();
    zqsimSetStrict(1);
    const std::string path = KOLTRA2_TEST_DATA_DIR "/e2e/two_poses.txt";
    const std::basic_string<KOLTRA2_CHAR> name(path.begin(), path.end());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KOLTRA2_LoadMotion(name.c_str()), KOLTRA2_OK);
    EXPECT_GE(ElapsedMs(start), 2 * 80);
    unsigned char image[4];
    zqsimReadBoard(0x201A00, image, 4);
    EXPECT_EQ(image[0], 30);  // the first pose's time byte
    EXPECT_EQ(zqsimLinkOpen(), 0);
    EXPECT_EQ(zqsimViolations(), 0);
}

}  // namespace
