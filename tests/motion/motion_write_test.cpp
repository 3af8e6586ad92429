// The writer: each reason it refuses a motion names the node and writes
// nothing; a write keeps a backup and refuses a file changed since it was
// read; what the library reads of a written file is held to the motion;
// a conversion keeps every pose, time, value and jump, and refuses what the
// other format cannot express.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "image_decoder.h"
#include "link/register_map.h"
#include "motion.h"
#include "motion_internal.h"
#include "offline.h"
#include "support/temp_files.h"

namespace koltra2::motion {
namespace {

namespace fs = std::filesystem;
using koltra2::testing::Bytes;
using koltra2::testing::ReadBytes;

// Writes the text byte for byte: binary mode keeps the LF line ends as given, so a test can
// compare the file with the string later. An old file of the name is replaced, and the stream, a
// temporary, is closed before the function returns, so the file can be read at once.
void WriteBytes(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// An empty next is a node that leads nowhere, which is not the same as a link to a node that
// doesn't exist. Fields not set here keep the defaults of Motion::Node.
Motion::Node Node(NodeKind kind, std::optional<std::int64_t> next) {
    Motion::Node node;
    node.kind = kind;
    node.next = next;
    return node;
}

// Times and values come in as 64-bit numbers and are stored unchecked, so a test can hold one that
// no file field can, such as a pose time of 65536, and see the writer refuse it.
Motion::Node Pose(std::int64_t time, std::vector<std::int64_t> values,
                  std::optional<std::int64_t> next) {
    Motion::Node node = Node(NodeKind::Pose, next);
    node.poseTime = time;
    node.axisValues = std::move(values);
    return node;
}

// start, a pose, an end.
Motion SmallV1R4() {
    Motion motion;
    motion.format = ImageFormat::V1R4;
    // The links are positions in this list: 0 leads to 1, 1 leads to 2, and 2 leads nowhere. The
    // cases below change a node by its position and expect the refusal to name that same position,
    // so a node added or moved here shifts the numbers they expect.
    motion.nodes = {Node(NodeKind::StartMot, 1), Pose(30, {0x800, 0x900}, 2),
                    Node(NodeKind::EndMot, std::nullopt)};
    // The pose is the one node with a name; the conversion test at the end counts on exactly one
    // name being left behind.
    motion.nodes[1].name = "arm up";
    return motion;
}

// A single pose that ends the motion. In this format the links are the plain numbers nextIndex and
// jumpIndex, so next stays empty, and -1 in nextIndex means that no pose follows.
Motion SmallWordN() {
    Motion motion;
    motion.format = ImageFormat::WordN;
    Motion::Node pose = Pose(30, {0x800, 0x900}, std::nullopt);
    pose.nextIndex = -1;
    motion.nodes = {pose};
    return motion;
}

// Gives each test a directory of its own, made before it runs and removed after it. The tests
// count and list what lies in it, so nothing but their own files may get there.
class Writer : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name tells whose directory it is, and the random number keeps two runs of the
        // same test at the same time from writing into one another's files.
        dir_ = fs::path(::testing::TempDir()) /
               ("koltra2_motion_write_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all reports a failure there instead of throwing, so a
        // directory that can't be removed doesn't fail a test that has passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is walked in no particular order; sorting makes the list comparable with an
        // expected one.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// Each case makes one small motion wrong in a single respect and tries to write it over an
// existing file. The refusal must name the node and the reason, and the directory must look as it
// did before.
TEST_F(Writer, RefusesWhatTheFormatOrTheEncodingCannotHoldNamingTheNode) {
    struct Case {
        const char* what;
        // A plain function pointer, which a lambda without captures converts to. The motion is
        // built anew when the case runs, so no case sees the changes of another.
        Motion (*motion)();
        WriteOptions options;
        std::int64_t node;
        std::string reason;  // a part of it
    };
    const auto with = [](ImageFormat format, TextEncoding encoding) {
        WriteOptions options;
        options.format = format;
        options.encoding = encoding;
        return options;
    };
    // Default options keep the format and the encoding the motion itself has. That is why the
    // limit of 61 axes is met with a POSEDEF_WORD_N motion and the limit of 62 with a POSEDEF_V1R4
    // one, both under these options.
    const WriteOptions asIs;
    const std::vector<Case> cases = {
        {"a control step in POSEDEF_WORD_N",
         [] {
             // The step goes in at place 2 and pushes the end to 3. The pose leads to 2 and the
             // step to 3, so the links stay whole, and the kind of node 2 is what the other format
             // has no place for.
             Motion motion = SmallV1R4();
             Motion::Node mif = Node(NodeKind::Mif, 3);
             mif.jump = 1;
             motion.nodes[1].next = 2;
             motion.nodes.insert(motion.nodes.begin() + 2, mif);
             return motion;
         },
         with(ImageFormat::WordN, TextEncoding::Ansi), 2, "POSEDEF_WORD_N holds poses only"},
        {"a control step in a POSEDEF_WORD_N motion",
         [] {
             Motion motion = SmallWordN();
             motion.nodes[0].kind = NodeKind::OldLoop;
             return motion;
         },
         asIs, 0, "holds poses only"},
        {"62 axes in POSEDEF_WORD_N",
         [] {
             Motion motion = SmallWordN();
             motion.nodes[0].axisValues.assign(62, 0x800);
             return motion;
         },
         asIs, 0, "takes at most 61"},
        {"63 axes in POSEDEF_V1R4",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].axisValues.assign(63, 0x800);
             return motion;
         },
         asIs, 1, "takes at most 62"},
        {"a pose time past 16 bits",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].poseTime = 65536;
             return motion;
         },
         asIs, 1, "poseTime 65536 lies outside 0 to 65535"},
        {"a negative axis value",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].axisValues[1] = -1;
             return motion;
         },
         asIs, 1, "axis 1's value -1 lies outside 0 to 65535"},
        {"flag bit 30",
         [] {
             Motion motion = SmallV1R4();
             // Flags are bits 0 to 29, so the highest value is 2^30 - 1 = 1073741823 and this one
             // is the first past it. The shift is made on a 64-bit number, as the field holds.
             motion.nodes[1].flags = std::int64_t{1} << 30;
             return motion;
         },
         asIs, 1, "flags 1073741824 lies outside 0 to 1073741823"},
        {"an 8-bit field past 255",
         [] {
             Motion motion = SmallV1R4();
             // Only the kind changes: the node keeps the time and axis values of the pose it was.
             // The refusal expected is about rightVar, the field that the new kind uses.
             motion.nodes[1].kind = NodeKind::VarVar;
             motion.nodes[1].rightVar = 256;
             return motion;
         },
         asIs, 1, "rightVar 256 lies outside 0 to 255"},
        {"a constant below 16 bits",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].kind = NodeKind::VarCon;
             motion.nodes[1].rightConst = -32769;
             return motion;
         },
         asIs, 1, "rightConst -32769 lies outside -32768 to 32767"},
        {"a layout value past 32 bits",
         [] {
             Motion motion = SmallV1R4();
             // 2^31 = 2147483648, one more than a signed 32-bit number holds. The shift needs the
             // 64-bit operand, since an int could not hold the result.
             motion.nodes[2].layout[3] = std::int64_t{1} << 31;
             return motion;
         },
         asIs, 2, "layout value 2147483648"},
        {"a POSEDEF_WORD_N link past 16 bits",
         [] {
             Motion motion = SmallWordN();
             motion.nodes[0].jumpIndex = 32768;
             return motion;
         },
         asIs, 0, "jumpIndex 32768 lies outside -32768 to 32767"},
        {"a name 8-bit text cannot carry",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].name = "\xC4\x80";  // U+0100
             return motion;
         },
         asIs, 1, "8-bit text in the system's code page cannot hold"},
        {"a name that ends the name field",
         [] {
             Motion motion = SmallV1R4();
             // The name stands between [[ and ]], so this one would be written [[a]]b]] and the
             // field would close after the a. UTF-16 is asked for to show that the rule does not
             // depend on the encoding.
             motion.nodes[1].name = "a]]b";
             return motion;
         },
         with(ImageFormat::V1R4, TextEncoding::Utf16), 1, "holds ']]' or ends with ']'"},
        {"a name ending in a bracket",
         [] {
             Motion motion = SmallV1R4();
             // Written out, this would be [[end]]]: the first ]] comes right after the d, one
             // bracket early, and the name would lose its last character.
             motion.nodes[2].name = "end]";
             return motion;
         },
         asIs, 2, "ends with ']'"},
        {"a name with a line break",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[0].name = "two\nlines";
             return motion;
         },
         asIs, 0, "line break"},
        {"a name longer than the library keeps",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[1].name.assign(288, 'n');
             return motion;
         },
         asIs, 1, "288 UTF-16 units, and the library keeps 287"},
        {"a link to no node",
         [] {
             Motion motion = SmallV1R4();
             // Three nodes have the places 0 to 2, so 3 is the first that names none. POSEDEF_V1R4
             // has no meaning for a link to the count, whereas a POSEDEF_WORD_N nextIndex equal to
             // the count ends the motion.
             motion.nodes[1].next = 3;
             return motion;
         },
         asIs, 1, "its next names node 3, and the nodes are 0 to 2"},
        {"a start node after the head",
         [] {
             Motion motion = SmallV1R4();
             motion.nodes[2].kind = NodeKind::StartMot;
             return motion;
         },
         asIs, 2, "a start node stands at the head"},
        {"more nodes than an image holds",
         [] {
             Motion motion = SmallWordN();
             // 257 copies of one valid pose: nodes 0 to 255 fill the 256 places, and the refusal
             // names node 256, the first without one.
             motion.nodes.assign(257, motion.nodes[0]);
             return motion;
         },
         asIs, 256, "at most 256 nodes, and the motion has 257"},
        {"a name whose keyword the library would carry out",
         [] {
             // A pose without a pose line of its own: _ENDMOT: in its name
             // makes its _MOTION_INFO line an end.
             Motion motion = SmallV1R4();
             motion.nodes[1] = Node(NodeKind::Pose, 2);
             motion.nodes[1].name = "stop _ENDMOT: here";
             return motion;
         },
         asIs, 1, "would read its kind as EndMot, not Pose (its name holds the keyword _ENDMOT:"},
    };
    // Put back before each case, so the comparison after a refusal shows that this very write left
    // the old bytes alone.
    const std::string old = "the old file\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "motion.txt";
        WriteBytes(file, old);
        const WriteResult result = WriteMotion(c.motion(), file.u16string(), c.options);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.refusal.node, c.node) << result.Text();
        EXPECT_NE(result.refusal.reason.find(c.reason), std::string::npos) << result.Text();
        // rfind with position 0 looks only at the start of the text, so 0 means that the text
        // begins with the prefix, such as "node 2: ", and not merely that it contains it.
        EXPECT_EQ(RefusalText(result.refusal).rfind("node " + std::to_string(c.node) + ": ", 0),
                  0u);
        // Nothing was written, nor left beside the file.
        EXPECT_EQ(ReadBytes(file), Bytes(old.begin(), old.end()));
        EXPECT_EQ(Listing(), std::vector<std::string>{"motion.txt"});
    }
    // An empty POSEDEF_V1R4 motion: the library would give it a start node.
    Motion empty;
    // With no nodes there is none to name, so the refusal carries -1 in its place. The target does
    // not exist beforehand and must not exist afterwards either.
    empty.format = ImageFormat::V1R4;
    const WriteResult result = WriteMotion(empty, (dir_ / "empty.txt").u16string());
    EXPECT_EQ(result.refusal.node, -1);
    EXPECT_NE(result.Text().find("at least its start node"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "empty.txt"));
}

