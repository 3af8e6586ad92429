// /api/board: the board as typed resources, each call run by its command's
// row as the command line runs it, its numbers read into their types and
// held to the row's ranges before anything is sent; and its loads.
#include <chrono>
#include <cstdint>
#include <memory>

#include "api/api.h"
#include "board/board_facts.h"
#include "cli/words.h"
#include "motion_edits.h"

namespace koltra2::serve::api {

namespace {

// A number of a body, in the range the row of `command` takes as its
// argument `k`.
std::optional<long long> Argument(const Request& request, const char* field, const char* command,
                                  std::size_t k, Answer& refusal) {
    const auto [low, high] = BoardService::ArgumentRange(command, k);
    return WholeField(request.body, field, low, high, refusal);
}

// "10,11,0x20-0x2F": variable numbers and ranges of them, each one of the
// board's; nothing, with the reason, when the list is anything else.
std::optional<std::vector<int>> VariableNumbers(const std::string& text, std::string& failure) {
    std::vector<int> numbers;
    const long long last = cli::VARIABLE_COUNT - 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const std::size_t dash = item.find('-', 1);
        const auto low = cli::ParseInteger(item.substr(0, dash), 0, last);
        const auto high =
            dash == std::string::npos ? low : cli::ParseInteger(item.substr(dash + 1), 0, last);
        if (!low || !high || *high < *low) {
            failure = "'" + item + "' is no variable number from 0 to " + std::to_string(last) +
                      ", nor a range N-M of them";
            return std::nullopt;
        }
        for (long long number = *low; number <= *high; ++number) {
            numbers.push_back(static_cast<int>(number));
        }
        if (numbers.size() > VARIABLES_A_REQUEST) {
            failure =
                "a request reads at most " + std::to_string(VARIABLES_A_REQUEST) + " variables";
            return std::nullopt;
        }
        start = end + 1;
    }
    return numbers;
}

}  // namespace

Answer GetStatus(Center& center, const Request&) {
    return center.board.Status();
}

Answer GetInfo(Center& center, const Request&) {
    return center.board.Info();
}

Answer Play(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<long long> number = Argument(request, "number", "play", 0, refusal);
    return number ? center.board.Play(*number) : refusal;
}

Answer Stop(Center& center, const Request&) {
    return center.board.Stop();
}

Answer Cancel(Center& center, const Request&) {
    return center.board.Cancel();
}

Answer Servo(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<bool> on = FlagField(request.body, "on", refusal);
    return on ? center.board.Servo(*on) : refusal;
}

Answer GetVariables(Center& center, const Request& request) {
    std::string failure = "name the variables: ?numbers=10,11,20-29";
    const auto given = request.query.find("numbers");
    const std::optional<std::vector<int>> numbers =
        given != request.query.end() ? VariableNumbers(given->second, failure) : std::nullopt;
    if (!numbers) {
        return Refuse(400, failure);
    }
    return center.board.Variables(*numbers);
}

Answer SetVariable(Center& center, const Request& request) {
    Answer refusal;
    const std::optional<long long> number = Argument(request, "number", "set", 0, refusal);
    const std::optional<long long> value =
        number ? Argument(request, "value", "set", 1, refusal) : std::nullopt;
    return value ? center.board.Set(*number, *value) : refusal;
}

Answer StartLoad(Center& center, const Request& request) {
    Answer refusal;
    std::optional<ModelLoad> load;
    if (request.body.contains("model")) {
        // The motion as the editor holds it, unsaved.
        load = PrepareModelLoad(request.body, refusal);
    } else if (const std::optional<std::string> file = TextField(request.body, "file", refusal)) {
        // The bytes read from the file found, in a copy of their own: what
        // the name leads to later is never loaded.
        load = PrepareFileLoad(center.folder, *file, refusal);
    }
    return load ? center.board.StartLoad(load->name, load->shown, std::move(load->hold),
                                         load->edited)
                : refusal;
}

Answer GetLoad(Center& center, const Request& request) {
    Answer refusal;
    const auto after = WholeParameter(request, "after", 0, 0, 1LL << 40, refusal);
    const auto wait = after
                          ? WholeParameter(request, "wait", 0, 0, LONGEST_PROGRESS_WAIT_MS, refusal)
                          : std::nullopt;
    if (!wait) {
        return refusal;
    }
    return {200,
            {{"load", center.board.LoadState(static_cast<std::uint64_t>(*after),
                                             std::chrono::milliseconds(*wait))}}};
}

}  // namespace koltra2::serve::api
