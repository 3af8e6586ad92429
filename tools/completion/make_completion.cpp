// Makes koltra2's bash completion from the tool's own rows: the template's
// logic with the tables of commands, options and values filled in from the
// board commands, the board options and the commands that run alone.
//
//   koltra2_make_completion TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_commands.h"
#include "board_options.h"
#include "cli.h"

namespace {

using namespace koltra2::cli;

constexpr const char* PLACE = "@KOLTRA2_COMPLETION_TABLES@";

// What follows a term's name, as the template's _koltra2_value reads it.
std::string Value(const Term& term) {
    if (term.kind == ValueKind::File) {
        return "files";
    }
    if (term.kind == ValueKind::Choice) {
        std::string words = "words";
        for (const char* choice : term.choices) {
            words += std::string(" ") + choice;
        }
        return words;
    }
    return term.optional ? "optional" : "nothing";
}

// One command's rows: its options' names, and what follows each option that
// takes a value (and the command's first argument, after its name).
void AddCommand(const std::string& command, const std::vector<Term>& terms,
                const std::string& argumentAfter, std::string& options, std::string& after) {
    std::string names;
    bool argument = false;
    for (const Term& term : terms) {
        if (term.name == nullptr) {
            if (!argument) {
                after +=
                    "    [\"" + command + " " + argumentAfter + "\"]=\"" + Value(term) + "\"\n";
            }
            argument = true;
            continue;
        }
        for (const char* name : {term.name, term.alias}) {
            if (name == nullptr) {
                continue;
            }
            names += std::string(name) + " ";
            if (term.kind != ValueKind::None) {
                after += "    [\"" + command + " " + name + "\"]=\"" + Value(term) + "\"\n";
            }
        }
    }
    if (!names.empty()) {
        options += "    [" + command + "]=\"" + names + HELP_OPTION + "\"\n";
    }
}

std::string Tables() {
    std::string boardCommands;
    std::string toolCommands;
    std::string options;
    std::string after;
    AddCommand("board", BoardOptionTerms(), "", options, after);
    for (const BoardCommand& command : BoardCommands()) {
        boardCommands += (boardCommands.empty() ? "" : " ") + std::string(command.name);
        // A board command's argument follows its name.
        AddCommand("board", command.arguments, command.name, options, after);
    }
    for (const ToolCommand* command : ToolCommands()) {
        toolCommands += (toolCommands.empty() ? "" : " ") + std::string(command->name);
        AddCommand(command->name, command->terms, "", options, after);
    }
    return "_koltra2_board_commands=\"" + boardCommands + "\"\n" + "_koltra2_tool_commands=\"" +
           toolCommands + "\"\n" + "declare -gA _koltra2_options=(\n" + options + ")\n" +
           "declare -gA _koltra2_after=(\n" + after + ")";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: koltra2_make_completion TEMPLATE OUTPUT\n");
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    const std::size_t place = text.find(PLACE);
    if (!in || place == std::string::npos) {
        std::fprintf(stderr, "koltra2_make_completion: %s holds no %s\n", argv[1], PLACE);
        return 1;
    }
    text.replace(place, std::string(PLACE).size(), Tables());
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "koltra2_make_completion: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
