// --json, as a script reads it: stdout parsed whole as one JSON document,
// and its fields checked one by one for each command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {
namespace {

using Json = nlohmann::json;

// The whole of stdout as one document: anything before or after it fails.
Json Document(const ToolRun& run) {
    try {
        // parse() takes the string to its end, so a stray line after the closing brace throws just
        // as broken JSON does.
        return Json::parse(run.out);
    } catch (const Json::exception& error) {
        // ADD_FAILURE may stand in a function that returns a value, where FAIL() would not
        // compile. The test is marked as failed, with the text that could not be parsed, and the
        // caller gets a null value.
        ADD_FAILURE() << "stdout is not one JSON document (" << error.what() << "):\n" << run.out;
        return Json();
    }
}

// A braced list whose elements are all pairs beginning with a string becomes a JSON object, so
// this is {"name": ..., "code": ...} and not an array of arrays.
Json Result(const std::string& name, int code) {
    return {{"name", name}, {"code", code}};
}

TEST(JsonBoardRun, GivesEachCommandItsResultAndValue) {
    // One line holds ten commands, run in order on one board, so later ones see what earlier ones
    // did: status finds the motion of play still running, and get reads what set wrote.
    const ToolRun run = RunTool({"--json",   "load", "examples/wave.txt",
                                 "play",     "1",    "status",
                                 "set",      "10",   "-5",
                                 "get",      "10",   "info",
                                 "servo",    "on",   "stop",
                                 "cancel",   "wait", "--board-dump",
                                 "0x200814", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The board's line stays on stderr, and nothing joins it.
    EXPECT_EQ(run.board.rfind("board: simulated (", 0), 0U);
    // The runner hands over the board's line in run.board, apart from err, so err is empty when
    // the tool said nothing else.
    EXPECT_EQ(run.err, "");
    const Json document = Document(run);

    EXPECT_EQ(document["board"]["simulated"], true);
    EXPECT_TRUE(SameFile(document["board"]["library"].get<std::string>(), SimulatedBoardLibrary()))
        << document["board"];
    const Json& commands = document["commands"];
    // The ten are load, play, status, set, get, info, servo, stop, cancel and wait. --board-dump
    // is an option, so it has no entry here and its bytes come under "dumps".
    ASSERT_EQ(commands.size(), 10U) << commands;
    // Whole entries are compared, so a field too many fails as well as a missing one: load has
    // findings, play below has none.
    EXPECT_EQ(commands[0], Json({{"command", "load"},
                                 {"arguments", {"examples/wave.txt"}},
                                 {"result", Result("KOLTRA2_OK", 0)},
                                 {"findings", Json::array()}}));
    EXPECT_EQ(
        commands[1],
        Json({{"command", "play"}, {"arguments", {"1"}}, {"result", Result("KOLTRA2_OK", 0)}}));
    // The status is an answer: BUSY while the motion runs.
    EXPECT_EQ(commands[2], Json({{"command", "status"},
                                 {"arguments", Json::array()},
                                 {"result", Result("KOLTRA2_BUSY", 4)}}));
    // Arguments stay the strings of the command line, "10" and "-5", while the value that get
    // gives below is the number -5.
    EXPECT_EQ(commands[3], Json({{"command", "set"},
                                 {"arguments", {"10", "-5"}},
                                 {"result", Result("KOLTRA2_OK", 0)}}));
    EXPECT_EQ(commands[4], Json({{"command", "get"},
                                 {"arguments", {"10"}},
                                 {"result", Result("KOLTRA2_OK", 0)},
                                 {"value", -5}}));
    // info makes no call: no result, and what it tells as its value.
    const Json& info = commands[5];
    EXPECT_EQ(info["command"], "info");
    EXPECT_EQ(info["result"], nullptr);
    EXPECT_EQ(info["value"]["simulated"], true);
    EXPECT_EQ(info["value"]["sdkVersion"], KOLTRA2_VERSION);
    EXPECT_TRUE(SameFile(info["value"]["sdkLibrary"].get<std::string>(), KOLTRA2_SDK_LIBRARY));
    // Both paths come from the same document, so they can be compared as plain text.
    EXPECT_EQ(info["value"]["boardLibrary"], document["board"]["library"]);
    // The calls without a value: their result alone.
    const char* const PLAIN[][2] = {{"servo", "on"}, {"stop", ""}, {"cancel", ""}, {"wait", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        // A command without a second word must give an empty array, not an array that holds an
        // empty string.
        const Json arguments = *PLAIN[i][1] == '\0' ? Json::array() : Json::array({PLAIN[i][1]});
        // The entries 0 to 5 were checked above, so these four are 6 to 9.
        EXPECT_EQ(commands[6 + i], Json({{"command", PLAIN[i][0]},
                                         {"arguments", arguments},
                                         {"result", Result("KOLTRA2_OK", 0)}}));
    }

    // These two bytes are the -5 that set put in variable 10: in 16 bits -5 is 0xFFFB, and with
    // the low byte first that reads FB FF.
    EXPECT_EQ(document["dumps"],
              Json::array({{{"address", 0x200814}, {"length", 2}, {"bytes", "FBFF"}}}));
    EXPECT_EQ(document["status"], 0);
}

// The failed command is the last entry, with its result and the reason
// stderr gives too; the commands after it do not run.
TEST(JsonBoardRun, EndsWithTheFailureAndItsReason) {
    // --fail-write 1 makes the write of set fail, and status stands after it to show that the run
    // stops there.
    ToolRun run = RunTool({"--json", "--fail-write", "1", "set", "4", "2", "status"});
    EXPECT_EQ(run.status, 1);
    Json document = Document(run);
    const std::string reason = "KOLTRA2_ERR_COMM: the write transfer of variable 4 failed";
    EXPECT_EQ(document["commands"], Json::array({{{"command", "set"},
                                                  {"arguments", {"4", "2"}},
                                                  {"result", Result("KOLTRA2_ERR_COMM", 3)},
                                                  {"reason", reason}}}));
    EXPECT_EQ(document["status"], 1);
    // The reason is the same string in both places; stderr puts the tool and the command with its
    // arguments before it.
    EXPECT_EQ(run.err, "koltra2: set 4 2: " + reason + "\n");

    // get has no result code of its own: the tool names what it can tell.
    run = RunTool({"--json", "get", "256"});
    EXPECT_EQ(run.status, 1);
    document = Document(run);
    ASSERT_EQ(document["commands"].size(), 1U);
    EXPECT_EQ(document["commands"][0]["result"], Result("KOLTRA2_ERR_RANGE", 5));
    // A failed get still carries a value, 0, so a script has to look at the result before it uses
    // the number.
    EXPECT_EQ(document["commands"][0]["value"], 0);

    // Even when the board cannot be opened, the command has its entry, with the same result as a
    // failed transfer.
    run = RunTool({"--json", "--fail-open", "get", "3"});
    document = Document(run);
    EXPECT_EQ(document["commands"][0]["result"], Result("KOLTRA2_ERR_COMM", 3));
}

// A load's entry holds the checker's findings; one refused by --strict has
// no result, since nothing was called.
TEST(JsonBoardRun, LoadCarriesItsFindings) {
    const std::string file = "tests/data/load/decimal_positions.txt";
    const ToolRun check = RunTool({"check", "--json", file});
    // The value is copied out, because the document is a temporary that ends with this statement;
    // a reference to its findings would dangle.
    const Json findings = Document(check)["files"][0]["findings"];
    // Without this, the comparisons below would pass on two empty arrays and prove nothing.
    ASSERT_FALSE(findings.empty());

    ToolRun run = RunTool({"--json", "load", file});
    // Warnings do not stop a load unless --strict is given: the same file ends with 0 here and
    // with 1 below.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Document(run)["commands"][0]["findings"], findings);
    EXPECT_NE(run.err, "");  // the warnings, on stderr still

    // --quiet takes nothing from the document: the findings must still equal those of check.
    run = RunTool({"--json", "--strict", "--quiet", "load", file});
    EXPECT_EQ(run.status, 1);
    const Json load = Document(run)["commands"][0];
    EXPECT_EQ(load["result"], nullptr);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // reason begins with these words.
    EXPECT_EQ(load["reason"].get<std::string>().rfind("--strict: nothing was sent: ", 0), 0U)
        << load["reason"];
    EXPECT_EQ(load["findings"], findings);
}

TEST(JsonCheck, ListsEveryFileWithItsFindings) {
    const std::string clean = "examples/wave.txt";
    const std::string warned = "tests/data/load/decimal_positions.txt";
    const std::string refused = "tests/data/check/wordn_link_no_node.txt";
    // One file for each outcome, with the statuses 0, 1 and 2. The run as a whole ends with 2, the
    // highest of them.
    const ToolRun run = RunTool({"check", "--json", clean, warned, refused});
    EXPECT_EQ(run.status, 2);
    // The document says all of it.
    EXPECT_EQ(run.err, "");
    const Json document = Document(run);
    EXPECT_EQ(document["status"], 2);
    const Json& files = document["files"];
    ASSERT_EQ(files.size(), 3U) << document;
    EXPECT_EQ(files[0], Json({{"file", clean},
                              {"result", Result("KOLTRA2_OK", 0)},
                              {"status", 0},
                              {"findings", Json::array()}}));
    // The result is what the library answers, the status what the checker makes of the file: with
    // warnings alone the library still says OK while the status is 1.
    EXPECT_EQ(files[1]["result"], Result("KOLTRA2_OK", 0));
    EXPECT_EQ(files[1]["status"], 1);
    EXPECT_EQ(files[2]["result"], Result("KOLTRA2_ERR_FORMAT", 2));
    EXPECT_EQ(files[2]["status"], 2);

    // Each finding says in fields what the text says in its line.
    for (const std::size_t i : {1, 2}) {
        const std::string file = files[i]["file"];
        // The file is checked again by itself, without --json, to get the text form. There must be
        // as many lines as findings, so no summary line may join them.
        const std::vector<std::string> lines = Lines(RunTool({"check", file}).out);
        const Json& findings = files[i]["findings"];
        // An ASSERT, since the loop indexes the findings by the number of the line.
        ASSERT_EQ(findings.size(), lines.size()) << file;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Json& finding = findings[k];
            EXPECT_EQ(finding["file"], file);
            // The line is put together again from the fields, as in
            // "tests/data/check/wordn_link_no_node.txt:3: error: " and the message. get<int>()
            // would throw on a null line, so this form suits findings that have one.
            EXPECT_EQ(lines[k], file + ":" + std::to_string(finding["line"].get<int>()) + ": " +
                                    finding["severity"].get<std::string>() + ": " +
                                    finding["message"].get<std::string>());
            // The code has no place in the text line, so there is nothing to compare it with and
            // it need only be there.
            EXPECT_FALSE(finding["code"].get<std::string>().empty()) << finding;
        }
    }
    EXPECT_EQ(files[2]["findings"][0]["severity"], "error");
    EXPECT_EQ(files[2]["findings"][0]["line"], 3);
    EXPECT_EQ(files[2]["findings"][0]["code"], "link-no-node");
}

// --json may stand first, as on a board run's line.
TEST(JsonCheck, MayComeBeforeTheCommand) {
    const ToolRun first = RunTool({"--json", "check", "examples/start_not_first.txt"});
    const ToolRun after = RunTool({"check", "--json", "examples/start_not_first.txt"});
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, after.out);
    // The second finding is meant: the file has another before it, and the order of the findings
    // is part of what is tested.
    EXPECT_EQ(Document(first)["files"][0]["findings"][1]["code"], "start-not-first");
}

// The file as a whole has no line: null, not 0.
TEST(JsonCheck, AFileThatCannotBeOpenedHasNoLine) {
    // A missing file is reported as a finding in the document, with the same status 2 as a file
    // that the library refuses.
    const ToolRun run = RunTool({"check", "--json", "tests/data/tool/missing.txt"});
    EXPECT_EQ(run.status, 2);
    const Json finding = Document(run)["files"][0]["findings"][0];
    EXPECT_EQ(finding["line"], nullptr);
    EXPECT_EQ(finding["severity"], "error");
}

TEST(JsonCompile, DecodesTheWorkedExample) {
    const std::string file = "tests/data/tool/worked_v1r4.txt";
    const ToolRun run = RunTool({"compile", "--json", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Json document = Document(run);
    EXPECT_EQ(document["file"], file);
    EXPECT_EQ(document["result"], Result("KOLTRA2_OK", 0));
    // Null because no -o was given: the file is compiled and described, but no image is written.
    EXPECT_EQ(document["output"], nullptr);
    EXPECT_EQ(document["format"], "POSEDEF_V1R4");
    EXPECT_EQ(document["nodes"], 5);
    EXPECT_EQ(document["imageLength"], 148);
    EXPECT_EQ(document["transfers"], 1);
    EXPECT_EQ(document["streamLength"], 18);
    EXPECT_EQ(document["problems"], Json::array());
    EXPECT_EQ(document["status"], 0);

    const Json& instructions = document["instructions"];
    // Five nodes and five instructions, but not one for one: nodes 0 and 1 together make the first
    // instruction, and the last belongs to no node.
    ASSERT_EQ(instructions.size(), 5U) << instructions;
    // The operands can be read from the bytes: 1E is the time 30, and 12 1A 20, low byte first, is
    // the address 0x201A12.
    EXPECT_EQ(instructions[0], Json({{"offset", 0},
                                     {"bytes", "1E121A20"},
                                     {"kind", "PoseEntry"},
                                     {"operands", {{"time", 30}, {"poseAddress", 0x201A12}}},
                                     {"target", nullptr},
                                     {"finalEndMark", false},
                                     {"nodes", {0, 1}}}));
    // It begins at 4, after the four bytes of the pose entry. Of its own bytes, 01 is the
    // operation, 0A is variable 10 and FFFF is -1 as a signed 16-bit value.
    EXPECT_EQ(instructions[1],
              Json({{"offset", 4},
                    {"bytes", "FB010AFFFF"},
                    {"kind", "OpVarCon"},
                    {"operands", {{"operation", 1}, {"leftVar", 10}, {"rightConst", -1}}},
                    {"target", nullptr},
                    {"finalEndMark", false},
                    {"nodes", {2}}}));
    EXPECT_EQ(instructions[2]["kind"], "OpMif");
    EXPECT_EQ(instructions[2]["operands"], Json({{"mifArg1", 10}, {"mifArg2", 2}, {"mifArg3", 5}}));
    // The jump counts from the end of its instruction. OpMif begins at 9, after 4 and 5 bytes, and
    // takes 7, so it ends at 16, and 16 - 16 = 0 is the pose entry, whose nodes are named again
    // here.
    EXPECT_EQ(instructions[2]["target"],
              Json({{"relative", -16}, {"offset", 0}, {"nodes", {0, 1}}}));
    EXPECT_EQ(instructions[3]["kind"], "OpEnd");
    // The stream ends in two end instructions: this one comes from node 4, the next one from no
    // node, and finalEndMark tells them apart.
    EXPECT_EQ(instructions[3]["finalEndMark"], false);
    EXPECT_EQ(instructions[3]["nodes"], Json({4}));
    EXPECT_EQ(instructions[4]["finalEndMark"], true);
    EXPECT_EQ(instructions[4]["nodes"], Json::array());

    const Json& blocks = document["poseBlocks"];
    ASSERT_EQ(blocks.size(), 1U);
    const Json& block = blocks[0];
    // The same as streamLength, 18: the block begins where the instructions end.
    EXPECT_EQ(block["offset"], 18);
    // The 62 axis values leave two words over. A WORD_N block, in the next test, has 62 words and
    // no flags.
    EXPECT_EQ(block["wordCount"], 64);
    EXPECT_EQ(block["poseEntryOffset"], 0);
    EXPECT_EQ(block["nodes"], Json({0, 1}));
    EXPECT_EQ(block["enabledAxes"], 62);
    EXPECT_EQ(block["flags"], 5);
    ASSERT_EQ(block["axisValues"].size(), 62U);
    ASSERT_EQ(block["axes"].size(), 62U);
    // Each axis has a value of its own, from 2048 for axis 0 to 2109 for axis 61, so a decoder
    // that swaps or shifts axes fails at the axis concerned.
    for (int axis = 0; axis < 62; ++axis) {
        EXPECT_EQ(block["axisValues"][axis], 0x0800 + axis);
        // The values come twice: by position in axisValues, and in axes together with the number
        // of the axis.
        EXPECT_EQ(block["axes"][axis], Json({{"axis", axis}, {"value", 0x0800 + axis}}));
    }
}

// The axes a file enables are those it shows; WORD_N has no flags.
TEST(JsonCompile, ShowsTheAxesTheFileEnables) {
    // The document is kept in a variable because block refers into it.
    const Json document = Document(RunTool({"compile", "--json", "examples/steps_wordn.txt"}));
    const Json& block = document["poseBlocks"][1];
    EXPECT_EQ(block["wordCount"], 62);
    EXPECT_EQ(block["enabledAxes"], 6);
    EXPECT_EQ(block["flags"], nullptr);
    EXPECT_EQ(block["axes"], Json::parse(R"([{"axis":0,"value":2304},{"axis":1,"value":1792},
        {"axis":2,"value":2048},{"axis":3,"value":2048},{"axis":4,"value":2048},
        {"axis":5,"value":2048}])"));
    // axes lists the six enabled ones, while axisValues still holds all 62 words of the block.
    EXPECT_EQ(block["axisValues"].size(), 62U);
}

TEST(JsonCompile, ARefusalNamesTheResultAndTheLine) {
    const ToolRun run = RunTool({"compile", "--json", "tests/data/check/wordn_link_no_node.txt"});
    // compile ends with 1 on a file that check ends with 2 for, so the two statuses cannot be read
    // alike.
    EXPECT_EQ(run.status, 1);
    const Json document = Document(run);
    EXPECT_EQ(document["result"], Result("KOLTRA2_ERR_FORMAT", 2));
    EXPECT_EQ(document["line"], 3);
    EXPECT_EQ(document["status"], 1);
    // The expected line is built from the document's own reason, so stderr and the document must
    // give the same words.
    EXPECT_EQ(run.err, "koltra2: compile tests/data/check/wordn_link_no_node.txt: " +
                           document["reason"].get<std::string>() +
                           "; KOLTRA2_LoadMotion would return KOLTRA2_ERR_FORMAT\n");
}

// dump knows no nodes: the same document without them, and the axes that
// are not 0.
TEST(JsonDump, DecodesAnImageWithoutNodes) {
    const std::string image = TempDir() + "/worked.img";
    ASSERT_EQ(RunTool({"compile", "tests/data/tool/worked_v1r4.txt", "-o", image}).status, 0);
    // The document of compile is the measure for dump: what follows takes from it what an image
    // cannot tell and expects the rest unchanged.
    const Json compiled =
        Document(RunTool({"compile", "--json", "tests/data/tool/worked_v1r4.txt"}));
    const ToolRun run = RunTool({"dump", "--json", image});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json document = Document(run);
    EXPECT_EQ(document["file"], image);
    EXPECT_EQ(document["format"], "POSEDEF_V1R4");
    EXPECT_EQ(document["imageLength"], 148);
    EXPECT_EQ(document["streamLength"], 18);
    EXPECT_EQ(document["status"], 0);
    ASSERT_EQ(document["instructions"].size(), compiled["instructions"].size());
    for (std::size_t i = 0; i < compiled["instructions"].size(); ++i) {
        // A copy, so that the fields can be erased while the compiled document stays whole for the
        // checks after the loop.
        Json expected = compiled["instructions"][i];
        expected.erase("nodes");
        // An instruction that does not jump has a null target, and erase() with a key throws on
        // anything but an object.
        if (expected["target"].is_object()) {
            expected["target"].erase("nodes");
        }
        EXPECT_EQ(document["instructions"][i], expected) << i;
    }
    const Json& block = document["poseBlocks"][0];
    EXPECT_FALSE(block.contains("nodes"));
    // The image holds values but not which axes the file enabled, so the count is null here where
    // compile gives 62.
    EXPECT_EQ(block["enabledAxes"], nullptr);
    // Equal because no value in this example is 0. dump picks axes by value and compile by what
    // the file enables, so an enabled axis at 0 would make the two lists differ.
    EXPECT_EQ(block["axes"], compiled["poseBlocks"][0]["axes"]);
    EXPECT_EQ(block["flags"], 5);
}

TEST(JsonDump, ABrokenImageListsItsProblems) {
    const std::string image = TempDir() + "/broken.img";
    // In the first instruction, 00 10 is the distance 0x1000, low byte first, or 4096. It counts
    // from the instruction's end at 3, which gives the offset 4099 expected below, far beyond
    // these four bytes.
    WriteBytes(image, {0xFE, 0x00, 0x10, 0xFF});
    const ToolRun run = RunTool({"dump", "--json", image});
    EXPECT_EQ(run.status, 1);
    const Json document = Document(run);
    EXPECT_EQ(document["status"], 1);
    ASSERT_EQ(document["problems"].size(), 1U) << document;
    // The instruction is still decoded, with the target it names, although the image does not
    // reach that far; as in any dump, the target has no nodes.
    EXPECT_EQ(document["instructions"][0]["target"], Json({{"relative", 4096}, {"offset", 4099}}));
}

}  // namespace
}  // namespace koltra2::clitest
