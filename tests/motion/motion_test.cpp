// The motion model over every motion file the project holds and a few
// hundred generated ones: what the library compiles from a file, it compiles
// from the file's model, from the file the writer makes of the model in
// either encoding, and the writer's file reads and writes back to the same
// bytes; the model goes through its JSON unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "model/motion_json.h"
#include "motion.h"
#include "offline.h"
#include "project_motion_files.h"
#include "support/temp_files.h"

namespace koltra2::motion {
namespace {

namespace fs = std::filesystem;
using koltra2::testing::Bytes;
using koltra2::testing::ReadBytes;

// Motion files written as an author might, in all the ways the library
// reads without a word: several axis counts, a start node anywhere or
// turned into another kind, links that name no node, kind lines that
// overwrite each other, names of 8-bit text, values and numbers wider than
// their fields.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string V1R4() {
        std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n";
        MaybeAxes(text, 4);
        const int nodes = Pick(0, 12);
        for (int k = 0; k < nodes; ++k) {
            MaybeAxes(text, 6);
            const char* names[] = {"", "arm up", "r\xE9v\xE9rence", "[x", "a]b", "n"};
            text += "_MOTION_INFO:[[" + std::string(names[Pick(0, 5)]) + "]][" + Number() + "][" +
                    Number() + "][" + Number() + "][" + Number() + "][" + Link(nodes) + "][" +
                    Link(nodes) + "]\n";
            const int lines = Pick(0, 3);
            for (int line = 0; line < lines; ++line) {
                KindLine(text);
            }
        }
        return text;
    }

    std::string WordN() {
        std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
        MaybeAxes(text, 2);
        const int poses = Pick(0, 10);
        for (int k = 0; k < poses; ++k) {
            MaybeAxes(text, 6);
            // Mostly links the library takes: it refuses a list with others.
            const int next = Pick(0, 9) == 0   ? Pick(-3, poses + 3)
                             : Pick(0, 2) == 0 ? -1
                                               : Pick(0, poses);
            const int jump = Pick(0, 2) == 0 ? Pick(0, poses - 1) : -1;
            text += "_POSE:[" + std::to_string(Pick(0, 300)) + "][" + Values() + "][" +
                    std::to_string(next) + "][" + std::to_string(jump) + "]\n";
        }
        return text;
    }

    // The text as the file holds it: 8-bit, or UTF-16LE with its mark, in
    // LF or CR LF lines.
    Bytes Encode(const std::string& text) {
        std::string lines;
        const bool crlf = Pick(0, 1) == 1;
        for (const char c : text) {
            lines += c == '\n' && crlf ? std::string("\r\n") : std::string(1, c);
        }
        if (Pick(0, 1) == 0) {
            return Bytes(lines.begin(), lines.end());
        }
        Bytes bytes = {0xFF, 0xFE};
        for (const char c : lines) {
            bytes.push_back(static_cast<std::uint8_t>(c));  // the names are Latin-1
            bytes.push_back(0);
        }
        return bytes;
    }

