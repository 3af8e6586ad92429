// What the two parsers share, one typed suite over both formats: a failed
// allocation frees everything and says so, reading stops at the first node
// past the most an image holds, out-parameters may be null, and an observer
// is told every line read, its meaning and the node it made, without
// changing the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "motionfile/parsers.h"
#include "node_test_support.h"
#include "support/temp_files.h"

namespace koltra2::testing {
namespace {

using motionfile::LineMeaning;
using motionfile::MotionFile;
using motionfile::ParseObserver;

MotionNode* const UNSET = reinterpret_cast<MotionNode*>(std::uintptr_t{0x1});
constexpr int MOST = motionfile::MAX_MOTION_NODES;

// What a parse stored through every out-parameter.
struct Outs {
    int result = -1;
    MotionNode* head = UNSET;
    MotionNode* last = UNSET;
    MotionNode* other = UNSET;  // V1R4: the current node; WORD_N: the first
    int count = -1;
    int zero = -1;  // WORD_N only
};

// A file of many nodes, node i's pose with time i.
struct StopCase {
    int nodes;       // nodes the file makes
    bool startMark;  // V1R4: the first node is the start node
    int count;       // nodes in the list, a default start node included
    int lastTime;    // pose time of the tail
    bool readToEnd;  // whether the parser reads the whole file
};

struct V1R4 {
    static constexpr NodeKind HEAD_KIND = NodeKind::StartMot;

    static int Parse(MotionFile file, Outs& o, ParseObserver* observer = nullptr) {
        o.zero = 0;
        return ParseMotionFileV1R4(&o.head, &o.last, &o.other, &o.count, file, observer);
    }
    static int ParseHeadOnly(MotionNode** head, MotionFile file) {
        return ParseMotionFileV1R4(head, nullptr, nullptr, nullptr, file);
    }
    // The first gives a list of three nodes.
    static std::vector<const char*> Fixtures() {
        return {
            "v1r4_default_start.txt",  "v1r4_start_third.txt",     "v1r4_format_line_only.txt",
            "v1r4_axis_counts.txt",    "v1r4_flags.txt",           "v1r4_keywords_on_one_line.txt",
            "v1r4_missing_fields.txt", "v1r4_second_startmot.txt", "v1r4_startmot_then_pose.txt",
            "v1r4_utf16.txt",          "v1r4_empty_line_ends.txt", "v1r4_widths.txt"};
    }
    // The node past the most: the tail is made by its _MOTION_INFO line, and
    // reading stops before the pose line after it.
    static std::vector<StopCase> StopCases() {
        return {{MOST, true, MOST, MOST - 1, true},
                {MOST + 1, true, MOST + 1, 0, false},
                {MOST + 40, true, MOST + 1, 0, false},
                {MOST, false, MOST + 1, MOST - 1, true},
                {MOST + 1, false, MOST + 2, 0, false}};
    }
    // The file of the case, and the position just after the line that makes
    // the node past the most.
    static std::string Text(const StopCase& c, std::size_t& stopAt) {
        std::string text = "_MOTION_FORMAT:[POSEDEF_V1R4]\n";
        for (int i = 0; i < c.nodes; ++i) {
            text += "_MOTION_INFO:[[n]][0][0][0][0][" + std::to_string(i + 1) + "][-1]\n";
            if (i == MOST) {
                stopAt = text.size();
            }
            text += (i == 0 && c.startMark) ? "_STARTMOT:\n"
                                            : "_POSE:[" + std::to_string(i) + "][0x0001][1]\n";
        }
        return text + "_ENABLE_AXIS:[3]\n";
    }
};

struct WordN {
    static constexpr NodeKind HEAD_KIND = NodeKind::Pose;

    static int Parse(MotionFile file, Outs& o, ParseObserver* observer = nullptr) {
        return ParseMotionFileWordN(&o.head, &o.last, &o.other, &o.count, &o.zero, file, observer);
    }
    static int ParseHeadOnly(MotionNode** head, MotionFile file) {
        return ParseMotionFileWordN(head, nullptr, nullptr, nullptr, nullptr, file);
    }
    static std::vector<const char*> Fixtures() {
        return {"wordn_poses.txt", "wordn_format_line_only.txt", "wordn_axis_counts.txt",
                "wordn_no_axis_line.txt"};
    }
    static std::vector<StopCase> StopCases() {
        return {{MOST, false, MOST, MOST - 1, true},
                {MOST + 1, false, MOST + 1, MOST, false},
                {MOST + 40, false, MOST + 1, MOST, false}};
    }
    static std::string Text(const StopCase& c, std::size_t& stopAt) {
        std::string text = "_MOTION_FORMAT:[POSEDEF_WORD_N]\n";
        for (int i = 0; i < c.nodes; ++i) {
            text += "_POSE:[" + std::to_string(i) + "][0x0001][-1][-1]\n";
            if (i == MOST) {
                stopAt = text.size();
            }
        }
        return text + "_ENABLE_AXIS:[3]\n";
    }
};

// Everything an observer is told.
struct Recording final : ParseObserver {
    struct Seen {
        std::u16string text;
        std::uint32_t offset;
        LineMeaning meaning;
        const MotionNode* node;
    };
    std::vector<Seen> lines;
    std::vector<End> ends;

