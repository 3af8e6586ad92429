/*
 * Reads the board options of the command line into a BoardOptions, led by one table of terms.
 * ParseBoardOption finds the row whose name equals the word, then sets the flag the row points to
 * or calls the row's parser, which takes its values from the shared Words and reports its own
 * usage errors. Options that need special calls of the board library are also noted by name.
 * MissingBackDoor compares those names with the library once it is known, so it has to come after
 * the parsing.
 */
#include "board_options.h"

#include <climits>

#include "board_commands.h"
#include "zqsim.h"

namespace koltra2::cli {

namespace {

// Board addresses run from 0 to one below this; --board-dump checks both of its numbers against
// it.
constexpr unsigned MEMORY_SIZE = ZQSIM_MEMORY_SIZE;

// The option's value, or nothing after a usage error.
std::optional<std::string> Value(Words& words, const Word& option, const char* what) {
    // The complaint goes out here, so a caller that gets nothing has only to return EXIT_USAGE and
    // should not report again.
    std::optional<std::string> value = words.Value(option);
    if (!value) {
        UsageError(option.text + " needs " + what);
    }
    return value;
}

// A whole number from `low` on.
std::optional<int> Count(Words& words, const Word& given, long long low) {
    const std::string option = given.text;
    const auto text = Value(words, given, "K");
    if (!text) {
        return std::nullopt;
    }
    // INT_MAX as the upper limit lets the cast below keep the value. A missing K and an unusable
    // one both come back empty, with the complaint already made.
    const auto k = ParseInteger(*text, low, INT_MAX);
    if (!k) {
        UsageError(option + " K: K must be " + std::to_string(low) + " or more, not '" + *text +
                   "'");
        return std::nullopt;
    }
    return static_cast<int>(*k);
}

int ChooseBoard(BoardOptions& options, BoardChoice choice) {
    // The first choice stands, and any second one is an error, even the same again. "--board sim
    // --zqlib PATH" gives "--zqlib: the board was chosen already (--board sim)", which is what
    // `origin` is kept for.
    if (options.choice) {
        return UsageError(choice.origin + ": the board was chosen already (" +
                          options.choice->origin + ")");
    }
    options.choice = std::move(choice);
    return EXIT_OK;
}

}  // namespace

const std::vector<Term>& BoardOptionTerms() {
    using Kind = ValueKind;
    // Each row has either a `setting`, for a plain flag, or a `parse` function; ParseBoardOption
    // calls `parse` whenever `setting` is null, so a new row must fill one of them. `needs` names
    // the board library calls the option depends on.
    static const std::vector<Term> rows = {
        {.name = "--board",
         .help = "sim: the simulated board (the default); real: the board\n"
                 "library the system finds for the SDK, never the simulated one",
         .kind = Kind::Choice,
         .choices = {"sim", "real"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto which = Value(words, option, "sim or real");
                 if (!which) {
                     return EXIT_USAGE;
                 }
                 if (*which == "sim") {
                     // The origin holds the value as well as the option, so a later clash shows
                     // which board had been chosen.
                     return ChooseBoard(options, {BoardChoice::Kind::Simulated, "", "--board sim"});
                 }
                 if (*which == "real") {
                     return ChooseBoard(options, {BoardChoice::Kind::System, "", "--board real"});
                 }
                 return UsageError("--board: say sim or real, not '" + *which + "'");
             }},
        {.name = "--zqlib",
         .value = "PATH",
         .help = "the board library at PATH",
         .kind = Kind::File,
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto path = Value(words, option, "PATH");
                 if (!path) {
                     return EXIT_USAGE;
                 }
                 // An empty path is stopped here, before it can become the run's one board choice.
                 if (path->empty()) {
                     return UsageError("--zqlib: PATH is empty");
                 }
                 return ChooseBoard(options, {BoardChoice::Kind::File, *path, "--zqlib"});
             }},
        {.name = "--progress",
         .help = "show load progress even when stderr is not a terminal",
         .setting = &BoardOptions::progress},
        {.name = "--trace",
         .help = "print every call of the board library to stderr as it happens",
         .needs = {"zqsimSetTraceSink", "zqsimTraceNote"},
         .setting = &BoardOptions::trace},
        {.name = "--fail-open",
         .value = "K",
         .help = "every link open fails; with K, only the K-th open of the run",
         .kind = Kind::Integer,
         .optional = true,
         .needs = {"zqsimFailAllOpens", "zqsimFailOpen"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 // An optional K: a number is never a command's name.
                 if (const auto text = words.NumericValue(option)) {
                     // The two forms fill separate fields: "--fail-open 3" sets `failOpen` to 3
                     // and a bare "--fail-open" sets `failAllOpens`. Neither clears the other, so
                     // giving both forms leaves both set.
                     const auto k = ParseInteger(*text, 1, INT_MAX);
                     if (!k) {
                         return UsageError("--fail-open K: K must be 1 or more");
                     }
                     options.failOpen = static_cast<int>(*k);
                 } else {
                     options.failAllOpens = true;
                 }
                 return EXIT_OK;
             }},
        {.name = "--fail-write",
         .value = "K",
         .help = "the K-th write transfer of the run fails (1: the first)",
         .kind = Kind::Integer,
         .needs = {"zqsimFailWriteExec"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto k = Count(words, option, 1);
                 // After a usage error the field becomes 0, which no K can be, as K starts from 1.
                 options.failWrite = k.value_or(0);
                 return k ? EXIT_OK : EXIT_USAGE;
             }},
        {.name = "--reply-after",
         .value = "K",
         .help = "the board answers a read request at the (K+1)-th poll",
         .kind = Kind::Integer,
         .needs = {"zqsimSetReplyAfter"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 // Here 0 is a proper value, meaning an answer at the first poll; K = 3 means the
                 // fourth. The field takes the optional as it is, so 0 stays distinct from not
                 // given.
                 const auto k = Count(words, option, 0);
                 options.replyAfter = k;
                 return k ? EXIT_OK : EXIT_USAGE;
             }},
        {.name = "--no-reply",
         .help = "the board never answers a read request",
         .needs = {"zqsimSetReplyAfter"},
         .parse =
             [](Words&, const Word&, BoardOptions& options) {
                 // Shares its field with --reply-after, so whichever of the two comes later on the
                 // command line wins.
                 options.replyAfter = ZQSIM_NEVER;
                 return EXIT_OK;
             }},
        {.name = "--motion-ms",
         .value = "N",
         .help = "a motion that starts ends by itself N milliseconds later",
         .kind = Kind::Integer,
         .needs = {"zqsimSetMotionDuration"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto text = Value(words, option, "N");
                 if (!text) {
                     return EXIT_USAGE;
                 }
                 // Does the work of Count by hand, because the message speaks of N and of
                 // milliseconds.
                 const auto n = ParseInteger(*text, 1, INT_MAX);
                 if (!n) {
                     return UsageError("--motion-ms N: N must be 1 or more milliseconds, not '" +
                                       *text + "'");
                 }
                 options.motionMs = static_cast<int>(*n);
                 return EXIT_OK;
             }},
        {.name = "--board-dump",
         .value = "ADDR LEN",
         .help = "after the run, print LEN bytes of board memory from ADDR\n"
                 "in hexadecimal (repeatable)",
         .kind = Kind::Integer,
         .needs = {"zqsimReadBoard"},
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto addressText = words.Value(option);
                 // LEN is asked for only when ADDR was there, so a missing ADDR leaves this empty
                 // too and the one test below covers both.
                 const auto lengthText = addressText ? words.Value(Word{}) : std::nullopt;
                 if (!lengthText) {
                     return UsageError("--board-dump needs ADDR and LEN");
                 }
                 const auto address = ParseInteger(*addressText, 0, MEMORY_SIZE - 1);
                 if (!address) {
                     return UsageError(std::string("--board-dump: ADDR must lie in 0 to ") +
                                       HexNumber(MEMORY_SIZE - 1) + ", not '" + *addressText + "'");
                 }
                 // LEN may reach from ADDR to the end of memory and no further: ADDR 0 allows
                 // MEMORY_SIZE bytes, the last address allows 1. The address is already known to
                 // be below MEMORY_SIZE, so the subtraction cannot wrap or come to 0.
                 const auto length =
                     ParseInteger(*lengthText, 1, MEMORY_SIZE - static_cast<unsigned>(*address));
                 if (!length) {
                     return UsageError(
                         std::string("--board-dump: LEN must be 1 or more and stay below ") +
                         HexNumber(MEMORY_SIZE) + ", not '" + *lengthText + "'");
                 }
                 // Each use adds an entry, so repeated dumps keep the order they were given in.
                 options.dumps.push_back(
                     {static_cast<unsigned>(*address), static_cast<unsigned>(*length)});
                 return EXIT_OK;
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
         .value = "PROFILE",
         .help = "hold a load's poses to the axis profile PROFILE rather\n"
                 "than to koltra2-axes.json beside its file, if there is one",
         .kind = Kind::File,
         .parse =
             [](Words& words, const Word& option, BoardOptions& options) {
                 const auto text = Value(words, option, "PROFILE");
                 if (!text) {
                     return EXIT_USAGE;
                 }
                 if (text->empty()) {
                     return UsageError("--profile names no file");
                 }
                 options.profile = *text;
                 return EXIT_OK;
             }},
    };
    return rows;
}

