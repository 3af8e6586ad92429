// What show, graph and plot share: the motion read into its view, what
// each document begins with, and the text written to a file or to standard
// output. Each reads the file with the library's own code; a file the
// library would refuse is still shown, with its findings, and stderr says
// that the library would refuse it. With --json each gives what it shows as
// one JSON document instead.
#ifndef KOLTRA2_TOOLS_KOLTRA2_COMMANDS_MOTION_VIEWS_H
#define KOLTRA2_TOOLS_KOLTRA2_COMMANDS_MOTION_VIEWS_H

#include <string>

#include "board/reports.h"
#include "cli/command_line.h"
#include "cli/input_operand.h"
#include "view/motion_view.h"

namespace koltra2::cli {

// Reads the operand into a model; the failure's exit status when there is
// nothing to show (the file cannot be opened or read), -1 to go on.
int BuildView(const std::string& command, bool json, InputOperand& file, const CommandLine& line,
              motion::MotionView& view);

// Writes `text` to the named file, or to standard output for "-"; empty, or
// why it could not.
std::string Deliver(const std::string& output, const std::string& text);

// What every command's document begins with.
Json Heading(const std::string& shown, const motion::MotionView& view);

// graph and plot: the DOT or CSV to stdout or to -o, or with --json the
// same facts as a document on stdout.
int RunShowing(const std::string& command, const CommandLine& line,
               std::string (*text)(const motion::MotionView&, const std::string& shown),
               Json (*document)(const std::string& shown, const motion::MotionView&));

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_COMMANDS_MOTION_VIEWS_H
