/*
 * Lists and reads the motion files of one folder, reads axis profiles, and finds the place for a
 * write. A requested name is judged as text first; Locate then turns it into an opened folder and
 * a leaf, and Find (the file must exist) or Place (it may be missing) looks at what stands there.
 * Later steps go through that folder and leaf instead of following the whole path again. A
 * FoundFile carries 200 or the HTTP status of its refusal, so test the status before using the
 * rest. A save takes LockFile and then calls Place again, since the file may have changed while it
 * waited.
 */
#include "motion_folder.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "offline.h"
#include "system/serve_platform.h"
#include "utf.h"

namespace koltra2::serve {

namespace fs = std::filesystem;

namespace {

bool IsUtf8(std::string_view text) {
    // The conversion keeps well-formed UTF-8 as it is and nothing else.
    return util::Utf16ToUtf8(util::Utf8ToUtf16(text)) == text;
}

// Sets no folder and no leaf, so a refused FoundFile must not be used to reach a file.
FoundFile Refused(int status, std::string_view name, std::string refusal) {
    FoundFile found;
    found.status = status;
    found.name = std::string(name);
    found.refusal = std::move(refusal);
    return found;
}

std::string NoLink(std::string_view name) {
    return Quoted(name) +
           " leads through a symbolic link, which the control center does not follow";
}

// A folder's entries as the listing and the sweep see them: its folders and
// its files, each told by its status, no link among them; names that are not
// UTF-8 left out.
struct Entry {
    std::string name;
    util::PathStatus status;
};
std::vector<Entry> EntriesOf(const util::Folder& folder) {
    std::vector<std::u16string> names;
    std::vector<Entry> entries;
    // A folder whose names cannot be read counts as empty, so a walk goes on with the others.
    if (!folder.Names(names)) {
        return entries;
    }
    // Sorting makes the walk's order, and so the choice of files in a listing cut short,
    // independent of the order the system gives.
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names) {
        std::string text;
        if (!util::FileNameFromUtf16(name, text) || !IsUtf8(text)) {
            continue;
        }
        const util::PathStatus status = folder.Status(name);
        if (!status.link) {
            entries.push_back({text, status});
        }
    }
    return entries;
}

// Walks the folder and its folders as the listing looks, hidden folders
// left out: `visit` is given each file's folder, its name there and its
// name from the top; it returns false to stop the walk.
using Visit =
    std::function<bool(const util::Folder& folder, const Entry& entry, const std::string& name)>;
// The result is false only when `visit` asked to stop, and it then ends the walk at every level. A
// folder that cannot be opened is passed over instead. Hidden files are still visited; the leading
// dot is tested for folders alone.
bool Walk(const util::Folder& folder, const std::string& prefix, int depth, const Visit& visit) {
    for (const Entry& entry : EntriesOf(folder)) {
        const std::string name = prefix + entry.name;
        if (entry.status.kind == util::PathKind::Directory) {
            util::Folder below;
            // `depth` is 0 for the top folder. Were LISTING_DEPTH 3, files up to two folders down
            // would be visited and a folder at the third level would not be opened. The kind is
            // tested again on opening, as the entry may have changed since its status was taken.
            if (entry.name.front() != '.' && depth + 1 < LISTING_DEPTH &&
                folder.OpenBelow(util::Utf8ToUtf16(entry.name), below).kind ==
                    util::PathKind::Directory &&
                !Walk(below, name + "/", depth + 1, visit)) {
                return false;
            }
        } else if (entry.status.kind == util::PathKind::Regular && !visit(folder, entry, name)) {
            return false;
        }
    }
    return true;
}

// The checks of a name that come before the system is asked: a refusal, or
// nothing to say.
std::optional<FoundFile> JudgeName(std::string_view name) {
    if (const std::string refusal = NameRefusal(name); !refusal.empty()) {
        return Refused(400, name, refusal);
    }
    if (!IsMotionFileName(name)) {
        return Refused(403, name,
                       Quoted(name) +
                           " is no motion file: the control center reads files whose names end "
                           "in .txt");
    }
    return std::nullopt;
}

}  // namespace

std::string Quoted(std::string_view name) {
    // Appended, not a literal plus a temporary, which GCC 12 at -O3 warns of.
    std::string quoted = "'";
    quoted += name;
    quoted += '\'';
    return quoted;
}

