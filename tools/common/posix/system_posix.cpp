#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "system.h"

namespace koltra2::common {

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no closing zero, so the string below is built from the length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(0, file.find_last_of('/'));
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr) {
        return path;
    }
    return JoinPath(folder, path);
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
    if (relative.empty() || relative == ".") {
        return folder;
    }
    return folder + "/" + relative;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

// Writes all of `length` bytes, across short writes and interruptions.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    // After a short write, say 6 of 10 bytes, the next round offers the remaining 4. On false,
    // errno is left for the caller's message.
    while (length > 0) {
        const ssize_t wrote = write(fd, bytes, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

StandardInputCopy::~StandardInputCopy() {
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

bool StandardInputCopy::Make(std::uint64_t limit, std::string& failure) {
    const std::optional<std::string> folder = EnvironmentVariable("TMPDIR");
    std::string name =
        (folder && !folder->empty() ? *folder : std::string("/tmp")) + "/koltra2-stdin-XXXXXX";
    // mkstemp makes the file for this user alone (mode 0600).
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        failure = std::string("no temporary file can be made: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    std::uint64_t copied = 0;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failure = std::string("it cannot be read: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        std::size_t take = static_cast<std::size_t>(got);
        if (copied + take > limit) {
            take = static_cast<std::size_t>(limit - copied);
            truncated_ = true;
        }
        if (!WriteAll(fd, buffer, take)) {
            failure = std::string("the temporary file cannot be written: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        copied += take;
        if (truncated_) {
            break;
        }
    }
    if (close(fd) != 0) {
        failure = std::string("the temporary file cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteStandardOutputBytes(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    // The bytes bypass stdio, so text already buffered must go out first to keep its place.
    std::fflush(stdout);
    if (!WriteAll(STDOUT_FILENO, bytes, length)) {
        failure = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace koltra2::common
