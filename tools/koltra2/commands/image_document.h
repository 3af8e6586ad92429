// What compile and dump share: the decoded image as a document, and the
// option that lists pose blocks as their words.
#ifndef KOLTRA2_TOOLS_KOLTRA2_COMMANDS_IMAGE_DOCUMENT_H
#define KOLTRA2_TOOLS_KOLTRA2_COMMANDS_IMAGE_DOCUMENT_H

#include "board/reports.h"
#include "cli/option_rows.h"
#include "offline.h"

namespace koltra2::cli {

// --raw: pose blocks as the rows of their words.
const Term& RawOption();

// The decoded image: its instructions and pose blocks, with node numbers
// where they are known.
void AddImage(Json& document, const motion::ImageReport& report, bool nodesKnown);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_COMMANDS_IMAGE_DOCUMENT_H
