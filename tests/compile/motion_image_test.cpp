// The time-byte rule both compilers share, and the writers' byte order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "compile/motion_image.h"

namespace koltra2::compile {
namespace {

// Fixes how a pose's time and the time scale become one byte, then how the image writer stores
// addresses and jump targets in a plain array. The byte is time times scale over 100, cut to its
// low 8 bits and then held: 300 at 100 gives 44, while 240 gives 239.
TEST(TimeByte, TakesTheLowEightBitsBeforeHoldingWithinOneTo239) {
    struct Case {
        std::uint16_t poseTime;
        int timeScale;
        std::uint8_t expected;
    };
    for (const Case& c : {
             Case{0, 100, 1},
             Case{1, 100, 1},
             Case{239, 100, 239},
             Case{240, 100, 239},
             Case{255, 100, 239},
             Case{256, 100, 1},
             Case{300, 100, 44},
             Case{496, 100, 239},
             Case{20, 100, 20},
             Case{300, 50, 150},
             Case{199, 50, 99},
             Case{3, 10, 1},
             Case{100, 0, 1},
             Case{20, -100, 236},
             Case{65535, 100, 239},
             Case{40, 700, 24},
             Case{65535, INT_MAX, 133},
         }) {
        SCOPED_TRACE(::testing::Message() << c.poseTime << " x " << c.timeScale);
        // The product is cut to 32 bits before the division: 65535 x INT_MAX leaves 2147418113,
        // then 21474181, whose low byte is 133.
        EXPECT_EQ(TimeByte(c.poseTime, c.timeScale), c.expected);
    }
}

TEST(ImageWriter, TargetsAndAddressesAreLittleEndianAndCut) {
    std::uint8_t bytes[16] = {};
    ImageWriter image{bytes, 0};
    EmitPoseEntry(image, 30);
    EmitTargeted(image, ImageOpcode::OpJump, 0);
    EXPECT_EQ(CarriedPosition(image, 7), 0);
    // Targets count from the end of their instruction: 0 - 7 is -7, stored as 0xF9, 0xFF.
    FillRelativeTarget(image, 7, 0);
    image.position = 9;
    FillPoseAddress(image, 0, 0x01FFFFFF);  // base + 9 wraps within 24 bits
    const std::uint8_t expected[] = {30, 0x08, 0x00, 0x00, 0xFE, 0xF9, 0xFF};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    }
}

}  // namespace
}  // namespace koltra2::compile
