// The two motion-file parsers. Each reads an open motion file from its second
// line until ReadMotionLine returns 0, builds the node list, and leaves the
// file open. Out-parameters may be null.
//
// Reading also stops after the line that makes node MAX_MOTION_NODES + 1:
// no image holds that many, and a parser only ever adds nodes, so such a
// list is refused whatever the rest of the file says. The list then ends
// with that node, and the count (default start node included) is the
// count of that list, not of the file.
#ifndef KOLTRA2_MOTIONFILE_PARSERS_H
#define KOLTRA2_MOTIONFILE_PARSERS_H

#include <string_view>

#include "motionfile/motion_file.h"
#include "motionfile/motion_graph.h"

namespace koltra2::motionfile {

// The keywords of a motion file. A line is searched for each anywhere in it,
// inside a field or not, and every keyword found acts. Keywords are text
// (compared by their units, never by where they lie), each view standing on a
// zero-terminated literal.
inline constexpr std::u16string_view KEYWORD_ENABLE_AXIS = u"_ENABLE_AXIS:";
inline constexpr std::u16string_view KEYWORD_MOTION_INFO = u"_MOTION_INFO:";
inline constexpr std::u16string_view KEYWORD_MIF = u"_MIF:";
inline constexpr std::u16string_view KEYWORD_VARCON = u"_VARCON:";
inline constexpr std::u16string_view KEYWORD_VARVAR = u"_VARVAR:";
inline constexpr std::u16string_view KEYWORD_OLDLOOP = u"_OLDLOOP:";
inline constexpr std::u16string_view KEYWORD_ENDMOT = u"_ENDMOT:";
inline constexpr std::u16string_view KEYWORD_STARTMOT = u"_STARTMOT:";
inline constexpr std::u16string_view KEYWORD_POSE = u"_POSE:";

// The keywords of POSEDEF_V1R4 files, in the order the parser tests them;
// POSEDEF_WORD_N files know only _ENABLE_AXIS and _POSE.
inline constexpr std::u16string_view V1R4_KEYWORDS[] = {
    KEYWORD_ENABLE_AXIS, KEYWORD_MOTION_INFO, KEYWORD_MIF,      KEYWORD_VARCON, KEYWORD_VARVAR,
    KEYWORD_OLDLOOP,     KEYWORD_ENDMOT,      KEYWORD_STARTMOT, KEYWORD_POSE};
inline constexpr std::u16string_view WORD_N_KEYWORDS[] = {KEYWORD_ENABLE_AXIS, KEYWORD_POSE};

// The most axis values a pose line gives: an _ENABLE_AXIS field above it is
// taken as the most. A POSEDEF_WORD_N pose gives one fewer than a node holds,
// so its last axis stays 0.
inline constexpr int V1R4_MAX_AXES = AXIS_COUNT;
inline constexpr int WORD_N_MAX_AXES = AXIS_COUNT - 1;
// The axis count an _ENABLE_AXIS line's number gives, in each format: the
// number itself up to the most (which a number of 62 or more gives).
std::int32_t V1R4AxisCount(std::int32_t field);
std::int32_t WordNAxisCount(std::int32_t field);

// A V1R4 flag string sets bits 0 to FLAG_CHARACTERS - 1 of a pose's flags,
// one character each; bits 30 and 31 are never changed.
inline constexpr int FLAG_CHARACTERS = 30;

// POSEDEF_V1R4: a node per _MOTION_INFO line, its kind and payload from the
// lines after it. Links are resolved on the file's positions, then the list
// is given a start node at its head: a default one in front when the file has
// no _STARTMOT line for a node, or the contents of the first start node
// exchanged with the head's. Stores the head, the record of the last
// _MOTION_INFO line (null when there is none), the current node (the same
// record) and the node count, default start node included. Returns 1, or 0
// when a node record could not be allocated: what was built is freed and
// the outs receive null and 0.
int ParseMotionFileV1R4(MotionNode** head, MotionNode** last, MotionNode** current, int* count,
                        MotionFile file);

// POSEDEF_WORD_N: a Pose node per _POSE line, links left as positions.
// Stores the head, the tail, the first node (the head again), the count and
// 0. Returns 1, or 0 on a failed allocation as above.
int ParseMotionFileWordN(MotionNode** head, MotionNode** last, MotionNode** first, int* count,
                         int* zero, MotionFile file);

}  // namespace koltra2::motionfile

#endif  // KOLTRA2_MOTIONFILE_PARSERS_H
