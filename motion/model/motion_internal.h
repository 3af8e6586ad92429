// What the model's reading, its writer and its checks share inside the
// motion library: a model made from a parse, a model made into the list of
// records the library's compilers take, the rules a model must keep to be
// put into a file of its format, and the comparison of a model with what the
// library reads of a file.
#ifndef KOLTRA2_MOTION_MODEL_MOTION_INTERNAL_H
#define KOLTRA2_MOTION_MODEL_MOTION_INTERNAL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compile/motion_file_compile.h"
#include "motion.h"
#include "motionfile/motion_graph.h"
#include "parsed_file.h"

namespace koltra2::motion {

// The library's format and ours.
ImageFormat FromLibraryFormat(compile::MotionFormat format);
compile::MotionFormat ToLibraryFormat(ImageFormat format);

// The format, encoding, axes and nodes of a parse, in list order, each node
// with where it came from. Findings, verdict and the file's name are not set.
void MotionFromParse(const ParsedFile& parsed, Motion& motion);

// A list of records, freed with this.
class OwnedList {
  public:
    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() { motionfile::FreeMotionNodes(head); }
    motionfile::MotionNode* head = nullptr;
};

// The records the library would make of the file the writer makes of the
// motion: links as the writer writes them (a V1R4 node's nextIndex and
// jumpIndex are the positions of its next and jump). False, with the
// refusal, for a motion that breaks its format's rules.
bool BuildNodeList(const Motion& motion, OwnedList& list, Refusal& refusal);

// The numbers a node's canonical lines carry where its file puts it: its
// links (-1 for none; POSEDEF_WORD_N's nextIndex and jumpIndex as they are),
// its layout values, and whether its lines turn the start mark (the first
// node of a POSEDEF_V1R4 motion without a start node).
struct NodeNumbers {
    std::int64_t next = -1;
    std::int64_t jump = -1;
    std::array<std::int64_t, 4> layout = {};
    bool turnsStart = false;
};
// A node's lines as the canonical writer writes them, unencoded and without
// their ends: POSEDEF_V1R4's _MOTION_INFO line and its kind lines (a turned
// start's _STARTMOT first); POSEDEF_WORD_N's _POSE line alone, in `kind`.
// `axes` is the axis count its pose line needs in force; 0 for none.
struct NodeText {
    std::u16string info;
    std::vector<std::u16string> kind;
    std::int64_t axes = 0;
};
NodeText CanonicalNode(const Motion& motion, std::size_t k, const NodeNumbers& numbers);
// "_ENABLE_AXIS:[N]".
std::u16string AxisLine(std::int64_t count);

// The rules of the motion's own format that the writer keeps: kinds, links,
// ranges, axes and names. The encoding is not looked at.
Refusal CheckFormatRules(const Motion& motion);

// Where `read`, what the library read of a written file, differs from
// `model` in anything the library's list holds (provenance aside); no
// refusal when the two agree.
Refusal CompareWithReading(const Motion& model, const Motion& read);
// Every node of `model` that `read` holds otherwise, or does not hold.
std::vector<std::int64_t> DifferingNodes(const Motion& model, const Motion& read);
// The kind and the fields of it (not the name, layout or links) of two nodes
// agree.
bool SameKindAndFields(const Motion::Node& a, const Motion::Node& b, bool wordN);

// "lines 41 to 60 of FILE (20 lines of text, ...): the library's reading
// stops at line 40, which is empty"; empty for nothing unread.
std::string UnreadText(const Unread& unread, const std::string& file);

// Reads the named file once, `length` bytes as it was written, parses its
// bytes as a load parses a file and makes the model of what the library
// read: false, with the reason in `failure`, when it gives no list.
bool ReadBack(const std::u16string& fileName, std::uint64_t length, Motion& read,
              std::string& failure);
// The same of bytes in memory, a text not yet written.
bool ReadBackBytes(const std::vector<std::uint8_t>& bytes, Motion& read, std::string& failure);

// A node from its JSON, as a node of the model's "nodes" in `format`:
// false, with the reason naming the field ("node.poseTime: ..."), when it
// is none.
bool NodeFromJson(std::string_view json, ImageFormat format, Motion::Node& node,
                  std::string& error);

// FNV-1a, 64 bits, of `length` bytes, going on from `digest` (the empty
// text's for a first block).
inline constexpr std::uint64_t EMPTY_DIGEST = 0xcbf29ce484222325u;
std::uint64_t Digest(const std::uint8_t* bytes, std::size_t length,
                     std::uint64_t digest = EMPTY_DIGEST);

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_MODEL_MOTION_INTERNAL_H