    void Line(std::u16string_view text, std::uint32_t offset, const LineMeaning& meaning,
              const MotionNode* node) override {
        lines.push_back({std::u16string(text), offset, meaning, node});
    }
    void Finished(const End& end) override { ends.push_back(end); }
};

template <typename Format>
class Parsers : public NodeTest {
  protected:
    Outs ParseFile(const std::filesystem::path& path, ParseObserver* observer = nullptr) {
        MotionFile file = OpenAfterFormatLine(path);
        Outs o;
        o.result = Format::Parse(file, o, observer);
        EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
        if (o.head != UNSET) {
            FreeAtEnd(o.head);
        }
        return o;
    }
};

using Formats = ::testing::Types<V1R4, WordN>;
TYPED_TEST_SUITE(Parsers, Formats);

TYPED_TEST(Parsers, AllocationFailureFreesEverythingAndSaysSo) {
    for (const char* fixture : TypeParam::Fixtures()) {
        // Every record of the list is allocated once, a default start node's
        // too, and nothing else.
        const int records =
            static_cast<int>(Nodes(this->ParseFile(FixturePath(fixture)).head).size());
        for (int successes = 0; successes < records; ++successes) {
            SCOPED_TRACE(std::string(fixture) + " after " + std::to_string(successes));
            const int live = motionfile::seam::LiveMotionNodes();
            motionfile::seam::FailNodeAllocationsAfter(successes);
            Recording observer;
            const Outs o = this->ParseFile(FixturePath(fixture), &observer);
            motionfile::seam::FailNodeAllocationsAfter(-1);
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.head, nullptr);
            EXPECT_EQ(o.last, nullptr);
            EXPECT_EQ(o.other, nullptr);
            EXPECT_EQ(o.count, 0);
            EXPECT_EQ(o.zero, 0);
            EXPECT_EQ(motionfile::seam::LiveMotionNodes(), live);
            EXPECT_TRUE(observer.ends.empty()) << "a failed parse hands over no list";
        }
        motionfile::seam::FailNodeAllocationsAfter(records);
        EXPECT_EQ(this->ParseFile(FixturePath(fixture)).result, 1) << fixture;
        motionfile::seam::FailNodeAllocationsAfter(-1);
    }
}

TYPED_TEST(Parsers, ReadingStopsAtTheFirstNodePastTheMostAnImageHolds) {
    for (const StopCase& c : TypeParam::StopCases()) {
        SCOPED_TRACE(std::to_string(c.nodes) + (c.startMark ? " with" : " without") +
                     " a start mark");
        std::size_t stopAt = 0;
        const std::string text = TypeParam::Text(c, stopAt);
        TempDir dir;
        MotionFile file = OpenAfterFormatLine(dir.Write("many.txt", BytesOf(text)));
        Outs o;
        Recording observer;
        o.result = TypeParam::Parse(file, o, &observer);
        const std::uint32_t after = motionfile::MotionFilePosition(file);
        EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
        this->FreeAtEnd(o.head);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.count, c.count);
        ASSERT_EQ(Nodes(o.head).size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(o.head->kind, TypeParam::HEAD_KIND);
        EXPECT_EQ(o.last->poseTime, c.lastTime);
        if (c.readToEnd) {
            EXPECT_GT(after, text.size());
        } else {
            EXPECT_EQ(after, stopAt);
        }
        ASSERT_EQ(observer.ends.size(), 1u);
        EXPECT_EQ(observer.ends[0].stopped, !c.readToEnd);
    }
}

TYPED_TEST(Parsers, OutParametersMayBeNull) {
    MotionFile file = OpenAfterFormatLine(FixturePath(TypeParam::Fixtures().front()));
    MotionNode* head = nullptr;
    EXPECT_EQ(TypeParam::ParseHeadOnly(&head, file), 1);
    EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
    EXPECT_EQ(Nodes(head).size(), 3u);
    motionfile::FreeMotionNodes(head);
}

// Every field of two records alike, links compared by the position they
// lead to.
void ExpectSameNode(const MotionNode* a, const MotionNode* headA, const MotionNode* b,
                    const MotionNode* headB) {
    EXPECT_EQ(std::u16string(a->name), std::u16string(b->name));
    EXPECT_EQ(a->poseTime, b->poseTime);
    EXPECT_EQ(0, std::memcmp(a->axisValues, b->axisValues, sizeof a->axisValues));
    EXPECT_EQ(a->nextIndex, b->nextIndex);
    EXPECT_EQ(a->jumpIndex, b->jumpIndex);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(0, std::memcmp(a->layout, b->layout, sizeof a->layout));
    EXPECT_EQ(a->next == nullptr, b->next == nullptr);
    EXPECT_EQ(motionfile::NodeIndexOf(a->next, headA), motionfile::NodeIndexOf(b->next, headB));
    EXPECT_EQ(a->jump == nullptr, b->jump == nullptr);
    EXPECT_EQ(motionfile::NodeIndexOf(a->jump, headA), motionfile::NodeIndexOf(b->jump, headB));
    EXPECT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->operation, b->operation);
    EXPECT_EQ(a->rightVar, b->rightVar);
    EXPECT_EQ(a->leftVar, b->leftVar);
    EXPECT_EQ(a->rightConst, b->rightConst);
    EXPECT_EQ(a->mifArg1, b->mifArg1);
    EXPECT_EQ(a->mifArg2, b->mifArg2);
    EXPECT_EQ(a->mifArg3, b->mifArg3);
}

