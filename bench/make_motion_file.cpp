// Writes one of the benchmarks' generated motion files, for scripts that load
// it through the command-line tool or measure a load's memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/motion_files.h"

namespace {

// Returns the exit code as well as printing, so each bad argument in main can end with `return
// Usage()`; 64 stays apart from the 1 of a failed write.
int Usage() {
    std::fputs(
        "usage: koltra2_make_motion [--axes A] [--short-lines N] v1r4|wordn utf16|ansi NODES\n"
        "                           [forward|backward|scattered] OUT\n"
        "Writes a motion file of NODES nodes whose poses give A axis values each (62 by\n"
        "default), after N short lines without a keyword (none by default).\n",
        stderr);
    return 64;
}

// A whole number from `text` within [least, most]; false otherwise.
bool ReadNumber(const char* text, long long least, long long most, long long& out) {
    // strtoll leaves `end` at the first character it did not take: "12x" stops at the x and is
    // refused, and empty text leaves `end` at `text`. A number too large for long long comes back
    // as the type's limit, which main's bounds refuse. `out` is overwritten even when the answer
    // is false.
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && out >= least && out <= most;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace koltra2::bench;
    MotionFileShape shape;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        long long value = 0;
        if (std::strcmp(argv[i], "--axes") == 0) {
            // The count is tested before `++i` steps onto the value, so an option given last never
            // reads past the arguments; the step also keeps the value out of `positional`.
            if (i + 1 >= argc || !ReadNumber(argv[++i], 1, GENERATED_AXES, value)) {
                return Usage();
            }
            shape.axes = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--short-lines") == 0) {
            if (i + 1 >= argc || !ReadNumber(argv[++i], 0, 1000000000LL, value)) {
                return Usage();
            }
            shape.shortLines = value;
        } else {
            positional.push_back(argv[i]);
        }
    }
    // Options are already taken out, so they may stand anywhere: four words leave out the link
    // order and keep the shape's default, five give it at index 3.
    if (positional.size() != 4 && positional.size() != 5) {
        return Usage();
    }
    if (std::strcmp(positional[0], "v1r4") == 0) {
        shape.format = FileFormat::V1R4;
    } else if (std::strcmp(positional[0], "wordn") == 0) {
        shape.format = FileFormat::WordN;
    } else {
        return Usage();
    }
    if (std::strcmp(positional[1], "utf16") == 0) {
        shape.encoding = FileEncoding::Utf16;
    } else if (std::strcmp(positional[1], "ansi") == 0) {
        shape.encoding = FileEncoding::Ansi;
    } else {
        return Usage();
    }
    long long nodes = 0;
    if (!ReadNumber(positional[2], 1, 10000000, nodes)) {
        return Usage();
    }
    // The bound of 10000000 makes the cast to int lossless.
    shape.nodes = static_cast<int>(nodes);
    if (positional.size() == 5) {
        if (std::strcmp(positional[3], "forward") == 0) {
            shape.links = LinkOrder::Forward;
        } else if (std::strcmp(positional[3], "backward") == 0) {
            shape.links = LinkOrder::Backward;
        } else if (std::strcmp(positional[3], "scattered") == 0) {
            shape.links = LinkOrder::Scattered;
        } else {
            return Usage();
        }
    }
    // OUT is last in both forms, at index 3 or 4.
    const char* out = positional.back();
    if (!WriteMotionFile(shape, out)) {
        std::fprintf(stderr, "koltra2_make_motion: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
