/*
 * Judges a WORD_N motion in two stages. Line decodes each line into meaning_ and, for a line that
 * makes a pose, checks its numbers and keeps its links in nodes_. Finish runs after the last line,
 * because a link can be judged only once the number of poses is known: it refuses links that name
 * no pose and warns of poses that no link chain reaches from the first. Both link passes ask the
 * compiler's own link functions, so checker and compiler agree on where a link ends.
 */
#include "wordn_check.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "compile/compilers.h"
#include "reach.h"

namespace koltra2::motion {

namespace {

using motionfile::Keyword;

constexpr std::int64_t MAX_NODES = compile::MAX_COMPILED_NODES;

}  // namespace

void WordNCheck::Line(const ReadLine& read) {
    motionfile::DecodeWordNLine(read.text.c_str(), field_, state_, meaning_);
    const motionfile::LineMeaning& m = meaning_;
    if (m.found.Has(Keyword::EnableAxis)) {
        CheckAxisCount(findings_, read, m, axes_);
    }
    if (m.makesNode) {
        Pose(read);
    }
    if (!m.found.Empty()) {
        return;
    }
    // The decoder found none of its own keywords here, but the wider search still finds one. The
    // early return keeps such a line from also being weighed as a line without a keyword.
    if (!motionfile::FindKeywords(read.text.c_str()).Empty()) {
        findings_.Warn(read.line, Code::KeywordOfV1R4,
                       "POSEDEF_WORD_N files know only _ENABLE_AXIS and _POSE; the library "
                       "ignores this line");
        return;
    }
    CheckLineWithoutKeyword(findings_, read, motionfile::WORD_N_KEYWORDS,
                            std::size(motionfile::WORD_N_KEYWORDS), "POSEDEF_WORD_N");
}

void WordNCheck::Finish() {
    const std::int64_t poses = state_.nodes;
    if (poses == 0) {
        findings_.Warn(1, Code::NoNodes,
                       "the file has no poses (no _POSE line); the motion is empty");
    }
    // Poses 0 to MAX_NODES - 1 fit, so entry MAX_NODES is the first one too many, and its line is
    // the one reported. Returning here also keeps the loops below within nodes_, which stops
    // growing at that entry.
    if (poses > MAX_NODES) {
        RefuseTooManyNodes(findings_, nodes_[static_cast<std::size_t>(MAX_NODES)].line, "pose",
                           MAX_NODES, poses);
        return;
    }
    const int count = static_cast<int>(poses);
    for (int i = 0; i < count; ++i) {
        const CheckedNode& node = nodes_[static_cast<std::size_t>(i)];
        const std::string subject = "pose " + std::to_string(i) + "'s ";
        const std::string range = " (the poses are 0 to " + std::to_string(count - 1);
        auto refuse = [&](const std::string& reason) {
            findings_.Refuse(node.line, Code::LinkNoNode,
                             "_POSE: " + reason +
                                 "; the library refuses the file "
                                 "(KOLTRA2_ERR_FORMAT)",
                             reason);
        };
        if (compile::WordNNextEnd(node.nextIndex, i, count) == compile::LinkEnd::Unresolved) {
            refuse(subject + "nextIndex " + std::to_string(node.nextIndex) + " names no pose" +
                   range + StopNote(node.nextIndex, count) + ")");
        }
        if (compile::WordNJumpEnd(node.jumpIndex, count) == compile::LinkEnd::Unresolved) {
            refuse(subject + "jumpIndex " + std::to_string(node.jumpIndex) + " names no pose" +
                   range + StopNote(node.jumpIndex, count) + ")");
        }
    }
    // The poses the compiler's links reach from the first.
    std::vector<std::vector<std::int64_t>> leads(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const CheckedNode& node = nodes_[static_cast<std::size_t>(i)];
        // Only links that end at a pose become edges, so each number handed to ReachedFromHead is
        // a valid index. With three poses, where pose 0 leads to 2 and pose 2 ends, pose 1 gets
        // the warning below.
        if (compile::WordNNextEnd(node.nextIndex, i, count) == compile::LinkEnd::Node) {
            leads[static_cast<std::size_t>(i)].push_back(node.nextIndex);
        }
        if (compile::WordNJumpEnd(node.jumpIndex, count) == compile::LinkEnd::Node) {
            leads[static_cast<std::size_t>(i)].push_back(node.jumpIndex);
        }
    }
    const std::vector<bool> reached = ReachedFromHead(leads);
    for (int i = 0; i < count; ++i) {
        if (!reached[static_cast<std::size_t>(i)]) {
            findings_.Warn(nodes_[static_cast<std::size_t>(i)].line, Code::Unreachable,
                           "pose " + std::to_string(i) +
                               " is reached by no link from the first pose: the image holds "
                               "it, but the board never runs it");
        }
    }
}

void WordNCheck::Pose(const ReadLine& read) {
    const motionfile::LineMeaning& m = meaning_;
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_POSE)};
    // Each pose line is a node of its own, whose axes start at 0.
    CheckPoseValues(findings_, at, m.pose, axes_, 0);
    if (profile_ != nullptr) {
        std::uint16_t values[motionfile::AXIS_COUNT] = {};
        LineNumber lines[motionfile::AXIS_COUNT] = {};
        for (int axis = 0; axis < m.pose.stored; ++axis) {
            values[axis] = m.pose.axisValues[axis];
            lines[axis] = read.line;
        }
        CheckAxisLimits(findings_, *profile_, m.node, values, lines, read.line);
    }
    CheckNumber(findings_, at, m.next, "nextIndex", Width::Bits16, ", not -1");
    CheckNumber(findings_, at, m.jump, "jumpIndex", Width::Bits16, ", not -1");
    // The test is <= so that one entry past the limit is kept: Finish needs that pose's line for
    // its refusal.
    if (nodes_.size() <= static_cast<std::size_t>(MAX_NODES)) {
        nodes_.push_back({read.line, m.nextIndex, m.jumpIndex});
    }
}

}  // namespace koltra2::motion
