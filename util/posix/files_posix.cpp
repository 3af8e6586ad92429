// util's file services on POSIX: names go to the system as the bytes
// the library sends for them (FileNameFromUtf16); every open is non-blocking
// so that a FIFO or a device cannot hold it up, and only then is the file's
// kind looked at. A Folder is a descriptor, and what lies in it is opened
// relative to it, O_NOFOLLOW.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "files.h"
#include "posix/open_below.h"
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
    std::string name;
    FileNameFromUtf16(
        NewFileName(FileNameToUtf16(base), static_cast<std::uint64_t>(getpid()), bits), name);
    return folder + name;
}

// What the process's umask leaves of `mode`, for a file that stands for
// none before it. The mask is read, not set: umask() would change it for
// every thread while it is asked.
mode_t Unmasked(mode_t mode) {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mode & ~mask;
}

// A regular file's rights, and whether they let it be read and written:
// by this process (asked of the system), and for writing by someone at
// all, which the superuser's own access does not tell.
void TakeRights(PathStatus& status, const struct stat& facts, int folder, const char* name) {
    status.mode = static_cast<std::uint32_t>(facts.st_mode & 07777);
    const auto may = [&](int what) {
        if (folder == AT_FDCWD) {
            return access(name, what) == 0;
        }
        // The status was read of the entry itself; its rights are asked so.
        return faccessat(folder, name, what, AT_SYMLINK_NOFOLLOW) == 0 ||
               (errno == EINVAL && faccessat(folder, name, what, 0) == 0);
    };
    status.readable = may(R_OK);
    // A file on a read-only file system is not read-only itself: what would
    // write it says why it cannot.
    status.writable = (facts.st_mode & 0222) != 0 && (may(W_OK) || errno == EROFS);
}

PathStatus StatusOfError(int error) {
    PathStatus status;
    if (error == ELOOP || error == EXDEV) {
        // A link where a folder or the file should be: not followed.
        status.kind = PathKind::OtherKind;
        status.link = true;
        status.detail = "it is a symbolic link, which is not followed";
        return status;
    }
    status.kind = KindOfError(error);
    status.detail = std::strerror(error);
    return status;
}

// A name of one part, as a Folder's entries are named.
bool EntryName(const std::u16string& name, std::string& out) {
    return !name.empty() && FileNameFromUtf16(name, out) && out.find('/') == std::string::npos &&
           out != "." && out != "..";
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
            unlinkat(folder_ >= 0 ? Descriptor(folder_) : AT_FDCWD, path.c_str(), 0);
        }
    }
    if (folder_ >= 0) {
        close(Descriptor(folder_));
    }
}

void NewFile::Close() {
    if (handle_ >= 0) {
        close(Descriptor(handle_));
        handle_ = -1;
    }
}

namespace {

// A new file of ours beside `base` in `folder` (AT_FDCWD: `prefix` is the
// path of its folder), this user's alone while it is written: its
// descriptor and its name, or -1 with the reason.
int CreateOwn(int folder, const std::string& prefix, const std::string& base, std::string& name,
              std::string& failure) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = UniqueName(prefix, base);
        int descriptor;
        do {
            descriptor = openat(folder, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0) {
            return descriptor;
        }
        if (errno != EEXIST) {
            failure = std::strerror(errno);
            return -1;
        }
    }
    failure = "no new name could be found for it";
    return -1;
}

}  // namespace

bool NewFile::Create(const std::u16string& target, bool own, std::string& failure) {
    std::string path;
    if (target.empty() || !FileNameFromUtf16(target, path)) {
        failure = "the system cannot represent the name";
        return false;
    }
    path = Followed(path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Our own temporary file stays this user's; one beside a file takes
    // that file's rights, or a new file's.
    struct stat facts {};
    if (own) {
        mode_ = 0600;
    } else if (stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode)) {
        mode_ = static_cast<std::uint32_t>(facts.st_mode & 07777);
    } else {
        mode_ = static_cast<std::uint32_t>(Unmasked(0666));
    }
    std::string name;
    const int descriptor = CreateOwn(AT_FDCWD, folder, base, name, failure);
    if (descriptor < 0) {
        return false;
    }
    handle_ = descriptor;
    name_ = FileNameToUtf16(name);
    return true;
}

