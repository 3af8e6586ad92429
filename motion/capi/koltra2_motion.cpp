// koltra2_motion.h: the motion model, its checker, compiler and writer for C
// callers. Each call keeps to what its arguments hold; nothing outlives a
// call but what it hands out.
#include "koltra2_motion.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "KOLTRA2_SDK.h"
#include "files.h"
#include "motion.h"

struct koltra2_motion {
    koltra2::motion::Motion motion;
};

namespace {

using koltra2::motion::Motion;

// Handed out when memory for a text could not be obtained either; the free
// call knows it.
char MEMORY_TEXT[] = "memory could not be obtained";

char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = 0;
    }
    return copy;
}

int Fail(char** error, int code, const std::string& text) {
    if (error != nullptr) {
        *error = CopyText(text);
        if (*error == nullptr) {
            *error = MEMORY_TEXT;
        }
    }
    return code;
}

int Done(char** error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    return KOLTRA2_MOTION_OK;
}

// Runs a call's work, which gives its result; memory that cannot be
// obtained ends it with ERR_MEMORY, never with an exception.
template <typename Work>
int Guarded(char** error, Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    } catch (const std::exception& fault) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, fault.what());
    }
}

int HandText(const std::string& text, char** out, std::size_t* length, char** error) {
    char* copy = CopyText(text);
    if (copy == nullptr) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    }
    *out = copy;
    if (length != nullptr) {
        *length = text.size();
    }
    return Done(error);
}

int HandBytes(const std::vector<std::uint8_t>& bytes, unsigned char** out, std::size_t* length,
              char** error) {
    // One byte at least, so that an empty result is not mistaken for none.
    auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    if (copy == nullptr) {
        return Fail(error, KOLTRA2_MOTION_ERR_MEMORY, MEMORY_TEXT);
    }
    if (!bytes.empty()) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    *out = copy;
    if (length != nullptr) {
        *length = bytes.size();
    }
    return Done(error);
}

int NullArgument(char** error, const char* what) {
    return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, std::string(what) + " is NULL");
}

// The write options, from NULL or a JSON object.
bool ReadOptions(const char* text, koltra2::motion::WriteOptions& options, std::string& error) {
    if (text == nullptr) {
        return true;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& fault) {
        error = std::string("the options are not JSON: ") + fault.what();
        return false;
    }
    if (!json.is_object()) {
        error = "the options are no JSON object";
        return false;
    }
    for (auto item = json.begin(); item != json.end(); ++item) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        if (key == "format" && value.is_string()) {
            options.format = koltra2::motion::FormatNamed(value.get<std::string>());
            if (!options.format) {
                error = "the options' format is not POSEDEF_V1R4 or POSEDEF_WORD_N";
                return false;
            }
        } else if (key == "encoding" && value.is_string()) {
            options.encoding = koltra2::motion::EncodingNamed(value.get<std::string>());
            if (!options.encoding) {
                error = "the options' encoding is not utf16 or ansi";
                return false;
            }
        } else if (key == "backup" && value.is_string()) {
            options.backup = koltra2::util::FileNameFromC(value.get<std::string>().c_str());
        } else if (key == "unchangedSinceRead" && value.is_boolean()) {
            options.unchangedSinceRead = value.get<bool>();
        } else {
            error = "the options' '" + key +
                    "' is none of format, encoding (texts), backup (a path) and "
                    "unchangedSinceRead (true or false)";
            return false;
        }
    }
    return true;
}

int Refused(char** error, const koltra2::motion::Refusal& refusal) {
    return Fail(error, KOLTRA2_MOTION_ERR_REFUSED, koltra2::motion::RefusalText(refusal));
}

}  // namespace

