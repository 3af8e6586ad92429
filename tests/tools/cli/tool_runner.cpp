#include "tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace koltra2::clitest {

namespace {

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
    unlink(name);
    return fd;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, bool merged) {
    const int outFd = TempFile();
    const int errFd = TempFile();
    std::vector<std::string> words = {KOLTRA2_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(merged ? outFd : errFd, STDERR_FILENO);
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, STDIN_FILENO);
        if (chdir(KOLTRA2_SOURCE_DIR) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = ReadAll(outFd);
    run.err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    return run;
}

std::string SourcePath(const std::string& relative) {
    return std::string(KOLTRA2_SOURCE_DIR) + "/" + relative;
}

std::string DataPath(const std::string& relative) {
    return std::string(KOLTRA2_TEST_DATA_DIR) + "/" + relative;
}

// The directories made for one test program, removed when it ends.
class TempDirs {
  public:
    ~TempDirs() {
        for (const std::string& dir : dirs_) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    std::string Make() {
        char name[] = "/tmp/koltra2_cli_dir_XXXXXX";
        if (mkdtemp(name) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dirs_.emplace_back(name);
        return name;
    }

  private:
    std::vector<std::string> dirs_;
};

std::string TempDir() {
    static TempDirs dirs;
    return dirs.Make();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::vector<std::uint8_t> DumpedBytes(const std::string& out, unsigned address) {
    char header[48];
    std::snprintf(header, sizeof header, "board 0x%06X, ", address);
    std::vector<std::uint8_t> bytes;
    std::istringstream in(out);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(header, 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) {
            continue;
        }
        if (line.rfind("0x", 0) != 0) {
            break;
        }
        std::istringstream row(line.substr(line.find(':') + 1));
        std::string hex;
        while (row >> hex) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        }
    }
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace koltra2::clitest
