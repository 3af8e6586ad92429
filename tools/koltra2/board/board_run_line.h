// A board run's command line read whole against the rows of the board
// commands and the board options, before anything runs: options may stand
// anywhere, between a command and its arguments too.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_BOARD_RUN_LINE_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_BOARD_RUN_LINE_H

#include <vector>

#include "board/board_options.h"
#include "cli/command_line.h"

namespace koltra2::cli {

struct BoardRunLine {
    BoardOptions options;
    std::vector<Command> commands;
};

// Reads `args` into `line`.
Reading ReadBoardRunLine(const Args& args, BoardRunLine& line);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_BOARD_RUN_LINE_H
