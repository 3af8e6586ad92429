/*
 * Builds motion files from a shape, as text and then as bytes, and keeps each on disk until the
 * program ends. MotionFileText picks the appender for the format, EncodeMotionFile turns its text
 * into bytes, and WriteMotionFile stores them. GeneratedMotionFile goes through one GeneratedFiles
 * object, which looks a shape up by its MotionFileName and writes only what it has not yet
 * written. The contents depend on the shape alone, so runs can be compared.
 */
#include "support/motion_files.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace koltra2::bench {
namespace {

std::string Bracketed(long value) {
    char field[24];
    std::snprintf(field, sizeof field, "[%ld]", value);
    return field;
}

// The value list of node `i`: `axes` items, each two units passed over and
// four hexadecimal digits, as "0x1A2B".
std::string AxisValueList(int i, int axes) {
    std::string list = "[";
    char item[8];
    for (int axis = 0; axis < axes; ++axis) {
        // The mask keeps the value to four digits, so an item fills 7 of the 8 bytes, terminator
        // included. Node 1, axis 2: 131 + 1954 + 2048 = 4133, written 0x1025.
        const unsigned value = (static_cast<unsigned>(i) * 131u + axis * 977u + 0x0800u) & 0xFFFFu;
        std::snprintf(item, sizeof item, "0x%04X", value);
        if (axis > 0) {
            list += ',';
        }
        list += item;
    }
    return list + "]";
}

// Cycles through 10 to 209: node 199 gets 209, node 200 starts again at 10.
int PoseTime(int i) {
    return 10 + i % 200;
}

void AppendShortLines(std::string& text, std::int64_t lines) {
    const std::string line = SHORT_LINE;
    text.reserve(text.size() + static_cast<std::size_t>(lines) * line.size());
    for (std::int64_t i = 0; i < lines; ++i) {
        text += line;
    }
}

void AppendV1R4(std::string& text, const MotionFileShape& shape) {
    const int count = shape.nodes;
    const LinkOrder links = shape.links;
    text += "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n";
    AppendShortLines(text, shape.shortLines);
    text += "_ENABLE_AXIS:" + Bracketed(shape.axes) + "\r\n";
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "POSE_%05d", i);
        // Rows of 16 nodes: node 17 lies in the second row, at x 250 and y 220.
        const long x = 100 + 150 * (i % 16);
        const long y = 100 + 120 * (i / 16);
        text += "_MOTION_INFO:[[" + std::string(i == 0 ? "START" : name) + "]]" + Bracketed(x) +
                Bracketed(y) + "[0][0]" + Bracketed(NextPosition(i, count, links)) + "[-1]\r\n";
        if (i == 0) {
            text += "_STARTMOT:\r\n";
        } else {
            text += "_POSE:" + Bracketed(PoseTime(i)) + AxisValueList(i, shape.axes) +
                    "[0110000000000000]\r\n";
        }
    }
}

void AppendWordN(std::string& text, const MotionFileShape& shape) {
    const int count = shape.nodes;
    const LinkOrder links = shape.links;
    text += "_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n";
    AppendShortLines(text, shape.shortLines);
    text += "_ENABLE_AXIS:" + Bracketed(shape.axes) + "\r\n";
    for (int i = 0; i < count; ++i) {
        text += "_POSE:" + Bracketed(PoseTime(i)) + AxisValueList(i, shape.axes) +
                Bracketed(NextPosition(i, count, links)) + "[-1]\r\n";
    }
}

// This run's directory of generated files; removed, with the files, when
// the program ends.
class GeneratedFiles {
  public:
    GeneratedFiles()
        : directory_(std::filesystem::temp_directory_path() /
                     ("koltra2-bench-" + std::to_string(::getpid()))) {
        // The error is dropped because it shows later: without the directory the write fails and
        // FileOf returns an empty path.
        std::error_code ignored;
        std::filesystem::create_directories(directory_, ignored);
    }
    ~GeneratedFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    // A copy's destructor would delete the directory while the other object still hands out paths
    // into it.
    GeneratedFiles(const GeneratedFiles&) = delete;
    GeneratedFiles& operator=(const GeneratedFiles&) = delete;

    std::filesystem::path FileOf(const MotionFileShape& shape) {
        const std::string name = MotionFileName(shape);
        const auto known = written_.find(name);
        if (known != written_.end()) {
            return known->second;
        }
        const std::filesystem::path path = directory_ / name;
        if (!WriteMotionFile(shape, path)) {
            return {};
        }
        // Only a successful write is remembered, so a shape that failed is tried again on the next
        // call.
        written_.emplace(name, path);
        return path;
    }

  private:
    std::filesystem::path directory_;
    std::map<std::string, std::filesystem::path> written_;
};

const char* LinkOrderName(LinkOrder links) {
    switch (links) {
        case LinkOrder::Forward:
            return "-forward";
        case LinkOrder::Backward:
            return "-backward";
        case LinkOrder::Scattered:
            break;
    }
    return "-scattered";
}

}  // namespace

int NextPosition(int i, int count, LinkOrder links) {
    // Without this case Forward would link a lone node to position 1, outside the list.
    if (count == 1) {
        return -1;
    }
    if (links == LinkOrder::Forward) {
        // Of 4 nodes the run is 0, 1, 2, 3, then 1 again, never back to 0.
        return i + 1 < count ? i + 1 : 1;
    }
    if (links == LinkOrder::Scattered) {
        // The long long product keeps positions above about 271,000 from overflowing an int. Of
        // 256 nodes, node 1 runs 7920 mod 256 = 240.
        return static_cast<int>((7919LL * i + 1) % count);
    }
    if (i == 0) {
        return count - 1;
    }
    return i == 1 ? -1 : i - 1;
}

std::string MotionFileText(const MotionFileShape& shape) {
    std::string text;
    if (shape.format == FileFormat::V1R4) {
        AppendV1R4(text, shape);
    } else {
        AppendWordN(text, shape);
    }
    return text;
}

std::vector<std::uint8_t> EncodeMotionFile(const std::string& text, FileEncoding encoding) {
    if (encoding == FileEncoding::Ansi) {
        return {text.begin(), text.end()};
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    // ASCII needs only the low byte of each unit, which comes first: '_' becomes 5F 00.
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

bool WriteMotionFile(const MotionFileShape& shape, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = EncodeMotionFile(MotionFileText(shape), shape.encoding);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the state is read after it to catch a failed last
    // write; a failed open shows there too.
    out.close();
    return out.good();
}

// Serves as the key in GeneratedFiles: a shape field that changes the contents must show here, or
// two shapes would share one file.
std::string MotionFileName(const MotionFileShape& shape) {
    return std::string(shape.format == FileFormat::V1R4 ? "v1r4" : "wordn") +
           (shape.encoding == FileEncoding::Utf16 ? "-utf16-" : "-ansi-") +
           std::to_string(shape.nodes) + LinkOrderName(shape.links) +
           (shape.axes != GENERATED_AXES ? "-axes" + std::to_string(shape.axes) : "") +
           (shape.shortLines != 0 ? "-short" + std::to_string(shape.shortLines) : "") + ".motion";
}

std::filesystem::path GeneratedMotionFile(const MotionFileShape& shape) {
    static GeneratedFiles files;
    return files.FileOf(shape);
}

std::u16string LibraryFileName(const std::filesystem::path& path) {
    return path.u16string();
}

}  // namespace koltra2::bench
