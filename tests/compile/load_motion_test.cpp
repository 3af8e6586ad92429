// KOLTRA2_LoadMotion on the simulated board: the format line, the chunks and
// their pauses, and every way a load can end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "compile_support.h"
#include "motionfile/allocation_seam.h"
#include "support/board_fixture.h"
#include "support/open_files.h"
#include "support/temp_files.h"
#include "zqlib.h"
#include "zqsim.h"

namespace koltra2::testing {
namespace {

// How a test file is stored: Utf16 is low byte first behind the mark FF FE, Ansi is one byte per
// character without a mark.
enum class Encoding { Utf16, Ansi };

// Widens each char to one unit, which is right for ASCII alone; a byte from 0x80 up need not
// become its character.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Writes a motion file of the given lines, each ended by CR LF, into `dir`.
std::string WriteMotionFile(const TempDir& dir, const std::string& name,
                            const std::vector<std::string>& lines,
                            Encoding encoding = Encoding::Ansi) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    Bytes bytes;
    if (encoding == Encoding::Ansi) {
        bytes.assign(text.begin(), text.end());
    } else {
        bytes = {0xFF, 0xFE};
        for (char c : text) {
            // ASCII needs the low byte alone: 'P' becomes 50 00.
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(0);
        }
    }
    return dir.Write(name, bytes).string();
}

// The name as a host passes it: wchar_t on Windows, char16_t elsewhere.
std::basic_string<KOLTRA2_CHAR> HostName(const std::string& ascii) {
    return std::basic_string<KOLTRA2_CHAR>(ascii.begin(), ascii.end());
}

// The temporary name lives until the end of the full expression, so the pointer stays valid
// throughout the call.
int Load(const std::string& path) {
    return KOLTRA2_LoadMotion(HostName(path).c_str());
}

// Consecutive axis values as a comma-separated field: Axes(3, 0x0800) gives 0x0800,0x0801,0x0802.
// Values must stay within four hex digits, since item holds seven characters and the terminator.
std::string Axes(int count, int base) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        char item[8];
        std::snprintf(item, sizeof item, "0x%04X", base + i);
        // The explicit std::string lets + join the two; two char pointers cannot be added.
        list += (i > 0 ? "," : "") + std::string(item);
    }
    return list;
}

// A V1R4 motion of one pose followed by `varCons` variable steps and
// `varVars` more: 136 + 5 x varCons + 4 x varVars bytes of image.
std::vector<std::string> V1R4Motion(int varCons, int varVars) {
    std::vector<std::string> lines = {"_MOTION_FORMAT:[POSEDEF_V1R4]", "_ENABLE_AXIS:[62]"};
    const int nodes = 1 + varCons + varVars;
    for (int i = 0; i < nodes; ++i) {
        // Each node names its successor, and -1 ends the chain at the last.
        const int next = i + 1 < nodes ? i + 1 : -1;
        lines.push_back("_MOTION_INFO:[[n" + std::to_string(i) + "]][0][0][0][0][" +
                        std::to_string(next) + "][-1]");
        if (i == 0) {
            // 62 axes to match _ENABLE_AXIS, with values 0x0800 to 0x083D, so that a swapped or
            // shifted axis changes the image.
            lines.push_back("_POSE:[30][" + Axes(62, 0x0800) + "][[p]][101]");
        } else if (i <= varCons) {
            lines.push_back("_VARCON:[10][1][" + std::to_string(i) + "]");
        } else {
            lines.push_back("_VARVAR:[3][2][4]");
        }
    }
    return lines;
}

// The image a file compiles to without the board, as the reference for what a load must send.
// Within this namespace the function hides the struct Compiled of compile_support.h.
Bytes Compiled(const std::string& path) {
    compile::CompiledMotion motion;
    EXPECT_EQ(compile::CompileMotionFile(Utf16(path).c_str(), motion), KOLTRA2_OK);
    // Copied out first, because the release below gives the buffer back.
    Bytes image(motion.image, motion.image + motion.length);
    compile::ReleaseCompiledMotion(motion);
    return image;
}