TYPED_TEST(Parsers, AnObserverIsToldEveryLineAndTheNodeItMade) {
    for (const char* fixture : TypeParam::Fixtures()) {
        SCOPED_TRACE(fixture);
        const Outs plain = this->ParseFile(FixturePath(fixture));
        Recording observer;
        const Outs observed = this->ParseFile(FixturePath(fixture), &observer);
        ASSERT_EQ(observed.result, 1);
        EXPECT_EQ(observed.count, plain.count);
        const std::vector<MotionNode*> a = Nodes(plain.head);
        const std::vector<MotionNode*> b = Nodes(observed.head);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameNode(a[i], plain.head, b[i], observed.head);
        }

        // The lines as the library's reader gives them, from the second on,
        // each with the position its read began at.
        MotionFile file = OpenAfterFormatLine(FixturePath(fixture));
        std::vector<std::pair<std::uint32_t, std::u16string>> reads;
        motionfile::TextUnit line[motionfile::LINE_BUFFER_UNITS];
        for (;;) {
            const std::uint32_t offset = motionfile::MotionFilePosition(file);
            if (motionfile::ReadMotionLine(line, motionfile::MAX_LINE_UNITS, file) == 0) {
                break;
            }
            reads.emplace_back(offset, line);
        }
        EXPECT_EQ(motionfile::CloseMotionFile(file), 0);
        ASSERT_EQ(observer.lines.size(), reads.size());

        // The records made, in the order of the lines that made them, are the
        // file's nodes in list order (a default start node in front aside).
        std::vector<const MotionNode*> made;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const Recording::Seen& seen = observer.lines[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(seen.offset, reads[i].first);
            EXPECT_EQ(seen.text, reads[i].second);
            EXPECT_EQ(seen.node == nullptr, seen.meaning.node < 0);
            if (seen.meaning.makesNode) {
                EXPECT_EQ(seen.meaning.node, static_cast<std::int64_t>(made.size()));
                made.push_back(seen.node);
            } else if (seen.meaning.node >= 0) {
                EXPECT_EQ(seen.node, made.at(static_cast<std::size_t>(seen.meaning.node)));
            }
        }
        ASSERT_EQ(observer.ends.size(), 1u);
        const ParseObserver::End& end = observer.ends[0];
        EXPECT_EQ(end.head, observed.head);
        EXPECT_EQ(end.count, observed.count);
        EXPECT_FALSE(end.stopped);
        EXPECT_EQ(end.state.nodes, static_cast<std::int64_t>(made.size()));
        const std::size_t added = end.placement.added ? 1 : 0;
        ASSERT_EQ(b.size(), made.size() + added);
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i], b[i + added]) << i;
        }
    }
}

}  // namespace
}  // namespace koltra2::testing
