// The view of a motion: the motion as ReadMotion reads it (or as it is held
// in memory), with its links as the compiler of its format follows them and
// the checker's findings on their nodes.
#include "view/motion_view.h"

#include <algorithm>

#include "KOLTRA2_SDK.h"
#include "check/reach.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "link/register_map.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motion {

namespace {

std::string Fields(std::initializer_list<std::int64_t> values) {
    std::string text;
    for (const std::int64_t value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

// A link as the compiler of the file's format follows it: drawn to its node,
// or to none where the position it holds names none; an end mark is no link.
void AddLink(MotionView& view, LinkKind kind, int from, compile::LinkEnd end, int to,
             std::int32_t index) {
    if (end == compile::LinkEnd::Node || end == compile::LinkEnd::Unresolved) {
        view.links.push_back({kind, from, end == compile::LinkEnd::Node ? to : -1, index});
    }
}

// Where a V1R4 link leads, as compile::V1R4NextEnd and V1R4JumpEnd tell it
// of the records: to its node, or, with none, to an end mark where the file
// wrote no position and unresolved where it wrote one.
// A link held in memory (an editor's, before any check) may name a node the
// motion does not have: it leads to none, as a position that names none.
compile::LinkEnd V1R4End(const std::optional<std::int64_t>& link, std::int64_t index, int count) {
    if (link) {
        return *link >= 0 && *link < count ? compile::LinkEnd::Node : compile::LinkEnd::Unresolved;
    }
    return index == motionfile::NO_NODE ? compile::LinkEnd::EndMark : compile::LinkEnd::Unresolved;
}

// The position a V1R4 link names: the node it holds, else the file's.
std::int32_t Named(const std::optional<std::int64_t>& link, std::int32_t index) {
    return link ? static_cast<std::int32_t>(*link) : index;
}

void AddLinks(MotionView& view) {
    const Motion& motion = view.motion;
    const int count = static_cast<int>(motion.nodes.size());
    for (int position = 0; position < count; ++position) {
        const Motion::Node& node = motion.nodes[static_cast<std::size_t>(position)];
        const auto nextIndex = static_cast<std::int32_t>(node.nextIndex);
        const auto jumpIndex = static_cast<std::int32_t>(node.jumpIndex);
        if (motion.format == ImageFormat::V1R4) {
            const compile::LinkEnd next = motionfile::KindHasNext(node.kind)
                                              ? V1R4End(node.next, node.nextIndex, count)
                                              : compile::LinkEnd::EndMark;
            // The next of the start node the library adds is no position of
            // the file's.
            if (next == compile::LinkEnd::Node || node.origin != NodeOrigin::AddedStart) {
                AddLink(view, LinkKind::Next, position, next,
                        static_cast<int>(node.next.value_or(-1)), Named(node.next, nextIndex));
            }
            const compile::LinkEnd jump = motionfile::KindJumps(node.kind)
                                              ? V1R4End(node.jump, node.jumpIndex, count)
                                              : compile::LinkEnd::None;
            AddLink(view, node.kind == NodeKind::Mif ? LinkKind::Condition : LinkKind::Loop,
                    position, jump, static_cast<int>(node.jump.value_or(-1)),
                    Named(node.jump, jumpIndex));
        } else {
            const auto next16 = static_cast<std::int16_t>(nextIndex);
            const auto jump16 = static_cast<std::int16_t>(jumpIndex);
            AddLink(view, LinkKind::Next, position, compile::WordNNextEnd(next16, position, count),
                    next16, next16);
            AddLink(view, LinkKind::Loop, position, compile::WordNJumpEnd(jump16, count), jump16,
                    jump16);
        }
    }
}

void MarkReachable(MotionView& view) {
    std::vector<std::vector<std::int64_t>> leads(view.motion.nodes.size());
    for (const ModelLink& link : view.links) {
        leads[static_cast<std::size_t>(link.from)].push_back(link.to);
    }
    view.reachable = ReachedFromHead(leads);
}

// The poses met by following next links from the start node: jumps and
// conditions are the board's to take, so only the next chain is certain.
void FollowNextLinks(MotionView& view) {
    const Motion& motion = view.motion;
    Timeline& timeline = view.timeline;
    std::vector<bool> met(motion.nodes.size(), false);
    std::int64_t time = 0;
    std::int64_t timeBytes = 0;
    const bool timed = motion.profile && motion.profile->timeUnitSeconds.has_value();
    const double unit = timed ? *motion.profile->timeUnitSeconds : 0.0;
    int position = motion.nodes.empty() ? -1 : 0;
    while (position >= 0) {
        if (met[static_cast<std::size_t>(position)]) {
            timeline.loopsBackTo = position;
            break;
        }
        met[static_cast<std::size_t>(position)] = true;
        timeline.path.push_back(position);
        const Motion::Node& node = motion.nodes[static_cast<std::size_t>(position)];
        if (node.kind == NodeKind::Pose) {
            time += ShownPoseTime(node);
            timeBytes += ShownTimeByte(node);
            TimelinePoint point{position, time, ShownAxisValues(node, motion.enabledAxes), {}};
            if (timed) {
                point.seconds = unit * static_cast<double>(timeBytes);
            }
            timeline.points.push_back(std::move(point));
        }
        int next = -1;
        for (const ModelLink& link : view.links) {
            if (link.from == position && link.kind == LinkKind::Next) {
                next = link.to;
            }
        }
        position = next;
    }
}

void PlaceFindings(MotionView& view) {
    const Motion& motion = view.motion;
    view.nodeFindings.assign(motion.nodes.size(), {});
    for (std::size_t k = 0; k < motion.findings.size(); ++k) {
        const Finding& finding = motion.findings[k];
        if (finding.node >= 0 && static_cast<std::size_t>(finding.node) < motion.nodes.size()) {
            view.nodeFindings[static_cast<std::size_t>(finding.node)].push_back(k);
        } else {
            view.fileFindings.push_back(k);
        }
    }
}

}  // namespace

std::uint16_t ShownPoseTime(const Motion::Node& node) {
    return node.kind == NodeKind::Pose ? static_cast<std::uint16_t>(node.poseTime) : 0;
}

std::uint8_t ShownTimeByte(const Motion::Node& node) {
    return node.kind == NodeKind::Pose ? compile::TimeByte(ShownPoseTime(node), compile::TIME_SCALE)
                                       : 0;
}

std::vector<std::uint16_t> ShownAxisValues(const Motion::Node& node, std::int64_t enabledAxes) {
    std::vector<std::uint16_t> values;
    if (node.kind != NodeKind::Pose) {
        return values;
    }
    // The axes after those the pose enables are 0.
    values.assign(static_cast<std::size_t>(std::max<std::int64_t>(enabledAxes, 0)), 0);
    for (std::size_t axis = 0; axis < node.axisValues.size() && axis < values.size(); ++axis) {
        values[axis] = static_cast<std::uint16_t>(node.axisValues[axis]);
    }
    return values;
}

std::uint32_t ShownFlags(const Motion::Node& node) {
    return node.kind == NodeKind::Pose ? static_cast<std::uint32_t>(node.flags) : 0;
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

std::int64_t PauseFloorMs(const Motion& motion) {
    return link::MotionPauseFloorMs(motion.verdict.transfers);
}

MotionView BuildMotionView(const std::u16string& fileName,
                           const std::optional<ProfileRead>& profile) {
    MotionRead read = ReadMotion(fileName, "", profile);
    if (read.result == KOLTRA2_ERR_FILE) {
        // A file the library cannot open is not opened again.
        MotionView view;
        view.motion.verdict.result = read.result;
        view.motion.verdict.reason = read.reason;
        return view;
    }
    return ViewOfMotion(std::move(read.motion));
}

MotionView ViewOfMotion(Motion motion) {
    MotionView view;
    view.motion = std::move(motion);
    AddLinks(view);
    MarkReachable(view);
    FollowNextLinks(view);
    PlaceFindings(view);
    return view;
}

}  // namespace koltra2::motion
