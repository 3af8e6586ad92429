// Reading the process's own memory through the kernel, which reports a page
// that cannot be read (EFAULT) instead of faulting on it.
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {

std::size_t ReadMemoryReported(const void* from, void* to, std::size_t count) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<std::uintptr_t>(pageSize > 0 ? pageSize : 4096);
    const pid_t self = getpid();
    std::size_t copied = 0;
    while (copied < count) {
        // One page at a time: a read that meets an unreadable page fails
        // whole, so each read stays within one page.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(from) + copied;
        const std::size_t toPageEnd = page - address % page;
        const std::size_t want = count - copied < toPageEnd ? count - copied : toPageEnd;
        iovec local{static_cast<std::uint8_t*>(to) + copied, want};
        iovec remote{reinterpret_cast<void*>(address), want};
        const ssize_t got = process_vm_readv(self, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            break;
        }
        copied += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < want) {
            break;
        }
    }
    return copied;
}

}  // namespace koltra2::platform
