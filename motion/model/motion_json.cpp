// The motion model's JSON, schema 1 (docs/motion-model.md): written with
// every field a node's kind and format hold, read strictly, each fault named
// by its place in the document.
#include "model/motion_json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "KOLTRA2_SDK.h"
#include "model/strict_json.h"
#include "motion.h"
#include "motion_internal.h"

namespace koltra2::motion {

namespace {

// Turns a motion and its parts into JSON and back. Going out, MotionJson gathers what the small
// builders make of nodes, findings, verdict, stamp and profile, and Printed lays it out as
// indented text. Coming in, one Reader is passed through the Read functions and holds their shared
// fault, so these return nothing and the entry point asks Failed at the end. Results are built in
// a local object and reach the caller only when no fault was kept. A key that is written must also
// stand in the matching OnlyKnown list, or the document cannot be read back.
constexpr NodeOrigin ORIGINS[] = {NodeOrigin::File, NodeOrigin::AddedStart, NodeOrigin::MovedToHead,
                                  NodeOrigin::MovedFromHead};
// The results a verdict may give.
constexpr int VERDICTS[] = {KOLTRA2_OK, KOLTRA2_ERR_FILE, KOLTRA2_ERR_FORMAT};

// Turns a field's own mark for nothing into null. The mark differs by field: 0 for a line, but -1
// for a node or a file position, where 0 is the first one. NumberOrNull undoes this and must be
// given the same mark.
Json OrNull(std::int64_t value, std::int64_t none) {
    return value == none ? Json(nullptr) : Json(value);
}

// An empty link becomes null, which keeps it apart from a link to node 0.
Json Link(const std::optional<std::int64_t>& link) {
    return link ? Json(*link) : Json(nullptr);
}

// Writes the fields of the node's kind and format. A POSEDEF_WORD_N node goes without name,
// layout, flags, next and jump, keys that ReadNode does not accept in that format.
Json NodeJson(const Motion::Node& node, bool wordN) {
    Json json;
    json["kind"] = NodeKindName(node.kind);
    if (!wordN) {
        json["name"] = node.name;
        json["layout"] = node.layout;
    }
    switch (node.kind) {
        case NodeKind::Pose:
            json["poseTime"] = node.poseTime;
            json["axisValues"] = node.axisValues;
            if (!wordN) {
                json["flags"] = node.flags;
            }
            break;
        case NodeKind::Mif:
            json["mifArg1"] = node.mifArg1;
            json["mifArg2"] = node.mifArg2;
            json["mifArg3"] = node.mifArg3;
            break;
        case NodeKind::VarCon:
            json["leftVar"] = node.leftVar;
            json["operation"] = node.operation;
            json["rightConst"] = node.rightConst;
            break;
        case NodeKind::VarVar:
            json["leftVar"] = node.leftVar;
            json["operation"] = node.operation;
            json["rightVar"] = node.rightVar;
            break;
        default:
            break;
    }
    // A kind that has no such link gets no key at all, while null stands for a link the kind may
    // have but which is not set.
    if (!wordN && motionfile::KindHasNext(node.kind)) {
        json["next"] = Link(node.next);
    }
    if (!wordN && motionfile::KindJumps(node.kind)) {
        json["jump"] = Link(node.jump);
    }
    // The index numbers are written beside the links, not instead of them, so a document can hold
    // both even where they differ.
    json["nextIndex"] = node.nextIndex;
    json["jumpIndex"] = node.jumpIndex;
    json["line"] = OrNull(node.line, 0);
    json["origin"] = OriginName(node.origin);
    json["filePosition"] = OrNull(node.filePosition, -1);
    if (node.kind == NodeKind::Pose) {
        json["axisText"] = node.axisText;
    }
    return json;
}

// A strict reader: each value of the type its field takes, every field
// known, and the first fault kept with the place it stands.
class Reader : public StrictJson {
  public:
    // Leaves `out` untouched on a fault, so a default set by the caller survives. Null, a string
    // and 1.5 are refused, and so is 2.0, because the parser takes it for a floating-point number.
    bool Integer(const Json& value, const std::string& where, std::int64_t& out) {
        if (value.is_number_integer()) {
            out = value.get<std::int64_t>();
            return true;
        }
        if (value.is_number_unsigned()) {
            // Past the signed 64-bit range, which no field's range comes near.
            Fail(where, "the number is too large");
            return false;
        }
        Fail(where, "not a whole number");
        return false;
    }

