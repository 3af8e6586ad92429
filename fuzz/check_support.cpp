/*
 * Builds failure messages and keeps one temporary file, whose path TempPath fixes on first use;
 * TempName and WriteTempFile both go through it, so they mean the same file.
 */
#include "check_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace koltra2::fuzz {

std::string Describe(const char* what, long long got, long long expected) {
    return std::string(what) + ": got " + std::to_string(got) + ", expected " +
           std::to_string(expected);
}

const std::string& TempPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("koltra2_fuzz_" + std::to_string(static_cast<long long>(::getpid())) + ".mot"))
            .string();
    // Registered once the path stands, so the file goes before the path does.
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

const std::u16string& TempName() {
    static const std::u16string name(TempPath().begin(), TempPath().end());
    return name;
}

bool WriteTempFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(TempPath().c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty input leaves an empty file and never hands its data pointer to fwrite.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose stands first, so the file is closed even after a short write, and a failed flush
    // counts as failure.
    return std::fclose(file) == 0 && written;
}

}  // namespace koltra2::fuzz
