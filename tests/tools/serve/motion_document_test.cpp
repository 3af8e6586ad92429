// A motion file as the motion panel shows it, from one reading: the model
// with its findings on their nodes and its verdict, each once, and the view
// as data for the page to draw: the links as the compiler follows them, the
// nodes the start reaches, each pose's time byte, the timeline's path.
#include "motion_document.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "drawing.h"
#include "link/register_map.h"
#include "model/motion_json.h"
#include "support/temp_files.h"
#include "view/motion_view.h"

namespace koltra2::serve {
namespace {

// How many elements of the drawing, a tree of [name, attributes, child...],
// are named `name`.
std::size_t Count(const Json& drawn, const std::string& name) {
    if (!drawn.is_array() || drawn.empty() || !drawn[0].is_string()) {
        return 0;
    }
    std::size_t count = drawn[0] == name ? 1 : 0;
    for (std::size_t child = 1; child < drawn.size(); ++child) {
        count += Count(drawn[child], name);
    }
    return count;
}

Json DocumentOf(const std::string& relative) {
    const std::string file = std::string(KOLTRA2_SOURCE_DIR) + "/" + relative;
    return MotionDocument("shown.txt",
                          motion::ReadMotionBytes(koltra2::testing::ReadBytes(file), "shown.txt"));
}

TEST(MotionDocument, GivesTheModelOnceAndTheViewAsData) {
    const Json document = DocumentOf("examples/wave.txt");
    const Json& model = document["model"];
    EXPECT_EQ(document["file"], "shown.txt");
    EXPECT_EQ(model["schema"], 1);
    EXPECT_EQ(model["file"], "shown.txt");
    EXPECT_EQ(model["nodes"].size(), 11u);
    EXPECT_EQ(model["nodes"][2]["axisValues"][2], 0x0C00);
    EXPECT_EQ(model["verdict"]["result"], "KOLTRA2_OK");
    EXPECT_EQ(model["verdict"]["transfers"], 3);
    EXPECT_EQ(document["meaning"], "done");
    EXPECT_EQ(document["pauseFloorMs"], link::MotionPauseFloorMs(3));
    EXPECT_EQ(document["editable"], true);
    // Each fact once: no second verdict, no findings beside the model's,
    // no revision beside its stamp, no spelling of each value beside it.
    for (const char* twice : {"verdict", "result", "findings", "revision", "summary", "format"}) {
        EXPECT_FALSE(document.contains(twice)) << twice;
    }
    for (const Json& node : model["nodes"]) {
        EXPECT_FALSE(node.contains("axisText"));
    }
    ASSERT_TRUE(model["fileStamp"].is_object());

    const Json& view = document["view"];
    // Next links down the list; the loop of node 5 back to 3, the
    // condition of node 7 back to 2.
    Json links = Json::array();
    for (const Json& link : view["links"]) {
        links.push_back(link["kind"].get<std::string>() + " " +
                        std::to_string(link["from"].get<int>()) + " " +
                        std::to_string(link["to"].get<int>()));
    }
    EXPECT_EQ(links,
              (Json{"next 0 1", "next 1 2", "next 2 3", "next 3 4", "next 4 5", "next 5 6",
                    "loop 5 3", "next 6 7", "next 7 8", "condition 7 2", "next 8 9", "next 9 10"}));
    EXPECT_EQ(view["reachable"], Json(std::vector<bool>(11, true)));
    EXPECT_EQ(view["timeBytes"][2], 40);
    EXPECT_TRUE(view["timeBytes"][0].is_null());
    EXPECT_EQ(view["timeline"]["path"], (Json{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(view["timeline"]["points"][1], (Json{{"node", 3}, {"time", 60}}));
    EXPECT_TRUE(view["timeline"]["loopsBackTo"].is_null());
}

// A file of a finding on every line: the model in the document holds the
// first few of the code and the one that counts the rest, which the page
// shows as it shows any finding.
TEST(MotionDocument, CountsTheFindingsOfACodePastTheFirstFew) {
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n";
    for (int k = 0; k < 5000; ++k) {
        text += "# note\r\n";
    }
    text +=
        "_MOTION_INFO:[[s]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
        "_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\r\n_POSE:[30][0x0800][[p]][00]\r\n";
    const Json document = MotionDocument(
        "notes.txt", motion::ReadMotionBytes(koltra2::testing::BytesOf(text), "notes.txt"));
    const Json& findings = document["model"]["findings"];
    const std::size_t kept = motion::FINDINGS_KEPT_OF_A_CODE;
    ASSERT_EQ(findings.size(), kept + 1);
    EXPECT_FALSE(findings.at(kept - 1).contains("more"));
    EXPECT_EQ(findings.back()["more"], 5000 - kept);
    EXPECT_EQ(findings.back()["code"], "no-keyword");
}

TEST(MotionDocument, TellsTheViewOfAMotionTheLibraryRefuses) {
    // Pose 1's next link names no pose, and pose 2 is left unreached.
    const Json document = DocumentOf("tests/data/show/refused_wordn.txt");
    EXPECT_EQ(document["model"]["verdict"]["result"], "KOLTRA2_ERR_FORMAT");
    EXPECT_NE(document["meaning"].get<std::string>(), "done");
    const Json& view = document["view"];
    EXPECT_EQ(view["reachable"], (Json{true, true, false}));
    bool dangling = false;
    for (const Json& link : view["links"]) {
        dangling = dangling || (link["from"] == 1 && link["to"] == -1 && link["kind"] == "next");
    }
    EXPECT_TRUE(dangling) << view["links"];
    // The finding is the model's, on its node.
    bool onNode = false;
    for (const Json& finding : document["model"]["findings"]) {
        onNode = onNode || finding["node"] == 1;
    }
    EXPECT_TRUE(onNode) << document["model"]["findings"];
}

// A link of the editor's motion that names a node the motion does not have,
// before any check: drawn to none, never followed. Catches a view that
// takes the node's number as a position, reading past the nodes (the
// sanitizer's build sees it; others may crash).
struct LinkBeyond {
    const char* field;
    int node;
    std::int64_t names;
    const char* kind;
};

TEST(MotionDocument, DrawsALinkToANodeTheMotionHasNotToNone) {
    for (const LinkBeyond& row :
         {LinkBeyond{"next", 3, 99, "next"}, LinkBeyond{"next", 3, 11, "next"},
          LinkBeyond{"next", 9, -2, "next"}, LinkBeyond{"jump", 5, 11, "loop"},
          LinkBeyond{"jump", 7, 1000, "condition"}}) {
        const std::string file = std::string(KOLTRA2_SOURCE_DIR) + "/examples/wave.txt";
        motion::Motion motion =
            motion::ReadMotionBytes(koltra2::testing::ReadBytes(file), "wave.txt").motion;
        motion::Motion::Node& node = motion.nodes[static_cast<std::size_t>(row.node)];
        (std::string(row.field) == "next" ? node.next : node.jump) = row.names;
        const Json document = ModelDocument(motion);
        bool toNone = false;
        for (const Json& link : document["view"]["links"]) {
            EXPECT_LT(link["to"].get<int>(), 11) << link;
            toNone = toNone || (link["from"] == row.node && link["kind"] == row.kind &&
                                link["to"] == -1 && link["index"] == row.names);
        }
        EXPECT_TRUE(toNone) << row.field << " " << row.names << ": " << document["view"]["links"];
    }
}

TEST(MotionDocument, TellsTheBoardsTimeByteAndWhereThePathLoopsBack) {
    // Pose times of 300: the board's time byte is another number.
    const Json wide = DocumentOf("tests/data/show/default_start.txt");
    EXPECT_EQ(wide["model"]["nodes"][1]["poseTime"], 300);
    EXPECT_NE(wide["view"]["timeBytes"][1], 300);
    EXPECT_TRUE(wide["view"]["timeBytes"][1].is_number());
    const Json loop = DocumentOf("tests/data/show/self_loop.txt");
    EXPECT_EQ(loop["view"]["timeline"]["loopsBackTo"], 1);
    EXPECT_EQ(loop["view"]["timeline"]["path"], (Json{0, 1}));
}

TEST(MotionDocument, PutsTheFindingsOnTheirNodesInLineOrder) {
    const Json document = DocumentOf("tests/data/check/short_value_list.txt");
    const Json& findings = document["model"]["findings"];
    ASSERT_FALSE(findings.empty());
    std::int64_t line = 0;
    for (const Json& finding : findings) {
        EXPECT_FALSE(finding["line"].is_null());
        EXPECT_GE(finding["line"].get<std::int64_t>(), line);
        line = finding["line"];
        EXPECT_EQ(finding["file"], "shown.txt");
    }
    EXPECT_EQ(findings[0]["code"], "short-value-list");
    EXPECT_FALSE(findings[0]["node"].is_null());
}

TEST(MotionDocument, IsNotEditableWhereASaveWouldChangeWhatItDidNotShow) {
    // A name that is not UTF-8 reaches the page with U+FFFD in its place:
    // saved, it would be that character, not the file's bytes.
    const std::string text =
        "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n"
        "_MOTION_INFO:[[s\xE9t]][0][0][0][0][-1][-1]\r\n_STARTMOT:\r\n";
    const Json latin = MotionDocument(
        "latin.txt", motion::ReadMotionBytes(koltra2::testing::BytesOf(text), "latin.txt"));
    EXPECT_EQ(latin["editable"], true) << "8-bit text reads as its characters";
    motion::MotionRead odd = motion::ReadMotionBytes(koltra2::testing::BytesOf(text), "odd.txt");
    odd.motion.nodes[0].name = "s\xE9t";
    EXPECT_EQ(MotionDocument("odd.txt", std::move(odd))["editable"], false);
    // A file the library cannot open shows its verdict, and is not edited.
    const motion::MotionRead none = motion::ReadMotion(u"no such file.txt", "none.txt");
    const Json missing = MotionDocument("none.txt", none);
    EXPECT_EQ(missing["editable"], false);
    EXPECT_EQ(missing["model"]["verdict"]["result"], "KOLTRA2_ERR_FILE");
}

TEST(MotionDocument, OfA256NodeFileOf62AxesHoldsUnder300KilobytesBesideItsDrawing) {
    // As the benchmarks make it: the largest motion a V1R4 image holds.
    std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[62]\r\n";
    std::string values;
    for (int axis = 0; axis < 62; ++axis) {
        values += (axis == 0 ? "" : ",") + std::string("0x0800");
    }
    for (int node = 0; node < 256; ++node) {
        text += "_MOTION_INFO:[[n" + std::to_string(node) + "]][0][0][0][0][" +
                (node + 1 < 256 ? std::to_string(node + 1) : "-1") + "][-1]\r\n";
        text += node == 0 ? "_STARTMOT:\r\n" : "_POSE:[30][" + values + "][[x]][0]\r\n";
    }
    const Json document = MotionDocument(
        "big.txt", motion::ReadMotionBytes(koltra2::testing::BytesOf(text), "big.txt"));
    ASSERT_EQ(document["model"]["nodes"].size(), 256u);
    EXPECT_EQ(document["model"]["verdict"]["result"], "KOLTRA2_OK");
    // The drawing beside it is the page `koltra2 show` makes of it, but
    // for a marker at each of its 15,810 points; the rest stays lean.
    EXPECT_EQ(Count(document["drawing"]["timeline"], "circle"), 0u);
    EXPECT_EQ(Count(document["drawing"]["timeline"], "polyline"), 62u);
    EXPECT_LT(document["drawing"].dump().size(), 600u * 1000u);
    Json lean = document;
    lean.erase("drawing");
    EXPECT_LT(lean.dump().size(), 300u * 1000u);
}

// A marker at each point, with the words that name it, up to the count
// asked for; past it the lines alone, each pose's mark naming it.
TEST(MotionDocument, MarksEachPointOfTheTimelineUpToTheCountAsked) {
    const std::string file = std::string(KOLTRA2_SOURCE_DIR) + "/examples/wave.txt";
    const motion::MotionView view = motion::ViewOfMotion(
        motion::ReadMotionBytes(koltra2::testing::ReadBytes(file), "wave.txt").motion);
    const std::size_t points =
        view.timeline.points.size() * static_cast<std::size_t>(view.motion.enabledAxes);
    ASSERT_GT(points, 1u);
    EXPECT_EQ(Count(render::DrawnJson(render::TimelineDrawing(view)), "circle"), points);
    EXPECT_EQ(Count(render::DrawnJson(render::TimelineDrawing(view, 1, points)), "circle"), points);
    const Json lines = render::DrawnJson(render::TimelineDrawing(view, 1, points - 1));
    EXPECT_EQ(Count(lines, "circle"), 0u);
    EXPECT_EQ(Count(lines, "line"),
              Count(render::DrawnJson(render::TimelineDrawing(view)), "line"));
    EXPECT_NE(lines.dump().find("the lines alone"), std::string::npos);
    // The page's own drawing of a short motion keeps them all.
    EXPECT_EQ(Count(DocumentOf("examples/wave.txt")["drawing"]["timeline"], "circle"), points);
}

}  // namespace
}  // namespace koltra2::serve