int CountLines(const Lines& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix; the result adds 0 or 1.
        count += line.rfind(prefix, 0) == 0;
    }
    return count;
}

// Each test gets its own fixture and so its own directory, whose files stay in place across
// Restart.
class LoadMotion : public BoardTest {
  protected:
    std::string Write(const std::string& name, const std::vector<std::string>& lines,
                      Encoding encoding = Encoding::Ansi) {
        return WriteMotionFile(dir_, name, lines, encoding);
    }
    std::string WriteBytes(const std::string& name, const Bytes& bytes) {
        return dir_.Write(name, bytes).string();
    }

  private:
    TempDir dir_;
};

// The keyword may stand anywhere in the line, but the first bracketed field is the one judged. The
// tag is matched by case and as a part of the field, and WORD_N wins when both are named. A file
// with no line but this one compiles to the bare end mark.
TEST_F(LoadMotion, FirstLineDecidesTheFormat) {
    struct Case {
        std::string firstLine;
        int result;
        Bytes image;  // for the files below: WORD_N compiles to FF, V1R4 to FF FF
    };
    const Bytes wordN = {0xFF};
    const Bytes v1r4 = {0xFF, 0xFF};
    const Case cases[] = {
        {"_MOTION_FORMAT:[POSEDEF_V1R4]", KOLTRA2_OK, v1r4},
        {"_MOTION_FORMAT:[POSEDEF_WORD_N]", KOLTRA2_OK, wordN},
        {"[POSEDEF_V1R4]_MOTION_FORMAT:", KOLTRA2_OK, v1r4},
        {"_MOTION_FORMAT:[POSEDEF_V1R4 POSEDEF_WORD_N]", KOLTRA2_OK, wordN},
        {"_MOTION_FORMAT:[MY_POSEDEF_V1R4_B]", KOLTRA2_OK, v1r4},
        {"[x]_MOTION_FORMAT:[POSEDEF_V1R4]", KOLTRA2_ERR_FORMAT, {}},
        {"_MOTION_FORMAT:[posedef_v1r4]", KOLTRA2_ERR_FORMAT, {}},
        {"_MOTION_FORMAT:[]", KOLTRA2_ERR_FORMAT, {}},
        {"_MOTION_FORMAT:POSEDEF_V1R4", KOLTRA2_ERR_FORMAT, {}},
        {"MOTION_FORMAT:[POSEDEF_V1R4]", KOLTRA2_ERR_FORMAT, {}},
        {"", KOLTRA2_ERR_FORMAT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        Restart();
        // 0xEE differs from both the end mark and cleared memory, so bytes a refused load should
        // not touch can be told apart.
        PresetBoard(0x201A00, Bytes(250, 0xEE));
        EXPECT_EQ(Load(Write("format.txt", {c.firstLine})), c.result);
        const Lines trace = Trace();
        if (c.result == KOLTRA2_OK) {
            // One full chunk, whatever the image's length.
            EXPECT_EQ(CountLines(trace, "zqWritePush(0x201A00, 250)"), 1);
            EXPECT_EQ(BoardBytes(0x201A00, c.image.size()), c.image);
            // One chunk, hence one pause of 80.
            EXPECT_EQ(RecordedPauses(), (std::vector<std::uint32_t>{80}));
        } else {
            // Only the status read-back reached the board.
            EXPECT_EQ(trace, Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE}}));
            EXPECT_EQ(BoardBytes(0x201A00, 250), Bytes(250, 0xEE));
        }
    }
}

