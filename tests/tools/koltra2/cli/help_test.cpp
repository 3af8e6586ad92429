// The help's facts, each taken from its home: every command's help names
// them by value, with no name of a fact left unread, and reads the board's
// own numbers where it tells them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/command_table.h"
#include "cli/help.h"

namespace koltra2::cli {
namespace {

std::vector<std::pair<std::string, std::string>> EveryHelp() {
    std::vector<std::pair<std::string, std::string>> helps;
    for (const BoardCommand* command : BoardCommands()) {
        helps.emplace_back(command->name, command->help);
    }
    for (const ToolCommand* command : ToolCommands()) {
        helps.emplace_back(command->name, command->help);
    }
    return helps;
}

TEST(Help, LeavesNoFactUnread) {
    for (const auto& [name, help] : EveryHelp()) {
        EXPECT_EQ(help.find_first_of("{}"), std::string::npos) << name << ":\n" << help;
    }
    EXPECT_EQ(WithFacts("{a} and {a}, {image base}", {{"{a}", "1"}}), "1 and 1, 0x201A00");
}

// The board's numbers, written out here on purpose: a fact taken from the
// wrong home reads otherwise.
TEST(Help, TellsTheBoardsFacts) {
    const struct {
        const char* command;
        const char* says;
    } cases[] = {
        {"load", "memory at 0x201A00 in transfers of 250 bytes, with the board's\npause of 80 ms"},
        {"load", "(at\nmost 256 MiB)"},
        {"play", "starts the image at 0x201A00."},
        {"set", "N above 255 gives KOLTRA2_ERR_RANGE"},
        {"servo", "variable 252 becomes 1 or 0"},
        {"wait", "every 50 ms until no motion runs"},
        {"wait", "SECONDS (10 when left out"},
        {"check", "(at most 256 MiB)"},
        {"convert", "of\nat most 64 MiB: a name ending in .json"},
    };
    for (const auto& c : cases) {
        std::string help;
        for (const auto& [name, text] : EveryHelp()) {
            help += name == c.command ? text : "";
        }
        EXPECT_NE(help.find(c.says), std::string::npos) << c.command << ":\n" << help;
    }
}

}  // namespace
}  // namespace koltra2::cli
