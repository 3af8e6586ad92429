// Writing what the renderers make.
#include "files.h"
#include "render.h"

namespace koltra2::tools {

std::string WriteTextFile(const std::u16string& fileName, const std::string& text) {
    return offline::WriteWholeFile(fileName, reinterpret_cast<const std::uint8_t*>(text.data()),
                                   text.size());
}

}  // namespace koltra2::tools
