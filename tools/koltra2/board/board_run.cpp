// One board run: the command line read whole against the rows of commands
// and options, the board library chosen and loaded with the SDK, then the
// commands in order.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board/board_libraries.h"
#include "board/board_options.h"
#include "board_commands.h"
#include "board_run.h"
#include "cli.h"
#include "one_edit.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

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
    if (options_.trace) {
        door.setTraceSink(nullptr, nullptr);
    }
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

bool BoardRun::Step(const Command& command) {
    if (options_.trace) {
        libraries_.backDoor.traceNote(("-- " + command.text).c_str());
    }
    events_.Begin();
    commands_.push_back(
        {{"command", command.row->name}, {"arguments", command.args}, {"result", nullptr}});
    return command.row->run(*this, command);
}

Json BoardRun::RunOne(const Command& command) {
    Step(command);
    Json entry = std::move(commands_.back());
    commands_.erase(commands_.end() - 1);
    return entry;
}

void BoardRun::Print(const Command& command, const std::string& result) {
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

bool BoardRun::Report(const Command& command, int result, bool busyAnswers) {
    Print(command, ResultName(result));
    SetResult(result);
    if (result == KOLTRA2_OK || (busyAnswers && result == KOLTRA2_BUSY)) {
        NoteMissingReply(command);
        return true;
    }
    return Fail(command, ResultName(result) + ": " + FailureReason(result, events_.Record()));
}

bool BoardRun::Fail(const Command& command, const std::string& reason) {
    Entry()["reason"] = reason;
    if (echo_ == Echo::Streams) {
        cli::Fail(command.text + ": " + reason);
    }
    return false;
}

void BoardRun::NoteMissingReply(const Command& command) {
    const std::string note = MissingReplyNote(events_.Record());
    if (!note.empty() && echo_ == Echo::Silent) {
        Entry()["note"] = note;
    } else if (!note.empty()) {
        system::PrintLine(stderr, "koltra2: note: " + command.text + ": " + note);
    }
}

Json BoardRun::DumpBoard(const DumpRange& range) const {
    std::vector<std::uint8_t> bytes(range.length);
    const std::size_t read =
        libraries_.backDoor.readBoard(range.address, bytes.data(), bytes.size());
    bytes.resize(read);
    if (options_.json) {
        return {{"address", range.address}, {"length", read}, {"bytes", HexBytes(bytes)}};
    }
    char text[64];
    std::snprintf(text, sizeof text, "board 0x%06X, %zu bytes:", range.address, read);
    system::PrintLine(stdout, text);
    for (std::size_t offset = 0; offset < read; offset += 16) {
        std::snprintf(text, sizeof text, "0x%06zX:", range.address + offset);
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

namespace {

// Every option among the command's words, up to the next operand: options
// may stand anywhere, between a command and its arguments too. Nothing to
// say when the words go on; else the exit status, after the help or a
// usage error.
std::optional<int> TakeOptions(Words& words, BoardOptions& options, const std::string& command) {
    while (const std::optional<Word> next = words.Peek()) {
        if (!next->option) {
            return std::nullopt;
        }
        const Word word = words.Next();
        if (IsHelp(word)) {
            PrintHelp(command);
            return EXIT_OK;
        }
        const std::optional<int> taken = ParseBoardOption(words, word, options);
        if (!taken) {
            return UsageError("unknown option '" + word.text + "'", command);
        }
        if (*taken != EXIT_OK) {
            return taken;
        }
    }
    return std::nullopt;
}

// "; did you mean load?" for a word one edit from a command's name, as a
// keyword of a motion file gets; empty for none.
std::string CommandTypo(const std::string& word) {
    std::vector<std::string> names = {"help"};
    for (const BoardCommand& row : BoardCommands()) {
        names.emplace_back(row.name);
    }
    for (const ToolCommand* row : ToolCommands()) {
        names.emplace_back(row->name);
    }
    for (const std::string& name : names) {
        if (util::OneEditApart<char>(word, name)) {
            return "; did you mean " + name + "?";
        }
    }
    return "";
}

}  // namespace

int RunBoard(const Args& args) {
    BoardOptions options;
    std::vector<Command> commands;
    std::vector<std::string> files;
    Words words(args);
    for (;;) {
        if (const std::optional<int> status = TakeOptions(words, options, "")) {
            return *status;
        }
        if (words.Done()) {
            break;
        }
        const std::string name = words.Next().text;
        const BoardCommand* row = FindBoardCommand(name);
        if (row == nullptr) {
            if (FindToolCommand(name) != nullptr) {
                return UsageError("'" + name + "' runs alone, not among board commands");
            }
            return UsageError("unknown command '" + name + "'" + CommandTypo(name));
        }
        Command command{row, {}, name};
        std::size_t required = 0;
        for (const Term& argument : row->arguments) {
            required += argument.optional ? 0 : 1;
        }
        for (const Term& argument : row->arguments) {
            if (const std::optional<int> status = TakeOptions(words, options, name)) {
                return *status;
            }
            // An optional argument is there when a number follows.
            if (argument.optional) {
                const std::optional<Word> next = words.Peek();
                if (!next || !LooksNumeric(next->text)) {
                    continue;
                }
            }
            if (words.Done()) {
                return UsageError(name + " needs " + std::to_string(required) + " argument(s)",
                                  name);
            }
            const std::string word = words.Next().text;
            command.args.push_back(word);
            command.text += " " + word;
        }
        if (const std::optional<Word> next = words.Peek(); next && IsHelp(*next)) {
            PrintHelp(name);
            return EXIT_OK;
        }
        for (std::size_t k = 0; k < command.args.size(); ++k) {
            const std::string complaint = ArgumentComplaint(row->arguments[k], command.args[k]);
            if (!complaint.empty()) {
                return UsageError(command.text + ": " + complaint, name);
            }
            if (row->arguments[k].kind == ValueKind::File) {
                files.push_back(command.args[k]);
            }
        }
        commands.push_back(std::move(command));
    }
    if (commands.empty() && options.dumps.empty()) {
        return UsageError("no command given");
    }
    if (const std::string twice = StandardInputTwice(files); !twice.empty()) {
        return UsageError(twice);
    }

    const BoardChoice choice = options.choice.value_or(DefaultChoice());
    std::string failure;
    const std::optional<BoardLibraries> libraries = LoadBoardLibraries(choice, failure);
    if (!libraries) {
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
    if (const std::string missing = MissingBackDoor(options, *libraries); !missing.empty()) {
        return UsageError(missing);
    }
    BoardRun run(*libraries, options);
    return run.Run(commands);
}

}  // namespace koltra2::cli
