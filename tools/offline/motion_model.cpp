// The model of a motion for display: the library's own node list, parsed
// from the file as a load parses it, with the lines each node came from (as
// the parser's observer tells them) so that the checker's findings land on
// their nodes.
#include "motion_model.h"

#include <algorithm>
#include <unordered_map>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "link/register_map.h"
#include "motionfile/line_meaning.h"
#include "parsed_file.h"
#include "utf.h"

namespace koltra2::tools {

namespace {

using motionfile::MotionNode;
using motionfile::NodeKind;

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
    std::string text = common::Utf16ToUtf8(motionfile::KeywordText(motionfile::KeywordOf(kind)));
    if (!text.empty() && text.back() == ':') {
        text.pop_back();
    }
    return text;
}

std::string Fields(std::initializer_list<long> values) {
    std::string text;
    for (const long value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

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

void AddNodes(const offline::ParsedFile& parsed, MotionModel& model) {
    const motionfile::StartPlacement& placement = parsed.placement;
    int position = 0;
    for (const MotionNode* record = parsed.head; record != nullptr; record = record->listNext) {
        ModelNode node;
        node.position = position;
        node.kind = model.format == ImageFormat::WordN ? ShownKind::Pose : Shown(record->kind);
        node.keyword =
            KeywordText(model.format == ImageFormat::WordN ? NodeKind::Pose : record->kind);
        node.name = common::Utf16ToUtf8(record->name);
        const std::int64_t filePosition = placement.FilePosition(position);
        if (placement.added && position == 0) {
            node.origin = NodeOrigin::AddedStart;
        } else if (placement.moved > 0 && position == 0) {
            node.origin = NodeOrigin::MovedToHead;
        } else if (placement.moved > 0 && position == placement.moved) {
            node.origin = NodeOrigin::MovedFromHead;
        }
        if (filePosition >= 0 && static_cast<std::size_t>(filePosition) < parsed.nodeLines.size()) {
            node.filePosition = static_cast<int>(filePosition);
            node.line = parsed.nodeLines[static_cast<std::size_t>(filePosition)];
        }
        if (node.kind == ShownKind::Pose) {
            node.poseTime = record->poseTime;
            node.timeByte = compile::TimeByte(record->poseTime, compile::TIME_SCALE);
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

// POSEDEF_V1R4: the compiler follows the resolved pointers. An end node ends
// the motion whatever its next; only a condition and a loop jump.
void AddV1R4Links(const MotionNode* head, MotionModel& model) {
    std::unordered_map<const MotionNode*, int> positions;
    int position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        positions[record] = position++;
    }
    position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (record->kind != NodeKind::EndMot) {
            if (record->next != nullptr) {
                model.links.push_back(
                    {LinkKind::Next, position, positions[record->next], record->nextIndex});
            } else if (record->nextIndex != motionfile::NO_NODE &&
                       node.origin != NodeOrigin::AddedStart) {
                model.links.push_back({LinkKind::Next, position, -1, record->nextIndex});
            }
        }
        if (record->kind == NodeKind::Mif || record->kind == NodeKind::OldLoop) {
            const LinkKind kind =
                record->kind == NodeKind::Mif ? LinkKind::Condition : LinkKind::Loop;
            // Without a jump node the board's target is the stream's first end mark.
            if (record->jump != nullptr) {
                model.links.push_back({kind, position, positions[record->jump], record->jumpIndex});
            } else if (record->jumpIndex != motionfile::NO_NODE) {
                model.links.push_back({kind, position, -1, record->jumpIndex});
            }
        }
        ++position;
    }
}

// POSEDEF_WORD_N: the compiler follows the positions; a next of the node's
// own position + 1 after the last node runs into the final end mark.
void AddWordNLinks(MotionModel& model) {
    const int count = static_cast<int>(model.nodes.size());
    for (const ModelNode& node : model.nodes) {
        const int next = node.nextIndex;
        if (next == node.position + 1 && next == count) {
            // The end of the stream: no node.
        } else if (motionfile::PositionNamesNode(next, count)) {
            model.links.push_back({LinkKind::Next, node.position, next, next});
        } else if (next != motionfile::NO_NODE) {
            model.links.push_back({LinkKind::Next, node.position, -1, next});
        }
        const int jump = node.jumpIndex;
        if (motionfile::PositionNamesNode(jump, count)) {
            model.links.push_back({LinkKind::Loop, node.position, jump, jump});
        } else if (jump != motionfile::NO_NODE) {
            model.links.push_back({LinkKind::Loop, node.position, -1, jump});
        }
    }
}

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
        if (met[static_cast<std::size_t>(position)]) {
            timeline.loopsBackTo = position;
            break;
        }
        met[static_cast<std::size_t>(position)] = true;
        timeline.path.push_back(position);
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (node.kind == ShownKind::Pose) {
            time += node.poseTime;
            timeline.points.push_back({position, time, node.axisValues});
        }
        int next = -1;
        for (const ModelLink& link : model.links) {
            if (link.from == position && link.kind == LinkKind::Next) {
                next = link.to;
            }
        }
        position = next;
    }
}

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

MotionModel BuildMotionModel(const std::u16string& fileName) {
    MotionModel model;
    const OfflineMotion compiled = CompileMotion(fileName);
    model.result = compiled.result;
    model.reason = compiled.reason;
    // A file the library cannot open is not opened again.
    if (compiled.result == KOLTRA2_ERR_FILE) {
        return model;
    }
    model.imageLength = compiled.image.size();
    model.transfers = compiled.transfers;
    model.pauseFloorMs =
        static_cast<std::uint32_t>(compiled.transfers) * link::MOTION_CHUNK_DELAY_MS;
    const CheckReport check = CheckMotionFile(fileName);

    offline::ParsedFile parsed;
    offline::ParseFile(fileName, parsed);
    model.format = parsed.format == compile::MotionFormat::WordN  ? ImageFormat::WordN
                   : parsed.format == compile::MotionFormat::V1R4 ? ImageFormat::V1R4
                                                                  : ImageFormat::Unknown;
    model.utf16 = parsed.utf16;
    model.enabledAxes = parsed.enabledAxes;
    model.readingStopped = parsed.stopped;
    AddNodes(parsed, model);
    if (parsed.format == compile::MotionFormat::V1R4) {
        AddV1R4Links(parsed.head, model);
    } else {
        AddWordNLinks(model);
    }
    MarkReachable(model);
    FollowNextLinks(model);
    PlaceFindings(check.diagnostics, parsed, model);
    return model;
}

}  // namespace koltra2::tools
