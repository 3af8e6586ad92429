// What a shared library file says of itself in its header, read without
// loading it: its format (ELF, as Linux loads, or PE, as Windows does), the
// machine and word size it is built for, and an ELF library's soname, the
// name under which the loader hands it to a library that needs it. The tool
// reads it to say why a file cannot serve as a board library, in its own
// words, before the system's loader refuses it in the loader's.
//
// The same reading on every system: the file is read as bytes.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARY_FILE_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARY_FILE_H

#include <string>

namespace koltra2::cli {

struct LibraryFile {
    enum class Format {
        Unreadable,  // no such file, or it cannot be read
        Other,       // neither an ELF nor a PE file
        Elf,
        Pe,
    };
    Format format = Format::Unreadable;
    int bits = 0;         // 32 or 64; 0 when the header does not say
    std::string machine;  // "x86-64", "x86", "AArch64", ...; "machine 0x..." for others
    bool hasSoname = false;
    std::string soname;  // ELF: the dynamic section's DT_SONAME
};

// Reads the header of the file at `path` (UTF-8).
LibraryFile ReadLibraryFile(const std::string& path);

// The file's architecture for a person: "64-bit x86-64 (ELF)".
std::string Architecture(const LibraryFile& file);

// True when both files are of one format, word size and machine, so the
// loader that takes one takes the other.
bool SameArchitecture(const LibraryFile& a, const LibraryFile& b);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARY_FILE_H
