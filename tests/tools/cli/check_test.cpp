// koltra2 check, run as a user runs it: one small fixture per diagnostic in
// tests/data/check/, each with the exact report and exit status.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

struct CheckCase {
    std::string fixture;  // under tests/data/check/
    int status;
    std::vector<std::string> report;  // stdout, after "FILE:"
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.fixture;
}

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, ReportsWithFileLineAndMessage) {
    const CheckCase& c = GetParam();
    const std::string file = "tests/data/check/" + c.fixture;
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    std::vector<std::string> expected;
    for (const std::string& line : c.report) {
        expected.push_back(file + line);
    }
    EXPECT_EQ(Lines(run.out), expected);
    if (c.status == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(Lines(run.err).size(), 1U) << run.err;
    }
}

const std::vector<CheckCase> CASES = {
    CheckCase{"clean.txt", 0, {}}, CheckCase{"clean_wordn.txt", 0, {}},
    CheckCase{"no_format.txt",
              2,
              {":1: error: the first line lacks \"_MOTION_FORMAT:\", so it names no format; "
               "the library refuses the file (KOLTRA2_ERR_FORMAT)"}},
    CheckCase{"unknown_format.txt",
              2,
              {":1: error: the first line's first field 'POSEDEF_V2' names no known format "
               "(POSEDEF_V1R4 or POSEDEF_WORD_N); the library refuses the file "
               "(KOLTRA2_ERR_FORMAT)"}},
    CheckCase{"format_not_exact.txt",
              1,
              {":1: warning: the format field 'MY_POSEDEF_V1R4_B' is not exactly "
               "POSEDEF_V1R4; the library takes it as POSEDEF_V1R4 because it contains that "
               "name"}},
    // The empty line hides the end node, so the pose's link names no node,
    // and says so.
    CheckCase{"empty_line_stops.txt",
              1,
              {":5: warning: _MOTION_INFO: nextIndex 2 of node 1 names no node (the nodes "
               "are 0 to 1; the library stops reading at line 7, so nodes after it are not "
               "read); the motion ends after this node",
               ":7: warning: line 7 is empty, and the library stops reading there: the 2 "
               "line(s) of text after it are ignored"}},
    CheckCase{"cut_first_line.txt",
              1,
              {":1: warning: line 1 has 1129 characters; the library reads only the first "
               "1024, the rest of the line is skipped"}},
    CheckCase{"cut_line.txt",
              1,
              {":5: warning: line 5 has 4140 characters; the library reads only the first "
               "4095, the rest of the line is skipped"}},
    CheckCase{"cut_line_utf16.txt",
              1,
              {":5: warning: line 5 has 4141 characters; the library reads only the first "
               "4095, the character after them is skipped and the rest is read as a line "
               "of its own"}},
    // What the rest of a cut line holds follows from the cut.
    CheckCase{"cut_line_rest_utf16.txt",
              1,
              {":5: warning: line 5 has 4107 characters; the library reads only the first "
               "4095, the character after them is skipped and the rest is read as a line "
               "of its own",
               ":5: warning: the line holds no keyword; the library ignores it",
               ":5: warning: the line holds no keyword; the library ignores it (in the rest of "
               "line 5, which the library reads on after cutting it)"}},
    // 8-bit text that is UTF-8: each character reads as two or more. Told
    // once a file, though line 6 holds UTF-8 too.
    CheckCase{
        "utf8_in_8bit.txt",
        1,
        {":5: warning: line 5 holds UTF-8 text, but the library takes a file without the "
         "mark FF FE for 8-bit text in the system's code page, a character a byte: '\xC3\xB1' "
         "reads as '\xC3\x83\xC2\xB1'; save it as UTF-16LE with its mark FF FE, or as "
         "8-bit text"}},
    CheckCase{"keyword_before_node.txt",
              1,
              {":3: warning: _POSE comes before the first node (_MOTION_INFO); the library "
               "ignores the line"}},
    CheckCase{
        "no_keyword.txt", 1, {":5: warning: the line holds no keyword; the library ignores it"}},
    CheckCase{"link_no_node.txt",
              1,
              {":5: warning: _MOTION_INFO: nextIndex 5 of node 1 names no node (the nodes "
               "are 0 to 2); the motion ends after this node",
               ":7: warning: node 2 is reached by no link from the start: the image holds it, "
               "but the board never runs it"}},
    CheckCase{"wordn_link_no_node.txt",
              2,
              {":3: error: _POSE: pose 0's nextIndex 7 names no pose (the poses are 0 to 1); "
               "the library refuses the file (KOLTRA2_ERR_FORMAT)",
               ":4: warning: pose 1 is reached by no link from the first pose: the image holds "
               "it, but the board never runs it"}},
    CheckCase{"second_startmot.txt",
              1,
              {":6: warning: a second _STARTMOT (the first is on line 4); the library "
               "ignores it"}},
    CheckCase{"start_turned.txt",
              1,
              {":5: warning: this line turns the start node (line 4) into a pose: the "
               "motion then has no start node, the library adds none, and it begins at the "
               "first node"}},
    CheckCase{"too_many_values.txt",
              1,
              {":6: warning: _POSE: the value list has 4 values but the axis count is 2; the "
               "last 2 are ignored"}},
    CheckCase{"axis_count_zero.txt",
              1,
              {":5: warning: the axis count is 0 here (no _ENABLE_AXIS line comes before "
               "it), so this pose line and every one after it up to the next _ENABLE_AXIS "
               "store only their first value"}},
    CheckCase{"bad_values.txt",
              1,
              {":6: warning: _POSE: value 2 ' 0x0800' holds a space, which counts as one of "
               "the two characters before the four hexadecimal digits, so it reads as 0x1080; "
               "remove the space: '0x0800' reads as 0x0800"}},
    // The three ways a pose line silently puts 0x0000 or odd values on an
    // axis: decimal positions, a space after a comma (bad_values.txt above),
    // a list shorter than the axes enabled.
    CheckCase{"decimal_position.txt",
              1,
              {":6: warning: _POSE: value 1 '2048' holds digits alone, but a position is two "
               "characters and four hexadecimal digits: 2048 in decimal is 0x0800; it reads as "
               "0x0000 (1 more value of the list holds digits alone)"}},
    CheckCase{"short_value_list.txt",
              1,
              {":6: warning: _POSE: the value list has 3 values but the axis count is 4; axis 3 "
               "is not given and stays 0",
               ":9: warning: _POSE: the value list has 2 values but the axis count is 4; axes 2 "
               "and 3 are not given and keep the values of line 8"}},
    CheckCase{"short_value_list_wordn.txt",
              1,
              {":4: warning: _POSE: the value list has 2 values but the axis count is 6; axes 2 "
               "to 5 are not given and stay 0"}},
    CheckCase{
        "missing_field.txt", 1, {":6: warning: _VARCON: the constant is missing; it reads as 0"}},
    CheckCase{"missing_name.txt",
              1,
              {":5: warning: _MOTION_INFO: the name field [[...]] is missing; it and every "
               "field after it read as empty, so all six numbers read 0",
               ":7: warning: node 2 is reached by no link from the start: the image holds it, "
               "but the board never runs it"}},
    // Reached by a jump alone, or by no link at all, behind the start node
    // the library adds: node numbers are the list's, one on from the file's.
    CheckCase{"unreachable.txt",
              1,
              {":11: warning: node 5 is reached by no link from the start: the image holds it, "
               "but the board never runs it"}},
    CheckCase{"wide_field.txt",
              1,
              {":6: warning: _VARCON: the left variable 300 does not fit in 8 bits; the "
               "library keeps its low 8 bits, 44"}},
    CheckCase{"wide_pose_time.txt",
              1,
              {":6: warning: _POSE: the pose time 300 is above 239, the longest the board "
               "takes; the time byte is its low 8 bits held within 1 to 239: 44"}},
    // A POSEDEF_WORD_N pose gives one axis fewer than a node holds, so 62
    // enabled axes lose the last value; POSEDEF_V1R4 takes all 62.
    CheckCase{"axes_62_wordn.txt",
              1,
              {":3: warning: _POSE: the value list has 62 values but the axis count is 61 (the "
               "most this format takes); the last 1 are ignored"}},
    CheckCase{"axes_62_v1r4.txt", 0, {}}};

