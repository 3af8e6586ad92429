/*
 * Identifies a library's format, word size, machine and soname from its raw bytes, without handing
 * the file to a loader. ReadLibraryFile tries the ELF magic first, then the MS-DOS stub and the PE
 * signature it points at, and passes one LibraryFile down to ReadElf or ReadPe to fill in. Bytes
 * fetches blocks at file offsets, and Fields decodes numbers from a block in the file's byte
 * order. A read that falls short ends that part of the reading, and what was found before it stays
 * in the result.
 */
#include "library_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace koltra2::cli {

namespace {

// ELF: the identification bytes, and the dynamic section's entries that
// name the soname.
constexpr std::uint8_t ELF_MAGIC[] = {0x7F, 'E', 'L', 'F'};
constexpr int ELF_CLASS_32 = 1;
constexpr int ELF_CLASS_64 = 2;
constexpr int ELF_BIG_ENDIAN = 2;
constexpr std::uint32_t PT_LOAD = 1;
constexpr std::uint32_t PT_DYNAMIC = 2;
constexpr std::uint64_t DT_NULL = 0;
constexpr std::uint64_t DT_STRTAB = 5;
constexpr std::uint64_t DT_SONAME = 14;
// More program headers or dynamic entries than any library has: a file
// that claims more is read no further.
constexpr std::uint64_t MOST_ENTRIES = 4096;
// Bounds the search for the zero that ends the name; a longer run without one leaves the library
// without a soname.
constexpr std::size_t LONGEST_SONAME = 4096;

// PE: the MS-DOS stub points at the PE signature, after which come the COFF
// header's machine and the optional header's magic, which gives the word
// size.
constexpr std::uint32_t PE_POINTER_OFFSET = 0x3C;
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;

struct MachineName {
    unsigned number;
    const char* name;
};

constexpr MachineName ELF_MACHINES[] = {
    {2, "SPARC"},      {3, "x86"},       {8, "MIPS"},     {20, "PowerPC"},
    {21, "PowerPC64"}, {22, "S/390"},    {40, "ARM"},     {43, "SPARC V9"},
    {62, "x86-64"},    {183, "AArch64"}, {243, "RISC-V"}, {258, "LoongArch"},
};
// Two numbers share the name ARM, so SameArchitecture, which compares names, takes them as one
// machine.
constexpr MachineName PE_MACHINES[] = {
    {0x14C, "x86"}, {0x8664, "x86-64"}, {0x1C0, "ARM"}, {0x1C4, "ARM"}, {0xAA64, "AArch64"},
};

// A number the table lacks is kept in the text, so two unlisted machines still compare as
// different: 9 gives "machine 0x9".
template <std::size_t N>
std::string NameOf(const MachineName (&table)[N], unsigned number) {
    for (const MachineName& machine : table) {
        if (machine.number == number) {
            return machine.name;
        }
    }
    char other[32];
    std::snprintf(other, sizeof other, "machine 0x%X", number);
    return other;
}

// Bytes of the file at given offsets; nothing past its end.
class Bytes {
  public:
    // The path is UTF-8, and going through u8string makes the filesystem library convert it; a
    // plain narrow string would be read in the code page on Windows.
    explicit Bytes(const std::string& path)
        : file_(std::filesystem::path(
                    std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size())),
                std::ios::binary) {}
    bool Open() const { return file_.is_open(); }

    // Gives the whole block or nothing, so a caller that got one may index it up to `length`
    // without further checks.
    std::optional<std::vector<std::uint8_t>> At(std::uint64_t offset, std::size_t length) {
        std::vector<std::uint8_t> bytes(length);
        // streamoff is signed, and a larger offset would turn negative in the cast below.
        if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        // A short read leaves the stream's end and fail flags set; without clearing them each
        // later seek would fail too.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        if (!file_) {
            return std::nullopt;
        }
        file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (static_cast<std::size_t>(file_.gcount()) != length) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    std::ifstream file_;
};

