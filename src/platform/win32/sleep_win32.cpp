/*
 * Pauses the calling thread by handing the millisecond count to Windows' Sleep.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

namespace koltra2::platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

}  // namespace koltra2::platform