INSTANTIATE_TEST_SUITE_P(Diagnostics, Check, ::testing::ValuesIn(CASES));

// Every fixture: check finds an error exactly when the library refuses the
// file, as compile (the library's own parse and compile) tells.
TEST(Check, ErrorsAreExactlyTheLibrarysRefusals) {
    for (const CheckCase& c : CASES) {
        const ToolRun compile = RunTool({"compile", "tests/data/check/" + c.fixture});
        EXPECT_EQ(compile.status != 0, c.status == 2) << c.fixture << ": " << compile.err;
    }
}

// The example the README's tour checks: its warnings, as it shows them.
// The start node's link to node 0 leads to itself once moved, so the pose
// and the end are reached by no link.
TEST(Check, WarnsOfTheExampleWhoseStartNodeIsNotFirst) {
    const std::string file = "examples/start_not_first.txt";
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, file +
                           ":3: warning: node 1 is reached by no link from the start: the image "
                           "holds it, but the board never runs it\n" +
                           file +
                           ":6: warning: the start node is node 1 (line 5), not the first node: "
                           "the library moves it to the head by exchanging its contents with "
                           "node 0's (line 3), so links that named either node now lead to the "
                           "other (node 1's next)\n" +
                           file +
                           ":7: warning: node 2 is reached by no link from the start: the image "
                           "holds it, but the board never runs it\n");
    EXPECT_EQ(RunTool({"compile", file}).status, 0);
}

