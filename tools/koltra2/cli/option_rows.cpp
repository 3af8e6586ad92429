/*
 * Checks and converts the words given to options and arguments by the rules in their Term rows,
 * and phrases the complaints. TakeValues fetches an option's words and passes them to ReadValue,
 * which fills one Value at a time; board arguments reach ReadValue directly. From both, an empty
 * string means success and anything else is the message for the user. The functions at the end
 * build rows that commands can share.
 */
#include "option_rows.h"

#include <climits>

namespace koltra2::cli {

namespace {

// A negative number stays decimal even under a hex rule: HexNumber is given an unsigned value, and
// -1 converted to one would show as the largest.
std::string Number(const ValueRule& rule, long long number) {
    return rule.hex && number >= 0 ? HexNumber(static_cast<unsigned long long>(number))
                                   : std::to_string(number);
}

// What an integer must be: "an integer", "1 or more", "an integer from 0
// to 65535".
std::string Range(const ValueRule& rule) {
    // INT_MAX stands for no upper limit, so a low of 1 reads '1 or more'. With an upper limit set,
    // both ends are printed, even when the lower one is INT_MIN.
    if (rule.high == INT_MAX) {
        return rule.low == INT_MIN ? "an integer" : Number(rule, rule.low) + " or more";
    }
    return "an integer from " + Number(rule, rule.low) + " to " + Number(rule, rule.high);
}

// "sim or real", "a, b or c".
std::string Alternatives(const std::vector<const char*>& words) {
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) {
        text += k == 0 ? "" : k + 1 == words.size() ? " or " : ", ";
        text += words[k];
    }
    return text;
}

// What an option needs after it: "IMAGE", "sim or real", "ADDR and LEN".
std::string Needed(const Term& term) {
    std::string text;
    for (std::size_t k = 0; k < term.values.size(); ++k) {
        const ValueRule& rule = term.values[k];
        text += k == 0 ? "" : " and ";
        text += rule.shown != nullptr ? rule.shown : Alternatives(rule.choices);
    }
    return text;
}

// The values as the usage shows them, without the brackets of an optional
// one: "K", "ADDR LEN", "on|off".
std::string ShownValues(const Term& term) {
    std::string shown;
    for (std::size_t k = 0; k < term.values.size(); ++k) {
        const ValueRule& rule = term.values[k];
        shown += k == 0 ? "" : " ";
        if (rule.shown != nullptr) {
            shown += rule.shown;
            continue;
        }
        for (std::size_t c = 0; c < rule.choices.size(); ++c) {
            shown += std::string(c == 0 ? "" : "|") + rule.choices[c];
        }
    }
    return shown;
}

}  // namespace

std::string Shown(const Term& term) {
    const std::string shown = ShownValues(term);
    return term.optional ? "[" + shown + "]" : shown;
}

std::string ReadValue(const Term& term, std::size_t index, const std::string& text, Value& value) {
    const ValueRule& rule = term.values.at(index);
    // Starts from a fresh Value, so a File or Text holds just its word and no number is left from
    // an earlier reading.
    value = Value{text};
    // A number is told with the option it belongs to: "--port N: N must ...".
    const std::string subject =
        (term.name != nullptr ? std::string(term.name) + " " + ShownValues(term) + ": " : "") +
        (rule.shown != nullptr ? rule.shown : "");
    const std::string given = ", not '" + text + "'";
    switch (rule.kind) {
        case ValueKind::File:
        case ValueKind::Text:
            return "";
        case ValueKind::Integer: {
            const std::optional<long long> number = ParseInteger(text, rule.low, rule.high);
            if (number) {
                value.integer = *number;
                return "";
            }
            // For an option '--port' shown as N with limits 1 and 65535, the word 'x' gives
            // "--port N: N must be an integer from 1 to 65535, not 'x'". An argument has no name,
            // so its complaint starts at 'N must'.
            return subject + " must be " + Range(rule) +
                   (rule.unit != nullptr ? std::string(" ") + rule.unit : "") + given;
        }
        case ValueKind::Seconds: {
            const std::optional<double> seconds = ParseSeconds(text, rule.low, rule.high);
            if (seconds) {
                value.seconds = *seconds;
                return "";
            }
            return subject + " must be a number of seconds from " + std::to_string(rule.low) +
                   " to " + std::to_string(rule.high) + ", such as 2 or 0.5" + given;
        }
        case ValueKind::Choice: {
            // The rule's `named` function, when set, decides alone; otherwise the word's position
            // in `choices` is the value. CommandLine::Choice casts that integer to an enum, so the
            // order of the words must then follow the enum's values: with 'sim' and 'real' listed,
            // 'real' gives 1.
            std::optional<int> chosen;
            if (rule.named != nullptr) {
                chosen = rule.named(text);
            }
            for (std::size_t k = 0; rule.named == nullptr && k < rule.choices.size(); ++k) {
                if (text == rule.choices[k]) {
                    chosen = static_cast<int>(k);
                }
            }
            if (chosen) {
                value.integer = *chosen;
                return "";
            }
            return "unknown " + std::string(rule.noun) + " '" + text + "'; say " +
                   Alternatives(rule.choices);
        }
    }
    return "";
}

