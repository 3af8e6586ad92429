// The writer's half that makes text: the rules a motion keeps to be put into
// a file of its format, the conversion to the other format, and the motion's
// canonical text in either encoding.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "compile/compilers.h"
#include "motion.h"
#include "motion_internal.h"
#include "motionfile/line_fields.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_graph.h"
#include "platform/platform.h"
#include "utf.h"

namespace koltra2::motion {

namespace {

// What one field of a node may hold: the numbers a file's field stores as
// they stand, read back the same.
struct Range {
    // Both ends belong to the range: Within refuses a value only below low or above high, so BYTE
    // takes 0 and 255 and refuses -1 and 256.
    std::int64_t low;
    std::int64_t high;
};
constexpr Range BYTE = {0, 255};
// Unsigned 16 bits for times, axis values and mifArg3. Fields that may be negative use SIGNED_WORD
// instead, so 40000 passes here and fails there.
constexpr Range WORD = {0, 65535};
constexpr Range SIGNED_WORD = {-32768, 32767};
constexpr Range LAYOUT = {std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()};
// Bits 0 to FLAG_CHARACTERS - 1, the most a flag string sets.
constexpr Range FLAGS = {0, (std::int64_t{1} << motionfile::FLAG_CHARACTERS) - 1};
// A node's number, as a POSEDEF_V1R4 link names it: one of the motion's
// own nodes, which are at most as many as an image holds.
constexpr Range NODE = {0, motionfile::MAX_MOTION_NODES - 1};

// Words the bounds for a refusal, as in "0 to 255".
std::string RangeText(const Range& range) {
    return std::to_string(range.low) + " to " + std::to_string(range.high);
}

using Node = Motion::Node;

// The ranged fields of each kind of node in each format, in the order the
// writer judges them: one table, which the writer holds a motion to and
// FieldRanges gives. A field without a member holds several values
// (axisValues), or names a node (next, jump), and is judged by its own rule.
struct FieldRule {
    // A rule applies when both format and kind match the node. The same field may therefore stand
    // in two rows, as poseTime does, once for each format.
    ImageFormat format;
    NodeKind kind;
    const char* field;
    // Null for axisValues: Fields then judges the number of values and each value, where a set
    // member is read straight through the pointer.
    std::int64_t Node::*member;
    Range range;
};

// A kind without a row, such as _OLDLOOP or _ENDMOT, has no ranged field of its own. The rows for
// nextIndex and jumpIndex ask only whether the field can store the number; whether it names a pose
// is judged in ToV1R4, so a WORD_N motion can pass here and still be refused conversion.
constexpr FieldRule FIELD_RULES[] = {
    {ImageFormat::V1R4, NodeKind::Pose, "poseTime", &Node::poseTime, WORD},
    {ImageFormat::V1R4, NodeKind::Pose, "axisValues", nullptr, WORD},
    {ImageFormat::V1R4, NodeKind::Pose, "flags", &Node::flags, FLAGS},
    {ImageFormat::V1R4, NodeKind::Mif, "mifArg1", &Node::mifArg1, BYTE},
    {ImageFormat::V1R4, NodeKind::Mif, "mifArg2", &Node::mifArg2, BYTE},
    {ImageFormat::V1R4, NodeKind::Mif, "mifArg3", &Node::mifArg3, WORD},
    {ImageFormat::V1R4, NodeKind::VarCon, "leftVar", &Node::leftVar, BYTE},
    {ImageFormat::V1R4, NodeKind::VarCon, "operation", &Node::operation, BYTE},
    {ImageFormat::V1R4, NodeKind::VarCon, "rightConst", &Node::rightConst, SIGNED_WORD},
    {ImageFormat::V1R4, NodeKind::VarVar, "leftVar", &Node::leftVar, BYTE},
    {ImageFormat::V1R4, NodeKind::VarVar, "operation", &Node::operation, BYTE},
    {ImageFormat::V1R4, NodeKind::VarVar, "rightVar", &Node::rightVar, BYTE},
    {ImageFormat::WordN, NodeKind::Pose, "poseTime", &Node::poseTime, WORD},
    {ImageFormat::WordN, NodeKind::Pose, "axisValues", nullptr, WORD},
    {ImageFormat::WordN, NodeKind::Pose, "nextIndex", &Node::nextIndex, SIGNED_WORD},
    {ImageFormat::WordN, NodeKind::Pose, "jumpIndex", &Node::jumpIndex, SIGNED_WORD},
};

// "a condition (_MIF)", for refusals.
std::string KindWords(NodeKind kind) {
    // Each word group is made to follow "it is" in a refusal, article included. A value outside
    // the enumerators drops through to the last return.
    switch (kind) {
        case NodeKind::Pose:
            return "a pose (_POSE)";
        case NodeKind::Mif:
            return "a condition (_MIF)";
        case NodeKind::VarCon:
            return "a variable step (_VARCON)";
        case NodeKind::VarVar:
            return "a variable step (_VARVAR)";
        case NodeKind::OldLoop:
            return "a loop (_OLDLOOP)";
        case NodeKind::StartMot:
            return "the start node (_STARTMOT)";
        case NodeKind::EndMot:
            return "an end (_ENDMOT)";
    }
    return "a node";
}

// Judges one motion once, node by node. The node under judgement is held in at_, so the helpers
// need no node argument to lay a refusal on the right one, and the first refusal made is the one
// returned.
class RuleCheck {
  public:
    // Keeps a reference, so the motion must outlive the check; CheckFormatRules makes and uses the
    // object within one expression.
    explicit RuleCheck(const Motion& motion) : motion_(motion) {}

