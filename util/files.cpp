// The file services that both systems share, over their InputFile and
// NewFile.
#include "files.h"

namespace koltra2::util {

namespace {

constexpr std::u16string_view NEW_FILE_MARK = u".koltra2-";
constexpr std::u16string_view NEW_FILE_END = u".tmp";

// Digits are taken from the lowest up and each put in front; the loop runs once before its test,
// so 0 gives "0" and not an empty string.
std::u16string Digits(std::uint64_t value) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// The whole of an opened file, as ReadWholeFile gives it.
WholeFile ReadOpened(InputFile& input, bool opened, std::uint64_t most) {
    WholeFile file;
    file.opened = opened;
    if (!file.opened) {
        file.failure = "it cannot be opened as a regular file";
        return file;
    }
    file.size = input.Size();
    // Checked before the buffer is sized, so a file over the limit costs neither memory nor a
    // read.
    if (file.size > most) {
        file.failure = "it holds " + std::to_string(file.size) + " bytes, more than the " +
                       std::to_string(most) + " read of a file";
        return file;
    }
    // One byte more than its length tells a file that grew since it was opened.
    file.bytes.resize(static_cast<std::size_t>(file.size) + 1);
    // Cut to what was really read: for a file of 10 bytes the buffer has 11, and only a count of
    // exactly 10 passes below; 11 means it grew, 9 that it shrank or a read failed.
    file.bytes.resize(input.ReadAt(0, file.bytes.data(), file.bytes.size()));
    file.read = file.bytes.size() == file.size;
    if (!file.read) {
        file.bytes.clear();
        file.failure = "it changed while it was read";
    }
    return file;
}

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      temporary_(other.temporary_),
      way_(std::move(other.way_)) {
    // The handle, the duty to remove a temporary folder and the held way now belong to this object
    // alone; left in both, they would be released twice.
    other.handle_ = CLOSED;
    other.temporary_ = false;
    other.way_.clear();
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // What this object held is released before its fields are overwritten. Moving a folder
        // onto itself would close the very handle to be kept, hence the test above.
        Close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        temporary_ = other.temporary_;
        way_ = std::move(other.way_);
        other.handle_ = CLOSED;
        other.temporary_ = false;
        other.way_.clear();
    }
    return *this;
}

WholeFile ReadWholeFile(const std::u16string& name, std::uint64_t most) {
    InputFile input;
    const bool opened = input.Open(name);
    return ReadOpened(input, opened, most);
}

WholeFile ReadWholeFile(const Folder& folder, const std::u16string& name, std::uint64_t most) {
    InputFile input;
    const bool opened = input.Open(folder, name);
    return ReadOpened(input, opened, most);
}

std::u16string NewFileName(std::u16string_view base, std::uint64_t process, std::uint64_t bits) {
    std::u16string name = u".";
    name += base;
    name += NEW_FILE_MARK;
    name += Digits(process) + u"-" + Digits(bits);
    name += NEW_FILE_END;
    return name;
}

std::uint64_t NewFileProcess(std::u16string_view name) {
    // ".BASE.koltra2-PROCESS-BITS.tmp", BASE not empty, both numbers digits.
    if (name.size() < 2 || name.front() != u'.' || !name.ends_with(NEW_FILE_END)) {
        return 0;
    }
    name.remove_suffix(NEW_FILE_END.size());
    // The last mark counts, since BASE may contain the same text. In ".wave.txt.koltra2-4242-1234"
    // it is found at 9; at 1 nothing would stand between the leading dot and the mark, so BASE
    // would be empty.
    const std::size_t mark = name.rfind(NEW_FILE_MARK);
    if (mark == std::u16string_view::npos || mark < 2) {
        return 0;
    }
    const std::u16string_view numbers = name.substr(mark + NEW_FILE_MARK.size());
    const std::size_t dash = numbers.find(u'-');
    if (dash == 0 || dash == std::u16string_view::npos || dash + 1 == numbers.size()) {
        return 0;
    }
    std::uint64_t process = 0;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const char16_t unit = numbers[k];
        if (k == dash) {
            continue;
        }
        // The bound keeps process * 10 + 9 within 64 bits. BITS is only checked for digits, never
        // summed, so its length does not matter; a second dash fails here as a non-digit.
        if (unit < u'0' || unit > u'9' || (k < dash && process > (UINT64_MAX - 9) / 10)) {
            return 0;
        }
        if (k < dash) {
            process = process * 10 + static_cast<std::uint64_t>(unit - u'0');
        }
    }
    return process;
}

std::string ReplaceWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                             std::size_t length) {
    NewFile file;
    std::string failure;
    // The first step to fail ends the chain with its reason in `failure`, so the rename is reached
    // only once all bytes are written and finished.
    if (!file.CreateBeside(name, failure) || !file.Write(bytes, length, failure) ||
        !file.Finish(failure) || !file.Replace(name, failure)) {
        return failure;
    }
    return "";
}

}  // namespace koltra2::util