bool NewFile::CreateIn(const Folder& folder, const std::u16string& target, std::string& failure,
                       const PathStatus* rightsOf) {
    std::string base;
    if (!folder.IsOpen() || !EntryName(target, base)) {
        failure = "the system cannot represent the name";
        return false;
    }
    const PathStatus there = folder.Status(target);
    if (rightsOf != nullptr) {
        mode_ = rightsOf->mode;
    } else if (there.kind == PathKind::Regular) {
        mode_ = there.mode;
    } else {
        mode_ = static_cast<std::uint32_t>(Unmasked(0666));
    }
    const int copy = fcntl(Descriptor(folder.handle_), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        failure = std::strerror(errno);
        return false;
    }
    folder_ = copy;
    std::string name;
    const int descriptor = CreateOwn(copy, "", base, name, failure);
    if (descriptor < 0) {
        return false;
    }
    handle_ = descriptor;
    name_ = FileNameToUtf16(name);
    return true;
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
    // Its bytes whole, it takes the rights it is to have in its place.
    if (mode_ != 0600 && fchmod(descriptor, static_cast<mode_t>(mode_)) != 0) {
        failure = std::strerror(errno);
        close(descriptor);
        return false;
    }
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

bool NewFile::Replace(const Folder& folder, const std::u16string& target, std::string& failure,
                      bool noneThere) {
    std::string from;
    std::string to;
    if (folder_ < 0 || !folder.IsOpen() || !FileNameFromUtf16(name_, from) ||
        !EntryName(target, to)) {
        failure = "the system cannot represent the name";
        return false;
    }
    // Within the folder it was made in: a link named `target` is replaced,
    // the file it names untouched.
    const int in = Descriptor(folder_);
    if (noneThere) {
        // Renamed only where nothing stands; a file system that cannot say
        // so in a rename takes a second name, which fails the same way.
        bool renamed = renameat2(in, from.c_str(), in, to.c_str(), RENAME_NOREPLACE) == 0;
        if (!renamed && errno == EINVAL && linkat(in, from.c_str(), in, to.c_str(), 0) == 0) {
            unlinkat(in, from.c_str(), 0);
            renamed = true;
        }
        if (!renamed) {
            failure = errno == EEXIST ? NAME_TAKEN : std::strerror(errno);
            return false;
        }
    } else if (renameat(in, from.c_str(), in, to.c_str()) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    placed_ = true;
    fsync(Descriptor(folder_));
    return true;
}

std::u16string FileNameFromC(const char* name) {
    return FileNameToUtf16(name);
}

Folder::~Folder() {
    Close();
}

void Folder::Close() {
    if (handle_ == CLOSED) {
        return;
    }
    if (temporary_) {
        // Ours alone: its files go with it, then the folder itself.
        std::vector<std::u16string> names;
        Names(names);
        for (const std::u16string& name : names) {
            Remove(name);
        }
        std::string path;
        if (FileNameFromUtf16(path_, path)) {
            rmdir(path.c_str());
        }
    }
    close(Descriptor(handle_));
    handle_ = CLOSED;
    temporary_ = false;
}

bool Folder::Open(const std::u16string& path, std::string& failure) {
    Close();
    std::string bytes;
    if (path.empty() || !FileNameFromUtf16(path, bytes)) {
        failure = "the system cannot represent the name";
        return false;
    }
    const int descriptor = open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = errno == ENOTDIR ? "not a folder" : std::strerror(errno);
        return false;
    }
    handle_ = descriptor;
    path_ = path;
    return true;
}

bool Folder::CreateTemporary(const std::string& purpose, std::string& failure) {
    Close();
    const char* folder = std::getenv("TMPDIR");
    std::string where = folder != nullptr && folder[0] != 0 ? folder : "/tmp";
    if (where.back() != '/') {
        where += '/';
    }
    std::string name = where + "koltra2-" + purpose + "-" + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp makes it for this user alone (0700).
    if (mkdtemp(name.data()) == nullptr) {
        failure = std::strerror(errno);
        return false;
    }
    const int descriptor = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        failure = std::strerror(errno);
        rmdir(name.c_str());
        return false;
    }
    handle_ = descriptor;
    path_ = FileNameToUtf16(name);
    temporary_ = true;
    return true;
}

