// A motion file as the motion panel shows it: drawn as 'koltra2 show'
// draws it, its findings on their nodes, and a revision that follows its
// bytes.
#include "motion_document.h"

#include <gtest/gtest.h>

#include <string>

#include "offline.h"
#include "support/temp_files.h"

namespace koltra2::serve {
namespace {

constexpr std::size_t FINDINGS_KEPT = motion::FINDINGS_KEPT_OF_A_CODE;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(MotionDocument, DrawsTheGraphAndTheTimelineAsShowDoes) {
    const std::string file = std::string(KOLTRA2_SOURCE_DIR) + "/examples/wave.txt";
    const cli::Json document = MotionDocument(file, file);
    EXPECT_EQ(document["verdict"], "KOLTRA2_OK: the library loads it");
    EXPECT_EQ(document["format"], "POSEDEF_V1R4");
    EXPECT_EQ(document["summary"]["nodes"], 11);
    EXPECT_EQ(document["summary"]["transfers"], 3);
    const std::string graph = document["graph"];
    EXPECT_EQ(Count(graph, "<g class=\"node "), 11u) << graph.substr(0, 400);
    const std::string timeline = document["timeline"];
    EXPECT_EQ(Count(timeline, "class=\"axis-line\""), 8u);
    // The editor's model, and the revision of the bytes it came from.
    const cli::Json& model = document["model"];
    EXPECT_EQ(model["schema"], 1);
    EXPECT_EQ(model["nodes"].size(), 11u);
    EXPECT_EQ(model["nodes"][2]["axisValues"][2], 0x0C00);
    EXPECT_EQ(document["revision"], FileRevision(file));
    EXPECT_EQ(document["revision"], model["fileStamp"]["digest"]);
}

TEST(MotionDocument, PutsTheFindingsOnTheirNodesInLineOrder) {
    const std::string file =
        std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/check/short_value_list.txt";
    const cli::Json document = MotionDocument(file, file);
    ASSERT_FALSE(document["findings"].empty());
    std::int64_t line = 0;
    for (const cli::Json& finding : document["findings"]) {
        EXPECT_FALSE(finding["line"].is_null());
        EXPECT_GE(finding["line"].get<std::int64_t>(), line);
        line = finding["line"];
    }
    EXPECT_EQ(document["findings"][0]["code"], "short-value-list");
    EXPECT_FALSE(document["findings"][0]["node"].is_null());
}

// A file of a finding on every line: the document, and the model in it,
// hold the first few of the code and the one that counts the rest, which
// the page shows as it shows any finding.
TEST(MotionDocument, CountsTheFindingsOfACodePastTheFirstFew) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n";
    for (int k = 0; k < 5000; ++k) {
        text += "# note\r\n";
    }
    text +=
        "_MOTION_INFO:[[s]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
        "_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\r\n_POSE:[30][0x0800][[p]][00]\r\n";
    testing::TempDir temp;
    const std::string file = temp.Write("notes.txt", testing::BytesOf(text)).string();
    const cli::Json document = MotionDocument(file, file);
    for (const cli::Json* findings : {&document["findings"], &document["model"]["findings"]}) {
        ASSERT_EQ(findings->size(), FINDINGS_KEPT + 1);
        EXPECT_FALSE(findings->at(FINDINGS_KEPT - 1).contains("more"));
        EXPECT_EQ(findings->back()["more"], 5000 - FINDINGS_KEPT);
        EXPECT_EQ(findings->back()["code"], "no-keyword");
    }
}

TEST(MotionDocument, GivesTheModelOfAFileTheLibraryRefusesToMendIt) {
    const std::string file =
        std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/check/wordn_link_no_node.txt";
    const cli::Json document = MotionDocument(file, file);
    ASSERT_TRUE(document["model"].is_object());
    EXPECT_EQ(document["model"]["verdict"]["result"], "KOLTRA2_ERR_FORMAT");
    EXPECT_EQ(document["model"]["nodes"][0]["nextIndex"], 7);
    EXPECT_EQ(document["revision"], FileRevision(file));
}

TEST(MotionDocument, ItsRevisionFollowsTheBytes) {
    testing::TempDir temp;
    const auto file = temp.Write("a.txt", testing::BytesOf("_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n"));
    const std::string first = FileRevision(file);
    temp.Write("a.txt", testing::BytesOf("_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n"));
    EXPECT_EQ(FileRevision(file), first);
    temp.Write("a.txt", testing::BytesOf("_MOTION_FORMAT:[POSEDEF_WORD_N]\n\n"));
    EXPECT_NE(FileRevision(file), first);
    temp.Write("a.txt", testing::BytesOf("_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n "));
    EXPECT_NE(FileRevision(file), first);
    EXPECT_EQ(FileRevision(temp.Path("none.txt")), "");
}

}  // namespace
}  // namespace koltra2::serve
