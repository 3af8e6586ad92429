// What the page and the DOT graph both say of a node and a link, and the
// escaping each output needs for text that comes from the motion file.
#ifndef KOLTRA2_TOOLS_KOLTRA2_RENDER_DESCRIBE_H
#define KOLTRA2_TOOLS_KOLTRA2_RENDER_DESCRIBE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render.h"

namespace koltra2::render {

// Text for HTML content and attribute values alike; the code points a page
// may not hold (system::DocumentText) become U+FFFD.
std::string EscapeHtml(std::string_view text);
// Text for a double-quoted DOT string: quotes and backslashes escaped, so
// that none of DOT's own escapes (\n, \N, ...) comes from the file; C0
// control characters become spaces, other controls and noncharacters U+FFFD.
std::string EscapeDot(std::string_view text);
// At most `limit` characters (code points) of UTF-8 text, an ellipsis ending
// what was cut.
std::string Shorten(std::string_view text, std::size_t limit);

// "0x0C00".
std::string Hex4(std::uint16_t value);
// Seconds as short as they read: "0.4", "12.25".
std::string SecondsText(double seconds);
// An axis's value as the profile reads it, "12.5 deg"; empty where the
// profile gives the axis no unit (or there is no profile).
std::string UnitText(const motion::AxisProfile* profile, std::size_t axis, std::uint16_t value);

// "3 _POSE": the position and the file's keyword.
std::string NodeHeading(const MotionView& view, int position);
// The node's payload in a few words: "time 40", "time 300, the board's time
// byte 44", "10, 2, 3"; empty for a start or end node.
std::string NodeDetail(const Motion::Node& node);
// Where the node came from, when the library put it there: "the start node
// the library adds", ...; empty for a node in its own place.
std::string OriginNote(const Motion::Node& node);
// Everything about the node, one fact a line, findings last, for hovering.
std::string NodeDescription(const MotionView& view, int position);

// "next", "loop", "condition".
std::string LinkWord(LinkKind kind);
// "node 5 → node 2 (loop, jumpIndex 2)", "nextIndex 12 of node 3 names no node".
std::string LinkDescription(const ModelLink& link, const MotionView& view);

// "warning" or "error".
std::string SeverityWord(Severity severity);

}  // namespace koltra2::render

#endif  // KOLTRA2_TOOLS_KOLTRA2_RENDER_DESCRIBE_H