// Goes through char8_t so that the path takes the bytes as UTF-8; built from plain char, it would
// read them in the system's narrow encoding, which on Windows need not be UTF-8.
fs::path PathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The generic form parts folders by '/' on every platform.
std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Gives the reason a name is refused, or an empty string when it may be used. The name is known to
// be UTF-8 before a refusal quotes it, so the messages stay UTF-8 as well.
std::string NameRefusal(std::string_view name) {
    if (name.empty()) {
        return "no file is named";
    }
    if (name.size() > LONGEST_NAME) {
        return "the name is longer than " + std::to_string(LONGEST_NAME) + " bytes";
    }
    if (!IsUtf8(name)) {
        return "the name is not UTF-8";
    }
    for (const char c : name) {
        // Plain char may be signed: the bytes of a character beyond ASCII would then be negative
        // and pass for control characters in the comparison below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "the name holds a control character";
        }
        if (c == '\\') {
            return Quoted(name) + " holds '\\': folders are parted by '/'";
        }
        if (c == ':') {
            return Quoted(name) + " holds ':', which names a drive or a stream on Windows";
        }
    }
    if (name.front() == '/') {
        return Quoted(name) + " is an absolute path: name a file inside the folder";
    }
    // `<=` lets the loop see an empty last part. For "a/" the first round ends at 1 and sets
    // `start` to 2, the name's size, and the second finds an empty part and refuses it. For "a"
    // `start` becomes 2, past the size of 1, and the loop ends.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view part = name.substr(start, end - start);
        if (part.empty()) {
            return Quoted(name) + " holds an empty folder name";
        }
        if (part == "." || part == "..") {
            return Quoted(name) + " holds '" + std::string(part) +
                   "': name a file inside the folder by its own way down";
        }
        start = end + 1;
    }
    return "";
}

