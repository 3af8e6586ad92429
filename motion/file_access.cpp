// The library's file access: why a file cannot be opened, told from its
// status, and images read, without waiting on what is not a regular file.
#include "compile/motion_file_compile.h"
#include "files.h"
#include "motionfile/motion_file.h"
#include "offline.h"

namespace koltra2::motion {

namespace {

// Puts a path's status into the words of a refusal, and reads whole image files within a size
// limit. An empty reason means no refusal, which is the answer for a regular file that can be
// read. FileRefusalReason goes by the name and status alone. ReadImageFile asks the status before
// it opens, then tests the size again on the open file and once more after reading, because the
// file can change between these steps.
std::string KindReason(const util::PathStatus& status) {
    switch (status.kind) {
        case util::PathKind::Regular:
            if (!status.readable) {
                return "permission to read it is denied" +
                       (status.detail.empty() ? std::string() : " (" + status.detail + ")");
            }
            return "";
        case util::PathKind::Directory:
            return "it is a directory, not a regular file";
        case util::PathKind::Fifo:
            return "it is a FIFO (a named pipe), not a regular file";
        case util::PathKind::CharacterDevice:
            return "it is a character device, not a regular file";
        case util::PathKind::BlockDevice:
            return "it is a block device, not a regular file";
        case util::PathKind::Socket:
            return "it is a socket, not a regular file";
        case util::PathKind::OtherKind:
            return "it is not a regular file";
        case util::PathKind::Missing:
            return "there is no such file";
        case util::PathKind::NotAFolder:
            return "a part of its path is not a directory";
        case util::PathKind::NoSearch:
            return "permission to search a directory on its path is denied";
        case util::PathKind::BadName:
            return "the system cannot represent its name";
        case util::PathKind::Unknown:
            break;
    }
    return status.detail.empty() ? "its status cannot be read" : status.detail;
}

}  // namespace

std::string FileRefusalReason(const std::u16string& fileName) {
    if (fileName.empty()) {
        return "the file name is empty";
    }
    // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (fileName.size() > static_cast<std::size_t>(motionfile::MAX_NAME_UNITS)) {
        return "its name has " + std::to_string(fileName.size()) + " characters, more than the " +
               std::to_string(motionfile::MAX_NAME_UNITS) + " the library takes";
    }
    return KindReason(util::StatPath(fileName));
}

std::size_t LargestImageLength() {
    return static_cast<std::size_t>(compile::LARGEST_IMAGE_LENGTH);
}

ImageFile ReadImageFile(const std::u16string& fileName) {
    ImageFile file;
    if (fileName.empty()) {
        file.refusal = "the file name is empty";
        return file;
    }
    // The status comes before the open so that a FIFO or a device is refused here, where opening
    // or reading one could block.
    const util::PathStatus status = util::StatPath(fileName);
    if (status.kind != util::PathKind::Regular || !status.readable) {
        file.refusal = KindReason(status);
        return file;
    }
    const std::size_t largest = LargestImageLength();
    if (status.size > largest) {
        file.refusal = "it has " + std::to_string(status.size) +
                       " bytes, more than the largest image the compilers make (" +
                       std::to_string(largest) + " bytes)";
        return file;
    }
    util::InputFile input;
    // The reason is asked for afresh, since the first status said the file was fine. The second
    // may say so too, and its empty reason would then pass for success, hence the fallback text.
    if (!input.Open(fileName)) {
        // It changed since its status was read.
        const std::string now = KindReason(util::StatPath(fileName));
        file.refusal = now.empty() ? "it could not be opened" : now;
        return file;
    }
    // This size comes from the open file, so it also catches growth between the status and the
    // open.
    if (input.Size() > largest) {
        file.refusal = "it has grown to " + std::to_string(input.Size()) +
                       " bytes, more than the largest image the compilers make";
        return file;
    }
    // One byte more than the largest image would tell a file that grew
    // while it was read.
    file.bytes.resize(largest + 1);
    // Shrinks the buffer to the count ReadAt gives. With a limit of 100 bytes it asks for 101: a
    // count of 100 is kept, while 101 means the file outgrew the limit and its bytes are dropped
    // below.
    file.bytes.resize(input.ReadAt(0, file.bytes.data(), file.bytes.size()));
    if (file.bytes.size() > largest) {
        file.bytes.clear();
        file.refusal = "it grew while it was read, past the largest image the compilers make";
    }
    return file;
}

}  // namespace koltra2::motion