// Little- or big-endian numbers of 1 to 8 bytes within a block.
class Fields {
  public:
    // Keeps a reference, so the block must outlive the Fields. At does not check its range: the
    // caller sees to it that offset + size lies within the block.
    Fields(const std::vector<std::uint8_t>& bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}
    std::uint64_t At(std::size_t offset, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // Takes the most significant byte first in either order. The little-endian bytes 3E 00
            // are taken as 00, then 3E, and give 0x3E, or 62.
            const std::uint8_t byte = bytes_[bigEndian_ ? offset + i : offset + size - 1 - i];
            value = value << 8 | byte;
        }
        return value;
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
    bool bigEndian_;
};

// Where the ELF file's bytes of a loaded address lie, through its loadable
// segments.
struct Segment {
    std::uint64_t address;
    std::uint64_t offset;
    // The size in the file, not in memory: an address in the zero-filled rest of a segment has no
    // bytes to read.
    std::uint64_t size;
};

// A segment at address 0x3000 and offset 0x2000 with 0x500 bytes puts address 0x3100 at offset
// 0x2100.
std::optional<std::uint64_t> FileOffset(const std::vector<Segment>& loads, std::uint64_t address) {
    for (const Segment& load : loads) {
        // Comparing the difference avoids address + size, which could wrap around on a damaged
        // header.
        if (address >= load.address && address - load.address < load.size) {
            return load.offset + (address - load.address);
        }
    }
    return std::nullopt;
}

// Goes from the program headers to the dynamic section, from there to the string table, and then
// to the name. Whatever is absent on that path ends it early, with hasSoname still false.
void ReadElfSoname(Bytes& file, const std::vector<std::uint8_t>& header, bool wide, bool big,
                   LibraryFile& library) {
    const Fields fields(header, big);
    const std::size_t word = wide ? 8 : 4;
    const std::uint64_t tableOffset = fields.At(wide ? 32 : 28, word);
    const std::uint64_t entrySize = fields.At(wide ? 54 : 42, 2);
    const std::uint64_t count = fields.At(wide ? 56 : 44, 2);
    // The fields read from an entry end at byte 40 (64-bit) or 20 (32-bit), so this minimum keeps
    // them inside the block. Larger entries are fine, as the table is stepped by entrySize.
    if (count > MOST_ENTRIES || entrySize < (wide ? 56U : 32U)) {
        return;
    }
    std::vector<Segment> loads;
    std::optional<Segment> dynamic;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto entry =
            file.At(tableOffset + i * entrySize, static_cast<std::size_t>(entrySize));
        if (!entry) {
            return;
        }
        const Fields program(*entry, big);
        const std::uint64_t type = program.At(0, 4);
        // 64-bit: type, flags, offset, address, physical address, size in
        // the file; 32-bit: type, offset, address, physical address, size.
        const Segment segment =
            wide ? Segment{program.At(16, 8), program.At(8, 8), program.At(32, 8)}
                 : Segment{program.At(8, 4), program.At(4, 4), program.At(16, 4)};
        if (type == PT_LOAD) {
            loads.push_back(segment);
        } else if (type == PT_DYNAMIC) {
            dynamic = segment;
        }
    }
    if (!dynamic) {
        return;
    }
    std::optional<std::uint64_t> strings;
    std::optional<std::uint64_t> soname;
    // An entry is a tag and a value of one word each, and only entries that fit whole are read: 40
    // bytes in a 64-bit file hold two of 16 bytes.
    for (std::uint64_t i = 0; i < MOST_ENTRIES && (i + 1) * 2 * word <= dynamic->size; ++i) {
        const auto entry = file.At(dynamic->offset + i * 2 * word, 2 * word);
        if (!entry) {
            return;
        }
        const Fields field(*entry, big);
        const std::uint64_t tag = field.At(0, word);
        if (tag == DT_NULL) {
            break;
        }
        if (tag == DT_STRTAB) {
            // This value is a loaded address, while the soname's is an offset into that table. The
            // two may come in either order, so they are combined only after the loop.
            strings = field.At(word, word);
        } else if (tag == DT_SONAME) {
            soname = field.At(word, word);
        }
    }
    if (!soname || !strings) {
        return;
    }
    const std::optional<std::uint64_t> at = FileOffset(loads, *strings);
    if (!at) {
        return;
    }
    std::string name;
    for (std::size_t i = 0; i < LONGEST_SONAME; ++i) {
        const auto byte = file.At(*at + *soname + i, 1);
        if (!byte) {
            return;
        }
        if ((*byte)[0] == 0) {
            // Set only once the ending zero is found, so a cut-off name is never reported.
            library.hasSoname = true;
            library.soname = name;
            return;
        }
        name += static_cast<char>((*byte)[0]);
    }
}