std::string TakeValues(Words& words, const Word& word, const Term& term,
                       std::vector<Value>& values) {
    values.clear();
    if (term.values.empty()) {
        // A term with no values is a switch: '--json=1' is refused, while '--json' succeeds and
        // leaves `values` empty.
        return word.attached ? word.text + " takes no value" : "";
    }
    if (term.optional) {
        // An optional value stands for a number, which is never a command's name.
        const std::optional<std::string> text = words.NumericValue(word);
        // Not an error: the option counts as given, and since `values` stays empty it looks to the
        // caller just like a switch.
        if (!text) {
            return "";
        }
        values.emplace_back();
        return ReadValue(term, 0, *text, values.back());
    }
    for (std::size_t k = 0; k < term.values.size(); ++k) {
        // The first value may be written into the option's word; the others
        // follow it.
        const std::optional<std::string> text = k == 0 ? words.Value(word) : words.Value(Word{});
        if (!text) {
            return word.text + " needs " + Needed(term);
        }
        const ValueRule& rule = term.values[k];
        // ReadValue accepts an empty File or Text word, so it is refused here: for a row from
        // OutputOption the complaint is '-o names no file'. An empty word for another kind goes on
        // to ReadValue.
        if (text->empty() && (rule.kind == ValueKind::File || rule.kind == ValueKind::Text)) {
            return std::string(term.alias != nullptr ? term.alias : term.name) + " names no " +
                   rule.noun;
        }
        values.emplace_back();
        if (std::string complaint = ReadValue(term, k, *text, values.back()); !complaint.empty()) {
            return complaint;
        }
    }
    return "";
}

// Matches whole names only, without abbreviations, and passes over arguments, which have no name.
// The pointer leads into `terms` and is valid no longer than that vector's elements.
const Term* FindOption(const std::vector<Term>& terms, const std::string& word) {
    for (const Term& term : terms) {
        if (term.name != nullptr &&
            (word == term.name || (term.alias != nullptr && word == term.alias))) {
            return &term;
        }
    }
    return nullptr;
}

const Term& JsonOption() {
    static const Term term = {.name = "--json",
                              .help = "one JSON document on stdout instead of text"};
    return term;
}

// Returned by value rather than as one shared row, since each caller supplies its own placeholder
// and help.
Term OutputOption(const char* shown, const char* help) {
    return {.name = "--output",
            .alias = "-o",
            .help = help,
            .values = {{.shown = shown, .kind = ValueKind::File, .noun = "file"}}};
}

const Term& ProfileOption() {
    static const Term term = {
        .name = "--profile",
        .help =
            "hold the poses to the axis profile PROFILE rather than\n"
            "to koltra2-axes.json beside the file, if there is one\n"
            "(docs/axis-profile.md)",
        .values = {{.shown = "PROFILE", .kind = ValueKind::File, .noun = "axis profile"}}};
    return term;
}

// A row without a name is an argument: FindOption skips it and CommandSynopsis prints it.
const Term& MotionFileArgument() {
    static const Term term = {
        .values = {{.shown = "FILE", .kind = ValueKind::File, .noun = "motion file"}}};
    return term;
}

}  // namespace koltra2::cli
