/*
 * Collects the poses of a POSEDEF_WORD_N file and reports to the shared Findings what is doubtful
 * or refused in it. Line is fed the lines in file order, because the axis setting it stores
 * governs the value lists of the _POSE lines after it. Links are only stored at that stage: a pose
 * may name a later one, so Finish weighs them once the pose count is known. Past the node limit
 * poses are counted but no longer kept, and both Finish and ListAxes then leave the single poses
 * alone.
 */
#include "wordn_check.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "compile/compilers.h"
#include "motionfile/parsers.h"

namespace koltra2::offline {

namespace {

using motionfile::HasKeyword;

constexpr std::int64_t MAX_NODES = compile::MAX_COMPILED_NODES;

// The keywords of POSEDEF_WORD_N files, in the order the parser tests them.

bool HasAnyV1R4Keyword(const Text& line) {
    return std::any_of(
        std::begin(motionfile::V1R4_KEYWORDS), std::end(motionfile::V1R4_KEYWORDS),
        [&](std::u16string_view keyword) { return HasKeyword(line.c_str(), keyword); });
}

}  // namespace

void WordNCheck::Line(const ReadLine& read) {
    const TextUnit* line = read.text.c_str();
    const bool axis = HasKeyword(line, motionfile::KEYWORD_ENABLE_AXIS);
    const bool pose = HasKeyword(line, motionfile::KEYWORD_POSE);
    // The axis setting is taken before the pose is read, so a line holding both keywords has its
    // pose weighed against its own new axis count.
    if (axis) {
        axes_ = {motionfile::WordNAxisCount(CheckAxisCountField(findings_, read)), read.line,
                 false};
    }
    if (pose) {
        Pose(read);
    }
    if (axis || pose) {
        return;
    }
    // Reached only by lines without a WORD_N keyword of their own. The tests from here on run from
    // the most specific to the least, and each returns, so a line gets one of these warnings at
    // most.
    if (HasAnyV1R4Keyword(read.text)) {
        findings_.Warn(read.line, Code::KeywordOfV1R4,
                       "POSEDEF_WORD_N files know only _ENABLE_AXIS and _POSE; the library "
                       "ignores this line");
        return;
    }
    // Blank lines pass silently; without this test they would end in the no-keyword warning below.
    if (IsBlankText(read.text)) {
        return;
    }
    const KeywordTypo typo = FindKeywordTypo(read.text, motionfile::WORD_N_KEYWORDS,
                                             std::size(motionfile::WORD_N_KEYWORDS));
    if (!typo.word.empty()) {
        findings_.Warn(read.line, Code::UnknownKeyword,
                       UnknownKeywordMessage(typo, "POSEDEF_WORD_N"));
        return;
    }
    findings_.Warn(read.line, Code::NoKeyword, "the line holds no keyword; the library ignores it");
}

void WordNCheck::Finish() {
    if (count_ == 0) {
        findings_.Warn(1, Code::NoNodes,
                       "the file has no poses (no _POSE line); the motion is empty");
    }
    if (count_ > MAX_NODES) {
        const std::string reason = "pose " + std::to_string(MAX_NODES) +
                                   " is one more than an image holds: the motion has " +
                                   std::to_string(count_) + " poses, at most " +
                                   std::to_string(MAX_NODES) + " fit";
        // Indexing is in bounds: Pose keeps up to MAX_NODES + 1 nodes, so a count above MAX_NODES
        // means the node at index MAX_NODES exists. It is the first pose that no longer fits, and
        // its line carries the refusal.
        findings_.Refuse(nodes_[static_cast<std::size_t>(MAX_NODES)].line, Code::TooManyNodes,
                         reason + ", and the library refuses the file (KOLTRA2_ERR_FORMAT)",
                         reason);
        return;
    }
    // From here the count is at most MAX_NODES, so every counted pose was also kept and i stays
    // within nodes_. With no poses the loop does not run.
    const int count = static_cast<int>(count_);
    for (int i = 0; i < count; ++i) {
        const Node& node = nodes_[static_cast<std::size_t>(i)];
        const std::string subject = "pose " + std::to_string(i) + "'s ";
        const std::string range = " (the poses are 0 to " + std::to_string(count - 1) + ")";
        auto refuse = [&](const std::string& reason) {
            findings_.Refuse(node.line, Code::LinkNoNode,
                             "_POSE: " + reason +
                                 "; the library refuses the file "
                                 "(KOLTRA2_ERR_FORMAT)",
                             reason);
        };
        // The test for next also takes the pose's own position, the one for jump only the count.
        // Both are made for each pose, so one line can be refused twice.
        if (!compile::WordNNextIndexNamesNode(node.nextIndex, i, count)) {
            refuse(subject + "nextIndex " + std::to_string(node.nextIndex) + " names no pose" +
                   range);
        }
        if (!compile::WordNJumpIndexNamesNode(node.jumpIndex, count)) {
            refuse(subject + "jumpIndex " + std::to_string(node.jumpIndex) + " names no pose" +
                   range);
        }
    }
}

// One axis count per pose, in file order, or an empty list when the motion holds too many poses,
// as nodes_ then covers only part of them.
std::vector<int> WordNCheck::ListAxes() const {
    std::vector<int> axes;
    if (count_ > MAX_NODES) {
        return axes;
    }
    for (const Node& node : nodes_) {
        axes.push_back(node.axes);
    }
    return axes;
}

void WordNCheck::Pose(const ReadLine& read) {
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_POSE)};
    // The reader moves forward one field per Next, so the order of the calls below is the field
    // order of the line: time, values, nextIndex, jumpIndex. Each check is told whether its field
    // was present.
    FieldReader fields(read.text);
    bool present = fields.Next();
    CheckPoseTime(findings_, at, present, fields.Value());
    present = fields.Next();
    // Each pose line is a node of its own, whose axes start at 0.
    CheckValueList(findings_, at, present, fields.Value(), axes_, motionfile::WORD_N_MAX_AXES, 0);
    Node node;
    node.line = read.line;
    // Kept per pose, since a later _ENABLE_AXIS line may change the setting. The clamp holds it
    // from 1 to WORD_N_MAX_AXES: a count of 0 is kept as 1.
    node.axes = std::clamp(axes_.count, 1, motionfile::WORD_N_MAX_AXES);
    present = fields.Next();
    node.nextIndex = static_cast<std::int16_t>(CheckNumber(findings_, at, present, fields.Value(),
                                                           "nextIndex", Width::Bits16, ", not -1"));
    present = fields.Next();
    node.jumpIndex = static_cast<std::int16_t>(CheckNumber(findings_, at, present, fields.Value(),
                                                           "jumpIndex", Width::Bits16, ", not -1"));
    ++count_;
    // The <= lets in one node beyond the limit, the one whose line Finish names when it refuses
    // the file.
    if (nodes_.size() <= static_cast<std::size_t>(MAX_NODES)) {
        nodes_.push_back(node);
    }
}

}  // namespace koltra2::offline