// Follows one file through its life: written, read, changed and saved with a backup, then saved
// again from an outdated motion and at last from one brought up to date. The steps depend on each
// other, as each compares with the bytes that the one before left.
TEST_F(Writer, KeepsTheOldFileAsTheBackupAndRefusesAFileChangedSinceItWasRead) {
    const fs::path file = dir_ / "motion.txt";
    ASSERT_TRUE(WriteMotion(SmallV1R4(), file.u16string()).written);
    const Bytes first = ReadBytes(file);
    MotionRead read = ReadMotion(file.u16string());
    ASSERT_EQ(read.result, KOLTRA2_OK);
    // The copy takes along the stamp that ReadMotion gave. The check for an unchanged file goes by
    // this stamp, so a motion has to come from a reading, or be given a stamp, to pass it.
    Motion motion = read.motion;
    motion.nodes[1].axisValues[0] = 0x0C00;

    // These options serve every write from here on: the file being replaced is kept under the
    // backup's name, and the write goes ahead only if the file on disk still matches the motion's
    // stamp.
    WriteOptions options;
    options.backup = (dir_ / "motion.txt.bak").u16string();
    options.unchangedSinceRead = true;
    const WriteResult saved = WriteMotion(motion, file.u16string(), options);
    ASSERT_TRUE(saved.written) << saved.Text();
    EXPECT_EQ(ReadBytes(dir_ / "motion.txt.bak"), first);
    EXPECT_EQ(ReadMotion(file.u16string()).motion.nodes[1].axisValues[0], 0x0C00);
    // The result's stamp is that of the file as it now lies on disk, so a caller can put it into
    // the motion and save again without reading the file back.
    EXPECT_EQ(saved.stamp, StampFile(file.u16string()));
    EXPECT_EQ(saved.bytes, ReadBytes(file));

    // The motion still holds what the file held before the save: the file
    // has changed since, and an unchanged write is refused.
    motion.nodes[1].axisValues[0] = 0x0A00;
    // Kept before the attempt, as both later checks need it: the refused write must leave these
    // bytes in the file, and the next accepted one must move them into the backup.
    const Bytes saved_bytes = ReadBytes(file);
    const WriteResult again = WriteMotion(motion, file.u16string(), options);
    EXPECT_FALSE(again.written);
    // changed sets this refusal apart from the others, so a caller can tell a file that someone
    // else has written from a motion that can't be written at all.
    EXPECT_TRUE(again.changed);
    EXPECT_NE(again.Text().find("changed on disk"), std::string::npos);
    EXPECT_EQ(ReadBytes(file), saved_bytes);
    // Nothing of the refused write stays: the backup is the last one kept,
    // and no new file is left beside either.
    EXPECT_EQ(ReadBytes(dir_ / "motion.txt.bak"), first);
    // Two entries, the motion file and its backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    // With the stamp the save gave, it goes on.
    motion.stamp = saved.stamp;
    // This time the stamp matches. The backup then holds what the first save wrote and no longer
    // the first version: one older file is kept, not a series.
    EXPECT_TRUE(WriteMotion(motion, file.u16string(), options).written);
    EXPECT_EQ(ReadBytes(dir_ / "motion.txt.bak"), saved_bytes);
    // A motion not read from a file does not replace one unchanged.
    EXPECT_TRUE(WriteMotion(SmallV1R4(), file.u16string(), options).changed);
    // Where no file exists there is nothing that could have changed, so a motion that was never
    // read is written under the same options, and the missing old file is no obstacle to the
    // backup setting.
    EXPECT_TRUE(WriteMotion(SmallV1R4(), (dir_ / "new.txt").u16string(), options).written);
}

