#include <time.h>

#include <cerrno>

#include "platform/platform.h"

namespace koltra2::platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal may cut the pause short; the board still needs all of it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace koltra2::platform
