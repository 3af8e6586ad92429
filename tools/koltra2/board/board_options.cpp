/*
 * Describes the options of a board run as a table of rows and stores what a command line says with
 * them in BoardOptions. Each row gives an option's words, the ranges of its values and either a
 * flag to set or a function that stores the values and returns a complaint. ApplyBoardOption runs
 * one row and notes options that depend on the simulated board. That can be checked only once a
 * board library is loaded, so MissingBackDoor comes later and holds the noted names against what
 * the library exports.
 */
#include "board_options.h"

#include <climits>

#include "cli/words.h"
#include "zqsim.h"

namespace koltra2::cli {

namespace {

// Serves both as the bound of the dump option's values and in the check of their sum, so the two
// cannot drift apart.
constexpr unsigned MEMORY_SIZE = ZQSIM_MEMORY_SIZE;

// Stores the board choice unless one is there already; the first choice stays and the second is
// refused, even when both name the same board. For example, --board sim followed by --zqlib PATH
// gives "--zqlib: the board was chosen already (--board sim)".
std::string ChooseBoard(BoardOptions& options, BoardChoice choice) {
    if (options.choice) {
        return choice.origin + ": the board was chosen already (" + options.choice->origin + ")";
    }
    options.choice = std::move(choice);
    return "";
}

// --board's words, in their order among its choices.
enum class BoardWord { Sim, Real };

}  // namespace

// The order of the rows is the order of the help. A row with `needs` must list each back-door call
// that BoardRun makes for it, since those calls are made without a null check.
const std::vector<Term>& BoardOptionTerms() {
    using Kind = ValueKind;
    // Built on the first call and kept until the program ends, so a pointer to a row stays good.
    static const std::vector<Term> rows = {
        {.name = "--board",
         .help = "sim: the simulated board (the default); real: the board\n"
                 "library the system finds for the SDK, never the simulated one",
         .values = {{.kind = Kind::Choice, .choices = {"sim", "real"}, .noun = "board"}},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 // The integer is taken as the word's place among the row's choices: "sim" is 0
                 // and "real" is 1. Reordering the choices without the enumerators would swap the
                 // boards.
                 if (static_cast<BoardWord>(values[0].integer) == BoardWord::Sim) {
                     return ChooseBoard(options, {BoardChoice::Kind::Simulated, "", "--board sim"});
                 }
                 return ChooseBoard(options, {BoardChoice::Kind::System, "", "--board real"});
             }},
        {.name = "--zqlib",
         .help = "the board library at PATH",
         .values = {{.shown = "PATH", .kind = Kind::File, .noun = "board library"}},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 // The path is kept as typed; LoadBoardLibraries makes it absolute.
                 return ChooseBoard(options, {BoardChoice::Kind::File, values[0].text, "--zqlib"});
             }},
        {.name = "--progress",
         .help = "show load progress even when stderr is not a terminal",
         .setting = &BoardOptions::progress},
        {.name = "--trace",
         .help = "print every call of the board library to stderr as it happens",
         .needs = {"zqsimSetTraceSink", "zqsimTraceNote"},
         .setting = &BoardOptions::trace},
        {.name = "--fail-open",
         .help = "every link open fails; with K, only the K-th open of the run",
         .values = {{.shown = "K", .kind = Kind::Integer, .low = 1, .high = INT_MAX}},
         .optional = true,
         .needs = {"zqsimFailAllOpens", "zqsimFailOpen"},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 // The value is optional, so an empty list means the bare option: every open
                 // fails. With K, only failOpen is set, and as K starts at 1, a failOpen of 0 can
                 // stand for "not given".
                 if (values.empty()) {
                     options.failAllOpens = true;
                 } else {
                     options.failOpen = static_cast<int>(values[0].integer);
                 }
                 return std::string();
             }},
        {.name = "--fail-write",
         .help = "the K-th write transfer of the run fails (1: the first)",
         .values = {{.shown = "K", .kind = Kind::Integer, .low = 1, .high = INT_MAX}},
         .needs = {"zqsimFailWriteExec"},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 options.failWrite = static_cast<int>(values[0].integer);
                 return std::string();
             }},
        {.name = "--reply-after",
         .help = "the board answers a read request at the (K+1)-th poll",
         .values = {{.shown = "K", .kind = Kind::Integer, .low = 0, .high = INT_MAX}},
         .needs = {"zqsimSetReplyAfter"},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 // Zero is a real setting here, an answer at the first poll, which is why
                 // replyAfter is an optional and not an int with 0 for "not given".
                 options.replyAfter = static_cast<int>(values[0].integer);
                 return std::string();
             }},
        {.name = "--no-reply",
         .help = "the board never answers a read request",
         .needs = {"zqsimSetReplyAfter"},
         .apply =
             [](const std::vector<Value>&, BoardOptions& options) {
                 // Shares its field with --reply-after, so whichever of the two comes last holds.
                 options.replyAfter = ZQSIM_NEVER;
                 return std::string();
             }},
        {.name = "--motion-ms",
         .help = "a motion that starts ends by itself N milliseconds later",
         .values = {{.shown = "N",
                     .kind = Kind::Integer,
                     .low = 1,
                     .high = INT_MAX,
                     .unit = "milliseconds"}},
         .needs = {"zqsimSetMotionDuration"},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 options.motionMs = static_cast<int>(values[0].integer);
                 return std::string();
             }},
        {.name = "--board-dump",
         .help = "after the run, print LEN bytes of board memory from ADDR\n"
                 "in hexadecimal (repeatable)",
         .values =
             {{.shown = "ADDR",
               .kind = Kind::Integer,
               .low = 0,
               .high = MEMORY_SIZE - 1,
               .hex = true},
              {.shown = "LEN", .kind = Kind::Integer, .low = 1, .high = MEMORY_SIZE, .hex = true}},
         .needs = {"zqsimReadBoard"},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 const auto address = static_cast<unsigned>(values[0].integer);
                 const auto length = static_cast<unsigned>(values[1].integer);
                 // The row's bounds check each value alone; this checks the two together. The
                 // address is at most MEMORY_SIZE - 1, so the subtraction cannot wrap below zero.
                 // At that last address 1 byte is left: a length of 1 passes and 2 is refused. An
                 // address of 0 allows the whole memory.
                 if (length > MEMORY_SIZE - address) {
                     return "--board-dump ADDR LEN: ADDR + LEN must be " + HexNumber(MEMORY_SIZE) +
                            " or less, the board's memory, not " + HexNumber(address) + " + " +
                            HexNumber(length);
                 }
                 // Ranges add up over repeated options and are dumped in the order given, overlaps
                 // included.
                 options.dumps.push_back({address, length});
                 return std::string();
             }},
        {.name = "--json",
         .help = "one JSON document on stdout instead of the result lines",
         .setting = &BoardOptions::json},
        {.name = "--strict",
         .help = "refuse a load whose file the checker warns about:\n"
                 "nothing is sent, not even the status question",
         .setting = &BoardOptions::strict},
        {.name = "--quiet",
         .help = "do not print the checker's warnings before a load",
         .setting = &BoardOptions::quiet},
        {.name = "--force",
         .help = "load and play even when the board's status cannot be\n"
                 "read first, as the library itself does; load a motion\n"
                 "even when its poses lie beyond the axis profile's limits",
         .setting = &BoardOptions::force},
        {.name = "--profile",
         .help = "hold a load's poses to the axis profile PROFILE rather\n"
                 "than to koltra2-axes.json beside its file, if there is one",
         .values = {{.shown = "PROFILE", .kind = Kind::File, .noun = "axis profile"}},
         .apply =
             [](const std::vector<Value>& values, BoardOptions& options) {
                 options.profile = values[0].text;
                 return std::string();
             }},
    };
    return rows;
}

