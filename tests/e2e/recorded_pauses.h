// The shipped library's pauses, recorded instead of waited for, where the
// test program can stand in for the system's sleep: the library then runs
// a sweep of hundreds of loads in seconds, with its behaviour unchanged.
#ifndef KOLTRA2_TESTS_E2E_RECORDED_PAUSES_H
#define KOLTRA2_TESTS_E2E_RECORDED_PAUSES_H

#include <cstdint>
#include <vector>

namespace koltra2::testing {

// Starts or stops recording. False where the library's pauses cannot be
// reached from the test program (Windows: the library calls Sleep in
// kernel32); they then pass as real pauses.
bool RecordPauses(bool on);
// The pauses recorded since the last call, in milliseconds, in order; the
// record is emptied.
std::vector<std::uint32_t> TakeRecordedPauses();

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_E2E_RECORDED_PAUSES_H
