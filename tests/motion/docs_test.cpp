// The format reference for motion authors, held to what it describes: every
// code of the checker's table with its meaning, every keyword of the
// parsers' tables in the order the parsers test them, and the worked
// examples as the example files hold them; and the model's reference, held
// to the model's JSON and its writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "motion.h"
#include "motionfile/parsers.h"
#include "offline.h"

namespace koltra2::motion {
namespace {

std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(KOLTRA2_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Ascii(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// The text of a section, from its "## " heading to the next one.
std::string Section(const std::string& doc, const std::string& heading) {
    const std::size_t start = doc.find("\n## " + heading + "\n");
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t end = doc.find("\n## ", start + 1);
    return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const std::string& MotionFiles() {
    static const std::string doc = ReadSource("docs/motion-files.md");
    return doc;
}

TEST(FormatReference, ListsEveryFindingCodeWithWhatItMeans) {
    ASSERT_FALSE(MotionFiles().empty());
    const std::string table = Section(MotionFiles(), "What check says");
    for (const FindingCode& code : FindingCodes()) {
        const std::string row =
            "| `" + std::string(code.name) + "` | " + std::string(code.summary) + " |\n";
        EXPECT_NE(table.find(row), std::string::npos) << "the row to write:\n" << row;
    }
}

// Each format's keywords under headings of their own, in the order its
// parser tests them.
TEST(FormatReference, DescribesEveryKeywordInTheParsersOrder) {
    const std::string v1r4 = Section(MotionFiles(), "POSEDEF_V1R4");
    const std::string wordN = Section(MotionFiles(), "POSEDEF_WORD_N");
    ASSERT_FALSE(v1r4.empty());
    ASSERT_FALSE(wordN.empty());
    std::size_t at = 0;
    for (const std::u16string_view keyword : motionfile::V1R4_KEYWORDS) {
        const std::string heading = "\n### `" + Ascii(keyword) + "`\n";
        const std::size_t found = v1r4.find(heading);
        EXPECT_NE(found, std::string::npos) << heading;
        EXPECT_GT(found, at) << heading << " comes out of the parser's order";
        at = found == std::string::npos ? at : found;
    }
    const std::size_t axis = wordN.find("\n### `" + Ascii(motionfile::KEYWORD_ENABLE_AXIS) + "`\n");
    const std::size_t pose = wordN.find("\n### `" + Ascii(motionfile::KEYWORD_POSE) + "`\n");
    EXPECT_NE(axis, std::string::npos);
    EXPECT_NE(pose, std::string::npos);
    EXPECT_LT(axis, pose);
    EXPECT_NE(Section(MotionFiles(), "The first line").find(Ascii(compile::FORMAT_KEYWORD)),
              std::string::npos);
}

// The worked examples are the example files, which the tool's tests check
// and compile; their line ends aside.
TEST(FormatReference, WorkedExamplesAreTheExampleFiles) {
    for (const char* example : {"examples/wave.txt", "examples/steps_wordn.txt"}) {
        std::string file = ReadSource(example);
        ASSERT_FALSE(file.empty()) << example;
        std::string text;
        for (char c : file) {
            if (c != '\r') {
                text += c;
            }
        }
        const std::string heading = std::string("### Worked example: `") + example + "`\n";
        const std::size_t start = MotionFiles().find(heading);
        ASSERT_NE(start, std::string::npos) << heading;
        const std::size_t open = MotionFiles().find("```text\n", start);
        ASSERT_NE(open, std::string::npos);
        EXPECT_EQ(MotionFiles().compare(open + 8, text.size() + 4, text + "```\n"), 0)
            << "the block to write:\n"
            << text;
    }
}

// The model's reference, held to the model: the motion made by hand is
// written as the text shown, and every field of a document is named.
const std::string& MotionModelDoc() {
    static const std::string doc = ReadSource("docs/motion-model.md");
    return doc;
}

std::string Block(const std::string& doc, const std::string& fence) {
    const std::size_t open = doc.find("```" + fence + "\n");
    const std::size_t close = doc.find("```", open + 4);
    return open == std::string::npos || close == std::string::npos
               ? ""
               : doc.substr(open + 4 + fence.size(), close - open - 4 - fence.size());
}

TEST(ModelReference, TheMotionMadeByHandWritesTheTextShown) {
    Motion motion;
    std::string error;
    ASSERT_TRUE(MotionFromJson(Block(MotionModelDoc(), "json"), motion, error)) << error;
    const MotionText text = RenderMotionText(motion, TextEncoding::Ansi);
    ASSERT_FALSE(text.refusal.Refused()) << RefusalText(text.refusal);
    std::string written(text.bytes.begin(), text.bytes.end());
    std::erase(written, '\r');
    EXPECT_EQ(written, Block(MotionModelDoc(), "text"));
}

TEST(ModelReference, NamesEveryFieldOfTheDocument) {
    // The examples hold a node of every kind, in both formats.
    std::vector<std::string> fields;
    for (const char* example : {"examples/wave.txt", "examples/steps_wordn.txt"}) {
        const MotionRead read =
            ReadMotion((std::filesystem::path(KOLTRA2_SOURCE_DIR) / example).u16string());
        ASSERT_EQ(read.result, KOLTRA2_OK);
        const std::string json = MotionToJson(read.motion);
        for (std::size_t at = json.find('"'); at != std::string::npos;
             at = json.find('"', json.find('"', at + 1) + 1)) {
            const std::size_t end = json.find('"', at + 1);
            if (json.compare(end, 2, "\":") == 0) {
                fields.push_back(json.substr(at + 1, end - at - 1));
            }
        }
    }
    ASSERT_FALSE(fields.empty());
    for (const std::string& field : fields) {
        EXPECT_NE(MotionModelDoc().find("`" + field + "`"), std::string::npos) << field;
    }
}

TEST(FormatReference, LinksTheTroubleshootingPage) {
    EXPECT_NE(MotionFiles().find("(troubleshooting.md)"), std::string::npos);
    EXPECT_FALSE(ReadSource("docs/troubleshooting.md").empty());
}

}  // namespace
}  // namespace koltra2::motion
