// A motion file of arbitrary contents, compiled offline and loaded onto the simulated board; the
// properties are in fuzz_checks.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = koltra2::fuzz::CheckMotionLoad(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "property violated: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
