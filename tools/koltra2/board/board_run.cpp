/*
 * Runs the commands of a board run one after another and reports each on the streams or as JSON.
 * RunBoard reads the command line, settles which board to drive, loads the libraries and refuses
 * options the board cannot serve before a BoardRun exists. BoardRun::Run then sets the simulated
 * board's faults, takes the commands through Step until one fails, and ends with the memory dumps.
 * Step opens an entry in `commands_`, which the command's row fills through Report, SetResult,
 * Fail and their like. RunOne takes a single command the same way and hands its entry back.
 */
#include "board_run.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "board/board_run_line.h"
#include "cli/exits.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

// An unset variable, an empty one and "sim" all give the simulated board, but only the unset one
// is called "the default" in messages. The match is exact: any text other than "sim" and "real",
// such as "Real", is taken as a path.
BoardChoice DefaultChoice() {
    const std::optional<std::string> value = system::EnvironmentVariable("KOLTRA2_BOARD");
    if (!value || value->empty() || *value == "sim") {
        return {BoardChoice::Kind::Simulated, "", value ? "KOLTRA2_BOARD" : "the default"};
    }
    if (*value == "real") {
        return {BoardChoice::Kind::System, "", "KOLTRA2_BOARD=real"};
    }
    return {BoardChoice::Kind::File, *value, "KOLTRA2_BOARD"};
}

BoardRun::BoardRun(const BoardLibraries& libraries, const BoardOptions& options, Echo echo)
    : libraries_(libraries), options_(options), echo_(echo), events_(libraries.backDoor) {}

// A watcher wants progress whatever the options say. Without one, a trace turns off the progress a
// terminal would get by itself, as both would mix on stderr, while an explicit --progress shows it
// even then.
bool BoardRun::ProgressWanted() const {
    if (watcher_) {
        return true;
    }
    return echo_ == Echo::Streams &&
           (options_.progress || (!options_.trace && system::IsTerminal(stderr)));
}

void BoardRun::EchoTrace(const char* line, void*) {
    system::PrintLine(stderr, line);
}

// The back-door calls below are not checked for null: MissingBackDoor must have passed for these
// options first. The faults are set before the first command because they count from the start of
// the run.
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
        if (!Step(command)) {
            status = EXIT_FAILED;
            break;
        }
        // A result that cannot be shown ends the run: nothing more is sent
        // to a board whose answers no one sees.
        if (!options_.json && !CheckOutput(command.text, "; the run stops").empty()) {
            status = EXIT_FAILED;
            break;
        }
    }
    // Reached after a failed command too, so the board library is not left holding the sink once
    // the run is over.
    if (options_.trace) {
        door.setTraceSink(nullptr, nullptr);
    }
    // Dumps are made even when a command failed. Without --json, DumpBoard prints them itself and
    // the nulls gathered here go unused.
    Json dumps = Json::array();
    for (const DumpRange& range : options_.dumps) {
        dumps.push_back(DumpBoard(range));
    }
    if (options_.json) {
        PrintJson(
            {{"board", {{"library", libraries_.boardPath}, {"simulated", libraries_.simulated}}},
             {"commands", commands_},
             {"dumps", dumps},
             {"status", status}});
    }
    return status;
}

// The entry must be in place before the row runs, since the row writes into it. Its result starts
// as null and stays so when the command is refused before its call is made.
bool BoardRun::Step(const Command& command) {
    if (options_.trace) {
        libraries_.backDoor.traceNote(("-- " + command.text).c_str());
    }
    events_.Begin();
    Json arguments = Json::array();
    for (const Value& argument : command.args) {
        arguments.push_back(argument.text);
    }
    commands_.push_back(
        {{"command", command.row->name}, {"arguments", arguments}, {"result", nullptr}});
    return command.row->run(*this, command);
}

// Step's outcome is dropped here: the caller learns of a failure from the entry's "reason". The
// entry is taken out of `commands_` again, so repeated calls do not pile up. Faults and the trace
// sink are not set on this path, as Run does that.
Json BoardRun::RunOne(const Command& command) {
    Step(command);
    Json entry = std::move(commands_.back());
    commands_.erase(commands_.end() - 1);
    return entry;
}

void BoardRun::Print(const Command& command, const std::string& result) {
    // With --json, stdout carries one document, which a result line would break.
    if (options_.json || echo_ == Echo::Silent) {
        return;
    }
    system::PrintLine(stdout, command.text + ": " + result);
    // In step with stderr, where a failure's reason follows.
    system::Flush(stdout);
}

void BoardRun::SetResult(int result) {
    Entry()["result"] = ResultJson(result);
}

void BoardRun::SetValue(Json value) {
    Entry()["value"] = std::move(value);
}

void BoardRun::SetField(const char* name, Json value) {
    Entry()[name] = std::move(value);
}

