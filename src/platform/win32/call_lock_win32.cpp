#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

// A slim reader/writer lock starts as zeroed data: nothing runs for it when
// the DLL is loaded, and it is never destroyed.
SRWLOCK callLock = SRWLOCK_INIT;

}  // namespace

void AcquireCallLock() {
    AcquireSRWLockExclusive(&callLock);
}

void ReleaseCallLock() {
    ReleaseSRWLockExclusive(&callLock);
}

}  // namespace koltra2::platform
