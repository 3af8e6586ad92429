/*
 * Follows the library's decoding of a V1R4 motion file and warns where the result may differ from
 * what the lines seem to say. Line takes the reads in file order: the decoder carries state_ from
 * one to the next and leaves each line's meaning in meaning_, from which the checks are made and
 * nodes_ is built up. Finish comes after the last read, because links, the start node's place,
 * reachability and axis limits can be judged only on the whole list.
 */
#include "v1r4_check.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "compile/compilers.h"
#include "reach.h"

namespace koltra2::motion {

namespace {

using motionfile::Keyword;
using motionfile::KeywordText;

constexpr std::int64_t MAX_NODES = compile::MAX_COMPILED_NODES;

// The node a kind line makes of its node.
const char* KindName(Keyword keyword) {
    switch (keyword) {
        case Keyword::Pose:
            return "a pose";
        case Keyword::Mif:
            return "a condition (_MIF)";
        case Keyword::VarCon:
            return "a _VARCON step";
        case Keyword::VarVar:
            return "a _VARVAR step";
        case Keyword::OldLoop:
            return "a loop (_OLDLOOP)";
        case Keyword::StartMot:
            return "the start node";
        case Keyword::EndMot:
            return "an end node (_ENDMOT)";
        default:
            return "a node";
    }
}

}  // namespace

void V1R4Check::Line(const ReadLine& read) {
    motionfile::DecodeV1R4Line(read.text.c_str(), field_, state_, meaning_);
    const motionfile::LineMeaning& m = meaning_;
    if (m.found.Empty()) {
        CheckLineWithoutKeyword(findings_, read, motionfile::V1R4_KEYWORDS,
                                std::size(motionfile::V1R4_KEYWORDS), "POSEDEF_V1R4");
        return;
    }
    // This stands before the test for a node, so an axis count is checked even ahead of the first
    // _MOTION_INFO.
    if (m.found.Has(Keyword::EnableAxis)) {
        CheckAxisCount(findings_, read, m, axes_);
    }
    // The new node is recorded before the other keywords are handled, so those on the same line
    // find it through Current().
    if (m.makesNode) {
        MotionInfo(read);
    }
    if (m.node < 0) {
        // Keywords that acted without a node are taken out first. One warning serves the line,
        // naming the first keyword that is left.
        const motionfile::KeywordSet passed = m.found.Without(m.acted);
        if (!passed.Empty()) {
            findings_.Warn(read.line, Code::KeywordBeforeNode,
                           KeywordName(KeywordText(passed.First())) +
                               " comes before the first node (_MOTION_INFO); the library "
                               "ignores the line");
        }
        return;
    }
    // The rest of the line's keywords, in the order they act.
    for (std::size_t k = 0; k < std::size(motionfile::V1R4_KEYWORDS); ++k) {
        // The table's index is taken as the Keyword itself, so V1R4_KEYWORDS and the enumeration
        // must keep the same order.
        const auto keyword = static_cast<Keyword>(k);
        if (keyword == Keyword::EnableAxis || keyword == Keyword::MotionInfo ||
            !m.found.Has(keyword)) {
            continue;
        }
        // Once a node exists, a keyword that is found but did not act is taken to be a repeated
        // _STARTMOT. A keyword that could fail to act for another reason would need a message of
        // its own.
        if (!m.acted.Has(keyword)) {
            findings_.Warn(read.line, Code::SecondStartMot,
                           "a second _STARTMOT (the first is on line " +
                               std::to_string(startLine_) + "); the library ignores it");
            continue;
        }
        if (m.turnsStart && m.turnedBy == keyword) {
            findings_.Warn(read.line, Code::StartTurned,
                           std::string("this line turns the start node (line ") +
                               std::to_string(startLine_) + ") into " + KindName(keyword) +
                               ": the motion then has no start node, the library adds "
                               "none, and it begins at the first node");
        }
        switch (keyword) {
            case Keyword::Mif:
                ThreeNumbers(read, keyword, "the first argument", Width::Unsigned8,
                             "the second argument", Width::Unsigned8, "the third argument",
                             Width::Bits16);
                break;
            case Keyword::VarCon:
                ThreeNumbers(read, keyword, "the left variable", Width::Unsigned8, "the operation",
                             Width::Unsigned8, "the constant", Width::Bits16);
                break;
            case Keyword::VarVar:
                ThreeNumbers(read, keyword, "the left variable", Width::Unsigned8, "the operation",
                             Width::Unsigned8, "the right variable", Width::Unsigned8);
                break;
            case Keyword::StartMot:
                // An ignored _STARTMOT has already left the loop body above, so it never replaces
                // the line that later messages name.
                startLine_ = read.line;
                break;
            case Keyword::Pose:
                Pose(read);
                break;
            default:
                break;
        }
    }
    if (m.setsKind) {
        // The kind is set once, after the loop, from the decoder's single result for the line,
        // however many kind keywords the line holds.
        Current().kind = m.kind;
    }
}

void V1R4Check::Finish() {
    const std::int64_t count = state_.nodes;
    if (count == 0) {
        findings_.Warn(1, Code::NoNodes,
                       "the file has no nodes (no _MOTION_INFO line); the motion is empty");
    }
    // The library puts a start node of its own in front of a file without one.
    const motionfile::StartPlacement placement = Placement();
    // A start node that the library adds takes a place in the list too, so it counts towards the
    // limit.
    const std::int64_t added = placement.added ? 1 : 0;
    const std::int64_t total = count + added;
    if (total > MAX_NODES) {
        // The library compiles nothing of it: its links and its start node
        // lead nowhere.
        const std::int64_t first = MAX_NODES - added;
        // The first of the file's nodes that no longer fits. Were the limit 10, that would be node
        // 10, or node 9 with an added start node in front. Past the return below, nodes_ holds all
        // of the file's nodes.
        RefuseTooManyNodes(findings_, nodes_[static_cast<std::size_t>(first)].line, "node", first,
                           total, added != 0 ? " with the start node the library adds" : "");
        return;
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        CheckLink(static_cast<int>(i), node, node.nextIndex, "nextIndex",
                  "the motion ends after this node");
        CheckLink(static_cast<int>(i), node, node.jumpIndex, "jumpIndex", "the node has no jump");
    }
    if (placement.moved > 0) {
        StartNotFirst();
    }
    Unreachable();
    Limits();
}

// Every pose of the list, as its node's lines left it, held to the profile.
void V1R4Check::Limits() {
    if (profile_ == nullptr) {
        return;
    }
    const motionfile::StartPlacement placement = Placement();
    const auto count = static_cast<std::int64_t>(nodes_.size());
    const std::int64_t added = placement.added ? 1 : 0;
    const std::vector<std::uint16_t> none(motionfile::AXIS_COUNT, 0);
    const std::vector<LineNumber> noLines(motionfile::AXIS_COUNT, 0);
    // An added start node has no line in the file, so the walk begins behind it.
    for (std::int64_t position = added; position < count + added; ++position) {
        const Node& node = nodes_[static_cast<std::size_t>(placement.FilePosition(position))];
        if (node.kind != motionfile::NodeKind::Pose) {
            continue;
        }
        // Only Pose() fills the values, so a node of pose kind without a stored pose is checked as
        // all zeros, with 0 for each value's line.
        const bool stored = !node.values.empty();
        CheckAxisLimits(findings_, *profile_, position, stored ? node.values.data() : none.data(),
                        stored ? node.valueLines.data() : noLines.data(), node.line);
    }
}

// The list as the library links it: a start node in front of a file without
// one, or the file's start node's contents exchanged with node 0's, each
// record's links still on the record they named.
void V1R4Check::Unreachable() {
    const motionfile::StartPlacement placement = Placement();
    const auto count = static_cast<std::int64_t>(nodes_.size());
    const std::int64_t added = placement.added ? 1 : 0;
    std::vector<std::vector<std::int64_t>> leads(static_cast<std::size_t>(count + added));
    if (added != 0 && count > 0) {
        leads[0].push_back(1);
    }
    // A link counts the file's nodes, so it is tested against the file's count and only then
    // shifted past an added start node: link 2 then means position 3. The result -1 is a number
    // that ReachedFromHead passes over.
    const auto target = [&](std::int16_t link) -> std::int64_t {
        return motionfile::PositionNamesNode(link, static_cast<int>(count)) ? link + added : -1;
    };
    for (std::int64_t position = added; position < count + added; ++position) {
        // The contents come from the file's node that now stands at this position, but link
        // targets are not exchanged with them. If the start node was node 2, a link to 2 leads to
        // position 2, which now holds the old node 0.
        const Node& node = nodes_[static_cast<std::size_t>(placement.FilePosition(position))];
        std::vector<std::int64_t>& to = leads[static_cast<std::size_t>(position)];
        // An index counts as a link only where the node's kind uses it; what a line gives for
        // other kinds leads nowhere.
        if (motionfile::KindHasNext(node.kind)) {
            to.push_back(target(node.nextIndex));
        }
        if (motionfile::KindJumps(node.kind)) {
            to.push_back(target(node.jumpIndex));
        }
    }
    const std::vector<bool> reached = ReachedFromHead(leads);
    for (std::int64_t position = added; position < count + added; ++position) {
        if (reached[static_cast<std::size_t>(position)]) {
            continue;
        }
        const Node& node = nodes_[static_cast<std::size_t>(placement.FilePosition(position))];
        // The number is the place in the linked list, so behind an added start node the file's
        // first node is called node 1 here.
        findings_.Warn(node.line, Code::Unreachable,
                       "node " + std::to_string(position) +
                           " is reached by no link from the start: the image holds it, but the "
                           "board never runs it");
    }
}

V1R4Check::Node& V1R4Check::Current() {
    // Line returns early when no node exists, so the index is not negative here. Nodes past the
    // stored ones share beyond_, which lets their lines still be checked without the list growing.
    return meaning_.node < static_cast<std::int64_t>(nodes_.size())
               ? nodes_[static_cast<std::size_t>(meaning_.node)]
               : beyond_;
}

void V1R4Check::MotionInfo(const ReadLine& read) {
    const motionfile::LineMeaning& m = meaning_;
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_MOTION_INFO)};
    // Without the name field every field after it reads as empty, and 0.
    const bool named = m.name.present;
    if (!named) {
        findings_.Warn(read.line, Code::MissingName,
                       "_MOTION_INFO: the name field [[...]] is missing; it and every field "
                       "after it read as empty, so all six numbers read 0");
    } else {
        const char* const LAYOUT[] = {"layout value 1", "layout value 2", "layout value 3",
                                      "layout value 4"};
        for (std::size_t i = 0; i < std::size(LAYOUT); ++i) {
            CheckNumber(findings_, at, m.layout[i], LAYOUT[i], Width::Signed32);
        }
        CheckNumber(findings_, at, m.next, "nextIndex", Width::Bits16, ", not -1");
        CheckNumber(findings_, at, m.jump, "jumpIndex", Width::Bits16, ", not -1");
    }
    // The node is recorded even without a name field, which keeps nodes_ in step with the
    // decoder's numbering.
    Node node;
    node.line = read.line;
    node.nextIndex = m.nextIndex;
    node.jumpIndex = m.jumpIndex;
    // One node more than the limit is kept, because Finish names the line of the first that does
    // not fit: with a limit of 10 and no added start node, that is nodes_[10], the eleventh.
    if (nodes_.size() <= static_cast<std::size_t>(MAX_NODES)) {
        nodes_.push_back(node);
    } else {
        beyond_ = node;
    }
}

