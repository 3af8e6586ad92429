// The model of a motion for display: the motion as ReadMotion reads it (or
// as it is held in memory), with its links as the compiler of its format
// follows them and the checker's findings on their nodes.
#include "view/motion_view.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "findings.h"
#include "link/register_map.h"
#include "motion_internal.h"
#include "motionfile/line_meaning.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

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
    return KeywordName(motionfile::KeywordText(motionfile::KeywordOf(LibraryKind(kind))));
}

std::string Fields(std::initializer_list<std::int64_t> values) {
    std::string text;
    for (const std::int64_t value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

std::string StepFields(const Motion::Node& node) {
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

void AddNodes(const Motion& motion, MotionModel& model) {
    int position = 0;
    for (const Motion::Node& from : motion.nodes) {
        ModelNode node;
        node.position = position++;
        node.kind = Shown(from.kind);
        node.keyword = KeywordText(from.kind);
        node.name = from.name;
        node.origin = from.origin;
        node.filePosition = static_cast<int>(from.filePosition);
        node.line = from.line;
        if (node.kind == ShownKind::Pose) {
            node.poseTime = static_cast<std::uint16_t>(from.poseTime);
            node.timeByte = compile::TimeByte(node.poseTime, compile::TIME_SCALE);
            // The axes after those the pose enables are 0.
            node.axisValues.assign(static_cast<std::size_t>(model.enabledAxes), 0);
            for (std::size_t axis = 0;
                 axis < from.axisValues.size() && axis < node.axisValues.size(); ++axis) {
                node.axisValues[axis] = static_cast<std::uint16_t>(from.axisValues[axis]);
            }
            node.flags = static_cast<std::uint32_t>(from.flags);
        }
        node.step = StepFields(from);
        node.nextIndex = static_cast<std::int32_t>(from.nextIndex);
        node.jumpIndex = static_cast<std::int32_t>(from.jumpIndex);
        model.nodes.push_back(std::move(node));
    }
}

// A link as the compiler of the file's format follows it: drawn to its node,
// or to none where the position it holds names none; an end mark is no link.
void AddLink(MotionModel& model, LinkKind kind, int from, compile::LinkEnd end, int to,
             std::int32_t index) {
    if (end == compile::LinkEnd::Node || end == compile::LinkEnd::Unresolved) {
        model.links.push_back({kind, from, end == compile::LinkEnd::Node ? to : -1, index});
    }
}

// Where a V1R4 link leads, as compile::V1R4NextEnd and V1R4JumpEnd tell it
// of the records: to its node, or, with none, to an end mark where the file
// wrote no position and unresolved where it wrote one.
compile::LinkEnd V1R4End(const std::optional<std::int64_t>& link, std::int64_t index) {
    if (link) {
        return compile::LinkEnd::Node;
    }
    return index == motionfile::NO_NODE ? compile::LinkEnd::EndMark : compile::LinkEnd::Unresolved;
}

void AddLinks(const Motion& motion, MotionModel& model) {
    const int count = static_cast<int>(model.nodes.size());
    for (int position = 0; position < count; ++position) {
        const Motion::Node& from = motion.nodes[static_cast<std::size_t>(position)];
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (motion.format == ImageFormat::V1R4) {
            const compile::LinkEnd next = from.kind == NodeKind::EndMot
                                              ? compile::LinkEnd::EndMark
                                              : V1R4End(from.next, from.nextIndex);
            // The next of the start node the library adds is no position of
            // the file's.
            if (next == compile::LinkEnd::Node || node.origin != NodeOrigin::AddedStart) {
                AddLink(model, LinkKind::Next, position, next,
                        static_cast<int>(from.next.value_or(-1)), node.nextIndex);
            }
            const compile::LinkEnd jump = compile::V1R4KindJumps(LibraryKind(from.kind))
                                              ? V1R4End(from.jump, from.jumpIndex)
                                              : compile::LinkEnd::None;
            AddLink(model, node.kind == ShownKind::Condition ? LinkKind::Condition : LinkKind::Loop,
                    position, jump, static_cast<int>(from.jump.value_or(-1)), node.jumpIndex);
        } else {
            const auto nextIndex = static_cast<std::int16_t>(node.nextIndex);
            const auto jumpIndex = static_cast<std::int16_t>(node.jumpIndex);
            AddLink(model, LinkKind::Next, position,
                    compile::WordNNextEnd(nextIndex, position, count), nextIndex, nextIndex);
            AddLink(model, LinkKind::Loop, position, compile::WordNJumpEnd(jumpIndex, count),
                    jumpIndex, jumpIndex);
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

void PlaceFindings(const Motion& motion, MotionModel& model) {
    for (const Finding& finding : motion.findings) {
        const Diagnostic diagnostic{finding.line, finding.severity, finding.code, finding.message};
        if (finding.node >= 0 && static_cast<std::size_t>(finding.node) < model.nodes.size()) {
            model.nodes[static_cast<std::size_t>(finding.node)].findings.push_back(diagnostic);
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
    const MotionRead read = ReadMotion(fileName);
    if (read.result == KOLTRA2_ERR_FILE) {
        // A file the library cannot open is not opened again.
        MotionModel model;
        model.result = read.result;
        model.reason = read.reason;
        return model;
    }
    return ViewOfMotion(read.motion);
}

MotionModel ViewOfMotion(const Motion& motion) {
    MotionModel model;
    model.result = motion.verdict.result;
    model.reason = motion.verdict.reason;
    model.imageLength = static_cast<std::size_t>(motion.verdict.imageLength);
    model.transfers = static_cast<int>(motion.verdict.transfers);
    model.pauseFloorMs =
        static_cast<std::uint32_t>(motion.verdict.transfers) * link::MOTION_CHUNK_DELAY_MS;
    model.format = motion.format;
    model.utf16 = motion.encoding == TextEncoding::Utf16;
    model.enabledAxes = static_cast<int>(motion.enabledAxes);
    model.readingStopped = motion.readingStopped;
    AddNodes(motion, model);
    AddLinks(motion, model);
    MarkReachable(model);
    FollowNextLinks(model);
    PlaceFindings(motion, model);
    return model;
}

}  // namespace koltra2::motion
