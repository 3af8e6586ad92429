// Makes koltra2's bash completion: the template's logic, with its tables
// filled in from the tool's rows of commands, options and arguments.
//
//   koltra2_make_completion TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_options.h"
#include "cli/command_table.h"

namespace {

using namespace koltra2::cli;

const std::string PLACE = "@KOLTRA2_COMPLETION_TABLES@";

// What follows a term, as the template's _koltra2_value reads it: its
// first value's completion.
std::string Value(const Term& term) {
    const ValueRule& rule = term.values.front();
    std::string words = "words";
    for (const char* choice : rule.choices) {
        words += std::string(" ") + choice;
    }
    return rule.kind == ValueKind::File     ? "files"
           : rule.kind == ValueKind::Choice ? words
           : term.optional                  ? "optional"
                                            : "nothing";
}

struct Tables {
    std::string commands[2];  // the board commands, those that run alone
    std::string options;
    std::string after;

    // A command's terms: its options' names, what follows each option that
    // takes a value, and what follows `before`, its first argument.
    void Add(const std::string& command, const std::vector<Term>& terms,
             const std::string& before) {
        std::string names;
        for (const Term& term : terms) {
            if (term.name == nullptr && &term == &terms.front()) {
                after += "    [\"" + command + " " + before + "\"]=\"" + Value(term) + "\"\n";
            }
            for (const char* name : {term.name, term.alias}) {
                if (name != nullptr) {
                    names += std::string(name) + " ";
                }
                if (name != nullptr && !term.values.empty()) {
                    after += "    [\"" + command + " " + name + "\"]=\"" + Value(term) + "\"\n";
                }
            }
        }
        if (!names.empty()) {
            options += "    [" + command + "]=\"" + names + HELP_OPTION + "\"\n";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::ifstream in(argc == 3 ? argv[1] : "", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    const std::size_t place = text.find(PLACE);
    if (place == std::string::npos) {
        std::cerr << "usage: koltra2_make_completion TEMPLATE OUTPUT (a template with " << PLACE
                  << ")\n";
        return 1;
    }
    Tables tables;
    tables.Add("board", BoardOptionTerms(), "");
    for (const BoardCommand* command : BoardCommands()) {
        tables.commands[0] += command->name + std::string(" ");
        tables.Add("board", command->arguments, command->name);
    }
    for (const ToolCommand* command : ToolCommands()) {
        tables.commands[1] += command->name + std::string(" ");
        tables.Add(command->name, command->terms, "");
    }
    text.replace(place, PLACE.size(),
                 "_koltra2_board_commands=\"" + tables.commands[0] + "\"\n" +
                     "_koltra2_tool_commands=\"" + tables.commands[1] + "\"\n" +
                     "declare -gA _koltra2_options=(\n" + tables.options + ")\n" +
                     "declare -gA _koltra2_after=(\n" + tables.after + ")");
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "koltra2_make_completion: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
