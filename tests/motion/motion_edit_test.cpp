// The editing rules through the C++ calls, one case of the shared table
// (tests/data/edit/edit_cases.json) a test, held to the nodes the table
// lists; the C calls and Python run the same table. Then what the table
// cannot say: the JSON form's faults, a refusal that leaves the motion whole,
// provenance of a new node.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "motion.h"
#include "motion_internal.h"

namespace koltra2::motion {
namespace {

using Json = nlohmann::json;

// Parsed once, on the first call, which comes before any test runs because the list of cases is
// needed to register them. A file that cannot be opened gives an empty text, at which Json::parse
// throws. The table is const, so [] adds no key: a name looked up in it must be there.
const Json& Table() {
    static const Json table = [] {
        std::ifstream file(std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/edit/edit_cases.json");
        std::stringstream text;
        text << file.rdbuf();
        return Json::parse(text.str());
    }();
    return table;
}

// EXPECT and not ASSERT, here and in NodeOf, because ASSERT cannot be used in a function that
// returns a value. A bad document fails the test, which then goes on with whatever motion was
// filled in.
Motion MotionOf(const Json& json) {
    Motion motion;
    std::string error;
    EXPECT_TRUE(MotionFromJson(json.dump(), motion, error)) << error;
    return motion;
}

Motion::Node NodeOf(const Json& json, ImageFormat format) {
    Motion::Node node;
    std::string error;
    EXPECT_TRUE(NodeFromJson(json.dump(), format, node, error)) << error;
    return node;
}

// Each edit of the table by the C++ call it names.
Refusal Edit(Motion& motion, const Json& edit) {
    const std::string name = edit["edit"];
    const auto number = [&](const char* field) { return edit[field].get<std::int64_t>(); };
    if (name == "insert" || name == "append") {
        // An append has no "at" field; its place is the node count, used only to work out at - 1
        // below. With three nodes that is 3, so NewNode is given node 2, the last one.
        const std::int64_t at =
            name == "append" ? static_cast<std::int64_t>(motion.nodes.size()) : number("at");
        // A row gives either a whole node or only a kind. For a kind, NewNode gets the node the
        // new one will follow: 1 for an insert at 2, and -1 for an insert at 0.
        Motion::Node node =
            edit.contains("node")
                ? NodeOf(edit["node"], motion.format)
                : NewNode(motion, *NodeKindNamed(edit["kind"].get<std::string>()), at - 1);
        return name == "append" ? AppendNode(motion, std::move(node))
                                : InsertNode(motion, at, std::move(node));
    }
    if (name == "remove") {
        return RemoveNode(motion, number("node"));
    }
    if (name == "move") {
        return MoveNode(motion, number("node"), number("to"));
    }
    if (name == "moveAfter") {
        return MoveNodeAfter(motion, number("node"), number("after"));
    }
    if (name == "setKind") {
        return ChangeNodeKind(motion, number("node"),
                              *NodeKindNamed(edit["kind"].get<std::string>()));
    }
    // An edit name missing above marks the test failed here, so a misspelt row cannot pass
    // unnoticed.
    ADD_FAILURE() << "no such edit: " << name;
    return {};
}

// The nodes hold at least the table's fields, as the model's JSON gives them.
void ExpectNodes(const Motion& motion, const Json& expected) {
    // The node counts must be equal, but a node may have fields the table does not list. An ASSERT
    // here leaves only this function, so callers make it their last check.
    const Json nodes = Json::parse(MotionToJson(motion))["nodes"];
    ASSERT_EQ(nodes.size(), expected.size()) << nodes.dump();
    for (std::size_t k = 0; k < expected.size(); ++k) {
        for (auto field = expected[k].begin(); field != expected[k].end(); ++field) {
            // Checked before the comparison because nodes is const, and [] on a const object needs
            // the key to exist.
            ASSERT_TRUE(nodes[k].contains(field.key())) << "node " << k << " " << field.key();
            EXPECT_EQ(nodes[k][field.key()], field.value())
                << "node " << k << "'s " << field.key() << " in " << nodes.dump();
        }
    }
}

// The parameter is a case's index in the table, not the case itself.
class EditTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EditTable, GivesTheTablesNodes) {
    const Json& row = Table()["cases"][GetParam()];
    SCOPED_TRACE(row["name"].get<std::string>());
    Motion motion;
    // A row with "sequence" builds its motion from poses alone and has no edits. Its poses leave
    // out their kind, so it is put into a copy of each.
    if (row.contains("sequence")) {
        std::vector<Motion::Node> poses;
        const ImageFormat format = *FormatNamed(row["sequence"]["format"].get<std::string>());
        for (const Json& pose : row["sequence"]["poses"]) {
            Json node = pose;
            node["kind"] = "Pose";
            poses.push_back(NodeOf(node, format));
        }
        ASSERT_FALSE(SequenceMotion(format, poses, motion).Refused());
        ExpectNodes(motion, row["nodes"]);
        return;
    }
    motion = MotionOf(Table()["motions"][row["motion"].get<std::string>()]);
    const Json& edits = row["edits"];
    for (std::size_t k = 0; k < edits.size(); ++k) {
        // Copied before each edit, so a refusal is compared with the motion as the edits before it
        // left it.
        const Motion before = motion;
        const Refusal refusal = Edit(motion, edits[k]);
        // Only the last edit of a row may be refused. With two edits and "refused", the first must
        // succeed and the second must fail; a null node in the table stands for -1.
        if (k + 1 == edits.size() && row.contains("refused")) {
            ASSERT_TRUE(refusal.Refused());
            const Json& refused = row["refused"];
            EXPECT_EQ(refusal.node, refused["node"].is_null() ? -1 : refused["node"].get<int>());
            EXPECT_NE(refusal.reason.find(refused["reason"].get<std::string>()), std::string::npos)
                << refusal.reason;
            EXPECT_EQ(motion, before);
            return;
        }
        ASSERT_FALSE(refusal.Refused()) << RefusalText(refusal);
    }
    ExpectNodes(motion, row["nodes"]);
}

// A test's name is its case's, in the letters a test name takes.
std::string CaseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char c : Table()["cases"][info.param]["name"].get<std::string>()) {
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            // A run of other characters becomes one underscore, and none is put first: "move 1 ->
            // 0" gives "move_1_0". Names that differ only in punctuation would collide, and
            // GoogleTest does not accept duplicates.
            name += '_';
        }
    }
    return name;
}

