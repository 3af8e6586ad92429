// The page's CSS and scripts, files of their own (page.css, page_errors.js,
// page.js) whose bytes the build embeds (embed_files.cmake).
#ifndef KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_ASSETS_H
#define KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_ASSETS_H

#include <string_view>

namespace koltra2::tools::render {

std::string_view PageStyle();
std::string_view PageErrorWatch();
std::string_view PageScript();

}  // namespace koltra2::tools::render

#endif  // KOLTRA2_TOOLS_OFFLINE_RENDER_PAGE_ASSETS_H