extern "C" {

KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_result_name(int result) {
    switch (result) {
        case KOLTRA2_MOTION_OK:
            return "KOLTRA2_MOTION_OK";
        case KOLTRA2_MOTION_ERR_ARGUMENT:
            return "KOLTRA2_MOTION_ERR_ARGUMENT";
        case KOLTRA2_MOTION_ERR_FILE:
            return "KOLTRA2_MOTION_ERR_FILE";
        case KOLTRA2_MOTION_ERR_JSON:
            return "KOLTRA2_MOTION_ERR_JSON";
        case KOLTRA2_MOTION_ERR_REFUSED:
            return "KOLTRA2_MOTION_ERR_REFUSED";
        case KOLTRA2_MOTION_ERR_FORMAT:
            return "KOLTRA2_MOTION_ERR_FORMAT";
        case KOLTRA2_MOTION_ERR_CHANGED:
            return "KOLTRA2_MOTION_ERR_CHANGED";
        case KOLTRA2_MOTION_ERR_MEMORY:
            return "KOLTRA2_MOTION_ERR_MEMORY";
        default:
            return "KOLTRA2_MOTION_UNKNOWN";
    }
}

KOLTRA2_MOTION_API const char* KOLTRA2_MOTION_CALL koltra2_motion_version(void) {
    return KOLTRA2_VERSION;
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_read(const char* path,
                                                               koltra2_motion** motion,
                                                               char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (path == nullptr || motion == nullptr) {
        return NullArgument(error, path == nullptr ? "path" : "motion");
    }
    return Guarded(error, [&] {
        koltra2::motion::MotionRead read =
            koltra2::motion::ReadMotion(koltra2::util::FileNameFromC(path), path);
        if (read.result != KOLTRA2_OK) {
            return Fail(error, KOLTRA2_MOTION_ERR_FILE, read.reason);
        }
        *motion = new koltra2_motion{std::move(read.motion)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check_file(const char* path,
                                                                     char** report, size_t* length,
                                                                     char** error) {
    if (report != nullptr) {
        *report = nullptr;
    }
    if (path == nullptr || report == nullptr) {
        return NullArgument(error, path == nullptr ? "path" : "report");
    }
    return Guarded(error, [&] {
        const koltra2::motion::MotionRead read =
            koltra2::motion::ReadMotion(koltra2::util::FileNameFromC(path), path);
        return HandText(koltra2::motion::CheckReportToJson(read.motion), report, length, error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_from_json(const char* json, size_t length,
                                                                    koltra2_motion** motion,
                                                                    char** error) {
    if (motion != nullptr) {
        *motion = nullptr;
    }
    if (json == nullptr || motion == nullptr) {
        return NullArgument(error, json == nullptr ? "json" : "motion");
    }
    return Guarded(error, [&] {
        const std::size_t size = length == static_cast<size_t>(-1) ? std::strlen(json) : length;
        Motion read;
        std::string why;
        if (!koltra2::motion::MotionFromJson(std::string_view(json, size), read, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_JSON, why);
        }
        *motion = new koltra2_motion{std::move(read)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_to_json(const koltra2_motion* motion,
                                                                  char** json, size_t* length,
                                                                  char** error) {
    if (json != nullptr) {
        *json = nullptr;
    }
    if (motion == nullptr || json == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "json");
    }
    return Guarded(error, [&] {
        return HandText(koltra2::motion::MotionToJson(motion->motion), json, length, error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_check(koltra2_motion* motion,
                                                                char** error) {
    if (motion == nullptr) {
        return NullArgument(error, "motion");
    }
    return Guarded(error, [&] {
        koltra2::motion::Refusal refusal;
        if (!koltra2::motion::CheckMotion(motion->motion, refusal)) {
            return Refused(error, refusal);
        }
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_compile(const koltra2_motion* motion,
                                                                  unsigned char** image,
                                                                  size_t* length, char** listing,
                                                                  char** error) {
    if (image != nullptr) {
        *image = nullptr;
    }
    if (listing != nullptr) {
        *listing = nullptr;
    }
    if (motion == nullptr || image == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "image");
    }
    return Guarded(error, [&] {
        const koltra2::motion::CompiledModel compiled =
            koltra2::motion::CompileModel(motion->motion);
        if (compiled.refusal.Refused()) {
            return Refused(error, compiled.refusal);
        }
        if (compiled.motion.verdict.result != KOLTRA2_OK) {
            return Fail(error, KOLTRA2_MOTION_ERR_FORMAT, compiled.motion.verdict.reason);
        }
        if (listing != nullptr) {
            const int listed =
                HandText(koltra2::motion::ListModel(motion->motion, compiled.motion).listing,
                         listing, nullptr, error);
            if (listed != KOLTRA2_MOTION_OK) {
                return listed;
            }
        }
        const int handed = HandBytes(compiled.motion.image, image, length, error);
        if (handed != KOLTRA2_MOTION_OK && listing != nullptr) {
            std::free(*listing);
            *listing = nullptr;
        }
        return handed;
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_convert(const koltra2_motion* motion,
                                                                  const char* format,
                                                                  koltra2_motion** converted,
                                                                  char** error) {
    if (converted != nullptr) {
        *converted = nullptr;
    }
    if (motion == nullptr || format == nullptr || converted == nullptr) {
        return NullArgument(error, motion == nullptr   ? "motion"
                                   : format == nullptr ? "format"
                                                       : "converted");
    }
    return Guarded(error, [&] {
        const std::optional<koltra2::motion::ImageFormat> to = koltra2::motion::FormatNamed(format);
        if (!to) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT,
                        std::string("'") + format + "' is not POSEDEF_V1R4 or POSEDEF_WORD_N");
        }
        koltra2::motion::Conversion conversion =
            koltra2::motion::ConvertMotion(motion->motion, *to);
        if (conversion.refusal.Refused()) {
            return Refused(error, conversion.refusal);
        }
        *converted = new koltra2_motion{std::move(conversion.motion)};
        return Done(error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_text(const koltra2_motion* motion,
                                                               const char* options,
                                                               unsigned char** bytes,
                                                               size_t* length, char** error) {
    if (bytes != nullptr) {
        *bytes = nullptr;
    }
    if (motion == nullptr || bytes == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "bytes");
    }
    return Guarded(error, [&] {
        koltra2::motion::WriteOptions chosen;
        std::string why;
        if (!ReadOptions(options, chosen, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, why);
        }
        const Motion* source = &motion->motion;
        koltra2::motion::Conversion conversion;
        if (chosen.format && *chosen.format != source->format) {
            conversion = koltra2::motion::ConvertMotion(*source, *chosen.format);
            if (conversion.refusal.Refused()) {
                return Refused(error, conversion.refusal);
            }
            source = &conversion.motion;
        }
        const koltra2::motion::MotionText text =
            koltra2::motion::RenderMotionText(*source, chosen.encoding.value_or(source->encoding));
        if (text.refusal.Refused()) {
            return Refused(error, text.refusal);
        }
        return HandBytes(text.bytes, bytes, length, error);
    });
}

KOLTRA2_MOTION_API int KOLTRA2_MOTION_CALL koltra2_motion_write(const koltra2_motion* motion,
                                                                const char* path,
                                                                const char* options, char** error) {
    if (motion == nullptr || path == nullptr) {
        return NullArgument(error, motion == nullptr ? "motion" : "path");
    }
    return Guarded(error, [&] {
        koltra2::motion::WriteOptions chosen;
        std::string why;
        if (!ReadOptions(options, chosen, why)) {
            return Fail(error, KOLTRA2_MOTION_ERR_ARGUMENT, why);
        }
        const koltra2::motion::WriteResult written = koltra2::motion::WriteMotion(
            motion->motion, koltra2::util::FileNameFromC(path), chosen);
        if (written.written) {
            return Done(error);
        }
        const int code = written.changed             ? KOLTRA2_MOTION_ERR_CHANGED
                         : written.refusal.Refused() ? KOLTRA2_MOTION_ERR_REFUSED
                                                     : KOLTRA2_MOTION_ERR_FILE;
        return Fail(error, code, std::string(path) + ": " + written.Text());
    });
}

KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free(koltra2_motion* motion) {
    delete motion;
}

KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_text(char* text) {
    if (text != MEMORY_TEXT) {
        std::free(text);
    }
}

KOLTRA2_MOTION_API void KOLTRA2_MOTION_CALL koltra2_motion_free_bytes(unsigned char* bytes) {
    std::free(bytes);
}

}  // extern "C"
