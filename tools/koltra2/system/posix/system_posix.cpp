/*
 * Provides the tools' POSIX services: guarded standard streams, temporary files that go on an
 * interruption, paths, and whole writes. InterruptRemoved::Make records each file in a small
 * static table, which the signal handler reads to unlink what is still held; Release empties the
 * place again. Changes to that table, and the replacing of an output file, run with the
 * interruptions blocked in the calling thread. StandardInputCopy builds on InterruptRemoved to
 * give standard input a name. GuardStandardStreams has to run before any other file is opened, or
 * a closed stream's number could already be taken.
 */
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "files.h"
#include "system/system.h"

namespace koltra2::system {

namespace {

// Set by GuardStandardStreams alone. Once the null device fills the gap, the descriptor looks
// open, so this is the only record that it was not.
bool closedAtStart[3] = {};

// The files removed on an interruption: their paths in storage of their
// own, which a signal handler may read at any moment. A place is filled
// with signals blocked, and taken only once its path is whole.
constexpr int HELD_FILES = 4;
char heldPaths[HELD_FILES][PATH_MAX];
// sig_atomic_t, so that the handler cannot see a half-written value; volatile, so that each check
// reads memory.
volatile std::sig_atomic_t held[HELD_FILES] = {};

// The handler's installation, its mask and InterruptsBlocked all use this one list, so a signal
// added here is covered in all three.
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the held files and ends the program as the signal would have.
// Only async-signal-safe calls: unlink, signal, raise.
extern "C" void RemoveHeldFiles(int signal) {
    for (int slot = 0; slot < HELD_FILES; ++slot) {
        if (held[slot] != 0) {
            unlink(heldPaths[slot]);
        }
    }
    // The signal is blocked while its handler runs, so the raise stays pending and ends the
    // program by the default action once the handler returns. The parent then sees a death by
    // signal, not an ordinary exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Once, before the first file is held: a signal the program was started
// to ignore stays ignored.
void TakeInterrupts() {
    static bool taken = false;
    if (taken) {
        return;
    }
    taken = true;
    for (const int signal : INTERRUPTS) {
        struct sigaction now {};
        // The handler in force is only asked for here, with no new one given. SIGHUP under nohup
        // is a case that is passed over.
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction removing {};
        removing.sa_handler = RemoveHeldFiles;
        sigemptyset(&removing.sa_mask);
        // All three are blocked while the handler runs, so a second interruption cannot cut the
        // removal short.
        for (const int other : INTERRUPTS) {
            sigaddset(&removing.sa_mask, other);
        }
        sigaction(signal, &removing, nullptr);
    }
}

// The interruptions held back while a place is filled or emptied.
class InterruptsBlocked {
  public:
    InterruptsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : INTERRUPTS) {
            sigaddset(&blocked, signal);
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &before_);
    }
    // Puts back the mask found at the start instead of unblocking: a signal the thread had already
    // blocked stays so. One that came meanwhile is delivered here.
    ~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

  private:
    sigset_t before_;
};

}  // namespace

