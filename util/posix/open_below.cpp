#include "posix/open_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace koltra2::util {

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The descriptor, or -errno when the kernel refuses; -ENOSYS where it has
// no openat2, or a filter keeps it from the process.
int OpenBeneath(int folder, const std::string& relative) {
#if defined(__linux__) && defined(SYS_openat2)
    open_how how{};
    how.flags = FOLDER_FLAGS;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long descriptor;
    do {
        descriptor = syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    } while (descriptor < 0 && (errno == EINTR || errno == EAGAIN));
    if (descriptor < 0) {
        // A kernel before 5.6 (ENOSYS), or one that does not know the
        // structure (E2BIG), or a filter that forbids it (EPERM).
        return errno == E2BIG || errno == EPERM ? -ENOSYS : -errno;
    }
    return static_cast<int>(descriptor);
#else
    (void)folder;
    (void)relative;
    return -ENOSYS;
#endif
}

// Part by part: each from the descriptor of the one before, O_NOFOLLOW, so
// that a part swapped for a link between two steps is refused.
int OpenPartByPart(int folder, const std::string& relative) {
    int current = folder;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            if (current != folder) {
                close(current);
            }
            return -EINVAL;
        }
        int next;
        do {
            next = openat(current, part.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
        } while (next < 0 && errno == EINTR);
        int error = errno;
        if (next < 0 && error == ENOTDIR) {
            // O_DIRECTORY may tell a link as no folder: the entry says which.
            struct stat facts {};
            if (fstatat(current, part.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(facts.st_mode)) {
                error = ELOOP;
            }
        }
        if (current != folder) {
            close(current);
        }
        if (next < 0) {
            return -error;
        }
        current = next;
        if (end == relative.size()) {
            return current;
        }
        start = end + 1;
    }
}

}  // namespace

int OpenFolderBelow(int folder, const std::string& relative, bool beneathCall) {
    if (relative.empty() || relative.front() == '/') {
        return -EINVAL;
    }
    if (beneathCall) {
        const int descriptor = OpenBeneath(folder, relative);
        if (descriptor != -ENOSYS) {
            return descriptor;
        }
    }
    return OpenPartByPart(folder, relative);
}

}  // namespace koltra2::util
