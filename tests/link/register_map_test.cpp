// The load's arithmetic that the register map gives every part: the write
// transfers of an image and the pauses they cost, at each edge of a chunk.
#include "link/register_map.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace koltra2::testing {
namespace {

struct TransferCase {
    std::int64_t length;
    std::int64_t transfers;
};

TEST(RegisterMap, AnImageTakesOneTransferPerChunkOrPartOfOne) {
    for (const TransferCase& c : {TransferCase{0, 0}, TransferCase{1, 1}, TransferCase{249, 1},
                                  TransferCase{250, 1}, TransferCase{251, 2}, TransferCase{500, 2},
                                  TransferCase{501, 3}, TransferCase{64250, 257}}) {
        EXPECT_EQ(link::MotionTransfers(c.length), c.transfers) << c.length << " bytes";
        EXPECT_EQ(link::MotionPauseFloorMs(link::MotionTransfers(c.length)), c.transfers * 80)
            << c.length << " bytes";
    }
}

}  // namespace
}  // namespace koltra2::testing
