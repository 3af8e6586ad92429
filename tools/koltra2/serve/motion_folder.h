// The folder the control center serves: the motion files it lists, reads
// and loads, and where a motion file may be written, all inside it. A name
// comes from a request as UTF-8, relative to the folder, with '/' between
// folders; anything else is refused before the system is asked. The folder
// is opened once, and every name is found from that opening, part by part,
// without following a symbolic link (on Windows a junction): what is read,
// written or loaded is what was found, never a name looked up again, so that
// a link swapped in between two steps leads nowhere outside.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_FOLDER_H
#define KOLTRA2_TOOLS_KOLTRA2_SERVE_MOTION_FOLDER_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "profile/axis_profile.h"

namespace koltra2::serve {

// A motion file that a request names, or why it names none. `status` is the
// answer's HTTP status: 200 when found; 400 for a name that cannot stand
// for a file inside the folder; 403 for one that leads through a symbolic
// link or is no motion file; 404 for none there.
struct FoundFile {
    int status = 200;
    std::string refusal;  // empty when found
    std::string name;     // as the request gave it: relative to the folder
    // The folder that holds it, opened from the one served, and its name
    // there; what stands there now (Place: Missing for a new file).
    std::shared_ptr<const util::Folder> folder;
    std::u16string leaf;
    util::PathStatus there;
};

struct ListedFile {
    std::string name;  // relative to the folder, '/' between folders
    std::uintmax_t bytes = 0;
};

// A motion file read whole, once, from what was found: the bytes the library
// reads the motion from, or why not (a refusal of Find's; 403 a file that
// cannot be opened for reading; 413 a file beyond LONGEST_MOTION_FILE, told
// before a byte of it is read).
struct ReadFile {
    FoundFile found;
    std::vector<std::uint8_t> bytes;  // all of it, when found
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
    // The folder `folder` (UTF-8), opened; nothing, with the reason, when it
    // is no folder.
    static std::optional<MotionFolder> Open(const std::string& folder, std::string& failure);

    // The folder as it was opened, every link followed.
    const std::filesystem::path& Root() const { return root_; }
    std::string Shown() const;

    // An existing motion file inside the folder, for reading.
    FoundFile Find(std::string_view name) const;
    // The same, read whole.
    ReadFile Read(std::string_view name) const;
    // Where a motion file of that name may be written: its folder exists
    // inside this one, found without a link, and the name is free or holds
    // a regular file, not a symbolic link.
    FoundFile Place(std::string_view name) const;
    // The motion files inside the folder and its folders, by name: files
    // named as motion files whose first line holds "_MOTION_FORMAT:"; hidden
    // folders, symbolic links and names that are not UTF-8 left out.
    // `complete` is false when the listing stopped at its limits.
    std::vector<ListedFile> List(bool& complete) const;

    // The axis profile that lies in `folder` (one that Find or Place found
    // a file in), or in the served folder itself when it is null: read from
    // the folder with no link followed, so that a profile is never read from
    // outside it. Not found, and no reason, when there is none.
    motion::ProfileRead ProfileIn(const util::Folder* folder) const;

    // The lock of the file `name` (as Place found it): held from a save's
    // look at what stands there to its rename, so that two saves of one
    // file are one after the other, and the second sees the first's file.
    std::unique_lock<std::mutex> LockFile(const FoundFile& place) const;

    // Removes, from the folder and its folders as the listing looks, the
    // files a write of ours left when it was stopped (named as NewFile names
    // them), of processes that `running` says are no longer running: the
    // names removed, relative to the folder.
    std::vector<std::string> RemoveLeftFiles(bool (*running)(std::uint64_t process)) const;

  private:
    struct Locks {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> files;
    };

    MotionFolder(std::filesystem::path root, util::Folder opened);
    // The folder of `name` below the served one, and its name there; or the
    // refusal. `forWrite` names a missing folder as a write's.
    FoundFile Locate(std::string_view name, bool forWrite) const;

    std::filesystem::path root_;
    std::shared_ptr<const util::Folder> opened_;
    std::shared_ptr<Locks> locks_;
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
