// The compilers' shared working kit: their memory, the working state of one
// compile, and how a compile ends.
//
// The compilers obtain their memory through the functions below rather than
// from calloc and free directly, so that tests can make any allocation fail
// and check that every path releases what it obtained. The shipped library
// never changes them; nothing here is exported.
#ifndef KOLTRA2_COMPILE_COMPILE_WORK_H
#define KOLTRA2_COMPILE_COMPILE_WORK_H

#include <cstddef>
#include <cstdint>

#include "compile/compilers.h"

namespace koltra2::compile {

struct CompileMemory {
    void* (*obtain)(std::size_t count, std::size_t size);  // zero-filled, as calloc
    void (*release)(void* block);                          // as free
};

// Puts `memory` in place for every later compile and FreeMotionImage; null
// puts calloc and free back.
void SetCompileMemory(const CompileMemory* memory);

void* ObtainCompileMemory(std::size_t count, std::size_t size);
void ReleaseCompileMemory(void* block);

// One entry offset for every value that a carried position byte can hold, so
// the second pass's look-up by that byte stays inside the table whatever the
// byte says. The compilers refuse lists whose positions the byte cannot tell
// apart, so each byte names exactly one node.
inline constexpr int ENTRY_TABLE_SIZE = 256;
static_assert(MAX_COMPILED_NODES <= ENTRY_TABLE_SIZE);

// The largest image of MAX_COMPILED_NODES nodes: at most 10 bytes of stream and
// a 130-byte pose block per node, and the final end mark. Entry offsets and
// relative targets are 16 bits, so the stream must stay well inside that too.
static_assert(MAX_COMPILED_NODES * (10 + 130) + 1 <= MOTION_IMAGE_CAPACITY);
static_assert(MAX_COMPILED_NODES * 10 + 1 <= 32767);

// The working state of one compile.
struct CompileWork {
    std::uint8_t* image = nullptr;          // MOTION_IMAGE_CAPACITY zero-filled bytes
    std::uint16_t* entryOffsets = nullptr;  // ENTRY_TABLE_SIZE entries, by position
};

// Obtains both buffers of `work`, or neither: false when memory ran out, with
// anything already obtained released.
bool ObtainCompileWork(CompileWork& work);

// The number of nodes from `head` along listNext, counting no further than
// MAX_COMPILED_NODES + 1 (a list that long is refused anyway).
int CountNodes(const MotionNode* head);

// The end of a refused compile: 0 through `length`, the reason through
// `error`, each when not null. Returns null.
std::uint8_t* RefuseCompile(CompileError why, std::int32_t* length, CompileError* error);

// The end of a successful compile of `nodeCount` nodes: stores the length,
// CompileError::None and the entry offsets, releases the working table and
// hands the image over.
std::uint8_t* FinishCompile(CompileWork& work, int nodeCount, std::int32_t imageLength,
                            std::int32_t* length, CompileError* error, EntryOffsets* entries);

}  // namespace koltra2::compile

#endif  // KOLTRA2_COMPILE_COMPILE_WORK_H
