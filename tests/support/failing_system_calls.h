// System calls that fail for this process, and for every program it starts
// after, as a container's seccomp filter makes them fail: process_vm_readv
// refused with EPERM or ENOSYS, fsync failing with EIO as a disk, NFS or a
// quota makes it fail. Linux only; installed in a child of the test
// (EXPECT_EXIT, or the child that starts the tool), since a filter cannot be
// taken back.
#ifndef KOLTRA2_TESTS_SUPPORT_FAILING_SYSTEM_CALLS_H
#define KOLTRA2_TESTS_SUPPORT_FAILING_SYSTEM_CALLS_H

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace koltra2::testing {

// Each of `calls` (SYS_ numbers) returns -1 with errno `error` from now on,
// without reaching the kernel; every other call goes through. False when
// the filter could not be installed.
inline bool FailSystemCalls(std::initializer_list<long> calls, int error) {
    std::vector<sock_filter> filter;
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long call : calls) {
        // Equal: the next instruction, the failure; else past it.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
        filter.push_back(
            BPF_STMT(BPF_RET | BPF_K,
                     SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace koltra2::testing

#endif  // defined(__linux__)

#endif  // KOLTRA2_TESTS_SUPPORT_FAILING_SYSTEM_CALLS_H
