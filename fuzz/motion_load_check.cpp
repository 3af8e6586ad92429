// The property of loading (CheckMotionLoad): a file loaded onto the
// simulated board against its offline compile, and each parser's list
// against the reference parsers. The checks deliberately restate the
// board's facts (the image's place, the chunk size, the pose words), so that
// a fault in the library's constants shows as a broken property instead of
// being shared by the check; images are read by the independent decoder.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "check_support.h"
#include "compile/compilers.h"
#include "compile/motion_file_compile.h"
#include "fuzz_checks.h"
#include "image_decoder.h"
#include "motionfile/motion_file.h"
#include "motionfile/parsers.h"
#include "reference_parsers.h"
#include "support/sdk_text.h"
#include "support/test_clock.h"
#include "zqlib.h"
#include "zqsim.h"

namespace koltra2::fuzz {
namespace {

using compile::CompileError;
using motionfile::MotionNode;
using motionfile::NodeKind;

// The compilers, the decoder and the simulated board are all given this one address, so an image
// built for any other place fails either in decoding or in the comparison with board memory.
constexpr std::uint32_t MOTION_IMAGE_BASE = 0x201A00;
constexpr std::size_t MOTION_CHUNK_SIZE = 250;
constexpr int TIME_SCALE = 100;
// These two counts go to the compiler and to the decoder alike. An image must be decoded with the
// count of the format it was compiled for.
constexpr int V1R4_POSE_WORDS = 64;
constexpr int WORD_N_POSE_WORDS = 62;
// Board memory a load may reach: the largest image of 256 nodes, rounded up
// to whole chunks, with room to spare.
constexpr std::size_t MOTION_AREA_BYTES = 40 * 1024;

// The board as a fuzz input finds it: strict, the motion area zero in board
// memory and in the mirror, no trace, no pauses. Only the first input pays
// for resetting the whole board.
void PrepareBoard() {
    // A function-local static is initialised on the first call only, so strict mode is set once
    // and stays on. State that must not carry over from one input to the next has to be cleared by
    // the statements below.
    static const bool reset = [] {
        zqsimReset();
        zqsimSetStrict(1);
        return true;
    }();
    (void)reset;
    // The zeros cover the same span that CheckLoad reads back. That is what lets it take any
    // nonzero byte after a refused file as written by that load.
    static const std::vector<std::uint8_t> zeros(MOTION_AREA_BYTES, 0);
    zqsimWriteBoard(MOTION_IMAGE_BASE, zeros.data(), zeros.size());
    std::fill(zqMemory + MOTION_IMAGE_BASE, zqMemory + MOTION_IMAGE_BASE + MOTION_AREA_BYTES, 0);
    // CheckLoad counts trace lines and pauses from the start, so leftovers of the previous input
    // would be charged to this one.
    zqsimClearTrace();
    testing::ClearPauses();
}

// Copies the trace into strings of its own, so the counts and searches in CheckLoad work on a
// fixed snapshot whatever is asked of the simulator afterwards.
std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < zqsimTraceCount(); ++i) {
        lines.emplace_back(zqsimTraceLine(i));
    }
    return lines;
}

// Searching backwards from position 0 can match only at the very start of a line. The callers keep
// the opening bracket in the prefix, so a longer function name is not counted by mistake.
int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0;
    }));
}

std::string CheckImage(const std::uint8_t* image, std::int32_t length, int poseWords,
                       const char* what) {
    // The range is checked before the decoder runs, because a negative length would turn into a
    // huge one in the cast to size_t below.
    if (length < 1 || length > compile::MOTION_IMAGE_CAPACITY) {
        return Describe((std::string(what) + ": image length").c_str(), length, 1);
    }
    const decoder::DecodedImage decoded =
        decoder::DecodeImage(image, static_cast<std::size_t>(length), MOTION_IMAGE_BASE, poseWords);
    // Only the first problem is reported; the later ones are often just its consequences.
    if (!decoded.problems.empty()) {
        return std::string(what) + ": unsound image: " + decoded.problems.front();
    }
    return {};
}