    Refusal Run() {
        const ImageFormat format = motion_.format;
        // Has to come first: the loop below treats any format other than V1R4 as WORD_N.
        if (format == ImageFormat::Unknown) {
            return {-1, "the motion names no format: POSEDEF_V1R4 or POSEDEF_WORD_N"};
        }
        const std::size_t count = motion_.nodes.size();
        // Nodes count from 0, so the index MAX_MOTION_NODES given in the refusal is that of the
        // first node too many.
        if (count > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            return {motionfile::MAX_MOTION_NODES,
                    "an image holds at most " + std::to_string(motionfile::MAX_MOTION_NODES) +
                        " nodes, and the motion has " + std::to_string(count)};
        }
        // A WORD_N motion may be empty. For V1R4 this rule is also what lets TextMaker look at the
        // first node without asking whether there is one.
        if (format == ImageFormat::V1R4 && count == 0) {
            return {-1,
                    "a POSEDEF_V1R4 motion holds at least its start node: the library puts one "
                    "in front of a file without nodes"};
        }
        // Stops after the first node refused; at_ is set before the node's rules run, as Refuse
        // copies it.
        for (std::size_t k = 0; k < count && !refusal_.Refused(); ++k) {
            at_ = static_cast<std::int64_t>(k);
            if (format == ImageFormat::V1R4) {
                V1R4Node(motion_.nodes[k]);
            } else {
                WordNNode(motion_.nodes[k]);
            }
        }
        return refusal_;
    }

  private:
    void Refuse(const std::string& reason) {
        // A node's later checks still run after one has failed, and this test keeps them from
        // replacing the first reason.
        if (!refusal_.Refused()) {
            refusal_ = {at_, reason};
        }
    }

    // With mifArg1 at 256 the refusal reads "its mifArg1 256 lies outside 0 to 255, which the
    // file's field holds".
    void Within(const char* field, std::int64_t value, const Range& range) {
        if (value < range.low || value > range.high) {
            Refuse(std::string("its ") + field + " " + std::to_string(value) + " lies outside " +
                   RangeText(range) + ", which the file's field holds");
        }
    }

    // An absent link is accepted, being the way a node leads to the end. A present one must be an
    // index into the nodes, which the converters rely on when they use links as indexes without
    // testing them again.
    void Link(const char* field, const std::optional<std::int64_t>& link) {
        const auto count = static_cast<std::int64_t>(motion_.nodes.size());
        if (link && (*link < 0 || *link >= count)) {
            Refuse(std::string("its ") + field + " names node " + std::to_string(*link) +
                   ", and the nodes are 0 to " + std::to_string(count - 1));
        }
    }

    // The fields of the node's kind that the table holds to ranges.
    void Fields(const Motion::Node& node) {
        // Walks the whole table, so the rows' order decides which of several bad fields is
        // reported.
        for (const FieldRule& rule : FIELD_RULES) {
            if (rule.format != motion_.format || rule.kind != node.kind) {
                continue;
            }
            if (rule.member != nullptr) {
                Within(rule.field, node.*rule.member, rule.range);
                continue;
            }
            // The limit on the number of axes belongs to the format, not to the field's range, so
            // it is asked for here and not kept in the table.
            const int mostAxes = motion_.format == ImageFormat::V1R4 ? motionfile::MostV1R4Axes()
                                                                     : motionfile::MostWordNAxes();
            // The values are still walked after this refusal, but nothing they add can replace it.
            if (node.axisValues.size() > static_cast<std::size_t>(mostAxes)) {
                Refuse("it enables " + std::to_string(node.axisValues.size()) + " axes, and " +
                       FormatName(motion_.format) + " takes at most " + std::to_string(mostAxes));
            }
            // Each value is judged under its own label, as in "axis 3's value". The label is a
            // temporary string that lives until the call to Within ends, so its c_str stays good
            // for the whole call.
            for (std::size_t axis = 0; axis < node.axisValues.size(); ++axis) {
                Within(("axis " + std::to_string(axis) + "'s value").c_str(), node.axisValues[axis],
                       rule.range);
            }
        }
    }

