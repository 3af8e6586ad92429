// util's file services on POSIX: names go to the system as the bytes
// the library sends for them (FileNameFromUtf16); every open is non-blocking
// so that a FIFO or a device cannot hold it up, and only then is the file's
// kind looked at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "files.h"
#include "utf.h"

namespace koltra2::util {
namespace {

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

PathKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return PathKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return PathKind::Directory;
    }
    if (S_ISFIFO(mode)) {
        return PathKind::Fifo;
    }
    if (S_ISCHR(mode)) {
        return PathKind::CharacterDevice;
    }
    if (S_ISBLK(mode)) {
        return PathKind::BlockDevice;
    }
    if (S_ISSOCK(mode)) {
        return PathKind::Socket;
    }
    return PathKind::OtherKind;
}

PathKind KindOfError(int error) {
    switch (error) {
        case ENOENT:
            return PathKind::Missing;
        case ENOTDIR:
            return PathKind::NotAFolder;
        case EACCES:
            return PathKind::NoSearch;
        case ENAMETOOLONG:
            return PathKind::BadName;
        default:
            return PathKind::Unknown;
    }
}

// Makes a descriptor opened non-blocking block again, for plain reads and
// writes once it is known what it is.
void ClearNonBlocking(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
}

int OpenNonBlocking(const std::string& path, int flags) {
    int descriptor;
    do {
        descriptor = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Writes all of `length` bytes; the reason when they could not be.
std::string WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t put = write(descriptor, bytes + done, length - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? std::strerror(errno) : "nothing more could be written";
        }
        done += static_cast<std::size_t>(put);
    }
    return "";
}

// A name of our own in `folder` (with its slash) beside `base`: the process
// and 64 random bits, drawn anew for each name, so that threads and
// processes making one at once meet only by a chance that the exclusive
// create and its retries turn into a new draw. Nothing is kept between calls.
std::string UniqueName(const std::string& folder, const std::string& base) {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    return folder + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(bits) +
           ".tmp";
}

// The file a name leads to when it is a symbolic link, so that a write
// replaces that file rather than the link.
std::string Followed(const std::string& path) {
    struct stat facts;
    if (lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) {
        return path;
    }
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

}  // namespace

NewFile::~NewFile() {
    Close();
    if (!placed_ && !name_.empty()) {
        std::string path;
        if (FileNameFromUtf16(name_, path)) {
            unlink(path.c_str());
        }
    }
}

void NewFile::Close() {
    if (handle_ >= 0) {
        close(Descriptor(handle_));
        handle_ = -1;
    }
}

bool NewFile::Create(const std::u16string& target, bool own, std::string& failure) {
    // Our own file is for this user alone.
    const mode_t mode = own ? 0600 : 0666;
    std::string path;
    if (target.empty() || !FileNameFromUtf16(target, path)) {
        failure = "the system cannot represent the name";
        return false;
    }
    path = Followed(path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = UniqueName(folder, base);
        int descriptor;
        do {
            descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0) {
            handle_ = descriptor;
            name_ = FileNameToUtf16(name);
            return true;
        }
        if (errno != EEXIST) {
            failure = std::strerror(errno);
            return false;
        }
    }
    failure = "no new name could be found for it";
    return false;
}

// Beside the file it replaces, it takes that file's access rights when put
// in place; a name that stands for no file yet gets what the umask leaves
// of 0666.
bool NewFile::CreateBeside(const std::u16string& target, std::string& failure) {
    return Create(target, false, failure);
}

// Among the system's temporary files, for this user alone.
bool NewFile::CreateTemporary(std::string& failure) {
    const char* folder = std::getenv("TMPDIR");
    std::string where = folder != nullptr && folder[0] != 0 ? folder : "/tmp";
    if (where.back() != '/') {
        where += '/';
    }
    return Create(FileNameToUtf16(where + "koltra2-motion"), true, failure);
}

bool NewFile::Write(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    failure = WriteAll(Descriptor(handle_), bytes, length);
    return failure.empty();
}

bool NewFile::Finish(std::string& failure) {
    const int descriptor = Descriptor(handle_);
    handle_ = -1;
    // A full disk may show only when the data goes to it.
    const bool synced = fsync(descriptor) == 0;
    const int syncError = errno;
    const bool closed = close(descriptor) == 0 || errno == EINTR;
    if (!synced || !closed) {
        failure = std::strerror(synced ? errno : syncError);
        return false;
    }
    return true;
}

