// What the renderers make, written as a file.
#include "files.h"
#include "render.h"

namespace koltra2::render {

std::string WriteTextFile(const std::u16string& fileName, const std::string& text) {
    return util::WriteWholeFile(fileName, reinterpret_cast<const std::uint8_t*>(text.data()),
                                text.size());
}

}  // namespace koltra2::render