    // Tests a name against what the name field of a line can carry; the order matters, as the
    // length and character tests work on the converted units.
    void Name(const std::string& name) {
        // Converting there and back must give the same bytes. A name that does not survive this
        // would be written as a different name, and its units would say nothing dependable, hence
        // the early return.
        const std::u16string units = util::Utf8ToUtf16(name);
        if (util::Utf16ToUtf8(units) != name) {
            Refuse("its name is not UTF-8 text");
            return;
        }
        // Counted in UTF-16 units, not characters: one outside the basic plane takes two.
        if (units.size() > static_cast<std::size_t>(motionfile::NODE_NAME_UNITS - 1)) {
            Refuse("its name has " + std::to_string(units.size()) +
                   " UTF-16 units, and the library keeps " +
                   std::to_string(motionfile::NODE_NAME_UNITS - 1));
        } else if (units.find_first_of(std::u16string(u"\n\r\0", 3)) != std::u16string::npos) {
            // The searched set is built with its length of 3, since a literal taken without one
            // would end at its zero character and that character would go unnoticed.
            Refuse(
                "its name holds a line break or a zero character, where the library's line "
                "would end");
        } else if (units.find(u"]]") != std::u16string::npos ||
                   (!units.empty() && units.back() == u']')) {
            // A single ']' at the end is enough: the name "a]" would be written [[a]]], whose
            // first ]] comes one unit early and cuts the name to "a".
            Refuse(
                "its name holds ']]' or ends with ']', where the library's name field "
                "would end");
        }
        // A keyword in a name acts on the lines that carry it, which often
        // changes nothing; the reading back of the written file judges it.
    }

    // A V1R4 node is judged on its place, name, layout and links, then on its kind's fields; where
    // several fail, the earliest in this order is reported.
    void V1R4Node(const Motion::Node& node) {
        // This also means a motion has at most one start node, which ToWordN::NextPose needs for
        // its walk to end.
        if (node.kind == NodeKind::StartMot && at_ != 0) {
            Refuse(
                "a start node stands at the head, node 0: the library would exchange it with "
                "node 0");
        }
        Name(node.name);
        // Layout values are kept for all V1R4 kinds, so they are judged here and not through the
        // table, whose rows belong to one kind each.
        for (std::size_t k = 0; k < node.layout.size(); ++k) {
            Within("layout value", node.layout[k], LAYOUT);
        }
        // A link on a kind that has no next is passed over, and TextMaker writes -1 for it; the
        // same holds for jump below.
        if (motionfile::KindHasNext(node.kind)) {
            Link("next", node.next);
        }
        if (motionfile::KindJumps(node.kind)) {
            Link("jump", node.jump);
        }
        Fields(node);
    }

    // What a WORD_N pose line has no place for is refused, so that writing the motion drops
    // nothing without a word.
    void WordNNode(const Motion::Node& node) {
        if (node.kind != NodeKind::Pose) {
            Refuse("it is " + KindWords(node.kind) +
                   ", and POSEDEF_WORD_N holds poses only: such a node needs POSEDEF_V1R4");
            // The rules below speak of poses, so they are not asked of another kind.
            return;
        }
        // One chain, since a single reason is enough; Fields still runs afterwards, but the first
        // refusal stands.
        if (!node.name.empty()) {
            Refuse("it has a name, and POSEDEF_WORD_N poses have none");
        } else if (node.flags != 0) {
            Refuse("it has the flags " + std::to_string(node.flags) +
                   ", and POSEDEF_WORD_N poses have none");
        } else if (std::any_of(node.layout.begin(), node.layout.end(),
                               [](std::int64_t value) { return value != 0; })) {
            Refuse("it has layout values, and POSEDEF_WORD_N poses have none");
        } else if (node.next || node.jump) {
            Refuse(
                "it has next or jump links by node, and POSEDEF_WORD_N links are nextIndex and "
                "jumpIndex");
        }
        Fields(node);
    }

    const Motion& motion_;
    Refusal refusal_;
    // Stays -1, meaning no single node, until Run enters its loop.
    std::int64_t at_ = -1;
};

// A motion for the other format, its provenance left with the file it came
// from: no lines, no item texts, no findings or verdict.
Motion Emptied(const Motion& motion, ImageFormat format) {
    // Nodes and enabledAxes are left for the converter to fill. File and stamp stay, so the
    // converted motion still names the file it was read from.
    Motion converted;
    converted.format = format;
    converted.encoding = motion.encoding;
    converted.file = motion.file;
    converted.stamp = motion.stamp;
    return converted;
}

// Gives 0 when there are no poses or none enables an axis; other kinds are passed over even if
// they hold axis values.
std::int64_t MostAxes(const std::vector<Motion::Node>& nodes) {
    std::int64_t most = 0;
    for (const Motion::Node& node : nodes) {
        if (node.kind == NodeKind::Pose) {
            most = std::max(most, static_cast<std::int64_t>(node.axisValues.size()));
        }
    }
    return most;
}

// Name, layout and links stay at their defaults: names and layout have no place in WORD_N, and the
// links must be renumbered by the caller.
Motion::Node PoseOnly(const Motion::Node& node) {
    Motion::Node pose;
    pose.kind = NodeKind::Pose;
    pose.poseTime = node.poseTime;
    pose.axisValues = node.axisValues;
    pose.flags = node.flags;
    return pose;
}

// Works in passes: Run numbers the poses and refuses nodes that have no counterpart, CheckLoops
// and CheckBeginning test the shape, and a last pass builds the poses. Start and end nodes vanish
// into links, and a loop becomes the jump of the pose before it. The motion must have passed
// CheckFormatRules.
class ToWordN {
  public:
    explicit ToWordN(const Motion& motion) : motion_(motion), nodes_(motion.nodes) {}