std::optional<int> ParseBoardOption(Words& words, const Word& word, BoardOptions& options) {
    // An empty return means that the word is no board option, which leaves it to the caller; any
    // other return is an exit code, with a usage error already reported.
    for (const Term& option : BoardOptionTerms()) {
        if (word.text != option.name) {
            continue;
        }
        // Tested before anything is stored, so a flag given with a value is refused and stays as
        // it was.
        if (option.kind == ValueKind::None && word.attached) {
            return UsageError(word.text + " takes no value");
        }
        int status = EXIT_OK;
        if (option.setting != nullptr) {
            options.*option.setting = true;
        } else {
            status = option.parse(words, word, options);
        }
        // Each name is noted once, though its parser runs every time: "--fail-write 1 --fail-write
        // 2" leaves one entry here and 2 in `failWrite`. A failed parse is noted as well, but its
        // status is still what goes back.
        if (!option.needs.empty()) {
            bool listed = false;
            for (const std::string& given : options.backDoorOptions) {
                listed = listed || given == option.name;
            }
            if (!listed) {
                options.backDoorOptions.emplace_back(option.name);
            }
        }
        return status;
    }
    return std::nullopt;
}

// Names the first call that is lacking, going by the options in the order given, and returns an
// empty string when nothing is. Every call in a row's `needs` must be there, even if this use of
// the option takes only one of them: "--fail-open 3" also asks for zqsimFailAllOpens.
std::string MissingBackDoor(const BoardOptions& options, const BoardLibraries& libraries) {
    for (const std::string& given : options.backDoorOptions) {
        for (const Term& option : BoardOptionTerms()) {
            if (given != option.name) {
                continue;
            }
            for (const char* call : option.needs) {
                if (!libraries.backDoor.Has(call)) {
                    return given + " needs the simulated board's " + call +
                           ", which the board library " + libraries.boardPath + " lacks";
                }
            }
        }
    }
    return "";
}

}  // namespace koltra2::cli