bool NewFile::Replace(const std::u16string& target, std::string& failure) {
    std::string from;
    std::string to;
    if (!FileNameFromUtf16(name_, from) || !FileNameFromUtf16(target, to)) {
        failure = "the system cannot represent the name";
        return false;
    }
    to = Followed(to);
    struct stat facts;
    if (stat(to.c_str(), &facts) == 0 && S_ISREG(facts.st_mode)) {
        chmod(from.c_str(), facts.st_mode & 07777);
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    placed_ = true;
    // The rename itself on the disk: the folder's entry.
    const std::size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
    const int directory = open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

std::u16string FileNameFromC(const char* name) {
    return FileNameToUtf16(name);
}

PathStatus StatPath(const std::u16string& name) {
    PathStatus status;
    std::string path;
    if (name.empty() || !FileNameFromUtf16(name, path)) {
        status.kind = PathKind::BadName;
        return status;
    }
    struct stat facts;
    if (stat(path.c_str(), &facts) != 0) {
        status.kind = KindOfError(errno);
        status.detail = std::strerror(errno);
        return status;
    }
    status.kind = KindOf(facts.st_mode);
    if (status.kind == PathKind::Regular) {
        status.size = static_cast<std::uint64_t>(facts.st_size);
        // access() asks without opening.
        status.readable = access(path.c_str(), R_OK) == 0;
    }
    return status;
}

InputFile::~InputFile() {
    if (IsOpen()) {
        close(Descriptor(handle_));
    }
}

bool InputFile::Open(const std::u16string& name) {
    std::string path;
    if (IsOpen() || !FileNameFromUtf16(name, path)) {
        return false;
    }
    const int descriptor = OpenNonBlocking(path, O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    struct stat facts;
    if (fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        close(descriptor);
        return false;
    }
    ClearNonBlocking(descriptor);
    handle_ = descriptor;
    size_ = static_cast<std::uint64_t>(facts.st_size);
    return true;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(Descriptor(handle_), bytes + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t InputFile::NextData(std::uint64_t offset) {
    if (!IsOpen() || offset >= size_ || (offset >= dataFrom_ && offset < dataTo_)) {
        return offset;
    }
    const off_t data = lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO: nothing but a hole up to the end. Anything else: the
        // system cannot tell, so every byte is read.
        return errno == ENXIO ? size_ : offset;
    }
    // Where this run of data ends: a file read line by line asks again only
    // past it, not at every line.
    const off_t hole = lseek(Descriptor(handle_), data, SEEK_HOLE);
    dataFrom_ = static_cast<std::uint64_t>(data);
    dataTo_ = hole > data ? static_cast<std::uint64_t>(hole) : dataFrom_;
    return dataFrom_;
}

namespace {

std::string WriteInPlacePath(const std::string& path, const std::uint8_t* bytes,
                             std::size_t length) {
    const int descriptor = OpenNonBlocking(path, O_WRONLY | O_TRUNC);
    if (descriptor < 0) {
        return errno == ENXIO ? "it is a FIFO that no one reads" : std::strerror(errno);
    }
    ClearNonBlocking(descriptor);
    std::string error = WriteAll(descriptor, bytes, length);
    if (close(descriptor) != 0 && error.empty() && errno != EINTR) {
        error = std::strerror(errno);
    }
    return error;
}

}  // namespace

// What is no regular file (a FIFO, a device such as /dev/null) holds no file
// to be left half-written.
bool WrittenInPlace(const std::u16string& name) {
    std::string path;
    struct stat facts;
    return !name.empty() && FileNameFromUtf16(name, path) && stat(path.c_str(), &facts) == 0 &&
           !S_ISREG(facts.st_mode);
}

std::string WriteInPlace(const std::u16string& name, const std::uint8_t* bytes,
                         std::size_t length) {
    std::string path;
    if (name.empty() || !FileNameFromUtf16(name, path)) {
        return "the system cannot represent the name";
    }
    return WriteInPlacePath(path, bytes, length);
}

std::string WriteWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                           std::size_t length) {
    std::string path;
    if (name.empty() || !FileNameFromUtf16(name, path)) {
        return "the system cannot represent the name";
    }
    struct stat facts {};
    if (stat(path.c_str(), &facts) == 0) {
        if (!S_ISREG(facts.st_mode)) {
            return WriteInPlacePath(path, bytes, length);
        }
        // The rename would replace a file that may not be written.
        if (access(path.c_str(), W_OK) != 0) {
            return std::strerror(errno);
        }
    }
    return ReplaceWholeFile(name, bytes, length);
}

}  // namespace koltra2::util