    Conversion Run() {
        Conversion result;
        result.motion = Emptied(motion_, ImageFormat::WordN);
        const std::size_t count = nodes_.size();
        // Stays -1 for a node that is no pose. Start, pose, loop, pose, end give -1, 0, -1, 1, -1.
        poseIndex_.assign(count, -1);
        std::int64_t poses = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const Motion::Node& node = nodes_[k];
            // Counts named nodes of every kind, since the new motion carries none of the names and
            // the caller can report how many were left behind.
            result.namesLeft += node.name.empty() ? 0 : 1;
            // Start, end and loop nodes pass this test, as they can be folded into the links of
            // poses.
            if (node.kind == NodeKind::Mif || node.kind == NodeKind::VarCon ||
                node.kind == NodeKind::VarVar) {
                return Refused(
                    k, "it is " + KindWords(node.kind) + ", and POSEDEF_WORD_N holds poses only");
            }
            if (node.kind == NodeKind::Pose) {
                if (node.flags != 0) {
                    return Refused(k, "it has the flags " + std::to_string(node.flags) +
                                          ", and POSEDEF_WORD_N poses carry none");
                }
                // The two formats have separate axis limits, so passing the V1R4 rules does not
                // settle this one.
                if (node.axisValues.size() >
                    static_cast<std::size_t>(motionfile::MostWordNAxes())) {
                    return Refused(k, "it enables " + std::to_string(node.axisValues.size()) +
                                          " axes, and POSEDEF_WORD_N takes at most " +
                                          std::to_string(motionfile::MostWordNAxes()));
                }
                // All poses need their number before any link is translated, because a link may
                // lead forward to a pose not yet built.
                poseIndex_[k] = poses++;
            }
        }
        // CheckLoops must succeed before the building loop, which reads a loop's jump without
        // testing that it exists or leads to a pose.
        if (!CheckLoops() || !CheckBeginning(poses)) {
            result.refusal = refusal_;
            return result;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Motion::Node& node = nodes_[k];
            if (node.kind != NodeKind::Pose) {
                continue;
            }
            Motion::Node pose = PoseOnly(node);
            const std::size_t after = k + 1;
            // A loop right after a pose belongs to it: CheckLoops has already shown that this
            // pose's next is that loop.
            const bool loops = after < count && nodes_[after].kind == NodeKind::OldLoop;
            // Where the motion goes on to is held by the loop, if there is one, and by the pose
            // otherwise. Take start 0, pose 1 (next 2), loop 2 (next 3, jump 1), pose 3 (next 4),
            // end 4: pose 1 gets nextIndex 1 and jumpIndex 0, and pose 3 gets -1 for both.
            const Motion::Node& leaving = loops ? nodes_[after] : node;
            std::int64_t next = -1;
            // The second argument names the node a refusal is laid on, which is the loop when the
            // link is the loop's.
            if (!NextPose(leaving.next, loops ? after : k, next)) {
                result.refusal = refusal_;
                return result;
            }
            pose.nextIndex = next;
            pose.jumpIndex = loops ? poseIndex_[static_cast<std::size_t>(*nodes_[after].jump)] : -1;
            result.motion.nodes.push_back(std::move(pose));
        }
        // Taken from the new nodes, so the count fits what was built and not what the old motion
        // claimed.
        result.motion.enabledAxes = MostAxes(result.motion.nodes);
        return result;
    }

  private:
    // For refusals inside Run: it hands back a fresh result, so nothing counted or built so far
    // goes along with the reason.
    Conversion Refused(std::size_t node, const std::string& reason) {
        Conversion result;
        result.refusal = {static_cast<std::int64_t>(node), reason};
        return result;
    }

    // Returns false so that a check can record its reason and fail in one statement.
    bool Refuse(std::size_t node, const std::string& reason) {
        refusal_ = {static_cast<std::int64_t>(node), reason};
        return false;
    }

    // A loop goes into the pose right before it, whose next it is, as that
    // pose's jump; so nothing else may lead to it, and it must jump to a pose.
    bool CheckLoops() {
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            const Motion::Node& node = nodes_[k];
            if (node.kind != NodeKind::OldLoop) {
                continue;
            }
            // The test for k == 0 comes first, as it guards the look at node k - 1. A pose without
            // a next fails too, an empty link being equal to no number.
            if (k == 0 || nodes_[k - 1].kind != NodeKind::Pose ||
                nodes_[k - 1].next != static_cast<std::int64_t>(k)) {
                return Refuse(k,
                              "a loop POSEDEF_WORD_N can hold only as the jump of the pose "
                              "right before it, whose next it is");
            }
            // A missing jump and a jump to something other than a pose are both refused, since -1
            // in jumpIndex would mean that there is no jump at all and the loop would be lost.
            if (!node.jump || poseIndex_[static_cast<std::size_t>(*node.jump)] < 0) {
                return Refuse(
                    k, std::string("it jumps to ") +
                           (node.jump ? "node " + std::to_string(*node.jump) + ", which is no pose"
                                      : "the image's end mark") +
                           "; a POSEDEF_WORD_N jump leads to a pose");
            }
            // Looks through all nodes for another way in. The next of node k - 1 is the one link
            // excepted; were a second node to lead here, it would need to enter at the loop
            // without passing the pose, which a jump field cannot express.
            for (std::size_t other = 0; other < nodes_.size(); ++other) {
                const Motion::Node& from = nodes_[other];
                const bool nextHere = motionfile::KindHasNext(from.kind) && other + 1 != k &&
                                      from.next == static_cast<std::int64_t>(k);
                const bool jumpHere =
                    motionfile::KindJumps(from.kind) && from.jump == static_cast<std::int64_t>(k);
                if (nextHere || jumpHere) {
                    return Refuse(k, "node " + std::to_string(other) +
                                         " leads to this loop, which POSEDEF_WORD_N holds only "
                                         "as a part of the pose before it");
                }
            }
        }
        return true;
    }

