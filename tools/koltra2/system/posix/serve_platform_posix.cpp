/*
 * Turns a listening address into raw socket bytes, fills buffers with random bytes, and lets a
 * thread wait for the signals that end a server. HoldInterruptions has to block those signals
 * before other threads start; WaitForInterrupt then takes them one at a time as return values, and
 * InterruptSelf ends such a wait by sending the process a SIGTERM. The other functions keep no
 * state between calls.
 */
#include <netdb.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "system/serve_platform.h"

namespace koltra2::system {

namespace {

// Blocking and waiting both build their set here, so the two stay equal: a signal waited for but
// not blocked could take its default action instead.
sigset_t Interruptions() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

bool ResolveListeningAddress(const std::string& address, int port, ListeningAddress& out,
                             std::string& failure) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0 || found == nullptr) {
        // For EAI_SYSTEM the cause lies in errno, not in the code that gai_strerror puts into
        // words.
        failure = error == EAI_SYSTEM ? std::string("the system cannot tell")
                                      : std::string(gai_strerror(error));
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
    // Copied out because freeaddrinfo below gives the list's memory back. Only the first address
    // is used, even when a name has several.
    out.bytes.assign(bytes, bytes + found->ai_addrlen);
    out.ipv6 = found->ai_family == AF_INET6;
    char numeric[NI_MAXHOST] = {};
    out.numeric = getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric, nullptr,
                              0, NI_NUMERICHOST) == 0
                      ? numeric
                      : address;
    freeaddrinfo(found);
    return true;
}

void ShutDownSocket(std::intptr_t socket) {
    shutdown(static_cast<int>(socket), SHUT_RDWR);
}

bool RandomBytes(unsigned char* out, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may give fewer bytes than asked: if 300 are wanted and 256 come, the next call
        // asks for 44 at offset 256.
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

std::optional<std::string> WaitForInterrupt(std::chrono::milliseconds most) {
    const sigset_t set = Interruptions();
    // A fixed end on the steady clock: a wait restarted after another signal gets only the time
    // that is left.
    const auto end = std::chrono::steady_clock::now() + most;
    for (;;) {
        const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                                   end - std::chrono::steady_clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec wait{};
        wait.tv_sec = static_cast<time_t>(seconds.count());
        // tv_nsec must stay below one second, so whole seconds are taken off first: 1500 ms
        // becomes 1 s and 500000000 ns.
        wait.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
        const int which = sigtimedwait(&set, nullptr, &wait);
        if (which == SIGTERM) {
            return "SIGTERM";
        }
        if (which == SIGHUP) {
            return "SIGHUP";
        }
        if (which == SIGINT) {
            return "SIGINT";
        }
        // EAGAIN means the time ran out. Any other error, such as EINTR from an unrelated signal,
        // goes round again.
        if (errno == EAGAIN) {
            return std::nullopt;
        }
    }
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::canonical(path, error);
}

bool OtherProcessRuns(std::uint64_t process) {
    const auto id = static_cast<pid_t>(process);
    // The cast must give the same number back, or kill would ask about another process. The
    // largest 64-bit value survives that test as -1, hence the check for negatives, which kill
    // takes as groups of processes.
    if (process == 0 || static_cast<std::uint64_t>(id) != process || id < 0 || id == getpid()) {
        return false;
    }
    // Signal 0 asks without sending; EPERM: it runs, as another user.
    return kill(id, 0) == 0 || errno == EPERM;
}

void InterruptSelf() {
    // Sent to the process, not to the calling thread, so that the thread in WaitForInterrupt can
    // take it.
    kill(getpid(), SIGTERM);
}

}  // namespace koltra2::system
