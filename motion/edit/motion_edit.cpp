// The editing rules: each edit takes the motion's links apart into the nodes
// they lead to, changes the list, and writes each link again as the number
// of the node it leads to, so that a link never ends up on another node
// than the one it named.
#include <algorithm>
#include <set>

#include "motion.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motion {

static_assert(POSE_AXES == motionfile::AXIS_COUNT, "a pose holds what the library's record holds");

namespace {

// Where a link leads, as a node of the motion rather than a number.
enum class LinkTo {
    None,  // no link: a V1R4 next or jump of none, a WORD_N jumpIndex of -1
    End,   // a WORD_N next that ends the motion: -1, or past the last node
    Node,  // the node `value`, by its identity (its place before the edit)
    Raw,   // a number that names no node, kept as it stands
};

// Equality compares both fields, so the edits find the links to a node by comparing with {Node,
// its id}. Two End links written with different numbers are not equal.
struct Link {
    LinkTo to = LinkTo::None;
    std::int64_t value = -1;  // Node: the node's identity; Raw and End: the number written
    bool operator==(const Link&) const = default;
};

// A node while an edit is under way. The link fields inside node are out of date from the moment
// next or jump changes; Store overwrites them from these two. The id stays with the node wherever
// it moves in the list.
struct Item {
    Motion::Node node;
    std::int64_t id = 0;
    Link next;
    Link jump;
};

std::string NodesText(std::size_t count) {
    return count == 0 ? std::string("the motion has no nodes")
                      : "the nodes are 0 to " + std::to_string(count - 1);
}

Refusal Refuse(std::int64_t node, std::string reason) {
    return {node, std::move(reason)};
}

// The motion's nodes with their links as nodes; Store writes them back.
class Graph {
  public:
    // Works on copies, so the motion is unchanged until Store. Each id is the node's position at
    // this moment, which lets a link number that names a node serve directly as the id it leads
    // to.
    explicit Graph(const Motion& motion) : wordN_(motion.format == ImageFormat::WordN) {
        const auto count = static_cast<std::int64_t>(motion.nodes.size());
        for (std::int64_t k = 0; k < count; ++k) {
            Item item;
            item.node = motion.nodes[static_cast<std::size_t>(k)];
            item.id = k;
            if (wordN_) {
                const std::int64_t next = item.node.nextIndex;
                const std::int64_t jump = item.node.jumpIndex;
                // In a motion of three nodes, next 3 is an end when node 2 holds it but a Raw
                // number when node 0 does, since one past the last node ends the motion from the
                // last node alone. A next of -1 ends it from anywhere.
                item.next = next == -1 || (next == k + 1 && next == count) ? Link{LinkTo::End, next}
                            : next >= 0 && next < count ? Link{LinkTo::Node, next}
                                                        : Link{LinkTo::Raw, next};
                item.jump = jump == -1                  ? Link{}
                            : jump >= 0 && jump < count ? Link{LinkTo::Node, jump}
                                                        : Link{LinkTo::Raw, jump};
            } else {
                item.next = FromV1R4(item.node.next, count);
                item.jump = FromV1R4(item.node.jump, count);
            }
            items_.push_back(std::move(item));
        }
        // New ids start after the existing ones, so an inserted node cannot be confused with one
        // that links already name.
        nextId_ = count;
    }

    bool WordN() const { return wordN_; }
    std::vector<Item>& Items() { return items_; }
    std::int64_t NewId() { return nextId_++; }

    // The kinds' own links: a next where the kind goes on, a jump where it
    // jumps.
    bool HasNext(const Item& item) const {
        return wordN_ || motionfile::KindHasNext(item.node.kind);
    }
    bool Jumps(const Item& item) const { return wordN_ || motionfile::KindJumps(item.node.kind); }

