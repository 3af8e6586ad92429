// The shipped shared library on the simulated board: the pauses really pass.
#include <gtest/gtest.h>

#include <chrono>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

namespace {

double ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

TEST(SharedLibrary, BoardCallsTakeAtLeastTheirPauses) {
    zqsimReset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KOLTRA2_PlayMotion(1), KOLTRA2_OK);    // 80 + 32
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    EXPECT_EQ(KOLTRA2_StopMotion(), KOLTRA2_OK);     // 80
    EXPECT_EQ(KOLTRA2_CancelMotion(), KOLTRA2_OK);   // 16
    zqsimSetReplyAfter(ZQSIM_NEVER);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);      // one unanswered poll: 16
    EXPECT_GE(ElapsedMs(start), 80 + 32 + 80 + 16 + 16);
    EXPECT_EQ(zqsimLinkOpen(), 0);
    EXPECT_EQ(zqsimViolations(), 0);
}

}  // namespace
