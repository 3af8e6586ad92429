// File names on Windows are UTF-16: the tool and the motion library carry them as WTF-8, which
// keeps every unit, a lone surrogate too.
#include "utf.h"

namespace koltra2::util {

std::u16string FileNameToUtf16(std::string_view name) {
    return Utf8ToUtf16(name);
}

bool FileNameFromUtf16(std::u16string_view name, std::string& out) {
    out = Utf16ToWtf8(name);
    return true;
}

std::u16string FileBeside(std::u16string_view file, std::u16string_view name) {
    const std::size_t separator = file.find_last_of(u"/\\:");
    std::u16string beside(separator == std::u16string_view::npos ? std::u16string_view()
                                                                 : file.substr(0, separator + 1));
    beside += name;
    return beside;
}

}  // namespace koltra2::util
