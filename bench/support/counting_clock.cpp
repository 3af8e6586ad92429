#include "support/counting_clock.h"

#include "platform/platform.h"

namespace koltra2 {
namespace {

// Plain counters: the library calls one at a time on one thread.
std::uint64_t pauseCount = 0;
std::uint64_t pauseMilliseconds = 0;

}  // namespace

namespace bench {

std::uint64_t CountedPauses() {
    return pauseCount;
}
std::uint64_t CountedPauseMilliseconds() {
    return pauseMilliseconds;
}
void ResetCountedPauses() {
    pauseCount = 0;
    pauseMilliseconds = 0;
}

}  // namespace bench

// Stands in for the platform's sleep in the benchmark programs: it only adds
// the pause to the count, and costs next to nothing, so what a benchmark
// measures is the host's work alone.
namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    ++pauseCount;
    pauseMilliseconds += milliseconds;
}

}  // namespace platform
}  // namespace koltra2