    // A missing field keeps what `out` held, which is how defaults work in this reader. Null is a
    // fault here; fields that may be null go through NumberOrNull.
    void Number(const Json& object, const char* name, const std::string& where, std::int64_t& out) {
        const auto found = object.find(name);
        if (found != object.end()) {
            Integer(*found, where + "." + name, out);
        }
    }

    // Missing and null both leave `out` as it was, so the null written for an empty file name or
    // reason reads back as the default.
    void Text(const Json& object, const char* name, const std::string& where, std::string& out) {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) {
            return;
        }
        if (!found->is_string()) {
            Fail(where + "." + name, "not a string");
            return;
        }
        out = found->get<std::string>();
    }

    // Has three outcomes: a missing field keeps `out`, null sets it to `none`, and a number
    // replaces it.
    void NumberOrNull(const Json& object, const char* name, const std::string& where,
                      std::int64_t& out, std::int64_t none) {
        const auto found = object.find(name);
        if (found == object.end()) {
            return;
        }
        if (found->is_null()) {
            out = none;
        } else {
            Integer(*found, where + "." + name, out);
        }
    }

    // Missing and null both clear the link, unlike Number, where a missing field keeps the old
    // value. Whether the number is the position of an existing node is not checked here.
    void LinkOf(const Json& object, const char* name, const std::string& where,
                std::optional<std::int64_t>& out) {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) {
            out.reset();
            return;
        }
        std::int64_t value = 0;
        if (Integer(*found, where + "." + name, value)) {
            out = value;
        }
    }

    // Calls `read` with each element, its place, such as motion.nodes[2], and a new item to fill.
    // A missing array leaves `out` alone, while one that is present replaces its contents, even
    // when it is empty.
    template <typename Item, typename Read>
    void Array(const Json& object, const char* name, const std::string& where,
               std::vector<Item>& out, Read read) {
        const auto found = object.find(name);
        if (found == object.end()) {
            return;
        }
        const std::string at = where + "." + name;
        if (!found->is_array()) {
            Fail(at, "not an array");
            return;
        }
        out.clear();
        // Stops at the first fault. The item that had it is still added, so `out` means nothing
        // once Failed is true.
        for (std::size_t k = 0; k < found->size() && !Failed(); ++k) {
            Item item{};
            read((*found)[k], at + "[" + std::to_string(k) + "]", item);
            out.push_back(std::move(item));
        }
    }

    // Looks for the value whose name is exactly the given text, by the name function the writer
    // uses, so that the two cannot drift apart. Case counts. A value that is not a string ends in
    // the same fault, which lists the choices; for a severity it reads "not one of warning,
    // error".
    template <typename Value, std::size_t N>
    bool Named(const Json& value, const std::string& where, const Value (&values)[N],
               std::string (*name)(Value), Value& out) {
        if (value.is_string()) {
            for (const Value candidate : values) {
                if (value.get<std::string>() == name(candidate)) {
                    out = candidate;
                    return true;
                }
            }
        }
        std::string names;
        for (const Value candidate : values) {
            names += (names.empty() ? "" : ", ") + name(candidate);
        }
        Fail(where, "not one of " + names);
        return false;
    }
};