    // POSEDEF_WORD_N begins at its first pose.
    bool CheckBeginning(std::int64_t poses) {
        // Without poses there is no beginning to compare, and the result is an empty motion.
        if (poses == 0) {
            return true;
        }
        std::int64_t first = -1;
        const bool started = nodes_.front().kind == NodeKind::StartMot;
        // A motion without a start node begins at node 0, which is handed over as if it were a
        // start node's link.
        if (!NextPose(started ? nodes_.front().next : std::optional<std::int64_t>(0), 0, first)) {
            return false;
        }
        // Here first is a pose number, not a node number. If the poses are nodes 1 and 2 and the
        // start node leads to 2, first is 1 and the motion is refused, since WORD_N has no field
        // that says where to begin.
        if (first != 0) {
            return Refuse(0, std::string(started ? "the start node leads" : "the motion begins") +
                                 (first < 0 ? " to its end" : " elsewhere") +
                                 ", and a POSEDEF_WORD_N motion begins at its first pose");
        }
        return true;
    }

    // The pose a next link leads to in the other format: -1 for the end (no
    // node, or an end node); a start node leads on to where it leads.
    bool NextPose(const std::optional<std::int64_t>& link, std::size_t from, std::int64_t& pose) {
        // Set ahead of the tests, so that both an absent link and an end node return with the
        // value for the end.
        pose = -1;
        if (!link) {
            return true;
        }
        const auto to = static_cast<std::size_t>(*link);
        switch (nodes_[to].kind) {
            case NodeKind::Pose:
                pose = poseIndex_[to];
                return true;
            case NodeKind::EndMot:
                return true;
            case NodeKind::StartMot:
                // The start node stands at node 0 alone, so a link from it to 0 is the one way to
                // go round in a circle. With that refused, the call below goes one step deeper at
                // most.
                if (nodes_[to].next == std::optional<std::int64_t>(0)) {
                    return Refuse(from, "it leads to the start node, which leads to itself");
                }
                return NextPose(nodes_[to].next, from, pose);
            default:
                return Refuse(from, "its next is node " + std::to_string(to) + ", " +
                                        KindWords(nodes_[to].kind) +
                                        ", which POSEDEF_WORD_N cannot lead to");
        }
    }

    const Motion& motion_;
    const std::vector<Motion::Node>& nodes_;
    // Indexed by the old node number; gives the pose's number in the new motion, or -1.
    std::vector<std::int64_t> poseIndex_;
    Refusal refusal_;
};

// Puts a start node in front and gives each pose with a jump a loop node right behind it. Three
// poses of which the middle one jumps become start 0, pose 1, pose 2, loop 3, pose 4.
Conversion ToV1R4(const Motion& motion) {
    Conversion result;
    result.motion = Emptied(motion, ImageFormat::V1R4);
    const auto count = static_cast<std::int64_t>(motion.nodes.size());
    // Each pose's node: after the start node and the loops of the poses
    // before it.
    std::vector<std::int64_t> position;
    // Begins at 1 because the start node takes 0. The pass runs ahead of the building so that
    // links leading forward can be translated too; for the three poses above it gives 1, 2 and 4.
    std::int64_t next = 1;
    for (const Motion::Node& pose : motion.nodes) {
        position.push_back(next);
        next += pose.jumpIndex != -1 ? 2 : 1;
    }
    Motion::Node start;
    start.kind = NodeKind::StartMot;
    // An empty motion becomes a lone start node that leads nowhere, which meets the V1R4 rule of
    // at least one node.
    if (count > 0) {
        start.next = 1;
    }
    result.motion.nodes.push_back(start);
    for (std::int64_t k = 0; k < count; ++k) {
        const Motion::Node& pose = motion.nodes[static_cast<std::size_t>(k)];
        // A nextIndex equal to the number of poses is let through, as it is read as the end below.
        if (pose.nextIndex < -1 || pose.nextIndex > count) {
            result.refusal = {k,
                              "its nextIndex " + std::to_string(pose.nextIndex) + " names no pose"};
            return result;
        }
        // Stricter than the test for nextIndex: the place after the last pose ends a motion but is
        // nothing to jump to.
        if (pose.jumpIndex < -1 || pose.jumpIndex >= count) {
            result.refusal = {k,
                              "its jumpIndex " + std::to_string(pose.jumpIndex) + " names no pose"};
            return result;
        }
        // -1 ends the motion, and so does the place after the last pose.
        std::optional<std::int64_t> then;
        // Must follow the range tests, as the index goes straight into position.
        if (pose.nextIndex >= 0 && pose.nextIndex < count) {
            then = position[static_cast<std::size_t>(pose.nextIndex)];
        }
        Motion::Node node = PoseOnly(pose);
        node.flags = 0;
        if (pose.jumpIndex == -1) {
            node.next = then;
            result.motion.nodes.push_back(std::move(node));
            continue;
        }
        // The loop takes the very next node, the place kept free for it when the positions were
        // counted.
        node.next = position[static_cast<std::size_t>(k)] + 1;
        result.motion.nodes.push_back(std::move(node));
        Motion::Node loop;
        loop.kind = NodeKind::OldLoop;
        // The loop takes over both of the pose's ways on. If the middle of three poses has
        // nextIndex 2 and jumpIndex 0, the pose at node 2 leads to 3, and the loop at 3 jumps to 1
        // and goes on to 4.
        loop.jump = position[static_cast<std::size_t>(pose.jumpIndex)];
        loop.next = then;
        result.motion.nodes.push_back(std::move(loop));
    }
    // Brings the number fields in line with the links just made, an absent link becoming -1, so
    // both forms say the same.
    for (Motion::Node& node : result.motion.nodes) {
        node.nextIndex = node.next.value_or(-1);
        node.jumpIndex = node.jump.value_or(-1);
    }
    result.motion.enabledAxes = MostAxes(result.motion.nodes);
    return result;
}

