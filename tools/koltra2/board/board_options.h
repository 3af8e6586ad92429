// The options of a board run, one row each: which board library it drives,
// and the simulated board's faults, trace and memory dump, which its back
// door serves and a board's own library lacks.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_OPTIONS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "board/board_libraries.h"
#include "cli/option_rows.h"

namespace koltra2::cli {

struct DumpRange {
    unsigned address;
    unsigned length;
};

struct BoardOptions {
    std::optional<BoardChoice> choice;  // nothing: KOLTRA2_BOARD, else the simulated board
    bool trace = false;
    bool progress = false;
    bool failAllOpens = false;
    int failOpen = 0;
    int failWrite = 0;
    std::optional<int> replyAfter;
    int motionMs = 0;
    std::vector<DumpRange> dumps;
    bool json = false;    // one JSON document on stdout
    bool strict = false;  // a load the checker warns about is refused
    bool quiet = false;   // the checker's warnings are not printed
    // A load or a play goes on when the status cannot be read; a load, when
    // a pose lies beyond the axis profile's limits.
    bool force = false;
    std::string profile;  // --profile: the axis profile a load holds to; empty for the one beside
    // False: none is looked for beside the file (a temporary file of the
    // control center's, whose folder is no motion's), only `profile` holds.
    bool profileBeside = true;
    // A refusal that --force would override says so; the control center,
    // which offers no --force, leaves that out.
    bool offerForce = true;
    // The options given that need the back door, each once, in their order.
    std::vector<std::string> backDoorOptions;
};

// The board option that `word` names; null for none.
const Term* FindBoardOption(const std::string& word);

// Sets what the board option `term` says, with its values as read. Empty
// when it can; else what is wrong with them together: the board chosen
// twice, a dump beyond the board's memory.
std::string ApplyBoardOption(const Term& term, const std::vector<Value>& values,
                             BoardOptions& options);

// The first back-door call that an option given needs and the board library
// lacks, as a usage error naming both; empty when it has them all.
std::string MissingBackDoor(const BoardOptions& options, const BoardLibraries& libraries);

// The board options, one term each, in the help's order.
const std::vector<Term>& BoardOptionTerms();

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_OPTIONS_H
