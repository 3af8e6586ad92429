/*
 * Gives standard input a name that can be opened like any other file's. For '-', Prepare must
 * succeed before LibraryName is used, since without a copy LibraryName returns the literal '-'.
 * The copy belongs to the operand and moves with it.
 */
#include "input_operand.h"

#include <utility>

#include "system/output.h"
#include "system/system.h"
#include "utf.h"

namespace koltra2::cli {

InputOperand::InputOperand(std::string operand)
    : operand_(std::move(operand)), shown_(system::TerminalText(operand_)) {}
// Defined here, where StandardInputCopy is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
InputOperand::~InputOperand() = default;
InputOperand::InputOperand(InputOperand&&) noexcept = default;
InputOperand& InputOperand::operator=(InputOperand&&) noexcept = default;

bool InputOperand::Prepare(std::uint64_t limit, const std::string& beyondLimit,
                           std::string& failure) {
    if (!IsStandardInput() || copy_) {
        return true;
    }
    if (system::StandardStreamClosedAtStart(0)) {
        failure = "standard input is closed";
        return false;
    }
    copy_ = std::make_unique<system::StandardInputCopy>();
    if (!copy_->Make(limit, failure)) {
        // Dropped on failure, so that LibraryName cannot name a failed copy and another Prepare
        // does not take it for a finished one.
        copy_.reset();
        failure = "cannot take standard input: " + failure;
        return false;
    }
    if (copy_->Truncated()) {
        copy_.reset();
        failure = beyondLimit;
        return false;
    }
    return true;
}

bool PrepareMotionFile(InputOperand& file, std::string& failure) {
    return file.Prepare(
        LONGEST_MOTION_INPUT,
        "standard input holds more than " + std::to_string(LONGEST_MOTION_INPUT >> 20) +
            " MiB, the most the tool copies of a motion file; name the file instead",
        failure);
}

std::u16string InputOperand::LibraryName() const {
    return util::FileNameToUtf16(copy_ ? copy_->Path() : operand_);
}

std::string StandardInputTwice(const std::vector<std::string>& operands) {
    int named = 0;
    for (const std::string& operand : operands) {
        named += operand == "-" ? 1 : 0;
    }
    return named > 1 ? "standard input ('-') is named twice, and it can be read once only" : "";
}

}  // namespace koltra2::cli
