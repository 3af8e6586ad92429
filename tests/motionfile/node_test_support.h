// Shared by the graph and parser suites: a fixture that checks every node
// record made during a test was freed, and helpers to walk a list and to open
// the motion-file fixtures.
#ifndef KOLTRA2_TESTS_MOTIONFILE_NODE_TEST_SUPPORT_H
#define KOLTRA2_TESTS_MOTIONFILE_NODE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "motionfile/allocation_seam.h"
#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::testing {

using motionfile::MotionNode;
using motionfile::NodeKind;

class NodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        motionfile::seam::FailNodeAllocationsAfter(-1);
        liveAtStart_ = motionfile::seam::LiveMotionNodes();
    }
    void TearDown() override {
        for (MotionNode* head : heads_) {
            motionfile::FreeMotionNodes(head);
        }
        motionfile::seam::FailNodeAllocationsAfter(-1);
        EXPECT_EQ(motionfile::seam::LiveMotionNodes(), liveAtStart_) << "node records lost";
    }

    // Frees the list from `head` when the test ends.
    void FreeAtEnd(MotionNode* head) { heads_.push_back(head); }

  private:
    int liveAtStart_ = 0;
    std::vector<MotionNode*> heads_;
};

// The records of a list in list order.
inline std::vector<MotionNode*> Nodes(MotionNode* head) {
    std::vector<MotionNode*> nodes;
    for (MotionNode* node = head; node != nullptr; node = node->listNext) {
        nodes.push_back(node);
    }
    return nodes;
}

// Checks prev and listNext agree with the order of `nodes`.
inline void ExpectChained(const std::vector<MotionNode*>& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->prev, i == 0 ? nullptr : nodes[i - 1]);
        EXPECT_EQ(nodes[i]->listNext, i + 1 == nodes.size() ? nullptr : nodes[i + 1]);
    }
}

inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(KOLTRA2_TEST_DATA_DIR) / "motionfile" / name;
}

// Opens a motion file and reads its format line, as loading does before it
// hands the file to a parser.
inline motionfile::MotionFile OpenAfterFormatLine(const std::filesystem::path& path) {
    motionfile::MotionFile file = motionfile::OpenMotionFile(path.u16string().c_str(), u"r");
    EXPECT_NE(file, nullptr) << path;
    motionfile::TextUnit line[motionfile::LINE_BUFFER_UNITS];
    EXPECT_GT(motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file), 0) << path;
    EXPECT_TRUE(std::u16string(line).find(u"_MOTION_FORMAT:") != std::u16string::npos) << path;
    return file;
}

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_MOTIONFILE_NODE_TEST_SUPPORT_H
