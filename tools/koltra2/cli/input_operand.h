// A file the command line names for reading, standard input among them.
#ifndef KOLTRA2_TOOLS_KOLTRA2_CLI_INPUT_OPERAND_H
#define KOLTRA2_TOOLS_KOLTRA2_CLI_INPUT_OPERAND_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace koltra2::system {
class StandardInputCopy;
}

namespace koltra2::cli {

// The most bytes taken from standard input for a motion file: it is copied
// into a temporary file, and an endless stream must not fill the disk.
inline constexpr std::uint64_t LONGEST_MOTION_INPUT = std::uint64_t{256} << 20;

// A file the command line names for reading. "-" is standard input: the
// library opens files by name only, so it is copied into a private
// temporary file first, which goes when this does. Reports name the file
// as the command line did.
class InputOperand {
  public:
    explicit InputOperand(std::string operand);
    ~InputOperand();
    InputOperand(InputOperand&&) noexcept;
    InputOperand& operator=(InputOperand&&) noexcept;

    bool IsStandardInput() const { return operand_ == "-"; }
    // Makes the copy of standard input, of at most `limit` bytes; nothing to
    // do for a file given by name. False, with the reason, when it fails, or
    // with `beyondLimit` when standard input holds more.
    bool Prepare(std::uint64_t limit, const std::string& beyondLimit, std::string& failure);
    // As reports name it: the command line's word as a terminal may show
    // it, a byte that is no part of UTF-8 and a control character escaped
    // (system::TerminalText).
    const std::string& Shown() const { return shown_; }
    // The command line's word as given.
    const std::string& Operand() const { return operand_; }
    // The name the library opens: exactly the file the word names.
    std::u16string LibraryName() const;

  private:
    std::string operand_;
    std::string shown_;
    std::unique_ptr<system::StandardInputCopy> copy_;
};

// Prepares a motion file operand: standard input up to LONGEST_MOTION_INPUT.
bool PrepareMotionFile(InputOperand& file, std::string& failure);

// "standard input is named twice" when more than one of `operands` is "-";
// empty otherwise. Standard input can be read once only.
std::string StandardInputTwice(const std::vector<std::string>& operands);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_CLI_INPUT_OPERAND_H
