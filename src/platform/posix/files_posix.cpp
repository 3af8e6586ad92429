// File services on POSIX. Handles are descriptors offset by one, so that
// descriptor 0 is a valid handle and null stays free for "no file".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"

namespace koltra2::platform {
namespace {

// Longest path Linux accepts, terminator included; a longer name could not
// be opened anyway.
constexpr int NAME_BYTES = 4096;
constexpr std::int64_t LAST_POSITION = 0xFFFFFFFE;

FileHandle HandleOf(int descriptor) {
    return reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}

int DescriptorOf(FileHandle file) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file) - 1);
}

}  // namespace

FileHandle OpenFile(const TextUnit* name, std::uint32_t access, std::uint32_t /*shareMode*/,
                    std::uint32_t disposition, std::uint32_t /*attributes*/) {
    if (name == nullptr) {
        return nullptr;
    }
    char path[NAME_BYTES];
    if (Utf16ToFileNameBytes(name, path, NAME_BYTES) == 0) {
        return nullptr;
    }
    int flags;
    switch (access & (FILE_ACCESS_READ | FILE_ACCESS_WRITE)) {
        case FILE_ACCESS_READ:
            flags = O_RDONLY;
            break;
        case FILE_ACCESS_WRITE:
            flags = O_WRONLY;
            break;
        case FILE_ACCESS_READ | FILE_ACCESS_WRITE:
            flags = O_RDWR;
            break;
        default:
            return nullptr;
    }
    if (disposition == FILE_CREATE_ALWAYS) {
        flags |= O_CREAT | O_TRUNC;
    } else if (disposition != FILE_OPEN_EXISTING) {
        return nullptr;
    }
    // Non-blocking so that a FIFO cannot hold the open up; it is refused
    // below like every file that is not a regular one.
    int descriptor;
    do {
        descriptor = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    const int statusFlags = fcntl(descriptor, F_GETFL);
    if (statusFlags >= 0) {
        fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK);
    }
    return HandleOf(descriptor);
}

std::uint32_t ReadFile(FileHandle file, void* buffer, std::uint32_t count) {
    if (file == nullptr) {
        return 0;
    }
    const int descriptor = DescriptorOf(file);
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t got = read(descriptor, bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

std::uint32_t WriteFile(FileHandle file, const void* data, std::uint32_t count) {
    if (file == nullptr) {
        return 0;
    }
    const int descriptor = DescriptorOf(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = write(descriptor, bytes + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(put);
    }
    return done;
}

std::uint32_t SetFilePosition(FileHandle file, std::int32_t distance, SeekOrigin origin) {
    if (file == nullptr) {
        return FILE_POSITION_INVALID;
    }
    const int descriptor = DescriptorOf(file);
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) {
        const off_t current = lseek(descriptor, 0, SEEK_CUR);
        if (current < 0) {
            return FILE_POSITION_INVALID;
        }
        base = current;
    } else if (origin != SeekOrigin::Begin) {
        return FILE_POSITION_INVALID;
    }
    const std::int64_t target = base + distance;
    if (target < 0 || target > LAST_POSITION) {
        return FILE_POSITION_INVALID;
    }
    if (lseek(descriptor, static_cast<off_t>(target), SEEK_SET) < 0) {
        return FILE_POSITION_INVALID;
    }
    return static_cast<std::uint32_t>(target);
}

bool CloseFile(FileHandle file) {
    if (file == nullptr) {
        return false;
    }
    // Linux releases the descriptor even when close reports EINTR, and
    // closing it again could close a descriptor opened meanwhile.
    return close(DescriptorOf(file)) == 0 || errno == EINTR;
}

}  // namespace koltra2::platform