// Reads the kind first, since it decides which fields are read after it. Faults stay in `reader`,
// and `node` may be half filled after one, so callers must then drop it. `node` should be new,
// because a missing field keeps what it held.
void ReadNode(Reader& reader, const Json& json, const std::string& where, bool wordN,
              Motion::Node& node) {
    if (!json.is_object()) {
        reader.Fail(where, "not an object");
        return;
    }
    // The list of known keys follows the format and not the kind. A V1R4 pose may therefore carry
    // mifArg1, which the switch below ignores, while the same key in a POSEDEF_WORD_N node is a
    // fault.
    if (wordN) {
        reader.OnlyKnown(json, where,
                         {"kind", "poseTime", "axisValues", "nextIndex", "jumpIndex", "line",
                          "origin", "filePosition", "axisText"});
    } else {
        reader.OnlyKnown(
            json, where,
            {"kind",     "name",         "layout",  "poseTime",  "axisValues", "flags",
             "mifArg1",  "mifArg2",      "mifArg3", "leftVar",   "operation",  "rightConst",
             "rightVar", "next",         "jump",    "nextIndex", "jumpIndex",  "line",
             "origin",   "filePosition", "axisText"});
    }
    const auto kind = json.find("kind");
    // Only a V1R4 node has to say its kind. A POSEDEF_WORD_N node without one keeps the kind a new
    // node starts with.
    if (kind != json.end()) {
        reader.Named(*kind, where + ".kind", motionfile::NODE_KINDS, NodeKindName, node.kind);
    } else if (!wordN) {
        reader.Fail(where, "it has no kind");
    }
    if (!wordN) {
        reader.Text(json, "name", where, node.name);
        const auto layout = json.find("layout");
        if (layout != json.end()) {
            // The size is tested before any element is indexed. A layout of three numbers is
            // refused, not filled up with a default.
            if (!layout->is_array() || layout->size() != node.layout.size()) {
                reader.Fail(where + ".layout", "not an array of four numbers");
            } else {
                for (std::size_t k = 0; k < node.layout.size(); ++k) {
                    reader.Integer((*layout)[k], where + ".layout[" + std::to_string(k) + "]",
                                   node.layout[k]);
                }
            }
        }
    }
    // The fields of the node's own kind; those of another are passed over,
    // so that a node changes kind by its kind alone.
    switch (node.kind) {
        case NodeKind::Pose:
            reader.Number(json, "poseTime", where, node.poseTime);
            reader.Array(json, "axisValues", where, node.axisValues,
                         [&reader](const Json& value, const std::string& at, std::int64_t& out) {
                             reader.Integer(value, at, out);
                         });
            reader.Array(json, "axisText", where, node.axisText,
                         [&reader](const Json& value, const std::string& at, std::string& out) {
                             if (value.is_string()) {
                                 out = value.get<std::string>();
                             } else {
                                 reader.Fail(at, "not a string");
                             }
                         });
            if (!wordN) {
                reader.Number(json, "flags", where, node.flags);
            }
            break;
        case NodeKind::Mif:
            reader.Number(json, "mifArg1", where, node.mifArg1);
            reader.Number(json, "mifArg2", where, node.mifArg2);
            reader.Number(json, "mifArg3", where, node.mifArg3);
            break;
        case NodeKind::VarCon:
            reader.Number(json, "leftVar", where, node.leftVar);
            reader.Number(json, "operation", where, node.operation);
            reader.Number(json, "rightConst", where, node.rightConst);
            break;
        case NodeKind::VarVar:
            reader.Number(json, "leftVar", where, node.leftVar);
            reader.Number(json, "operation", where, node.operation);
            reader.Number(json, "rightVar", where, node.rightVar);
            break;
        default:
            break;
    }
    // A link given to a kind that has none is passed over like the other fields of a foreign kind.
    if (!wordN && motionfile::KindHasNext(node.kind)) {
        reader.LinkOf(json, "next", where, node.next);
    }
    if (!wordN && motionfile::KindJumps(node.kind)) {
        reader.LinkOf(json, "jump", where, node.jump);
    }
    // A V1R4 node's file numbers, when none are given, are its links'.
    node.nextIndex = wordN ? -1 : node.next.value_or(-1);
    node.jumpIndex = wordN ? -1 : node.jump.value_or(-1);
    reader.Number(json, "nextIndex", where, node.nextIndex);
    reader.Number(json, "jumpIndex", where, node.jumpIndex);
    reader.NumberOrNull(json, "line", where, node.line, 0);
    reader.NumberOrNull(json, "filePosition", where, node.filePosition, -1);
    const auto origin = json.find("origin");
    if (origin != json.end()) {
        reader.Named(*origin, where + ".origin", ORIGINS, OriginName, node.origin);
    }
}