    // No next: an end in WORD_N, none in V1R4.
    Link NoNext() const { return wordN_ ? Link{LinkTo::End, -1} : Link{}; }
    // A link taken from a next into a jump, or the reverse: a WORD_N end
    // is no jump.
    Link AsJump(const Link& link) const { return link.to == LinkTo::End ? Link{} : link; }
    // In V1R4 this changes nothing, as no next is the same empty link there; in WORD_N a missing
    // jump becomes the end -1.
    Link AsNext(const Link& link) const { return link.to == LinkTo::None ? NoNext() : link; }

    // The link to the node at `position` now.
    Link To(std::size_t position) const { return {LinkTo::Node, items_[position].id}; }

    // A link a caller gives as a number of the motion as it stands.
    Link Given(std::int64_t number, bool jump) const {
        if (number >= 0 && number < static_cast<std::int64_t>(items_.size())) {
            return To(static_cast<std::size_t>(number));
        }
        // In this overload a V1R4 number outside the motion becomes no link, while WORD_N keeps it
        // as written, apart from -1.
        if (number == -1 || !wordN_) {
            return jump ? Link{} : NoNext();
        }
        return {LinkTo::Raw, number};
    }
    Link Given(const std::optional<std::int64_t>& number, bool jump) const {
        // For V1R4, absence is what means no link. A number that is present but out of range, -1
        // included, stays Raw, unlike in the overload above.
        if (!number) {
            return jump ? Link{} : NoNext();
        }
        // A V1R4 link to no node is kept for the writer to refuse.
        if (*number < 0 || *number >= static_cast<std::int64_t>(items_.size())) {
            return {LinkTo::Raw, *number};
        }
        return Given(*number, jump);
    }

    void Store(Motion& motion) const {
        // Maps each id to its present position, with -1 for ids no longer in the list. If the ids
        // now stand in the order 0, 2, 1, a link to id 2 is written as 1. Links to a removed node
        // must be redirected before this point, or they would be written as -1.
        std::vector<std::int64_t> place(static_cast<std::size_t>(nextId_), -1);
        for (std::size_t k = 0; k < items_.size(); ++k) {
            place[static_cast<std::size_t>(items_[k].id)] = static_cast<std::int64_t>(k);
        }
        const auto count = static_cast<std::int64_t>(items_.size());
        motion.nodes.clear();
        for (std::size_t k = 0; k < items_.size(); ++k) {
            const Item& item = items_[k];
            Motion::Node node = item.node;
            const auto position = static_cast<std::int64_t>(k);
            const auto number = [&](const Link& link, std::int64_t none) -> std::int64_t {
                switch (link.to) {
                    case LinkTo::Node:
                        return place[static_cast<std::size_t>(link.value)];
                    case LinkTo::Raw:
                        return link.value;
                    case LinkTo::End:
                        // Past the last node ends the motion from the last
                        // node alone.
                        return link.value != -1 && position + 1 == count ? count : -1;
                    case LinkTo::None:
                        break;
                }
                return none;
            };
            if (wordN_) {
                node.nextIndex = number(item.next, -1);
                node.jumpIndex = number(item.jump, -1);
            } else {
                const auto optional = [&](const Link& link) -> std::optional<std::int64_t> {
                    if (link.to == LinkTo::None || link.to == LinkTo::End) {
                        return std::nullopt;
                    }
                    return number(link, -1);
                };
                // A V1R4 kind that has no next, or below no jump, keeps whatever its node already
                // held in that field.
                if (motionfile::KindHasNext(node.kind)) {
                    node.next = optional(item.next);
                }
                if (motionfile::KindJumps(node.kind)) {
                    node.jump = optional(item.jump);
                }
            }
            motion.nodes.push_back(std::move(node));
        }
        // An edit can add or remove the widest pose, so the axis count is taken afresh from the
        // poses; it becomes 0 when none are left.
        std::int64_t most = 0;
        for (const Motion::Node& node : motion.nodes) {
            if (node.kind == NodeKind::Pose) {
                most = std::max(most, static_cast<std::int64_t>(node.axisValues.size()));
            }
        }
        motion.enabledAxes = most;
    }

