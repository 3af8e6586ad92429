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
#include "motion.h"
#include "motionfile/line_meaning.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motion {

// One read of a parse, as the writer that keeps a file's lines needs it:
// where it began, the node it made or belongs to, and what it does to what
// the lines after it read with.
struct ReadNote {
    std::uint32_t offset = 0;
    std::int64_t node = -1;  // meaning.node
    bool makesNode = false;
    bool keywords = false;        // it holds a keyword of its format
    bool acted = false;           // and the parser carried one out
    bool onlyMotionInfo = false;  // and that keyword is _MOTION_INFO alone
    bool pose = false;            // a _POSE line acted: its values depend on the axis count
    bool setsAxis = false;        // an _ENABLE_AXIS acted
    bool start = false;           // the first _STARTMOT acted on it
    std::int32_t axisBefore = 0;  // the axis count in force before the read
    std::int32_t axisAfter = 0;   // and after it
    // _MOTION_INFO: the name as stored, the layout values and the links as
    // the line gives them.
    std::u16string name;
    std::int32_t layout[4] = {};
    std::int16_t nextIndex = 0;
    std::int16_t jumpIndex = 0;
};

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
    int enabledAxes = 0;           // the most axes any pose line enables
    bool stopped = false;          // reading stopped at the node past the most an image holds
    std::uint32_t stopOffset = 0;  // the file position where reading stopped
    // Asked for before the parse: each read, as the writer keeps lines.
    bool keepReads = false;
    std::vector<ReadNote> reads;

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

// What of the named file, parsed into `parsed`, the library does not read:
// nothing (fromLine 0) when it read to the end or only blank lines follow
// where it stopped.
Unread UnreadPart(const std::u16string& fileName, const ParsedFile& parsed);
// The same of the bytes a file held.
Unread UnreadPartOfBytes(const std::vector<std::uint8_t>& bytes, const ParsedFile& parsed);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MODEL_PARSED_FILE_H