  private:
    int Pick(int low, int high) {
        return high < low ? low : std::uniform_int_distribution<int>(low, high)(random_);
    }
    std::string Number() {
        const int numbers[] = {0, 40, -7, 300, 70000, -2147483647};
        return std::to_string(numbers[Pick(0, 5)]);
    }
    std::string Link(int nodes) {
        return std::to_string(Pick(0, 4) == 0 ? -1 : Pick(0, 6) == 0 ? nodes + 2 : Pick(0, nodes));
    }
    void MaybeAxes(std::string& text, int oneIn) {
        if (Pick(1, oneIn) == 1) {
            const int counts[] = {-3, 0, 1, 3, 8, 61, 62, 100};
            text += "_ENABLE_AXIS:[" + std::to_string(counts[Pick(0, 7)]) + "]\n";
        }
    }
    std::string Values() {
        std::string list;
        const int items = Pick(0, 9);
        for (int k = 0; k < items; ++k) {
            char item[16];
            std::snprintf(item, sizeof item, Pick(0, 8) == 0 ? "%04d" : "0x%04X", Pick(0, 65535));
            list += (k == 0 ? "" : ",") + std::string(item);
        }
        return list;
    }
    void KindLine(std::string& text) {
        switch (Pick(0, 7)) {
            case 0:
            case 1:
            case 2: {
                std::string flags;
                const int length = Pick(0, 34);
                for (int k = 0; k < length; ++k) {
                    flags += Pick(0, 3) == 0 ? '1' : '0';
                }
                text += "_POSE:[" + std::to_string(Pick(0, 300)) + "][" + Values() + "][[p]][" +
                        flags + "]\n";
                break;
            }
            case 3:
                text += "_MIF:[" + Number() + "][" + Number() + "][" + Number() + "]\n";
                break;
            case 4:
                text += "_VARCON:[" + Number() + "][" + Number() + "][" + Number() + "]\n";
                break;
            case 5:
                text += "_VARVAR:[" + Number() + "][" + Number() + "][" + Number() + "]\n";
                break;
            case 6:
                text += Pick(0, 1) == 0 ? "_OLDLOOP:\n" : "_ENDMOT:\n";
                break;
            default:
                text += "_STARTMOT:\n";
                break;
        }
    }

    std::mt19937 random_;
};

class MotionModelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        files_ = ProjectMotionFiles();
        dir_ = fs::path(::testing::TempDir()) /
               ("koltra2_motion_model_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        Generator generator(20261225);
        for (int k = 0; k < 300; ++k) {
            const fs::path file = dir_ / ("generated_" + std::to_string(k) + ".txt");
            const Bytes bytes = generator.Encode(k % 3 == 0 ? generator.WordN() : generator.V1R4());
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            files_.push_back(file);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::vector<fs::path> files_;
    fs::path dir_;
};

TEST_F(MotionModelFiles, EveryLoadableFileCompilesAlikeThroughItsModelAndItsWrittenFile) {
    int loadable = 0;
    int unwritable = 0;
    for (const fs::path& file : files_) {
        SCOPED_TRACE(file.string());
        const OfflineMotion original = CompileMotion(file.u16string());
        const MotionRead read = ReadMotion(file.u16string());
        ASSERT_EQ(read.result, KOLTRA2_OK) << read.reason;
        const Motion& motion = read.motion;
        EXPECT_EQ(motion.verdict.result, original.verdict.result) << motion.verdict.reason;
        if (original.verdict.result != KOLTRA2_OK) {
            continue;
        }
        ++loadable;
        EXPECT_EQ(motion.verdict.imageLength, static_cast<std::int64_t>(original.image.size()));
        const CompiledModel compiled = CompileModel(motion);
        ASSERT_FALSE(compiled.refusal.Refused()) << RefusalText(compiled.refusal);
        EXPECT_EQ(compiled.motion.image, original.image);
        for (const TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Utf16}) {
            SCOPED_TRACE(EncodingName(encoding));
            const fs::path written = dir_ / ("written_" + EncodingName(encoding) + ".txt");
            WriteOptions options;
            options.encoding = encoding;
            const WriteResult result = WriteMotion(motion, written.u16string(), options);
            // A name 8-bit text cannot carry stops only that encoding (a
            // file of the test data has one in Japanese).
            if (encoding == TextEncoding::Ansi && !result.written &&
                result.refusal.reason.find("8-bit text") != std::string::npos) {
                ++unwritable;
                continue;
            }
            ASSERT_TRUE(result.written) << result.Text();
            EXPECT_EQ(CompileMotion(written.u16string()).image, original.image);
            // What the writer writes is canonical: it reads and writes back
            // to the same bytes.
            const Bytes first = ReadBytes(written);
            const MotionRead again = ReadMotion(written.u16string());
            ASSERT_EQ(again.result, KOLTRA2_OK);
            EXPECT_EQ(again.motion.encoding, encoding);
            ASSERT_TRUE(WriteMotion(again.motion, written.u16string()).written);
            EXPECT_EQ(ReadBytes(written), first);
            EXPECT_EQ(result.stamp, StampFile(written.u16string()));
        }
    }
    // The sample reaches far enough to mean something, in both encodings.
    EXPECT_GT(loadable, 200);
    EXPECT_LT(unwritable, 3);
}

