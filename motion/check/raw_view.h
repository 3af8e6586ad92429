// The motion file's bytes as they stand, to place each of the library's reads
// on the file's physical lines. The file is opened once and read forward in
// blocks, never held whole: one cursor counts line feeds up to the read being
// placed, another looks ahead to the end of its line, and each byte is
// scanned a bounded number of times, so a check costs time in proportion to
// the file. Offsets are 64-bit throughout, so files past 4 GiB are placed
// right. A reader that holds a file's bytes already gives them instead, and
// nothing is read.
#ifndef KOLTRA2_MOTION_CHECK_RAW_VIEW_H
#define KOLTRA2_MOTION_CHECK_RAW_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace koltra2::motion {

// Where the bytes come from: an open file, or bytes in memory that a file
// held.
class ByteSource {
  public:
    bool Open(const std::u16string& name) { return file_.Open(name); }
    // The caller's bytes, which outlast this.
    void Use(const std::uint8_t* bytes, std::size_t size) {
        bytes_ = bytes;
        size_ = size;
        inMemory_ = true;
    }
    bool IsOpen() const { return inMemory_ || file_.IsOpen(); }
    // The bytes' count, or the file's length when it was opened.
    std::uint64_t Size() const { return inMemory_ ? size_ : file_.Size(); }
    // As util::InputFile's.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
    std::uint64_t NextData(std::uint64_t offset);

  private:
    util::InputFile file_;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool inMemory_ = false;
};

// A forward reader of one file's code units through a block of its own.
class UnitCursor {
  public:
    explicit UnitCursor(ByteSource& file) : file_(file) {}
    void SetUnitBytes(std::uint64_t bytes) { unitBytes_ = bytes; }
    // The code unit at `offset`, or -1 where no whole unit stands.
    long UnitAt(std::uint64_t offset);
    // The bytes held from `offset` on, a whole number of units, reading the
    // block that begins there when `offset` lies outside the one held;
    // `available` is 0 at the end of the file.
    const std::uint8_t* Bytes(std::uint64_t offset, std::size_t& available);

  private:
    ByteSource& file_;
    std::uint64_t unitBytes_ = 1;
    std::vector<std::uint8_t> block_;
    std::uint64_t blockStart_ = 0;
};

class RawView {
  public:
    RawView();
    bool Open(const std::u16string& name);
    // The bytes a file held, which outlast this.
    void Use(const std::uint8_t* bytes, std::size_t size);
    bool IsOpen() const { return file_.IsOpen(); }
    bool Utf16() const { return utf16_; }
    // Up to `count` bytes from the file's start into `out`; how many.
    std::size_t ReadHead(std::uint8_t* out, std::size_t count) {
        return file_.ReadAt(0, out, count);
    }
    // Up to `count` bytes from `offset` into `out`; how many.
    std::size_t ReadBytes(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
        return file_.ReadAt(offset, out, count);
    }
    std::uint64_t UnitBytes() const { return utf16_ ? 2 : 1; }
    // The file's length when it was opened.
    std::uint64_t Size() const { return file_.Size(); }

    // The code unit at `offset`, or -1 beyond the end.
    long UnitAt(std::uint64_t offset);
    // The physical line, 1 first, that holds the byte at `offset`. Each call
    // asks for an offset at or after the one before, as reading goes.
    std::int64_t LineAt(std::uint64_t offset);
    // True when a read from `offset` begins a physical line rather than going
    // on inside one (after a cut or a zero unit).
    bool StartsLine(std::uint64_t offset);
    // The line read from `offset` as it stands in the file: its units (past a
    // mark the reader drops) up to the line feed, a zero unit or the end, and
    // the offset of that end.
    struct Extent {
        std::uint64_t units = 0;
        std::uint64_t end = 0;
    };
    Extent LineFrom(std::uint64_t offset);
    // The lines from `offset` to the end that hold anything but white space,
    // zero units and byte-order marks.
    std::uint64_t TextLinesFrom(std::uint64_t offset);

  private:
    // The first offset at or after `from` that holds a line feed or a zero
    // unit, or where whole units end.
    std::uint64_t LineEndFrom(std::uint64_t from);
    std::uint64_t AlignDown(std::uint64_t offset) const;
    void TakeEncoding();

    ByteSource file_;
    bool utf16_ = false;
    UnitCursor counter_;          // behind: counts line feeds
    UnitCursor lookahead_;        // ahead: finds where a line ends
    std::uint64_t counted_ = 0;   // line feeds before this offset are counted
    std::int64_t lineFeeds_ = 0;  // how many
    // The line end found last: the first line feed or zero unit at or after
    // lineEndFrom_ is lineEnd_, so it is also that of every offset between.
    std::uint64_t lineEndFrom_ = 1;
    std::uint64_t lineEnd_ = 0;
};

}  // namespace koltra2::motion

#endif  // KOLTRA2_MOTION_CHECK_RAW_VIEW_H