// Whatever is not Error is written as a warning, so a further severity would need its own case
// here and a place in SEVERITIES.
std::string SeverityName(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}
constexpr Severity SEVERITIES[] = {Severity::Warning, Severity::Error};

void ReadFinding(Reader& reader, const Json& json, const std::string& where, Finding& finding) {
    if (!json.is_object()) {
        reader.Fail(where, "not an object");
        return;
    }
    reader.OnlyKnown(json, where, {"file", "line", "node", "severity", "code", "message", "more"});
    reader.Text(json, "file", where, finding.file);
    reader.NumberOrNull(json, "line", where, finding.line, 0);
    reader.NumberOrNull(json, "node", where, finding.node, -1);
    const auto severity = json.find("severity");
    if (severity != json.end()) {
        reader.Named(*severity, where + ".severity", SEVERITIES, SeverityName, finding.severity);
    }
    reader.Text(json, "code", where, finding.code);
    reader.Text(json, "message", where, finding.message);
    reader.Number(json, "more", where, finding.more);
    // Zero passes, although FindingJson writes this key only for a count above zero.
    if (finding.more < 0) {
        reader.Fail(where + ".more", "not a count");
    }
}

// Wraps the library's name lookup in the form Named asks for: a function of one value that returns
// a std::string.
std::string ResultNameOf(int result) {
    return KOLTRA2_ResultName(result);
}

void ReadVerdict(Reader& reader, const Json& json, Verdict& verdict) {
    const std::string where = "verdict";
    if (!json.is_object()) {
        reader.Fail(where, "not an object");
        return;
    }
    // The key `code` is allowed because VerdictJson writes it, but it is never read. The result
    // comes from its name alone, so editing only the number changes nothing.
    reader.OnlyKnown(json, where, {"result", "code", "reason", "line", "imageLength", "transfers"});
    const auto result = json.find("result");
    if (result != json.end()) {
        reader.Named(*result, where + ".result", VERDICTS, ResultNameOf, verdict.result);
    }
    reader.Text(json, "reason", where, verdict.reason);
    reader.NumberOrNull(json, "line", where, verdict.line, 0);
    reader.Number(json, "imageLength", where, verdict.imageLength);
    reader.Number(json, "transfers", where, verdict.transfers);
}

void ReadStamp(Reader& reader, const Json& json, FileStamp& stamp,
               const std::string& where = "fileStamp") {
    // Null stands for a stamp that is not known, as StampJson writes it, and is no fault.
    if (json.is_null()) {
        stamp = {};
        return;
    }
    if (!json.is_object()) {
        reader.Fail(where, "not an object");
        return;
    }
    reader.OnlyKnown(json, where, {"bytes", "digest"});
    std::int64_t bytes = 0;
    reader.Number(json, "bytes", where, bytes);
    std::string digest;
    reader.Text(json, "digest", where, digest);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digest.c_str(), &end, 16);
    // strtoull leaves `end` where it stopped, so `end` at the end of the text means that every
    // character was taken. The length test is needed as well: for an empty digest, which is what a
    // missing or null one gives, `end` is already at the end.
    if (digest.size() != 16 || end != digest.c_str() + digest.size() || bytes < 0) {
        reader.Fail(where, "not the bytes and the 16 hexadecimal digits of a stamp");
        return;
    }
    // The leading true marks the stamp as known; without it StampJson would write null.
    stamp = {true, static_cast<std::uint64_t>(bytes), value};
}

