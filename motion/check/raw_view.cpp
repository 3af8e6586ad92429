/*
 * Decodes a file's bytes into code units and tells on which line an offset stands, how far that
 * line goes on and how many lines of text follow. ByteSource supplies the bytes, and two
 * UnitCursors each keep a block of them, so looking ahead does not displace the block used for
 * counting. Open or Use must come first, as TakeEncoding sets the unit size that the cursors and
 * AlignDown work with.
 */
#include "raw_view.h"

#include <algorithm>
#include <cstring>

namespace koltra2::motion {

namespace {

constexpr std::size_t BLOCK_BYTES = 65536;
constexpr long LINE_FEED = 0x000A;
constexpr long BYTE_ORDER_MARK = 0xFEFF;

bool IsBlankOrNothing(long unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\v' || unit == u'\f' ||
           unit == 0 || unit == BYTE_ORDER_MARK;
}

// The low byte comes first: the bytes 0A 00 give 0x000A, and FF FE give 0xFEFF.
long Decode(const std::uint8_t* bytes, std::uint64_t unitBytes) {
    return unitBytes == 2 ? bytes[0] | (bytes[1] << 8) : bytes[0];
}

}  // namespace

std::size_t ByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (!inMemory_) {
        return file_.ReadAt(offset, buffer, count);
    }
    if (offset >= size_) {
        return 0;
    }
    // The check above keeps the subtraction from wrapping. A read across the end is shortened: 10
    // bytes asked at offset 95 of 100 give 5.
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::memcpy(buffer, bytes_ + offset, taken);
    return taken;
}

std::uint64_t ByteSource::NextData(std::uint64_t offset) {
    // Bytes in memory have no holes to pass over.
    return inMemory_ ? offset : file_.NextData(offset);
}

const std::uint8_t* UnitCursor::Bytes(std::uint64_t offset, std::size_t& available) {
    const bool held = offset >= blockStart_ && offset - blockStart_ + unitBytes_ <= block_.size();
    if (!held) {
        block_.resize(BLOCK_BYTES);
        const std::size_t got = file_.ReadAt(offset, block_.data(), block_.size());
        // An odd last byte in UTF-16 is dropped, so callers can step by whole units and see 0
        // available rather than half a unit.
        block_.resize(got - got % unitBytes_);
        blockStart_ = offset;
    }
    const std::size_t skip = static_cast<std::size_t>(offset - blockStart_);
    available = block_.size() - skip;
    return block_.data() + skip;
}

long UnitCursor::UnitAt(std::uint64_t offset) {
    std::size_t available = 0;
    const std::uint8_t* bytes = Bytes(offset, available);
    return available < unitBytes_ ? -1 : Decode(bytes, unitBytes_);
}

RawView::RawView() : counter_(file_), lookahead_(file_) {}

bool RawView::Open(const std::u16string& name) {
    if (!file_.Open(name)) {
        return false;
    }
    TakeEncoding();
    return true;
}

void RawView::Use(const std::uint8_t* bytes, std::size_t size) {
    file_.Use(bytes, size);
    TakeEncoding();
}

void RawView::TakeEncoding() {
    // The library decides the encoding from the file's first two bytes.
    std::uint8_t head[2] = {};
    utf16_ = file_.ReadAt(0, head, 2) == 2 && head[0] == 0xFF && head[1] == 0xFE;
    counter_.SetUnitBytes(UnitBytes());
    lookahead_.SetUnitBytes(UnitBytes());
}

std::uint64_t RawView::AlignDown(std::uint64_t offset) const {
    return offset - offset % UnitBytes();
}

long RawView::UnitAt(std::uint64_t offset) {
    return counter_.UnitAt(AlignDown(offset));
}

std::int64_t RawView::LineAt(std::uint64_t offset) {
    offset = AlignDown(offset);
    if (offset < counted_) {
        // Reading never goes back; should a caller, count again.
        counted_ = 0;
        lineFeeds_ = 0;
    }
    const std::uint64_t unit = UnitBytes();
    while (counted_ < offset) {
        // A hole holds no line feed.
        const std::uint64_t data = AlignDown(file_.NextData(counted_));
        if (data > counted_) {
            // A hole may run past the offset asked for. If counted_ went with it, a later call for
            // an offset inside the hole would count again from the start.
            counted_ = std::min(data, offset);
            continue;
        }
        std::size_t available = 0;
        const std::uint8_t* bytes = counter_.Bytes(counted_, available);
        if (available == 0) {
            break;
        }
        const auto span =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, offset - counted_));
        for (std::size_t i = 0; i + unit <= span; i += unit) {
            if (Decode(bytes + i, unit) == LINE_FEED) {
                ++lineFeeds_;
            }
        }
        counted_ += span;
    }
    return 1 + lineFeeds_;
}

bool RawView::StartsLine(std::uint64_t offset) {
    offset = AlignDown(offset);
    // Just after the two-byte mark the first line is still at its beginning.
    if (offset == 0 || (utf16_ && offset == 2)) {
        return true;
    }
    return UnitAt(offset - UnitBytes()) == LINE_FEED;
}

// No hole is skipped here, since the first zero unit in a hole already ends the line.
std::uint64_t RawView::LineEndFrom(std::uint64_t from) {
    const std::uint64_t unit = UnitBytes();
    std::uint64_t at = from;
    for (;;) {
        std::size_t available = 0;
        const std::uint8_t* bytes = lookahead_.Bytes(at, available);
        if (available == 0) {
            return at;
        }
        for (std::size_t i = 0; i + unit <= available; i += unit) {
            const long value = Decode(bytes + i, unit);
            if (value == 0 || value == LINE_FEED) {
                return at + i;
            }
        }
        at += available;
    }
}

RawView::Extent RawView::LineFrom(std::uint64_t offset) {
    std::uint64_t from = AlignDown(offset);
    if (utf16_ && UnitAt(from) == BYTE_ORDER_MARK) {
        from += 2;
    }
    // An offset within the stretch found last reuses its end, so a long line read in many pieces
    // is not scanned anew for each. In 8-bit text with the end at 110 found from 10, a read from
    // 60 has 50 units. The fields' first values, 1 and 0, match no offset.
    if (from < lineEndFrom_ || from > lineEnd_) {
        lineEndFrom_ = from;
        lineEnd_ = LineEndFrom(from);
    }
    return {(lineEnd_ - from) / UnitBytes(), lineEnd_};
}

std::uint64_t RawView::TextLinesFrom(std::uint64_t offset) {
    const std::uint64_t unit = UnitBytes();
    std::uint64_t at = AlignDown(offset);
    std::uint64_t lines = 0;
    bool text = false;
    for (;;) {
        // A hole holds only zeros: neither text nor a line feed.
        at = std::max(at, AlignDown(file_.NextData(at)));
        std::size_t available = 0;
        const std::uint8_t* bytes = lookahead_.Bytes(at, available);
        if (available == 0) {
            break;
        }
        for (std::size_t i = 0; i + unit <= available; i += unit) {
            const long value = Decode(bytes + i, unit);
            if (value == LINE_FEED) {
                lines += text ? 1 : 0;
                text = false;
            } else if (!IsBlankOrNothing(value)) {
                text = true;
            }
        }
        at += available;
    }
    // A last line with text counts even without a line feed after it.
    return lines + (text ? 1 : 0);
}

}  // namespace koltra2::motion
