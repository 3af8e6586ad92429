// What only a board as strict as a real one shows: the read request sent at
// the length the board library reported, values taken from the mirror before
// the link closes, and a wait for a motion's end that the board's clock ends.
#include <gtest/gtest.h>

#include "KOLTRA2_SDK.h"
#include "link/board_link.h"
#include "support/board_fixture.h"
#include "zqlib.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

class StrictBoard : public BoardTest {};

const Bytes RUNNING = {0x00, 0x1A, 0x20, 0x00};

// Every suite's board is strict: it counts an open with other values.
TEST_F(StrictBoard, TheFixturesBoardIsStrict) {
    zqOpen(6498, 4096, 256, 0);
    zqClose();
    EXPECT_EQ(zqsimViolations(), 1);
    Restart();
}

// The board answers only a request pushed with the length zqReadEnd
// reported, so a value is read whatever length that is.
TEST_F(StrictBoard, RequestGoesOutAtTheReportedLength) {
    for (const int reported : {8, 9, 61, 62, 250}) {
        SCOPED_TRACE(reported);
        Restart();
        PresetBoard(0x200814, {0x34, 0x12});
        PresetBoard(0x200080, RUNNING);
        zqsimSetReadEndLength(reported);
        EXPECT_EQ(KOLTRA2_GetValue(10), 0x1234);
        EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
        EXPECT_EQ(zqsimViolations(), 0);
    }
}

// The strict board scrambles the reply bytes in the mirror at zqClose, so a
// value taken after closing is not the board's.
TEST_F(StrictBoard, ValuesAreTakenBeforeTheLinkCloses) {
    for (const Bytes& value : {Bytes{0x34, 0x12}, Bytes{0, 0}, Bytes{0xFF, 0xFF}}) {
        PresetBoard(0x200814, value);
        EXPECT_EQ(static_cast<std::uint16_t>(KOLTRA2_GetValue(10)), value[0] | value[1] << 8);
    }
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
    PresetBoard(0x200080, RUNNING);
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    PresetBoard(0x200080, {0, 0, 0, 0});
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_OK);
}

// A host's wait until idle ends on a board whose motions end: the test
// clock's pauses are the board's time.
TEST_F(StrictBoard, WaitForTheMotionEndsWhenTheBoardEndsIt) {
    zqsimSetMotionDuration(500);
    ASSERT_EQ(KOLTRA2_PlayMotion(1), KOLTRA2_OK);  // its last pause, 32 ms, counts
    int waits = 0;
    while (KOLTRA2_GetStatus() == KOLTRA2_BUSY && waits < 20) {
        link::Pause(100);
        ++waits;
    }
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(BoardBytes(0x200080, 4), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace koltra2::testing