// Plain decimal, with a minus sign where needed, as in the -1 of an absent link.
std::u16string Number(std::int64_t value) {
    return util::Utf8ToUtf16(std::to_string(value));
}

// A line made piece by piece: its keyword, then fields in brackets.
class Line {
  public:
    // Nothing is put between the pieces, so keyword and fields run together: _POSE with the fields
    // 10 and 3 is _POSE[10][3].
    explicit Line(std::u16string_view keyword) : text_(keyword) {}
    Line& Field(std::u16string_view text) {
        text_ += u'[';
        text_ += text;
        text_ += u']';
        return *this;
    }
    Line& Field(std::int64_t number) { return Field(Number(number)); }
    // Doubled brackets set a name apart from other fields, and the text goes in as it is;
    // RuleCheck::Name has refused what would close them early.
    Line& Name(std::u16string_view name) {
        text_ += u"[[";
        text_ += name;
        text_ += u"]]";
        return *this;
    }
    // Moves the text out, so a Line is spent once this has been called.
    std::u16string Text() { return std::move(text_); }

  private:
    std::u16string text_;
};

// Gives exactly as many values as asked for, filling up with 0. A pose without axis values whose
// line is needed nonetheless is written with one, 0x0000.
std::u16string Values(const Motion::Node& node, std::int64_t axes) {
    std::u16string text;
    for (std::int64_t axis = 0; axis < axes; ++axis) {
        const auto at = static_cast<std::size_t>(axis);
        const std::int64_t value = at < node.axisValues.size() ? node.axisValues[at] : 0;
        // Holds "0x", four digits and the closing zero, 7 characters in all. The rules keep axis
        // values within 0 to 65535; a larger one would be cut off by snprintf.
        char item[8];
        std::snprintf(item, sizeof item, "0x%04X", static_cast<unsigned>(value));
        if (axis > 0) {
            text += u',';
        }
        text += util::Utf8ToUtf16(item);
    }
    return text;
}

// One character per enabled axis, and as many as the highest flag set
// needs; no more than the library reads.
std::u16string FlagString(std::int64_t flags, std::int64_t axes) {
    // At least one character, so the field is not left empty for a pose without axes.
    std::int64_t length = std::max<std::int64_t>(axes, 1);
    for (int bit = 0; bit < motionfile::FLAG_CHARACTERS; ++bit) {
        if (((flags >> bit) & 1) != 0) {
            // Bit 0 is the first character. Flags 6 on one axis need three characters and give
            // 011; flags 1 on three axes give 100.
            length = std::max<std::int64_t>(length, bit + 1);
        }
    }
    // Cuts the length when a pose has more axes than there are flag characters; no set flag is
    // lost, as the FLAGS range ends at the same bit.
    length = std::min<std::int64_t>(length, motionfile::FLAG_CHARACTERS);
    std::u16string text;
    for (std::int64_t bit = 0; bit < length; ++bit) {
        text += ((flags >> bit) & 1) != 0 ? u'1' : u'0';
    }
    return text;
}

// The canonical text, line by line, before it is encoded.
class TextMaker {
  public:
    explicit TextMaker(const Motion& motion) : motion_(motion) {}

