// The tools take every line's meaning from the parser. Over every motion file
// of the examples, the test data and the fuzz corpus, the checker, the model
// behind show, graph and plot, and the listing each put the file's nodes on
// the lines that the parser's observer says made them, agree with it on where
// the start node goes, and give each pose the axes it says the pose enables.
// A mend of a parser rule (the most axes a pose line gives, set through a
// seam) then shows up in all of them, and in the writer's rules, with
// nothing in the tools changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "check_run.h"
#include "compile/motion_file_compile.h"
#include "motion.h"
#include "motionfile/axis_seam.h"
#include "motionfile/parsers.h"
#include "offline.h"
#include "project_motion_files.h"
#include "view/motion_view.h"

namespace koltra2::motion {
namespace {

namespace fs = std::filesystem;
using motionfile::LineMeaning;
using motionfile::MotionNode;

// What the parser's observer says of a file: the physical line that makes
// each node, the axes each enables, and how the list ends.
struct Observed {
    bool parsed = false;
    std::vector<std::int64_t> nodeLines;
    std::vector<int> nodeAxes;
    std::vector<motionfile::NodeKind> listKinds;  // the finished list, in order
    motionfile::StartPlacement placement;
    bool stopped = false;
    int enabledAxes = 0;

    // The axes the pose at a list position enables: 0 for a node that is no
    // pose, and for the start node the parser adds.
    int ListAxes(std::size_t position) const {
        const std::int64_t file = placement.FilePosition(static_cast<std::int64_t>(position));
        return file >= 0 && listKinds[position] == motionfile::NodeKind::Pose
                   ? nodeAxes[static_cast<std::size_t>(file)]
                   : 0;
    }
};

// Physical lines counted here from the file's bytes: the line feeds before an
// offset, in the file's encoding.
class Lines {
  public:
    explicit Lines(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        utf16_ = bytes_.size() >= 2 && static_cast<unsigned char>(bytes_[0]) == 0xFF &&
                 static_cast<unsigned char>(bytes_[1]) == 0xFE;
    }
    std::int64_t At(std::uint32_t offset) const {
        const std::size_t step = utf16_ ? 2 : 1;
        std::int64_t line = 1;
        for (std::size_t i = 0; i + step <= offset && i + step <= bytes_.size(); i += step) {
            line += bytes_[i] == '\n' && (!utf16_ || bytes_[i + 1] == 0) ? 1 : 0;
        }
        return line;
    }

  private:
    std::string bytes_;
    bool utf16_ = false;
};

class Recorder final : public motionfile::ParseObserver {
  public:
    Recorder(const Lines& lines, Observed& out) : lines_(lines), out_(out) {}
    void Line(std::u16string_view, std::uint32_t offset, const LineMeaning& meaning,
              const MotionNode*) override {
        if (meaning.makesNode) {
            out_.nodeLines.push_back(lines_.At(offset));
            out_.nodeAxes.push_back(0);
        }
        if (meaning.acted.Has(motionfile::Keyword::Pose)) {
            int& axes = out_.nodeAxes.at(static_cast<std::size_t>(meaning.node));
            axes = std::max(axes, meaning.pose.enabledAxes);
            out_.enabledAxes = std::max(out_.enabledAxes, meaning.pose.enabledAxes);
        }
    }
    void Finished(const End& end) override {
        out_.parsed = true;
        out_.placement = end.placement;
        out_.stopped = end.stopped;
        for (const MotionNode* node = end.head; node != nullptr; node = node->listNext) {
            out_.listKinds.push_back(node->kind);
        }
    }

