// What the model's reading, its writer and its checks share inside the
// motion library: a model made from a parse, a model made into the list of
// records the library's compilers take, the rules a model must keep to be
// put into a file of its format, and the comparison of a model with what the
// library reads of a file.
#ifndef KOLTRA2_MOTION_MODEL_MOTION_INTERNAL_H
#define KOLTRA2_MOTION_MODEL_MOTION_INTERNAL_H

#include <cstdint>
#include <string>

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

// The rules of the motion's own format that the writer keeps: kinds, links,
// ranges, axes and names. The encoding is not looked at.
Refusal CheckFormatRules(const Motion& motion);

// Where `read`, what the library read of a written file, differs from
// `model` in anything the library's list holds (provenance aside); no
// refusal when the two agree.
Refusal CompareWithReading(const Motion& model, const Motion& read);

// Parses the named file as a load does and makes the model of what the
// library read: false, with the reason in `failure`, when it gives no list.
bool ReadBack(const std::u16string& fileName, Motion& read, std::string& failure);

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
