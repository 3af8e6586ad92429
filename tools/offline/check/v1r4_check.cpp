/*
 * Follows a file of this format line by line, keeping a list of nodes as the library's parser
 * would build it, and warns where a line does something its author may not expect. A _MOTION_INFO
 * line opens a node, and the keyword lines after it set that node's kind and contents until the
 * next one. Line must see the whole file in order before Finish, because links and the start
 * node's place can be judged only once all nodes are known. ListAxes relies on the same finished
 * list.
 */
#include "v1r4_check.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "compile/compilers.h"
#include "motionfile/parsers.h"

namespace koltra2::offline {

namespace {

using motionfile::HasKeyword;
using motionfile::NodeKind;

constexpr std::int64_t MAX_NODES = compile::MAX_COMPILED_NODES;

const char* KindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Pose:
            return "a pose";
        case NodeKind::Mif:
            return "a condition (_MIF)";
        case NodeKind::VarCon:
            return "a _VARCON step";
        case NodeKind::VarVar:
            return "a _VARVAR step";
        case NodeKind::OldLoop:
            return "a loop (_OLDLOOP)";
        case NodeKind::StartMot:
            return "the start node";
        case NodeKind::EndMot:
            return "an end node (_ENDMOT)";
    }
    return "a node";
}

bool HasAnyKeyword(const Text& line) {
    return std::any_of(
        std::begin(motionfile::V1R4_KEYWORDS), std::end(motionfile::V1R4_KEYWORDS),
        [&](std::u16string_view keyword) { return HasKeyword(line.c_str(), keyword); });
}

}  // namespace

// The keyword tests are not exclusive: a line holding several keywords is handled for each, in the
// order below, and the last kind set wins. A line with both _MIF and _POSE therefore leaves a
// pose.
void V1R4Check::Line(const ReadLine& read) {
    const TextUnit* line = read.text.c_str();
    if (!HasAnyKeyword(read.text)) {
        NoKeyword(read);
        return;
    }
    if (HasKeyword(line, motionfile::KEYWORD_ENABLE_AXIS)) {
        // Comes before the pose test, so a pose on the same line already uses the new count. The
        // fresh setting also allows the zero count warning to be made again.
        axes_ = {motionfile::V1R4AxisCount(CheckAxisCountField(findings_, read)), read.line, false};
    }
    if (HasKeyword(line, motionfile::KEYWORD_MOTION_INFO)) {
        MotionInfo(read);
    }
    // Tested after _MOTION_INFO, so the line that opens the first node can go on to fill it.
    // Before that node, one warning is given per line, for the first matching keyword in the
    // table's order.
    if (current_ < 0) {
        for (const std::u16string_view keyword : motionfile::V1R4_KEYWORDS) {
            if (keyword != motionfile::KEYWORD_ENABLE_AXIS &&
                keyword != motionfile::KEYWORD_MOTION_INFO && HasKeyword(line, keyword)) {
                findings_.Warn(read.line, Code::KeywordBeforeNode,
                               KeywordName(keyword) +
                                   " comes before the first node (_MOTION_INFO); the library "
                                   "ignores the line");
                break;
            }
        }
        return;
    }
    if (HasKeyword(line, motionfile::KEYWORD_MIF)) {
        SetKind(NodeKind::Mif, read.line);
        ThreeNumbers(read, motionfile::KEYWORD_MIF, "the first argument", Width::Unsigned8,
                     "the second argument", Width::Unsigned8, "the third argument", Width::Bits16);
    }
    if (HasKeyword(line, motionfile::KEYWORD_VARCON)) {
        SetKind(NodeKind::VarCon, read.line);
        ThreeNumbers(read, motionfile::KEYWORD_VARCON, "the left variable", Width::Unsigned8,
                     "the operation", Width::Unsigned8, "the constant", Width::Bits16);
    }
    if (HasKeyword(line, motionfile::KEYWORD_VARVAR)) {
        SetKind(NodeKind::VarVar, read.line);
        ThreeNumbers(read, motionfile::KEYWORD_VARVAR, "the left variable", Width::Unsigned8,
                     "the operation", Width::Unsigned8, "the right variable", Width::Unsigned8);
    }
    if (HasKeyword(line, motionfile::KEYWORD_OLDLOOP)) {
        SetKind(NodeKind::OldLoop, read.line);
    }
    if (HasKeyword(line, motionfile::KEYWORD_ENDMOT)) {
        SetKind(NodeKind::EndMot, read.line);
    }
    if (HasKeyword(line, motionfile::KEYWORD_STARTMOT)) {
        // The first start node keeps its place in startNode_ even if a later line changes its
        // kind, so a second _STARTMOT is ignored in that case too, and its node keeps the kind it
        // had.
        if (startNode_ < 0) {
            SetKind(NodeKind::StartMot, read.line);
            startNode_ = current_;
            startLine_ = read.line;
        } else {
            findings_.Warn(read.line, Code::SecondStartMot,
                           "a second _STARTMOT (the first is on line " +
                               std::to_string(startLine_) + "); the library ignores it");
        }
    }
    if (HasKeyword(line, motionfile::KEYWORD_POSE)) {
        SetKind(NodeKind::Pose, read.line);
        Pose(read);
    }
}