  private:
    static Link FromV1R4(const std::optional<std::int64_t>& link, std::int64_t count) {
        if (!link) {
            return {};
        }
        return *link >= 0 && *link < count ? Link{LinkTo::Node, *link} : Link{LinkTo::Raw, *link};
    }

    bool wordN_;
    std::vector<Item> items_;
    std::int64_t nextId_ = 0;
};

// A node that is new: none of a file's lines stand for it.
void AsNew(Motion::Node& node) {
    node.line = 0;
    node.origin = NodeOrigin::File;
    node.filePosition = -1;
    node.axisText.clear();
}

bool StartAtHead(const Motion& motion) {
    return StartNode(motion).has_value();
}

Refusal NoSuchNode(const Motion& motion, std::int64_t node) {
    return Refuse(
        -1, "there is no node " + std::to_string(node) + ": " + NodesText(motion.nodes.size()));
}

bool IsNode(const Motion& motion, std::int64_t node) {
    return node >= 0 && node < static_cast<std::int64_t>(motion.nodes.size());
}

Refusal KindHeld(const Motion& motion, NodeKind kind, std::int64_t node) {
    if (motion.format == ImageFormat::WordN && kind != NodeKind::Pose) {
        return Refuse(node, "POSEDEF_WORD_N holds poses only, not a " + NodeKindWords(kind) + " (" +
                                NodeKindName(kind) + ")");
    }
    return {};
}

}  // namespace

// A new pose copies the time and axis values of the nearest pose at or before `after`, which keeps
// the motion still at that point. With nodes Pose, Mif, Pose, Mif and after 3, it copies node 2.
// Other kinds come back with just their kind set.
Motion::Node NewNode(const Motion& motion, NodeKind kind, std::int64_t after) {
    Motion::Node node;
    node.kind = kind;
    if (node.kind == NodeKind::Pose) {
        const Motion::Node* pose = nullptr;
        // Capped at the last node, so a caller may pass a larger number; -1 skips the search
        // altogether.
        const std::int64_t last =
            std::min<std::int64_t>(after, static_cast<std::int64_t>(motion.nodes.size()) - 1);
        for (std::int64_t k = last; k >= 0 && pose == nullptr; --k) {
            const Motion::Node& candidate = motion.nodes[static_cast<std::size_t>(k)];
            pose = candidate.kind == NodeKind::Pose ? &candidate : nullptr;
        }
        if (pose != nullptr) {
            node.poseTime = pose->poseTime;
            node.axisValues = pose->axisValues;
        } else {
            // There is no pose to copy, though some may stand later in the list. The new pose
            // takes the width of the widest of them, and at least one axis, so that it does not
            // alter the motion's axis count where poses exist.
            std::int64_t most = 1;
            for (const Motion::Node& other : motion.nodes) {
                if (other.kind == NodeKind::Pose) {
                    most = std::max(most, static_cast<std::int64_t>(other.axisValues.size()));
                }
            }
            node.poseTime = NEW_POSE_TIME;
            node.axisValues.assign(static_cast<std::size_t>(most), NEW_AXIS_VALUE);
        }
    }
    return node;
}

