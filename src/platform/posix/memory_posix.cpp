// Reading the process's own memory through the kernel, which reports a page
// that cannot be read (EFAULT) instead of faulting on it.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

enum class PageRead { Done, Unreadable, Unavailable };

PageRead ReadThroughProcess(std::uintptr_t address, void* to, std::size_t count) {
    iovec local{to, count};
    iovec remote{reinterpret_cast<void*>(address), count};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(count)) {
        return PageRead::Done;
    }
    // A kernel without the call, or a filter that forbids it, says so by
    // more than EFAULT (ENOSYS, EPERM).
    return got < 0 && errno != EFAULT ? PageRead::Unavailable : PageRead::Unreadable;
}

// Where process_vm_readv cannot be had: the kernel copies the bytes into a
// pipe, and a write from memory that cannot be read fails with EFAULT.
PageRead ReadThroughPipe(std::uintptr_t address, void* to, std::size_t count) {
    int ends[2];
    if (pipe(ends) != 0) {
        return PageRead::Unreadable;
    }
    const ssize_t written = write(ends[1], reinterpret_cast<const void*>(address), count);
    const bool done = written == static_cast<ssize_t>(count) &&
                      read(ends[0], to, count) == static_cast<ssize_t>(count);
    close(ends[0]);
    close(ends[1]);
    return done ? PageRead::Done : PageRead::Unreadable;
}

}  // namespace

std::size_t ReadMemoryReported(const void* from, void* to, std::size_t count) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<std::uintptr_t>(pageSize > 0 ? pageSize : 4096);
    bool throughPipe = false;
    std::size_t copied = 0;
    while (copied < count) {
        // One page at a time: a page can be read whole or not at all, so a
        // read that stays within one either copies it or copies nothing.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(from) + copied;
        const std::size_t toPageEnd = page - address % page;
        const std::size_t want = count - copied < toPageEnd ? count - copied : toPageEnd;
        void* into = static_cast<std::uint8_t*>(to) + copied;
        PageRead read = throughPipe ? ReadThroughPipe(address, into, want)
                                    : ReadThroughProcess(address, into, want);
        if (read == PageRead::Unavailable) {
            throughPipe = true;
            read = ReadThroughPipe(address, into, want);
        }
        if (read != PageRead::Done) {
            break;
        }
        copied += want;
    }
    return copied;
}

}  // namespace koltra2::platform