TEST_F(LoadMotion, TheFormatLineIsReadUpToItsLimit) {
    // The format line is read with a limit of 1024 units: a keyword that ends
    // at unit 1024 counts, one that crosses it does not.
    auto padded = [](std::size_t units) {
        // The field goes first, so the limit can cut nothing but the keyword. Field and keyword
        // take 14 and 15 units: 1024 needs 995 fillers, and with 996 the keyword's colon becomes
        // unit 1025.
        const std::string field = "[POSEDEF_V1R4]";
        const std::string keyword = "_MOTION_FORMAT:";
        return field + std::string(units - field.size() - keyword.size(), 'x') + keyword;
    };
    // The limit counts units, not bytes, so the same line must pass or fail in both encodings
    // although UTF-16 takes twice the bytes.
    for (const Encoding encoding : {Encoding::Ansi, Encoding::Utf16}) {
        SCOPED_TRACE(encoding == Encoding::Ansi ? "ANSI" : "UTF-16");
        Restart();
        EXPECT_EQ(Load(Write("fits.txt", {padded(1024)}, encoding)), KOLTRA2_OK);
        EXPECT_EQ(BoardBytes(0x201A00, 2), (Bytes{0xFF, 0xFF}));
        Restart();
        EXPECT_EQ(Load(Write("crosses.txt", {padded(1025)}, encoding)), KOLTRA2_ERR_FORMAT);
    }
}

TEST_F(LoadMotion, TheRestOfACutFormatLine) {
    // A pose after unit 1024 of the format line: in an ANSI file the rest of
    // a cut line is skipped, so the motion has no pose; in a UTF-16 file the
    // unit at the cut is skipped and the rest is read as the next line, a pose.
    const std::string line =
        "_MOTION_FORMAT:[POSEDEF_WORD_N]" + std::string(1100, 'x') + "_POSE:[10][0x0001][-1][-1]";
    // The format part takes 31 units and the filler 1100, so the cut falls inside the filler and
    // the pose begins at unit 1132.
    EXPECT_EQ(Load(Write("ansi.txt", {line}, Encoding::Ansi)), KOLTRA2_OK);
    // The end mark alone; the byte behind it is still 0.
    EXPECT_EQ(BoardBytes(0x201A00, 2), (Bytes{0xFF, 0x00}));
    Restart();
    const std::string utf16 = Write("utf16.txt", {line}, Encoding::Utf16);
    EXPECT_EQ(Load(utf16), KOLTRA2_OK);
    const Bytes image = Compiled(utf16);
    // Longer than the one-byte image of a motion without poses, so the pose was read.
    EXPECT_GT(image.size(), 1u);
    EXPECT_EQ(image[0], 10);  // the pose's time
    EXPECT_EQ(BoardBytes(0x201A00, image.size()), image);
}

TEST_F(LoadMotion, EmptyFirstLineNamesNoFormat) {
    // The leading line feed makes the first line empty; the keyword on the second line must not be
    // looked for.
    const std::string formatLine = "\n_MOTION_FORMAT:[POSEDEF_V1R4]\n";
    EXPECT_EQ(Load(WriteBytes("empty.txt", {})), KOLTRA2_ERR_FORMAT);
    EXPECT_EQ(Load(WriteBytes("lf.txt", Bytes(formatLine.begin(), formatLine.end()))),
              KOLTRA2_ERR_FORMAT);
    // The UTF-16 mark and a single line feed unit: a first line of no characters behind a mark.
    EXPECT_EQ(Load(WriteBytes("mark.txt", {0xFF, 0xFE, 0x0A, 0x00})), KOLTRA2_ERR_FORMAT);
}