    // Makes the texts of all nodes first, because the opening axis line needs the largest count
    // among them. The motion must have passed CheckFormatRules, and the object serves for one
    // call, since its lines are moved out.
    std::vector<std::u16string> Lines(std::vector<std::int64_t>& nodeLines) {
        const bool wordN = motion_.format == ImageFormat::WordN;
        lines_.push_back(Line(compile::FORMAT_KEYWORD)
                             .Field(wordN ? compile::WORD_N_TAG : compile::V1R4_TAG)
                             .Text());
        // Asks for the first node only when the format is V1R4, which has at least one; an empty
        // WORD_N motion does not get that far.
        const bool turned = !wordN && motion_.nodes.front().kind != NodeKind::StartMot;
        std::vector<NodeText> nodes;
        std::int64_t most = 0;
        for (std::size_t k = 0; k < motion_.nodes.size(); ++k) {
            const Motion::Node& node = motion_.nodes[k];
            NodeNumbers numbers;
            numbers.layout = node.layout;
            numbers.turnsStart = turned && k == 0;
            if (wordN) {
                numbers.next = node.nextIndex;
                numbers.jump = node.jumpIndex;
            } else {
                // Both an absent link and a link on a kind that has none are written as -1.
                numbers.next = motionfile::KindHasNext(node.kind) && node.next ? *node.next : -1;
                numbers.jump = motionfile::KindJumps(node.kind) && node.jump ? *node.jump : -1;
            }
            nodes.push_back(CanonicalNode(motion_, k, numbers));
            most = std::max(most, nodes.back().axes);
        }
        // The axis count in force, as each pose line needs it: its own
        // number of values.
        std::int64_t count = 0;
        // Opening with the largest count spares a line when all poses agree. Poses of 4, 2, 2 and
        // 4 axes give an axis line of 4 here, one of 2 before the second pose and one of 4 before
        // the last.
        if (most > 0) {
            lines_.push_back(AxisLine(most));
            count = most;
        }
        for (NodeText& node : nodes) {
            // A node without a pose line has 0 axes and leaves the count in force alone.
            if (node.axes > 0 && node.axes != count) {
                lines_.push_back(AxisLine(node.axes));
                count = node.axes;
            }
            // Counted from 1 and taken after any axis line, so it points at the node's own first
            // line. With a format line and one axis line ahead, the first node is at 3.
            nodeLines.push_back(static_cast<std::int64_t>(lines_.size()) + 1);
            // Empty for WORD_N, whose nodes have no _MOTION_INFO line.
            if (!node.info.empty()) {
                lines_.push_back(std::move(node.info));
            }
            for (std::u16string& line : node.kind) {
                lines_.push_back(std::move(line));
            }
        }
        return std::move(lines_);
    }

  private:
    const Motion& motion_;
    std::vector<std::u16string> lines_;
};

}  // namespace

std::u16string AxisLine(std::int64_t count) {
    return Line(motionfile::KEYWORD_ENABLE_AXIS).Field(count).Text();
}

// Layout and links come from the numbers argument and not from the node, so a caller may have a
// node's lines made with other links than the motion holds.
NodeText CanonicalNode(const Motion& motion, std::size_t k, const NodeNumbers& numbers) {
    const Motion::Node& node = motion.nodes[k];
    const bool wordN = motion.format == ImageFormat::WordN;
    NodeText text;
    // How many values the node's pose line gives, which is the axis count
    // it needs in force; 0 for a node without a pose line. A pose that
    // enables no axes has its line only when it holds a time or flags, or
    // when its line turns the start mark; it then gives axis 0.
    if (node.kind == NodeKind::Pose) {
        // In WORD_N the pose line is the whole node, and leaving it out would shift the number of
        // each pose after it. A V1R4 node still exists through its _MOTION_INFO line.
        const bool needed = wordN || node.poseTime != 0 || node.flags != 0 || numbers.turnsStart;
        text.axes = !node.axisValues.empty() ? static_cast<std::int64_t>(node.axisValues.size())
                    : needed                 ? 1
                                             : 0;
    }
    if (wordN) {
        text.kind.push_back(Line(motionfile::KEYWORD_POSE)
                                .Field(node.poseTime)
                                .Field(Values(node, text.axes))
                                .Field(numbers.next)
                                .Field(numbers.jump)
                                .Text());
        // WORD_N nodes end here with info empty; the links stand on the pose line itself.
        return text;
    }
    const std::u16string name = util::Utf8ToUtf16(node.name);
    Line info(motionfile::KEYWORD_MOTION_INFO);
    info.Name(name);
    for (const std::int64_t value : numbers.layout) {
        info.Field(value);
    }
    text.info = info.Field(numbers.next).Field(numbers.jump).Text();
    // A motion without a start node: its first node's start mark, turned
    // into the node's kind by the line after it.
    if (numbers.turnsStart) {
        // Must precede the line of the node's kind, which then acts on the start mark.
        text.kind.push_back(Line(motionfile::KEYWORD_STARTMOT).Text());
    }
    // Writes a step's numbers as decimal fields, in the order given.
    const auto step = [&](std::u16string_view keyword, std::initializer_list<std::int64_t> values) {
        Line line(keyword);
        for (const std::int64_t value : values) {
            line.Field(value);
        }
        text.kind.push_back(line.Text());
    };
    switch (node.kind) {
        case NodeKind::Pose:
            if (text.axes > 0) {
                // The name is written a second time here, after the _MOTION_INFO line, and from
                // the same converted text, so the two agree. The flag string is sized by the same
                // axis count as the values.
                text.kind.push_back(Line(motionfile::KEYWORD_POSE)
                                        .Field(node.poseTime)
                                        .Field(Values(node, text.axes))
                                        .Name(name)
                                        .Field(FlagString(node.flags, text.axes))
                                        .Text());
            }
            break;
        case NodeKind::Mif:
            step(motionfile::KEYWORD_MIF, {node.mifArg1, node.mifArg2, node.mifArg3});
            break;
        case NodeKind::VarCon:
            step(motionfile::KEYWORD_VARCON, {node.leftVar, node.operation, node.rightConst});
            break;
        case NodeKind::VarVar:
            step(motionfile::KEYWORD_VARVAR, {node.leftVar, node.operation, node.rightVar});
            break;
        case NodeKind::OldLoop:
            // The keyword stands alone, as a loop's jump and next are already on its _MOTION_INFO
            // line.
            text.kind.push_back(Line(motionfile::KEYWORD_OLDLOOP).Text());
            break;
        case NodeKind::StartMot:
            text.kind.push_back(Line(motionfile::KEYWORD_STARTMOT).Text());
            break;
        case NodeKind::EndMot:
            text.kind.push_back(Line(motionfile::KEYWORD_ENDMOT).Text());
            break;
    }
    return text;
}

