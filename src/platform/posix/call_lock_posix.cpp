#include <pthread.h>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

// A static initialiser: the lock is data, ready when the library is loaded.
pthread_mutex_t callLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

void AcquireCallLock() {
    pthread_mutex_lock(&callLock);
}

void ReleaseCallLock() {
    pthread_mutex_unlock(&callLock);
}

}  // namespace koltra2::platform