const Term* FindBoardOption(const std::string& word) {
    return FindOption(BoardOptionTerms(), word);
}

// A row with a flag has nothing to complain about and its `apply` is not called; a row without one
// must have an `apply`.
std::string ApplyBoardOption(const Term& term, const std::vector<Value>& values,
                             BoardOptions& options) {
    std::string complaint;
    if (term.setting != nullptr) {
        options.*term.setting = true;
    } else {
        complaint = term.apply(values, options);
    }
    // Kept by name, once per option: two --board-dump options leave two ranges in `dumps` but one
    // entry here, so the later check names the option once.
    if (!term.needs.empty()) {
        bool listed = false;
        for (const std::string& given : options.backDoorOptions) {
            listed = listed || given == term.name;
        }
        if (!listed) {
            options.backDoorOptions.emplace_back(term.name);
        }
    }
    return complaint;
}

// Goes by the options given and not by the values they set, so that the message can name the
// option the user typed. It needs loaded libraries, and it stops at the first call that is
// lacking.
std::string MissingBackDoor(const BoardOptions& options, const BoardLibraries& libraries) {
    for (const std::string& given : options.backDoorOptions) {
        const Term* option = FindBoardOption(given);
        // The conditional yields a vector by value, a copy of the row's needs or an empty one, and
        // the range-for keeps it alive for the whole loop.
        for (const char* call : option != nullptr ? option->needs : std::vector<const char*>{}) {
            if (!libraries.backDoor.Has(call)) {
                return given + " needs the simulated board's " + call +
                       ", which the board library " + libraries.boardPath + " lacks";
            }
        }
    }
    return "";
}

}  // namespace koltra2::cli