// Lists that no image can carry exactly are refused before the board sees
// anything but the status request.
TEST_F(LoadMotion, MotionsThatCannotBeCompiledAreRefused) {
    // Puts poses under a WORD_N header with two enabled axes.
    auto wordN = [](const std::vector<std::string>& poses) {
        std::vector<std::string> lines = {"_MOTION_FORMAT:[POSEDEF_WORD_N]", "_ENABLE_AXIS:[2]"};
        lines.insert(lines.end(), poses.begin(), poses.end());
        return lines;
    };
    std::vector<std::string> many = {"_MOTION_FORMAT:[POSEDEF_V1R4]"};
    for (int i = 0; i < 256; ++i) {  // 257 with the start node put in front
        many.push_back("_MOTION_INFO:[[n]][0][0][0][0][" + std::to_string(i + 1) + "][-1]");
    }
    // Far more poses than an image holds, each naming the last pose, which the
    // list that reading stopped at does not have: still too many nodes.
    std::vector<std::string> tooManyPoses;
    for (int i = 0; i < 300; ++i) {
        tooManyPoses.push_back("_POSE:[10][0x0001][299][299]");
    }
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        compile::CompileError error;
    };
    const Case cases[] = {
        {"257 nodes", many, compile::CompileError::TooManyNodes},
        {"300 poses naming the last", wordN(tooManyPoses), compile::CompileError::TooManyNodes},
        {"next names no node", wordN({"_POSE:[10][0x0001,0x0002][5][-1]"}),
         compile::CompileError::BadNextIndex},
        {"jump names no node", wordN({"_POSE:[10][0x0001][-1][1]"}),
         compile::CompileError::BadJumpIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        const std::string path = Write("refused.txt", c.lines);
        EXPECT_EQ(Load(path), KOLTRA2_ERR_FORMAT);
        // Every refusal ends before the load opens its own link, so the trace holds the status
        // call and nothing else.
        EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE}}));
        compile::CompiledMotion motion;
        // A load returns the same code for each of these refusals; compiling directly tells which
        // one it was.
        EXPECT_EQ(compile::CompileMotionFile(Utf16(path).c_str(), motion), KOLTRA2_ERR_FORMAT);
        EXPECT_EQ(motion.error, c.error);
        // A failed compile hands over neither image nor list, so there is nothing here to release.
        EXPECT_EQ(motion.image, nullptr);
        EXPECT_EQ(motion.nodes, nullptr);
    }
    // 255 lines remain, and the start node makes 256.
    many.pop_back();  // 256 nodes compile
    EXPECT_EQ(Load(Write("256.txt", many)), KOLTRA2_OK);
}

TEST_F(LoadMotion, NoMemoryForNodesSendsNothing) {
    const std::string path = Write("memory.txt", V1R4Motion(2, 0));
    // Four allocations are needed, so letting 0 to 3 of them succeed makes each one fail in turn.
    for (int successes = 0; successes < 4; ++successes) {  // three nodes and the start node
        SCOPED_TRACE(successes);
        Restart();
        motionfile::seam::FailNodeAllocationsAfter(successes);
        EXPECT_EQ(Load(path), KOLTRA2_ERR_FORMAT);
        // The setting outlasts the call; -1 turns it off before anything else allocates nodes.
        motionfile::seam::FailNodeAllocationsAfter(-1);
        // Nodes obtained before the failing one must be freed as well.
        EXPECT_EQ(motionfile::seam::LiveMotionNodes(), 0);
        // This one open belongs to the status call; the load never reached its own.
        EXPECT_EQ(CountLines(Trace(), "zqOpen"), 1);
    }
}

TEST_F(LoadMotion, NoMemoryForTheImageSendsNothing) {
    const std::string path = Write("memory.txt", V1R4Motion(2, 0));
    for (int failing = 1; failing <= 2; ++failing) {  // the image, then the entry table
        SCOPED_TRACE(failing);
        Restart();
        // Install also sets the counts to 0, so each round counts from its first obtain.
        CountedCompileMemory::Install(failing);
        EXPECT_EQ(Load(path), KOLTRA2_ERR_FORMAT);
        CountedCompileMemory::Remove();
        // Remove leaves the counts standing, so they can still be read. This fixture has no such
        // check in its TearDown.
        EXPECT_EQ(CountedCompileMemory::held, 0);
        EXPECT_EQ(motionfile::seam::LiveMotionNodes(), 0);
        EXPECT_EQ(CountLines(Trace(), "zqOpen"), 1);
    }
}