// The document indented as JSON usually is, but with an array of plain
// values on one line, so that a pose's axis values read as a row.
void Pretty(const Json& json, int depth, std::string& out) {
    // Bytes that are not valid UTF-8 are written as the replacement character. The default handler
    // would throw, and one bad string would then stop the whole document.
    const auto text = [](const Json& value) {
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    // Each level is two spaces: at depth 1 the members stand 4 in and the closing bracket 2.
    const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string outer(static_cast<std::size_t>(depth) * 2, ' ');
    if (json.is_object() && !json.empty()) {
        out += "{\n";
        bool first = true;
        for (auto item = json.begin(); item != json.end(); ++item) {
            // The key goes through the same dump as a value, which gives it its quotes and
            // escapes.
            out += (first ? "" : ",\n") + inner + text(Json(item.key())) + ": ";
            Pretty(item.value(), depth + 1, out);
            first = false;
        }
        out += "\n" + outer + "}";
        return;
    }
    // This decides only the form of an array that is not empty. [10, -20, 0] is plain and becomes
    // one row below, while an array holding any object or array puts each element on a line of its
    // own.
    const bool plain = std::all_of(json.begin(), json.end(), [](const Json& value) {
        return !value.is_object() && !value.is_array();
    });
    if (json.is_array() && !json.empty() && !plain) {
        out += "[\n";
        for (std::size_t k = 0; k < json.size(); ++k) {
            out += (k == 0 ? "" : ",\n") + inner;
            Pretty(json[k], depth + 1, out);
        }
        out += "\n" + outer + "]";
        return;
    }
    // An empty array comes here too and prints as [].
    if (json.is_array()) {
        out += "[";
        for (std::size_t k = 0; k < json.size(); ++k) {
            out += (k == 0 ? "" : ", ") + text(json[k]);
        }
        out += "]";
        return;
    }
    // Single values end here, and so does an empty object, which prints as {}.
    out += text(json);
}

Json FindingsJson(const std::vector<Finding>& list) {
    // Starting from an array makes an empty list print as []. A default Json would be null, which
    // Reader's Array refuses.
    Json findings = Json::array();
    for (const Finding& finding : list) {
        findings.push_back(FindingJson(finding));
    }
    return findings;
}

std::string Printed(const Json& json) {
    std::string text;
    Pretty(json, 0, text);
    return text + "\n";
}

Json UnreadJson(const Unread& unread) {
    // The first line alone tells whether anything was left unread. At 0 or below the other fields
    // are dropped and null is written, which ReadUnread turns back into an empty Unread.
    if (unread.fromLine <= 0) {
        return nullptr;
    }
    return {{"fromLine", unread.fromLine},   {"toLine", unread.toLine},
            {"textLines", unread.textLines}, {"nodes", unread.nodes},
            {"firstNode", unread.firstNode}, {"why", unread.why}};
}

void ReadUnread(Reader& reader, const Json& json, Unread& unread) {
    const std::string where = "unread";
    if (json.is_null()) {
        unread = {};
        return;
    }
    if (!json.is_object()) {
        reader.Fail(where, "not an object, or null");
        return;
    }
    reader.OnlyKnown(json, where, {"fromLine", "toLine", "textLines", "nodes", "firstNode", "why"});
    // None of these fields is required, and a missing one keeps its default. Null for a number is
    // a fault, unlike null for the whole object.
    reader.Number(json, "fromLine", where, unread.fromLine);
    reader.Number(json, "toLine", where, unread.toLine);
    reader.Number(json, "textLines", where, unread.textLines);
    reader.Number(json, "nodes", where, unread.nodes);
    reader.Number(json, "firstNode", where, unread.firstNode);
    reader.Text(json, "why", where, unread.why);
}

// The profile as its file holds it, and the file it came from first.
Json ProfileOf(const Motion& motion) {
    if (!motion.profile) {
        return nullptr;
    }
    Json json;
    json["file"] = motion.profile->file.empty() ? Json(nullptr) : Json(motion.profile->file);
    // ProfileToJson gives text, so it is parsed again to stand in the document as an object and
    // not as one quoted string. Json::parse throws on malformed text, so the profile's writer must
    // give valid JSON.
    const Json profile = Json::parse(ProfileToJson(*motion.profile));
    for (auto item = profile.begin(); item != profile.end(); ++item) {
        json[item.key()] = item.value();
    }
    return json;
}

void ReadProfileOf(Reader& reader, const Json& json, Motion& motion) {
    if (json.is_null()) {
        motion.profile.reset();
        return;
    }
    if (!json.is_object()) {
        reader.Fail("profile", "not an object: an axis profile, or null");
        return;
    }
    // Works on a copy because `file` is added by ProfileOf and has to be taken out before
    // ProfileFromJson sees the rest. Erasing a key that is not there does nothing.
    Json rest = json;
    std::string file;
    reader.Text(rest, "file", "profile", file);
    rest.erase("file");
    AxisProfile profile;
    std::string error;
    if (!ProfileFromJson(rest.dump(), profile, error)) {
        reader.Fail("profile", error);
        return;
    }
    // Set only now, since the name was kept from ProfileFromJson. It is empty when the document
    // gave null or no file.
    profile.file = file;
    motion.profile = std::move(profile);
}

}  // namespace

