// The test clock: the library's pauses, recorded in order instead of waited
// for. Each pause also goes into the board's trace as "Sleep(ms)", so a
// trace shows the pauses where they fall among the board calls, and moves
// the board's clock on by its length, so the board sees the time pass.
#ifndef KOLTRA2_TESTS_SUPPORT_TEST_CLOCK_H
#define KOLTRA2_TESTS_SUPPORT_TEST_CLOCK_H

#include <cstdint>
#include <vector>

namespace koltra2::testing {

// Every pause taken since the last ClearPauses, in milliseconds, in order.
// Safe to use while other threads take pauses.
std::vector<std::uint32_t> RecordedPauses();
void ClearPauses();
// Sum of the recorded pauses.
std::uint64_t PausedMilliseconds();

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_TEST_CLOCK_H