TEST(Check, EveryExampleIsClean) {
    for (const char* example : {"examples/wave.txt", "examples/bow_utf16.txt",
                                "examples/steps_wordn.txt", "examples/sway_wordn_utf16.txt"}) {
        const ToolRun run = RunTool({"check", example});
        EXPECT_EQ(run.status, 0) << example;
        EXPECT_EQ(run.out, "") << example;
        EXPECT_EQ(run.err, "") << example;
    }
}

// More nodes than an image holds; a V1R4 file without _STARTMOT gets a start
// node of the library's own, which counts.
TEST(Check, TooManyNodesIsARefusal) {
    std::string v1r4 = "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n";
    for (int i = 0; i < 256; ++i) {
        v1r4 += "_MOTION_INFO:[[n]][0][0][0][0][-1][-1]\n_POSE:[1][0x0000]\n";
    }
    std::string wordN = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n";
    for (int i = 0; i < 257; ++i) {
        wordN += "_POSE:[1][0x0000][-1][-1]\n";
    }
    const std::string dir = TempDir();
    WriteText(dir + "/v1r4.txt", v1r4);
    WriteText(dir + "/wordn.txt", wordN);

    ToolRun run = RunTool({"check", dir + "/v1r4.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out),
              std::vector<std::string>({dir + "/v1r4.txt:513: error: node 255 is one "
                                              "more than an image holds: the motion "
                                              "has 257 nodes with the start node the "
                                              "library adds, at most 256 fit, and the "
                                              "library refuses the file "
                                              "(KOLTRA2_ERR_FORMAT)"}));
    run = RunTool({"check", dir + "/wordn.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out),
              std::vector<std::string>({dir + "/wordn.txt:259: error: pose 256 is one more than "
                                              "an image holds: the motion has 257 poses, at most "
                                              "256 fit, and the library refuses the file "
                                              "(KOLTRA2_ERR_FORMAT)"}));
}

// Pose times as the time byte takes them: up to 239 as they are, above it
// their low 8 bits held within 1 to 239.
TEST(Check, WarnsOfEveryPoseTimeTheTimeByteCannotHold) {
    struct Row {
        int time;
        std::string timeByte;  // empty: no warning
    };
    const Row ROWS[] = {{1, ""}, {239, ""}, {240, "239"}, {255, "239"}, {256, "1"}, {495, "239"}};
    const std::string dir = TempDir();
    for (const Row& row : ROWS) {
        const std::string file = dir + "/time_" + std::to_string(row.time) + ".txt";
        WriteText(file, "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n_POSE:[" +
                            std::to_string(row.time) + "][0x0800][-1][-1]\n");
        const ToolRun run = RunTool({"check", file});
        if (row.timeByte.empty()) {
            EXPECT_EQ(run.status, 0) << row.time << ": " << run.out;
            EXPECT_EQ(run.out, "") << row.time;
            continue;
        }
        EXPECT_EQ(run.status, 1) << row.time;
        EXPECT_EQ(run.out, file + ":3: warning: _POSE: the pose time " + std::to_string(row.time) +
                               " is above 239, the longest the board takes; the time byte is "
                               "its low 8 bits held within 1 to 239: " +
                               row.timeByte + "\n");
    }
}

// A line several reads long: each read after the first goes on inside it,
// and is told with what is left of the line from there.
TEST(Check, PlacesEveryReadOfALongLine) {
    const std::string file = TempDir() + "/long.txt";
    WriteText(file, "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n" +
                        std::string(20000, 'x') + "\n_POSE:[1][0x0800][-1][-1]\n");
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 1);
    // Each read takes 8190 bytes and moves on by 8191; what a read inside
    // the line finds follows from the cut.
    const std::string noKeyword = ":3: warning: the line holds no keyword; the library ignores it";
    const std::string inTheRest =
        " (in the rest of line 3, which the library reads on after cutting it)";
    EXPECT_EQ(Lines(run.out), std::vector<std::string>(
                                  {file + ":3: warning: line 3 has 20000 characters; the "
                                          "library reads only the first 4095, the rest "
                                          "is read as further lines",
                                   file + noKeyword,
                                   file + ":3: warning: the rest of line 3 has 11809 "
                                          "characters; the library reads only the first "
                                          "4095, the rest is read as further lines",
                                   file + noKeyword + inTheRest, file + noKeyword + inTheRest}));
}

// What becomes of the rest of a cut line, at the edges: one unit past the
// limit in UTF-16, which the read passes over, and an 8-bit line that fills
// its block of bytes or runs one byte past it.
TEST(Check, TellsWhatBecomesOfTheRestOfACutLine) {
    struct Row {
        bool utf16;
        std::size_t units;
        const char* rest;
    };
    const Row rows[] = {
        {true, 4096,
         "the character after them is skipped and the rest is read as a line of its own"},
        {false, 4096, "the rest of the line is skipped"},
        {false, 8190, "the rest of the line is skipped"},
        {false, 8191, "the rest is read as further lines"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.units) + (row.utf16 ? " UTF-16" : " 8-bit"));
        const std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n" +
                                 std::string(row.units, 'x') + "\n_POSE:[1][0x0800][-1][-1]\n";
        std::vector<std::uint8_t> bytes;
        if (row.utf16) {
            bytes = {0xFF, 0xFE};
            for (const char c : text) {
                bytes.push_back(static_cast<std::uint8_t>(c));
                bytes.push_back(0);
            }
        } else {
            bytes.assign(text.begin(), text.end());
        }
        const std::string file = TempDir() + "/cut.txt";
        WriteBytes(file, bytes);
        const ToolRun run = RunTool({"check", file});
        const std::string cut = file + ":3: warning: line 3 has " + std::to_string(row.units) +
                                " characters; the library reads only the first 4095, " + row.rest +
                                "\n";
        EXPECT_NE(run.out.find(cut), std::string::npos) << run.out;
    }
}