// Puts the node into the list at `at` and into the play order behind the node just before it. The
// next it came with is ignored, while its jump is kept if its kind has one. Each refusal comes
// before the first change, so a refused motion is unchanged.
Refusal InsertNode(Motion& motion, std::int64_t at, Motion::Node node) {
    const auto count = static_cast<std::int64_t>(motion.nodes.size());
    if (at < 0 || at > count) {
        return Refuse(-1, "a node cannot stand at " + std::to_string(at) + ": the motion has " +
                              std::to_string(count) + (count == 1 ? " node" : " nodes") +
                              ", so a new one stands at 0 to " + std::to_string(count));
    }
    if (const Refusal held = KindHeld(motion, node.kind, at); held.Refused()) {
        return held;
    }
    if (at == 0 && count > 0 && StartAtHead(motion)) {
        return Refuse(0,
                      "node 0 is the start node, where the motion begins: a new node goes "
                      "after it");
    }
    Graph graph(motion);
    std::vector<Item>& items = graph.Items();
    Item item;
    item.id = graph.NewId();
    AsNew(node);
    item.node = std::move(node);
    // Its jump names a node of the motion after the insertion.
    const auto jumpNumber =
        graph.WordN() ? std::optional<std::int64_t>(item.node.jumpIndex) : item.node.jump;
    // The jump counts nodes as they will stand afterwards, while the graph still holds the old
    // list. Inserting at 1 into three nodes, jump 1 means the new node itself, jump 2 is old node
    // 1 and jump 3 old node 2. Jump 0 needs no shift, and jump 4 names no node.
    if (jumpNumber && *jumpNumber == at) {
        item.jump = {LinkTo::Node, item.id};
    } else if (jumpNumber && *jumpNumber > at && *jumpNumber <= count) {
        item.jump = graph.Given(*jumpNumber - 1, true);
    } else {
        item.jump = graph.WordN() ? graph.Given(item.node.jumpIndex, true)
                                  : graph.Given(item.node.jump, true);
    }
    if (!graph.Jumps(item)) {
        item.jump = {};
    }
    item.next = graph.NoNext();
    if (at > 0) {
        Item& before = items[static_cast<std::size_t>(at - 1)];
        // The new node takes over the next of the one before it, so 0 leading to 2 becomes 0 to
        // the new node to old node 2. If the node before has no next, it cannot lead to the new
        // one, which then starts without a next.
        if (graph.HasNext(before)) {
            item.next = before.next;
            before.next = {LinkTo::Node, item.id};
        }
    } else if (count > 0) {
        item.next = graph.To(0);
    }
    // A new node that is itself an end drops the next it took over, so the node before it now
    // leads into the end rather than on to its former successor.
    if (!graph.HasNext(item)) {
        item.next = graph.NoNext();
    }
    // The insertion waits until the links are settled: the lookups above count positions in the
    // old list, and `before` refers into this vector, which may reallocate here.
    items.insert(items.begin() + at, std::move(item));
    graph.Store(motion);
    // For V1R4 Store writes next and jump alone, so the inserted node's index fields are brought
    // into line here, with -1 for no link.
    if (motion.format == ImageFormat::V1R4) {
        Motion::Node& inserted = motion.nodes[static_cast<std::size_t>(at)];
        inserted.nextIndex = inserted.next.value_or(-1);
        inserted.jumpIndex = inserted.jump.value_or(-1);
    }
    return {};
}

Refusal AppendNode(Motion& motion, Motion::Node node) {
    return InsertNode(motion, static_cast<std::int64_t>(motion.nodes.size()), std::move(node));
}

// Closes the gap in play order: with 0 to 1 to 2, removing 1 leaves 0 leading to the old node 2,
// now numbered 1. Jumps to the removed node also follow its next; its own jump is dropped.
Refusal RemoveNode(Motion& motion, std::int64_t node) {
    if (!IsNode(motion, node)) {
        return NoSuchNode(motion, node);
    }
    Graph graph(motion);
    std::vector<Item>& items = graph.Items();
    // A copy, because the erase below destroys the item while its links are still needed.
    const Item removed = items[static_cast<std::size_t>(node)];
    const Link gone{LinkTo::Node, removed.id};
    // Links to it lead on to where it led; a node that led to itself leads
    // nowhere.
    Link instead = graph.HasNext(removed) ? removed.next : graph.NoNext();
    // Without this, links to a node that looped on itself would be redirected to the very node
    // being removed.
    if (instead == gone) {
        instead = graph.NoNext();
    }
    items.erase(items.begin() + node);
    for (Item& item : items) {
        if (item.next == gone) {
            item.next = graph.AsNext(instead);
        }
        if (item.jump == gone) {
            // A link may cross from a next into a jump here. If the removed node ended a WORD_N
            // motion, jumps to it become no jump.
            item.jump = graph.AsJump(instead);
        }
    }
    graph.Store(motion);
    return {};
}

