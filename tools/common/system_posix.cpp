/*
 * Asks a POSIX system, and Linux's /proc, where the program lies, what the environment holds and
 * what a path names; a query that fails comes back as an empty string, nullopt, false or the path
 * unchanged.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "system.h"

namespace koltra2::common {

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the returned length alone bounds the string.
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
    // Dots are not resolved: ../a in /home/x gives /home/x/../a.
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
    // stat follows symbolic links, so a link to a regular file counts.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace koltra2::common
