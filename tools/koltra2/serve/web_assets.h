// The page of the control center and its parts, files of their own in web/
// (and the motion page's style, render/page.css, whose look the motion
// panel shares) whose bytes the build embeds: the one list of them is the
// build's (tools/CMakeLists.txt). They hold no secret: the page takes the
// run's token from its address.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H

#include <string_view>
#include <vector>

namespace koltra2::serve::web {

struct EmbeddedFile {
    std::string_view name;  // "app.js", "editor/view.js"
    std::string_view (*bytes)();
};

// Every file, by its name; index.html is the page at "/".
const std::vector<EmbeddedFile>& WebFiles();
std::string_view IndexPage();

}  // namespace koltra2::serve::web

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H