// Changes where a node stands in the list, not when it plays: links follow ids, so the play order
// is untouched and just the numbers change. MoveNodeAfter does the reverse.
Refusal MoveNode(Motion& motion, std::int64_t from, std::int64_t to) {
    if (!IsNode(motion, from)) {
        return NoSuchNode(motion, from);
    }
    if (!IsNode(motion, to)) {
        return Refuse(from, "it cannot move to " + std::to_string(to) + ": " +
                                NodesText(motion.nodes.size()));
    }
    if (from == to) {
        return {};
    }
    if (from == 0 || to == 0) {
        return Refuse(from,
                      "the motion begins at node 0: a move to or from there would change where "
                      "it begins (move a node in play order to play it first)");
    }
    Graph graph(motion);
    std::vector<Item>& items = graph.Items();
    Item moved = std::move(items[static_cast<std::size_t>(from)]);
    // Since the node is taken out first, `to` is its final place. Moving 1 to 3 among four nodes
    // gives the ids 0, 2, 3, 1, and a link to id 2 is written as 1.
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(moved));
    graph.Store(motion);
    return {};
}

// Changes the play order by rewriting nexts and leaves the list as it stands. With 0 to 1 to 2 to
// 3, playing 1 after 2 makes 0 lead to 2, 2 to 1 and 1 to 3. Jumps keep their targets, so a jump
// to the moved node still finds it.
Refusal MoveNodeAfter(Motion& motion, std::int64_t node, std::int64_t after) {
    if (!IsNode(motion, node)) {
        return NoSuchNode(motion, node);
    }
    if (!IsNode(motion, after)) {
        return Refuse(node, "it cannot play after node " + std::to_string(after) + ": " +
                                NodesText(motion.nodes.size()));
    }
    if (node == 0) {
        return Refuse(0, "node 0 is where the motion begins: it plays first");
    }
    if (node == after) {
        return Refuse(node, "a node cannot play after itself");
    }
    Graph graph(motion);
    std::vector<Item>& items = graph.Items();
    Item& target = items[static_cast<std::size_t>(after)];
    if (!graph.HasNext(target)) {
        return Refuse(after, "it is an end (EndMot): nothing plays after it");
    }
    const Link here{LinkTo::Node, items[static_cast<std::size_t>(node)].id};
    if (target.next == here) {
        return {};
    }
    Item& moved = items[static_cast<std::size_t>(node)];
    Link onward = graph.HasNext(moved) ? moved.next : graph.NoNext();
    // A node whose next is itself has nowhere to send those that led to it, so they get no next.
    if (onward == here) {
        onward = graph.NoNext();
    }
    for (Item& item : items) {
        if (&item != &moved && item.next == here) {
            item.next = onward;
        }
    }
    // Must come before target.next is overwritten, or the moved node would lead to itself. A moved
    // end takes no next, so the target's former successor is no longer led to from here.
    if (graph.HasNext(moved)) {
        moved.next = target.next;
    }
    target.next = here;
    graph.Store(motion);
    return {};
}