// Range leaves out its end, so the indices run from 0 to the number of cases less one.
INSTANTIATE_TEST_SUITE_P(Cases, EditTable,
                         ::testing::Range<std::size_t>(0, Table()["cases"].size()), CaseName);

TEST(EditRules, TheJsonFormCarriesOutTheRuleItNames) {
    Motion motion = MotionOf(Table()["motions"]["chain"]);
    Motion byCall = motion;
    ASSERT_TRUE(ApplyEdit(motion, R"({"edit": "remove", "node": 1})").Done());
    ASSERT_FALSE(RemoveNode(byCall, 1).Refused());
    EXPECT_EQ(motion, byCall);
    // A rule's refusal is the rule's; a request that is none names its field.
    const EditOutcome refused = ApplyEdit(motion, R"({"edit": "move", "node": 1, "to": 0})");
    // An empty requestError shows that the request was well formed and that the rule itself
    // refused it.
    EXPECT_TRUE(refused.requestError.empty());
    EXPECT_EQ(refused.refusal.node, 1);
    const struct {
        const char* request;
        const char* error;
    } faults[] = {
        {"[1]", "an edit is a JSON object"},
        {R"({"node": 1})", "edit: missing"},
        {R"({"edit": "delete", "node": 1})", "'delete' is none of"},
        {R"({"edit": "remove"})", "node: missing"},
        {R"({"edit": "remove", "node": "1"})", "node: not a whole number"},
        {R"({"edit": "remove", "node": 1, "to": 2})", "'to' is no field of this edit"},
        {R"({"edit": "insert", "at": 1, "kind": "Dance"})", "kind: not one of"},
        {R"({"edit": "insert", "at": 1, "kind": "Pose", "node": {"kind": "Pose"}})", "not both"},
        {R"({"edit": "insert", "at": 1, "node": {"kind": "Pose", "poseTime": "x"}})",
         "node.poseTime: not a whole number"},
        {R"({"edit": "setKind", "node": 1})", "kind: missing"},
        {"{", "not JSON"},
    };
    // One copy serves every fault, since none of them may change the motion.
    const Motion before = motion;
    for (const auto& fault : faults) {
        const EditOutcome outcome = ApplyEdit(motion, fault.request);
        EXPECT_NE(outcome.requestError.find(fault.error), std::string::npos)
            << fault.request << ": " << outcome.requestError;
        EXPECT_EQ(motion, before) << fault.request;
    }
}

TEST(EditRules, AnInsertedNodeIsNewWhateverItWasCopiedFrom) {
    Motion motion = MotionOf(Table()["motions"]["chain"]);
    // A copy, not a reference: the insertion below may move the vector's nodes. The fields set
    // next are marks that the insertion must clear.
    Motion::Node copy = motion.nodes[1];
    copy.line = 7;
    copy.filePosition = 1;
    copy.origin = NodeOrigin::MovedFromHead;
    copy.axisText = {"0x0001", "0x0002"};
    ASSERT_FALSE(InsertNode(motion, 2, copy).Refused());
    const Motion::Node& inserted = motion.nodes[2];
    EXPECT_EQ(inserted.line, 0);
    EXPECT_EQ(inserted.filePosition, -1);
    EXPECT_EQ(inserted.origin, NodeOrigin::File);
    EXPECT_TRUE(inserted.axisText.empty());
    // Its file numbers are those of its links, as a model's without any.
    EXPECT_EQ(inserted.nextIndex, 3);
    EXPECT_EQ(inserted.jumpIndex, -1);
}

TEST(EditRules, EditsCountTheMostAxesAgain) {
    Motion motion = MotionOf(Table()["motions"]["chain"]);
    // Set above what any node here needs: a count that could only grow would stay at 8 instead of
    // falling to the wide pose's 5.
    motion.enabledAxes = 8;
    Motion::Node wide = NewNode(motion, NodeKind::Pose, 1);
    wide.axisValues.assign(5, 0x800);
    ASSERT_FALSE(InsertNode(motion, 2, wide).Refused());
    EXPECT_EQ(motion.enabledAxes, 5);
    ASSERT_FALSE(RemoveNode(motion, 2).Refused());
    // With the wide pose gone the count falls again, to the 2 of the nodes that remain.
    EXPECT_EQ(motion.enabledAxes, 2);
}

}  // namespace
}  // namespace koltra2::motion
