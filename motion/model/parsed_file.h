// A motion file parsed as a load parses it, with what the parser's observer
// told of each line placed on the file's physical lines: the list the
// library builds, the line that makes each of the file's nodes, the node each
// line belongs to, the axes each pose enables, and where the parser put the
// start node. The page, the graph, the plot and the listing take their nodes
// and lines from here; none of them decides what a line means.
#ifndef KOLTRA2_MOTION_MODEL_PARSED_FILE_H
#define KOLTRA2_MOTION_MODEL_PARSED_FILE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compile/motion_file_compile.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motion {

struct ParsedFile {
    // What the parse gave: KOLTRA2_OK, KOLTRA2_ERR_FILE (the file cannot be
    // opened) or KOLTRA2_ERR_FORMAT (no known format, or memory for a node
    // could not be obtained).
    int result = 0;
    compile::MotionFormat format = compile::MotionFormat::None;
    bool outOfMemory = false;  // a node record could not be obtained
    bool utf16 = false;        // UTF-16LE, or 8-bit text in the system's code page
    bool parsed = false;       // the parser finished: a known format, and memory for every node
    motionfile::MotionNode* head = nullptr;  // the list, freed with this
    // By the node's place in the file: the physical line that makes it, and
    // the most axes its pose lines enable (0 when no _POSE line reached it).
    std::vector<std::int64_t> nodeLines;
    std::vector<int> nodeAxes;
    // By the node's place in the file, for each axis the item of the last
    // pose line that stored its value, as the line holds it; empty where no
    // item did.
    std::vector<std::vector<std::u16string>> nodeAxisText;
    // Each physical line that belongs to a node, to that node's place in the
    // file; a line several reads long belongs where its first read does.
    std::map<std::int64_t, std::int64_t> nodeOfLine;
    motionfile::StartPlacement placement;
    int enabledAxes = 0;   // the most axes any pose line enables
    bool stopped = false;  // reading stopped at the node past the most an image holds

    ParsedFile() = default;
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;
    ~ParsedFile() { motionfile::FreeMotionNodes(head); }

    // For each node of the list, node 0 first, the axes its pose enables: 0
    // for a node that is no pose. Empty when the parser did not finish, or
    // stopped reading: no image holds that list.
    std::vector<int> ListAxes() const;
};

// Opens the named file, reads its format line and hands the rest to the
// parser of that format, as a load does.
void ParseFile(const std::u16string& fileName, ParsedFile& out);
// The same of the bytes a file held, which outlast the parse; its result
// is KOLTRA2_OK or KOLTRA2_ERR_FORMAT.
void ParseBytes(const std::vector<std::uint8_t>& bytes, ParsedFile& out);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MODEL_PARSED_FILE_H
