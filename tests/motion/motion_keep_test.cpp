// The writer keeps what it did not change: a motion written back into the
// file it was read from leaves every byte of that file but the line of the
// value changed (line endings, spacing, number spellings, notes, blank lines
// and what follows the library's reading included); an edit rewrites the
// lines of its node and the links that must change, no more. A file the
// library reads only in part is never written over, and a motion read from
// one says, written elsewhere, what the new file leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "motion.h"
#include "motion_internal.h"
#include "project_motion_files.h"
#include "support/temp_files.h"

namespace koltra2::motion {
namespace {

namespace fs = std::filesystem;
using koltra2::testing::Bytes;
using koltra2::testing::ReadBytes;

// The file's physical lines, each with its line feed.
std::vector<std::string> PhysicalLines(const Bytes& bytes, bool utf16) {
    std::vector<std::string> lines;
    std::string line;
    const std::size_t unit = utf16 ? 2 : 1;
    for (std::size_t k = 0; k + unit <= bytes.size(); k += unit) {
        line.append(reinterpret_cast<const char*>(bytes.data() + k), unit);
        if (bytes[k] == 0x0A && (unit == 1 || bytes[k + 1] == 0)) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (bytes.size() % unit != 0) {
        line += static_cast<char>(bytes.back());
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The places where two files' lines differ, for files of as many lines.
std::vector<std::size_t> ChangedLines(const Bytes& before, const Bytes& after, bool utf16) {
    const std::vector<std::string> a = PhysicalLines(before, utf16);
    const std::vector<std::string> b = PhysicalLines(after, utf16);
    std::vector<std::size_t> changed;
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        if (a[k] != b[k]) {
            changed.push_back(k);
        }
    }
    return changed;
}

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class Keeping : public ::testing::Test {
  protected:
    fs::path Copy(const fs::path& from) {
        const fs::path to = dir_.Path() / from.filename();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to;
    }
    koltra2::testing::TempDir dir_;
};

// One value the library reads otherwise, changed: a pose's first axis, or
// else a step's field, or a layout value; false for a motion without one.
bool ChangeOneValue(Motion& motion, std::int64_t& node, std::string& keyword) {
    for (std::size_t k = 0; k < motion.nodes.size(); ++k) {
        Motion::Node& n = motion.nodes[k];
        node = static_cast<std::int64_t>(k);
        if (n.kind == NodeKind::Pose && !n.axisValues.empty() && n.line > 0) {
            n.axisValues[0] ^= 1;
            keyword = "_POSE:";
            return true;
        }
    }
    for (std::size_t k = 0; k < motion.nodes.size(); ++k) {
        Motion::Node& n = motion.nodes[k];
        node = static_cast<std::int64_t>(k);
        if (n.line > 0 && (n.kind == NodeKind::VarCon || n.kind == NodeKind::Mif)) {
            (n.kind == NodeKind::VarCon ? n.leftVar : n.mifArg1) ^= 1;
            keyword = n.kind == NodeKind::VarCon ? "_VARCON:" : "_MIF:";
            return true;
        }
    }
    for (std::size_t k = 0; k < motion.nodes.size(); ++k) {
        Motion::Node& n = motion.nodes[k];
        node = static_cast<std::int64_t>(k);
        if (motion.format == ImageFormat::V1R4 && n.line > 0 && n.origin == NodeOrigin::File) {
            n.layout[0] ^= 1;
            keyword = "_MOTION_INFO:";
            return true;
        }
    }
    return false;
}

// Every example, every motion file of the tests and every input of the fuzz
// corpus: one value changed and written back changes that node's line alone.
TEST_F(Keeping, OneValueChangedChangesThatLineAloneInEveryFile) {
    std::vector<fs::path> files;
    const fs::path root(KOLTRA2_SOURCE_DIR);
    for (const fs::path& dir : {root / "examples", root / "tests/data", root / "fuzz/corpus"}) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const bool corpus = dir.filename() == "corpus";
            if (entry.is_regular_file() &&
                (corpus ? entry.path().extension() != ".py" : entry.path().extension() == ".txt")) {
                files.push_back(entry.path());
            }
        }
    }
    int changed = 0;
    int refused = 0;
    for (const fs::path& original : files) {
        SCOPED_TRACE(original.string());
        const fs::path file = Copy(original);
        const Bytes before = ReadBytes(file);
        MotionRead read = ReadMotion(file.u16string());
        Motion& motion = read.motion;
        if (read.result != 0 || motion.format == ImageFormat::Unknown) {
            continue;  // no motion: nothing the library reads to change
        }
        if (motion.unread.fromLine > 0) {
            // Read only in part: never written over, even unchanged.
            const WriteResult written = WriteMotion(motion, file.u16string());
            EXPECT_FALSE(written.written);
            EXPECT_NE(written.Text().find("reads it only in part"), std::string::npos)
                << written.Text();
            EXPECT_EQ(ReadBytes(file), before);
            ++refused;
            continue;
        }
        if (!CheckFormatRules(motion).reason.empty()) {
            continue;  // a motion the writer cannot write as it is
        }
        // Written back unchanged, the file is as it was.
        const WriteResult same = WriteMotion(motion, file.u16string());
        ASSERT_TRUE(same.written) << same.Text();
        EXPECT_TRUE(same.kept);
        EXPECT_EQ(ReadBytes(file), before);
        motion = ReadMotion(file.u16string()).motion;
        std::int64_t node = -1;
        std::string keyword;
        if (!ChangeOneValue(motion, node, keyword)) {
            continue;
        }
        const WriteResult written = WriteMotion(motion, file.u16string());
        ASSERT_TRUE(written.written) << written.Text();
        EXPECT_TRUE(written.kept);
        const Bytes after = ReadBytes(file);
        const bool utf16 = motion.encoding == TextEncoding::Utf16;
        const std::vector<std::size_t> lines = ChangedLines(before, after, utf16);
        ASSERT_EQ(lines.size(), 1u) << "node " << node;
        const std::string line = PhysicalLines(after, utf16)[lines[0]];
        std::string ascii;
        for (std::size_t k = 0; k < line.size(); k += utf16 ? 2 : 1) {
            ascii += line[k];
        }
        EXPECT_NE(ascii.find(keyword), std::string::npos) << ascii;
        // And the library reads the motion as it was written.
        const MotionRead again = ReadMotion(file.u16string());
        EXPECT_TRUE(DifferingNodes(motion, again.motion).empty());
        ++changed;
    }
    // The examples alone hold seven motions to change.
    EXPECT_GT(changed, 20);
    EXPECT_GT(refused, 0);
}

// Notes, lines without a keyword, both line endings, the spelling of
// numbers and a blank tail: all kept, but the one value.
TEST_F(Keeping, KeepsNotesSpellingsLineEndsAndABlankTail) {
    const fs::path file = dir_.Path() / "noted.txt";
    const std::string text =
        "_MOTION_FORMAT:[POSEDEF_V1R4]\n"
        "; arm, as set up on the bench\r\n"
        "_ENABLE_AXIS:[ 2 ]\n"
        "_MOTION_INFO:[[start]][0][0][0][0][+1][-1]\n"
        "_STARTMOT:\n"
        "this line holds no keyword\n"
        "_MOTION_INFO:[[up]][0][0][0][0][2][-1]\r\n"
        "_POSE:[040][0x0c00,0x0800][[up]][00]\r\n"
        "_MOTION_INFO:[[end]][0][0][0][0][-1][-1]\n"
        "_ENDMOT:\n"
        "\n"
        "\n";
    Write(file, text);
    Motion motion = ReadMotion(file.u16string()).motion;
    ASSERT_EQ(motion.unread.fromLine, 0);
    motion.nodes[1].poseTime = 41;
    const WriteResult written = WriteMotion(motion, file.u16string());
    ASSERT_TRUE(written.written) << written.Text();
    EXPECT_TRUE(written.kept);
    std::string expected = text;
    expected.replace(expected.find("_POSE:[040][0x0c00,0x0800][[up]][00]\r\n"),
                     std::string("_POSE:[040][0x0c00,0x0800][[up]][00]\r\n").size(),
                     "_POSE:[41][0x0C00,0x0800][[up]][00]\r\n");
    const Bytes after = ReadBytes(file);
    EXPECT_EQ(std::string(after.begin(), after.end()), expected);

    // In UTF-16, the notes and the ends go along, and back again.
    WriteOptions utf16;
    utf16.encoding = TextEncoding::Utf16;
    motion = ReadMotion(file.u16string()).motion;
    ASSERT_TRUE(WriteMotion(motion, file.u16string(), utf16).kept);
    const Bytes wide = ReadBytes(file);
    ASSERT_EQ(wide.size(), 2 + 2 * expected.size());
    EXPECT_EQ(wide[0], 0xFF);
    EXPECT_EQ(wide[3], 0);
    motion = ReadMotion(file.u16string()).motion;
    EXPECT_EQ(motion.encoding, TextEncoding::Utf16);
    WriteOptions ansi;
    ansi.encoding = TextEncoding::Ansi;
    ASSERT_TRUE(WriteMotion(motion, file.u16string(), ansi).kept);
    const Bytes narrow = ReadBytes(file);
    EXPECT_EQ(std::string(narrow.begin(), narrow.end()), expected);
}

// What follows an empty line the library never reads: a file that holds it
// is not written over; the motion written elsewhere says what it leaves out.
TEST_F(Keeping, AFileReadInPartIsNotWrittenOverAndTheLossIsSaidElsewhere) {
    const fs::path file = dir_.Path() / "cut.txt";
    const std::string text =
        "_MOTION_FORMAT:[POSEDEF_WORD_N]\n"
        "_ENABLE_AXIS:[1]\n"
        "_POSE:[30][0x0800][1][-1]\n"
        "_POSE:[30][0x0900][-1][-1]\n"
        "\n"
        "a note, never read\n"
        "_POSE:[30][0x0A00][-1][-1]\n"
        "_POSE:[30][0x0B00][-1][-1]\n";
    Write(file, text);
    Motion motion = ReadMotion(file.u16string()).motion;
    EXPECT_EQ(motion.unread.fromLine, 5);
    EXPECT_EQ(motion.unread.toLine, 8);
    EXPECT_EQ(motion.unread.textLines, 3);
    EXPECT_EQ(motion.unread.nodes, 2);
    motion.nodes[0].poseTime = 31;
    const WriteResult over = WriteMotion(motion, file.u16string());
    EXPECT_FALSE(over.written);
    EXPECT_EQ(over.Text(),
              "the library reads it only in part, and writing over it would lose lines 5 to 8 "
              "of it (3 lines of text, which hold nodes 2 to 3 as the file numbers them): the "
              "library's reading stops at line 5, which is empty; write the motion into another "
              "file, or remove this one first");
    EXPECT_EQ(ReadBytes(file), Bytes(text.begin(), text.end()));
    // The same refusal for any motion written over it.
    Motion other = motion;
    other.unread = {};
    EXPECT_FALSE(WriteMotion(other, file.u16string()).written);

    const fs::path elsewhere = dir_.Path() / "whole.txt";
    const WriteResult written = WriteMotion(motion, elsewhere.u16string());
    ASSERT_TRUE(written.written) << written.Text();
    EXPECT_FALSE(written.kept);
    EXPECT_EQ(written.leftOut,
              "lines 5 to 8 of " + motion.file +
                  " (3 lines of text, which hold nodes 2 to 3 as the file numbers them): the "
                  "library's reading stops at line 5, which is empty");
}

// The motion the control center once saved after taking one node out of a
// file of 2,000: the file is refused in place, and the motion written
// elsewhere lists the nodes it leaves out.
TEST_F(Keeping, ATwoThousandNodeFileIsRefusedInPlace) {
    const fs::path file = dir_.Path() / "long.txt";
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n";
    for (int k = 0; k < 2000; ++k) {
        text += "_MOTION_INFO:[[p" + std::to_string(k) + "]][0][0][0][0][" +
                std::to_string(k == 1999 ? -1 : k + 1) + "][-1]\r\n_POSE:[10][0x0800][[p" +
                std::to_string(k) + "]][0]\r\n";
    }
    Write(file, text);
    Motion motion = ReadMotion(file.u16string()).motion;
    ASSERT_TRUE(motion.readingStopped);
    ASSERT_EQ(motion.nodes.size(), 258u);  // the start the library adds, and 257 of the file
    ASSERT_FALSE(RemoveNode(motion, 1).Refused());
    ASSERT_FALSE(RemoveNode(motion, 256).Refused());
    const WriteResult over = WriteMotion(motion, file.u16string());
    EXPECT_FALSE(over.written);
    EXPECT_NE(over.Text().find("writing over it would lose lines 516 to 4002 of it (3487 lines "
                               "of text, which hold nodes 257 to 1999 as the file numbers them): "
                               "the library reads no further than node 256"),
              std::string::npos)
        << over.Text();
    EXPECT_EQ(ReadBytes(file), Bytes(text.begin(), text.end()));
    const WriteResult elsewhere = WriteMotion(motion, (dir_.Path() / "short.txt").u16string());
    ASSERT_TRUE(elsewhere.written) << elsewhere.Text();
    EXPECT_NE(elsewhere.leftOut.find("which hold nodes 257 to 1999"), std::string::npos)
        << elsewhere.leftOut;
}

// An edit rewrites its node's lines and the links that name nodes whose
// numbers it changed; every other line, notes and ends, is kept.
TEST_F(Keeping, AnEditRewritesItsNodeAndTheLinksThatMust) {
    const fs::path file = dir_.Path() / "wave.txt";
    std::string text;
    {
        const Bytes wave = ReadBytes(fs::path(KOLTRA2_SOURCE_DIR) / "examples/wave.txt");
        for (const std::uint8_t byte : wave) {
            if (byte != '\r') {
                text += static_cast<char>(byte);
            }
        }
    }
    text.insert(text.find("_MOTION_INFO:[[arm up]]"), "; the arm goes up\n");
    Write(file, text);
    const Bytes before = ReadBytes(file);
    Motion motion = ReadMotion(file.u16string()).motion;
    // The loop (node 5) jumps to node 3 and the condition (node 7) to node
    // 2: a pose inserted after node 3 moves every number from 4 on, and node
    // 3's next, 4, names the new node, as it should.
    Motion::Node pose = NewNode(motion, NodeKind::Pose, 3);
    pose.name = "new";
    ASSERT_FALSE(InsertNode(motion, 4, pose).Refused());
    const WriteResult written = WriteMotion(motion, file.u16string());
    ASSERT_TRUE(written.written) << written.Text();
    EXPECT_TRUE(written.kept);
    const std::vector<std::string> after = PhysicalLines(ReadBytes(file), false);
    const std::vector<std::string> was = PhysicalLines(before, false);
    ASSERT_EQ(after.size(), was.size() + 2);
    // Every line of the file is there still, but the _MOTION_INFO lines of
    // the nodes whose next now has another number; the two new lines are the
    // new node's, after node 3's.
    std::vector<std::string> rewritten;
    for (const std::string& line : was) {
        if (std::find(after.begin(), after.end(), line) == after.end()) {
            rewritten.push_back(line.substr(0, line.find("]]") + 2));
        }
    }
    EXPECT_EQ(rewritten,
              (std::vector<std::string>{"_MOTION_INFO:[[wave right]]", "_MOTION_INFO:[[repeat]]",
                                        "_MOTION_INFO:[[count]]", "_MOTION_INFO:[[again?]]",
                                        "_MOTION_INFO:[[keep count]]", "_MOTION_INFO:[[rest]]"}));
    EXPECT_EQ(after[11], "_MOTION_INFO:[[new]][0][0][0][0][5][-1]\n");
    EXPECT_EQ(after[6], "; the arm goes up\n");
    EXPECT_TRUE(DifferingNodes(motion, ReadMotion(file.u16string()).motion).empty());

    // Read anew, and the node taken out again: the file is as it was.
    motion = ReadMotion(file.u16string()).motion;
    ASSERT_FALSE(RemoveNode(motion, 4).Refused());
    ASSERT_TRUE(WriteMotion(motion, file.u16string()).kept);
    EXPECT_EQ(ReadBytes(file), before);
}

// Elsewhere, and from a model without a file, the writer writes canonical
// text, as it always did.
TEST_F(Keeping, ElsewhereTheTextIsCanonical) {
    const fs::path file = Copy(fs::path(KOLTRA2_SOURCE_DIR) / "tests/data/check/no_keyword.txt");
    const Motion motion = ReadMotion(file.u16string()).motion;
    const fs::path other = dir_.Path() / "other.txt";
    const WriteResult written = WriteMotion(motion, other.u16string());
    ASSERT_TRUE(written.written);
    EXPECT_FALSE(written.kept);
    const MotionText canonical = RenderMotionText(motion, motion.encoding);
    EXPECT_EQ(ReadBytes(other), canonical.bytes);
    EXPECT_TRUE(written.leftOut.empty());
}

}  // namespace
}  // namespace koltra2::motion
