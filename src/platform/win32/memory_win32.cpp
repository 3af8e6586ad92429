// Reading the process's own memory through the system, which reports a page
// that cannot be read (ERROR_PARTIAL_COPY, ERROR_NOACCESS) instead of
// faulting on it.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

// Whether the page at `address` is committed and may be read: asked first,
// since not every implementation of ReadProcessMemory refuses the pages
// that Windows does.
bool PageReadable(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0) {
        return false;
    }
    constexpr DWORD READABLE = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & READABLE) != 0 &&
           (region.Protect & PAGE_GUARD) == 0;
}

}  // namespace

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
        // One page at a time: a page is read whole or not at all.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(from) + copied;
        const std::size_t toPageEnd = page - address % page;
        const std::size_t want = count - copied < toPageEnd ? count - copied : toPageEnd;
        SIZE_T got = 0;
        if (!PageReadable(address) ||
            !ReadProcessMemory(self, reinterpret_cast<const void*>(address),
                               static_cast<std::uint8_t*>(to) + copied, want, &got) ||
            got < want) {
            break;
        }
        copied += got;
    }
    return copied;
}

}  // namespace koltra2::platform