PathStatus Folder::OpenBelow(const std::u16string& relative, Folder& below) const {
    std::string bytes;
    if (!IsOpen() || relative.empty() || !FileNameFromUtf16(relative, bytes)) {
        PathStatus status;
        status.kind = PathKind::BadName;
        return status;
    }
    const int descriptor = OpenFolderBelow(Descriptor(handle_), bytes, true);
    if (descriptor < 0) {
        return StatusOfError(-descriptor);
    }
    below.Close();
    below.handle_ = descriptor;
    below.path_ = path_ + u"/" + relative;
    PathStatus status;
    status.kind = PathKind::Directory;
    return status;
}

PathStatus Folder::Status(const std::u16string& name) const {
    std::string entry;
    if (!IsOpen() || !EntryName(name, entry)) {
        PathStatus status;
        status.kind = PathKind::BadName;
        return status;
    }
    struct stat facts {};
    if (fstatat(Descriptor(handle_), entry.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        return StatusOfError(errno);
    }
    if (S_ISLNK(facts.st_mode)) {
        return StatusOfError(ELOOP);
    }
    PathStatus status;
    status.kind = KindOf(facts.st_mode);
    if (status.kind == PathKind::Regular) {
        status.size = static_cast<std::uint64_t>(facts.st_size);
        TakeRights(status, facts, Descriptor(handle_), entry.c_str());
    }
    return status;
}

bool Folder::Names(std::vector<std::u16string>& names) const {
    names.clear();
    if (!IsOpen()) {
        return false;
    }
    // A reading of its own, which no other reading of the folder moves on.
    const int reading = openat(Descriptor(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = reading >= 0 ? fdopendir(reading) : nullptr;
    if (entries == nullptr) {
        if (reading >= 0) {
            close(reading);
        }
        return false;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(FileNameToUtf16(name));
        }
    }
    closedir(entries);
    return true;
}

bool Folder::Remove(const std::u16string& name) const {
    std::string entry;
    return IsOpen() && EntryName(name, entry) &&
           unlinkat(Descriptor(handle_), entry.c_str(), 0) == 0;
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
        TakeRights(status, facts, AT_FDCWD, path.c_str());
    }
    return status;
}

InputFile::~InputFile() {
    if (IsOpen()) {
        close(Descriptor(handle_));
    }
}

namespace {

// The length of the file opened without blocking as `descriptor`, which is
// then made to block; nothing, the descriptor closed, when it is no regular
// file.
std::optional<std::uint64_t> RegularSize(int descriptor) {
    struct stat facts;
    if (fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        close(descriptor);
        return std::nullopt;
    }
    ClearNonBlocking(descriptor);
    return static_cast<std::uint64_t>(facts.st_size);
}

}  // namespace

bool InputFile::Open(const std::u16string& name) {
    std::string path;
    if (IsOpen() || !FileNameFromUtf16(name, path)) {
        return false;
    }
    const int descriptor = OpenNonBlocking(path, O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    const std::optional<std::uint64_t> size = RegularSize(descriptor);
    if (!size) {
        return false;
    }
    handle_ = descriptor;
    size_ = *size;
    return true;
}

bool InputFile::Open(const Folder& folder, const std::u16string& name) {
    std::string entry;
    if (IsOpen() || !folder.IsOpen() || !EntryName(name, entry)) {
        return false;
    }
    int descriptor;
    do {
        descriptor = openat(Descriptor(folder.handle_), entry.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return false;
    }
    const std::optional<std::uint64_t> size = RegularSize(descriptor);
    if (!size) {
        return false;
    }
    handle_ = descriptor;
    size_ = *size;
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
        // The rename would replace a file that may not be written: one this
        // process may not write, or whose rights let no one write it.
        if (access(path.c_str(), W_OK) != 0) {
            return std::strerror(errno);
        }
        if ((facts.st_mode & 0222) == 0) {
            return "it is read-only";
        }
    }
    return ReplaceWholeFile(name, bytes, length);
}

}  // namespace koltra2::util
