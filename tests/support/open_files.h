// How many files the test program holds open, to show that a call closed
// what it opened. Counted where the system lists them (/proc/self/fd on
// Linux); -1 where it does not, and the tests that need the count skip.
#ifndef KOLTRA2_TESTS_SUPPORT_OPEN_FILES_H
#define KOLTRA2_TESTS_SUPPORT_OPEN_FILES_H

#include <filesystem>
#include <system_error>

namespace koltra2::testing {

inline int OpenFileCount() {
#if defined(__linux__)
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
         !error && entry != end; entry.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
#else
    return -1;
#endif
}

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_SUPPORT_OPEN_FILES_H
