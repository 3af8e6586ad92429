// What the compilers refuse: lists the image cannot describe, and compiles for
// which memory runs out. A refusal returns null, stores 0 as the length, says
// why, and holds nothing.
#include <gtest/gtest.h>

#include <climits>

#include "compile/compile_support.h"

namespace koltra2::testing {
namespace {

using CompileFunction = Compiled (*)(const MotionNode*, int, int, std::uint32_t);

// A compiler with the words per pose its tests pass. A call through the pointer has no default
// arguments, so the tests spell out time scale and base.
struct Compiler {
    const char* name;
    CompileFunction compile;
    int poseWords;
};

const Compiler COMPILERS[] = {{"V1R4", &CompileV1R4, V1R4_WORDS},
                              {"WORD_N", &CompileWordN, WORDN_WORDS}};

// Compiled starts with length -1, so a 0 here shows that the compiler stored it.
void ExpectRefused(const Compiled& compiled, CompileError why) {
    EXPECT_EQ(compiled.image, nullptr);
    EXPECT_EQ(compiled.error, why);
    EXPECT_EQ(compiled.length, 0);
}

class CompileRefusal : public CountedMemoryTest {};

// A list whose every node is a pose that runs the next, in both forms.
void BuildChain(NodeListBuilder& list, int count) {
    for (int i = 0; i < count; ++i) {
        // The last pose gets its own position + 1, an index that names no node; WORD_N takes it as
        // the end of the list.
        list.AddPose(1).nextIndex = static_cast<std::int16_t>(i + 1);
    }
    // V1R4 follows the next pointers, not the indices, so the same order is set a second way.
    list.Chain();
}

TEST_F(CompileRefusal, ListsOfMoreThan256NodesBeforeObtainingAnything) {
    for (const Compiler& compiler : COMPILERS) {
        SCOPED_TRACE(compiler.name);
        NodeListBuilder list;
        BuildChain(list, compile::MAX_COMPILED_NODES);
        {
            const Compiled compiled = compiler.compile(list.Head(), compiler.poseWords, 100, BASE);
            ExpectSoundImage(compiled);
        }
        // Counts afresh: the accepted compile above has already obtained its memory.
        obtained = 0;
        // One node over the limit. The former last node's nextIndex now names this one, and
        // chaining again links its pointer, so the count is the sole reason to refuse.
        list.AddPose(1);
        list.Chain();
        ExpectRefused(compiler.compile(list.Head(), compiler.poseWords, 100, BASE),
                      CompileError::TooManyNodes);
        EXPECT_EQ(obtained, 0);
    }
}

TEST_F(CompileRefusal, WordNIndicesThatNameNoNode) {
    struct Case {
        int node;
        // Kept as int and narrowed when stored in the node; the values in the table all fit 16
        // bits.
        int nextIndex;
        int jumpIndex;
        CompileError expected;
    };
    // Three poses 0 -> 1 -> 2 -> end, one of them changed.
    for (const Case& c : {
             Case{0, 2, 2, CompileError::None},
             Case{2, 3, -1, CompileError::None},  // the last node's own position + 1
             Case{0, 3, -1, CompileError::BadNextIndex}, Case{2, 4, -1, CompileError::BadNextIndex},
             Case{1, 256, -1, CompileError::BadNextIndex},  // low 8 bits name node 0
             Case{0, -2, -1, CompileError::BadNextIndex},
             Case{1, SHRT_MIN, -1, CompileError::BadNextIndex},
             Case{1, SHRT_MAX, -1, CompileError::BadNextIndex},
             Case{1, 2, 3, CompileError::BadJumpIndex},
             Case{2, 3, 3, CompileError::BadJumpIndex},  // position + 1 names no jump node
             Case{0, 1, 256, CompileError::BadJumpIndex},
             Case{0, 1, -2, CompileError::BadJumpIndex},
             Case{0, 7, 7, CompileError::BadNextIndex},  // the first bad index is named
         }) {
        SCOPED_TRACE(::testing::Message()
                     << "node " << c.node << " next " << c.nextIndex << " jump " << c.jumpIndex);
        NodeListBuilder list;
        list.AddPose(1).nextIndex = 1;
        list.AddPose(2).nextIndex = 2;
        // This pose keeps next and jump at -1, which end the list without naming a node.
        list.AddPose(3);
        list[c.node].nextIndex = static_cast<std::int16_t>(c.nextIndex);
        list[c.node].jumpIndex = static_cast<std::int16_t>(c.jumpIndex);
        obtained = 0;
        const Compiled compiled = CompileWordN(list.Head());
        if (c.expected == CompileError::None) {
            ExpectSoundImage(compiled);
        } else {
            ExpectRefused(compiled, c.expected);
            // Indices are checked before memory is obtained, so a refusal has nothing to give
            // back.
            EXPECT_EQ(obtained, 0);
        }
    }
}

TEST_F(CompileRefusal, EachAllocationThatFailsReleasesTheOthers) {
    for (const Compiler& compiler : COMPILERS) {
        NodeListBuilder list;
        BuildChain(list, 3);
        for (int failing : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << compiler.name << ", allocation " << failing);
            // Obtain compares its running count with failingObtain, so without this reset the
            // chosen obtain would be missed on later rounds.
            obtained = 0;
            failingObtain = failing;
            ExpectRefused(compiler.compile(list.Head(), compiler.poseWords, 100, BASE),
                          CompileError::OutOfMemory);
            // When the second obtain fails, the first has succeeded and must have been released
            // again.
            EXPECT_EQ(held, 0);
        }
        SCOPED_TRACE(compiler.name);
        obtained = 0;
        // The count is raised before it is compared and so starts at 1; 0 matches no obtain.
        failingObtain = 0;
        const Compiled compiled = compiler.compile(list.Head(), compiler.poseWords, 100, BASE);
        ExpectSoundImage(compiled);
        // Two obtains in a full compile show that failing 1 and 2 covers them all.
        EXPECT_EQ(obtained, 2);
        EXPECT_EQ(held, 1) << "only the image outlives the call";
    }
}

TEST_F(CompileRefusal, OutParametersMayBeNull) {
    NodeListBuilder list;
    BuildChain(list, compile::MAX_COMPILED_NODES + 1);
    EXPECT_EQ(compile::CompileMotionV1R4(BASE, nullptr, list.Head(), 64, 100), nullptr);
    EXPECT_EQ(compile::CompileMotionWordN(BASE, nullptr, list.Head(), 62, 100), nullptr);
    NodeListBuilder one;
    one.AddPose(1);
    // Both functions share one signature, so one pointer type serves. The variable hides the
    // namespace of the same name, except in front of ::, where variables are not considered.
    for (auto* compile : {&compile::CompileMotionV1R4, &compile::CompileMotionWordN}) {
        std::uint8_t* image = compile(BASE, nullptr, one.Head(), 62, 100, nullptr, nullptr);
        ASSERT_NE(image, nullptr);
        // The image opens with the pose's time, 1 from AddPose.
        EXPECT_EQ(image[0], 1);
        // No Compiled owns this image; unless it is released here, TearDown finds it still held.
        compile::FreeMotionImage(image);
    }
}

}  // namespace
}  // namespace koltra2::testing
