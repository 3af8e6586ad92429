// A format's and an encoding's words as the motion library reads them, for
// the options of dump and convert that choose one: the library names each
// once, in every spelling it takes.
#ifndef KOLTRA2_TOOLS_KOLTRA2_COMMANDS_FORMATS_H
#define KOLTRA2_TOOLS_KOLTRA2_COMMANDS_FORMATS_H

#include <optional>
#include <string_view>

namespace koltra2::cli {

// The motion::ImageFormat a word names ("POSEDEF_V1R4", "V1R4", "v1r4").
std::optional<int> FormatWord(std::string_view word);
// The motion::TextEncoding a word names ("utf16", "ansi").
std::optional<int> EncodingWord(std::string_view word);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_COMMANDS_FORMATS_H
