// Starts the tool with POSIX calls: fork, the output in unlinked temporary
// files, stdin from /dev/null or from one with the setup's input, the
// environment as the setup says, then exec in the source tree's root.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sys/syscall.h>

#include "support/failing_system_calls.h"
#endif
#include "tool_runner.h"

namespace koltra2::clitest {

namespace {

// Reads the file from its start to its end. The seek is needed because the child's descriptors are
// duplicates that share this one's offset, which its writes leave at the end. A read error ends
// the text just as the end of the file does.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

int TempFile() {
    char name[] = "/tmp/koltra2_cli_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    // With its name gone, the file lives only until the last descriptor on it closes, so nothing
    // stays in /tmp, even when the child is killed.
    unlink(name);
    return fd;
}

// Waits for the child; with a deadline, kills it there. True when it was
// killed.
bool AwaitChild(pid_t child, int& status, int seconds) {
    // Zero or a negative number of seconds means no deadline.
    if (seconds <= 0) {
        waitpid(child, &status, 0);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this wait ends soon; it also reaps the child, which
            // would otherwise stay a zombie.
            waitpid(child, &status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

ToolSetup SystemFindsVendorBoard() {
    ToolSetup setup;
    const std::string library = VendorBoardLibrary();
    // The loader wants the folder, not the file: "/a/b/libx.so" gives "/a/b".
    setup.environment.emplace_back("LD_LIBRARY_PATH", library.substr(0, library.rfind('/')));
    setup.systemBoardLibrary = library;
    return setup;
}

ToolRun StartTool(const ToolSetup& setup, const std::vector<std::string>& args, bool merged,
                  int seconds) {
    const int outFd = TempFile();
    const int errFd = TempFile();
    int inFd = -1;
    if (setup.input) {
        inFd = TempFile();
        const std::string& input = *setup.input;
        // The whole input is in the file before the fork, so the tool reads it and then meets the
        // end of the file, with no pipe to feed meanwhile.
        if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
            throw std::runtime_error("cannot write the tool's input");
        }
        lseek(inFd, 0, SEEK_SET);
    }
    std::vector<std::string> words = {setup.program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into the strings of words, which must stay unchanged until the exec.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(setup.output ? open(setup.output->c_str(), O_WRONLY) : outFd, STDOUT_FILENO);
        // Merged, both streams share one file offset, so their text stands in the order it was
        // written and errFd stays empty.
        dup2(merged ? outFd : errFd, STDERR_FILENO);
        dup2(inFd >= 0 ? inFd : open("/dev/null", O_RDONLY), STDIN_FILENO);
        for (const int stream : setup.closed) {
            close(stream);
        }
        if (setup.fileSizeLimit) {
            // A write past the limit fails rather than ending the tool.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit and the ignored signal both outlast the exec, so they hold for the tool
            // itself.
            const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.syncFailure) {
#if defined(__linux__)
            if (!koltra2::testing::FailSystemCalls({SYS_fsync, SYS_fdatasync},
                                                   *setup.syncFailure)) {
                _exit(125);
            }
#else
            _exit(125);
#endif
        }
        for (const auto& [name, value] : setup.environment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        if (chdir(setup.folder.empty() ? KOLTRA2_SOURCE_DIR : setup.folder.c_str()) != 0) {
            // The exit statuses 125, 126 and 127 tell which step before the tool's own code
            // failed; _exit skips the exit handlers copied from the test process.
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0) {
        run.timedOut = AwaitChild(child, status, seconds);
        // A child ended by a signal has no exit status, so run.status keeps its initial value.
        if (!run.timedOut && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        }
    }
    run.out = ReadAll(outFd);
    run.outBytes = run.out;
    run.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    if (inFd >= 0) {
        close(inFd);
    }
    return run;
}

}  // namespace koltra2::clitest