// The list a parser hands over: a chain from the head along listNext with
// prev pointing back, `count` records, and every next and jump null or a
// record of the list. `tail` receives the last record.
std::string CheckList(const MotionNode* head, int count, const MotionNode*& tail,
                      const char* what) {
    // The set serves twice: a failed insert ends the walk on a repeated node, and the finished set
    // is what next and jump are looked up in.
    std::set<const MotionNode*> records;
    tail = nullptr;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
        // During the walk tail is the node before this one, so the head must have a null prev. For
        // an empty list tail stays null and the count must be 0.
        if (node->prev != tail || !records.insert(node).second) {
            return std::string(what) + ": the list's prev and listNext do not agree";
        }
        tail = node;
    }
    if (static_cast<int>(records.size()) != count) {
        return Describe((std::string(what) + ": node count").c_str(), count,
                        static_cast<long long>(records.size()));
    }
    // This needs a second pass, since next and jump may point forward to nodes the first walk had
    // not reached yet.
    for (const MotionNode* node : records) {
        if ((node->next != nullptr && records.count(node->next) == 0) ||
            (node->jump != nullptr && records.count(node->jump) == 0)) {
            return std::string(what) + ": a link leads out of the list";
        }
    }
    return {};
}

// What the WORD_N compiler accepts: every nextIndex -1, the node's own
// position + 1 or a position of the list; every jumpIndex -1 or a position.
struct WordNIndices {
    // Both flags gather over the whole list, because a list may have both faults and the compiler
    // may then name either one.
    bool badNext = false;
    bool badJump = false;
};

WordNIndices CheckWordNIndices(const MotionNode* head, int count) {
    WordNIndices found;
    int position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        const int next = node->nextIndex;
        const int jump = node->jumpIndex;
        // The position + 1 exception matters at the last node. With count 3 and position 2, a next
        // of 3 is accepted although no node has that position, while 4 or -2 is bad. A jump of 3
        // has no such exception and is bad.
        found.badNext =
            found.badNext || (next != -1 && next != position + 1 && (next < 0 || next >= count));
        found.badJump = found.badJump || (jump != -1 && (jump < 0 || jump >= count));
    }
    return found;
}

// Both compilers on one parsed list: each gives a sound image, or refuses
// the list exactly when the list is one it cannot describe, and says why.
std::string CheckCompilers(const MotionNode* head, int count, const char* parsed) {
    const bool tooMany = count > compile::MAX_COMPILED_NODES;
    const WordNIndices indices = CheckWordNIndices(head, count);
    // Each list goes through both compilers, whichever parser made it, so a compiler also meets
    // lists from the other format.
    for (const bool v1r4 : {true, false}) {
        const std::string what =
            std::string(parsed) + (v1r4 ? " list, V1R4 compiler" : " list, WORD_N compiler");
        // Both outputs start with values that no accepted outcome has. A refusal must set the
        // length to 0 and name a fitting reason, and a success must set the error to None, so an
        // output left untouched shows as a failure.
        std::int32_t length = -1;
        CompileError error = CompileError::OutOfMemory;
        std::uint8_t* image =
            v1r4 ? compile::CompileMotionV1R4(MOTION_IMAGE_BASE, &length, head, V1R4_POSE_WORDS,
                                              TIME_SCALE, &error)
                 : compile::CompileMotionWordN(MOTION_IMAGE_BASE, &length, head, WORD_N_POSE_WORDS,
                                               TIME_SCALE, &error);
        // Bad indices excuse a refusal by the WORD_N compiler alone. The V1R4 compiler may refuse
        // a list only for its number of nodes.
        const bool refusable = tooMany || (!v1r4 && (indices.badNext || indices.badJump));
        bool rightReason = error == CompileError::TooManyNodes;
        // With too many nodes, TooManyNodes is the one right reason, even if indices are bad as
        // well. Otherwise that reason is wrong, and the error must name an index fault the list
        // really has.
        if (!tooMany) {
            rightReason = (error == CompileError::BadNextIndex && indices.badNext) ||
                          (error == CompileError::BadJumpIndex && indices.badJump);
        }
        std::string failure;
        if (image == nullptr && (!refusable || !rightReason || length != 0)) {
            failure = what + ": refused for a reason the list does not show";
        } else if (image != nullptr && refusable) {
            failure = what + ": compiled a list it cannot describe";
        } else if (image != nullptr && error != CompileError::None) {
            failure = what + ": an image and an error";
        } else if (image != nullptr) {
            failure =
                CheckImage(image, length, v1r4 ? V1R4_POSE_WORDS : WORD_N_POSE_WORDS, what.c_str());
        }
        // The image is released after CheckImage has read it and before either way out of the loop
        // body. After a refusal the pointer passed here is null.
        compile::FreeMotionImage(image);
        if (!failure.empty()) {
            return failure;
        }
    }
    return {};
}

