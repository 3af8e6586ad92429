// A board library named with --zqlib that cannot serve the SDK: the tool
// says why, with the library's path, before the SDK is loaded and before any
// call, rather than passing on the loader's words about another file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

// A library's header and nothing more, for a machine the tool does not run
// on: a 64-bit ELF file for AArch64 on Linux, a 64-bit PE file for x86-64 on
// Windows (the tool there is a 32-bit x86 program). The loader would refuse
// either in words of its own.
std::string ForeignLibrary() {
    std::vector<std::uint8_t> bytes(512, 0);
#ifdef _WIN32
    const std::uint32_t pe = 0x80;
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<std::uint8_t>(pe);
    bytes[pe] = 'P';
    bytes[pe + 1] = 'E';
    bytes[pe + 4] = 0x64;  // machine 0x8664, x86-64
    bytes[pe + 5] = 0x86;
    bytes[pe + 24] = 0x0B;  // optional header magic 0x20B, PE32+
    bytes[pe + 25] = 0x02;
    const std::string path = TempDirInBuildTree() + "/zqlib.dll";
#else
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};  // 64-bit, little-endian
    std::copy(std::begin(ident), std::end(ident), bytes.begin());
    bytes[16] = 3;    // a shared object
    bytes[18] = 183;  // AArch64
    bytes[20] = 1;
    const std::string path = TempDir() + "/libzqlib.so";
#endif
    WriteBytes(path, bytes);
    return path;
}

struct Refusal {
    const char* name;
    std::string library;
    std::string reason;  // what follows "the board library PATH (--zqlib) "
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

std::vector<Refusal> Refusals() {
    std::vector<Refusal> refusals = {
        {"no board exports", KOLTRA2_NOT_A_BOARD,
         "is no board library: it has none of the board library's exports (zqOpen, zqClose, "
         "zqMemory, zqWriteInit, zqWritePush, zqWriteEnd, zqWriteExec, zqReadInit, zqReadPush, "
         "zqReadEnd, zqReadExec)"},
        {"some board exports", KOLTRA2_PARTIAL_BOARD,
         "is no board library: it lacks zqWriteInit, zqWritePush, zqWriteEnd, zqWriteExec, "
         "zqReadInit, zqReadPush, zqReadEnd, zqReadExec"},
        {"another architecture", ForeignLibrary(),
#ifdef _WIN32
         "is built for 64-bit x86-64 (PE), but the SDK "
#else
         "is built for 64-bit AArch64 (ELF), but the SDK "
#endif
        },
        {"no library", SourcePath("examples/wave.txt"),
         "is no shared library: it is neither an ELF nor a PE file"},
#ifdef _WIN32
        {"another file name", KOLTRA2_RENAMED_ZQLIB,
         "is named vendorzq.dll, but the SDK imports zqlib.dll: "},
#else
        {"another soname", KOLTRA2_RENAMED_ZQLIB,
         "has the soname libvendorzq.so.2, but the SDK asks for libzqlib.so: "},
        {"no soname", KOLTRA2_UNNAMED_ZQLIB, "has no soname, but the SDK asks for libzqlib.so: "},
#endif
    };
    return refusals;
}

class BoardRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BoardRefusal, SaysWhyWithThePathBeforeAnyCall) {
    const Refusal& refusal = GetParam();
    const ToolRun run = RunTool({"--zqlib", refusal.library, "set", "10", "1"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.board, "");
    ASSERT_EQ(Lines(run.err).size(), 1U) << run.err;
    const std::string start = "koltra2: the board library ";
    ASSERT_EQ(run.err.rfind(start, 0), 0U) << run.err;
    // The path as the tool took it, which names the same file.
    const std::string named = " (--zqlib) ";
    const std::size_t origin = run.err.find(named);
    ASSERT_NE(origin, std::string::npos) << run.err;
    EXPECT_TRUE(SameFile(run.err.substr(start.size(), origin - start.size()), refusal.library))
        << run.err;
    EXPECT_EQ(run.err.substr(origin + named.size(), refusal.reason.size()), refusal.reason)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Reasons, BoardRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& param) {
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

#ifndef _WIN32
// The soname is what the loader matches, not the file's name: the vendor's
// library under a file name of its own serves.
TEST(BoardRefusal, TakesABoardLibraryByItsSonameWhateverItsFileName) {
    const std::string copy = TempDir() + "/libzq-vendor.so.3";
    std::filesystem::copy_file(VendorBoardLibrary(), copy);
    const ToolRun run = RunTool({"--zqlib", copy, "status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "status: KOLTRA2_OK\n");
    EXPECT_EQ(run.board, "board: zqlib (" + copy + ")");
}
#endif

}  // namespace
}  // namespace koltra2::clitest
