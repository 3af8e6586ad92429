// File names on POSIX are bytes: carried in UTF-16 by the library's own rule,
// so that a name of any bytes opens the same file in the tool and in the
// library.
#include <vector>

#include "platform/platform.h"
#include "utf.h"

namespace koltra2::util {

std::u16string FileNameToUtf16(std::string_view name) {
    // Each byte gives at most one unit; a zero byte would end the name, and
    // no name of the system's holds one.
    const std::string bytes(name.substr(0, name.find('\0')));
    std::vector<platform::TextUnit> units(bytes.size() + 1);
    const int made =
        platform::FileNameBytesToUtf16(bytes.c_str(), units.data(), static_cast<int>(units.size()));
    return made > 0 ? std::u16string(units.data(), static_cast<std::size_t>(made - 1))
                    : std::u16string();
}

bool FileNameFromUtf16(std::u16string_view name, std::string& out) {
    const std::u16string text(name.substr(0, name.find(u'\0')));
    // A unit gives at most three bytes, a pair of them four.
    std::vector<char> bytes(3 * text.size() + 1);
    const int made =
        platform::Utf16ToFileNameBytes(text.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    if (made == 0 || text.size() != name.size()) {
        return false;
    }
    out.assign(bytes.data(), static_cast<std::size_t>(made - 1));
    return true;
}

std::u16string FileBeside(std::u16string_view file, std::u16string_view name) {
    const std::size_t slash = file.rfind(u'/');
    std::u16string beside(slash == std::u16string_view::npos ? std::u16string_view()
                                                             : file.substr(0, slash + 1));
    beside += name;
    return beside;
}

}  // namespace koltra2::util
