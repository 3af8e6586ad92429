// The editing rules through the C calls of koltra2_motion.h alone, one case
// of the shared table (tests/data/edit/edit_cases.json) a test: a node
// inserted by its kind and its fields set one by one, the nodes read back by
// the getters, as a C host without a JSON library does. The table's JSON is
// read here only to know the case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "koltra2_motion.h"

namespace {

using Json = nlohmann::json;

// Parsed on the first call and kept for the whole run, so the references handed out stay valid in
// each test. The table is const, and operator[] on a const object must be given a key that is
// there; that is why optional keys are asked for with contains first.
const Json& Table() {
    static const Json table = [] {
        std::ifstream file(std::string(KOLTRA2_SOURCE_DIR) + "/tests/data/edit/edit_cases.json");
        std::stringstream text;
        text << file.rdbuf();
        return Json::parse(text.str());
    }();
    return table;
}

// Lets a unique_ptr end the motion through the library's own free call, so an early return from a
// test still releases it.
struct Freed {
    void operator()(koltra2_motion* motion) const { koltra2_motion_free(motion); }
};
using Held = std::unique_ptr<koltra2_motion, Freed>;

// The call's result, and its error taken (empty on success).
struct Result {
    int code = 0;
    std::string error;
};

// Hands the call the address of a null error pointer, copies whatever text comes back into the
// Result and frees the C text at once. A Result therefore owns all it holds and can outlive the
// call, as the array of cases further down needs.
template <typename Call>
Result Called(Call call) {
    char* error = nullptr;
    Result result;
    result.code = call(&error);
    if (error != nullptr) {
        result.error = error;
    }
    // Reached with or without an error, so the pointer is null here when the call reported
    // nothing.
    koltra2_motion_free_text(error);
    return result;
}

// ASSERT_EQ returns from the function it stands in, which is Ok alone: the test is marked as
// failed, but the caller goes on with its next line.
void Ok(const Result& result) {
    ASSERT_EQ(result.code, KOLTRA2_MOTION_OK) << result.error;
}

// A node's fields set one by one; without `links`, as for a node just
// inserted, its next and nextIndex stay the rule's.
void SetFields(koltra2_motion* motion, std::size_t node, const Json& fields, bool links) {
    // A Json object is walked in the order of its sorted keys, not as the table's file writes
    // them, so axisValues is set before poseTime whatever the file's order.
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const std::string& name = field.key();
        const Json& value = field.value();
        // The kind was settled when the node was made. Without links only next and nextIndex are
        // held back; a jump the table gives is still set.
        if (name == "kind" || (!links && (name == "nextIndex" || name == "next"))) {
            continue;
        }
        if (name == "name") {
            Ok(Called([&](char** e) {
                return koltra2_motion_set_name(motion, node, value.get<std::string>().c_str(), e);
            }));
        } else if (name == "axisValues") {
            // The count goes first, since an axis at or past the count is refused. For [5,6,7]
            // axisCount becomes 3, then axes 0, 1 and 2 are set.
            Ok(Called([&](char** e) {
                return koltra2_motion_set(motion, node, "axisCount",
                                          static_cast<long long>(value.size()), e);
            }));
            for (std::size_t axis = 0; axis < value.size(); ++axis) {
                Ok(Called([&](char** e) {
                    return koltra2_motion_set_axis(motion, node, axis, value[axis].get<long long>(),
                                                   e);
                }));
            }
        } else {
            // The table writes a missing link as null and the C calls write it as -1; Field turns
            // it back the other way.
            const long long number = value.is_null() ? -1 : value.get<long long>();
            Ok(Called([&](char** e) {
                return koltra2_motion_set(motion, node, name.c_str(), number, e);
            }));
        }
    }
}

