// Reading memory through the system: as far as it can be read, a page at a
// time, and never a fault at the first page that cannot be.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/platform.h"
#include "support/guarded_page.h"

namespace koltra2::testing {
namespace {

using platform::ReadMemoryReported;

// Bytes that end `before` bytes ahead of an unreadable page, read `count` at a
// time: what comes back, and how much.
struct Case {
    const char* what;
    std::size_t before;
    std::size_t count;
    std::size_t copied;
};
const Case CASES[] = {
    {"within the page", 64, 16, 16},          {"up to the page's last byte", 64, 64, 64},
    {"into the unreadable page", 64, 65, 64}, {"far into it", 3, 5000, 3},
    {"odd address, up to the end", 7, 7, 7},
};

// True when every case copies what it should; reports each that does not.
bool ReadsAsFarAsTheMemoryGoes() {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    GuardedPage page;
    bool all = true;
    for (const Case& test : CASES) {
        const auto* at = static_cast<const std::uint8_t*>(
            page.PlaceAtEnd(bytes.data() + bytes.size() - test.before, test.before));
        std::vector<std::uint8_t> out(test.count + 1, 0xEE);
        const std::size_t copied = ReadMemoryReported(at, out.data(), test.count);
        const bool right = copied == test.copied && std::memcmp(out.data(), at, copied) == 0 &&
                           out[copied] == 0xEE;
        EXPECT_TRUE(right) << test.what << ": " << copied << " bytes";
        all = all && right;
    }
    return all;
}

TEST(PlatformMemory, ReadsAsFarAsTheMemoryGoes) {
    ReadsAsFarAsTheMemoryGoes();
    std::uint8_t byte = 0;
    EXPECT_EQ(ReadMemoryReported(nullptr, &byte, 1), 0u);
}

#if defined(__linux__)
// Forbids process_vm_readv to this process, as the filters of some
// containers do, then exits 0 when the reads are still as they should be.
[[noreturn]] void ReadWithTheDirectCallForbidden() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_process_vm_readv, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::_Exit(2);
    }
    std::uint8_t byte = 0x5A;
    std::uint8_t out = 0;
    iovec local{&out, 1};
    iovec remote{&byte, 1};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != -1 || errno != ENOSYS) {
        std::_Exit(3);  // the filter did not take
    }
    std::_Exit(ReadsAsFarAsTheMemoryGoes() ? 0 : 1);
}

// The pipe reads what process_vm_readv would.
TEST(PlatformMemory, ReadsTheSameWhereTheKernelForbidsTheDirectCall) {
    EXPECT_EXIT(ReadWithTheDirectCallForbidden(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace koltra2::testing
