// What the renderers make, written as a file.
#include "render.h"
#include "system/system.h"

namespace koltra2::render {

std::string WriteTextFile(const std::u16string& fileName, const std::string& text) {
    return system::WriteOutputFile(fileName, reinterpret_cast<const std::uint8_t*>(text.data()),
                                   text.size());
}

}  // namespace koltra2::render