TEST_F(LoadMotion, TheMotionFileIsClosedOnEveryPath) {
    // A negative count means the system gives no answer, and there would be nothing to compare.
    if (OpenFileCount() < 0) {
        GTEST_SKIP() << "the system does not list the files a process holds open";
    }
    std::vector<std::string> tooMany = {"_MOTION_FORMAT:[POSEDEF_WORD_N]"};
    for (int i = 0; i < 300; ++i) {
        tooMany.push_back("_POSE:[10][0x0001][-1][-1]");
    }
    const std::vector<std::string> good = V1R4Motion(2, 0);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Sets up the failure just before the load. The lambdas capture nothing, so they convert
        // to this plain function pointer.
        void (*arrange)();
        int result;
    };
    // The failures are numbered over the whole call, status request included: open 2 is the load's
    // own, and write 2 is the first chunk. With one node allocation allowed, the second fails.
    const Case cases[] = {
        {"no format keyword", {"hello"}, [] {}, KOLTRA2_ERR_FORMAT},
        {"an unknown tag", {"_MOTION_FORMAT:[POSEDEF_X]"}, [] {}, KOLTRA2_ERR_FORMAT},
        {"a format line without a field", {"_MOTION_FORMAT:"}, [] {}, KOLTRA2_ERR_FORMAT},
        {"too many nodes", tooMany, [] {}, KOLTRA2_ERR_FORMAT},
        {"a WORD_N link that names no node",
         {"_MOTION_FORMAT:[POSEDEF_WORD_N]", "_POSE:[10][0x0001][5][-1]"},
         [] {},
         KOLTRA2_ERR_FORMAT},
        {"no memory for a node", good, [] { motionfile::seam::FailNodeAllocationsAfter(1); },
         KOLTRA2_ERR_FORMAT},
        {"no memory for the image", good, [] { CountedCompileMemory::Install(1); },
         KOLTRA2_ERR_FORMAT},
        {"the load's link does not open", good, [] { zqsimFailOpen(2); }, KOLTRA2_ERR_COMM},
        {"a chunk fails", good, [] { zqsimFailWriteExec(2); }, KOLTRA2_ERR_COMM},
        {"a motion runs", good, [] { zqsimWriteBoard(0x200080, "\x01", 1); }, KOLTRA2_BUSY},
        {"loaded", good, [] {}, KOLTRA2_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind: "loaded" follows "a motion runs" and would
        // otherwise still find the board busy.
        Restart();
        const std::string path = Write("closed.txt", c.lines);
        // Counted after the motion file is written, so that the load is all that can change the
        // number.
        const int open = OpenFileCount();
        c.arrange();
        EXPECT_EQ(Load(path), c.result);
        // Both are undone whichever case ran; where nothing was arranged, this just sets the
        // defaults again.
        motionfile::seam::FailNodeAllocationsAfter(-1);
        CountedCompileMemory::Remove();
        EXPECT_EQ(OpenFileCount(), open) << "the call left a file open";
    }
}

TEST_F(LoadMotion, ImageGoesOutInFullChunksWithAPauseAfterEach) {
    struct Case {
        int varCons;
        int varVars;
        std::size_t length;
        int chunks;
    };
    // The lengths follow from 136 + 5 x varCons + 4 x varVars: 136 + 110 + 4 = 250 fills one chunk
    // exactly and must not bring an empty second one, while 136 + 115 = 251 needs two.
    for (const Case& c : {Case{22, 1, 250, 1}, Case{23, 0, 251, 2}, Case{0, 0, 136, 1}}) {
        SCOPED_TRACE(c.length);
        Restart();
        const std::string path = Write("chunks.txt", V1R4Motion(c.varCons, c.varVars));
        const Bytes image = Compiled(path);
        // Stops here when the length is off, since the chunk counts below depend on it.
        ASSERT_EQ(image.size(), c.length);
        EXPECT_EQ(Load(path), KOLTRA2_OK);

        // The status call opens and closes its own link; the load then opens a second one and
        // keeps it for all chunks.
        Lines expected = Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE, OPEN}});
        for (int k = 0; k < c.chunks; ++k) {
            // The second chunk starts at 0x201A00 + 250 = 0x201AFA.
            const std::uint32_t address = 0x201A00 + 250 * k;
            // The payload expected in the trace is read back from the board, so this compares
            // order, addresses and pauses; the image's bytes are checked separately below.
            expected = Concat(
                {expected, TransferLines(address, BoardBytes(address, 250)), {SleepLine(80)}});
        }
        // The close comes after the last pause, not before it.
        expected.push_back(CLOSE);
        EXPECT_EQ(Trace(), expected);
        EXPECT_EQ(BoardBytes(0x201A00, image.size()), image);
    }
}

