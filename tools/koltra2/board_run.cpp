// One board run: the command line read whole against the rows of commands
// and options, the board library chosen and loaded with the SDK, then the
// commands in order.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board_commands.h"
#include "board_libraries.h"
#include "board_options.h"
#include "board_run.h"
#include "cli.h"
#include "system.h"

namespace koltra2::cli {

namespace {

// KOLTRA2_BOARD sets the board of a run that chooses none: "sim", "real" or
// the path of a board library.
BoardChoice DefaultChoice() {
    // Unset, empty and "sim" all lead to the simulated board. The last field tells where the
    // choice came from: an empty variable still counts as KOLTRA2_BOARD, and only an unset one as
    // the default.
    const std::optional<std::string> value = common::EnvironmentVariable("KOLTRA2_BOARD");
    if (!value || value->empty() || *value == "sim") {
        return {BoardChoice::Kind::Simulated, "", value ? "KOLTRA2_BOARD" : "the default"};
    }
    if (*value == "real") {
        return {BoardChoice::Kind::System, "", "KOLTRA2_BOARD=real"};
    }
    // The words are compared exactly, so "Real" or "SIM" lands here and is taken as a path.
    return {BoardChoice::Kind::File, *value, "KOLTRA2_BOARD"};
}

}  // namespace

// events_ is built from the parameter, not from libraries_, so it does not depend on the order in
// which the members are initialized.
BoardRun::BoardRun(const BoardLibraries& libraries, const BoardOptions& options)
    : libraries_(libraries), options_(options), events_(libraries.backDoor) {}

// An explicit progress option wins even beside a trace. Without it, progress needs a terminal on
// stderr and no trace, whose lines go to stderr too.
bool BoardRun::ProgressWanted() const {
    return options_.progress || (!options_.trace && common::IsTerminal(stderr));
}

void BoardRun::EchoTrace(const char* line, void*) {
    std::fprintf(stderr, "%s\n", line);
}

// The settings reach the back door before the first command, so they hold from its first call on.
// The dumps come last and are printed after a failed command as well, without changing the status.
int BoardRun::Run(const std::vector<Command>& commands) {
    const BackDoor& door = libraries_.backDoor;
    if (options_.failAllOpens) {
        door.failAllOpens(1);
    }
    if (options_.failOpen > 0) {
        door.failOpen(options_.failOpen);
    }
    if (options_.failWrite > 0) {
        door.failWriteExec(options_.failWrite);
    }
    // An optional rather than a count: a value of 0 is passed on here, while 0 in the settings
    // around it means not asked for.
    if (options_.replyAfter) {
        door.setReplyAfter(*options_.replyAfter);
    }
    if (options_.motionMs > 0) {
        door.setMotionDuration(options_.motionMs);
    }
    if (options_.trace) {
        door.setTraceSink(&BoardRun::EchoTrace, nullptr);
    }

    int status = EXIT_OK;
    for (const Command& command : commands) {
        if (options_.trace) {
            door.traceNote(("-- " + command.text).c_str());
        }
        // Has to come before the command runs: Report and NoteMissingReply take the failure reason
        // and the note from events_.Record() afterwards.
        events_.Begin();
        if (!command.row->run(*this, command)) {
            // The first failure ends the list, but the loop is left by break, not return, so the
            // trace sink is still taken off and the dumps still run.
            status = EXIT_FAILED;
            break;
        }
    }
    if (options_.trace) {
        door.setTraceSink(nullptr, nullptr);
    }
    for (const DumpRange& range : options_.dumps) {
        DumpBoard(range);
    }
    return status;
}

void BoardRun::Print(const Command& command, const std::string& result) {
    std::printf("%s: %s\n", command.text.c_str(), result.c_str());
    // Without the flush, a result held in stdout's buffer could appear after the stderr lines that
    // explain it.
    std::fflush(stdout);
}

// The result goes to stdout whether good or bad; a failure adds its reason on stderr. With
// busyAnswers set, KOLTRA2_BUSY counts as success, so Run goes on to the next command.
bool BoardRun::Report(const Command& command, int result, bool busyAnswers) {
    Print(command, ResultName(result));
    if (result == KOLTRA2_OK || (busyAnswers && result == KOLTRA2_BUSY)) {
        NoteMissingReply(command);
        return true;
    }
    return Fail(command, ResultName(result) + ": " + FailureReason(result, events_.Record()));
}

// Gives false so that a command can return it directly, which makes Run stop with EXIT_FAILED.
bool BoardRun::Fail(const Command& command, const std::string& reason) {
    cli::Fail(command.text + ": " + reason);
    return false;
}

void BoardRun::NoteMissingReply(const Command& command) {
    const std::string note = MissingReplyNote(events_.Record());
    if (!note.empty()) {
        std::fprintf(stderr, "koltra2: note: %s: %s\n", command.text.c_str(), note.c_str());
    }
}

// Prints as many bytes as the read reports, which may be fewer than asked for. Twenty bytes from
// 0x201A00 make two rows: 0x201A00 with 16 bytes and 0x201A10 with 4.
void BoardRun::DumpBoard(const DumpRange& range) const {
    std::vector<unsigned char> bytes(range.length);
    const std::size_t read =
        libraries_.backDoor.readBoard(range.address, bytes.data(), bytes.size());
    std::printf("board 0x%06X, %zu bytes:\n", range.address, read);
    for (std::size_t offset = 0; offset < read; offset += 16) {
        std::printf("0x%06zX:", range.address + offset);
        for (std::size_t i = offset; i < read && i < offset + 16; ++i) {
            std::printf(" %02X", bytes[i]);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

// The whole line is parsed and checked before a library is loaded, so a mistake in the last
// command keeps the first from running.
int RunBoard(const Args& args) {
    BoardOptions options;
    std::vector<Command> commands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsHelp(arg)) {
            PrintHelp("");
            return EXIT_OK;
        }
        if (const std::optional<int> taken = ParseBoardOption(args, i, options)) {
            if (*taken != EXIT_OK) {
                return *taken;
            }
            continue;
        }
        // A lone "-" and a number such as "-5" get past this test and are looked up as commands.
        if (arg.size() > 1 && arg[0] == '-' && !LooksNumeric(arg)) {
            return UsageError("unknown option '" + arg + "'");
        }
        const BoardCommand* row = FindBoardCommand(arg);
        if (row == nullptr) {
            if (arg == "compile" || arg == "check" || arg == "dump") {
                return UsageError("'" + arg + "' runs alone, not among board commands");
            }
            return UsageError("unknown command '" + arg + "'");
        }
        // The text starts as the command's name and grows by each argument taken, so reports show
        // the command as it was typed.
        Command command{row, {}, arg};
        std::size_t required = 0;
        for (const Argument& argument : row->arguments) {
            required += argument.kind == ArgumentKind::Seconds ? 0 : 1;
        }
        for (const Argument& argument : row->arguments) {
            // An optional argument is there when a number follows.
            if (argument.kind == ArgumentKind::Seconds &&
                (i + 1 >= args.size() || !LooksNumeric(args[i + 1]))) {
                continue;
            }
            if (i + 1 >= args.size()) {
                return UsageError(arg + " needs " + std::to_string(required) + " argument(s)", arg);
            }
            const std::string& word = args[++i];
            if (IsHelp(word)) {
                PrintHelp(arg);
                return EXIT_OK;
            }
            command.args.push_back(word);
            command.text += " " + word;
        }
        // Catches help after a left-out argument, as in "wait --help", and comes before the values
        // are checked, so a bad value does not hide the help.
        if (i + 1 < args.size() && IsHelp(args[i + 1])) {
            PrintHelp(arg);
            return EXIT_OK;
        }
        // Values and arguments are paired by index. A skipped optional argument leaves no gap in
        // command.args, so it has to be the last in its row.
        for (std::size_t k = 0; k < command.args.size(); ++k) {
            const std::string complaint = ArgumentComplaint(row->arguments[k], command.args[k]);
            if (!complaint.empty()) {
                return UsageError(command.text + ": " + complaint, arg);
            }
        }
        commands.push_back(std::move(command));
    }
    // Dumps alone make a valid run: the command loop is then empty.
    if (commands.empty() && options.dumps.empty()) {
        return UsageError("no command given");
    }

    const BoardChoice choice = options.choice.value_or(DefaultChoice());
    std::string failure;
    const std::optional<BoardLibraries> libraries = LoadBoardLibraries(choice, failure);
    if (!libraries) {
        return Fail(failure);
    }
    // Once, before any result: what this run drives.
    std::fprintf(stderr, "%s\n", BoardLine(*libraries).c_str());
    std::fflush(stderr);
    // Must precede Run, which calls the back door for the chosen options without checking again
    // that the library offers it.
    if (const std::string missing = MissingBackDoor(options, *libraries); !missing.empty()) {
        return UsageError(missing);
    }
    BoardRun run(*libraries, options);
    return run.Run(commands);
}

}  // namespace koltra2::cli
