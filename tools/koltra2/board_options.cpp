#include "board_options.h"

#include <climits>

#include "board_commands.h"
#include "zqsim.h"

namespace koltra2::cli {

namespace {

constexpr unsigned MEMORY_SIZE = ZQSIM_MEMORY_SIZE;

struct BoardOption {
    const char* name;
    const char* values;  // as the help shows them: "K", "[K]", "ADDR LEN"
    const char* help;    // lines after the first are indented by the help
    // The back-door calls the option needs; none for an option that any
    // board library serves.
    std::vector<const char*> needs;
    // Takes the option just read and its values; EXIT_OK or EXIT_USAGE.
    int (*parse)(Words& words, const Word& option, BoardOptions& options);
};

// The option's value, or nothing after a usage error.
std::optional<std::string> Value(Words& words, const Word& option, const char* what) {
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
    const auto k = ParseInteger(*text, low, INT_MAX);
    if (!k) {
        UsageError(option + " K: K must be " + std::to_string(low) + " or more, not '" + *text +
                   "'");
        return std::nullopt;
    }
    return static_cast<int>(*k);
}

int ChooseBoard(BoardOptions& options, BoardChoice choice) {
    if (options.choice) {
        return UsageError(choice.origin + ": the board was chosen already (" +
                          options.choice->origin + ")");
    }
    options.choice = std::move(choice);
    return EXIT_OK;
}

const std::vector<BoardOption>& Options() {
    static const std::vector<BoardOption> rows = {
        {"--board",
         "sim|real",
         "sim: the simulated board (the default); real: the board\n"
         "library the system finds for the SDK, never the simulated one",
         {},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto which = Value(words, option, "sim or real");
             if (!which) {
                 return EXIT_USAGE;
             }
             if (*which == "sim") {
                 return ChooseBoard(options, {BoardChoice::Kind::Simulated, "", "--board sim"});
             }
             if (*which == "real") {
                 return ChooseBoard(options, {BoardChoice::Kind::System, "", "--board real"});
             }
             return UsageError("--board: say sim or real, not '" + *which + "'");
         }},
        {"--zqlib",
         "PATH",
         "the board library at PATH",
         {},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto path = Value(words, option, "PATH");
             if (!path) {
                 return EXIT_USAGE;
             }
             if (path->empty()) {
                 return UsageError("--zqlib: PATH is empty");
             }
             return ChooseBoard(options, {BoardChoice::Kind::File, *path, "--zqlib"});
         }},
        {"--progress",
         "",
         "show load progress even when stderr is not a terminal",
         {},
         [](Words&, const Word&, BoardOptions& options) {
             options.progress = true;
             return EXIT_OK;
         }},
        {"--trace",
         "",
         "print every call of the board library to stderr as it happens",
         {"zqsimSetTraceSink", "zqsimTraceNote"},
         [](Words&, const Word&, BoardOptions& options) {
             options.trace = true;
             return EXIT_OK;
         }},
        {"--fail-open",
         "[K]",
         "every link open fails; with K, only the K-th open of the run",
         {"zqsimFailAllOpens", "zqsimFailOpen"},
         [](Words& words, const Word& option, BoardOptions& options) {
             // An optional K: a number is never a command's name.
             if (const auto text = words.NumericValue(option)) {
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
        {"--fail-write",
         "K",
         "the K-th write transfer of the run fails (1: the first)",
         {"zqsimFailWriteExec"},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto k = Count(words, option, 1);
             options.failWrite = k.value_or(0);
             return k ? EXIT_OK : EXIT_USAGE;
         }},
        {"--reply-after",
         "K",
         "the board answers a read request at the (K+1)-th poll",
         {"zqsimSetReplyAfter"},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto k = Count(words, option, 0);
             options.replyAfter = k;
             return k ? EXIT_OK : EXIT_USAGE;
         }},
        {"--no-reply",
         "",
         "the board never answers a read request",
         {"zqsimSetReplyAfter"},
         [](Words&, const Word&, BoardOptions& options) {
             options.replyAfter = ZQSIM_NEVER;
             return EXIT_OK;
         }},
        {"--motion-ms",
         "N",
         "a motion that starts ends by itself N milliseconds later",
         {"zqsimSetMotionDuration"},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto text = Value(words, option, "N");
             if (!text) {
                 return EXIT_USAGE;
             }
             const auto n = ParseInteger(*text, 1, INT_MAX);
             if (!n) {
                 return UsageError("--motion-ms N: N must be 1 or more milliseconds, not '" +
                                   *text + "'");
             }
             options.motionMs = static_cast<int>(*n);
             return EXIT_OK;
         }},
        {"--board-dump",
         "ADDR LEN",
         "after the run, print LEN bytes of board memory from ADDR\nin hexadecimal (repeatable)",
         {"zqsimReadBoard"},
         [](Words& words, const Word& option, BoardOptions& options) {
             const auto addressText = words.Value(option);
             const auto lengthText = addressText ? words.Value(Word{}) : std::nullopt;
             if (!lengthText) {
                 return UsageError("--board-dump needs ADDR and LEN");
             }
             const auto address = ParseInteger(*addressText, 0, MEMORY_SIZE - 1);
             if (!address) {
                 return UsageError("--board-dump: ADDR must lie in 0 to 0xFFFFFF, not '" +
                                   *addressText + "'");
             }
             const auto length =
                 ParseInteger(*lengthText, 1, MEMORY_SIZE - static_cast<unsigned>(*address));
             if (!length) {
                 return UsageError(
                     "--board-dump: LEN must be 1 or more and stay below 0x1000000, not '" +
                     *lengthText + "'");
             }
             options.dumps.push_back(
                 {static_cast<unsigned>(*address), static_cast<unsigned>(*length)});
             return EXIT_OK;
         }},
        {"--json",
         "",
         "one JSON document on stdout instead of the result lines",
         {},
         [](Words&, const Word&, BoardOptions& options) {
             options.json = true;
             return EXIT_OK;
         }},
        {"--strict",
         "",
         "refuse a load whose file the checker warns about:\n"
         "nothing is sent, not even the status question",
         {},
         [](Words&, const Word&, BoardOptions& options) {
             options.strict = true;
             return EXIT_OK;
         }},
        {"--quiet",
         "",
         "do not print the checker's warnings before a load",
         {},
         [](Words&, const Word&, BoardOptions& options) {
             options.quiet = true;
             return EXIT_OK;
         }},
    };
    return rows;
}

}  // namespace

std::optional<int> ParseBoardOption(Words& words, const Word& word, BoardOptions& options) {
    for (const BoardOption& option : Options()) {
        if (word.text != option.name) {
            continue;
        }
        if (*option.values == '\0' && word.attached) {
            return UsageError(word.text + " takes no value");
        }
        const int status = option.parse(words, word, options);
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

std::string MissingBackDoor(const BoardOptions& options, const BoardLibraries& libraries) {
    for (const std::string& given : options.backDoorOptions) {
        for (const BoardOption& option : Options()) {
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

std::string BoardOptionsHelp() {
    constexpr std::size_t COLUMN = 23;  // where the help of every option starts
    std::string text;
    for (const BoardOption& option : Options()) {
        std::string name = option.name;
        if (*option.values != '\0') {
            name += std::string(" ") + option.values;
        }
        text += HelpEntry(name, option.help, COLUMN);
    }
    return text;
}

}  // namespace koltra2::cli