// Walks the list and the expected poses in step. A surplus node is reported as soon as it is
// reached, and missing ones show at the end, when position is still short of the expected size.
std::string CompareWordN(const MotionNode* head, const std::vector<MotionNode>& expected) {
    std::size_t position = 0;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext, ++position) {
        const std::string at = "WORD_N parser: node " + std::to_string(position);
        if (position >= expected.size()) {
            return at + " is one the file does not make";
        }
        const MotionNode& want = expected[position];
        // A WORD_N list links its nodes by number alone, so the pointers next and jump must be
        // null, and the name, flags and layout must be empty.
        if (node->kind != NodeKind::Pose || node->name[0] != 0 || node->flags != 0 ||
            node->next != nullptr || node->jump != nullptr ||
            std::any_of(std::begin(node->layout), std::end(node->layout),
                        [](std::int32_t value) { return value != 0; })) {
            return at + " carries more than a pose";
        }
        if (node->poseTime != want.poseTime ||
            !std::equal(std::begin(node->axisValues), std::end(node->axisValues),
                        std::begin(want.axisValues))) {
            return at + ": pose differs from the file";
        }
        if (node->nextIndex != want.nextIndex || node->jumpIndex != want.jumpIndex) {
            return at + ": links differ from the file";
        }
    }
    return position == expected.size() ? std::string() : "WORD_N parser: nodes missing";
}

std::string CompareV1R4(const MotionNode* head, const std::vector<ReferenceRecord>& expected) {
    std::vector<const MotionNode*> records;
    for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
        records.push_back(node);
    }
    // Equal sizes are settled first, since the loop below uses one index for both vectors.
    if (records.size() != expected.size()) {
        return Describe("V1R4 parser: node count", static_cast<long long>(records.size()),
                        static_cast<long long>(expected.size()));
    }
    // The reference gives links as positions, so pointers are turned into positions to compare
    // them: null becomes -1 and the third record becomes 2. CheckList has already ruled out
    // pointers to nodes outside the list.
    auto position = [&](const MotionNode* node) {
        const auto found = std::find(records.begin(), records.end(), node);
        return node == nullptr ? -1 : static_cast<int>(found - records.begin());
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MotionNode& got = *records[i];
        const MotionNode& want = expected[i].node;
        const std::string at = "V1R4 parser: node " + std::to_string(i);
        if (got.kind != want.kind) {
            return Describe((at + ": kind").c_str(), static_cast<int>(got.kind),
                            static_cast<int>(want.kind));
        }
        // Building strings from the two arrays compares the names up to their first zero unit, so
        // whatever lies behind the terminator does not count.
        if (std::u16string(got.name) != std::u16string(want.name)) {
            return at + ": name differs from the file";
        }
        if (!std::equal(std::begin(got.layout), std::end(got.layout), std::begin(want.layout))) {
            return at + ": layout differs from the file";
        }
        if (got.nextIndex != want.nextIndex || got.jumpIndex != want.jumpIndex ||
            position(got.next) != expected[i].next || position(got.jump) != expected[i].jump) {
            return at + ": links differ from the file";
        }
        if (got.poseTime != want.poseTime || got.flags != want.flags ||
            !std::equal(std::begin(got.axisValues), std::end(got.axisValues),
                        std::begin(want.axisValues))) {
            return at + ": pose differs from the file";
        }
        // These fields are compared for every kind of node, so a parser must also leave them as
        // the reference has them on nodes that are not steps.
        if (got.operation != want.operation || got.leftVar != want.leftVar ||
            got.rightVar != want.rightVar || got.rightConst != want.rightConst ||
            got.mifArg1 != want.mifArg1 || got.mifArg2 != want.mifArg2 ||
            got.mifArg3 != want.mifArg3) {
            return at + ": step fields differ from the file";
        }
    }
    return {};
}