// Returns whether the run may go on. KOLTRA2_BUSY counts as success only for a command that passes
// `busyAnswers`; for others it is a failure with a reason.
bool BoardRun::Report(const Command& command, int result, bool busyAnswers) {
    Print(command, ResultName(result));
    SetResult(result);
    if (result == KOLTRA2_OK || (busyAnswers && result == KOLTRA2_BUSY)) {
        NoteMissingReply(command);
        return true;
    }
    return Fail(command, ResultName(result) + ": " + FailureReason(result, events_.Record()));
}

// Returns false in every case, so that a command can end with `return Fail(...)`.
bool BoardRun::Fail(const Command& command, const std::string& reason) {
    Entry()["reason"] = reason;
    if (echo_ == Echo::Streams) {
        // Qualified because the member of the same name hides the free function.
        cli::Fail(command.text + ": " + reason);
    }
    return false;
}

// A note does not fail the command. A silent run keeps it in the entry; otherwise it goes to
// stderr, with --json as well.
void BoardRun::NoteMissingReply(const Command& command) {
    const std::string note = MissingReplyNote(events_.Record());
    if (!note.empty() && echo_ == Echo::Silent) {
        Entry()["note"] = note;
    } else if (!note.empty()) {
        system::PrintLine(stderr, "koltra2: note: " + command.text + ": " + note);
    }
}

// With --force the status is not asked for at all. A refusal leaves the entry's result null, as
// the command's own call was not made.
bool StatusReadFirst(BoardRun& run, const Command& command, const char* what, const char* verb) {
    if (run.Options().force) {
        return true;
    }
    const int status = run.Sdk().getStatus();
    // Only a communication error stops the command; other results, KOLTRA2_BUSY included, let it
    // go on.
    if (status != KOLTRA2_ERR_COMM) {
        return true;
    }
    return run.Fail(
        command, std::string("the board's status could not be read; nothing was ") + what +
                     " (KOLTRA2_GetStatus: " + ResultName(status) + ": " +
                     FailureReason(status, run.Events().Record()) +
                     (run.Options().offerForce ? std::string("; --force ") + verb + " all the same"
                                               : std::string()) +
                     ")");
}

Json BoardRun::DumpBoard(const DumpRange& range) const {
    std::vector<std::uint8_t> bytes(range.length);
    const std::size_t read =
        libraries_.backDoor.readBoard(range.address, bytes.data(), bytes.size());
    // Cut to what the board gave, so that a short read shows no filler zeros.
    bytes.resize(read);
    if (options_.json) {
        return {{"address", range.address}, {"length", read}, {"bytes", HexBytes(bytes)}};
    }
    char text[64];
    std::snprintf(text, sizeof text, "board 0x%06X, %zu bytes:", range.address, read);
    system::PrintLine(stdout, text);
    // Sixteen bytes to a line, the last one shorter: 20 bytes from 0x10 give a line at 0x000010
    // with 16 bytes and one at 0x000020 with 4.
    for (std::size_t offset = 0; offset < read; offset += 16) {
        std::snprintf(text, sizeof text, "0x%06zX:", range.address + offset);
        // Copied out, since the loop below writes each byte into the same buffer.
        std::string line = text;
        for (std::size_t i = offset; i < read && i < offset + 16; ++i) {
            std::snprintf(text, sizeof text, " %02X", bytes[i]);
            line += text;
        }
        system::PrintLine(stdout, line);
    }
    system::Flush(stdout);
    return nullptr;
}

int RunBoard(const Args& args) {
    BoardRunLine line;
    if (const Reading reading = ReadBoardRunLine(args, line); !reading.Read()) {
        return Finish(reading);
    }
    const BoardOptions& options = line.options;
    // An option on the command line wins over KOLTRA2_BOARD.
    const BoardChoice choice = options.choice.value_or(DefaultChoice());
    std::string failure;
    const std::optional<BoardLibraries> libraries = LoadBoardLibraries(choice, failure);
    if (!libraries) {
        // A reader of the JSON gets a document even when nothing was loaded: the usual keys, with
        // a null board and the reason added.
        if (options.json) {
            PrintJson({{"board", nullptr},
                       {"commands", Json::array()},
                       {"dumps", Json::array()},
                       {"reason", failure},
                       {"status", EXIT_FAILED}});
        }
        return Fail(failure);
    }
    // Once, before any result: what this run drives.
    system::PrintLine(stderr, BoardLine(*libraries));
    // Must come before Run, which calls the back door unchecked.
    if (const std::string missing = MissingBackDoor(options, *libraries); !missing.empty()) {
        return UsageError(missing);
    }
    BoardRun run(*libraries, options);
    return run.Run(line.commands);
}

}  // namespace koltra2::cli