bool IsMotionFileName(std::string_view name) {
    constexpr std::string_view SUFFIX = ".txt";
    // Something must stand before the suffix: "a.txt" goes on, ".txt" alone does not.
    if (name.size() <= SUFFIX.size()) {
        return false;
    }
    const std::string_view end = name.substr(name.size() - SUFFIX.size());
    // Only ASCII capitals are lowered, without the locale, so "a.TXT" counts as well.
    return std::equal(end.begin(), end.end(), SUFFIX.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The opened folder and the locks are held by shared pointers, so copies of a MotionFolder use the
// same ones and a lock taken through one copy holds against the others.
MotionFolder::MotionFolder(fs::path root, util::Folder opened)
    : root_(std::move(root)),
      opened_(std::make_shared<const util::Folder>(std::move(opened))),
      locks_(std::make_shared<Locks>()) {}

std::optional<MotionFolder> MotionFolder::Open(const std::string& folder, std::string& failure) {
    std::error_code error;
    const fs::path root = system::ResolvedPath(PathFromUtf8(folder), error);
    if (error) {
        failure = folder + ": " + error.message();
        return std::nullopt;
    }
    // is_directory also gives false when the status cannot be read, so that failure is reported in
    // the same words.
    if (!fs::is_directory(root, error)) {
        failure = folder + ": not a folder";
        return std::nullopt;
    }
    util::Folder opened;
    if (!opened.Open(util::Utf8ToUtf16(Utf8FromPath(root)), failure)) {
        failure = folder + ": " + failure;
        return std::nullopt;
    }
    return MotionFolder(root, std::move(opened));
}

// Keeps the platform's own separators, unlike Utf8FromPath, as this text is for showing.
std::string MotionFolder::Shown() const {
    const std::u8string text = root_.u8string();
    return std::string(text.begin(), text.end());
}

// Reads the profile in `folder`, or in the top folder when it is null. A missing profile is no
// error and gives an empty result; a profile that is there but cannot be read gives one with
// `error` set.
motion::ProfileRead MotionFolder::ProfileIn(const util::Folder* folder) const {
    const util::Folder& in = folder != nullptr ? *folder : *opened_;
    const std::u16string name(motion::PROFILE_FILE_NAME);
    // Serves to name the file in messages; the reading goes through `in` and the bare name. WTF-8
    // can also carry unpaired surrogates, which a Windows path may hold.
    const std::string shown = util::Utf16ToWtf8(in.Path() + u"/" + name);
    const util::PathStatus there = in.Status(name);
    if (there.kind == util::PathKind::Missing) {
        return {};
    }
    motion::ProfileRead read;
    if (there.link) {
        read.error = shown + ": it is a symbolic link, which the control center does not follow";
        return read;
    }
    const util::WholeFile file = util::ReadWholeFile(in, name, motion::MOST_PROFILE_BYTES);
    // The order of these tests picks the message: the length is looked at before `read`, so that a
    // file over the limit is reported by its size and not as a failed read.
    if (!file.opened) {
        read.error = shown + ": it cannot be read as a regular file";
    } else if (file.size > motion::MOST_PROFILE_BYTES) {
        read.error = shown + ": it has " + std::to_string(file.size) +
                     " bytes, more than a profile is read to";
    } else if (!file.read) {
        read.error = shown + ": it could not be read: " + file.failure;
    } else {
        return motion::ProfileOfText(
            std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
            shown);
    }
    return read;
}

// Finds the folder of a name and leaves `there` to the caller, as Find and Place judge the file
// itself differently. `forWrite` changes only the wording of a refusal.
FoundFile MotionFolder::Locate(std::string_view name, bool forWrite) const {
    if (std::optional<FoundFile> refused = JudgeName(name)) {
        return *refused;
    }
    FoundFile found;
    found.name = std::string(name);
    const std::size_t slash = name.rfind('/');
    // "waves/a.txt" gives the leaf "a.txt" and the folder way "waves"; a name without '/' is its
    // own leaf in the top folder.
    found.leaf = util::Utf8ToUtf16(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (slash == std::string_view::npos) {
        found.folder = opened_;
        return found;
    }
    auto below = std::make_shared<util::Folder>();
    const util::PathStatus way =
        opened_->OpenBelow(util::Utf8ToUtf16(name.substr(0, slash)), *below);
    if (way.link) {
        return Refused(403, name, NoLink(name));
    }
    if (way.kind == util::PathKind::NoSearch) {
        return Refused(403, name,
                       Quoted(name) + " lies in a folder that may not be searched: " + way.detail);
    }
    // Besides a missing folder this catches a file on the way, such as "a.txt/b.txt" where "a.txt"
    // is a regular file.
    if (way.kind != util::PathKind::Directory) {
        return Refused(404, name,
                       forWrite ? "the folder of " + Quoted(name) + " is not there"
                                : "there is no motion file " + Quoted(name) + " in the folder");
    }
    found.folder = std::move(below);
    return found;
}

// For a file that must be there: unlike Place, it answers 404 when the leaf is missing.
FoundFile MotionFolder::Find(std::string_view name) const {
    FoundFile found = Locate(name, false);
    if (found.status != 200) {
        return found;
    }
    found.there = found.folder->Status(found.leaf);
    if (found.there.link) {
        return Refused(403, name,
                       Quoted(name) +
                           " is a symbolic link, which the control center does not "
                           "follow");
    }
    if (found.there.kind == util::PathKind::Missing) {
        return Refused(404, name, "there is no motion file " + Quoted(name) + " in the folder");
    }
    if (found.there.kind != util::PathKind::Regular) {
        return Refused(403, name, Quoted(name) + " is not a regular file");
    }
    return found;
}

ReadFile MotionFolder::Read(std::string_view name) const {
    ReadFile read;
    read.found = Find(name);
    if (read.found.status != 200) {
        return read;
    }
    // Read from what was found: the name in its folder, no link followed,
    // its length told before a byte of it is read.
    util::WholeFile file =
        util::ReadWholeFile(*read.found.folder, read.found.leaf, LONGEST_MOTION_FILE);
    if (!file.opened) {
        // `readable` comes from the status Find took and serves only to choose the reason given.
        read.found = Refused(403, name,
                             Quoted(name) + " cannot be read: " +
                                 (read.found.there.readable ? std::string("it cannot be opened as "
                                                                          "a regular file")
                                                            : "permission to read it is denied"));
    } else if (file.size > LONGEST_MOTION_FILE) {
        // The shift turns bytes into whole MiB: 4194304 >> 20 is 4.
        read.found =
            Refused(413, name,
                    Quoted(name) + " holds " + std::to_string(file.size) +
                        " bytes, more than the " + std::to_string(LONGEST_MOTION_FILE >> 20) +
                        " MiB the control center reads of a motion file");
    } else if (!file.read) {
        read.found = Refused(500, name, Quoted(name) + " could not be read: " + file.failure);
    } else {
        // The size in the status is from before the file was opened, and the file may have changed
        // since; this one belongs to the bytes returned.
        read.found.there.size = file.size;
        read.bytes = std::move(file.bytes);
    }
    return read;
}

// For a file about to be written: a missing leaf is accepted, with status 200 and `there` telling
// it is missing, but its folder must already exist.
FoundFile MotionFolder::Place(std::string_view name) const {
    FoundFile found = Locate(name, true);
    if (found.status != 200) {
        return found;
    }
    found.there = found.folder->Status(found.leaf);
    if (found.there.link) {
        return Refused(403, name,
                       Quoted(name) + " is a symbolic link, which a write would replace");
    }
    if (found.there.kind != util::PathKind::Missing &&
        found.there.kind != util::PathKind::Regular) {
        return Refused(403, name, Quoted(name) + " is not a regular file");
    }
    return found;
}

// Lists the files whose name a request could use and whose first line holds the format keyword.
// One that cannot be read or opened is left out without a word.
std::vector<ListedFile> MotionFolder::List(bool& complete) const {
    std::vector<ListedFile> files;
    complete = Walk(*opened_, "", 0,
                    [&](const util::Folder& folder, const Entry& entry, const std::string& name) {
                        // Judged as a request's name would be; its first line
                        // read from the file found, no link followed.
                        if (!JudgeName(name) && entry.status.readable) {
                            util::InputFile input;
                            std::vector<std::uint8_t> head(motion::FirstLineBytes());
                            if (input.Open(folder, util::Utf8ToUtf16(entry.name))) {
                                // Cut to the bytes really read, so that a file shorter than the
                                // buffer is not judged with the buffer's zeros after it.
                                head.resize(input.ReadAt(0, head.data(), head.size()));
                                if (motion::FirstLineHoldsFormatKeyword(head)) {
                                    files.push_back({name, input.Size()});
                                }
                            }
                        }
                        // Stops as soon as LISTING_FILES are held, so `complete` is then false
                        // even if no other file would have followed.
                        return files.size() < LISTING_FILES;
                    });
    // The walk's order is not that of the full names: it enters folder "a" before it reaches
    // "a.txt", while "a.txt" sorts before "a/b.txt" because '.' comes before '/'.
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return files;
}

std::unique_lock<std::mutex> MotionFolder::LockFile(const FoundFile& place) const {
    // One lock for names that differ only in case, which may be one file.
    std::string key = place.name;
    // "Wave.txt" and "wave.TXT" both give "wave.txt". Where they are two files, their saves merely
    // wait for each other. Only ASCII letters are folded.
    for (char& c : key) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::shared_ptr<std::mutex> file;
    {
        // The map's mutex is held just to find or make the entry. Waiting for the file's own lock
        // happens after it is released, so a long save does not hold up requests for other files.
        const std::lock_guard<std::mutex> locks(locks_->mutex);
        std::shared_ptr<std::mutex>& kept = locks_->files[key];
        if (!kept) {
            kept = std::make_shared<std::mutex>();
        }
        file = kept;
    }
    // The map keeps every file's lock as long as the server runs.
    return std::unique_lock<std::mutex>(*file);
}

// Removes files whose names carry the process that made them, once `running` says that process is
// gone. The walk's limits hold here too: hidden folders and those beyond LISTING_DEPTH are not
// swept.
std::vector<std::string> MotionFolder::RemoveLeftFiles(bool (*running)(std::uint64_t)) const {
    std::vector<std::string> removed;
    Walk(*opened_, "", 0,
         [&](const util::Folder& folder, const Entry& entry, const std::string& name) {
             const std::u16string leaf = util::Utf8ToUtf16(entry.name);
             const std::uint64_t process = util::NewFileProcess(leaf);
             // Remove comes last because it acts: it is reached only for a name with a process in
             // it (not 0) that no longer runs. The walk took the folder's names beforehand, so
             // removing one does not disturb it.
             if (process != 0 && !running(process) && folder.Remove(leaf)) {
                 removed.push_back(name);
             }
             return true;
         });
    return removed;
}

}  // namespace koltra2::serve