namespace {}  // namespace

// Conversion and rendering both begin with this, and the code behind them indexes nodes by their
// links on the strength of it.
Refusal CheckFormatRules(const Motion& motion) {
    return RuleCheck(motion).Run();
}

}  // namespace koltra2::motion

namespace koltra2::motion {

Conversion ConvertMotion(const Motion& motion, ImageFormat format) {
    Conversion result;
    result.refusal = CheckFormatRules(motion);
    if (result.refusal.Refused()) {
        return result;
    }
    if (format == ImageFormat::Unknown) {
        result.refusal = {-1, "no format to convert the motion to"};
        return result;
    }
    // A plain copy, provenance and names included, unlike a real conversion, which starts from
    // Emptied.
    if (format == motion.format) {
        result.motion = motion;
        return result;
    }
    return format == ImageFormat::WordN ? ToWordN(motion).Run() : ToV1R4(motion);
}

MotionText RenderMotionText(const Motion& motion, TextEncoding encoding) {
    MotionText text;
    text.refusal = CheckFormatRules(motion);
    if (text.refusal.Refused()) {
        return text;
    }
    // Also fills nodeLines, which the 8-bit branch below needs to find the node a line belongs to.
    const std::vector<std::u16string> lines = TextMaker(motion).Lines(text.nodeLines);
    std::vector<std::uint8_t>& bytes = text.bytes;
    if (encoding == TextEncoding::Utf16) {
        // The byte order mark of little-endian UTF-16; each unit below follows with its low byte
        // first, so 'A' becomes 41 00.
        bytes = {0xFF, 0xFE};
        for (const std::u16string& line : lines) {
            for (const char16_t unit : line) {
                bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            bytes.insert(bytes.end(), {'\r', 0, '\n', 0});
        }
        return text;
    }
    // 8-bit text: only names hold anything but ASCII; a character the code
    // page has no bytes for is refused on its node.
    std::vector<char> converted;
    // Converted line by line, so that a failure can be laid on the node whose line it is.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::u16string line = lines[k];
        line += u"\r\n";
        // Room for the most bytes each unit can take; the length returned tells how much of it was
        // used.
        converted.assign(line.size() * platform::ANSI_CHARACTER_BYTES_MOST, 0);
        const int length =
            platform::Utf16ToAnsi(line.data(), static_cast<int>(line.size()), converted.data(),
                                  static_cast<int>(converted.size()));
        if (length <= 0) {
            const auto found = std::upper_bound(text.nodeLines.begin(), text.nodeLines.end(),
                                                static_cast<std::int64_t>(k) + 1);
            text.refusal = {found - text.nodeLines.begin() - 1,
                            "its name holds a character that 8-bit text in the system's code "
                            "page cannot hold; write the motion as UTF-16"};
            // A refused text gives back neither half-made bytes nor line numbers.
            text.bytes.clear();
            text.nodeLines.clear();
            return text;
        }
        bytes.insert(bytes.end(), converted.begin(), converted.begin() + length);
    }
    return text;
}

// Tells a caller the bounds the writer judges by, from the same table, so the two cannot drift
// apart. For axisValues the range is that of each value, not of their number. A format and kind
// without rules give an empty list.
std::vector<FieldRange> FieldRanges(ImageFormat format, NodeKind kind) {
    std::vector<FieldRange> ranges;
    for (const FieldRule& rule : FIELD_RULES) {
        if (rule.format == format && rule.kind == kind) {
            ranges.push_back({rule.field, rule.range.low, rule.range.high});
        }
    }
    if (format == ImageFormat::V1R4) {
        if (motionfile::KindHasNext(kind)) {
            // The widest range a link can have in any motion; RuleCheck::Link is stricter and
            // holds it to the nodes the motion really has.
            ranges.push_back({"next", NODE.low, NODE.high});
        }
        if (motionfile::KindJumps(kind)) {
            ranges.push_back({"jump", NODE.low, NODE.high});
        }
        ranges.push_back({"layout", LAYOUT.low, LAYOUT.high});
    }
    return ranges;
}

}  // namespace koltra2::motion
