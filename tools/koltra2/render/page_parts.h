// The parts of the motion's page that stand apart from page.cpp: the CSS and
// scripts, files of their own (page.css, page_errors.js, page.js) whose bytes
// the build embeds. The node graph and the timeline are drawings as data
// (drawing.h).
#ifndef KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H
#define KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H

#include <string>
#include <string_view>

#include "render.h"

namespace koltra2::render {

std::string_view PageStyle();
std::string_view PageErrorWatch();
std::string_view PageScript();
// Their SHA-256 in base64, for the page's content security policy.
std::string_view PageErrorWatchSha256();
std::string_view PageScriptSha256();

}  // namespace koltra2::render

#endif  // KOLTRA2_TOOLS_KOLTRA2_RENDER_PAGE_PARTS_H