// Gives the result twice, as its name and as its number, for readers that want either.
Json VerdictJson(const Verdict& verdict) {
    return {{"result", ResultNameOf(verdict.result)},
            {"code", verdict.result},
            {"reason", verdict.reason.empty() ? Json(nullptr) : Json(verdict.reason)},
            {"line", OrNull(verdict.line, 0)},
            {"imageLength", verdict.imageLength},
            {"transfers", verdict.transfers}};
}

Json FindingJson(const Finding& finding) {
    Json json = {{"file", finding.file},
                 {"line", OrNull(finding.line, 0)},
                 {"node", OrNull(finding.node, -1)},
                 {"severity", SeverityName(finding.severity)},
                 {"code", finding.code},
                 {"message", finding.message}};
    // Only a finding that counts others says how many.
    if (finding.more > 0) {
        json["more"] = finding.more;
    }
    return json;
}

// The digest is written as text because many JSON readers keep whole numbers exact only up to
// 2^53, and it has 64 bits.
Json StampJson(const FileStamp& stamp) {
    return stamp.known ? Json{{"bytes", stamp.bytes}, {"digest", DigestText(stamp)}}
                       : Json(nullptr);
}

// Null succeeds and gives a stamp that is not known. On a fault `stamp` keeps its old value and
// only `error` is set.
bool StampOfJson(const Json& json, FileStamp& stamp, std::string& error) {
    Reader reader;
    FileStamp read;
    ReadStamp(reader, json, read, "the stamp");
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    stamp = read;
    return true;
}

// Builds its members as MotionJson does, but without schema, format or nodes, so MotionOfJson does
// not take a report for a motion.
Json CheckReportJson(const Motion& motion) {
    Json json;
    json["file"] = motion.file.empty() ? Json(nullptr) : Json(motion.file);
    json["verdict"] = VerdictJson(motion.verdict);
    json["findings"] = FindingsJson(motion.findings);
    return json;
}

std::string CheckReportToJson(const Motion& motion) {
    return Printed(CheckReportJson(motion));
}

std::string DigestText(const FileStamp& stamp) {
    // Holds sixteen digits and the closing zero byte. The padding matters: 0x2a becomes fourteen
    // zeros and 2a, and ReadStamp refuses a text of any other length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(stamp.digest));
    return text;
}

