// The motion library's C calls as a host makes them, through the shipped
// library: each result code has a name of its own, an out-parameter that is
// NULL is refused before anything is written through it, a JSON text is
// exactly the bytes its length says, and a text call gives the encoding it
// was asked for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "koltra2_motion.h"

namespace {

const std::string WAVE = std::string(KOLTRA2_EXAMPLES_DIR) + "/wave.txt";  // 8-bit text
const std::string SWAY = std::string(KOLTRA2_EXAMPLES_DIR) + "/sway_wordn_utf16.txt";

// A result and the error text it came with; the text is freed.
struct Outcome {
    int result = -1;
    std::string error;
};

Outcome Take(int result, char* error) {
    Outcome outcome{result, error == nullptr ? "" : error};
    koltra2_motion_free_text(error);
    return outcome;
}

koltra2_motion* Read(const std::string& path) {
    koltra2_motion* motion = nullptr;
    char* error = nullptr;
    EXPECT_EQ(koltra2_motion_read(path.c_str(), &motion, &error), KOLTRA2_MOTION_OK) << error;
    koltra2_motion_free_text(error);
    return motion;
}

std::string Json(const koltra2_motion* motion) {
    char* json = nullptr;
    EXPECT_EQ(koltra2_motion_to_json(motion, &json, nullptr, nullptr), KOLTRA2_MOTION_OK);
    const std::string text = json == nullptr ? "" : json;
    koltra2_motion_free_text(json);
    return text;
}

// The bytes koltra2_motion_text gives with `options`; empty on a failure.
std::vector<unsigned char> Text(const koltra2_motion* motion, const char* options) {
    unsigned char* bytes = nullptr;
    std::size_t length = 0;
    char* error = nullptr;
    const int result = koltra2_motion_text(motion, options, &bytes, &length, &error);
    EXPECT_EQ(result, KOLTRA2_MOTION_OK) << (error == nullptr ? "" : error);
    koltra2_motion_free_text(error);
    std::vector<unsigned char> text;
    if (bytes != nullptr) {
        text.assign(bytes, bytes + length);
    }
    koltra2_motion_free_bytes(bytes);
    return text;
}

bool HasUtf16Mark(const std::vector<unsigned char>& text) {
    return text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE;
}

TEST(MotionCalls, NameEachResultCodeItsOwn) {
    const struct {
        int code;
        const char* name;
    } codes[] = {
        {KOLTRA2_MOTION_OK, "KOLTRA2_MOTION_OK"},
        {KOLTRA2_MOTION_ERR_ARGUMENT, "KOLTRA2_MOTION_ERR_ARGUMENT"},
        {KOLTRA2_MOTION_ERR_FILE, "KOLTRA2_MOTION_ERR_FILE"},
        {KOLTRA2_MOTION_ERR_JSON, "KOLTRA2_MOTION_ERR_JSON"},
        {KOLTRA2_MOTION_ERR_REFUSED, "KOLTRA2_MOTION_ERR_REFUSED"},
        {KOLTRA2_MOTION_ERR_FORMAT, "KOLTRA2_MOTION_ERR_FORMAT"},
        {KOLTRA2_MOTION_ERR_CHANGED, "KOLTRA2_MOTION_ERR_CHANGED"},
        {KOLTRA2_MOTION_ERR_MEMORY, "KOLTRA2_MOTION_ERR_MEMORY"},
        {8, "KOLTRA2_MOTION_UNKNOWN"},
        {-1, "KOLTRA2_MOTION_UNKNOWN"},
    };
    for (const auto& c : codes) {
        EXPECT_STREQ(koltra2_motion_result_name(c.code), c.name) << c.code;
    }
}

// Every out-parameter that a call needs, given as NULL: the argument error,
// naming it, and the call never writes through it (which would fault here).
TEST(MotionCalls, RefuseANullOutParameterWithoutWritingThroughIt) {
    koltra2_motion* wave = Read(WAVE);
    ASSERT_NE(wave, nullptr);
    const std::string json = Json(wave);
    const struct {
        const char* call;
        std::function<int(char**)> make;
        const char* named;
    } calls[] = {
        {"read", [](char** e) { return koltra2_motion_read(WAVE.c_str(), nullptr, e); }, "motion"},
        {"check_file",
         [](char** e) { return koltra2_motion_check_file(WAVE.c_str(), nullptr, nullptr, e); },
         "report"},
        {"from_json",
         [&](char** e) { return koltra2_motion_from_json(json.c_str(), json.size(), nullptr, e); },
         "motion"},
        {"to_json", [&](char** e) { return koltra2_motion_to_json(wave, nullptr, nullptr, e); },
         "json"},
        {"compile",
         [&](char** e) { return koltra2_motion_compile(wave, nullptr, nullptr, nullptr, e); },
         "image"},
        {"convert",
         [&](char** e) { return koltra2_motion_convert(wave, "POSEDEF_V1R4", nullptr, e); },
         "converted"},
        {"text", [&](char** e) { return koltra2_motion_text(wave, nullptr, nullptr, nullptr, e); },
         "bytes"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        char* error = nullptr;
        const int result = c.make(&error);
        const Outcome outcome = Take(result, error);
        EXPECT_EQ(outcome.result, KOLTRA2_MOTION_ERR_ARGUMENT);
        EXPECT_EQ(outcome.error, std::string(c.named) + " is NULL");
    }
    koltra2_motion_free(wave);
}

// A length is the text's length: 0 is an empty text, which is no model, and
// only (size_t)-1 asks for the text up to its first zero byte.
TEST(MotionCalls, TakeAJsonTextOfTheLengthGiven) {
    koltra2_motion* wave = Read(WAVE);
    ASSERT_NE(wave, nullptr);
    const std::string json = Json(wave);
    koltra2_motion_free(wave);
    const struct {
        const char* what;
        std::size_t length;
        int result;
    } cases[] = {
        {"its length", json.size(), KOLTRA2_MOTION_OK},
        {"up to its zero byte", static_cast<std::size_t>(-1), KOLTRA2_MOTION_OK},
        {"none of it", 0, KOLTRA2_MOTION_ERR_JSON},
        {"all but its last brace", json.rfind('}'), KOLTRA2_MOTION_ERR_JSON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        koltra2_motion* motion = nullptr;
        char* error = nullptr;
        const int result = koltra2_motion_from_json(json.c_str(), c.length, &motion, &error);
        const Outcome outcome = Take(result, error);
        EXPECT_EQ(outcome.result, c.result) << outcome.error;
        EXPECT_EQ(motion != nullptr, c.result == KOLTRA2_MOTION_OK);
        if (motion != nullptr) {
            EXPECT_EQ(Json(motion), json);
        }
        koltra2_motion_free(motion);
    }
}

// The text is in the encoding asked for, each way, and in the motion's own
// when none is asked for: the bytes the writer writes for the same options.
TEST(MotionCalls, GiveTheTextInTheEncodingAskedFor) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "koltra2_motion_capi_text";
    std::filesystem::create_directories(folder);
    const struct {
        const std::string& file;
        bool ownIsUtf16;
    } files[] = {{WAVE, false}, {SWAY, true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        koltra2_motion* motion = Read(f.file);
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(HasUtf16Mark(Text(motion, nullptr)), f.ownIsUtf16);
        for (const char* encoding : {"utf16", "ansi"}) {
            SCOPED_TRACE(encoding);
            const std::string options = std::string("{\"encoding\": \"") + encoding + "\"}";
            const std::vector<unsigned char> text = Text(motion, options.c_str());
            EXPECT_EQ(HasUtf16Mark(text), std::strcmp(encoding, "utf16") == 0);
            const std::filesystem::path written = folder / "written.txt";
            char* error = nullptr;
            const int result =
                koltra2_motion_write(motion, written.string().c_str(), options.c_str(), &error);
            ASSERT_EQ(Take(result, error).result, KOLTRA2_MOTION_OK);
            koltra2_motion* back = Read(written.string());
            EXPECT_EQ(Text(back, nullptr), text);
            koltra2_motion_free(back);
        }
        koltra2_motion_free(motion);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