void V1R4Check::ThreeNumbers(const ReadLine& read, Keyword keyword, const char* first, Width w1,
                             const char* second, Width w2, const char* third, Width w3) {
    // The caller gives names and widths because the same three fields differ by keyword: the third
    // is 16 bits wide for _VARCON but 8 for _VARVAR.
    const LineContext at{read.line, KeywordName(KeywordText(keyword))};
    CheckNumber(findings_, at, meaning_.step[0], first, w1);
    CheckNumber(findings_, at, meaning_.step[1], second, w2);
    CheckNumber(findings_, at, meaning_.step[2], third, w3);
}

void V1R4Check::Pose(const ReadLine& read) {
    const motionfile::PoseLine& pose = meaning_.pose;
    const LineContext at{read.line, KeywordName(motionfile::KEYWORD_POSE)};
    Node& node = Current();
    // The check is given the line of the node's previous pose, so poseLine may be updated only
    // afterwards.
    CheckPoseValues(findings_, at, pose, axes_, node.poseLine);
    node.poseLine = read.line;
    if (profile_ != nullptr) {
        node.values.resize(motionfile::AXIS_COUNT, 0);
        node.valueLines.resize(motionfile::AXIS_COUNT, 0);
        // A further pose line replaces only the axes it stores. If the first stores 6 and the
        // second 2, axes 0 and 1 come from the second, and axes 2 to 5 keep the first one's values
        // and line.
        for (int axis = 0; axis < pose.stored; ++axis) {
            node.values[static_cast<std::size_t>(axis)] = pose.axisValues[axis];
            node.valueLines[static_cast<std::size_t>(axis)] = read.line;
        }
    }
    if (!pose.flags.present) {
        return;  // the flags stay as they are
    }
    const std::u16string_view flags = pose.flags.text;
    const auto counted = static_cast<std::size_t>(motionfile::FLAG_CHARACTERS);
    if (flags.size() > counted) {
        findings_.Warn(read.line, Code::LongFlagString,
                       "_POSE: the flag string has " + std::to_string(flags.size()) +
                           " characters; only the first " + std::to_string(counted) + " count");
    }
    // Characters past the counted ones are left to the length warning above. A shorter string is
    // taken whole, and several bad characters still give one warning.
    const std::u16string_view taken = flags.substr(0, counted);
    if (std::any_of(taken.begin(), taken.end(),
                    [](char16_t c) { return c != u'0' && c != u'1'; })) {
        findings_.Warn(read.line, Code::BadFlagCharacter,
                       "_POSE: the flag string " + Quote(flags) +
                           " holds characters other than 0 and 1; each clears its bit");
    }
}