// A motion of the table made through the calls: created empty, each node
// appended by its kind, its fields set, and its links set last.
Held Made(const Json& json) {
    koltra2_motion* motion = nullptr;
    Ok(Called([&](char** e) {
        return koltra2_motion_create(json["format"].get<std::string>().c_str(), &motion, e);
    }));
    Held held(motion);
    const Json& nodes = json["nodes"];
    // Two passes: every node is there before the first field is set, so a link may name a later
    // node. The second pass sets the links too and so replaces what appending gave them.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const std::string kind = nodes[k].value("kind", "Pose");
        Ok(Called([&](char** e) { return koltra2_motion_append(motion, kind.c_str(), e); }));
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        SetFields(motion, k, nodes[k], true);
    }
    return held;
}

// Makes one edit of the table and returns the result of that call unjudged, because only the test
// knows whether a refusal is expected. Fields set on a new node are checked on the spot by
// SetFields instead.
Result Edit(koltra2_motion* motion, const Json& edit) {
    const std::string name = edit["edit"];
    const auto number = [&](const char* field) { return edit[field].get<std::size_t>(); };
    if (name == "insert" || name == "append") {
        std::size_t count = 0;
        // Counted before the edit, since an appended node lands at the old count: with 4 nodes, at
        // positions 0 to 3, the new one is node 4.
        koltra2_motion_node_count(motion, &count, nullptr);
        const std::size_t at = name == "append" ? count : number("at");
        const Json given = edit.contains("node") ? edit["node"] : Json::object();
        // A kind given beside the edit wins over the kind inside its node; with neither, the node
        // is a Pose.
        const std::string kind =
            edit.contains("kind") ? edit["kind"].get<std::string>() : given.value("kind", "Pose");
        const Result inserted = Called([&](char** e) {
            return name == "append" ? koltra2_motion_append(motion, kind.c_str(), e)
                                    : koltra2_motion_insert(motion, at, kind.c_str(), e);
        });
        // After a refusal no node was added, and position at would name some other node or none.
        // Setting fields then would alter the motion that the test compares with its earlier
        // state.
        if (inserted.code == KOLTRA2_MOTION_OK) {
            SetFields(motion, at, given, false);
        }
        return inserted;
    }
    if (name == "remove") {
        return Called([&](char** e) { return koltra2_motion_remove(motion, number("node"), e); });
    }
    if (name == "move") {
        return Called(
            [&](char** e) { return koltra2_motion_move(motion, number("node"), number("to"), e); });
    }
    if (name == "moveAfter") {
        return Called([&](char** e) {
            return koltra2_motion_move_after(motion, number("node"), number("after"), e);
        });
    }
    if (name == "setKind") {
        return Called([&](char** e) {
            return koltra2_motion_set_kind(motion, number("node"),
                                           edit["kind"].get<std::string>().c_str(), e);
        });
    }
    // The failure has to be recorded here, because the default Result returned below has code 0
    // and no error text.
    ADD_FAILURE() << "no such edit: " << name;
    return {};
}

// A node's field by the getters, as the table's JSON would give it.
Json Field(const koltra2_motion* motion, std::size_t node, const std::string& name) {
    if (name == "kind") {
        // The kind comes back as a pointer to const and is not freed, unlike the name below, which
        // is copied first and then freed.
        const char* kind = nullptr;
        Ok(Called([&](char** e) { return koltra2_motion_get_kind(motion, node, &kind, e); }));
        return kind;
    }
    if (name == "name") {
        char* text = nullptr;
        Ok(Called([&](char** e) { return koltra2_motion_get_name(motion, node, &text, e); }));
        const std::string copy = text;
        koltra2_motion_free_text(text);
        return copy;
    }
    if (name == "axisValues") {
        // The array is as long as the motion's own count, not the table's, so an axis too many or
        // too few shows up as a difference.
        long long count = 0;
        Ok(Called(
            [&](char** e) { return koltra2_motion_get(motion, node, "axisCount", &count, e); }));
        Json values = Json::array();
        for (long long axis = 0; axis < count; ++axis) {
            long long value = 0;
            Ok(Called([&](char** e) {
                return koltra2_motion_get_axis(motion, node, static_cast<std::size_t>(axis), &value,
                                               e);
            }));
            values.push_back(value);
        }
        return values;
    }
    long long value = 0;
    Ok(Called([&](char** e) { return koltra2_motion_get(motion, node, name.c_str(), &value, e); }));
    // Only next and jump read as null when there is none. Any other field, nextIndex among them,
    // keeps -1 as a number, so the table must write it that way.
    if ((name == "next" || name == "jump") && value == -1) {
        return nullptr;
    }
    return value;
}

