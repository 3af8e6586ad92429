// The benchmarks' clock: the library's pauses are counted instead of waited
// for, so a load's host work can be timed apart from the pauses the board
// needs.
#ifndef KOLTRA2_BENCH_SUPPORT_COUNTING_CLOCK_H
#define KOLTRA2_BENCH_SUPPORT_COUNTING_CLOCK_H

#include <cstdint>

namespace koltra2::bench {

// Pauses taken since the last ResetCountedPauses, and their sum in
// milliseconds.
std::uint64_t CountedPauses();
std::uint64_t CountedPauseMilliseconds();
void ResetCountedPauses();

}  // namespace koltra2::bench

#endif  // KOLTRA2_BENCH_SUPPORT_COUNTING_CLOCK_H
