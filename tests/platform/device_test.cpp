// A device named in place of a file: it would hand the reader endless or no
// bytes, or wait for input, so it opens as no file.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"
#include "support/platform_names.h"

namespace koltra2::testing {
namespace {

using namespace koltra2::platform;

TEST(PlatformDevices, TheNullDeviceOpensAsNoFile) {
    for (std::uint32_t disposition : {FILE_OPEN_EXISTING, FILE_CREATE_ALWAYS}) {
        for (std::uint32_t access :
             {FILE_ACCESS_READ, FILE_ACCESS_WRITE, FILE_ACCESS_READ | FILE_ACCESS_WRITE}) {
            SCOPED_TRACE(::testing::Message()
                         << "access " << access << ", disposition " << disposition);
            EXPECT_EQ(OpenFile(NULL_DEVICE, access, FILE_SHARE_READ_ONLY, disposition,
                               FILE_ATTRIBUTES_NORMAL),
                      nullptr);
        }
    }
}

}  // namespace
}  // namespace koltra2::testing
