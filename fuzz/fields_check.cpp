// The property of fields and numbers (CheckFields): the field calls chained
// as the parsers chain them, and the number readings at every position,
// against the reference readings.
#include <algorithm>
#include <memory>
#include <vector>

#include "check_support.h"
#include "fuzz_checks.h"
#include "motionfile/fields.h"
#include "reference_parsers.h"

namespace koltra2::fuzz {
namespace {

std::string CheckNumbersAt(const TextUnit* text, const std::string& where) {
    const int hex = motionfile::ParseHexWord(text);
    // A digit is worth at most 35, for Z, so four give at most 35 * (4096 + 256 + 16 + 1) =
    // 152915.
    if (hex < 0 || hex > 152915 || hex != ReferenceHexWord(text)) {
        return Describe(("ParseHexWord" + where).c_str(), hex, ReferenceHexWord(text));
    }
    const std::int32_t decimal = motionfile::ParseDecimal(text);
    const std::optional<std::int32_t> reference = ReferenceDecimal(text);
    // Without a reference value the reading is left open: ParseDecimal has still run on the text,
    // but its result is not compared.
    if (reference && decimal != *reference) {
        return Describe(("ParseDecimal" + where).c_str(), decimal, *reference);
    }
    return {};
}

// Chains field calls from the start of the text as the parsers do; `pattern`
// says, call by call, whether a name field is taken.
std::string CheckFieldChain(const TextUnit* text, std::size_t length, unsigned pattern) {
    const std::unique_ptr<TextUnit[]> out(new TextUnit[length + 1]);
    std::size_t from = 0;
    // Needs no bound: a pass that goes on moves `from` past an opening and a closing bracket, so
    // the text runs out in the end.
    for (unsigned call = 0;; ++call) {
        // The choice repeats after 16 calls: pattern 0x5B takes name fields on calls 0, 1, 3, 4
        // and 6 of each 16.
        const bool name = ((pattern >> (call % 16)) & 1) != 0;
        const char* which = name ? "ExtractNameField" : "ExtractField";
        const std::string at = std::string(" in ") + which + " call " + std::to_string(call);
        const ExpectedField expected = FindField(text, from, name);
        // Refilled before each call, so neither text nor a terminator left by the last field can
        // pass for this call's output.
        std::fill(out.get(), out.get() + length + 1, UNWRITTEN);
        const TextUnit* after = name ? motionfile::ExtractNameField(text + from, out.get())
                                     : motionfile::ExtractField(text + from, out.get());
        if (after == nullptr) {
            if (expected.found) {
                return "null for a field that is there" + at;
            }
            return out[0] == 0 ? std::string() : "out is not empty after null" + at;
        }
        if (after < text || after > text + length) {
            return "the position lies outside the text" + at;
        }
        if (!expected.found) {
            return "a field where there is none" + at;
        }
        // In `a[12]b` from 0, the field begins at 2 and ends at 4, and the call must return
        // position 5.
        if (after != text + expected.after) {
            return Describe(("position" + at).c_str(), after - text,
                            static_cast<long long>(expected.after));
        }
        const std::size_t units = expected.end - expected.begin;
        if (!std::equal(out.get(), out.get() + units, text + expected.begin) || out[units] != 0) {
            return "out is not the field's text" + at;
        }
        std::string numbers = CheckNumbersAt(out.get(), " of the field" + at);
        // With exactly two units this starts at the terminator; a shorter field would put the
        // start beyond it.
        if (numbers.empty() && units >= 2) {
            numbers = CheckNumbersAt(out.get() + 2, " of the field's third unit" + at);
        }
        if (!numbers.empty()) {
            return numbers;
        }
        from = expected.after;
    }
}

}  // namespace

// Returns an empty string when every check holds, else the first failure.
std::string CheckFields(const std::uint8_t* data, std::size_t size) {
    std::vector<TextUnit> units;
    // Low byte first: 5B 00 31 00 5D 00 gives `[1]`. An odd last byte is dropped, and a zero unit
    // ends the text.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<TextUnit>(data[i] | data[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    // The text in a buffer of exactly its length and terminator, so a read
    // past the terminator is caught.
    const std::size_t length = units.size();
    const std::unique_ptr<TextUnit[]> text(new TextUnit[length + 1]);
    std::copy(units.begin(), units.end(), text.get());
    text[length] = 0;

    const unsigned mixed = length > 0 ? text[0] : 0;
    // All plain fields, all name fields, then a mix chosen by the text's own first unit.
    for (unsigned pattern : {0u, 0xFFFFu, mixed}) {
        std::string failure = CheckFieldChain(text.get(), length, pattern);
        if (!failure.empty()) {
            return failure;
        }
    }
    // The last start is the terminator itself, where both readings get an empty string.
    for (std::size_t i = 0; i <= length; ++i) {
        std::string failure = CheckNumbersAt(text.get() + i, " at unit " + std::to_string(i));
        if (!failure.empty()) {
            return failure;
        }
    }
    // `units` was never handed to the library, so it still shows what the text was before the
    // calls.
    if (!std::equal(units.begin(), units.end(), text.get()) || text[length] != 0) {
        return "the text was changed";
    }
    return {};
}

}  // namespace koltra2::fuzz
