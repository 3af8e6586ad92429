#include "support/test_clock.h"

#include <numeric>
#include <string>

#include "platform/platform.h"
#include "zqsim.h"

namespace koltra2 {
namespace {

std::vector<std::uint32_t>& Pauses() {
    static std::vector<std::uint32_t> pauses;
    return pauses;
}

}  // namespace

namespace testing {

const std::vector<std::uint32_t>& RecordedPauses() {
    return Pauses();
}
void ClearPauses() {
    Pauses().clear();
}
std::uint64_t PausedMilliseconds() {
    return std::accumulate(Pauses().begin(), Pauses().end(), std::uint64_t{0});
}

}  // namespace testing

// Stands in for the platform's sleep in every test program that links the
// library's objects.
namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    Pauses().push_back(milliseconds);
    zqsimTraceNote(("Sleep(" + std::to_string(milliseconds) + ")").c_str());
    zqsimAdvanceTime(milliseconds);
}

}  // namespace platform
}  // namespace koltra2