// Each parser on the file from its second line, whatever its first line
// names, checked against what the lines make, and both compilers on each list.
std::string CheckEveryParse(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::u16string> lines = ParserLines(data, size);
    for (const bool v1r4 : {true, false}) {
        const char* what = v1r4 ? "V1R4 parser" : "WORD_N parser";
        motionfile::MotionFile file = motionfile::OpenMotionFile(TempName().c_str(), u"r");
        if (file == nullptr) {
            return "OpenMotionFile failed on " + TempPath();
        }
        TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
        // The text read here is not used. The call is made to move the file position past the
        // first line, which is where the parsers start.
        motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
        MotionNode* head = nullptr;
        MotionNode* last = nullptr;
        MotionNode* other = nullptr;
        // A count of -1 can match no list and zero must come back as 0, so an output the parser
        // never writes is noticed.
        int count = -1;
        int zero = -1;
        const int parsed =
            v1r4 ? motionfile::ParseMotionFileV1R4(&head, &last, &other, &count, file)
                 : motionfile::ParseMotionFileWordN(&head, &last, &other, &count, &zero, file);
        motionfile::CloseMotionFile(file);

        // Each later check runs only while failure is empty. The first fault is the one reported,
        // and every path from here reaches the release of the list.
        std::string failure;
        if (parsed != 1) {
            failure = std::string(what) + " failed";
        } else if (!v1r4 && (other != head || zero != 0)) {
            failure = std::string(what) + ": first or zero out is wrong";
        }
        const MotionNode* tail = nullptr;
        if (failure.empty()) {
            failure = CheckList(head, count, tail, what);
        }
        // The V1R4 last out is the node of the last _MOTION_INFO line, which
        // is the tail unless the file has none.
        if (failure.empty() && last != tail && (!v1r4 || last != nullptr)) {
            // A null last out is accepted from the V1R4 parser alone. For WORD_N it must equal the
            // tail, which is null only when the list is empty.
            failure = std::string(what) + ": the last out is not the tail";
        }
        if (failure.empty() && v1r4) {
            // At most one start node, and that one at the head.
            for (const MotionNode* node = head; node != nullptr; node = node->listNext) {
                if (node != head && node->kind == NodeKind::StartMot) {
                    failure = std::string(what) + ": a start node that is not the head";
                }
            }
        }
        std::vector<ReferenceRecord> records;
        // When the reference parser returns false there is no comparison, but the list still has
        // to pass the structure checks above and the compilers below.
        if (failure.empty() && v1r4 && ReferenceV1R4(lines, records)) {
            failure = CompareV1R4(head, records);
        }
        std::vector<MotionNode> poses;
        if (failure.empty() && !v1r4 && ReferenceWordN(lines, poses)) {
            failure = CompareWordN(head, poses);
        }
        // The compilers get only a list that passed CheckList, because walking it relies on a
        // chain that ends and a count that is true.
        if (failure.empty()) {
            failure = CheckCompilers(head, count, v1r4 ? "V1R4" : "WORD_N");
        }
        motionfile::FreeMotionNodes(head);
        if (!failure.empty()) {
            return failure;
        }
    }
    return {};
}

