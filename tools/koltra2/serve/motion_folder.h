// The folder the control center serves: the motion files it lists, reads
// and loads, and where a motion file may be written, all inside it. A name
// comes from a request as UTF-8, relative to the folder, with '/' between
// folders; anything else is refused before the system is asked, and what
// the system finds is refused again when it lies outside the folder, as a
// symbolic link may lead.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_FOLDER_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_FOLDER_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koltra2::serve {

// A motion file that a request names, or why it names none. `status` is the
// answer's HTTP status: 200 when found; 400 for a name that cannot stand
// for a file inside the folder; 403 for a file that lies outside it or is
// no motion file; 404 for none there.
struct FoundFile {
    int status = 200;
    std::string refusal;         // empty when found
    std::string name;            // as the request gave it: relative to the folder
    std::filesystem::path path;  // the file itself, every link followed
};

struct ListedFile {
    std::string name;  // relative to the folder, '/' between folders
    std::uintmax_t bytes = 0;
};

// A motion file read whole, once: the bytes the library reads the motion
// from, or why not (a refusal of Find's, 413 a file beyond
// LONGEST_MOTION_FILE; `opened` false for a file the system would not open,
// whose reading the library then tells from its status).
struct ReadFile {
    FoundFile found;
    bool opened = false;
    std::vector<std::uint8_t> bytes;  // all of it, when found and opened
};

// The most bytes of a motion file the control center reads: a file of 256
// nodes of 62 axes each is about 260 KB.
inline constexpr std::uint64_t LONGEST_MOTION_FILE = std::uint64_t{64} << 20;

// How far the listing looks: folders within folders, and files in all.
inline constexpr int LISTING_DEPTH = 8;
inline constexpr std::size_t LISTING_FILES = 4000;
// The longest name a request may give, in bytes.
inline constexpr std::size_t LONGEST_NAME = 1024;

class MotionFolder {
  public:
    // The folder `folder` (UTF-8); nothing, with the reason, when it is no
    // folder.
    static std::optional<MotionFolder> Open(const std::string& folder, std::string& failure);

    // The folder, every link followed.
    const std::filesystem::path& Root() const { return root_; }
    std::string Shown() const;

    // An existing motion file inside the folder, for reading.
    FoundFile Find(std::string_view name) const;
    // The same, read whole.
    ReadFile Read(std::string_view name) const;
    // Where a motion file of that name may be written: its folder exists
    // inside this one, and the name is free or holds a regular file, not a
    // symbolic link (which a write would replace, not follow). `path` is the
    // file to write.
    FoundFile Place(std::string_view name) const;
    // The motion files inside the folder and its folders, by name: files
    // named as motion files whose first line holds "_MOTION_FORMAT:"; hidden
    // folders, links that lead outside and names that are not UTF-8 left
    // out. `complete` is false when the listing stopped at its limits.
    std::vector<ListedFile> List(bool& complete) const;

  private:
    explicit MotionFolder(std::filesystem::path root) : root_(std::move(root)) {}
    bool Inside(const std::filesystem::path& resolved) const;

    std::filesystem::path root_;
};

// What is wrong with `name` as a request's name of a motion file in the
// folder; empty when nothing is. Told without the system.
std::string NameRefusal(std::string_view name);

// 'NAME', as a refusal names a file.
std::string Quoted(std::string_view name);

// A motion file's name: it ends in ".txt", in any case.
bool IsMotionFileName(std::string_view name);

// UTF-8 and the system's paths, both ways, on every system.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace koltra2::serve

#endif  // KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_FOLDER_H
