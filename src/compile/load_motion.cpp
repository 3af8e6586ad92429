// KOLTRA2_LoadMotion: the motion file compiled on the host, then the image
// written to the board.
#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "link/board_link.h"

using namespace koltra2;

extern "C" KOLTRA2_API int KOLTRA2_CALL KOLTRA2_LoadMotion(const KOLTRA2_CHAR* fileName) {
    // Held from the status to the last chunk: no call of another thread comes
    // between them, so the board gets the whole image or the load's failure.
    const link::SerializedCall serialized;
    // Only a running motion stops a load; a failed status request does not.
    if (link::ReadStatus() == KOLTRA2_BUSY) {
        return KOLTRA2_BUSY;
    }
    compile::CompiledMotion motion;
    const int compiled =
        compile::CompileMotionFile(reinterpret_cast<const platform::TextUnit*>(fileName), motion);
    if (compiled != KOLTRA2_OK) {
        return compiled;
    }
    if (!link::OpenLink()) {
        compile::ReleaseCompiledMotion(motion);
        return KOLTRA2_ERR_COMM;
    }

    link::StoreBytes(link::MOTION_IMAGE_BASE, motion.image, motion.length);
    // Every transfer is a full chunk: the last one also carries the mirror's
    // bytes after the image, as they stand.
    int result = KOLTRA2_OK;
    for (std::int32_t offset = 0; offset < motion.length; offset += link::MOTION_CHUNK_SIZE) {
        const link::Range chunk{link::MOTION_IMAGE_BASE + static_cast<std::uint32_t>(offset),
                                link::MOTION_CHUNK_SIZE};
        if (!link::WriteTransfer(&chunk, 1)) {
            result = KOLTRA2_ERR_COMM;
            break;
        }
        link::Pause(link::MOTION_CHUNK_DELAY_MS);
    }

    compile::FreeMotionImage(motion.image);
    motion.image = nullptr;
    link::CloseLink();
    compile::ReleaseCompiledMotion(motion);
    return result;
}
