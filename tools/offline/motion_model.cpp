// The model of a motion for display: the library's own node list, parsed
// from the file as a load parses it, with the lines each node came from (as
// the parser's observer tells them) so that the checker's findings land on
// their nodes.
#include "motion_model.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "findings.h"
#include "link/register_map.h"
#include "motionfile/line_meaning.h"
#include "parsed_file.h"
#include "utf.h"

namespace koltra2::tools {

namespace {

using motionfile::MotionNode;
using motionfile::NodeKind;

// There is no default case, so a compiler that warns of unhandled enumerators can point out a new
// kind here. The return after the switch serves values outside the enumeration.
ShownKind Shown(NodeKind kind) {
    switch (kind) {
        case NodeKind::Pose:
            return ShownKind::Pose;
        case NodeKind::Mif:
            return ShownKind::Condition;
        case NodeKind::VarCon:
            return ShownKind::VarCon;
        case NodeKind::VarVar:
            return ShownKind::VarVar;
        case NodeKind::OldLoop:
            return ShownKind::Loop;
        case NodeKind::StartMot:
            return ShownKind::Start;
        case NodeKind::EndMot:
            return ShownKind::End;
    }
    return ShownKind::Pose;
}

// The file's keyword for a kind: "_POSE" from "_POSE:".
std::string KeywordText(NodeKind kind) {
    // The motionfile:: qualifier picks the library's function, which takes the keyword; this one
    // has the same name but takes a kind.
    return offline::KeywordName(motionfile::KeywordText(motionfile::KeywordOf(kind)));
}

// Joins the values with commas: {3, 0, 5} gives "3, 0, 5", and no values give an empty text.
std::string Fields(std::initializer_list<long> values) {
    std::string text;
    for (const long value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

// Only the condition and the two variable kinds have step fields to show; other kinds give an
// empty text. VarCon and VarVar differ in the last field, a constant or a variable.
std::string StepFields(const MotionNode& node) {
    switch (node.kind) {
        case NodeKind::Mif:
            return Fields({node.mifArg1, node.mifArg2, node.mifArg3});
        case NodeKind::VarCon:
            return Fields({node.leftVar, node.operation, node.rightConst});
        case NodeKind::VarVar:
            return Fields({node.leftVar, node.operation, node.rightVar});
        default:
            return "";
    }
}

// Walks listNext, the order of the list, not next, which is a link of the motion. The model's
// format and enabledAxes must be set before, as both are read here.
void AddNodes(const offline::ParsedFile& parsed, MotionModel& model) {
    const motionfile::StartPlacement& placement = parsed.placement;
    int position = 0;
    for (const MotionNode* record = parsed.head; record != nullptr; record = record->listNext) {
        ModelNode node;
        node.position = position;
        // A WORD_N file has nothing but poses, so its nodes are shown as poses without looking at
        // the record's kind.
        node.kind = model.format == ImageFormat::WordN ? ShownKind::Pose : Shown(record->kind);
        node.keyword =
            KeywordText(model.format == ImageFormat::WordN ? NodeKind::Pose : record->kind);
        node.name = common::Utf16ToUtf8(record->name);
        const std::int64_t filePosition = placement.FilePosition(position);
        // An added start takes precedence over a moved one. With moved at 3, node 0 is marked
        // MovedToHead and node 3 MovedFromHead; the nodes between keep the default origin.
        if (placement.added && position == 0) {
            node.origin = NodeOrigin::AddedStart;
        } else if (placement.moved > 0 && position == 0) {
            node.origin = NodeOrigin::MovedToHead;
        } else if (placement.moved > 0 && position == placement.moved) {
            node.origin = NodeOrigin::MovedFromHead;
        }
        // List and file positions differ once a start node is added or moved, hence the mapping. A
        // node with no file position, or one past the lines kept, is left without a line.
        if (filePosition >= 0 && static_cast<std::size_t>(filePosition) < parsed.nodeLines.size()) {
            node.filePosition = static_cast<int>(filePosition);
            node.line = parsed.nodeLines[static_cast<std::size_t>(filePosition)];
        }
        if (node.kind == ShownKind::Pose) {
            node.poseTime = record->poseTime;
            node.timeByte = compile::TimeByte(record->poseTime, compile::TIME_SCALE);
            // Copies just the enabled axes, so enabledAxes must not exceed what the record's array
            // holds.
            node.axisValues.assign(record->axisValues, record->axisValues + model.enabledAxes);
            node.flags = record->flags;
        }
        node.step = StepFields(*record);
        node.nextIndex = record->nextIndex;
        node.jumpIndex = record->jumpIndex;
        model.nodes.push_back(std::move(node));
        ++position;
    }
}

// A link as the compiler of the file's format follows it: drawn to its node,
// or to none where the position it holds names none; an end mark is no link.
void AddLink(MotionModel& model, LinkKind kind, int from, compile::LinkEnd end, int to,
             std::int32_t index) {
    // An unresolved link is kept with -1 as its target, so the display can still show the index
    // that names no node. Ends of other sorts add nothing.
    if (end == compile::LinkEnd::Node || end == compile::LinkEnd::Unresolved) {
        model.links.push_back({kind, from, end == compile::LinkEnd::Node ? to : -1, index});
    }
}

// Needs the nodes AddNodes made from the same list: position counts both in step. Each node adds
// at most one next link and one jump link, and FollowNextLinks relies on the single next.
void AddLinks(const offline::ParsedFile& parsed, MotionModel& model) {
    const int count = static_cast<int>(model.nodes.size());
    int position = 0;
    for (const MotionNode* record = parsed.head; record != nullptr; record = record->listNext) {
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        // V1R4 links are pointers between records and must be turned into list positions. WORD_N
        // links already are positions, so the stored index serves as the target too.
        if (parsed.format == compile::MotionFormat::V1R4) {
            const compile::LinkEnd next = compile::V1R4NextEnd(*record);
            // The next of the start node the library adds is no position of
            // the file's.
            if (next == compile::LinkEnd::Node || node.origin != NodeOrigin::AddedStart) {
                AddLink(model, LinkKind::Next, position, next,
                        motionfile::NodeIndexOf(record->next, parsed.head), record->nextIndex);
            }
            // V1R4 nodes share one jump field; on a condition it is the branch taken, on any other
            // kind it is drawn as a loop.
            AddLink(model, node.kind == ShownKind::Condition ? LinkKind::Condition : LinkKind::Loop,
                    position, compile::V1R4JumpEnd(*record),
                    motionfile::NodeIndexOf(record->jump, parsed.head), record->jumpIndex);
        } else {
            AddLink(model, LinkKind::Next, position,
                    compile::WordNNextEnd(record->nextIndex, position, count), record->nextIndex,
                    record->nextIndex);
            AddLink(model, LinkKind::Loop, position,
                    compile::WordNJumpEnd(record->jumpIndex, count), record->jumpIndex,
                    record->jumpIndex);
        }
        ++position;
    }
}

// Floods the graph from node 0 over links of every kind, since a jump or a condition may be taken
// at run time. With links 0 to 1, 1 to 0 and 2 to 1, nodes 0 and 1 are marked and node 2 is not.
void MarkReachable(MotionModel& model) {
    if (model.nodes.empty()) {
        return;
    }
    std::vector<int> pending = {0};
    model.nodes[0].reachable = true;
    while (!pending.empty()) {
        const int from = pending.back();
        pending.pop_back();
        for (const ModelLink& link : model.links) {
            if (link.from == from && link.to >= 0 &&
                !model.nodes[static_cast<std::size_t>(link.to)].reachable) {
                // Marked when queued, not when taken out, so a node enters pending once and cycles
                // come to an end.
                model.nodes[static_cast<std::size_t>(link.to)].reachable = true;
                pending.push_back(link.to);
            }
        }
    }
}

// The poses met by following next links from the start node: jumps and
// conditions are the board's to take, so only the next chain is certain.
void FollowNextLinks(MotionModel& model) {
    Timeline& timeline = model.timeline;
    std::vector<bool> met(model.nodes.size(), false);
    std::int64_t time = 0;
    int position = model.nodes.empty() ? -1 : 0;
    while (position >= 0) {
        // Coming back to a node already met closes the loop: its position is recorded but not
        // added to the path again. As each round meets a new node, the walk takes no more rounds
        // than there are nodes, plus this last one.
        if (met[static_cast<std::size_t>(position)]) {
            timeline.loopsBackTo = position;
            break;
        }
        met[static_cast<std::size_t>(position)] = true;
        timeline.path.push_back(position);
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (node.kind == ShownKind::Pose) {
            // The time is added before the point is stored, so a point marks the end of its pose's
            // time: poses of 100 and 50 give points at 100 and 150. Other kinds join the path but
            // add neither time nor point.
            time += node.poseTime;
            timeline.points.push_back({position, time, node.axisValues});
        }
        // Stays at -1 when the node has no next link, and an unresolved one also carries -1;
        // either way the walk ends.
        int next = -1;
        for (const ModelLink& link : model.links) {
            if (link.from == position && link.kind == LinkKind::Next) {
                next = link.to;
            }
        }
        position = next;
    }
}

// Takes each finding from its line to the node in file order, then to the place in the list. A
// finding whose line belongs to no node, or whose node is not in the model, goes to the file as a
// whole, so none is lost.
void PlaceFindings(const std::vector<Diagnostic>& diagnostics, const offline::ParsedFile& parsed,
                   MotionModel& model) {
    for (const Diagnostic& diagnostic : diagnostics) {
        const auto found = parsed.nodeOfLine.find(diagnostic.line);
        const std::int64_t position =
            found == parsed.nodeOfLine.end() ? -1 : parsed.placement.ListPosition(found->second);
        if (position >= 0 && static_cast<std::size_t>(position) < model.nodes.size()) {
            model.nodes[static_cast<std::size_t>(position)].findings.push_back(diagnostic);
        } else {
            model.fileFindings.push_back(diagnostic);
        }
    }
}

}  // namespace

std::string KindName(ShownKind kind) {
    switch (kind) {
        case ShownKind::Pose:
            return "pose";
        case ShownKind::Condition:
            return "condition";
        case ShownKind::VarCon:
            return "variable and constant";
        case ShownKind::VarVar:
            return "variable and variable";
        case ShownKind::Loop:
            return "loop";
        case ShownKind::Start:
            return "start";
        case ShownKind::End:
            return "end";
    }
    return "node";
}

// Result and reason are filled in first, so they are there even on the early return. Any other
// failure still goes on to the parse, and the model shows whatever nodes that yields.
MotionModel BuildMotionModel(const std::u16string& fileName) {
    MotionModel model;
    const CheckedMotion checked = CompileAndCheckMotion(fileName);
    const OfflineMotion& compiled = checked.motion;
    model.result = compiled.result;
    model.reason = compiled.reason;
    // A file the library cannot open is not opened again.
    if (compiled.result == KOLTRA2_ERR_FILE) {
        return model;
    }
    model.imageLength = compiled.image.size();
    model.transfers = compiled.transfers;
    // Cast before multiplying, so the product is worked out in unsigned arithmetic. It is the sum
    // of the fixed delays, one per transfer.
    model.pauseFloorMs =
        static_cast<std::uint32_t>(compiled.transfers) * link::MOTION_CHUNK_DELAY_MS;

    offline::ParsedFile parsed;
    offline::ParseFile(fileName, parsed);
    model.format = parsed.format == compile::MotionFormat::WordN  ? ImageFormat::WordN
                   : parsed.format == compile::MotionFormat::V1R4 ? ImageFormat::V1R4
                                                                  : ImageFormat::Unknown;
    model.utf16 = parsed.utf16;
    model.enabledAxes = parsed.enabledAxes;
    model.readingStopped = parsed.stopped;
    // The order matters: links need the nodes, reachability and the timeline need the links, and
    // findings need the finished node list. The parsed file must live until the last of these
    // calls, as they read its records and maps.
    AddNodes(parsed, model);
    AddLinks(parsed, model);
    MarkReachable(model);
    FollowNextLinks(model);
    PlaceFindings(checked.check.diagnostics, parsed, model);
    return model;
}

}  // namespace koltra2::tools
