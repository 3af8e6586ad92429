// The board's clock: a steady clock that zqsimAdvanceTime moves on, the time
// of events and trace lines, and motions that end by themselves. Time passes
// here only by hand: the durations are long beside what the test itself takes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "board_calls.h"
#include "zqlib.h"
#include "zqsim.h"

namespace zqsim_selftest {
namespace {

const Bytes IMAGE_POINTER = {0x00, 0x1A, 0x20, 0x00};
const Bytes STOPPED = {0, 0, 0, 0};

void StoreMotionPointer(const Bytes& pointer) {
    ASSERT_EQ(Open(), 1);
    Write(MOTION_POINTER, pointer);
    zqClose();
}

// The motion pointer as the host reads it back through a request.
Bytes ReadMotionPointer() {
    Open();
    SendReadRequest(9, MOTION_POINTER, 4);
    zqReadExec(9);
    const Bytes pointer = Mirror(MOTION_POINTER, 4);
    zqClose();
    return pointer;
}

TEST_F(SimulatedBoard, AMotionRunsUntilTheHostClearsItByDefault) {
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(24.0 * 3600 * 1000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
    zqsimSetMotionDuration(-5);  // no end either
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(24.0 * 3600 * 1000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
}

TEST_F(SimulatedBoard, AMotionEndsItsDurationAfterItsPointerIsStored) {
    zqsimSetMotionDuration(10000);
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(9000);
    EXPECT_EQ(ReadMotionPointer(), IMAGE_POINTER);
    zqsimAdvanceTime(1000);
    EXPECT_EQ(ReadMotionPointer(), STOPPED);
    EXPECT_EQ(Board(MOTION_POINTER, 4), STOPPED);
    // Only the pointer: the motion number beside it stays.
    EXPECT_EQ(zqsimViolations(), 0);
}

TEST_F(SimulatedBoard, EachStoredPointerStartsTheDurationAfresh) {
    zqsimSetMotionDuration(10000);
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(6000);
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(6000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
    zqsimAdvanceTime(4000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), STOPPED);
}

TEST_F(SimulatedBoard, APointerClearedOrPresetHasNoEndPending) {
    zqsimSetMotionDuration(10000);
    // Cleared by the host and started again by a preset: it runs on.
    StoreMotionPointer(IMAGE_POINTER);
    StoreMotionPointer(STOPPED);
    zqsimWriteBoard(MOTION_POINTER, IMAGE_POINTER.data(), 4);
    zqsimAdvanceTime(20000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
    // A preset over a timed motion takes its end away too.
    StoreMotionPointer(IMAGE_POINTER);
    zqsimWriteBoard(MOTION_POINTER + 1, &IMAGE_POINTER[1], 1);
    zqsimAdvanceTime(20000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
}

TEST_F(SimulatedBoard, AnyNonZeroByteOfThePointerIsAMotion) {
    zqsimSetMotionDuration(10000);
    const Bytes highByte = {0, 0, 0, 0x80};
    StoreMotionPointer(highByte);
    zqsimAdvanceTime(10000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), STOPPED);
    // A transfer of one byte of the pointer starts a motion as well.
    ASSERT_EQ(Open(), 1);
    Write(MOTION_POINTER + 2, {0x20});
    zqClose();
    zqsimAdvanceTime(10000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), STOPPED);
}

TEST_F(SimulatedBoard, ResetTakesTheDurationAway) {
    zqsimSetMotionDuration(10000);
    zqsimReset();
    StoreMotionPointer(IMAGE_POINTER);
    zqsimAdvanceTime(20000);
    EXPECT_EQ(Board(MOTION_POINTER, 4), IMAGE_POINTER);
}

void RecordTime(const zqsimEvent* event, void* context) {
    static_cast<std::vector<double>*>(context)->push_back(event->ms);
}

// Events and trace lines are timed on the board's clock.
TEST_F(SimulatedBoard, TraceTimesFollowTheBoardsClock) {
    std::vector<double> eventTimes;
    zqsimSetEventSink(RecordTime, &eventTimes);
    zqsimTraceNote("before");
    zqsimAdvanceTime(250);
    zqsimAdvanceTime(0);
    zqsimAdvanceTime(-1000);
    zqsimAdvanceTime(std::numeric_limits<double>::quiet_NaN());
    zqsimAdvanceTime(std::numeric_limits<double>::infinity());
    zqsimTraceNote("after");
    zqsimSetEventSink(nullptr, nullptr);
    ASSERT_EQ(zqsimTraceCount(), 2u);
    ASSERT_EQ(eventTimes.size(), 2u);
    EXPECT_GE(zqsimTraceTime(1) - zqsimTraceTime(0), 250.0);
    EXPECT_TRUE(std::isfinite(zqsimTraceTime(1)));
    EXPECT_EQ(eventTimes[1], zqsimTraceTime(1));
    // Clearing the trace starts its times at the board's now.
    zqsimClearTrace();
    zqsimTraceNote("cleared");
    EXPECT_LT(zqsimTraceTime(0), 250.0);
}

}  // namespace
}  // namespace zqsim_selftest