void V1R4Check::Finish() {
    if (count_ == 0) {
        findings_.Warn(1, Code::NoNodes,
                       "the file has no nodes (no _MOTION_INFO line); the motion is empty");
    }
    // The library puts a start node of its own in front of a file without one.
    const std::int64_t added = startNode_ < 0 ? 1 : 0;
    const std::int64_t total = count_ + added;
    if (total > MAX_NODES) {
        // The library compiles nothing of it: its links and its start node
        // lead nowhere.
        const std::int64_t first = MAX_NODES - added;
        // The index is that of the first node in the file that does not fit. If the library adds a
        // start node, one place fewer is left, so the index is one lower. MotionInfo stores one
        // node more than the limit, so this entry exists.
        const std::string reason = "node " + std::to_string(first) +
                                   " is one more than an image holds: the motion has " +
                                   std::to_string(total) + " nodes" +
                                   (added != 0 ? " with the start node the library adds" : "") +
                                   ", at most " + std::to_string(MAX_NODES) + " fit";
        findings_.Refuse(nodes_[static_cast<std::size_t>(first)].line, Code::TooManyNodes,
                         reason + ", and the library refuses the file (KOLTRA2_ERR_FORMAT)",
                         reason);
        return;
    }
    // Past the limit test every node of the file is stored, so an index in this list is the node's
    // position in the file, which is what the links are held against.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        CheckLink(static_cast<int>(i), node, node.nextIndex, "nextIndex",
                  "the motion ends after this node");
        CheckLink(static_cast<int>(i), node, node.jumpIndex, "jumpIndex", "the node has no jump");
    }
    // Position 0 needs no move, and -1 means that there was no _STARTMOT at all. A start node
    // since turned into another kind is not moved either.
    if (startNode_ > 0 && nodes_[static_cast<std::size_t>(startNode_)].kind == NodeKind::StartMot) {
        StartNotFirst();
    }
}

std::vector<int> V1R4Check::ListAxes() const {
    std::vector<int> axes;
    if (count_ > MAX_NODES) {
        return axes;
    }
    // The list as the parser leaves it: a start node of its own in front, or
    // the start node's contents exchanged with the first node's.
    if (startNode_ < 0) {
        axes.push_back(0);
    }
    for (const Node& node : nodes_) {
        axes.push_back(node.kind == NodeKind::Pose ? node.axes : 0);
    }
    if (startNode_ > 0 && nodes_[static_cast<std::size_t>(startNode_)].kind == NodeKind::StartMot) {
        // With the start node third, after two poses of 3 axes, the list 3, 3, 0 becomes 0, 3, 3.
        // A start node that was turned into another kind gets neither this exchange nor the added
        // entry above.
        std::swap(axes[0], axes[static_cast<std::size_t>(startNode_)]);
    }
    return axes;
}

// Blank lines pass without a word. Otherwise a near miss of a known keyword is named in the
// warning, and a line with none gets the plain one.
void V1R4Check::NoKeyword(const ReadLine& read) {
    if (IsBlankText(read.text)) {
        return;
    }
    const KeywordTypo typo =
        FindKeywordTypo(read.text, motionfile::V1R4_KEYWORDS, std::size(motionfile::V1R4_KEYWORDS));
    if (!typo.word.empty()) {
        findings_.Warn(read.line, Code::UnknownKeyword,
                       UnknownKeywordMessage(typo, "POSEDEF_V1R4"));
        return;
    }
    findings_.Warn(read.line, Code::NoKeyword, "the line holds no keyword; the library ignores it");
}

