// The page of the control center and its parts, files of their own in web/
// whose bytes the build embeds. index.html holds the place of the run's
// token, TOKEN_PLACE, which the server fills in.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H

#include <string_view>

namespace koltra2::serve::web {

inline constexpr std::string_view TOKEN_PLACE = "@KOLTRA2_TOKEN@";

std::string_view IndexPage();
std::string_view AppScript();
std::string_view ApiScript();
std::string_view BoardScript();
std::string_view EditorScript();
std::string_view MotionScript();
std::string_view SimScript();
std::string_view AppStyle();

}  // namespace koltra2::serve::web

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_WEB_ASSETS_H
