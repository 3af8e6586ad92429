// Node lists built by hand for the compiler tests, the compile call wrapped so
// the image is always released, and the checks every compiled image must pass.
#ifndef KOLTRA2_TESTS_COMPILE_COMPILE_SUPPORT_H
#define KOLTRA2_TESTS_COMPILE_COMPILE_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "compile/compile_work.h"
#include "compile/compilers.h"
#include "image_decoder.h"
#include "motionfile/motion_graph.h"

namespace koltra2::testing {

using compile::CompileError;
using motionfile::AXIS_COUNT;
using motionfile::MotionNode;
using motionfile::NodeKind;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t BASE = 0x201A00;
inline constexpr int V1R4_WORDS = 64;
inline constexpr int WORDN_WORDS = 62;

// A node list as a parser leaves it: zero-filled records in list order, linked
// through prev and listNext, nextIndex and jumpIndex -1. Positions name nodes.
// The builder owns the records and frees them.
class NodeListBuilder {
  public:
    NodeListBuilder() = default;
    NodeListBuilder(const NodeListBuilder&) = delete;
    NodeListBuilder& operator=(const NodeListBuilder&) = delete;
    ~NodeListBuilder() {
        for (MotionNode* node : nodes_) {
            std::free(node);
        }
    }

    MotionNode& Add(NodeKind kind) {
        auto* node = static_cast<MotionNode*>(std::calloc(1, sizeof(MotionNode)));
        if (node == nullptr) {
            throw std::bad_alloc();
        }
        node->kind = kind;
        node->nextIndex = -1;
        node->jumpIndex = -1;
        if (!nodes_.empty()) {
            node->prev = nodes_.back();
            nodes_.back()->listNext = node;
        }
        nodes_.push_back(node);
        return *node;
    }

    // A pose whose axes all hold `axisValue`.
    MotionNode& AddPose(std::uint16_t poseTime, std::uint16_t axisValue = 0) {
        MotionNode& node = Add(NodeKind::Pose);
        node.poseTime = poseTime;
        for (std::uint16_t& value : node.axisValues) {
            value = axisValue;
        }
        return node;
    }

    MotionNode& operator[](int position) { return *nodes_.at(position); }

    // The pointer links of a POSEDEF_V1R4 list, by position; -1 for none.
    NodeListBuilder& Next(int from, int to) {
        (*this)[from].next = to < 0 ? nullptr : &(*this)[to];
        return *this;
    }
    NodeListBuilder& Jump(int from, int to) {
        (*this)[from].jump = to < 0 ? nullptr : &(*this)[to];
        return *this;
    }
    // Every node's next is its successor in the list, the last one's null.
    NodeListBuilder& Chain() {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            nodes_[i]->next = nodes_[i]->listNext;
        }
        return *this;
    }

    const MotionNode* Head() const { return nodes_.empty() ? nullptr : nodes_.front(); }
    int Size() const { return static_cast<int>(nodes_.size()); }

  private:
    std::vector<MotionNode*> nodes_;
};

struct ImageRelease {
    void operator()(std::uint8_t* image) const { compile::FreeMotionImage(image); }
};

struct Compiled {
    std::unique_ptr<std::uint8_t, ImageRelease> image;
    std::int32_t length = -1;
    CompileError error = CompileError::None;
    int poseWords = 0;
    std::uint32_t base = BASE;

    Bytes Image() const { return Bytes(image.get(), image.get() + length); }
    Bytes Stream() const {
        const auto decoded = Decode();
        return Bytes(image.get(), image.get() + decoded.streamLength);
    }
    decoder::DecodedImage Decode() const {
        return decoder::DecodeImage(image.get(), static_cast<std::size_t>(length), base, poseWords);
    }
};

inline Compiled CompileV1R4(const MotionNode* head, int poseWords = V1R4_WORDS, int timeScale = 100,
                            std::uint32_t base = BASE) {
    Compiled out;
    out.poseWords = V1R4_WORDS;  // a V1R4 block always holds 64 words
    out.base = base;
    out.image.reset(
        compile::CompileMotionV1R4(base, &out.length, head, poseWords, timeScale, &out.error));
    return out;
}

inline Compiled CompileWordN(const MotionNode* head, int poseWords = WORDN_WORDS,
                             int timeScale = 100, std::uint32_t base = BASE) {
    Compiled out;
    out.poseWords = std::clamp(poseWords, 0, AXIS_COUNT);  // the words a block holds
    out.base = base;
    out.image.reset(
        compile::CompileMotionWordN(base, &out.length, head, poseWords, timeScale, &out.error));
    return out;
}

// What holds for every image a compiler returns: it is there, every byte from
// its length to the end of the buffer is 0, and the decoder finds it sound.
inline void ExpectSoundImage(const Compiled& compiled) {
    ASSERT_NE(compiled.image, nullptr);
    EXPECT_EQ(compiled.error, CompileError::None);
    ASSERT_GT(compiled.length, 0);
    ASSERT_LE(compiled.length, compile::MOTION_IMAGE_CAPACITY);
    const std::uint8_t* image = compiled.image.get();
    std::int32_t firstNonZero = -1;
    for (std::int32_t i = compiled.length; i < compile::MOTION_IMAGE_CAPACITY; ++i) {
        if (image[i] != 0) {
            firstNonZero = i;
            break;
        }
    }
    EXPECT_EQ(firstNonZero, -1) << "a byte after the image is not 0";
    const decoder::DecodedImage decoded = compiled.Decode();
    EXPECT_TRUE(decoded.problems.empty())
        << decoder::RenderListing(decoded, image, static_cast<std::size_t>(compiled.length));
}

// Bytes `words` times over, each low byte first.
inline Bytes Words(int count, std::uint16_t value) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Counting memory in the compilers' place: every obtain and release is
// counted, and the k-th obtain can be made to fail.
struct CountedCompileMemory {
    // Puts the counting memory in place, all counts at 0; `failing` is the
    // obtain that fails (1 for the first, 0 for none).
    static void Install(int failing = 0) {
        obtained = 0;
        held = 0;
        failingObtain = failing;
        compile::SetCompileMemory(&COUNTED);
    }
    static void Remove() { compile::SetCompileMemory(nullptr); }

    static inline int obtained = 0;
    static inline int held = 0;
    static inline int failingObtain = 0;

  private:
    static void* Obtain(std::size_t count, std::size_t size) {
        if (++obtained == failingObtain) {
            return nullptr;
        }
        ++held;
        return std::calloc(count, size);
    }
    static void Release(void* block) {
        held -= block != nullptr;
        std::free(block);
    }
    static constexpr compile::CompileMemory COUNTED = {&Obtain, &Release};
};

// A fixture with the counting memory in place; after each test nothing may
// still be held.
class CountedMemoryTest : public ::testing::Test, protected CountedCompileMemory {
  protected:
    void SetUp() override { Install(); }
    void TearDown() override {
        Remove();
        EXPECT_EQ(held, 0) << "memory obtained by a compiler was not released";
    }
};

}  // namespace koltra2::testing

#endif  // KOLTRA2_TESTS_COMPILE_COMPILE_SUPPORT_H
