// One KOLTRA2_LoadMotion of the named file on the simulated board, with the
// pauses counted instead of waited for, for scripts that measure what a load
// costs a process (bench/load_memory.sh: peak memory and time). Prints the
// result code and the host's time of the call.
#include <chrono>
#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "support/counting_clock.h"
#include "zqsim.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: koltra2_load_once FILE\n", stderr);
        return 64;
    }
    const std::string path = argv[1];
    // The benchmarks' files are named in ASCII.
    const std::u16string name(path.begin(), path.end());
    zqsimReset();
    koltra2::bench::ResetCountedPauses();
    const auto start = std::chrono::steady_clock::now();
    const int result = KOLTRA2_LoadMotion(name.c_str());
    const double hostMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("result %d host_ms %.1f paused_ms %llu\n", result, hostMs,
                static_cast<unsigned long long>(koltra2::bench::CountedPauseMilliseconds()));
    return 0;
}
