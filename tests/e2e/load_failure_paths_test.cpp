// Every way a load can end short, through the shipped shared library: the
// valgrind stage runs this suite, so each of these paths is checked there for
// leaks and bad accesses in the library as it ships.
#include <gtest/gtest.h>

#include <string>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

namespace {

std::basic_string<KOLTRA2_CHAR> DataFile(const char* name) {
    const std::string path = std::string(KOLTRA2_TEST_DATA_DIR) + "/" + name;
    return std::basic_string<KOLTRA2_CHAR>(path.begin(), path.end());
}

TEST(SharedLibrary, LoadFailurePathsReleaseEverything) {
    struct Case {
        const char* name;
        const char* file;
        void (*arrange)();
        int result;
    };
    const Case cases[] = {
        {"no such file", "fault_sweep/missing.txt", [] {}, KOLTRA2_ERR_FILE},
        {"a link that names no node", "fault_sweep/word_n_names_no_node.txt", [] {},
         KOLTRA2_ERR_FORMAT},
        {"the load's link does not open", "fault_sweep/v1r4_two_chunks.txt",
         [] { zqsimFailOpen(2); }, KOLTRA2_ERR_COMM},
        {"the second chunk fails", "fault_sweep/v1r4_two_chunks.txt", [] { zqsimFailWriteExec(3); },
         KOLTRA2_ERR_COMM},
        {"a motion runs", "fault_sweep/v1r4_two_chunks.txt",
         [] {
             const unsigned char running[4] = {0x00, 0x1A, 0x20, 0x00};
             zqsimWriteBoard(0x200080, running, sizeof running);
         },
         KOLTRA2_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqsimReset();
        zqsimSetStrict(1);
        c.arrange();
        EXPECT_EQ(KOLTRA2_LoadMotion(DataFile(c.file).c_str()), c.result);
        EXPECT_EQ(zqsimLinkOpen(), 0);
        EXPECT_EQ(zqsimViolations(), 0);
    }
}

}  // namespace