// Files of many poses: the refusal names the first pose past the most an
// image holds, and counts them all.
TEST(Check, CountsEveryPoseOfAMotionFarTooLong) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n";
    for (int i = 0; i < 5000; ++i) {
        text += "_POSE:[1][0x0000][" + std::to_string(i + 7) + "][-1]\n";
    }
    const std::string file = TempDir() + "/many.txt";
    WriteText(file, text);
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, file +
                           ":259: error: pose 256 is one more than an image holds: the motion "
                           "has 5000 poses, at most 256 fit, and the library refuses the file "
                           "(KOLTRA2_ERR_FORMAT)\n");
}

// A file of a finding on every line: the first few of the code are told with
// their lines, then how many more there are, and the count on stderr and in
// the document is every one of them.
TEST(Check, TellsTheFirstFindingsOfACodeAndCountsTheRest) {
    const std::string file = TempDir() + "/notes.txt";
    WriteText(file, MotionOfNotes(1000));
    ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> expected;
    for (int line = 3; line < 13; ++line) {
        expected.push_back(file + ":" + std::to_string(line) +
                           ": warning: the line holds no keyword; the library ignores it");
    }
    expected.push_back(file +
                       ":13: warning: and 990 more like it (no-keyword), on lines 13 to 1002");
    EXPECT_EQ(Lines(run.out), expected);
    EXPECT_EQ(run.err, "koltra2: check " + file + ": 1000 warnings\n");

    run = RunTool({"check", "--json", file});
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const nlohmann::json& findings = document["files"][0]["findings"];
    ASSERT_EQ(findings.size(), 11u);
    EXPECT_FALSE(findings[9].contains("more"));
    EXPECT_EQ(findings[10]["line"], 13);
    EXPECT_EQ(findings[10]["code"], "no-keyword");
    EXPECT_EQ(findings[10]["more"], 990);
    EXPECT_EQ(findings[10]["message"], "and 990 more like it (no-keyword), on lines 13 to 1002");
}

