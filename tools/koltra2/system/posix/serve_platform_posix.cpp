#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "system/serve_platform.h"

namespace koltra2::system {

namespace {

sigset_t Interruptions() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

bool RandomBytes(unsigned char* out, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(out + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

void HoldInterruptions() {
    const sigset_t set = Interruptions();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

std::string WaitForInterrupt() {
    const sigset_t set = Interruptions();
    int which = 0;
    while (sigwait(&set, &which) != 0) {
    }
    return which == SIGTERM ? "SIGTERM" : "SIGINT";
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::canonical(path, error);
}

void InterruptSelf() {
    kill(getpid(), SIGTERM);
}

}  // namespace koltra2::system
