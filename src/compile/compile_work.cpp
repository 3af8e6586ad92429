/*
 * Supplies the compilers with memory, per-compile buffers and a common way to end. Each allocation
 * and release goes through one process-wide function pair, which starts as calloc and free. A
 * compile obtains its image and entry-offset table together, then ends by refusing with null or by
 * finishing, which drops the table and gives the image to the caller.
 */
#include "compile/compile_work.h"

#include <cstdlib>

namespace koltra2::compile {

namespace {

void* SystemObtain(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}
void SystemRelease(void* block) {
    std::free(block);
}

constexpr CompileMemory SYSTEM_MEMORY = {&SystemObtain, &SystemRelease};
CompileMemory currentMemory = SYSTEM_MEMORY;

}  // namespace

// The pair is copied, so the caller's struct need not outlive the call. A block is released
// through whichever pair is current at that moment, so swap only while no block is held.
void SetCompileMemory(const CompileMemory* memory) {
    currentMemory = memory != nullptr ? *memory : SYSTEM_MEMORY;
}

void* ObtainCompileMemory(std::size_t count, std::size_t size) {
    return currentMemory.obtain(count, size);
}

void ReleaseCompileMemory(void* block) {
    if (block != nullptr) {
        currentMemory.release(block);
    }
}

void FreeMotionImage(std::uint8_t* image) {
    ReleaseCompileMemory(image);
}

bool ObtainCompileWork(CompileWork& work) {
    work.image = static_cast<std::uint8_t*>(ObtainCompileMemory(MOTION_IMAGE_CAPACITY, 1));
    if (work.image == nullptr) {
        return false;
    }
    work.entryOffsets =
        static_cast<std::uint16_t*>(ObtainCompileMemory(ENTRY_TABLE_SIZE, sizeof(std::uint16_t)));
    if (work.entryOffsets == nullptr) {
        // Undoing the first allocation leaves both pointers null, so a failed call gives the
        // caller nothing to release.
        ReleaseCompileMemory(work.image);
        work.image = nullptr;
        return false;
    }
    return true;
}

int CountNodes(const MotionNode* head) {
    int count = 0;
    // The bound also ends the walk on a list that loops back on itself.
    for (const MotionNode* node = head; node != nullptr && count <= MAX_COMPILED_NODES;
         node = node->listNext) {
        ++count;
    }
    return count;
}

std::uint8_t* RefuseCompile(CompileError why, std::int32_t* length, CompileError* error) {
    if (length != nullptr) {
        *length = 0;
    }
    if (error != nullptr) {
        *error = why;
    }
    return nullptr;
}

std::uint8_t* FinishCompile(CompileWork& work, int nodeCount, std::int32_t imageLength,
                            std::int32_t* length, CompileError* error, EntryOffsets* entries) {
    if (entries != nullptr) {
        entries->count = nodeCount;
        // The caller's array has MAX_COMPILED_NODES elements, so nodeCount must already have been
        // checked against that limit.
        for (int i = 0; i < nodeCount; ++i) {
            entries->offsets[i] = work.entryOffsets[i];
        }
    }
    ReleaseCompileMemory(work.entryOffsets);
    work.entryOffsets = nullptr;
    if (length != nullptr) {
        *length = imageLength;
    }
    if (error != nullptr) {
        *error = CompileError::None;
    }
    return work.image;
}

}  // namespace koltra2::compile