// KOLTRA2_LoadMotion against the offline compile of the same file.
std::string CheckLoad(int compiled, const compile::CompiledMotion& offline) {
    // The simulator is reset once per process, so the number of violations is compared with its
    // value before this load, not with zero.
    const int violations = zqsimViolations();
    const int loaded = KOLTRA2_LoadMotion(testing::SdkText(TempName()));
    const std::vector<std::string> trace = TraceLines();
    if (loaded != compiled) {
        return Describe("KOLTRA2_LoadMotion and the offline compile disagree", loaded, compiled);
    }
    if (zqsimViolations() != violations || zqsimLinkOpen() != 0) {
        return "the load broke the order of the link or left it open";
    }
    std::vector<std::uint8_t> board(MOTION_AREA_BYTES);
    zqsimReadBoard(MOTION_IMAGE_BASE, board.data(), board.size());
    if (compiled != KOLTRA2_OK) {
        // Only the status request went to the board.
        if (Count(trace, "zqOpen(") != 1 || Count(trace, "zqWriteExec(") != 1 || trace.empty() ||
            trace.back() != "zqClose()" || !testing::RecordedPauses().empty()) {
            return "a refused file sent more than the status request";
        }
        if (std::any_of(board.begin(), board.end(), [](std::uint8_t b) { return b != 0; })) {
            return "a refused file changed the motion area";
        }
        return {};
    }
    const auto length = static_cast<std::size_t>(offline.length);
    // Rounds up to whole chunks: 500 bytes give 749 / 250 = 2, and 501 bytes give 750 / 250 = 3.
    const int chunks = static_cast<int>((length + MOTION_CHUNK_SIZE - 1) / MOTION_CHUNK_SIZE);
    // After the status link, one link of one 250-byte transfer per chunk.
    if (Count(trace, "zqOpen(") != 2 || Count(trace, "zqWriteExec() -> 1") != chunks + 1) {
        // For an image of 600 bytes this asks for two opens and four transfers that return 1: the
        // status request and three chunks.
        return "the load's links and transfers are not the status and one per chunk";
    }
    // The load's own link is found as the first repeat of the opening trace line. Without a
    // repeat, own is the end of the trace, no pushes are collected, and the chunk count below
    // fails.
    const auto own = std::find(trace.begin() + 1, trace.end(), trace.front());
    std::vector<std::string> pushes;
    std::copy_if(own, trace.end(), std::back_inserter(pushes),
                 [](const std::string& line) { return line.rfind("zqWritePush(", 0) == 0; });
    for (std::size_t k = 0; k < pushes.size(); ++k) {
        char expected[48];
        // For k = 2 the expected text is zqWritePush(0x201BF4, 250), the base plus 500 bytes. The
        // size is 250 for the last chunk too, even when the image ends inside it.
        std::snprintf(expected, sizeof expected, "zqWritePush(0x%X, 250)",
                      MOTION_IMAGE_BASE + static_cast<std::uint32_t>(k * MOTION_CHUNK_SIZE));
        if (pushes[k].rfind(expected, 0) != 0) {
            return "chunk " + std::to_string(k) +
                   " is not 250 bytes at its place: " + pushes[k].substr(0, 40);
        }
    }
    if (pushes.size() != static_cast<std::size_t>(chunks)) {
        return Describe("chunks sent", static_cast<long long>(pushes.size()), chunks);
    }
    if (testing::RecordedPauses() !=
        std::vector<std::uint32_t>(static_cast<std::size_t>(chunks), 80)) {
        return "the load's pauses are not 80 ms after each chunk";
    }
    // The length is tested first so that the comparison cannot run past the end of board. Bytes
    // after the image, which the last chunk may fill, are not compared.
    if (length > board.size() ||
        !std::equal(offline.image, offline.image + length, board.begin())) {
        return "board memory after the load is not the image";
    }
    return {};
}

}  // namespace

std::string CheckMotionLoad(const std::uint8_t* data, std::size_t size) {
    PrepareBoard();
    if (!WriteTempFile(data, size)) {
        return "cannot write " + TempPath();
    }
    compile::CompiledMotion offline;
    const int compiled = compile::CompileMotionFile(TempName().c_str(), offline);
    std::string failure;
    const compile::MotionFormat format = ReferenceFormat(data, size);
    // The format is checked before anything else, since it decides which pose word count the image
    // is decoded with. A file that names no format must also be refused with the format error.
    if (offline.format != format ||
        (format == compile::MotionFormat::None && compiled != KOLTRA2_ERR_FORMAT)) {
        failure = Describe("the format the first line names", static_cast<int>(offline.format),
                           static_cast<int>(format));
    } else if (compiled == KOLTRA2_OK) {
        failure = CheckImage(
            offline.image, offline.length,
            offline.format == compile::MotionFormat::V1R4 ? V1R4_POSE_WORDS : WORD_N_POSE_WORDS,
            "offline compile");
    } else if (compiled != KOLTRA2_ERR_FORMAT || offline.image != nullptr ||
               offline.nodes != nullptr) {
        // The file was written just above, so a missing file is no excuse: a refusal must carry
        // the format error and leave both image and nodes null.
        failure = Describe("offline compile of a file that exists", compiled, KOLTRA2_ERR_FORMAT);
    }
    // CheckLoad relies on the checks above: after a success it takes the length as at least 1, and
    // it compares board memory with the offline image, which must therefore still be held.
    if (failure.empty()) {
        failure = CheckLoad(compiled, offline);
    }
    if (compiled == KOLTRA2_OK) {
        compile::ReleaseCompiledMotion(offline);
    }
    if (failure.empty()) {
        // This opens the same temporary file again and parses it afresh, so it needs nothing from
        // the offline result released above.
        failure = CheckEveryParse(data, size);
    }
    return failure;
}

}  // namespace koltra2::fuzz