TEST_F(MotionModelFiles, EveryModelGoesThroughItsJsonUnchanged) {
    for (const fs::path& file : files_) {
        SCOPED_TRACE(file.string());
        const MotionRead read = ReadMotion(file.u16string());
        ASSERT_EQ(read.result, KOLTRA2_OK) << read.reason;
        Motion back;
        std::string error;
        ASSERT_TRUE(MotionFromJson(MotionToJson(read.motion), back, error)) << error;
        EXPECT_TRUE(back == read.motion) << MotionToJson(read.motion) << MotionToJson(back);
        // The values the text is printed from say the same.
        Motion fromValue;
        ASSERT_TRUE(MotionOfJson(MotionJson(read.motion), fromValue, error)) << error;
        EXPECT_TRUE(fromValue == read.motion);
        EXPECT_EQ(Json::parse(MotionToJson(read.motion)), MotionJson(read.motion));
    }
}

TEST(MotionStampJson, AStampGoesThroughItsJsonAndNothingElseIsOne) {
    const FileStamp stamp{true, 265490, 0x0123456789abcdefu};
    FileStamp back;
    std::string error;
    ASSERT_TRUE(StampOfJson(StampJson(stamp), back, error)) << error;
    EXPECT_EQ(back, stamp);
    ASSERT_TRUE(StampOfJson(StampJson(FileStamp{}), back, error));
    EXPECT_EQ(back, FileStamp{});
    for (const char* text : {R"({"bytes": 3})", R"({"bytes": 3, "digest": "0123"})",
                             R"({"bytes": -1, "digest": "0123456789abcdef"})",
                             R"({"bytes": 3, "digest": "0123456789abcdeg"})",
                             R"({"bytes": 3, "digest": "0123456789abcdef", "more": 1})", "7",
                             R"("0123456789abcdef")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(StampOfJson(Json::parse(text), back, error));
        EXPECT_NE(error.find("the stamp"), std::string::npos) << error;
    }
}

// The model's numbers are whole: a fraction is refused, naming the field,
// never cut to the whole number below it, which would change the motion
// without a word.
TEST(MotionJson, TakesWholeNumbersOnly) {
    const std::string head = R"({"schema": 1, "format": "POSEDEF_V1R4", "nodes": [)"
                             R"({"kind": "StartMot", "next": 1}, )";
    const struct {
        const char* node;
        const char* field;
    } cases[] = {
        {R"({"kind": "Pose", "poseTime": 30.7, "axisValues": [2048]})", "nodes[1].poseTime"},
        {R"({"kind": "Pose", "poseTime": 30, "axisValues": [2048.5]})", "nodes[1].axisValues[0]"},
        {R"({"kind": "Pose", "poseTime": 30, "axisValues": [2048], "flags": 1.5})",
         "nodes[1].flags"},
        {R"({"kind": "Mif", "mifArg3": 0.5, "next": 2, "jump": 2})", "nodes[1].mifArg3"},
        {R"({"kind": "EndMot", "layout": [0, 0, 2.5, 0]})", "nodes[1].layout[2]"},
        {R"({"kind": "OldLoop", "next": 1.0, "jump": 1})", "nodes[1].next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        Motion motion;
        std::string error;
        EXPECT_FALSE(MotionFromJson(head + c.node + "]}", motion, error));
        EXPECT_EQ(error, std::string(c.field) + ": not a whole number");
    }
    // The same nodes with whole numbers are taken.
    Motion motion;
    std::string error;
    EXPECT_TRUE(MotionFromJson(
        head + R"({"kind": "Pose", "poseTime": 30, "axisValues": [2048], "next": 2}, )"
               R"({"kind": "EndMot"}]})",
        motion, error))
        << error;
    ASSERT_EQ(motion.nodes.size(), 3u);
    EXPECT_EQ(motion.nodes[1].poseTime, 30);
    EXPECT_EQ(motion.nodes[1].axisValues, std::vector<std::int64_t>{2048});
}

}  // namespace
}  // namespace koltra2::motion
