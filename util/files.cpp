// The file services that both systems share, over their NewFile.
#include "files.h"

namespace koltra2::util {

WholeFile ReadWholeFile(const std::u16string& name, std::uint64_t most) {
    WholeFile file;
    InputFile input;
    file.opened = input.Open(name);
    if (!file.opened) {
        file.failure = "it cannot be opened as a regular file";
        return file;
    }
    file.size = input.Size();
    if (file.size > most) {
        file.failure = "it holds " + std::to_string(file.size) + " bytes, more than the " +
                       std::to_string(most) + " read of a file";
        return file;
    }
    // One byte more than its length tells a file that grew since it was opened.
    file.bytes.resize(static_cast<std::size_t>(file.size) + 1);
    file.bytes.resize(input.ReadAt(0, file.bytes.data(), file.bytes.size()));
    file.read = file.bytes.size() == file.size;
    if (!file.read) {
        file.bytes.clear();
        file.failure = "it changed while it was read";
    }
    return file;
}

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