#if !defined(_WIN32)
// Text past 4 GiB, after a hole of a sparse file: the library stops at the
// hole's first zero byte, and the text beyond 4 GiB is still counted. Where
// the file system cannot make the file sparse, there is nothing to run.
TEST(Check, CountsTextPastFourGiB) {
    const std::string file = TempDir() + "/sparse.txt";
    const std::string head =
        "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n"
        "_POSE:[1][0x0000][-1][-1]\n";
    const std::string tail = "_POSE:[1][0x0000][-1][-1]\n";
    const off_t beyond = (off_t{1} << 32) + 4096;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool written =
        write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
        pwrite(fd, tail.data(), tail.size(), beyond) == static_cast<ssize_t>(tail.size());
    struct stat facts {};
    fstat(fd, &facts);
    close(fd);
    if (!written || facts.st_blocks * 512 > (off_t{1} << 24)) {
        GTEST_SKIP() << "no sparse file of 4 GiB can be made here";
    }
    const ToolRun run = RunToolWithin({"check", file}, 60);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, file +
                           ":4: warning: line 4 holds a zero character, and the library stops "
                           "reading there: the 1 line(s) of text after it are ignored\n");
}
#endif

std::string ReadText(const std::string& relative) {
    const std::vector<std::uint8_t> bytes = ReadBytes(SourcePath(relative));
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Ascii(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A word shaped like a keyword that the format does not know: the keyword it
// is one edit from, if any; nothing for a line that holds a known keyword.
TEST(Check, SuggestsTheKeywordOneEditAway) {
    struct Row {
        const char* format;
        std::string line;
        std::string report;  // empty: no finding
    };
    const std::string v1r4 = "POSEDEF_V1R4";
    const std::string wordN = "POSEDEF_WORD_N";
    const std::string ignored = " The library ignores the line";
    const Row ROWS[] = {
        {"V1R4", "_POS:[30][0x0800]",
         "'_POS:' is no keyword of " + v1r4 + "; did you mean _POSE:?"},
        {"V1R4", "_POSSE:[30]", "'_POSSE:' is no keyword of " + v1r4 + "; did you mean _POSE:?"},
        {"V1R4", "_PQSE:[30]", "'_PQSE:' is no keyword of " + v1r4 + "; did you mean _POSE:?"},
        {"V1R4", "_PSOE:[30]", "'_PSOE:' is no keyword of " + v1r4 + "; did you mean _POSE:?"},
        {"V1R4", "_pose:[30]", "'_pose:' is no keyword of " + v1r4 + "; did you mean _POSE:?"},
        {"V1R4",
         "_STARMOT:", "'_STARMOT:' is no keyword of " + v1r4 + "; did you mean _STARTMOT:?"},
        {"V1R4", "_MOTION_INF:[[x]]",
         "'_MOTION_INF:' is no keyword of " + v1r4 + "; did you mean _MOTION_INFO:?"},
        // The first word one edit away, not the first word.
        {"V1R4", "_NOTE: _VARCOM:[1][2][3]",
         "'_VARCOM:' is no keyword of " + v1r4 + "; did you mean _VARCON:?"},
        {"V1R4", "_PO:[30]", "'_PO:' is no keyword of " + v1r4 + "; the library ignores the line"},
        {"V1R4", "_ENABLE_AXIS:[2] _POS:", ""},
        {"V1R4", "POS:[30]", "the line holds no keyword; the library ignores it"},
        {"WORD_N", "_POS:[30]", "'_POS:' is no keyword of " + wordN + "; did you mean _POSE:?"},
        {"WORD_N", "_MOTION_INF:",
         "'_MOTION_INF:' is no keyword of " + wordN + "; the library ignores the line"},
    };
    const std::string dir = TempDir();
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.line);
        const bool isV1R4 = std::string(row.format) == "V1R4";
        const std::string file = dir + "/typo.txt";
        WriteText(file, (isV1R4 ? ReadText("tests/data/check/clean.txt")
                                : ReadText("tests/data/check/clean_wordn.txt")) +
                            row.line + "\n");
        const ToolRun run = RunTool({"check", file});
        const std::string line = isV1R4 ? "9" : "5";
        std::string expected;
        if (!row.report.empty()) {
            const bool suggests = row.report.find("did you mean") != std::string::npos;
            expected =
                file + ":" + line + ": warning: " + row.report + (suggests ? ignored : "") + "\n";
        }
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.status, row.report.empty() ? 0 : 1);
    }
}