  private:
    const Lines& lines_;
    Observed& out_;
};

Observed Observe(const fs::path& path) {
    Observed observed;
    const Lines lines(path);
    motionfile::MotionFile file = motionfile::OpenMotionFile(path.u16string().c_str(), u"r");
    if (file == nullptr) {
        return observed;
    }
    motionfile::TextUnit first[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::ReadMotionLine(first, motionfile::FIRST_LINE_LIMIT, file);
    Recorder recorder(lines, observed);
    MotionNode* head = nullptr;
    MotionNode* last = nullptr;
    MotionNode* other = nullptr;
    int count = 0;
    int zero = 0;
    switch (compile::FormatOfFirstLine(first)) {
        case compile::MotionFormat::V1R4:
            motionfile::ParseMotionFileV1R4(&head, &last, &other, &count, file, &recorder);
            break;
        case compile::MotionFormat::WordN:
            motionfile::ParseMotionFileWordN(&head, &last, &other, &count, &zero, file, &recorder);
            break;
        case compile::MotionFormat::None:
            break;
    }
    motionfile::FreeMotionNodes(head);
    motionfile::CloseMotionFile(file);
    return observed;
}

NodeOrigin OriginAt(const motionfile::StartPlacement& placement, int position) {
    if (placement.added && position == 0) {
        return NodeOrigin::AddedStart;
    }
    if (placement.moved > 0 && position == 0) {
        return NodeOrigin::MovedToHead;
    }
    if (placement.moved > 0 && position == placement.moved) {
        return NodeOrigin::MovedFromHead;
    }
    return NodeOrigin::File;
}

// The checker, the model and the listing of one file, beside the observer.
void ExpectAgreement(const fs::path& path) {
    SCOPED_TRACE(path.string());
    const Observed observed = Observe(path);
    const std::u16string name = path.u16string();
    const OfflineMotion compiled = CompileMotion(name);

    const motion::CheckRun check = motion::CheckFile(name, compiled.verdict.result);
    EXPECT_EQ(check.nodeLines, observed.nodeLines) << "checker";
    if (observed.parsed && !observed.stopped) {
        EXPECT_EQ(check.placement, observed.placement) << "checker";
    }

    const MotionView view = BuildMotionView(name);
    EXPECT_EQ(view.motion.enabledAxes, observed.enabledAxes) << "model";
    EXPECT_EQ(view.motion.readingStopped, observed.stopped) << "model";
    ASSERT_EQ(view.motion.nodes.size(), observed.listKinds.size()) << "model";
    for (std::size_t k = 0; k < view.motion.nodes.size(); ++k) {
        const Motion::Node& node = view.motion.nodes[k];
        const int position = static_cast<int>(k);
        SCOPED_TRACE("model node " + std::to_string(position));
        const std::int64_t file = observed.placement.FilePosition(position);
        EXPECT_EQ(node.filePosition, file);
        EXPECT_EQ(node.line, file >= 0 ? observed.nodeLines.at(static_cast<std::size_t>(file)) : 0);
        EXPECT_EQ(node.origin, OriginAt(observed.placement, position));
    }

    if (compiled.verdict.result != KOLTRA2_OK) {
        return;
    }
    const ImageReport listing = ListMotion(compiled);
    for (const ImagePoseBlock& block : listing.blocks) {
        int axes = 0;
        for (const int node : block.nodes) {
            axes = std::max(axes, observed.ListAxes(static_cast<std::size_t>(node)));
        }
        EXPECT_EQ(block.enabledAxes, axes) << "listing, pose block at " << block.offset;
    }
}

// Every motion file the project holds, and a few written here that reach the
// limits: more nodes than an image holds, with a start mark before and after
// the node where the parser stops reading.
class OneReading : public ::testing::Test {
  protected:
    void SetUp() override {
        files_ = ProjectMotionFiles();
        ASSERT_FALSE(files_.empty());
        // A folder of the test's own: the tests of the suite may run at once.
        dir_ = fs::path(::testing::TempDir()) /
               ("koltra2_one_reading_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        for (const int start : {3, 280}) {
            std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[3]\n";
            for (int i = 0; i < 300; ++i) {
                text += "_MOTION_INFO:[[n]][0][0][0][0][" + std::to_string(i + 1) + "][-1]\n";
                text += i == start ? "_STARTMOT:\n" : "_POSE:[1][0x0001,0x0002,0x0003,0x0004]\n";
            }
            Write("many_v1r4_start_" + std::to_string(start) + ".txt", text);
        }
        std::string wordN = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[2]\n";
        for (int i = 0; i < 300; ++i) {
            wordN += "_POSE:[1][0x0001,0x0002,0x0003][-1][-1]\n";
        }
        Write("many_wordn.txt", wordN);
    }
    void TearDown() override {
        motionfile::seam::SetMostAxes(0, 0);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        files_.push_back(dir_ / name);
    }

    std::vector<fs::path> files_;
    fs::path dir_;
};

TEST_F(OneReading, EveryViewPutsEachNodeWhereTheParserSaysItStands) {
    for (const fs::path& file : files_) {
        ExpectAgreement(file);
    }
}

TEST_F(OneReading, TheBytesOfAFileReadOnceGiveWhatTheFileGives) {
    // The model, its stamp, every finding and the verdict, read from the
    // file's bytes as the control center reads them, are those of the file.
    for (const fs::path& file : files_) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        const MotionRead fromFile = ReadMotion(file.u16string(), "shown.txt");
        ASSERT_EQ(fromFile.result, KOLTRA2_OK);
        const MotionRead fromBytes =
            ReadMotionBytes(bytes, "shown.txt", ProfileBeside(file.u16string()));
        EXPECT_EQ(fromBytes.result, KOLTRA2_OK);
        EXPECT_EQ(fromBytes.motion.verdict, fromFile.motion.verdict);
        EXPECT_EQ(fromBytes.motion.findings, fromFile.motion.findings);
        EXPECT_TRUE(fromBytes.motion == fromFile.motion);
    }
}

TEST_F(OneReading, AMendOfAParserRuleShowsInEveryView) {
    // A pose line of POSEDEF_V1R4 gives at most 4 values, one of
    // POSEDEF_WORD_N at most 3.
    motionfile::seam::SetMostAxes(4, 3);
    for (const fs::path& file : files_) {
        ExpectAgreement(file);
    }

    const fs::path root(KOLTRA2_SOURCE_DIR);
    struct Case {
        const char* example;
        int most;
        std::string tooMany;  // the checker's finding on the first pose line
    };
    for (const Case& c : {Case{"examples/wave.txt", 4,
                               "_POSE: the value list has 8 values but the axis count is 4 (the "
                               "most this format takes); the last 4 are ignored"},
                          Case{"examples/steps_wordn.txt", 3,
                               "_POSE: the value list has 6 values but the axis count is 3 (the "
                               "most this format takes); the last 3 are ignored"}}) {
        SCOPED_TRACE(c.example);
        const std::u16string name = (root / c.example).u16string();
        const CheckReport check = CheckMotionFile(name);
        ASSERT_FALSE(check.findings.empty());
        EXPECT_EQ(check.findings.front().code, "too-many-values");
        EXPECT_EQ(check.findings.front().message, c.tooMany);

        const MotionView view = BuildMotionView(name);
        EXPECT_EQ(view.motion.enabledAxes, c.most);
        for (const Motion::Node& node : view.motion.nodes) {
            if (node.kind == NodeKind::Pose && node.origin != NodeOrigin::AddedStart) {
                EXPECT_EQ(ShownAxisValues(node, view.motion.enabledAxes).size(),
                          static_cast<std::size_t>(c.most));
            }
        }

        const ImageReport listing = ListMotion(CompileMotion(name));
        ASSERT_FALSE(listing.blocks.empty());
        for (const ImagePoseBlock& block : listing.blocks) {
            EXPECT_EQ(block.enabledAxes, c.most) << block.offset;
        }

        // The writer holds a pose to the same most.
        Motion motion = ReadMotion(name).motion;
        for (Motion::Node& node : motion.nodes) {
            if (node.kind == NodeKind::Pose) {
                EXPECT_EQ(node.axisValues.size(), static_cast<std::size_t>(c.most));
                node.axisValues.push_back(0x0800);
                break;
            }
        }
        EXPECT_NE(RenderMotionText(motion, TextEncoding::Ansi)
                      .refusal.reason.find("takes at most " + std::to_string(c.most)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace koltra2::motion