// Needs an open node, so Line returns before calling it while current_ is negative. Nodes past the
// stored ones share the one spare slot, which lets their lines be checked as usual without the
// list growing.
V1R4Check::Node& V1R4Check::Current() {
    return current_ < static_cast<std::int64_t>(nodes_.size())
               ? nodes_[static_cast<std::size_t>(current_)]
               : beyond_;
}

void V1R4Check::MotionInfo(const ReadLine& read) {
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_MOTION_INFO)};
    FieldReader fields(read.text);
    const bool named = fields.NextName();
    if (!named) {
        findings_.Warn(read.line, Code::MissingName,
                       "_MOTION_INFO: the name field [[...]] is missing; it and every field "
                       "after it read as empty, so all six numbers read 0");
    }
    Node node;
    node.line = read.line;
    const char* const LAYOUT[] = {"layout value 1", "layout value 2", "layout value 3",
                                  "layout value 4"};
    for (const char* what : LAYOUT) {
        // Without a name the fields are still stepped through but not checked, so the one warning
        // above stands for all six numbers.
        const bool present = fields.Next();
        if (named) {
            CheckNumber(findings_, at, present, fields.Value(), what, Width::Signed32);
        }
    }
    bool present = fields.Next();
    // An absent link reads as 0, which names node 0 rather than no node; the note added to the
    // message points this out.
    const std::int32_t next = named ? CheckNumber(findings_, at, present, fields.Value(),
                                                  "nextIndex", Width::Bits16, ", not -1")
                                    : 0;
    present = fields.Next();
    const std::int32_t jump = named ? CheckNumber(findings_, at, present, fields.Value(),
                                                  "jumpIndex", Width::Bits16, ", not -1")
                                    : 0;
    // The cut to 16 signed bits can change the link: 65535 passes the width check and becomes -1,
    // and 40000 becomes -25536, which CheckLink then judges.
    node.nextIndex = static_cast<std::int16_t>(next);
    node.jumpIndex = static_cast<std::int16_t>(jump);
    // Numbers the nodes from 0 and counts those that are not stored too, so Finish can state the
    // true total.
    current_ = count_++;
    // The test lets in one node beyond the limit, so that Finish can name the line of the first
    // node that does not fit.
    if (nodes_.size() <= static_cast<std::size_t>(MAX_NODES)) {
        nodes_.push_back(node);
    } else {
        beyond_ = node;
    }
}

// The numbers themselves are dropped, since these fields are only checked. Each value has to be
// used before the next field is taken, because the reader puts every field into the same buffer.
void V1R4Check::ThreeNumbers(const ReadLine& read, std::u16string_view keyword, const char* first,
                             Width w1, const char* second, Width w2, const char* third, Width w3) {
    const LineContext at{read.line, KeywordName(keyword)};
    FieldReader fields(read.text);
    bool present = fields.Next();
    CheckNumber(findings_, at, present, fields.Value(), first, w1);
    present = fields.Next();
    CheckNumber(findings_, at, present, fields.Value(), second, w2);
    present = fields.Next();
    CheckNumber(findings_, at, present, fields.Value(), third, w3);
}