Json MotionJson(const Motion& motion) {
    const bool wordN = motion.format == ImageFormat::WordN;
    Json json;
    json["schema"] = MOTION_SCHEMA;
    json["file"] = motion.file.empty() ? Json(nullptr) : Json(motion.file);
    json["fileStamp"] = StampJson(motion.stamp);
    json["format"] =
        motion.format == ImageFormat::Unknown ? Json(nullptr) : Json(FormatName(motion.format));
    json["encoding"] = EncodingName(motion.encoding);
    json["enabledAxes"] = motion.enabledAxes;
    // Worked out from the nodes at the time of writing. MotionOfJson compares it with what
    // StartNode gives for the nodes it read, so both sides must use that function.
    json["start"] = Link(StartNode(motion));
    json["readingStopped"] = motion.readingStopped;
    json["unread"] = UnreadJson(motion.unread);
    json["profile"] = ProfileOf(motion);
    json["verdict"] = VerdictJson(motion.verdict);
    json["findings"] = FindingsJson(motion.findings);
    // Made an array at once, since the reader accepts neither null nor a missing key for the nodes
    // of an empty motion.
    Json nodes = Json::array();
    for (const Motion::Node& node : motion.nodes) {
        nodes.push_back(NodeJson(node, wordN));
    }
    json["nodes"] = nodes;
    return json;
}

std::string MotionToJson(const Motion& motion) {
    return Printed(MotionJson(motion));
}

// Places begin with "node", as in node.poseTime. Any format other than WordN, Unknown included, is
// read by V1R4's fields. On success the whole node is replaced, so a field the text leaves out
// takes a new node's default and not the old node's value.
bool NodeFromJson(std::string_view text, ImageFormat format, Motion::Node& node,
                  std::string& error) {
    Json json;
    if (!ParseJsonText(text, json, error)) {
        return false;
    }
    Reader reader;
    Motion::Node read;
    ReadNode(reader, json, "node", format == ImageFormat::WordN, read);
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    node = std::move(read);
    return true;
}

// Faults of syntax come from ParseJsonText and faults of content from MotionOfJson; both reach the
// caller through `error`.
bool MotionFromJson(std::string_view text, Motion& motion, std::string& error) {
    Json json;
    if (!ParseJsonText(text, json, error)) {
        return false;
    }
    return MotionOfJson(json, motion, error);
}