// Compares just the fields the table lists for a node; one left out of the table is not looked at.
// The count is asserted first, so each k below names a node of the motion.
void ExpectNodes(const koltra2_motion* motion, const Json& expected) {
    std::size_t count = 0;
    Ok(Called([&](char** e) { return koltra2_motion_node_count(motion, &count, e); }));
    ASSERT_EQ(count, expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        for (auto field = expected[k].begin(); field != expected[k].end(); ++field) {
            EXPECT_EQ(Field(motion, k, field.key()), field.value())
                << "node " << k << "'s " << field.key();
        }
    }
}

// The whole motion as one text, taken before and after a call to show that nothing changed. No
// error is asked for; if no text is given the result is empty.
std::string JsonOf(const koltra2_motion* motion) {
    char* text = nullptr;
    koltra2_motion_to_json(motion, &text, nullptr, nullptr);
    const std::string copy = text != nullptr ? text : "";
    koltra2_motion_free_text(text);
    return copy;
}

// The parameter is a position in the table's cases, so a case added to the JSON file becomes a
// test without a change here.
class EditTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EditTable, GivesTheTablesNodesThroughTheCCalls) {
    const nlohmann::json& row = Table()["cases"][GetParam()];
    SCOPED_TRACE(row["name"].get<std::string>());
    if (row.contains("sequence")) {
        const nlohmann::json& poses = row["sequence"]["poses"];
        // One axis count serves the whole sequence, taken from the first pose, so every pose of a
        // case must hold equally many values. They are laid end to end: with 3 axes, pose 1 starts
        // at values[3].
        const std::size_t axes = poses.empty() ? 0 : poses[0]["axisValues"].size();
        std::vector<long long> times;
        std::vector<long long> values;
        for (const nlohmann::json& pose : poses) {
            times.push_back(pose["poseTime"].get<long long>());
            for (const nlohmann::json& value : pose["axisValues"]) {
                values.push_back(value.get<long long>());
            }
        }
        koltra2_motion* made = nullptr;
        Ok(Called([&](char** e) {
            return koltra2_motion_sequence(row["sequence"]["format"].get<std::string>().c_str(),
                                           poses.size(), axes, times.data(), values.data(), &made,
                                           e);
        }));
        Held held(made);
        ExpectNodes(made, row["nodes"]);
        return;
    }
    Held motion = Made(Table()["motions"][row["motion"].get<std::string>()]);
    const nlohmann::json& edits = row["edits"];
    for (std::size_t k = 0; k < edits.size(); ++k) {
        // Taken anew before each edit, because a refusal has to leave the state after the edits
        // before it, not the motion as first made.
        const std::string before = JsonOf(motion.get());
        const Result result = Edit(motion.get(), edits[k]);
        // Only the last edit of a case may be refused; the ones before it must succeed and go
        // through Ok below.
        if (k + 1 == edits.size() && row.contains("refused")) {
            EXPECT_EQ(result.code, KOLTRA2_MOTION_ERR_REFUSED) << result.error;
            const nlohmann::json& refused = row["refused"];
            const std::string node =
                refused["node"].is_null()
                    ? ""
                    : "node " + std::to_string(refused["node"].get<int>()) + ": ";
            // rfind from position 0 matches only at the very start, so for node 3 the error must
            // begin with "node 3: ". When the table names no node this proves nothing, and the
            // next check makes sure the error names none either.
            EXPECT_EQ(result.error.rfind(node, 0), 0u) << result.error;
            if (refused["node"].is_null()) {
                EXPECT_NE(result.error.rfind("node ", 0), 0u) << result.error;
            }
            EXPECT_NE(result.error.find(refused["reason"].get<std::string>()), std::string::npos)
                << result.error;
            EXPECT_EQ(JsonOf(motion.get()), before);
            return;
        }
        Ok(result);
    }
    ExpectNodes(motion.get(), row["nodes"]);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name. Each run of other
// characters becomes one underscore and a leading run is dropped: "move: a -> b" gives move_a_b.
// Names must also be unique, so two cases may not differ in punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (const char c : Table()["cases"][info.param]["name"].get<std::string>()) {
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

// The end of the range is exclusive, which gives one test for each position from 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(Cases, EditTable,
                         ::testing::Range<std::size_t>(0, Table()["cases"].size()), CaseName);