// Works on the motion directly, without a Graph: no node changes its number, so the links of the
// others stay right. What the two kinds share is carried over, and the rest starts as NewNode
// makes it.
Refusal ChangeNodeKind(Motion& motion, std::int64_t node, NodeKind kind) {
    if (!IsNode(motion, node)) {
        return NoSuchNode(motion, node);
    }
    if (const Refusal held = KindHeld(motion, kind, node); held.Refused()) {
        return held;
    }
    Motion::Node& old = motion.nodes[static_cast<std::size_t>(node)];
    if (old.kind == kind) {
        return {};
    }
    // Built in full before `old` is overwritten, as `old` refers to the node in the motion. A
    // change to a pose takes its values from the nearest pose before this one, if there is one.
    Motion::Node changed = NewNode(motion, kind, node - 1);
    changed.name = old.name;
    changed.layout = old.layout;
    changed.line = old.line;
    changed.origin = old.origin;
    changed.filePosition = old.filePosition;
    changed.nextIndex = old.nextIndex;
    changed.jumpIndex = old.jumpIndex;
    // Both kinds must have the link: from a kind without a next there is nothing to keep, and to
    // such a kind a next would have no place. Jumps follow the same rule.
    if (motionfile::KindHasNext(kind) && motionfile::KindHasNext(old.kind)) {
        changed.next = old.next;
    }
    if (motionfile::KindJumps(kind) && motionfile::KindJumps(old.kind)) {
        changed.jump = old.jump;
    }
    const auto variableStep = [](NodeKind k) {
        return k == NodeKind::VarCon || k == NodeKind::VarVar;
    };
    if (variableStep(kind) && variableStep(old.kind)) {
        changed.leftVar = old.leftVar;
        changed.operation = old.operation;
    }
    old = std::move(changed);
    // The change may have made a pose or taken one away, so the widest is looked for again.
    std::int64_t most = 0;
    for (const Motion::Node& other : motion.nodes) {
        if (other.kind == NodeKind::Pose) {
            most = std::max(most, static_cast<std::int64_t>(other.axisValues.size()));
        }
    }
    motion.enabledAxes = most;
    return {};
}

// Links poses in the order given into a new motion, framed by a start and an end node in V1R4 and
// standing alone in WORD_N. It is built apart and replaces `motion` at the last step, so a refusal
// leaves the old one whole. An empty list gives an empty WORD_N motion, or a V1R4 start leading
// straight to the end.
Refusal SequenceMotion(ImageFormat format, std::vector<Motion::Node> poses, Motion& motion) {
    if (format == ImageFormat::Unknown) {
        return Refuse(-1, "a sequence needs a format: POSEDEF_V1R4 or POSEDEF_WORD_N");
    }
    const bool wordN = format == ImageFormat::WordN;
    for (std::size_t k = 0; k < poses.size(); ++k) {
        if (poses[k].kind != NodeKind::Pose) {
            return Refuse(static_cast<std::int64_t>(k),
                          "a sequence is made of poses, and this is a " +
                              NodeKindWords(poses[k].kind) + " (" + NodeKindName(poses[k].kind) +
                              ")");
        }
    }
    Motion made;
    made.format = format;
    // In V1R4 the start node takes place 0 and moves the poses up by one. Two poses then stand at
    // 1 and 2, and the end at 3.
    const std::int64_t first = wordN ? 0 : 1;
    if (!wordN) {
        Motion::Node start;
        start.kind = NodeKind::StartMot;
        start.name = "start";
        start.next = 1;
        made.nodes.push_back(std::move(start));
    }
    const auto count = static_cast<std::int64_t>(poses.size());
    for (std::int64_t k = 0; k < count; ++k) {
        Motion::Node pose = std::move(poses[static_cast<std::size_t>(k)]);
        AsNew(pose);
        const std::int64_t position = first + k;
        pose.jump.reset();
        if (wordN) {
            pose.name.clear();
            pose.nextIndex = k + 1 < count ? position + 1 : -1;
            pose.jumpIndex = -1;
            pose.next.reset();
        } else {
            // The last pose's next also names a node: the end node added after this loop, which
            // must therefore follow the poses directly.
            pose.next = position + 1;
            pose.nextIndex = position + 1;
            pose.jumpIndex = -1;
        }
        made.nodes.push_back(std::move(pose));
    }
    if (!wordN) {
        made.nodes.front().nextIndex = 1;
        made.nodes.front().jumpIndex = -1;
        Motion::Node end;
        end.kind = NodeKind::EndMot;
        end.name = "end";
        made.nodes.push_back(std::move(end));
    }
    for (const Motion::Node& node : made.nodes) {
        if (node.kind == NodeKind::Pose) {
            made.enabledAxes =
                std::max(made.enabledAxes, static_cast<std::int64_t>(node.axisValues.size()));
        }
    }
    motion = std::move(made);
    return {};
}

}  // namespace koltra2::motion
