// The file services that both systems share, over their NewFile.
#include "files.h"

namespace koltra2::util {

bool ReadWholeFile(const std::u16string& name, std::uint64_t most, std::vector<std::uint8_t>& bytes,
                   std::string& failure) {
    InputFile input;
    if (!input.Open(name)) {
        failure = "it cannot be opened as a regular file";
        return false;
    }
    if (input.Size() > most) {
        failure = "it holds " + std::to_string(input.Size()) + " bytes, more than the " +
                  std::to_string(most) + " read of a file";
        return false;
    }
    // One byte more than its length tells a file that grew since it was opened.
    bytes.resize(static_cast<std::size_t>(input.Size()) + 1);
    bytes.resize(input.ReadAt(0, bytes.data(), bytes.size()));
    if (bytes.size() != input.Size()) {
        bytes.clear();
        failure = "it changed while it was read";
        return false;
    }
    return true;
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