// The writer's ranges as the library gives them, and each held at both
// ends: each end written and read back, one past it refused naming the field.
TEST_F(Writer, HoldsEachFieldToTheRangeItGives) {
    // One entry for each pairing of format and kind, with its ranges as text. The lists are
    // compared whole, so the order in which FieldRanges gives the fields counts as well as their
    // limits.
    struct Case {
        ImageFormat format;
        NodeKind kind;
        std::vector<std::string> ranges;  // "field low high"
    };
    // These endings begin with a space, as they are appended straight to a field's name:
    // "poseTime" and this one make "poseTime 0 65535".
    const std::string word = " 0 65535";
    const std::string node = " 0 255";
    const std::string layout = " -2147483648 2147483647";
    const std::vector<Case> cases = {
        {ImageFormat::V1R4,
         NodeKind::Pose,
         {"poseTime" + word, "axisValues" + word, "flags 0 1073741823", "next" + node,
          "layout" + layout}},
        {ImageFormat::V1R4,
         NodeKind::Mif,
         {"mifArg1 0 255", "mifArg2 0 255", "mifArg3" + word, "next" + node, "jump" + node,
          "layout" + layout}},
        {ImageFormat::V1R4,
         NodeKind::VarCon,
         {"leftVar 0 255", "operation 0 255", "rightConst -32768 32767", "next" + node,
          "layout" + layout}},
        {ImageFormat::V1R4,
         NodeKind::VarVar,
         {"leftVar 0 255", "operation 0 255", "rightVar 0 255", "next" + node, "layout" + layout}},
        {ImageFormat::V1R4, NodeKind::OldLoop, {"next" + node, "jump" + node, "layout" + layout}},
        {ImageFormat::V1R4, NodeKind::StartMot, {"next" + node, "layout" + layout}},
        {ImageFormat::V1R4, NodeKind::EndMot, {"layout" + layout}},
        {ImageFormat::WordN,
         NodeKind::Pose,
         {"poseTime" + word, "axisValues" + word, "nextIndex -32768 32767",
          "jumpIndex -32768 32767"}},
        {ImageFormat::WordN, NodeKind::Mif, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NodeKindName(c.kind));
        std::vector<std::string> given;
        for (const FieldRange& range : FieldRanges(c.format, c.kind)) {
            given.push_back(std::string(range.field) + " " + std::to_string(range.low) + " " +
                            std::to_string(range.high));
        }
        // For a step in POSEDEF_WORD_N the expected list is empty: the format holds poses only, so
        // no field of a step has a range there.
        EXPECT_EQ(given, c.ranges);
    }
    // The ranges of the steps' own fields and a pose's time and flags, each
    // end written and read back, and a number past either end refused.
    for (const Case& c : cases) {
        for (const FieldRange& range : FieldRanges(c.format, c.kind)) {
            const std::string field = range.field;
            // These four can't go through the loop below. A next or jump must also name a node
            // that exists, so the upper end 255 would be refused in a motion of three nodes, and
            // axisValues and layout hold several numbers where the loop sets one.
            if (field == "next" || field == "jump" || field == "layout" || field == "axisValues") {
                continue;
            }
            SCOPED_TRACE(NodeKindName(c.kind) + " " + field);
            Motion motion = c.format == ImageFormat::V1R4 ? SmallV1R4() : SmallWordN();
            // The node under test is the one after the start node in POSEDEF_V1R4 and the single
            // pose in POSEDEF_WORD_N. The reference below points into the motion, so setting the
            // field changes what is written.
            const std::size_t at = c.format == ImageFormat::V1R4 ? 1 : 0;
            Motion::Node& changed = motion.nodes[at];
            if (c.kind != NodeKind::Pose) {
                // Replaces the pose by a step that leads on to the end at 2, so start, step and
                // end stay linked. A jump is added only for a kind that has one, and it goes to
                // the end too, which keeps a missing or wrong link from being the reason for a
                // refusal.
                changed = Node(c.kind, 2);
                changed.jump =
                    motionfile::KindJumps(c.kind) ? std::optional<std::int64_t>(2) : std::nullopt;
            }
            // Finds the member that a range's name stands for, so one loop can set, write and read
            // back any of them. A name that matches no row ends up at rightVar, so a field newly
            // given a range needs a row of its own here.
            std::int64_t Motion::Node::*member = field == "poseTime"     ? &Motion::Node::poseTime
                                                 : field == "flags"      ? &Motion::Node::flags
                                                 : field == "nextIndex"  ? &Motion::Node::nextIndex
                                                 : field == "jumpIndex"  ? &Motion::Node::jumpIndex
                                                 : field == "mifArg1"    ? &Motion::Node::mifArg1
                                                 : field == "mifArg2"    ? &Motion::Node::mifArg2
                                                 : field == "mifArg3"    ? &Motion::Node::mifArg3
                                                 : field == "leftVar"    ? &Motion::Node::leftVar
                                                 : field == "operation"  ? &Motion::Node::operation
                                                 : field == "rightConst" ? &Motion::Node::rightConst
                                                                         : &Motion::Node::rightVar;
            // Both ends must be writable even where the motion makes no sense to the library: a
            // nextIndex of 32767 names no pose in a motion of one. The writer holds a number to
            // its field, and whether the library takes the motion is the verdict's matter.
            for (const std::int64_t value : {range.low, range.high}) {
                changed.*member = value;
                const fs::path file = dir_ / "ranged.txt";
                const WriteResult written = WriteMotion(motion, file.u16string());
                ASSERT_TRUE(written.written) << value << ": " << written.Text();
                EXPECT_EQ(ReadMotion(file.u16string()).motion.nodes[at].*member, value);
            }
            // One step outside at each end, such as -1 and 65536 for a pose time. Rendering the
            // text is enough to get the refusal, so no file is touched, and the message must hold
            // the field and the number together, as in "poseTime 65536".
            for (const std::int64_t value : {range.low - 1, range.high + 1}) {
                changed.*member = value;
                const Refusal refusal = RenderMotionText(motion, TextEncoding::Ansi).refusal;
                EXPECT_EQ(refusal.node, static_cast<std::int64_t>(at)) << value;
                EXPECT_NE(refusal.reason.find(field + " " + std::to_string(value)),
                          std::string::npos)
                    << refusal.reason;
            }
        }
    }
}