TEST_F(LoadMotion, LastChunkCarriesTheMirrorAfterTheImage) {
    const std::string path = Write("tail.txt", V1R4Motion(23, 0));  // 251 bytes
    // Fills the host's mirror from the end of the image to the end of the second chunk: 251 + 249
    // = 500.
    std::memset(zqMemory + 0x201A00 + 251, 0xAB, 249);
    EXPECT_EQ(Load(path), KOLTRA2_OK);
    const Bytes image = Compiled(path);
    EXPECT_EQ(BoardBytes(0x201A00, 251), image);
    // The load sends the mirror's own bytes behind the image and neither clears nor pads them.
    EXPECT_EQ(BoardBytes(0x201A00 + 251, 249), Bytes(249, 0xAB));
    EXPECT_EQ(BoardBytes(0x201A00 + 500, 1), Bytes{0x00});  // nothing past the last chunk
}

TEST_F(LoadMotion, FailedSecondChunkLeavesTheFirstOnTheBoard) {
    const std::string path = Write("fail.txt", V1R4Motion(23, 0));
    const Bytes image = Compiled(path);
    zqsimFailWriteExec(3);  // the status request, chunk one, then chunk two
    EXPECT_EQ(Load(path), KOLTRA2_ERR_COMM);
    // The chunk that failed is not followed by a pause.
    EXPECT_EQ(RecordedPauses(), (std::vector<std::uint32_t>{80}));
    EXPECT_EQ(BoardBytes(0x201A00, 250), Bytes(image.begin(), image.begin() + 250));
    // The first byte of the second chunk is as it was before the load.
    EXPECT_EQ(BoardBytes(0x201A00 + 250, 1), Bytes{0x00});
    const Lines trace = Trace();
    EXPECT_EQ(trace.back(), CLOSE);
    // One close for the status call and one for the load, which closes its link after a failed
    // chunk too.
    EXPECT_EQ(CountLines(trace, "zqClose()"), 2);
}

TEST_F(LoadMotion, FailedOpenAfterCompilingSendsNothing) {
    const std::string path = Write("open.txt", V1R4Motion(0, 0));
    zqsimFailOpen(2);  // the status call's open succeeds, the load's fails
    EXPECT_EQ(Load(path), KOLTRA2_ERR_COMM);
    // An open that fails is not followed by a close.
    EXPECT_EQ(Trace(), Concat({{OPEN}, ReadBackLines(0x200080, 4, 9, {1}), {CLOSE, OPEN_FAILS}}));
    EXPECT_TRUE(RecordedPauses().empty());
}

TEST_F(LoadMotion, FailedStatusDoesNotStopTheLoad) {
    const std::string path = Write("status.txt", V1R4Motion(0, 0));
    // The first open is the status call's. A status that cannot be read does not count as busy, so
    // the load goes on.
    zqsimFailOpen(1);
    EXPECT_EQ(Load(path), KOLTRA2_OK);
    EXPECT_EQ(BoardBytes(0x201A00, 136), Compiled(path));
}

