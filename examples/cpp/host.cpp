// A C++ host program on the KOLTRA2 SDK, through koltra2.hpp: loads a motion
// file onto the board, switches servo power on, plays the motion, sets and
// reads a variable, and cancels the motion. A call that fails throws
// koltra2::Error, which names the call and the code.
//
// It uses no back door, so it runs on a real board with the board's own zqlib
// as the loader finds it, or on the simulated board when the loader is
// pointed at it.
//
// Build against an installed SDK (C++17) and run it on the simulated board:
//   cmake -S examples/cpp -B build/cpp-host -DCMAKE_PREFIX_PATH=/where/it/is
//   cmake --build build/cpp-host
//   LD_LIBRARY_PATH=/where/it/is/lib/koltra2/sim build/cpp-host/koltra2_cpp_host examples/wave.txt
#include <cstdio>
#include <filesystem>

#include "koltra2.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOTION_FILE\n", argv[0]);
        return 2;
    }
    // The path converts to the library's UTF-16 text, whatever it holds.
    const std::filesystem::path motion = argv[1];
    try {
        koltra2::LoadMotion(motion);
        koltra2::ServoPower(true);
        koltra2::PlayMotion(1);
        std::printf("running: %s\n", koltra2::GetStatus() == koltra2::Status::Busy ? "yes" : "no");
        koltra2::SetValue(10, -5);
        std::printf("variable 10: %d\n", koltra2::GetValue(10));
        koltra2::CancelMotion();
    } catch (const koltra2::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // The no-throw form returns the code instead.
    const koltra2::Result range = koltra2::SetValue(256, 1, std::nothrow);
    std::printf("variable 256: %s\n", koltra2::ResultName(range));
    return range == koltra2::Result::ErrRange ? 0 : 1;
}