void V1R4Check::Pose(const ReadLine& read) {
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_POSE)};
    FieldReader fields(read.text);
    bool present = fields.Next();
    CheckPoseTime(findings_, at, present, fields.Value());
    present = fields.Next();
    Node& node = Current();
    CheckValueList(findings_, at, present, fields.Value(), axes_, motionfile::V1R4_MAX_AXES,
                   node.poseLine);
    node.poseLine = read.line;
    // A node with several pose lines keeps the largest count of them. A count of 0 becomes 1 here,
    // as the first value is stored even then.
    node.axes = std::max(node.axes, std::clamp(axes_.count, 1, motionfile::V1R4_MAX_AXES));
    // A name field after the value list is passed over, and the flags follow
    // it; an unclosed one leaves the flags as they are.
    const TextUnit* rest = fields.Rest();
    // The name is tried only when both brackets are still ahead; otherwise the next plain field is
    // taken as the flags.
    if (rest != nullptr && HasKeyword(rest, u"[[") && HasKeyword(rest, u"]]") &&
        !fields.NextName()) {
        return;
    }
    if (!fields.Next()) {
        return;  // no flag string: the flags stay as they are
    }
    const std::u16string_view flags = fields.Value();
    const auto counted = static_cast<std::size_t>(motionfile::FLAG_CHARACTERS);
    if (flags.size() > counted) {
        findings_.Warn(read.line, Code::LongFlagString,
                       "_POSE: the flag string has " + std::to_string(flags.size()) +
                           " characters; only the first " + std::to_string(counted) + " count");
    }
    // A string shorter than the limit is taken whole, and no warning is made for its length.
    const std::u16string_view taken = flags.substr(0, counted);
    if (std::any_of(taken.begin(), taken.end(),
                    [](char16_t c) { return c != u'0' && c != u'1'; })) {
        findings_.Warn(read.line, Code::BadFlagCharacter,
                       "_POSE: the flag string " + Quote(flags) +
                           " holds characters other than 0 and 1; each clears its bit");
    }
}

// The newest kind replaces the old one without a word, except on the start node, where the loss is
// reported once. On a line with both _STARTMOT and _POSE, the start is recorded first and the pose
// then triggers this warning.
void V1R4Check::SetKind(NodeKind kind, LineNumber line) {
    Node& node = Current();
    if (current_ == startNode_ && node.kind == NodeKind::StartMot && kind != NodeKind::StartMot &&
        !startTurnedReported_) {
        findings_.Warn(line, Code::StartTurned,
                       std::string("this line turns the start node (line ") +
                           std::to_string(startLine_) + ") into " + KindName(kind) +
                           ": the motion then has no start node, the library adds "
                           "none, and it begins at the first node");
        startTurnedReported_ = true;
    }
    node.kind = kind;
}

void V1R4Check::CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                          const char* consequence) {
    const int count = static_cast<int>(nodes_.size());
    // The value for "no node" is a deliberate end and passes. Both links of every node are tested,
    // whatever its kind.
    if (link == motionfile::NO_NODE || motionfile::PositionNamesNode(link, count)) {
        return;
    }
    findings_.Warn(node.line, Code::LinkNoNode,
                   std::string("_MOTION_INFO: ") + what + " " + std::to_string(link) + " of node " +
                       std::to_string(index) + " names no node (the nodes are 0 to " +
                       std::to_string(count - 1) + "); " + consequence);
}

// Needs a start node at a position above 0 and a list that holds every node, which Finish has made
// sure of.
void V1R4Check::StartNotFirst() {
    const Node& start = nodes_[static_cast<std::size_t>(startNode_)];
    std::vector<std::string> affected;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        // The exchange moves contents but leaves the link numbers alone, so a link to either
        // position now reaches the other node. With the start at node 3, links to 0 and to 3 are
        // listed.
        if (node.nextIndex == 0 || node.nextIndex == startNode_) {
            affected.push_back("node " + std::to_string(i) + "'s next");
        }
        // Jumps are listed for conditions and loops alone; the next link is looked at on every
        // node.
        if (node.kind == NodeKind::Mif || node.kind == NodeKind::OldLoop) {
            if (node.jumpIndex == 0 || node.jumpIndex == startNode_) {
                affected.push_back("node " + std::to_string(i) + "'s jump");
            }
        }
    }
    std::string message = "the start node is node " + std::to_string(startNode_) + " (line " +
                          std::to_string(start.line) +
                          "), not the first node: the library moves it to the head by "
                          "exchanging its contents with node 0's (line " +
                          std::to_string(nodes_[0].line) +
                          "), so links that named either node now lead to the other";
    if (!affected.empty()) {
        message += " (";
        // Names at most six links to keep the message short; with eight affected, six are listed
        // and the dots stand for the other two.
        for (std::size_t i = 0; i < affected.size() && i < 6; ++i) {
            message += (i == 0 ? "" : ", ") + affected[i];
        }
        message += affected.size() > 6 ? ", ...)" : ")";
    }
    findings_.Warn(startLine_, Code::StartNotFirst, message);
}

}  // namespace koltra2::offline