TEST_F(LoadMotion, BusyComesFirstEvenForAnEmptyName) {
    // Low byte first this is 0x00201A00, where motions are loaded; a value other than 0 here means
    // a motion runs.
    PresetBoard(0x200080, {0x00, 0x1A, 0x20, 0x00});
    // On an idle board the empty name gives KOLTRA2_ERR_FILE, so this result shows that the status
    // is asked before the name is used.
    EXPECT_EQ(KOLTRA2_LoadMotion(HostName("").c_str()), KOLTRA2_BUSY);
    EXPECT_EQ(Load(Write("busy.txt", V1R4Motion(0, 0))), KOLTRA2_BUSY);
    EXPECT_EQ(CountLines(Trace(), "zqOpen"), 2);  // the two status calls only
}

TEST_F(LoadMotion, NamesThatOpenNoFile) {
    EXPECT_EQ(KOLTRA2_LoadMotion(HostName("").c_str()), KOLTRA2_ERR_FILE);
    EXPECT_EQ(Load("/nonexistent/koltra2/motion.txt"), KOLTRA2_ERR_FILE);
    // One status call for each load, and no link opened for sending.
    EXPECT_EQ(CountLines(Trace(), "zqOpen"), 2);
}

TEST_F(LoadMotion, AMissingFileLoadsNoOtherMotion) {
    // A motion file named "m" in the working directory: the 8-bit reading of
    // the UTF-16 name "missing-motion.txt" would name it.
    TempDir dir;
    // In UTF-16 with the low byte first, 'm' is 6D 00, and the zero byte would end an 8-bit name
    // after one letter.
    WriteMotionFile(dir, "m", V1R4Motion(0, 0));
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const int result = KOLTRA2_LoadMotion(HostName("missing-motion.txt").c_str());
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before dir is destroyed.
    std::filesystem::current_path(saved);
    EXPECT_EQ(result, KOLTRA2_ERR_FILE);
    EXPECT_EQ(CountLines(Trace(), "zqOpen"), 1);  // the status call only
    EXPECT_EQ(BoardBytes(0x201A00, 4), Bytes(4, 0));
}

TEST_F(LoadMotion, BothEncodingsLoadTheSameImage) {
    const std::vector<std::string> lines = V1R4Motion(2, 1);
    const std::string ansi = Write("ansi.txt", lines, Encoding::Ansi);
    const std::string utf16 = Write("utf16.txt", lines, Encoding::Utf16);
    EXPECT_EQ(Load(utf16), KOLTRA2_OK);
    // The image takes 136 + 10 + 4 = 150 bytes; comparing 500 also covers the rest of its chunk
    // and the memory behind it.
    const Bytes fromUtf16 = BoardBytes(0x201A00, 500);
    // Without a fresh board the second comparison could pass on bytes left by the first load.
    Restart();
    EXPECT_EQ(Load(ansi), KOLTRA2_OK);
    EXPECT_EQ(BoardBytes(0x201A00, 500), fromUtf16);
    EXPECT_EQ(Compiled(ansi), Compiled(utf16));
}

TEST_F(LoadMotion, PlayStartsTheLoadedImage) {
    EXPECT_EQ(Load(Write("play.txt", V1R4Motion(1, 0))), KOLTRA2_OK);
    EXPECT_EQ(KOLTRA2_PlayMotion(1), KOLTRA2_OK);
    // Playing stores the image's address, low byte first, in the word that the status is read
    // from.
    EXPECT_EQ(BoardBytes(0x200080, 4), (Bytes{0x00, 0x1A, 0x20, 0x00}));
    EXPECT_EQ(KOLTRA2_GetStatus(), KOLTRA2_BUSY);
    // A running motion must not be overwritten, so the same file that loaded before is now turned
    // away.
    EXPECT_EQ(Load(Write("play.txt", V1R4Motion(1, 0))), KOLTRA2_BUSY);
}

