#include "support/test_clock.h"

#include <mutex>
#include <numeric>
#include <string>

#include "platform/platform.h"
#include "zqsim.h"

namespace koltra2 {
namespace {

// Pauses may be taken on several threads at once.
std::mutex pausesMutex;

std::vector<std::uint32_t>& Pauses() {
    static std::vector<std::uint32_t> pauses;
    return pauses;
}

}  // namespace

namespace testing {

std::vector<std::uint32_t> RecordedPauses() {
    const std::lock_guard<std::mutex> held(pausesMutex);
    return Pauses();
}
void ClearPauses() {
    const std::lock_guard<std::mutex> held(pausesMutex);
    Pauses().clear();
}
std::uint64_t PausedMilliseconds() {
    const std::lock_guard<std::mutex> held(pausesMutex);
    return std::accumulate(Pauses().begin(), Pauses().end(), std::uint64_t{0});
}

}  // namespace testing

// Stands in for the platform's sleep in every test program that links the
// library's objects.
namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    {
        const std::lock_guard<std::mutex> held(pausesMutex);
        Pauses().push_back(milliseconds);
    }
    zqsimTraceNote(("Sleep(" + std::to_string(milliseconds) + ")").c_str());
    zqsimAdvanceTime(milliseconds);
}

}  // namespace platform
}  // namespace koltra2
