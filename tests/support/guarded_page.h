// A page of memory with a page after it that cannot be read, so that a read
// past the end of the first faults at once, sanitizer or not: for bytes that
// a caller places at the very end of readable memory.
#ifndef KOLTRA2_TESTS_SUPPORT_GUARDED_PAGE_H
#define KOLTRA2_TESTS_SUPPORT_GUARDED_PAGE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace koltra2::testing {

class GuardedPage {
  public:
    GuardedPage() {
#if defined(_WIN32)
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        page_ = system.dwPageSize;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD was = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &was)) {
            throw std::runtime_error("no guarded page");
        }
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* pages =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            throw std::runtime_error("no guarded page");
        }
        base_ = static_cast<std::uint8_t*>(pages);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            throw std::runtime_error("no guarded page");
        }
#endif
        std::memset(base_, 0xA5, page_);
    }
    ~GuardedPage() {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    // Copies `count` bytes so that `slack` readable bytes follow the last of
    // them (0: the last is the last readable byte), and returns where they begin.
    const void* PlaceAtEnd(const void* bytes, std::size_t count, std::size_t slack = 0) {
        std::uint8_t* start = base_ + page_ - slack - count;
        std::memcpy(start, bytes, count);
        return start;
    }

  private:
    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
};

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_GUARDED_PAGE_H