// The tag the format line is judged by, handed back to be quoted: the first
// field, wherever it stands, for a line that holds the keyword.
TEST(FormatOfFirstLine, HandsBackTheFieldItJudged) {
    using compile::FormatLineFault;
    using compile::MotionFormat;
    struct Case {
        const char16_t* line;
        MotionFormat format;
        // Why no format was found. NoTag still hands back the field that was judged, while
        // NoKeyword leaves the caller's buffer alone.
        FormatLineFault fault;
        std::u16string tag;
    };
    const Case cases[] = {
        {u"_MOTION_FORMAT:[POSEDEF_V1R4]", MotionFormat::V1R4, FormatLineFault::None,
         u"POSEDEF_V1R4"},
        {u"_MOTION_FORMAT:[my POSEDEF_WORD_N][POSEDEF_V1R4]", MotionFormat::WordN,
         FormatLineFault::None, u"my POSEDEF_WORD_N"},
        {u"[x]_MOTION_FORMAT:[POSEDEF_V1R4]", MotionFormat::None, FormatLineFault::NoTag, u"x"},
        {u"_MOTION_FORMAT:[]", MotionFormat::None, FormatLineFault::NoTag, u""},
        {u"[POSEDEF_V1R4]", MotionFormat::None, FormatLineFault::NoKeyword, u"untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        // Starts as the text "untouched", with zeros behind it as its end, so a call that writes
        // no tag can be recognised.
        motionfile::TextUnit tag[motionfile::LINE_BUFFER_UNITS] = {u'u', u'n', u't', u'o', u'u',
                                                                   u'c', u'h', u'e', u'd'};
        // No case expects Empty, so the call must store a fault each time, None included.
        FormatLineFault fault = FormatLineFault::Empty;
        EXPECT_EQ(compile::FormatOfFirstLine(c.line, &fault, tag), c.format);
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(std::u16string(tag), c.tag);
    }
}

// The first half of a compile keeps the list that compiling would refuse,
// and tells the observer every line and the end, as the tools' views need.
TEST(ParseMotionFile, KeepsTheListACompileRefuses) {
    struct Counter final : motionfile::ParseObserver {
        int lines = 0;
        // Stays -1 unless Finished is called, which a count of 0 could not show.
        int count = -1;
        void Line(std::u16string_view, std::uint32_t, const motionfile::LineMeaning&,
                  const motionfile::MotionNode*) override {
            ++lines;
        }
        void Finished(const End& end) override { count = end.count; }
    };
    TempDir dir;
    const std::string path = WriteMotionFile(
        dir, "bad.txt",
        {"_MOTION_FORMAT:[POSEDEF_WORD_N]", "_ENABLE_AXIS:[1]", "_POSE:[1][0x0001][7][-1]"});
    compile::CompiledMotion compiled;
    EXPECT_EQ(compile::CompileMotionFile(Utf16(path).c_str(), compiled), KOLTRA2_ERR_FORMAT);
    EXPECT_EQ(compiled.error, CompileError::BadNextIndex);
    Counter counter;
    compile::CompiledMotion parsed;
    // Parsing succeeds where compiling failed, because links are not checked until the image is
    // built.
    ASSERT_EQ(compile::ParseMotionFile(Utf16(path).c_str(), parsed, &counter), KOLTRA2_OK);
    EXPECT_EQ(parsed.format, compile::MotionFormat::WordN);
    ASSERT_NE(parsed.nodes, nullptr);
    // The index that names no node is kept as the file gives it.
    EXPECT_EQ(parsed.nodes->nextIndex, 7);
    EXPECT_EQ(parsed.image, nullptr);
    // The file has three lines; the format line is judged separately and not reported to the
    // observer.
    EXPECT_EQ(counter.lines, 2);
    EXPECT_EQ(counter.count, 1);
    // The list belongs to the caller after a successful parse, and must be released before parsed
    // is used again.
    compile::ReleaseCompiledMotion(parsed);
    // Here the observer is left out, and a file that does not open is told apart from one with a
    // bad format.
    EXPECT_EQ(compile::ParseMotionFile(Utf16(dir.Path("missing.txt").string()).c_str(), parsed),
              KOLTRA2_ERR_FILE);
}

}  // namespace
}  // namespace koltra2::testing