// Fills a local motion and hands it over at the end, so `motion` is unchanged when this gives
// false. The order of reading matters: the format before the nodes, and the nodes before the
// enabled axes and the start.
bool MotionOfJson(const Json& json, Motion& motion, std::string& error) {
    Reader reader;
    Motion read;
    if (!json.is_object()) {
        error = "not a motion: the document is no object";
        return false;
    }
    reader.OnlyKnown(json, "the motion",
                     {"schema", "file", "fileStamp", "format", "encoding", "enabledAxes", "start",
                      "readingStopped", "unread", "profile", "verdict", "findings", "nodes"});
    const auto schema = json.find("schema");
    std::int64_t version = 0;
    if (schema == json.end()) {
        // When the value is no whole number, Integer has already reported it, and the comparison
        // with the known schema is skipped.
        reader.Fail("schema", "missing: a motion says its schema, 1");
    } else if (reader.Integer(*schema, "schema", version) && version != MOTION_SCHEMA) {
        reader.Fail("schema", "it is " + std::to_string(version) + ", and this reads schema " +
                                  std::to_string(MOTION_SCHEMA));
    }
    const auto format = json.find("format");
    if (format == json.end()) {
        // Null is allowed where a missing key is not: MotionJson writes null for an unknown
        // format, and reading it leaves the default in place.
        reader.Fail("format", "missing: POSEDEF_V1R4 or POSEDEF_WORD_N");
    } else if (!format->is_null()) {
        const std::optional<ImageFormat> named =
            format->is_string() ? FormatNamed(format->get<std::string>()) : std::nullopt;
        if (!named) {
            reader.Fail("format", "not POSEDEF_V1R4 or POSEDEF_WORD_N");
        } else {
            read.format = *named;
        }
    }
    const auto encoding = json.find("encoding");
    // The encoding is the other way round from the format: it may be missing, but null is a fault.
    if (encoding != json.end()) {
        const std::optional<TextEncoding> named =
            encoding->is_string() ? EncodingNamed(encoding->get<std::string>()) : std::nullopt;
        if (!named) {
            reader.Fail("encoding", "not ansi or utf16");
        } else {
            read.encoding = *named;
        }
    }
    const auto nodes = json.find("nodes");
    if (nodes == json.end() && !reader.Failed()) {
        reader.Fail("nodes", "missing: an array of the motion's nodes");
    }
    // Skipped after any fault, because the format decides which keys a node may have, and with a
    // refused format that choice would be a guess.
    if (!reader.Failed()) {
        const bool wordN = read.format == ImageFormat::WordN;
        reader.Array(json, "nodes", "motion", read.nodes,
                     [&](const Json& value, const std::string& at, Motion::Node& node) {
                         // Cuts the leading "motion." off the place, so a fault names
                         // nodes[3].poseTime and not motion.nodes[3].poseTime.
                         ReadNode(reader, value, at.substr(std::string("motion.").size()), wordN,
                                  node);
                     });
    }
    reader.Text(json, "file", "motion", read.file);
    // The test for the key is needed here and below, as operator[] on a const Json must not be
    // given a key that is absent.
    if (json.contains("fileStamp")) {
        ReadStamp(reader, json["fileStamp"], read.stamp);
    }
    // The most axes any pose enables, unless the document says.
    for (const Motion::Node& node : read.nodes) {
        if (node.kind == NodeKind::Pose) {
            // Poses with 2, 6 and 4 axis values raise the count to at least 6.
            read.enabledAxes =
                std::max(read.enabledAxes, static_cast<std::int64_t>(node.axisValues.size()));
        }
    }
    // Stands after the loop so that a number in the document replaces the one worked out. It is
    // not compared with the poses here.
    reader.Number(json, "enabledAxes", "motion", read.enabledAxes);
    const auto stopped = json.find("readingStopped");
    if (stopped != json.end()) {
        if (stopped->is_boolean()) {
            read.readingStopped = stopped->get<bool>();
        } else {
            reader.Fail("readingStopped", "not true or false");
        }
    }
    if (json.contains("unread")) {
        ReadUnread(reader, json["unread"], read.unread);
    }
    if (json.contains("profile")) {
        ReadProfileOf(reader, json["profile"], read);
    }
    if (json.contains("verdict")) {
        ReadVerdict(reader, json["verdict"], read.verdict);
    }
    reader.Array(json, "findings", "motion", read.findings,
                 [&reader](const Json& value, const std::string& at, Finding& finding) {
                     ReadFinding(reader, value, at.substr(std::string("motion.").size()), finding);
                 });
    // The start node is the nodes' to say; a document that says otherwise
    // is at odds with itself.
    const auto start = json.find("start");
    // Checked last and only without a fault, since StartNode needs the nodes read in full. A
    // document that leaves out `start` is not checked.
    if (start != json.end() && !reader.Failed()) {
        std::optional<std::int64_t> said;
        reader.LinkOf(json, "start", "motion", said);
        // Two optionals are compared, so null agrees with a motion that has no start node. If the
        // document says 2 where the nodes do have a start, the fault reads "it says 2, but the
        // start node is node 0".
        if (!reader.Failed() && said != StartNode(read)) {
            reader.Fail("start", "it says " + (said ? std::to_string(*said) : "null") +
                                     ", but the start node is " +
                                     (StartNode(read) ? "node 0" : "none"));
        }
    }
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    motion = std::move(read);
    return true;
}

}  // namespace koltra2::motion
