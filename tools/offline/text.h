// UTF-16, the library's text, as UTF-8, the tools' text. The tools' one copy
// of these belongs with the other helpers the tools share; until then it
// lives here.
#ifndef KOLTRA2_TOOLS_OFFLINE_TEXT_H
#define KOLTRA2_TOOLS_OFFLINE_TEXT_H

#include <string>
#include <string_view>

namespace koltra2::offline {

// For messages: an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// For file names, which must name exactly what they say: false, with `out`
// unspecified, when a surrogate is unpaired.
bool ToUtf8Exactly(std::u16string_view text, std::string& out);

}  // namespace koltra2::offline

#endif  // KOLTRA2_TOOLS_OFFLINE_TEXT_H
