// An edit asked for as JSON, for a caller that holds the motion as JSON (the
// control center's server, Python): read strictly, each fault named by its
// field, then carried out by the rule it names.
#include <nlohmann/json.hpp>

#include "motion.h"
#include "motion_internal.h"

namespace koltra2::motion {

namespace {

using Json = nlohmann::json;

constexpr const char* EDITS = "insert, append, remove, move, moveAfter or setKind";

// Reads the fields of one edit and remembers the first fault. After a fault the readers still
// return something (0 or nothing), so what they return may be used only while Error() is empty. It
// refers to the caller's JSON, which must outlive it.
class Request {
  public:
    explicit Request(const Json& json) : json_(json) {}

    const std::string& Error() const { return error_; }

    void Fail(const std::string& what) {
        // The first fault wins. For a move that gives "nod" instead of "node", Only reports the
        // unknown 'nod', and the later complaint that node is missing is dropped.
        if (error_.empty()) {
            error_ = what;
        }
    }

    // The fields the edit takes, and no others.
    void Only(std::initializer_list<const char*> known) {
        for (auto item = json_.begin(); item != json_.end(); ++item) {
            bool found = false;
            for (const char* name : known) {
                found = found || item.key() == name;
            }
            if (!found) {
                Fail("'" + item.key() + "' is no field of this edit");
            }
        }
    }

    std::int64_t Number(const char* name) {
        const auto found = json_.find(name);
        if (found == json_.end()) {
            Fail(std::string(name) + ": missing: a node's number");
            return 0;
        }
        // A number written as 2.0 is held as floating point by the JSON library, so it is refused
        // just as a string is.
        if (!found->is_number_integer()) {
            Fail(std::string(name) + ": not a whole number");
            return 0;
        }
        return found->get<std::int64_t>();
    }

    // An absent kind and a wrong one both return nothing, but only the wrong one records a fault.
    // The caller decides whether absence is allowed.
    std::optional<NodeKind> Kind() {
        const auto found = json_.find("kind");
        if (found == json_.end()) {
            return std::nullopt;
        }
        const std::optional<NodeKind> kind =
            found->is_string() ? NodeKindNamed(found->get<std::string>()) : std::nullopt;
        if (!kind) {
            Fail("kind: not one of Pose, Mif, VarCon, VarVar, OldLoop, StartMot, EndMot");
        }
        return kind;
    }

    // The node to insert: given whole, or made new of a kind.
    std::optional<Motion::Node> Node(const Motion& motion, std::int64_t after) {
        // Kind is read even when a node is given, so a misspelt kind is reported ahead of the
        // clash between the two fields. A node given whole is read under the motion's format.
        const auto given = json_.find("node");
        const std::optional<NodeKind> kind = Kind();
        if (given != json_.end() && json_.contains("kind")) {
            Fail("an insertion gives a node or a kind, not both");
            return std::nullopt;
        }
        if (given != json_.end()) {
            Motion::Node node;
            std::string error;
            if (!NodeFromJson(given->dump(), motion.format, node, error)) {
                Fail(error);
                return std::nullopt;
            }
            return node;
        }
        // A wrong kind has already been reported; what follows deals with a kind that is absent or
        // good.
        if (!error_.empty()) {
            return std::nullopt;
        }
        if (!kind) {
            Fail("node: missing: the node to insert, or the kind of a new one");
            return std::nullopt;
        }
        return NewNode(motion, *kind, after);
    }

  private:
    const Json& json_;
    std::string error_;
};

}  // namespace

EditOutcome ApplyEdit(Motion& motion, std::string_view text) {
    EditOutcome outcome;
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& fault) {
        outcome.requestError = std::string("not JSON: ") + fault.what();
        return outcome;
    }
    if (!json.is_object()) {
        outcome.requestError = "an edit is a JSON object";
        return outcome;
    }
    const auto edit = json.find("edit");
    if (edit == json.end() || !edit->is_string()) {
        outcome.requestError = std::string("edit: missing: one of ") + EDITS;
        return outcome;
    }
    const std::string name = edit->get<std::string>();
    Request request(json);
    // Each edit's fields read first; the rule runs only on a whole request.
    const auto run = [&](auto rule) {
        if (request.Error().empty()) {
            outcome.refusal = rule();
        }
        outcome.requestError = request.Error();
    };
    if (name == "insert" || name == "append") {
        const bool append = name == "append";
        if (append) {
            request.Only({"edit", "node", "kind"});
        } else {
            request.Only({"edit", "at", "node", "kind"});
        }
        // Appending is inserting at the node count. A new pose is modelled on what stands at or
        // before at - 1, the node just ahead of it. When "at" is at fault, the 0 that Number
        // returned goes unused, since Node is then not called.
        const std::int64_t at =
            append ? static_cast<std::int64_t>(motion.nodes.size()) : request.Number("at");
        std::optional<Motion::Node> node =
            request.Error().empty() ? request.Node(motion, at - 1) : std::nullopt;
        // The optional is dereferenced inside the lambda, which run calls only without a fault;
        // evaluating it outside would read an empty optional after a faulty request.
        run([&] { return InsertNode(motion, at, std::move(*node)); });
    } else if (name == "remove") {
        request.Only({"edit", "node"});
        const std::int64_t node = request.Number("node");
        run([&] { return RemoveNode(motion, node); });
    } else if (name == "move") {
        request.Only({"edit", "node", "to"});
        const std::int64_t node = request.Number("node");
        const std::int64_t to = request.Number("to");
        run([&] { return MoveNode(motion, node, to); });
    } else if (name == "moveAfter") {
        request.Only({"edit", "node", "after"});
        const std::int64_t node = request.Number("node");
        const std::int64_t after = request.Number("after");
        run([&] { return MoveNodeAfter(motion, node, after); });
    } else if (name == "setKind") {
        request.Only({"edit", "node", "kind"});
        const std::int64_t node = request.Number("node");
        const std::optional<NodeKind> kind = request.Kind();
        // After a wrong kind this call changes nothing, because the first fault is kept; it takes
        // effect for an absent kind.
        if (!kind) {
            request.Fail("kind: missing: the node's new kind");
        }
        run([&] { return ChangeNodeKind(motion, node, *kind); });
    } else {
        outcome.requestError = "edit: '" + name + "' is none of " + EDITS;
    }
    return outcome;
}

}  // namespace koltra2::motion
