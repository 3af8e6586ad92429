// Parsing and compiling generated motion files of 1 to 10,000 nodes, and the
// list operations whose cost grows with the positions they look for. The
// compilers refuse lists of more than 256 nodes, so 10,000-node files are
// parsed only, and the parsers stop at their 257th node.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "compile/compilers.h"
#include "motionfile/motion_graph.h"
#include "support/motion_files.h"
#include "support/pipeline.h"

namespace koltra2::bench {
namespace {

using motionfile::MotionNode;

struct BenchFile {
    std::u16string name;
    std::int64_t bytes = 0;
};

// The generated file of that shape; false, with the benchmark skipped, when
// it could not be written.
bool PrepareFile(benchmark::State& state, const MotionFileShape& shape, BenchFile& out) {
    const std::filesystem::path path = GeneratedMotionFile(shape);
    if (path.empty()) {
        state.SkipWithError("the motion file could not be written");
        return false;
    }
    out.name = LibraryFileName(path);
    out.bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    return true;
}

void CountThroughput(benchmark::State& state, std::int64_t bytes, int nodes) {
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Open, format line, parse, close, free.
void BM_Parse(benchmark::State& state, FileFormat format, FileEncoding encoding) {
    const int nodes = static_cast<int>(state.range(0));
    BenchFile file;
    if (!PrepareFile(state, {format, encoding, nodes, LinkOrder::Forward}, file)) {
        return;
    }
    int count = 0;
    for (auto _ : state) {
        ParsedMotion parsed;
        if (!ParseMotion(file.name, format, parsed)) {
            state.SkipWithError("the file did not parse");
            return;
        }
        count = parsed.count;
        FreeParsedMotion(parsed);
    }
    // The parsers stop at the first node past the most an image holds.
    if (count != std::min(nodes, motionfile::MAX_MOTION_NODES + 1)) {
        state.SkipWithError("the list does not hold the file's nodes");
        return;
    }
    CountThroughput(state, file.bytes, nodes);
}

// Everything a load does on the host before the board: open, format line,
// parse, close, compile, release the image and the list.
void BM_ParseCompile(benchmark::State& state, FileFormat format, FileEncoding encoding) {
    const int nodes = static_cast<int>(state.range(0));
    BenchFile file;
    if (!PrepareFile(state, {format, encoding, nodes, LinkOrder::Forward}, file)) {
        return;
    }
    std::int32_t length = 0;
    for (auto _ : state) {
        ParsedMotion parsed;
        if (!ParseMotion(file.name, format, parsed)) {
            state.SkipWithError("the file did not parse");
            return;
        }
        std::uint8_t* image = CompileMotion(parsed, format, &length);
        FreeParsedMotion(parsed);
        if (image == nullptr) {
            state.SkipWithError("the compiler refused the list");
            return;
        }
        compile::FreeMotionImage(image);
    }
    CountThroughput(state, file.bytes, nodes);
    state.counters["image_bytes"] = length;
}

// The compiler alone, on a list parsed once. With backward links every node
// needs a jump whose target the V1R4 compiler finds by walking the list.
void BM_Compile(benchmark::State& state, FileFormat format, LinkOrder links) {
    const int nodes = static_cast<int>(state.range(0));
    BenchFile file;
    if (!PrepareFile(state, {format, FileEncoding::Ansi, nodes, links}, file)) {
        return;
    }
    ParsedMotion parsed;
    if (!ParseMotion(file.name, format, parsed)) {
        state.SkipWithError("the file did not parse");
        return;
    }
    std::int32_t length = 0;
    for (auto _ : state) {
        std::uint8_t* image = CompileMotion(parsed, format, &length);
        if (image == nullptr) {
            state.SkipWithError("the compiler refused the list");
            break;
        }
        compile::FreeMotionImage(image);
    }
    FreeParsedMotion(parsed);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["image_bytes"] = length;
}

// ResolveNodeLinks on a list of `nodes` records built in memory, every node
// naming its next node by position.
void BM_ResolveNodeLinks(benchmark::State& state, LinkOrder links) {
    const int nodes = static_cast<int>(state.range(0));
    motionfile::NodeList list;
    for (int i = 0; i < nodes; ++i) {
        MotionNode* node = motionfile::AllocateMotionNode();
        if (node == nullptr) {
            motionfile::FreeMotionNodes(list.head);
            state.SkipWithError("no memory for the list");
            return;
        }
        node->nextIndex = static_cast<std::int16_t>(NextPosition(i, nodes, links));
        node->jumpIndex = -1;
        motionfile::AppendMotionNode(list, node);
    }
    for (auto _ : state) {
        motionfile::ResolveNodeLinks(list.head);
        benchmark::DoNotOptimize(list.head->next);
    }
    motionfile::FreeMotionNodes(list.head);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void ParseSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("nodes")->Arg(1)->Arg(16)->Arg(256)->Arg(10000);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void CompiledSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("nodes")->Arg(1)->Arg(16)->Arg(256);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Parse, v1r4_utf16, FileFormat::V1R4, FileEncoding::Utf16)->Apply(ParseSizes);
BENCHMARK_CAPTURE(BM_Parse, v1r4_ansi, FileFormat::V1R4, FileEncoding::Ansi)->Apply(ParseSizes);
BENCHMARK_CAPTURE(BM_Parse, wordn_utf16, FileFormat::WordN, FileEncoding::Utf16)->Apply(ParseSizes);
BENCHMARK_CAPTURE(BM_Parse, wordn_ansi, FileFormat::WordN, FileEncoding::Ansi)->Apply(ParseSizes);

BENCHMARK_CAPTURE(BM_ParseCompile, v1r4_utf16, FileFormat::V1R4, FileEncoding::Utf16)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_ParseCompile, v1r4_ansi, FileFormat::V1R4, FileEncoding::Ansi)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_ParseCompile, wordn_utf16, FileFormat::WordN, FileEncoding::Utf16)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_ParseCompile, wordn_ansi, FileFormat::WordN, FileEncoding::Ansi)
    ->Apply(CompiledSizes);

BENCHMARK_CAPTURE(BM_Compile, v1r4_forward, FileFormat::V1R4, LinkOrder::Forward)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_Compile, v1r4_backward, FileFormat::V1R4, LinkOrder::Backward)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_Compile, v1r4_scattered, FileFormat::V1R4, LinkOrder::Scattered)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_Compile, wordn_forward, FileFormat::WordN, LinkOrder::Forward)
    ->Apply(CompiledSizes);
BENCHMARK_CAPTURE(BM_Compile, wordn_backward, FileFormat::WordN, LinkOrder::Backward)
    ->Apply(CompiledSizes);

BENCHMARK_CAPTURE(BM_ResolveNodeLinks, forward, LinkOrder::Forward)->Apply(ParseSizes);
BENCHMARK_CAPTURE(BM_ResolveNodeLinks, backward, LinkOrder::Backward)->Apply(ParseSizes);
BENCHMARK_CAPTURE(BM_ResolveNodeLinks, scattered, LinkOrder::Scattered)->Apply(ParseSizes);

}  // namespace
}  // namespace koltra2::bench