// A first line that cannot be read as a format line, from a file in an
// encoding the library does not read: the refusal, then the likely cause.
TEST(Check, NamesTheLikelyEncodingOfAnUnreadableFirstLine) {
    auto utf16 = [](const std::string& text, bool bigEndian) {
        std::vector<std::uint8_t> bytes;
        for (char c : text) {
            bytes.push_back(bigEndian ? 0 : static_cast<std::uint8_t>(c));
            bytes.push_back(bigEndian ? static_cast<std::uint8_t>(c) : 0);
        }
        return bytes;
    };
    auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    const std::string save = "save it as UTF-16LE with its mark FF FE";
    const std::string lacks =
        ":1: error: the first line lacks \"_MOTION_FORMAT:\", so it names no format; the "
        "library refuses the file (KOLTRA2_ERR_FORMAT)";
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> report;  // after the file's name
    };
    const Row ROWS[] = {
        {"UTF-16LE without its mark",
         utf16(text, false),
         {lacks,
          ":1: warning: the file's first bytes look like UTF-16LE without its mark FF FE "
          "(a zero byte after each character): without the mark the library takes the "
          "file for 8-bit text, which ends the line at the first zero byte; " +
              save}},
        {"UTF-16BE without a mark",
         utf16(text, true),
         {":1: error: the first line is empty, so it names no format; the library refuses the "
          "file (KOLTRA2_ERR_FORMAT)",
          ":1: warning: the file's first bytes look like UTF-16BE without a mark (a zero byte "
          "before each character): the library reads only UTF-16LE, whose mark is FF FE, and "
          "takes any other file for 8-bit text, which ends the line at the first zero byte; " +
              save + ", or as 8-bit text"}},
        {"UTF-16BE with its mark",
         join({0xFE, 0xFF}, utf16(text, true)),
         {lacks,
          ":1: warning: the file begins with FE FF, the mark of UTF-16BE: the library "
          "reads only UTF-16LE, whose mark is FF FE, and takes any other file for 8-bit "
          "text; " +
              save + ", or as 8-bit text"}},
        // A UTF-8 mark alone leaves the format line readable (below); here
        // the keyword has a typo too.
        {"UTF-8 with its mark",
         join({0xEF, 0xBB, 0xBF}, Ascii("_MOTION_FORMT:[POSEDEF_WORD_N]\n")),
         {lacks, ":1: warning: '_MOTION_FORMT:' is no keyword; did you mean _MOTION_FORMAT:?",
          ":1: warning: the file begins with EF BB BF, the mark of UTF-8: the library takes a "
          "file without the mark FF FE for 8-bit text in the system's code page, so the mark "
          "reads as three characters of the first line; save it as 8-bit text without the "
          "mark, or as UTF-16LE with its mark FF FE"}},
    };
    const std::string dir = TempDir();
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        const std::string file = dir + "/encoded.txt";
        WriteBytes(file, row.bytes);
        const ToolRun run = RunTool({"check", file});
        EXPECT_EQ(run.status, 2);
        std::vector<std::string> expected;
        for (const std::string& line : row.report) {
            expected.push_back(file + line);
        }
        EXPECT_EQ(Lines(run.out), expected);
    }

    // Files whose first line reads as a format line: no hint, whatever
    // their first bytes.
    const std::string pose = "_ENABLE_AXIS:[1]\n_POSE:[30][0x0800][-1][-1]\n";
    for (const std::vector<std::uint8_t>& bytes :
         {join({0xFF, 0xFE}, utf16(text + pose, false)),
          join({0xEF, 0xBB, 0xBF}, Ascii(text + pose)), Ascii(text + pose)}) {
        const std::string file = dir + "/readable.txt";
        WriteBytes(file, bytes);
        const ToolRun run = RunTool({"check", file});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Check, AFileThatCannotBeOpenedIsARefusal) {
    const ToolRun run = RunTool({"check", "tests/data/check/missing.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "tests/data/check/missing.txt: error: the file cannot be opened: there is no such "
              "file (KOLTRA2_ERR_FILE)\n");
}

// The axis profile's errors refuse a load, so check says so in its status;
// named by --profile, another profile is held to; without one, nothing of it.
TEST(CheckProfile, AValueBeyondALimitIsAnErrorThatALoadRefuses) {
    const std::string file = "tests/data/profile/arm/beyond_wordn.txt";
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, file +
                           ":4: error: node 1's axis 0 (base) is 3073 (0x0C01), above its "
                           "highest, 3072, in the axis profile "
                           "tests/data/profile/arm/koltra2-axes.json\n");
    EXPECT_EQ(run.err, "koltra2: check " + file +
                           ": a load refuses it, as the axis profile does: 1 error, 0 warnings\n");
    EXPECT_EQ(RunTool({"check", "tests/data/profile/arm/within.txt"}).status, 0);

    const std::string copy = TempDir() + "/beyond_wordn.txt";
    std::filesystem::copy_file(SourcePath(file), copy,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(RunTool({"check", copy}).status, 0);
    const ToolRun named =
        RunTool({"check", "--json", copy, "--profile", "tests/data/profile/arm/koltra2-axes.json"});
    EXPECT_EQ(named.status, 2);
    const nlohmann::json document = nlohmann::json::parse(named.out);
    EXPECT_EQ(document["files"][0]["findings"][0]["code"], "beyond-axis-limit");
    EXPECT_EQ(document["files"][0]["findings"][0]["severity"], "error");
}

}  // namespace
}  // namespace koltra2::clitest
