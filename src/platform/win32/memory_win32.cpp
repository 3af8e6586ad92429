// Reading the process's own memory through the system, which reports a page
// that cannot be read (ERROR_PARTIAL_COPY, ERROR_NOACCESS) instead of
// faulting on it.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {

std::size_t ReadMemoryReported(const void* from, void* to, std::size_t count) {
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::uintptr_t page = system.dwPageSize > 0 ? system.dwPageSize : 4096;
    const HANDLE self = GetCurrentProcess();
    std::size_t copied = 0;
    while (copied < count) {
        // One page at a time: a read that meets an unreadable page may copy
        // nothing of it, so each read stays within one page.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(from) + copied;
        const std::size_t toPageEnd = page - address % page;
        const std::size_t want = count - copied < toPageEnd ? count - copied : toPageEnd;
        SIZE_T got = 0;
        if (!ReadProcessMemory(self, reinterpret_cast<const void*>(address),
                               static_cast<std::uint8_t*>(to) + copied, want, &got) ||
            got < want) {
            copied += got;
            break;
        }
        copied += got;
    }
    return copied;
}

}  // namespace koltra2::platform
