// The file services that both systems share, over their NewFile.
#include "files.h"

namespace koltra2::util {

std::string ReplaceWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                             std::size_t length) {
    NewFile file;
    std::string failure;
    if (!file.CreateBeside(name, failure) || !file.Write(bytes, length, failure) ||
        !file.Finish(failure) || !file.Replace(name, failure)) {
        return failure;
    }
    return "";
}

}  // namespace koltra2::util
