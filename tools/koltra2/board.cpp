// The board commands: a sequence of SDK calls on the simulated board, in one
// process, with the simulated board's faults, its trace and a dump of board
// memory at the end.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "offline.h"
#include "zqsim.h"

namespace koltra2::cli {

namespace {

// Addresses at or above this base count as motion image in the progress counter, in RangeName and
// in ReadCallTrace. All three go wrong together if it differs from where the library writes the
// image.
constexpr unsigned MOTION_IMAGE_BASE = 0x201A00;
// Used to round an image's length up to transfers and to turn an address back into a chunk number,
// so it has to equal the size the library really pushes per transfer.
constexpr int MOTION_CHUNK_SIZE = 250;
// Feeds the time estimate alone; nothing here waits for it. With 15 transfers left the display
// says 15 * 0.080 = 1.2 s.
constexpr double MOTION_CHUNK_DELAY_S = 0.080;
constexpr unsigned MEMORY_SIZE = ZQSIM_MEMORY_SIZE;

// One command of the line, ready to run. RunBoard fills args with exactly as many words as Arity
// gives, and the later code indexes args[0] and args[1] on that promise without looking at the
// size.
struct Command {
    std::string name;
    Args args;
    std::string text;  // "set 10 -5", as the results show it
};

struct DumpRange {
    unsigned address;
    unsigned length;
};

// Settings for the whole run, wherever they stand among the commands. For failOpen and failWrite 0
// means no fault is asked for, which works because the parser refuses a K below 1.
struct BoardOptions {
    bool trace = false;
    bool progress = false;
    bool failAllOpens = false;
    int failOpen = 0;
    int failWrite = 0;
    // Optional rather than 0 by default, since --reply-after 0 is a legal request and must differ
    // from leaving the board's own setting alone.
    std::optional<int> replyAfter;
    std::vector<DumpRange> dumps;
};

// How many words each board command takes after its name.
std::optional<int> Arity(const std::string& name) {
    if (name == "load" || name == "play" || name == "get" || name == "servo") {
        return 1;
    }
    if (name == "set") {
        return 2;
    }
    if (name == "stop" || name == "cancel" || name == "status") {
        return 0;
    }
    // Not a command at all, as opposed to 0, a command that takes no words.
    return std::nullopt;
}

// Tells a number from a command name or an option. The bounds are far wider than any option's own
// range on purpose: the 0 of "--fail-open 0" is recognised as a number here and then refused as
// too small, instead of being read as a command.
bool IsNumber(const std::string& text) {
    return ParseInteger(text, LLONG_MIN / 2, LLONG_MAX / 2).has_value();
}

// The arguments of a command, checked before anything runs.
int CheckArguments(const Command& command) {
    const std::string& name = command.name;
    // Prints the complaint under the command's full text and hands back the code of UsageError, so
    // a caller can return it directly.
    auto bad = [&](const std::string& what) {
        return UsageError(command.text + ": " + what, name);
    };
    if (name == "play" || name == "get") {
        if (!ParseInteger(command.args[0], INT_MIN, INT_MAX)) {
            return bad("N must be an integer");
        }
    } else if (name == "set") {
        // The variable number is unsigned: -1 reaches the library as 0xFFFFFFFF.
        if (!ParseInteger(command.args[0], INT_MIN, UINT_MAX)) {
            return bad("N must be an integer");
        }
        // The upper bound is UINT_MAX, not INT_MAX, so a value may be written signed or as an
        // unsigned 32-bit pattern. RunOne parses with the same bounds and then casts to int.
        if (!ParseInteger(command.args[1], INT_MIN, UINT_MAX)) {
            return bad("V must be an integer");
        }
    } else if (name == "servo") {
        if (command.args[0] != "on" && command.args[0] != "off") {
            return bad("say on or off");
        }
    }
    // Any file name goes to the library, an empty one too: its answer is worth seeing.
    return EXIT_OK;
}

// Why the system will not open a file, in its own words.
std::string OpenError(const std::string& path) {
    // Asked after the load has already failed, so the answer describes the file at this later
    // moment. If it opens now, the fixed text at the end is used.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // errno is read straight after the failed open, before another library call can change it.
        return std::strerror(errno);
    }
    std::fclose(file);
    return "the library could not open it";
}

// Load progress, fed by the board library's trace: a write transfer that
// pushes a range of the motion image and succeeds is one chunk on the board.
struct Progress {
    bool enabled = false;
    bool shown = false;
    std::string label;
    int expectedChunks = 0;  // 0 when the image's length is not known
    int chunksDone = 0;
    // Set by a push line and used up by the next exec line, which is how two separate trace lines
    // are joined into one transfer.
    bool imagePushed = false;