// Compares a model with a copy changed in one place, which stands in for what the library read.
// The message gives the reading first and the model second.
TEST_F(Writer, HoldsWhatTheLibraryReadsOfTheFileToTheMotionFieldByField) {
    const Motion model = SmallV1R4();
    struct Case {
        const char* what;
        void (*change)(Motion&);
        std::int64_t node;
        std::string difference;
    };
    // 0x901 is 2305 and the model's 0x900 is 2304, hence the first message. An axis for which the
    // model gives no value counts as 0, so a third value of 1 differs from it. When nodes are
    // lacking, the refusal names the first place that is missing: two read out of three gives node
    // 2.
    const std::vector<Case> cases = {
        {"a value", [](Motion& m) { m.nodes[1].axisValues[1] = 0x901; }, 1,
         "axis 1's value as 2305, not 2304"},
        {"a value beyond the axes given", [](Motion& m) { m.nodes[1].axisValues.push_back(1); }, 1,
         "axis 2's value as 1, not 0"},
        {"a kind", [](Motion& m) { m.nodes[2].kind = NodeKind::Pose; }, 2,
         "kind as Pose, not EndMot"},
        {"a link", [](Motion& m) { m.nodes[0].next.reset(); }, 0, "next as none, not node 1"},
        {"a name", [](Motion& m) { m.nodes[1].name = "arm"; }, 1, "name as 'arm', not 'arm up'"},
        {"a node too few", [](Motion& m) { m.nodes.pop_back(); }, 2, "read 2 nodes, not 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so one change at a time differs from the model.
        Motion read = model;
        c.change(read);
        const Refusal refusal = motion::CompareWithReading(model, read);
        EXPECT_EQ(refusal.node, c.node);
        EXPECT_NE(refusal.reason.find(c.difference), std::string::npos) << refusal.reason;
    }
    // Where a node came from is no part of what the library reads.
    Motion read = model;
    read.nodes[1].line = 12;
    read.nodes[1].origin = NodeOrigin::MovedFromHead;
    read.nodes[1].axisText = {"0x0800", "0x0900"};
    // Links of a POSEDEF_V1R4 motion are in next and jump; nextIndex belongs to the other format
    // and is not compared here.
    read.nodes[1].nextIndex = 7;
    EXPECT_FALSE(motion::CompareWithReading(model, read).Refused());
}

// Tells apart three outcomes of a check. CheckMotion returns false when the writer would refuse
// the motion; it returns true with a verdict when the text can be made but the library turns it
// down; and it returns true with findings when the library takes the motion and there is something
// to warn about.
TEST_F(Writer, ChecksAMotionHeldInMemoryWithoutWritingIt) {
    Motion motion = SmallV1R4();
    // No file of this name is read. It is the name that the findings carry, as the last check on
    // them shows.
    motion.file = "robot.txt";
    // A value list shorter than the axes the file enables is a warning of
    // the checker's; the canonical text enables as many as each pose gives.
    Refusal refusal;
    ASSERT_TRUE(CheckMotion(motion, refusal)) << RefusalText(refusal);
    EXPECT_EQ(motion.verdict.result, KOLTRA2_OK);
    EXPECT_TRUE(motion.findings.empty());

    // 300 lies within the 0 to 65535 that the writer allows, so the check goes through and the
    // verdict is not what changes: the time shows up as a finding at node 1.
    motion.nodes[1].poseTime = 300;
    ASSERT_TRUE(CheckMotion(motion, refusal));
    ASSERT_EQ(motion.findings.size(), 1u);
    EXPECT_EQ(motion.findings[0].code, "wide-pose-time");
    EXPECT_EQ(motion.findings[0].node, 1);
    EXPECT_EQ(motion.findings[0].file, "robot.txt");

    Motion wordN = SmallWordN();
    // 5 fits the 16-bit field, so there is no refusal, but the motion has a single pose. The
    // library's verdict turns it down and names the field.
    wordN.nodes[0].nextIndex = 5;
    ASSERT_TRUE(CheckMotion(wordN, refusal));
    EXPECT_EQ(wordN.verdict.result, KOLTRA2_ERR_FORMAT);
    EXPECT_NE(wordN.verdict.reason.find("nextIndex 5"), std::string::npos) << wordN.verdict.reason;

    motion.nodes[1].name = "a]]";
    // The name ends with the brackets that close its field, so no text can be made and there is
    // nothing to give to the library. The refusal names the node, as a write would.
    EXPECT_FALSE(CheckMotion(motion, refusal));
    EXPECT_EQ(refusal.node, 1);
}

// The image's instructions as a motion's shape: each instruction's kind,
// pose time byte and the instruction its target lands on, and each pose
// block's axis values; pose block addresses and word counts, which differ
// between the formats, aside.
struct Shape {
    std::vector<std::string> instructions;
    std::vector<std::vector<std::uint16_t>> poses;
    // Compares the two lists element by element, so the order of the instructions and of the pose
    // blocks counts.
    bool operator==(const Shape&) const = default;
};

// Decodes a compiled image into a form that two formats can share. Targets are turned from offsets
// into positions in the instruction list, because the same motion has its blocks at different
// addresses in each format.
Shape ShapeOf(const OfflineMotion& compiled) {
    // The length of a pose block differs between the formats, and the decoder has to be told which
    // applies to find where each block begins.
    const int words = compiled.format == ImageFormat::WordN ? 62 : 64;
    const decoder::DecodedImage decoded = decoder::DecodeImage(
        compiled.image.data(), compiled.image.size(), link::MOTION_IMAGE_BASE, words);
    // An EXPECT, as the ASSERT macros return without a value and can't stand in a function that
    // returns a Shape.
    EXPECT_TRUE(decoded.problems.empty());
    Shape shape;
    for (const decoder::DecodedInstruction& instruction : decoded.instructions) {
        std::string text = std::to_string(static_cast<int>(instruction.kind));
        if (instruction.kind == decoder::InstructionKind::PoseEntry) {
            text += " time " + std::to_string(instruction.timeByte);
        }
        // An instruction without a target skips the loop. Otherwise the instruction at the
        // target's offset is looked up and its place is added: one that leads to the second
        // instruction ends in " to 1".
        for (std::size_t k = 0; instruction.hasTarget && k < decoded.instructions.size(); ++k) {
            if (decoded.instructions[k].offset == instruction.targetOffset) {
                text += " to " + std::to_string(k);
            }
        }
        shape.instructions.push_back(text);
    }
    for (const decoder::DecodedPoseBlock& block : decoded.poseBlocks) {
        // Takes the axis words alone, the same number for either format, and leaves out what
        // follows them in the block.
        shape.poses.emplace_back(block.words.begin(), block.words.begin() + decoder::AXIS_WORDS);
        // The shape has no place for flags, so they must be zero here; otherwise two motions that
        // differ in them would compare as equal.
        if (decoder::HasFlags(block)) {
            EXPECT_EQ(decoder::Flags(block), 0u);
        }
    }
    return shape;
}

TEST_F(Writer, ConvertsPosesAndLoopsKeepingEveryPoseTimeValueAndJump) {
    const fs::path root(KOLTRA2_SOURCE_DIR);
    // Poses and loops: a loop back over two poses, then a pose that ends.
    WriteBytes(
        dir_ / "loops.txt",
        "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[3]\n"
        "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\n_STARTMOT:\n"
        "_MOTION_INFO:[[a]][0][0][0][0][2][-1]\n_POSE:[30][0x0100,0x0200,0x0300][[a]][000]\n"
        "_MOTION_INFO:[[b]][0][0][0][0][3][-1]\n_POSE:[40][0x0400,0x0500,0x0600][[b]][000]\n"
        "_MOTION_INFO:[[back]][0][0][0][0][4][1]\n_OLDLOOP:\n"
        "_MOTION_INFO:[[c]][0][0][0][0][5][-1]\n_POSE:[250][0x0700,0x0800,0x0900][[c]][000]\n"
        "_MOTION_INFO:[[end]][0][0][0][0][-1][-1]\n_ENDMOT:\n");
    // In the loops file, poses a and b are nodes 1 and 2, and node 3 is a loop that jumps back to
    // 1. POSEDEF_WORD_N has neither start nor loop nodes: a, b and c become poses 0, 1 and 2, and
    // the loop becomes the jump of b to pose 0. The two example files go the other way.
    const struct {
        fs::path file;
        ImageFormat to;
    } cases[] = {{dir_ / "loops.txt", ImageFormat::WordN},
                 {root / "examples/steps_wordn.txt", ImageFormat::V1R4},
                 {root / "examples/sway_wordn_utf16.txt", ImageFormat::V1R4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const OfflineMotion original = CompileMotion(c.file.u16string());
        ASSERT_EQ(original.verdict.result, KOLTRA2_OK);
        const Motion motion = ReadMotion(c.file.u16string()).motion;
        WriteOptions options;
        options.format = c.to;
        const fs::path converted = dir_ / "converted.txt";
        const WriteResult written = WriteMotion(motion, converted.u16string(), options);
        ASSERT_TRUE(written.written) << written.Text();
        const OfflineMotion compiled = CompileMotion(converted.u16string());
        // Without this check a writer that ignored the requested format would pass, since the
        // shapes would then match trivially.
        ASSERT_EQ(compiled.format, c.to);
        EXPECT_EQ(ShapeOf(compiled), ShapeOf(original));
        // And back: the motion's own format gives the same shape again.
        const fs::path back = dir_ / "back.txt";
        options.format = motion.format;
        // Starts from the converted file as read from disk, not from the motion in memory, so the
        // way back can use only what the file in the other format carries.
        ASSERT_TRUE(WriteMotion(ReadMotion(converted.u16string()).motion, back.u16string(), options)
                        .written);
        EXPECT_EQ(ShapeOf(CompileMotion(back.u16string())), ShapeOf(original));
    }
}

// A POSEDEF_WORD_N pose whose nextIndex is the count, the place after the
// last pose, ends the motion, as the library takes it: the converted pose
// leads nowhere, as one whose nextIndex is -1.
TEST_F(Writer, ConvertsALastPoseThatLeadsPastTheLastToAnEnd) {
    const fs::path file = dir_ / "ends_at_count.txt";
    WriteBytes(file,
               "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[2]\n"
               "_POSE:[30][0x0100,0x0200][1][-1]\n_POSE:[40][0x0300,0x0400][2][0]\n");
    // Makes sure that the library itself takes a nextIndex equal to the count; the rest of the
    // test rests on that.
    ASSERT_EQ(CompileMotion(file.u16string()).verdict.result, KOLTRA2_OK);
    const Conversion conversion =
        ConvertMotion(ReadMotion(file.u16string()).motion, ImageFormat::V1R4);
    ASSERT_FALSE(conversion.refusal.Refused()) << conversion.refusal.reason;
    std::vector<std::pair<NodeKind, std::optional<std::int64_t>>> links;
    for (const Motion::Node& node : conversion.motion.nodes) {
        links.emplace_back(node.kind, node.next);
    }
    // The start node, the first pose, the second and the loop of its jump,
    // which ends.
    const std::vector<std::pair<NodeKind, std::optional<std::int64_t>>> expected = {
        {NodeKind::StartMot, 1},
        {NodeKind::Pose, 2},
        {NodeKind::Pose, 3},
        {NodeKind::OldLoop, std::nullopt}};
    EXPECT_EQ(links, expected);
    // The jump to pose 0 becomes one to node 1, as the start node takes place 0 and moves the
    // poses up by one. The loop gets a node of its own behind the second pose, which leads to it.
    EXPECT_EQ(conversion.motion.nodes[3].jump, 1);
    WriteOptions options;
    options.format = ImageFormat::V1R4;
    const fs::path converted = dir_ / "converted.txt";
    // The same conversion as above, reached through the writer's format option, and the library
    // must accept the file that comes of it.
    ASSERT_TRUE(
        WriteMotion(ReadMotion(file.u16string()).motion, converted.u16string(), options).written);
    EXPECT_EQ(CompileMotion(converted.u16string()).verdict.result, KOLTRA2_OK);
}

TEST_F(Writer, RefusesToConvertWhatTheOtherFormatCannotExpress) {
    const fs::path root(KOLTRA2_SOURCE_DIR);
    struct Case {
        const char* what;
        std::string text;  // a POSEDEF_V1R4 file
        std::int64_t node;
        std::string reason;
    };
    const std::string head = "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n";
    // Makes a node's _MOTION_INFO line with its two links; the line that follows it in the text
    // decides the kind. Nodes are counted from 0 in the order of these lines, and the expected
    // node numbers follow that count.
    const auto info = [](int next, int jump) {
        return "_MOTION_INFO:[[]][0][0][0][0][" + std::to_string(next) + "][" +
               std::to_string(jump) + "]\n";
    };
    // The last field is a string of flags whose first character is bit 0. This pose has none set,
    // while the 01 in the flags case sets bit 1 and reads as 2.
    const std::string pose = "_POSE:[30][0x0100][[]][0]\n";
    // POSEDEF_WORD_N starts at its first pose and keeps a loop as a pose's jump, which sets what
    // can't be carried over: a start leading to node 2 when the first pose is 1, or a loop that
    // node 3 enters directly and not from the pose before it. In the axis case the count that the
    // file enables decides, although the pose lists one value.
    const std::vector<Case> cases = {
        {"a variable step",
         head + info(1, -1) + "_STARTMOT:\n" + info(-1, -1) + "_VARCON:[1][2][3]\n", 1,
         "a variable step (_VARCON), and POSEDEF_WORD_N holds poses only"},
        {"flags",
         head + info(1, -1) + "_STARTMOT:\n" + info(-1, -1) + "_POSE:[30][0x0100][[]][01]\n", 1,
         "it has the flags 2, and POSEDEF_WORD_N poses carry none"},
        {"a loop after no pose", head + info(1, -1) + "_STARTMOT:\n" + info(-1, 0) + "_OLDLOOP:\n",
         1, "only as the jump of the pose right before it"},
        {"a loop another node leads to",
         head + info(1, -1) + "_STARTMOT:\n" + info(2, -1) + pose + info(3, 1) + "_OLDLOOP:\n" +
             info(2, -1) + pose,
         2, "node 3 leads to this loop"},
        {"a loop to the end mark",
         head + info(1, -1) + "_STARTMOT:\n" + info(2, -1) + pose + info(-1, -1) + "_OLDLOOP:\n", 2,
         "it jumps to the image's end mark"},
        {"a start node that leads past the first pose",
         head + info(2, -1) + "_STARTMOT:\n" + info(-1, -1) + pose + info(-1, -1) + pose, 0,
         "the start node leads elsewhere"},
        {"62 axes",
         "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[62]\n" + info(1, -1) + "_STARTMOT:\n" +
             info(-1, -1) + pose,
         1, "it enables 62 axes, and POSEDEF_WORD_N takes at most 61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "motion.txt";
        WriteBytes(file, c.text);
        // The library accepts every one of these files, so a refusal below is due to the
        // conversion and not to a broken motion.
        ASSERT_EQ(CompileMotion(file.u16string()).verdict.result, KOLTRA2_OK);
        const Conversion conversion =
            ConvertMotion(ReadMotion(file.u16string()).motion, ImageFormat::WordN);
        EXPECT_EQ(conversion.refusal.node, c.node) << conversion.refusal.reason;
        EXPECT_NE(conversion.refusal.reason.find(c.reason), std::string::npos)
            << conversion.refusal.reason;
    }
    // A POSEDEF_WORD_N link that names no pose has no node to lead to.
    Motion wordN = SmallWordN();
    // 3 fits the field, and the writer would hold it in the motion's own format. In POSEDEF_V1R4 a
    // jump has to lead to a node, and a motion of one pose has none for it.
    wordN.nodes[0].jumpIndex = 3;
    const Conversion conversion = ConvertMotion(wordN, ImageFormat::V1R4);
    EXPECT_EQ(conversion.refusal.node, 0);
    EXPECT_NE(conversion.refusal.reason.find("jumpIndex 3 names no pose"), std::string::npos);
    // Names are no part of POSEDEF_WORD_N: counted, and left behind.
    Motion named = SmallV1R4();
    const Conversion left = ConvertMotion(named, ImageFormat::WordN);
    EXPECT_FALSE(left.refusal.Refused()) << left.refusal.reason;
    EXPECT_EQ(left.namesLeft, 1);
    // The start and end nodes are gone and the pose remains. Its link to the end has become a
    // nextIndex of -1.
    ASSERT_EQ(left.motion.nodes.size(), 1u);
    EXPECT_EQ(left.motion.nodes[0].nextIndex, -1);
}

}  // namespace
}  // namespace koltra2::motion
