// koltra2 show, graph and plot, run as a user runs them. What the page looks
// like in a browser and how dot reads the graph are tested in tests/render/.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The page of a motion file, written to a temporary folder.
std::string PageOf(const std::string& relative) {
    const std::string page = TempDir() + "/page.html";
    const ToolRun run = RunTool({"show", relative, "-o", page});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadText(page);
}

// The hover text of node `position` on a page; empty when there is no such node.
std::string NodeTitle(const std::string& page, int position) {
    const std::regex node("<g class=\"[^\"]*\" id=\"node-" + std::to_string(position) +
                          "\"[^>]*><title>([^<]*)</title>");
    std::smatch found;
    return std::regex_search(page, found, node) ? found[1].str() : "";
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Show, WritesThePageBesideTheFileAndPrintsItsPath) {
    const std::string file = TempDir() + "/wave.txt";
    WriteBytes(file, ReadBytes(SourcePath("examples/wave.txt")));
    const ToolRun run = RunTool({"show", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, file + ".html\n");
    EXPECT_EQ(run.err, "");
    const std::string page = ReadText(file + ".html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
    // The page may fetch nothing, and names nothing to fetch.
    EXPECT_NE(page.find("content=\"default-src 'none';"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(Count(page, "<g class=\"node"), 11U);
}

TEST(Show, DashWritesThePageToStandardOutput) {
    const ToolRun run = RunTool({"show", "examples/steps_wordn.txt", "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_EQ(Count(run.out, "<g class=\"node"), 4U);
    EXPECT_FALSE(std::filesystem::exists(SourcePath("examples/steps_wordn.txt.html")));
}

// What the page says of one node on hover: the library's placement of the
// start node, the findings on the lines that made the node, the board's
// time byte where it is not the file's pose time.
struct NodeSays {
    const char* file;
    int node;
    const char* words;
    bool present;
};

void PrintTo(const NodeSays& row, std::ostream* out) {
    *out << row.file << ", node " << row.node << (row.present ? " says " : " does not say ")
         << row.words;
}

class ShowNode : public ::testing::TestWithParam<NodeSays> {};

TEST_P(ShowNode, SaysWhatTheLibraryMadeOfIt) {
    const NodeSays& row = GetParam();
    const std::string title = NodeTitle(PageOf(row.file), row.node);
    ASSERT_FALSE(title.empty()) << "no node " << row.node;
    EXPECT_EQ(title.find(row.words) != std::string::npos, row.present) << title;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ShowNode,
    ::testing::Values(
        // The library adds a start node in front: the file's nodes and their
        // findings stand one place further on.
        NodeSays{"tests/data/show/default_start.txt", 0, "the start node the library adds", true},
        NodeSays{"tests/data/show/default_start.txt", 1, "line 3, the file&#39;s node 0", true},
        NodeSays{"tests/data/show/default_start.txt", 1,
                 "warning wide-pose-time (line 4): _POSE: the pose time 300", true},
        NodeSays{"tests/data/show/default_start.txt", 2, "warning wide-pose-time (line 6)", true},
        NodeSays{"tests/data/show/default_start.txt", 1, "time 300, the board&#39;s time byte 44",
                 true},
        NodeSays{"examples/wave.txt", 2, "time byte", false},
        // The start node's contents moved to the head, the head's to its
        // place: the finding on the start line goes with them.
        NodeSays{"examples/start_not_first.txt", 0, "moved to the head", true},
        NodeSays{"examples/start_not_first.txt", 0, "line 5, the file&#39;s node 1", true},
        NodeSays{"examples/start_not_first.txt", 1, "line 3, the file&#39;s node 0", true},
        NodeSays{"examples/start_not_first.txt", 0,
                 "warning start-not-first (line 6): the start node is", true},
        NodeSays{"examples/start_not_first.txt", 1, "moved here", true},
        NodeSays{"examples/start_not_first.txt", 1, "warning unreachable (line 3)", true},
        NodeSays{"examples/start_not_first.txt", 1, "no link from the start node", true},
        // A refused file still shows its nodes; a line that makes no node
        // puts its finding on none.
        NodeSays{"tests/data/show/refused_wordn.txt", 1,
                 "error link-no-node (line 4): _POSE: pose 1&#39;s "
                 "nextIndex 9 names no pose",
                 true},
        NodeSays{"tests/data/show/refused_wordn.txt", 2, "line 5", false}));

TEST(Show, EscapesWhatComesFromTheFile) {
    const std::string page = PageOf("tests/data/show/hostile_name.txt");
    EXPECT_EQ(page.find("<script>window.pageErrors.push(\"a name ran"), std::string::npos);
    EXPECT_NE(page.find("&lt;/title&gt;&lt;script&gt;window.pageErrors.push(&quot;a name ran"),
              std::string::npos);
    EXPECT_NE(page.find("say &quot;hi&quot; \\N"), std::string::npos);
    // '&' too: left as it is, a name holding "&lt;" would show as "<".
    EXPECT_NE(page.find("&lt;/script&gt; &amp; &quot;q&quot;"), std::string::npos);
}

TEST(Show, ARefusedFileIsShownAndSaidSo) {
    const std::string page = TempDir() + "/refused.html";
    const ToolRun run = RunTool({"show", "tests/data/show/refused_wordn.txt", "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, page + "\n");
    EXPECT_EQ(run.err,
              "koltra2: show tests/data/show/refused_wordn.txt: the library would refuse it "
              "(KOLTRA2_ERR_FORMAT): line 4: pose 1's nextIndex 9 names no pose (the poses are 0 "
              "to 2)\n");
    const std::string text = ReadText(page);
    EXPECT_EQ(Count(text, "<g class=\"node"), 3U);
    // The finding of the line without a keyword is in the page's list.
    EXPECT_NE(
        text.find("<td>5</td><td></td><td>warning</td><td class=\"code\">no-keyword</td><td>the "
                  "line holds no keyword"),
        std::string::npos);
}

TEST(Show, StandardInputsPageGoesToStandardOutput) {
    const ToolRun run = RunToolWithInput(ReadText(SourcePath("examples/wave.txt")), {"show", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_EQ(Count(run.out, "<g class=\"node"), 11U);
}

TEST(Show, AFileThatCannotBeOpenedWritesNothing) {
    const std::string missing = TempDir() + "/missing.txt";
    for (const char* command : {"show", "graph", "plot"}) {
        const ToolRun run = RunTool({command, missing});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, std::string("koltra2: ") + command + " " + missing +
                               ": the file cannot be opened: there is no such file\n");
    }
    EXPECT_FALSE(std::filesystem::exists(missing + ".html"));
}

TEST(Show, CommandLinesItCannotUnderstand) {
    const std::string wave = "examples/wave.txt";
    const std::vector<std::vector<std::string>> lines = {
        {"show"},
        {"show", wave, wave},
        {"show", "--csv", wave},
        {"show", wave, "-o"},
        {"graph"},
        {"graph", wave, "-x"},
        {"plot"},
        {"plot", wave, "--svg"},
        {"plot", wave, wave},
        // JSON goes to stdout, where neither a page nor CSV may go beside it.
        {"show", "--json", "-o", "-", wave},
        {"plot", "--csv", "--json", wave},
        {"graph", "--json", "-o", "x.dot", wave}};
    for (const std::vector<std::string>& line : lines) {
        const ToolRun run = RunTool(line);
        EXPECT_EQ(run.status, 64) << line.size() << " words: " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Graph, WritesDotToStandardOutput) {
    const ToolRun run = RunTool({"graph", "examples/steps_wordn.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("digraph motion {\n", 0), 0U);
    EXPECT_NE(run.out.find("    n2 -> n1 [class=\"jump loop\""), std::string::npos);
    EXPECT_EQ(Count(run.out, " -> "), 4U);
}

// The links drawn are those the compiler follows, to their node or, for a
// position that names none, to a marker; an end mark is no link, nor is the
// next of a start node the library adds to a file of no nodes.
TEST(Graph, DrawsTheLinksTheCompilerFollows) {
    struct Row {
        const char* what;
        std::string lines;  // after the format line
        bool wordN;
        std::size_t links;
        std::size_t markers;
    };
    const std::string info = "_MOTION_INFO:[[n]][0][0][0][0]";
    const Row rows[] = {
        {"no nodes", "_ENABLE_AXIS:[1]\n", false, 0, 0},
        {"an end node whatever its next",
         info + "[1][-1]\n_STARTMOT:\n" + info + "[5][3]\n_ENDMOT:\n", false, 1, 0},
        {"a condition without a jump, then one whose jump names no node",
         info + "[1][-1]\n_STARTMOT:\n" + info + "[2][-1]\n_MIF:[1][2][3]\n" + info +
             "[-1][7]\n_MIF:[1][2][3]\n",
         false, 2, 1},
        {"a pose's next names no node", info + "[4][-1]\n_STARTMOT:\n", false, 0, 1},
        {"the last pose's next is the end", "_POSE:[1][0x0001][1][-1]\n_POSE:[1][0x0001][2][0]\n",
         true, 2, 0},
        {"a next and a jump that name no pose", "_POSE:[1][0x0001][9][4]\n", true, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string file = TempDir() + "/links.txt";
        WriteText(file, std::string("_MOTION_FORMAT:[") +
                            (row.wordN ? "POSEDEF_WORD_N" : "POSEDEF_V1R4") + "]\n" + row.lines);
        const ToolRun run = RunTool({"graph", file});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.out, " -> n"), row.links) << run.out;
        EXPECT_EQ(Count(run.out, " -> missing"), row.markers) << run.out;
    }
}

// --json: the same facts as one document on stdout, the page still a file.
TEST(Show, JsonDocumentsSayWhatEachCommandShows) {
    const std::string page = TempDir() + "/page.html";
    ToolRun run = RunTool({"show", "--json", "-o", page, "tests/data/show/refused_wordn.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"result\": {\n    \"name\": \"KOLTRA2_ERR_FORMAT\""),
              std::string::npos)
        << run.out;
    // A Windows path's backslashes stand doubled in JSON.
    const std::string quoted = std::regex_replace(page, std::regex(R"(\\)"), R"(\\)");
    EXPECT_NE(run.out.find("\"page\": \"" + quoted + "\""), std::string::npos) << run.out;
    EXPECT_EQ(Count(ReadText(page), "<g class=\"node"), 3U);

    run = RunTool({"graph", "--json", "tests/data/show/refused_wordn.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "\"position\":"), 3U);
    // The link that names no node has no target.
    EXPECT_NE(run.out.find("\"from\": 1,\n      \"to\": null,\n      \"index\": 9"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"code\": \"link-no-node\""), std::string::npos);

    run = RunTool({"plot", "--json", "tests/data/show/self_loop.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"loopsBackTo\": 1"), std::string::npos) << run.out;
    EXPECT_EQ(Count(run.out, "\"time\": 50"), 1U);
}

// The CSV of a motion: a row per pose met along the next links, the pose
// times summed as the file gives them, each enabled axis's value.
struct Plotted {
    const char* file;
    const char* csv;
};

void PrintTo(const Plotted& row, std::ostream* out) {
    *out << row.file;
}

class Plot : public ::testing::TestWithParam<Plotted> {};

TEST_P(Plot, RowsAreThePosesValuesAlongThePath) {
    const ToolRun run = RunTool({"plot", GetParam().file, "--csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, GetParam().csv);
}

INSTANTIATE_TEST_SUITE_P(
    Motions, Plot,
    ::testing::Values(
        // Control steps between the poses; the loop and the condition are the board's.
        Plotted{"examples/wave.txt",
                "time,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\n"
                "40,2048,2048,3072,2048,2048,2048,2048,2048\n"
                "60,2048,2048,3072,2560,2048,2048,2048,2048\n"
                "80,2048,2048,3072,1536,2048,2048,2048,2048\n"
                "140,2048,2048,2048,2048,2048,2048,2048,2048\n"},
        // UTF-16; the last pose's next leads back to the first, which ends the walk.
        Plotted{"examples/sway_wordn_utf16.txt",
                "time,axis0,axis1,axis2,axis3\n"
                "35,1792,2304,2048,2048\n"
                "70,2304,1792,2048,2048\n"
                "105,2048,2048,2048,2048\n"},
        Plotted{"tests/data/show/self_loop.txt", "time,axis0,axis1\n50,2304,1792\n"},
        // A next link back to node 1 after a jump to node 0.
        Plotted{"tests/data/show/jump_back_wordn.txt",
                "time,axis0,axis1,axis2\n10,256,512,768\n30,272,528,784\n60,288,544,800\n"
                "100,304,560,816\n"},
        // The file's pose times, not the board's time bytes (44).
        Plotted{"tests/data/show/default_start.txt",
                "time,axis0,axis1\n300,2560,2048\n"
                "600,1536,2048\n"},
        // The moved start node leads to itself: no pose lies on the path.
        Plotted{"examples/start_not_first.txt", "time,axis0,axis1\n"},
        Plotted{"tests/data/show/no_poses.txt", "time\n"},
        // The first pose gives one value under an axis count of 1; the
        // second, under 3, gives three.
        Plotted{"tests/data/show/axis_count_grows.txt",
                "time,axis0,axis1,axis2\n10,256,0,0\n30,1024,1280,1536\n"},
        // An axis profile beside it: the axes by name, and the board's time
        // bytes in its seconds.
        Plotted{"tests/data/profile/arm/within.txt",
                "time,seconds,base,elbow,grip\n30,0.3,1024,3584,1000\n60,0.6,3072,512,0\n"}));

// The page names the axes of the profile beside the file, and says how long
// the path takes on the board.
TEST(Show, NamesTheAxesOfTheProfileAndTellsSeconds) {
    const std::string page = TempDir() + "/within.html";
    const ToolRun run = RunTool({"show", "tests/data/profile/arm/within.txt", "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadText(page);
    EXPECT_NE(html.find("</span>axis 1 elbow</button>"), std::string::npos);
    EXPECT_NE(html.find("the path takes 0.6 s."), std::string::npos);
    EXPECT_NE(html.find("axis 0 (base): 1024 (0x0400, -90.02 deg)"), std::string::npos);
}

TEST(Plot, WritesTheFileNamedByO) {
    const std::string csv = TempDir() + "/steps.csv";
    const ToolRun run = RunTool({"plot", "examples/steps_wordn.txt", "--csv", "-o", csv});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadText(csv),
              "time,axis0,axis1,axis2,axis3,axis4,axis5\n30,2048,2048,2048,2048,2048,2048\n"
              "55,2304,1792,2048,2048,2048,2048\n80,1792,2304,2048,2048,2048,2048\n"
              "120,2048,2048,2048,2048,2048,2048\n");
}

}  // namespace
}  // namespace koltra2::clitest
