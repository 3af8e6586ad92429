// Reading memory through the system: as far as it can be read, a page at a
// time, and never a fault at the first page that cannot be.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "platform/platform.h"
#include "support/failing_system_calls.h"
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
// Forbids process_vm_readv to this process with `error`, as the filters of
// some containers do (Docker's default profile says EPERM, others ENOSYS),
// then exits 0 when the reads are still as they should be.
[[noreturn]] void ReadWithTheDirectCallForbidden(int error) {
    if (!FailSystemCalls({SYS_process_vm_readv}, error)) {
        std::_Exit(2);
    }
    std::uint8_t byte = 0x5A;
    std::uint8_t out = 0;
    iovec local{&out, 1};
    iovec remote{&byte, 1};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != -1 || errno != error) {
        std::_Exit(3);  // the filter did not take
    }
    std::_Exit(ReadsAsFarAsTheMemoryGoes() ? 0 : 1);
}

// The pipe reads what process_vm_readv would, whatever the filter says.
TEST(PlatformMemory, ReadsTheSameWhereTheKernelForbidsTheDirectCall) {
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        EXPECT_EXIT(ReadWithTheDirectCallForbidden(error), ::testing::ExitedWithCode(0), "");
    }
}
#endif

}  // namespace
}  // namespace koltra2::testing