// `ident` must hold at least 6 bytes: byte 4 gives the word size and byte 5 the byte order, where
// anything but 2 is read as little-endian.
void ReadElf(Bytes& file, const std::vector<std::uint8_t>& ident, LibraryFile& library) {
    const int elfClass = ident[4];
    const bool wide = elfClass == ELF_CLASS_64;
    const bool big = ident[5] == ELF_BIG_ENDIAN;
    library.bits = wide ? 64 : elfClass == ELF_CLASS_32 ? 32 : 0;
    // The ELF header takes 64 bytes in a 64-bit file and 52 in a 32-bit one.
    const auto header = file.At(0, wide ? 64 : 52);
    if (library.bits == 0 || !header) {
        library.machine = "an unknown machine";
        return;
    }
    // The machine stands at offset 18 in both word sizes; only the fields after it shift.
    library.machine = NameOf(ELF_MACHINES, static_cast<unsigned>(Fields(*header, big).At(18, 2)));
    ReadElfSoname(file, *header, wide, big, library);
}

void ReadPe(Bytes& file, LibraryFile& library, std::uint64_t signature) {
    // 26 bytes are the signature (4), the COFF header (20) and the optional header's magic (2),
    // hence the magic at offset 24.
    const auto header = file.At(signature, 26);
    if (!header) {
        library.machine = "an unknown machine";
        return;
    }
    const Fields fields(*header, false);
    library.machine = NameOf(PE_MACHINES, static_cast<unsigned>(fields.At(4, 2)));
    const std::uint64_t magic = fields.At(24, 2);
    library.bits = magic == PE32_PLUS_MAGIC ? 64 : magic == PE32_MAGIC ? 32 : 0;
}

}  // namespace

LibraryFile ReadLibraryFile(const std::string& path) {
    LibraryFile library;
    Bytes file(path);
    if (!file.Open()) {
        return library;
    }
    // From here on the file counts as readable but of no known format, until a signature says
    // otherwise.
    library.format = LibraryFile::Format::Other;
    const auto ident = file.At(0, 16);
    if (!ident) {
        return library;
    }
    if (std::equal(std::begin(ELF_MAGIC), std::end(ELF_MAGIC), ident->begin())) {
        library.format = LibraryFile::Format::Elf;
        ReadElf(file, *ident, library);
        return library;
    }
    const auto stub = file.At(0, PE_POINTER_OFFSET + 4);
    if (stub && (*stub)[0] == 'M' && (*stub)[1] == 'Z') {
        // The stub alone also starts plain MS-DOS programs, so the file is a PE only when the
        // signature stands where the stub points.
        const std::uint64_t signature = Fields(*stub, false).At(PE_POINTER_OFFSET, 4);
        const auto pe = file.At(signature, 4);
        if (pe && (*pe)[0] == 'P' && (*pe)[1] == 'E' && (*pe)[2] == 0 && (*pe)[3] == 0) {
            library.format = LibraryFile::Format::Pe;
            ReadPe(file, library, signature);
        }
    }
    return library;
}

std::string Architecture(const LibraryFile& file) {
    const char* format = file.format == LibraryFile::Format::Elf  ? "ELF"
                         : file.format == LibraryFile::Format::Pe ? "PE"
                                                                  : "no library format";
    const std::string bits = file.bits != 0 ? std::to_string(file.bits) + "-bit " : "";
    return bits + file.machine + " (" + format + ")";
}

// Two files of no library format also compare equal, so true alone does not say that either is a
// library.
bool SameArchitecture(const LibraryFile& a, const LibraryFile& b) {
    return a.format == b.format && a.bits == b.bits && a.machine == b.machine;
}

}  // namespace koltra2::cli