    void Show() {
        if (expectedChunks > 0) {
            // Counts the pauses still to come and not the time of the transfers themselves, so it
            // is a lower estimate. The carriage return below redraws the same terminal line each
            // time.
            const double left = (expectedChunks - chunksDone) * MOTION_CHUNK_DELAY_S;
            std::fprintf(stderr, "\r%s: %d/%d transfers, %.1f s left ", label.c_str(), chunksDone,
                         expectedChunks, left);
        } else {
            std::fprintf(stderr, "\r%s: %d transfers ", label.c_str(), chunksDone);
        }
        shown = true;
    }
    // Ends the redrawn line, if one was drawn, so the result starts on a fresh line. It also
    // switches the counter off, so the trace lines of later commands no longer move it.
    void Finish() {
        if (shown) {
            std::fputc('\n', stderr);
        }
        enabled = false;
        shown = false;
    }
};

// What TraceSink gets back through its context pointer. BoardRun holds it as a member and
// registers its address, so it must stay in place until the sink is removed.
struct SinkState {
    bool echo = false;
    Progress progress;
};

// The text of a trace line after its time stamp.
const char* Untimed(const char* line) {
    const char* text = line;
    // The result points into the caller's line and lives as long as that does. A line without a
    // leading bracket comes back unchanged; one whose bracket is never closed comes back empty and
    // so matches no call.
    if (*text == '[') {
        while (*text != '\0' && *text != ']') {
            ++text;
        }
        if (*text == ']') {
            ++text;
        }
        if (*text == ' ') {
            ++text;
        }
    }
    return text;
}

// Address of a "zqWritePush(0x..., n)" line, or nothing.
std::optional<unsigned> PushedAddress(const std::string& text) {
    static const std::string PUSH = "zqWritePush(";
    // The whole prefix with its parenthesis has to match, so a longer call name that begins the
    // same way is not taken for a push.
    if (text.compare(0, PUSH.size(), PUSH) != 0) {
        return std::nullopt;
    }
    const std::size_t comma = text.find(',', PUSH.size());
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    // The text between the parenthesis and the comma: "zqWritePush(0x201A00, 250)" leaves
    // "0x201A00". Text that does not parse as an unsigned number counts as no push.
    const auto value = ParseInteger(text.substr(PUSH.size(), comma - PUSH.size()), 0, UINT_MAX);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<unsigned>(*value);
}

// A text shorter than the prefix compares unequal, so empty lines need no test of their own.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Gets each trace line while the SDK call is still running. It echoes the line as it stands, time
// included, and then, during a load with progress, follows push and exec lines to count chunks.
void TraceSink(const char* line, void* context) {
    auto* state = static_cast<SinkState*>(context);
    if (state->echo) {
        std::fprintf(stderr, "%s\n", line);
    }
    Progress& progress = state->progress;
    if (!progress.enabled) {
        return;
    }
    const std::string text = Untimed(line);
    if (const auto address = PushedAddress(text)) {
        // The latest push before the exec decides whether the transfer counts as part of the
        // image.
        progress.imagePushed = *address >= MOTION_IMAGE_BASE;
    } else if (StartsWith(text, "zqWriteExec()")) {
        // An exec line with "-> 0" reports a failed transfer, which must not move the count: the
        // chunk did not reach the board.
        if (progress.imagePushed && text.find("-> 0") == std::string::npos) {
            ++progress.chunksDone;
            progress.Show();
        }
        // Cleared after success and failure alike, so an exec with no image push of its own is not
        // counted on the strength of the previous one.
        progress.imagePushed = false;
    }
}

// The trace lines made since `from`, without their times.
std::vector<std::string> TraceSince(std::size_t from) {
    std::vector<std::string> lines;
    const std::size_t count = zqsimTraceCount();
    for (std::size_t i = from; i < count; ++i) {
        const char* line = zqsimTraceLine(i);
        // Building a std::string from a null pointer is undefined, so a line that cannot be had
        // becomes an empty one, which ReadCallTrace passes over.
        lines.emplace_back(line != nullptr ? line : "");
    }
    return lines;
}

// What a write transfer of a range starting at `address` carried.
std::string RangeName(unsigned address) {
    if (address == 0x200010) {
        return "the read request";
    }
    if (address == 0x200080) {
        return "the motion pointer (0x200080)";
    }
    if (address == 0x200090) {
        return "the motion number (0x200090)";
    }
    if (address == 0x200184) {
        return "the cancel flag (0x200184)";
    }
    // Variables take two bytes each: 0x200814 is 0x14 = 20 bytes in and so variable 10. The range
    // holds 512 bytes, numbers 0 to 255.
    if (address >= 0x200800 && address < 0x200A00) {
        return "variable " + std::to_string((address - 0x200800) / 2);
    }
    // Chunks are counted from 1, as the load messages do: 0x201BF4 lies 500 bytes past the base,
    // and 500 / 250 + 1 gives chunk 3.
    if (address >= MOTION_IMAGE_BASE) {
        return "image chunk " +
               std::to_string((address - MOTION_IMAGE_BASE) / MOTION_CHUNK_SIZE + 1);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%X", address);
    return buffer;
}

// What one call did on the link, read from the board library's trace.
struct CallTrace {
    int opens = 0;
    // Follows the latest open, so a success after a failure clears it. RunLoad uses it to tell a
    // link that would not open from a transfer that broke off.
    bool lastOpenFailed = false;
    std::string failure;  // the failed step that ended the call, or empty
    // Read attempts, and below them the ones that succeeded. Polls without a single reply mean the
    // board stayed silent, which NoteMissingReply reports.
    int polls = 0;
    int replies = 0;
    int imageChunks = 0;  // image transfers that reached the board
};

// Replays one call's lines in order and sums up what happened. Init starts a transfer, the first
// push after it names the transfer, and exec settles whether it failed or reached the board.
CallTrace ReadCallTrace(const std::vector<std::string>& lines) {
    CallTrace call;
    unsigned firstPush = 0;  // the first range of the transfer under way
    bool pushed = false;
    for (const std::string& text : lines) {
        if (StartsWith(text, "zqOpen(")) {
            ++call.opens;
            call.lastOpenFailed = text.find("-> 0") != std::string::npos;
            if (call.lastOpenFailed) {
                call.failure = "the link did not open";
            }
        } else if (StartsWith(text, "zqWriteInit(")) {
            // Forgets the previous transfer's range, so the next push becomes the name of the new
            // one.
            pushed = false;
        } else if (const auto address = PushedAddress(text)) {
            // A transfer may push several ranges; the first one stands for the whole in a failure
            // message, and the later ones are ignored.
            if (!pushed) {
                firstPush = *address;
                pushed = true;
            }
        } else if (StartsWith(text, "zqWriteExec()")) {
            const bool failed = text.find("-> 0") != std::string::npos;
            if (failed) {
                call.failure = "the write transfer of " + RangeName(firstPush) + " failed";
            } else if (firstPush >= MOTION_IMAGE_BASE) {
                // Only a successful transfer that began in the image area counts, so the number
                // tells how many chunks the board holds when a load breaks off.
                ++call.imageChunks;
            }
        } else if (StartsWith(text, "zqReadExec(")) {
            ++call.polls;
            if (text.find("-> 0") == std::string::npos) {
                ++call.replies;
            }
        }
    }
    return call;
}

// Runs the parsed commands in order against the simulated board. It keeps a reference to the
// options, not a copy, so they must outlive it; RunBoard holds both in the same scope.
class BoardRun {
  public:
    explicit BoardRun(const BoardOptions& options) : options_(options) {}

    int Run(const std::vector<Command>& commands) {
        // Faults and the reply delay are set before the first SDK call, so that a request such as
        // failing the first open can take effect on it.
        if (options_.failAllOpens) {
            zqsimFailAllOpens(1);
        }
        if (options_.failOpen > 0) {
            zqsimFailOpen(options_.failOpen);
        }
        if (options_.failWrite > 0) {
            zqsimFailWriteExec(options_.failWrite);
        }
        if (options_.replyAfter) {
            zqsimSetReplyAfter(*options_.replyAfter);
        }
        sink_.echo = options_.trace;
        // Hands out the address of a member, so this object must neither move nor end before the
        // sink is taken off again below.
        zqsimSetTraceSink(TraceSink, &sink_);

        int status = EXIT_OK;
        for (const Command& command : commands) {
            if (options_.trace) {
                // Heads each command's lines in the echoed trace. It comes before RunOne takes its
                // starting position, so the note stays out of the lines read for that call.
                zqsimTraceNote(("-- " + command.text).c_str());
            }
            if (!RunOne(command)) {
                status = EXIT_FAILED;
                // Later commands are skipped after a failure, since they may build on the failed
                // one. The dumps below still run and show the memory as the failure left it.
                break;
            }
        }
        zqsimSetTraceSink(nullptr, nullptr);
        for (const DumpRange& range : options_.dumps) {
            DumpBoard(range);
        }
        return status;
    }

  private:
    // Runs one command and prints its result; false when its call failed.
    bool RunOne(const Command& command) {
        // Taken before the SDK call: what the trace holds from here on belongs to this command,
        // and the failure reason is read from that part alone.
        const std::size_t traceStart = zqsimTraceCount();
        if (command.name == "load") {
            return RunLoad(command, traceStart);
        }
        if (command.name == "get") {
            return RunGet(command, traceStart);
        }
        int result = KOLTRA2_OK;
        if (command.name == "play") {
            // The parse has a value because CheckArguments accepted the same text with the same
            // bounds. Changing the bounds in one place means changing them in the other.
            result = KOLTRA2_PlayMotion(
                static_cast<int>(*ParseInteger(command.args[0], INT_MIN, INT_MAX)));
        } else if (command.name == "stop") {
            result = KOLTRA2_StopMotion();
        } else if (command.name == "cancel") {
            result = KOLTRA2_CancelMotion();
        } else if (command.name == "status") {
            result = KOLTRA2_GetStatus();
        } else if (command.name == "set") {
            const auto number = *ParseInteger(command.args[0], INT_MIN, UINT_MAX);
            const auto value = *ParseInteger(command.args[1], INT_MIN, UINT_MAX);
            result = KOLTRA2_SetValue(static_cast<unsigned>(number), static_cast<int>(value));
        } else if (command.name == "servo") {
            result = KOLTRA2_ServoPower(command.args[0] == "on" ? 1 : 0);
        }
        Print(command, ResultName(result));
        const CallTrace call = ReadCallTrace(TraceSince(traceStart));
        // The status is the answer to a question: a running motion is not a failure.
        const bool ok =
            result == KOLTRA2_OK || (command.name == "status" && result == KOLTRA2_BUSY);
        if (!ok) {
            Fail(command.text + ": " + ResultName(result) + ": " + Reason(result, call));
            return false;
        }
        NoteMissingReply(command, call);
        return true;
    }

    bool RunLoad(const Command& command, std::size_t traceStart) {
        const std::u16string name = Utf8ToUtf16(command.args[0]);
        Progress& progress = sink_.progress;
        // On by itself on a terminal, but not together with --trace: both write to stderr, and the
        // redrawn line would run into the echoed ones. An explicit --progress overrides that.
        const bool showProgress = options_.progress || (!options_.trace && isatty(STDERR_FILENO));
        // The library reports a result code only: the same file compiled
        // offline gives the image's length for the progress, and the reason
        // for a refusal.
        const tools::OfflineMotion offline = tools::CompileMotion(name);
        if (showProgress) {
            progress = Progress{};
            progress.enabled = true;
            progress.label = command.text;
            // Without a compiled image there is no length, and expectedChunks stays 0, which makes
            // the display show a plain count without a total.
            if (offline.result == KOLTRA2_OK) {
                const int length = static_cast<int>(offline.image.size());
                // Rounds up, since a short last chunk is still a transfer: 600 bytes give (600 +
                // 249) / 250 = 3.
                progress.expectedChunks = (length + MOTION_CHUNK_SIZE - 1) / MOTION_CHUNK_SIZE;
            }
        }
        // The header's text type: char16_t, or wchar_t on Windows; 16 bits either way.
        const std::basic_string<KOLTRA2_CHAR> libraryName(name.begin(), name.end());
        const int result = KOLTRA2_LoadMotion(libraryName.c_str());
        // Comes before the result is printed, so that the result does not land on the end of the
        // progress line.
        progress.Finish();
        Print(command, ResultName(result));
        if (result == KOLTRA2_OK) {
            return true;
        }
        const CallTrace call = ReadCallTrace(TraceSince(traceStart));
        std::string reason;
        // The offline reason is used only when both compilations refused the format; otherwise it
        // would explain a different outcome from the one the library reported.
        if (result == KOLTRA2_ERR_FORMAT && offline.result == KOLTRA2_ERR_FORMAT) {
            // The load broke off part way: name the failed step and say how much of the new image
            // is already in board memory, for example "chunks 1 to 3 are on the board".
            reason = offline.reason;
        } else if (result == KOLTRA2_ERR_COMM && call.imageChunks > 0 && !call.lastOpenFailed) {
            reason = call.failure + (call.imageChunks == 1
                                         ? "; chunk 1 is on the board"
                                         : "; chunks 1 to " + std::to_string(call.imageChunks) +
                                               " are on the board");
        } else if (result == KOLTRA2_BUSY) {
            reason = "a motion is running; nothing was loaded";
        } else if (result == KOLTRA2_ERR_FILE) {
            reason = command.args[0].empty()
                         ? "the file name is empty"
                         : "cannot open the file: " + OpenError(command.args[0]);
        } else {
            reason = Reason(result, call);
        }
        Fail(command.text + ": " + ResultName(result) + ": " + reason);
        return false;
    }

    bool RunGet(const Command& command, std::size_t traceStart) {
        const int number = static_cast<int>(*ParseInteger(command.args[0], INT_MIN, INT_MAX));
        const short value = KOLTRA2_GetValue(number);
        char text[48];
        // Going through unsigned short keeps the hex at four digits: -5 prints as "-5 (0xFFFB)",
        // where a direct cast to unsigned would extend the sign to 0xFFFFFFFB.
        std::snprintf(text, sizeof text, "%d (0x%04X)", value,
                      static_cast<unsigned>(static_cast<unsigned short>(value)));
        Print(command, text);
        const CallTrace call = ReadCallTrace(TraceSince(traceStart));
        // The call returns 0 on every failure; the trace tells them apart.
        if (call.opens == 0) {
            Fail(command.text +
                 ": nothing was sent: variable numbers run from 0 to 255, and the "
                 "call returns 0 for any other");
            return false;
        }
        if (!call.failure.empty()) {
            Fail(command.text + ": " + ResultName(KOLTRA2_ERR_COMM) + ": " + call.failure +
                 "; the call returns 0");
            return false;
        }
        NoteMissingReply(command, call);
        return true;
    }

    // Picks the most exact explanation there is: the failed step from the trace, then a text for
    // the codes with a clear meaning here, and last the general meaning of the code.
    static std::string Reason(int result, const CallTrace& call) {
        if (result == KOLTRA2_ERR_COMM && !call.failure.empty()) {
            return call.failure;
        }
        if (result == KOLTRA2_BUSY) {
            return "a motion is running; nothing was written";
        }
        if (result == KOLTRA2_ERR_RANGE) {
            return "variable numbers run from 0 to 255; nothing was sent";
        }
        return ResultMeaning(result);
    }

    // A silent board does not fail the command, so this is a note on stderr and leaves the exit
    // status as it is. Callers reach it after they have ruled out a failure.
    static void NoteMissingReply(const Command& command, const CallTrace& call) {
        if (call.polls > 0 && call.replies == 0) {
            std::fprintf(stderr,
                         "koltra2: note: %s: the board did not answer in time; the result comes "
                         "from the mirror as it stood\n",
                         command.text.c_str());
        }
    }

    static void Print(const Command& command, const std::string& result) {
        std::printf("%s: %s\n", command.text.c_str(), result.c_str());
        // Flushed at once, so results keep their place among trace and error lines when stdout and
        // stderr go to the same terminal or file.
        std::fflush(stdout);
    }

    static void DumpBoard(const DumpRange& range) {
        std::vector<unsigned char> bytes(range.length);
        // May give fewer bytes than asked for. The heading and the rows go by the count returned,
        // not by the requested length.
        const std::size_t read = zqsimReadBoard(range.address, bytes.data(), bytes.size());
        std::printf("board 0x%06X, %zu bytes:\n", range.address, read);
        // Rows of 16 bytes, the last one shorter when needed: 20 bytes make a row of 16 and a row
        // of 4.
        for (std::size_t offset = 0; offset < read; offset += 16) {
            std::printf("0x%06zX:", range.address + offset);
            for (std::size_t i = offset; i < read && i < offset + 16; ++i) {
                std::printf(" %02X", bytes[i]);
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    const BoardOptions& options_;
    SinkState sink_;
};

}  // namespace

// Reads the whole command line before anything runs, so a mistake in the last word means that no
// SDK call was made. Options and commands may be mixed; commands keep their order.
int RunBoard(const Args& args) {
    BoardOptions options;
    std::vector<Command> commands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the word after an option and moves the index past it. On nothing left it has
        // already printed the usage error, so callers just return EXIT_USAGE.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                UsageError(arg + " needs " + what);
                return std::nullopt;
            }
            return args[++i];
        };
        if (IsHelp(arg)) {
            PrintHelp("");
            return EXIT_OK;
        }
        if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--progress") {
            options.progress = true;
        } else if (arg == "--fail-open") {
            // An optional K: a number is never a command's name.
            if (i + 1 < args.size() && IsNumber(args[i + 1])) {
                // "--fail-open 3 play 1" fails the third open and then reads play as a command,
                // while "--fail-open play 1" fails all of them.
                const auto k = ParseInteger(args[++i], 1, INT_MAX);
                if (!k) {
                    return UsageError("--fail-open K: K must be 1 or more");
                }
                options.failOpen = static_cast<int>(*k);
            } else {
                options.failAllOpens = true;
            }
        } else if (arg == "--fail-write") {
            const auto text = value("K");
            if (!text) {
                return EXIT_USAGE;
            }
            const auto k = ParseInteger(*text, 1, INT_MAX);
            if (!k) {
                return UsageError("--fail-write K: K must be 1 or more, not '" + *text + "'");
            }
            options.failWrite = static_cast<int>(*k);
        } else if (arg == "--reply-after") {
            const auto text = value("K");
            if (!text) {
                return EXIT_USAGE;
            }
            const auto k = ParseInteger(*text, 0, INT_MAX);
            if (!k) {
                return UsageError("--reply-after K: K must be 0 or more, not '" + *text + "'");
            }
            options.replyAfter = static_cast<int>(*k);
        } else if (arg == "--no-reply") {
            // Writes the same field as --reply-after, so the later of the two on the line wins.
            options.replyAfter = ZQSIM_NEVER;
        } else if (arg == "--board-dump") {
            if (i + 2 >= args.size()) {
                return UsageError("--board-dump needs ADDR and LEN");
            }
            const auto address = ParseInteger(args[i + 1], 0, MEMORY_SIZE - 1);
            if (!address) {
                return UsageError("--board-dump: ADDR must lie in 0 to 0xFFFFFF, not '" +
                                  args[i + 1] + "'");
            }
            // The upper bound shrinks with the address, so the range ends inside board memory:
            // from 0xFFFFF0 at most 16 bytes can be dumped.
            const auto length =
                ParseInteger(args[i + 2], 1, MEMORY_SIZE - static_cast<unsigned>(*address));
            if (!length) {
                return UsageError(
                    "--board-dump: LEN must be 1 or more and stay below 0x1000000, "
                    "not '" +
                    args[i + 2] + "'");
            }
            options.dumps.push_back(
                {static_cast<unsigned>(*address), static_cast<unsigned>(*length)});
            // Steps over both words only after they were checked; the messages above still need
            // them at i + 1 and i + 2.
            i += 2;
        } else if (arg.size() > 1 && arg[0] == '-' && !IsNumber(arg)) {
            return UsageError("unknown option '" + arg + "'");
        } else {
            const auto arity = Arity(arg);
            if (!arity) {
                if (arg == "compile" || arg == "check" || arg == "dump") {
                    return UsageError("'" + arg + "' runs alone, not among board commands");
                }
                return UsageError("unknown command '" + arg + "'");
            }
            Command command{arg, {}, arg};
            for (int k = 0; k < *arity; ++k) {
                if (i + 1 >= args.size()) {
                    return UsageError(arg + " needs " + std::to_string(*arity) + " argument(s)",
                                      arg);
                }
                // Words are taken as they come, even with a leading dash: "set 10 -5" needs that,
                // and "load --trace" names a file called --trace. A help word is the one
                // exception.
                const std::string& word = args[++i];
                if (IsHelp(word)) {
                    PrintHelp(arg);
                    return EXIT_OK;
                }
                command.args.push_back(word);
                command.text += " " + word;
            }
            // Help asked for after the last argument, as in "play 1 --help", also ends the program
            // here, before any earlier command of the line has run.
            if (i + 1 < args.size() && IsHelp(args[i + 1])) {
                PrintHelp(arg);
                return EXIT_OK;
            }
            if (const int bad = CheckArguments(command); bad != EXIT_OK) {
                return bad;
            }
            commands.push_back(std::move(command));
        }
    }
    // A dump by itself is a valid request: no call is made, and the board memory is printed as it
    // stands.
    if (commands.empty() && options.dumps.empty()) {
        return UsageError("no command given");
    }
    BoardRun run(options);
    return run.Run(commands);
}

}  // namespace koltra2::cli