// What a C caller may get wrong is told, and changes nothing.
TEST(EditCalls, RefuseWhatTheyCannotDoAndSayWhy) {
    Held motion = Made(Table()["motions"]["chain"]);
    koltra2_motion* m = motion.get();
    const std::string before = JsonOf(m);
    long long value = 0;
    // The calls run while this array is filled, in the order written and all on the same motion.
    // The loop below only judges the stored results, and the one comparison at the end covers all
    // of the calls together.
    const struct {
        const char* what;
        Result result;
        int code;
        const char* error;
    } cases[] = {
        {"an unknown kind", Called([&](char** e) { return koltra2_motion_append(m, "Dance", e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "'Dance' is no kind"},
        {"a field of another kind",
         Called([&](char** e) { return koltra2_motion_get(m, 0, "poseTime", &value, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "node 0: a POSEDEF_V1R4 StartMot node has no 'poseTime'"},
        {"no such field",
         Called([&](char** e) { return koltra2_motion_set(m, 1, "posetime", 3, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "'posetime' is no field"},
        {"no such node", Called([&](char** e) { return koltra2_motion_set(m, 5, "next", 1, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "there is no node 5"},
        {"no such axis", Called([&](char** e) { return koltra2_motion_set_axis(m, 1, 2, 7, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "node 1: it has no axis 2"},
        {"axes of a step",
         Called([&](char** e) { return koltra2_motion_get_axis(m, 3, 0, &value, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "node 3: a OldLoop node has no axis values"},
        {"more axes than a pose holds",
         Called([&](char** e) { return koltra2_motion_set(m, 1, "axisCount", 63, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "0 to 62 axis values"},
        {"a link below -1",
         Called([&](char** e) { return koltra2_motion_set(m, 1, "next", -2, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "-1 for none"},
        {"a request that is none",
         Called([&](char** e) { return koltra2_motion_edit(m, "{\"edit\": \"remove\"}", e); }),
         KOLTRA2_MOTION_ERR_JSON, "node: missing"},
        {"NULL", Called([&](char** e) { return koltra2_motion_insert(m, 1, nullptr, e); }),
         KOLTRA2_MOTION_ERR_ARGUMENT, "kind is NULL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.code, c.code) << c.what;
        // The expected text may stand anywhere in the error, so wording around it can change
        // without breaking the test.
        EXPECT_NE(c.result.error.find(c.error), std::string::npos)
            << c.what << ": " << c.result.error;
    }
    EXPECT_EQ(JsonOf(m), before);
}

// The JSON form is the same rule.
TEST(EditCalls, TheJsonFormIsTheSameRule) {
    // Two motions made alike, one edited by a JSON request and one by the C call with the same
    // nodes, must end as the same text.
    Held byJson = Made(Table()["motions"]["chain"]);
    Held byCall = Made(Table()["motions"]["chain"]);
    Ok(Called([&](char** e) {
        return koltra2_motion_edit(byJson.get(), R"({"edit": "moveAfter", "node": 2, "after": 0})",
                                   e);
    }));
    Ok(Called([&](char** e) { return koltra2_motion_move_after(byCall.get(), 2, 0, e); }));
    EXPECT_EQ(JsonOf(byJson.get()), JsonOf(byCall.get()));
}

}  // namespace
