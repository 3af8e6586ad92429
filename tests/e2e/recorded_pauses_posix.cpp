// The shipped library pauses with the C library's nanosleep. This program
// defines nanosleep itself, and the dynamic linker binds the library's calls
// to the program's definition before the C library's: while recording, a
// pause is noted and returns at once; otherwise it is slept as the C library
// sleeps it, on the realtime clock.
#include <time.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "recorded_pauses.h"

namespace koltra2::testing {
namespace {

std::atomic<bool> recording{false};
std::mutex recordMutex;

std::vector<std::uint32_t>& Record() {
    static std::vector<std::uint32_t> pauses;
    return pauses;
}

}  // namespace

bool RecordPauses(bool on) {
    recording = on;
    return true;
}

std::vector<std::uint32_t> TakeRecordedPauses() {
    const std::lock_guard<std::mutex> held(recordMutex);
    std::vector<std::uint32_t> pauses;
    pauses.swap(Record());
    return pauses;
}

}  // namespace koltra2::testing

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
    if (koltra2::testing::recording) {
        const std::lock_guard<std::mutex> held(koltra2::testing::recordMutex);
        koltra2::testing::Record().push_back(
            static_cast<std::uint32_t>(request->tv_sec * 1000 + request->tv_nsec / 1000000));
        return 0;
    }
    const int error = clock_nanosleep(CLOCK_REALTIME, 0, request, remaining);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}