void GuardStandardStreams() {
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        // Only EBADF means closed. Going up from 0 keeps the lower numbers filled: with 0 and 2
        // closed, the first open gives 0 and the next gives 2.
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        closedAtStart[descriptor] = true;
        // open() takes the lowest free number, this one. Input opened for
        // writing and output for reading: every use fails, as on a closed
        // stream, and is told.
        const int opened = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

bool StandardStreamClosedAtStart(int which) {
    return which >= 0 && which < 3 && closedAtStart[which];
}

int InterruptRemoved::Make(const std::string& folder, const std::string& prefix,
                           std::string& failure) {
    // An object holds one file at a time: making a second removes the first and frees its place.
    Remove();
    std::string name = folder + "/" + prefix + "XXXXXX";
    // PATH_MAX counts the closing null: with 4096, a name of 4095 bytes is the longest that fits a
    // place in heldPaths.
    if (name.size() >= PATH_MAX) {
        failure = "the temporary file's name is too long";
        return -1;
    }
    TakeInterrupts();
    // Lasts until the function returns, on every path: an interruption between mkstemp and the
    // taking of the place would otherwise leave the file behind.
    const InterruptsBlocked blocked;
    int slot = 0;
    while (slot < HELD_FILES && held[slot] != 0) {
        ++slot;
    }
    if (slot == HELD_FILES) {
        failure = "too many temporary files at once";
        return -1;
    }
    // mkstemp makes the file for this user alone (mode 0600).
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        failure = std::strerror(errno);
        return -1;
    }
    // mkstemp has replaced the six X's in `name`, so the real path is copied, its closing null
    // included. The flag follows the copy, since the handler trusts any place whose flag is set.
    std::memcpy(heldPaths[slot], name.c_str(), name.size() + 1);
    held[slot] = 1;
    slot_ = slot;
    path_ = name;
    return descriptor;
}

bool InterruptRemoved::Remove() {
    if (path_.empty()) {
        return false;
    }
    // Unlinked before the place is given up: an interruption between the two finds the file gone
    // and does no harm, while the other order could leave it behind.
    const bool removed = unlink(path_.c_str()) == 0;
    Release();
    return removed;
}

// Does nothing harmful when no file is held, so Remove, the destructor and a caller may follow one
// another freely.
void InterruptRemoved::Release() {
    if (slot_ >= 0) {
        const InterruptsBlocked blocked;
        held[slot_] = 0;
    }
    slot_ = -1;
    path_.clear();
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no closing null, so the string below is built from the length it returns.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(0, file.find_last_of('/'));
}

// A variable set to nothing gives an empty string, not nullopt; StandardInputCopy::Make treats
// both as no folder and uses /tmp.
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

// The result is joined, not tidied: "../a" from "/x/y" gives "/x/y/../a". If the current folder
// cannot be told, the path comes back as it was.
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
    while (length > 0) {
        const ssize_t wrote = write(fd, bytes, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, or a descriptor that takes nothing would keep the loop
        // running forever.
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

// The file goes with `file_`, whose own destructor removes it.
StandardInputCopy::~StandardInputCopy() = default;

// Copies block by block until the input ends or the limit is passed. On a failure after the file
// is made, the descriptor is closed here, and `file_` still holds the file until it is removed.
bool StandardInputCopy::Make(std::uint64_t limit, std::string& failure) {
    const std::optional<std::string> folder = EnvironmentVariable("TMPDIR");
    const int fd = file_.Make(folder && !folder->empty() ? *folder : std::string("/tmp"),
                              "koltra2-stdin-", failure);
    if (fd < 0) {
        failure = "no temporary file can be made: " + failure;
        return false;
    }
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
        // With a limit of 100000, a second full block would make 131072, so 34464 bytes of it are
        // kept. Input of exactly the limit is not truncated: only a further byte sets the flag,
        // and then nothing more is written.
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
    // Some file systems report a failed write only on closing, so the copy counts as whole only
    // after this.
    if (close(fd) != 0) {
        failure = std::string("the temporary file cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteStandardOutputBytes(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    // The bytes go straight to the descriptor, so text still in stdout's buffer must leave first
    // to keep its place before them.
    std::fflush(stdout);
    if (!WriteAll(STDOUT_FILENO, bytes, length)) {
        failure = std::strerror(errno);
        return false;
    }
    return true;
}

std::string WriteOutputFile(const std::u16string& name, const std::uint8_t* bytes,
                            std::size_t length) {
    if (util::WrittenInPlace(name)) {
        return util::WriteWholeFile(name, bytes, length);
    }
    // Made before the write and undone after it, so a waiting interruption acts once
    // WriteWholeFile has returned.
    const InterruptsBlocked blocked;
    return util::WriteWholeFile(name, bytes, length);
}

}  // namespace koltra2::system
