// How the tool tells what the motion library found: a checker's findings as
// text lines ("FILE:LINE: warning: ...") and, for --json, result codes and
// findings as JSON values with stable field names. Every command reports
// through these, so check, load and compile say the same thing the same way.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_REPORTS_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_REPORTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/plural.h"
#include "offline.h"

namespace koltra2::cli {

using Json = nlohmann::ordered_json;

// KOLTRA2_OK, KOLTRA2_BUSY, ...; "code N" for a value the header does not name.
// What each means is the header's KOLTRA2_ResultMeaning.
std::string ResultName(int code);

// "FILE:LINE: warning: MESSAGE", or "FILE: error: ..." for the whole file.
std::string FindingText(const std::string& file, const motion::Finding& finding);
// The same, appended to `out`: a file of many findings makes no string for each.
void AppendFindingText(std::string& out, const std::string& file, const motion::Finding& finding);

// {"name": "KOLTRA2_OK", "code": 0}
Json ResultJson(int code);
// "POSEDEF_V1R4"; null for a format that is not known.
Json FormatJson(motion::ImageFormat format);
// "1E121A20": bytes as hexadecimal.
std::string HexBytes(const std::vector<std::uint8_t>& bytes);
// {"file", "line" (null for the whole file), "node" (null for none),
// "severity", "code", "message", and "more" for one that counts the
// findings of its code past the first few): the motion library's one shape
// of a finding (model/motion_json.h), the file named `file`.
Json FindingJson(const std::string& file, const motion::Finding& finding);

class InputOperand;

// The axis profile a motion file operand's poses are held to: the file
// `named` names (--profile) when it is not empty, else koltra2-axes.json
// beside the file the operand names (none for standard input, or when not
// `beside`).
motion::ProfileRead OperandProfile(const InputOperand& file, const std::string& named,
                                   bool beside = true);

// True when a finding is an error of the axis profile's (a value beyond an
// axis's limits, a profile that cannot be read), which the library's verdict
// does not show and a load holds to.
bool ProfileError(const motion::Finding& finding);

// The document on stdout, with one line feed after it. Text that is not
// UTF-8 (a file name of other bytes) is written with U+FFFD in its place.
void PrintJson(const Json& document);

// A command that cannot finish with a file: with `json`, `document` and its
// "status" 1 on stdout; then "koltra2: WHAT" on stderr. Returns EXIT_FAILED.
int FailWithDocument(bool json, Json document, const std::string& what);

using cli::Plural;

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_REPORTS_H