void V1R4Check::CheckLink(int index, const Node& node, std::int16_t link, const char* what,
                          const char* consequence) {
    const int count = static_cast<int>(nodes_.size());
    // NO_NODE is a deliberate absence of a link and passes silently. Finish calls this only for
    // nodes it holds, so count is at least 1 and the range in the message is sound: 5 nodes give 0
    // to 4.
    if (link == motionfile::NO_NODE || motionfile::PositionNamesNode(link, count)) {
        return;
    }
    findings_.Warn(node.line, Code::LinkNoNode,
                   std::string("_MOTION_INFO: ") + what + " " + std::to_string(link) + " of node " +
                       std::to_string(index) + " names no node (the nodes are 0 to " +
                       std::to_string(count - 1) + StopNote(link, count) + "); " + consequence);
}

void V1R4Check::StartNotFirst() {
    const std::int64_t startNode = state_.startNode;
    const Node& start = nodes_[static_cast<std::size_t>(startNode)];
    std::vector<std::string> affected;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        // Only links to the two exchanged places change their meaning: with the start at node 3,
        // those are links to 0 and to 3.
        if (node.nextIndex == 0 || node.nextIndex == startNode) {
            affected.push_back("node " + std::to_string(i) + "'s next");
        }
        if (motionfile::KindJumps(node.kind)) {
            if (node.jumpIndex == 0 || node.jumpIndex == startNode) {
                affected.push_back("node " + std::to_string(i) + "'s jump");
            }
        }
    }
    std::string message = "the start node is node " + std::to_string(startNode) + " (line " +
                          std::to_string(start.line) +
                          "), not the first node: the library moves it to the head by "
                          "exchanging its contents with node 0's (line " +
                          std::to_string(nodes_[0].line) +
                          "), so links that named either node now lead to the other";
    if (!affected.empty()) {
        message += " (";
        // At most six links are named: eight affected ones give six names and then dots, while
        // exactly six give no dots.
        for (std::size_t i = 0; i < affected.size() && i < 6; ++i) {
            message += (i == 0 ? "" : ", ") + affected[i];
        }
        message += affected.size() > 6 ? ", ...)" : ")";
    }
    // The warning stands at the _STARTMOT line, while the message names the line on which the node
    // itself was made.
    findings_.Warn(startLine_, Code::StartNotFirst, message);
}

}  // namespace koltra2::motion
