// The motion library as the koltra2 tool calls it: the codes of the
// checker's findings, the line of a refusal, a load's check and compile in
// one call, and the image decoded for machine-readable output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "motion.h"
#include "offline.h"

namespace koltra2::motion {
namespace {

// Builds an absolute path below KOLTRA2_SOURCE_DIR, so the tests find their files from any working
// directory. The characters are widened one by one, with no UTF-8 decoding: the result is the
// right UTF-16 path as long as the path is plain ASCII.
std::u16string Path(const std::string& relative) {
    const std::string path = std::string(KOLTRA2_SOURCE_DIR) + "/" + relative;
    return std::u16string(path.begin(), path.end());
}

std::u16string Data(const std::string& relative) {
    return Path("tests/data/" + relative);
}

// Keeps the order of the findings and their repeats. A comparison with an expected list therefore
// also tests which finding comes first and how often a code is given.
std::vector<std::string> Codes(const CheckReport& report) {
    std::vector<std::string> codes;
    for (const Finding& d : report.findings) {
        codes.push_back(d.code);
    }
    return codes;
}

// Every name a format goes by, both ways, from the one table: a swapped row
// or a short name lost shows here.
TEST(FormatNames, NameEachFormatAndGiveItBack) {
    struct Case {
        const char* name;
        std::optional<ImageFormat> format;
    };
    // A format is read by its full name in capitals or by its short name in capitals or small
    // letters. The full name in small letters, an unknown version and the empty string give
    // nullopt, so the match is not simply case-blind.
    for (const Case& c :
         {Case{"POSEDEF_V1R4", ImageFormat::V1R4}, Case{"V1R4", ImageFormat::V1R4},
          Case{"v1r4", ImageFormat::V1R4}, Case{"POSEDEF_WORD_N", ImageFormat::WordN},
          Case{"WORD_N", ImageFormat::WordN}, Case{"word_n", ImageFormat::WordN},
          Case{"posedef_v1r4", std::nullopt}, Case{"V1R5", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(FormatNamed(c.name), c.format) << c.name;
    }
    // The way back gives the full name, whichever of the accepted names was read. Unknown has a
    // text of its own, fit for a message.
    EXPECT_EQ(FormatName(ImageFormat::V1R4), "POSEDEF_V1R4");
    EXPECT_EQ(FormatName(ImageFormat::WordN), "POSEDEF_WORD_N");
    EXPECT_EQ(FormatName(ImageFormat::Unknown), "unknown format");
}

// Every kind of node, its JSON name, its keyword and its words from one
// table; the JSON name reads back as the kind.
TEST(NodeKindNames, NameEachKindOnce) {
    struct Case {
        NodeKind kind;
        const char* name;
        const char* keyword;
        const char* words;
    };
    // The three texts of a kind differ in use and are compared separately, so a row that mixes up
    // the keyword of one kind with the words of another fails on that column.
    for (const Case& c : {Case{NodeKind::Pose, "Pose", "_POSE", "pose"},
                          Case{NodeKind::Mif, "Mif", "_MIF", "condition"},
                          Case{NodeKind::VarCon, "VarCon", "_VARCON", "variable and constant"},
                          Case{NodeKind::VarVar, "VarVar", "_VARVAR", "variable and variable"},
                          Case{NodeKind::OldLoop, "OldLoop", "_OLDLOOP", "loop"},
                          Case{NodeKind::StartMot, "StartMot", "_STARTMOT", "start"},
                          Case{NodeKind::EndMot, "EndMot", "_ENDMOT", "end"}}) {
        EXPECT_EQ(NodeKindName(c.kind), c.name);
        EXPECT_EQ(NodeKindKeyword(c.kind), c.keyword);
        EXPECT_EQ(NodeKindWords(c.kind), c.words);
    }
}

// The codes are what tools match on, so this checks the table itself: no name twice, none empty,
// one plain alphabet, and a summary for each.
TEST(FindingCodes, AreDistinctShortNamesEachWithItsMeaning) {
    std::set<std::string> seen;
    for (const FindingCode& code : FindingCodes()) {
        const std::string name(code.name);
        // The second member of what insert returns is false when the name was already in the set,
        // which is how a duplicate shows.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_FALSE(name.empty());
        // The permitted characters are small ASCII letters, digits and the hyphen. all_of is true
        // for an empty range, so an empty name would pass here; the check before this one is what
        // catches it.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        })) << name;
        EXPECT_FALSE(code.summary.empty()) << name;
    }
}

// Each fixture's findings carry the code of what they tell, and only codes
// of the table.
TEST(FindingCodes, NameWhatEachFindingTells) {
    struct Row {
        const char* fixture;  // under tests/data/check/
        // In the order the checker reports them, with a code repeated as often as it is found:
        // short_value_list.txt expects the same code twice.
        std::vector<std::string> codes;
    };
    const Row ROWS[] = {
        {"clean.txt", {}},
        {"no_format.txt", {"no-format-keyword"}},
        {"unknown_format.txt", {"unknown-format"}},
        {"format_not_exact.txt", {"format-not-exact"}},
        {"empty_line_stops.txt", {"link-no-node", "empty-line-stops"}},
        {"cut_first_line.txt", {"cut-line"}},
        {"cut_line_utf16.txt", {"cut-line"}},
        {"keyword_before_node.txt", {"keyword-before-node"}},
        {"no_keyword.txt", {"no-keyword"}},
        {"link_no_node.txt", {"link-no-node", "unreachable"}},
        {"wordn_link_no_node.txt", {"link-no-node", "unreachable"}},
        {"unreachable.txt", {"unreachable"}},
        {"second_startmot.txt", {"second-startmot"}},
        {"start_turned.txt", {"start-turned"}},
        {"too_many_values.txt", {"too-many-values"}},
        {"axis_count_zero.txt", {"axis-count-zero"}},
        {"bad_values.txt", {"space-in-value-list"}},
        {"decimal_position.txt", {"decimal-position"}},
        {"short_value_list.txt", {"short-value-list", "short-value-list"}},
        {"short_value_list_wordn.txt", {"short-value-list"}},
        {"missing_field.txt", {"missing-field"}},
        {"missing_name.txt", {"missing-name", "unreachable"}},
        {"wide_field.txt", {"wide-field"}},
        {"wide_pose_time.txt", {"wide-pose-time"}},
        {"missing.txt", {"cannot-open"}},
    };
    // Gathered once from the table, so that a code the checker gives but the table lacks fails
    // below even if a row expects it.
    std::set<std::string> known;
    for (const FindingCode& code : FindingCodes()) {
        known.insert(std::string(code.name));
    }
    for (const Row& row : ROWS) {
        // A file that cannot be opened takes this same path: missing.txt yields a report with the
        // one finding cannot-open, so callers need no separate error route for it.
        const CheckReport report = CheckMotionFile(Data(std::string("check/") + row.fixture));
        EXPECT_EQ(Codes(report), row.codes) << row.fixture;
        for (const std::string& code : Codes(report)) {
            EXPECT_TRUE(known.count(code) == 1) << row.fixture << ": " << code;
        }
    }
    // This file lies with the examples, not under tests/data/check, so it has no row above.
    // Unreachable is expected on both sides of start-not-first, which shows that findings are not
    // grouped by code.
    EXPECT_EQ(Codes(CheckMotionFile(Path("examples/start_not_first.txt"))),
              std::vector<std::string>({"unreachable", "start-not-first", "unreachable"}));

    // Findings that no fixture above shows, from files written here.
    const std::string wordN = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n";
    const std::string pose = "_POSE:[30][0x0800][-1][-1]\n";
    // The byte order mark of little-endian UTF-16.
    const std::string utf16Start = std::string("\xFF\xFE", 2);
    // Turns ASCII text into little-endian UTF-16 by putting a zero byte after each character, so a
    // newline becomes 0A 00. It adds no mark; a text that needs one puts utf16Start in front.
    auto utf16 = [](const std::string& text) {
        std::string bytes;
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    };
    // Strings that hold a zero byte are built with an explicit length, since a plain literal would
    // end at the first zero. The second text has a whole UTF-16 mark and newline, FF FE 0A 00, in
    // the middle of the file, where it stops the reading. The UTF-16 text without a mark is not
    // recognised as having a format and draws the encoding hint as well. The last flag string is a
    // 2 and 31 zeros, 32 characters, and is reported both for its length and for the 2.
    const struct {
        std::string text;
        std::vector<std::string> codes;
    } TEXTS[] = {
        {wordN + pose + std::string("\0", 1) + "\n" + pose, {"zero-stops"}},
        {utf16Start + utf16(wordN + pose) + std::string("\xFF\xFE\n\0", 4) + utf16(pose),
         {"mark-line-stops"}},
        {"\n" + pose, {"empty-first-line"}},
        {utf16(wordN), {"no-format-keyword", "likely-encoding"}},
        {wordN + pose + "_POS:[1]\n", {"unknown-keyword"}},
        {wordN + pose + "_MIF:[1][2][3]\n", {"keyword-of-v1r4"}},
        {wordN + "_POSE:[3x][0x0800][-1][-1]\n", {"not-a-number"}},
        {"_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n"
         "_MOTION_INFO:[[p]][99999999999][0][0][0][-1][-1]\n_POSE:[30][0x0800][[p]][0]\n",
         {"beyond-32-bits"}},
        {wordN + "_POSE:[30]\n", {"missing-value-list", "missing-field", "missing-field"}},
        {wordN + "_POSE:[30][0x08Q0][-1][-1]\n", {"bad-position"}},
        {wordN, {"no-nodes"}},
        {"_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\n"
         "_POSE:[30][0x0800][[p]][2" +
             std::string(31, '0') + "]\n",
         {"long-flag-string", "bad-flag-character"}},
    };
    const std::string name = testing::TempDir() + "koltra2_codes.txt";
    for (const auto& row : TEXTS) {
        // Binary mode keeps the bytes exact: text mode on Windows would put a carriage return
        // before each newline and so break the UTF-16 texts. Opening for writing also empties the
        // file left by the previous row.
        FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(row.text.data(), 1, row.text.size(), file);
        // Closed before the check, because until then the bytes may still sit in the stream's
        // buffer.
        std::fclose(file);
        const CheckReport report = CheckMotionFile(std::u16string(name.begin(), name.end()));
        // The first expected code serves as the row's label on failure, so a row added to TEXTS
        // needs at least one code: front() on an empty vector is undefined.
        EXPECT_EQ(Codes(report), row.codes) << row.codes.front();
    }
    std::remove(name.c_str());
}

// A refusal names the line the checker places it on, as text and as data.
TEST(CompileMotion, NamesTheLineOfARefusal) {
    struct Row {
        const char* what;
        std::string text;  // the file; empty for a file that does not exist
        int result;
        std::int64_t line;
        std::string reason;
    };
    std::string many = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    for (int i = 0; i < 257; ++i) {
        many += "_POSE:[1][0x0000][-1][-1]\n";
    }
    std::string bad = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    for (int i = 0; i < 30; ++i) {
        bad += "_POSE:[1][0x0000][99][-1]\n";
    }
    // An index of -1 is accepted as no link, while other negative ones are refused: in the second
    // row 5, 7 and -5 are three refusals, one named and two counted. The verdict's line is set
    // even where the reason does not begin with it, as in the row for the format line.
    const Row ROWS[] = {
        {"a nextIndex",
         "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n_POSE:[1][0x0800][-1][-1]\n"
         "_POSE:[1][0x0800][5][-1]\n",
         KOLTRA2_ERR_FORMAT, 4,
         "line 4: pose 1's nextIndex 5 names no pose (the poses are 0 to 1)"},
        {"a jumpIndex, and more after it",
         "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n_POSE:[1][0x0800][-1][5]\n"
         "_POSE:[1][0x0800][7][-1]\n_POSE:[1][0x0800][-1][-5]\n",
         KOLTRA2_ERR_FORMAT, 3,
         "line 3: pose 0's jumpIndex 5 names no pose (the poses are 0 to 2) (and 2 more refusals "
         "after it)"},
        {"a nextIndex on every line, most of them counted, not kept", bad, KOLTRA2_ERR_FORMAT, 2,
         "line 2: pose 0's nextIndex 99 names no pose (the poses are 0 to 29) (and 29 more "
         "refusals after it)"},
        {"too many poses", many, KOLTRA2_ERR_FORMAT, 258,
         "line 258: pose 256 is one more than an image holds: the motion has 257 poses, at most "
         "256 fit"},
        {"the format line", "_MOTION_FORMAT:[POSEDEF_V2]\n", KOLTRA2_ERR_FORMAT, 1,
         "the first line names no known format: its first field 'POSEDEF_V2' names neither "
         "POSEDEF_V1R4 nor POSEDEF_WORD_N"},
        {"no such file", "", KOLTRA2_ERR_FILE, 0,
         "the file cannot be opened: there is no such file"},
    };
    const std::string dir = testing::TempDir();
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        const std::string name = dir + "koltra2_refusal.txt";
        // Clears away what an earlier run may have left. Without this the row with an empty text,
        // which writes no file, could find an old one and not be refused as missing.
        std::remove(name.c_str());
        if (!row.text.empty()) {
            FILE* file = std::fopen(name.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(row.text.data(), 1, row.text.size(), file);
            std::fclose(file);
        }
        const OfflineMotion motion = CompileMotion(std::u16string(name.begin(), name.end()));
        EXPECT_EQ(motion.verdict.result, row.result);
        EXPECT_EQ(motion.verdict.line, row.line);
        EXPECT_EQ(motion.verdict.reason, row.reason);
        // A refused motion hands out no partial image, so a caller may take a filled image as a
        // sign of success.
        EXPECT_TRUE(motion.image.empty());
        std::remove(name.c_str());
    }
}

// The findings of one code past the first few are counted, not kept: the
// first FINDINGS_KEPT_OF_A_CODE with their lines, then one of the same code
// that says how many more there are, on the line of the first of them. A
// file of a finding on every line costs no more than that.
TEST(CheckMotionFile, CountsTheFindingsOfACodePastTheFirstFew) {
    // The counts and lines expected below are written out for a limit of 10, for example 1000
    // comments less 10 kept gives 990. If the constant changes, those numbers have to be worked
    // out again.
    const std::size_t kept = FINDINGS_KEPT_OF_A_CODE;
    const auto comments = [](std::size_t lines) {
        std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n";
        for (std::size_t k = 0; k < lines; ++k) {
            text += "# note\n";
        }
        return text +
               "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\n_STARTMOT:\n"
               "_MOTION_INFO:[[pose]][0][0][0][0][-1][-1]\n_POSE:[30][0x0800][[pose]][00]\n";
    };
    std::string poses = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
    for (int k = 0; k < 300; ++k) {
        poses += "_POSE:\n";
    }
    // For each code: the findings kept, and the one that counts the rest
    // (its line and message; none when nothing was counted).
    struct Code {
        std::string code;
        std::size_t kept;
        std::int64_t more;
        std::int64_t line;
        std::string message;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Code> codes;
    };
    const std::string lines = std::to_string(kept + 3);
    const Case cases[] = {
        {"as many as are kept", comments(kept), {{"no-keyword", kept, 0, 0, ""}}},
        {"one more",
         comments(kept + 1),
         {{"no-keyword", kept, 1, 13, "and 1 more like it (no-keyword), on line 13"}}},
        {"a thousand",
         comments(1000),
         {{"no-keyword", kept, 990, 13, "and 990 more like it (no-keyword), on lines 13 to 1002"}}},
        // Three fields and the value list missing on every line, and the
        // pose past the most an image holds.
        {"300 bare poses",
         poses,
         {{"missing-field", kept, 890, 5,
           "and 890 more like it (missing-field), on lines 5 to 301"},
          {"missing-value-list", kept, 290, 12,
           "and 290 more like it (missing-value-list), on lines 12 to 301"},
          {"too-many-nodes", 1, 0, 0, ""}}},
    };
    const std::string name = testing::TempDir() + "koltra2_counted.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), file);
        std::fclose(file);
        const CheckReport report = CheckMotionFile(std::u16string(name.begin(), name.end()));
        // Folds the report into one entry per code, in the order the codes first appear, so that
        // it can be compared with the expected list place by place.
        std::vector<Code> found;
        for (const Finding& finding : report.findings) {
            auto of = std::find_if(found.begin(), found.end(),
                                   [&](const Code& code) { return code.code == finding.code; });
            if (of == found.end()) {
                found.push_back({finding.code, 0, 0, 0, ""});
                // push_back may move the elements and leave the old iterator invalid, so it is
                // taken afresh from the end.
                of = found.end() - 1;
            }
            // A finding with more above 0 stands for the ones that were not kept. It has to come
            // once for its code and after the kept ones; the two checks below fail on a second
            // count or on a kept finding that follows the count.
            if (finding.more > 0) {
                EXPECT_EQ(of->more, 0) << "a second count of " << finding.code;
                of->more = finding.more;
                of->line = finding.line;
                of->message = finding.message;
            } else {
                EXPECT_EQ(of->more, 0) << "a finding of " << finding.code << " after its count";
                ++of->kept;
            }
        }
        // Stops the test here on a difference in size, since the loop uses the same index for both
        // lists.
        ASSERT_EQ(found.size(), c.codes.size());
        for (std::size_t k = 0; k < found.size(); ++k) {
            SCOPED_TRACE(c.codes[k].code);
            EXPECT_EQ(found[k].code, c.codes[k].code);
            EXPECT_EQ(found[k].kept, c.codes[k].kept);
            EXPECT_EQ(found[k].more, c.codes[k].more);
            EXPECT_EQ(found[k].line, c.codes[k].line);
            EXPECT_EQ(found[k].message, c.codes[k].message);
        }
    }
    std::remove(name.c_str());
}

// A load's check and compile in one call agree with the two calls apart.
TEST(CompileAndCheckMotion, GivesWhatCompileAndCheckGiveApart) {
    // The fixtures mix files that draw findings, a worked example and a file that does not exist,
    // so the agreement is also tested where there is nothing to read.
    for (const char* fixture :
         {"check/short_value_list.txt", "check/wordn_link_no_node.txt", "check/no_format.txt",
          "tool/worked_v1r4.txt", "check/missing.txt"}) {
        SCOPED_TRACE(fixture);
        const CheckedMotion both = CompileAndCheckMotion(Data(fixture));
        const OfflineMotion motion = CompileMotion(Data(fixture));
        const CheckReport check = CheckMotionFile(Data(fixture));
        EXPECT_EQ(both.motion.verdict.result, motion.verdict.result);
        EXPECT_EQ(both.motion.verdict.reason, motion.verdict.reason);
        EXPECT_EQ(both.motion.verdict.line, motion.verdict.line);
        // The image is compared byte for byte, and the node offsets with it: sharing one call must
        // not change what is compiled.
        EXPECT_EQ(both.motion.image, motion.image);
        EXPECT_EQ(both.motion.nodeEntryOffsets, motion.nodeEntryOffsets);
        EXPECT_EQ(both.check.result, check.result);
        EXPECT_EQ(Codes(both.check), Codes(check));
        ASSERT_EQ(both.check.findings.size(), check.findings.size());
        for (std::size_t i = 0; i < check.findings.size(); ++i) {
            EXPECT_EQ(both.check.findings[i].message, check.findings[i].message);
            EXPECT_EQ(both.check.findings[i].line, check.findings[i].line);
        }
    }
}

// Reduces the operands to pairs of name and value, which compare with == and keep their order, so
// a test can state all of an instruction's operands in one expression.
std::vector<std::pair<std::string, std::int64_t>> Operands(const ImageInstruction& instruction) {
    std::vector<std::pair<std::string, std::int64_t>> operands;
    for (const Operand& operand : instruction.operands) {
        operands.emplace_back(operand.name, operand.value);
    }
    return operands;
}

// The worked example of the image format, decoded as data: start, a pose,
// a _VARCON, a condition back to the pose, an end.
TEST(ListMotion, DecodesEveryInstructionAndPoseBlockWithItsNodes) {
    const OfflineMotion motion = CompileMotion(Data("tool/worked_v1r4.txt"));
    ASSERT_EQ(motion.verdict.result, KOLTRA2_OK) << motion.verdict.reason;
    const ImageReport report = ListMotion(motion);
    ASSERT_EQ(report.instructions.size(), 5U);

    const ImageInstruction& pose = report.instructions[0];
    EXPECT_EQ(pose.kind, "PoseEntry");
    EXPECT_EQ(pose.offset, 0U);
    // The first byte is the time, 0x1E or 30. The other three are the address with its lowest byte
    // first: 12 1A 20 reads as 0x201A12.
    EXPECT_EQ(pose.bytes, std::vector<std::uint8_t>({0x1E, 0x12, 0x1A, 0x20}));
    EXPECT_EQ(Operands(pose), (std::vector<std::pair<std::string, std::int64_t>>{
                                  {"time", 30}, {"poseAddress", 0x201A12}}));
    // The start node has no instruction of its own here. It shares this entry with the pose it
    // leads to, so two nodes map to one instruction, and later nodes are one ahead of their
    // instruction's index.
    EXPECT_EQ(pose.nodes, std::vector<int>({0, 1}));
    EXPECT_FALSE(pose.hasTarget);

    const ImageInstruction& varCon = report.instructions[1];
    EXPECT_EQ(varCon.kind, "OpVarCon");
    EXPECT_EQ(Operands(varCon), (std::vector<std::pair<std::string, std::int64_t>>{
                                    {"operation", 1}, {"leftVar", 10}, {"rightConst", -1}}));
    EXPECT_EQ(varCon.nodes, std::vector<int>({2}));

    const ImageInstruction& mif = report.instructions[2];
    EXPECT_EQ(mif.kind, "OpMif");
    EXPECT_EQ(mif.offset, 9U);
    EXPECT_EQ(Operands(mif), (std::vector<std::pair<std::string, std::int64_t>>{
                                 {"mifArg1", 10}, {"mifArg2", 2}, {"mifArg3", 5}}));
    EXPECT_TRUE(mif.hasTarget);
    // The distance does not count from the condition's own offset 9: a target of 0 at -16 means it
    // is measured from offset 16, past the condition.
    EXPECT_EQ(mif.relativeTarget, -16);
    EXPECT_EQ(mif.targetOffset, 0);
    EXPECT_EQ(mif.nodes, std::vector<int>({3}));
    // The target is resolved back to nodes as well, and gives the same two that the pose entry at
    // offset 0 carries.
    EXPECT_EQ(mif.targetNodes, std::vector<int>({0, 1}));

    EXPECT_EQ(report.instructions[3].kind, "OpEnd");
    // Two ends close the program. This one comes from the motion's end node; the last is the mark
    // that ends the instructions as a whole, and belongs to no node.
    EXPECT_FALSE(report.instructions[3].finalEndMark);
    EXPECT_EQ(report.instructions[3].nodes, std::vector<int>({4}));
    EXPECT_TRUE(report.instructions[4].finalEndMark);
    EXPECT_TRUE(report.instructions[4].nodes.empty());

    ASSERT_EQ(report.blocks.size(), 1U);
    const ImagePoseBlock& block = report.blocks[0];
    EXPECT_EQ(block.offset, 18U);
    // The block has two words more than its 62 axis values.
    EXPECT_EQ(block.wordCount, 64);
    EXPECT_EQ(block.poseEntryOffset, 0);
    EXPECT_EQ(block.nodes, std::vector<int>({0, 1}));
    ASSERT_EQ(block.axisValues.size(), 62U);
    EXPECT_EQ(block.axisValues[0], 0x0800);
    // The last value is 0x0800 plus 61, its own axis number, and the first is 0x0800 plus 0, so
    // values read from the wrong place would show at one end or the other.
    EXPECT_EQ(block.axisValues[61], 0x083D);
    EXPECT_EQ(block.enabledAxes, 62);
    EXPECT_EQ(block.shownAxes.size(), 62U);
    EXPECT_TRUE(block.hasFlags);
    EXPECT_EQ(block.flags, 5U);
}

// Per pose, the axes its file enables: where an _ENABLE_AXIS changes
// between poses, for a node no _POSE line reached, behind the start node
// the library adds.
TEST(ListMotion, GivesEachPoseTheAxesItsFileEnables) {
    const OfflineMotion motion = CompileMotion(Data("tool/listing_axes.txt"));
    ASSERT_EQ(motion.verdict.result, KOLTRA2_OK) << motion.verdict.reason;
    const ImageReport report = ListMotion(motion);
    ASSERT_EQ(report.blocks.size(), 3U);
    EXPECT_EQ(report.blocks[0].enabledAxes, 2);
    EXPECT_EQ(report.blocks[0].shownAxes, std::vector<int>({0, 1}));
    EXPECT_EQ(report.blocks[1].enabledAxes, 5);
    // A flag above bit 15 shows that the flags are not cut to one 16-bit word.
    EXPECT_EQ(report.blocks[1].flags, 1U << 28);
    // The node without a _POSE line still has a block in the image. Its count is 0, meaning that
    // no axis is enabled, which differs from the -1 of an image listed without its file.
    EXPECT_EQ(report.blocks[2].enabledAxes, 0);
    EXPECT_TRUE(report.blocks[2].shownAxes.empty());

    // A second _POSE line of a node with fewer axes enabled keeps the
    // values the first gave: the node enables the most of them.
    const std::string name = testing::TempDir() + "koltra2_two_poses.txt";
    // Both _POSE lines belong to the node p. The first is read with four axes enabled and the
    // second with two, so the expected count is the larger, 4. Axis 3 has the value 0 and is still
    // shown, because here the enabled axes decide what is shown and not the values.
    const std::string text =
        "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[4]\n_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\n"
        "_POSE:[30][0x0800,0x0800,0x0800,0x0000][[p]][0]\n_ENABLE_AXIS:[2]\n"
        "_POSE:[30][0x0900,0x0900][[p]][0]\n";
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // The compiled motion is a temporary that ends with this statement, so the report must hold
    // its own data for the checks that follow.
    const ImageReport twoPoses =
        ListMotion(CompileMotion(std::u16string(name.begin(), name.end())));
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the file behind.
    std::remove(name.c_str());
    ASSERT_EQ(twoPoses.blocks.size(), 1U);
    EXPECT_EQ(twoPoses.blocks[0].enabledAxes, 4);
    EXPECT_EQ(twoPoses.blocks[0].shownAxes, std::vector<int>({0, 1, 2, 3}));

    // The checker has a finding for this same file, yet it compiles: a finding does not by itself
    // mean a refusal. Its blocks carry no flags, unlike those of V1R4.
    const OfflineMotion wordN = CompileMotion(Data("check/short_value_list_wordn.txt"));
    ASSERT_EQ(wordN.verdict.result, KOLTRA2_OK) << wordN.verdict.reason;
    const ImageReport wordNReport = ListMotion(wordN);
    ASSERT_EQ(wordNReport.blocks.size(), 2U);
    EXPECT_EQ(wordNReport.blocks[1].enabledAxes, 6);
    EXPECT_FALSE(wordNReport.blocks[1].hasFlags);
    EXPECT_EQ(wordNReport.blocks[1].nodes, std::vector<int>({1}));
}

// An image known by its bytes alone: no nodes, no enabled axes, the axes
// that are not 0; the raw layout keeps the rows of words.
TEST(ListImage, KnowsNoNodesAndShowsTheAxesThatAreNotZero) {
    const OfflineMotion motion = CompileMotion(Data("tool/listing_axes.txt"));
    ASSERT_EQ(motion.verdict.result, KOLTRA2_OK) << motion.verdict.reason;
    // No format is given, so it is worked out from the bytes of the image.
    const ImageReport report = ListImage(motion.image);
    EXPECT_EQ(report.format, ImageFormat::V1R4);
    ASSERT_EQ(report.blocks.size(), 3U);
    EXPECT_TRUE(report.instructions[0].nodes.empty());
    EXPECT_TRUE(report.blocks[0].nodes.empty());
    // -1 stands for not known, as the bytes do not tell which axes the file enabled; 0 would claim
    // that there were none.
    EXPECT_EQ(report.blocks[1].enabledAxes, -1);
    // Without that knowledge the values decide. The same block has five enabled axes when listed
    // with its file, but just two of its values are not 0.
    EXPECT_EQ(report.blocks[1].shownAxes, std::vector<int>({1, 3}));
    EXPECT_EQ(report.listing.find("words 0 to 3"), std::string::npos);

    ListingOptions raw;
    raw.raw = true;
    const ImageReport rows = ListImage(motion.image, ImageFormat::Unknown, raw);
    // The number in front is the offset in the image, followed by four words of two bytes, low
    // byte first: 00 08 is 0x0800 in word 0, and words 1 to 3 are 0.
    EXPECT_NE(rows.listing.find("    16  00 08 00 00 00 00 00 00    words 0 to 3\n"),
              std::string::npos)
        << rows.listing;
    // The rows of words replace the lines per axis and are not added to them.
    EXPECT_EQ(rows.listing.find("axis 0:"), std::string::npos);
}

}  // namespace
}  // namespace koltra2::motion
