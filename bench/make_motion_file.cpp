// Writes one of the benchmarks' generated motion files, for scripts that load
// it through the command-line tool.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/motion_files.h"

namespace {

int Usage() {
    std::fputs(
        "usage: koltra2_make_motion v1r4|wordn utf16|ansi NODES [forward|backward|scattered] OUT\n"
        "Writes a motion file of NODES nodes whose poses give 62 axis values each.\n",
        stderr);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace koltra2::bench;
    if (argc != 5 && argc != 6) {
        return Usage();
    }
    MotionFileShape shape;
    if (std::strcmp(argv[1], "v1r4") == 0) {
        shape.format = FileFormat::V1R4;
    } else if (std::strcmp(argv[1], "wordn") == 0) {
        shape.format = FileFormat::WordN;
    } else {
        return Usage();
    }
    if (std::strcmp(argv[2], "utf16") == 0) {
        shape.encoding = FileEncoding::Utf16;
    } else if (std::strcmp(argv[2], "ansi") == 0) {
        shape.encoding = FileEncoding::Ansi;
    } else {
        return Usage();
    }
    char* end = nullptr;
    const long nodes = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || nodes < 1 || nodes > 1000000) {
        return Usage();
    }
    shape.nodes = static_cast<int>(nodes);
    if (argc == 6) {
        if (std::strcmp(argv[4], "forward") == 0) {
            shape.links = LinkOrder::Forward;
        } else if (std::strcmp(argv[4], "backward") == 0) {
            shape.links = LinkOrder::Backward;
        } else if (std::strcmp(argv[4], "scattered") == 0) {
            shape.links = LinkOrder::Scattered;
        } else {
            return Usage();
        }
    }
    const char* out = argv[argc - 1];
    if (!WriteMotionFile(shape, out)) {
        std::fprintf(stderr, "koltra2_make_motion: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
