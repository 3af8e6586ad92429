#include "motion_folder.h"

#include <algorithm>
#include <system_error>

#include "files.h"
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

FoundFile Refused(int status, std::string_view name, std::string refusal) {
    FoundFile found;
    found.status = status;
    found.name = std::string(name);
    found.refusal = std::move(refusal);
    return found;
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

fs::path PathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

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
    if (name.size() <= SUFFIX.size()) {
        return false;
    }
    const std::string_view end = name.substr(name.size() - SUFFIX.size());
    return std::equal(end.begin(), end.end(), SUFFIX.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::optional<MotionFolder> MotionFolder::Open(const std::string& folder, std::string& failure) {
    std::error_code error;
    const fs::path root = system::ResolvedPath(PathFromUtf8(folder), error);
    if (error) {
        failure = folder + ": " + error.message();
        return std::nullopt;
    }
    if (!fs::is_directory(root, error)) {
        failure = folder + ": not a folder";
        return std::nullopt;
    }
    return MotionFolder(root);
}

std::string MotionFolder::Shown() const {
    const std::u8string text = root_.u8string();
    return std::string(text.begin(), text.end());
}

bool MotionFolder::Inside(const fs::path& resolved) const {
    // Part by part: a folder beside this one whose name begins with this
    // one's ("motions2" beside "motions") is not inside it.
    auto part = resolved.begin();
    for (const fs::path& rootPart : root_) {
        if (part == resolved.end() || *part != rootPart) {
            return false;
        }
        ++part;
    }
    return true;
}

FoundFile MotionFolder::Find(std::string_view name) const {
    if (std::optional<FoundFile> refused = JudgeName(name)) {
        return *refused;
    }
    std::error_code error;
    const fs::path resolved = system::ResolvedPath(root_ / PathFromUtf8(name), error);
    if (error) {
        return Refused(404, name, "there is no motion file " + Quoted(name) + " in the folder");
    }
    if (!Inside(resolved)) {
        return Refused(403, name,
                       Quoted(name) + " leads outside the folder, through a symbolic link");
    }
    if (!fs::is_regular_file(resolved, error)) {
        return Refused(403, name, Quoted(name) + " is not a regular file");
    }
    FoundFile found;
    found.name = std::string(name);
    found.path = resolved;
    return found;
}

ReadFile MotionFolder::Read(std::string_view name) const {
    ReadFile read;
    read.found = Find(name);
    if (read.found.status != 200) {
        return read;
    }
    util::WholeFile file =
        util::ReadWholeFile(util::Utf8ToUtf16(Utf8FromPath(read.found.path)), LONGEST_MOTION_FILE);
    read.opened = file.opened;
    if (file.opened && file.size > LONGEST_MOTION_FILE) {
        read.found =
            Refused(413, name,
                    Quoted(name) + " holds " + std::to_string(file.size) +
                        " bytes, more than the " + std::to_string(LONGEST_MOTION_FILE >> 20) +
                        " MiB the control center reads of a motion file");
    } else if (file.opened && !file.read) {
        read.found = Refused(500, name, Quoted(name) + " could not be read: " + file.failure);
    }
    read.bytes = std::move(file.bytes);
    return read;
}

FoundFile MotionFolder::Place(std::string_view name) const {
    if (std::optional<FoundFile> refused = JudgeName(name)) {
        return *refused;
    }
    const fs::path wanted = root_ / PathFromUtf8(name);
    std::error_code error;
    const fs::path folder = system::ResolvedPath(wanted.parent_path(), error);
    if (error || !fs::is_directory(folder, error)) {
        return Refused(404, name, "the folder of " + Quoted(name) + " is not there");
    }
    if (!Inside(folder)) {
        return Refused(403, name,
                       Quoted(name) + " leads outside the folder, through a symbolic link");
    }
    const fs::path target = folder / wanted.filename();
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::is_symlink(status)) {
        return Refused(403, name,
                       Quoted(name) + " is a symbolic link, which a write would replace");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return Refused(403, name, Quoted(name) + " is not a regular file");
    }
    FoundFile found;
    found.name = std::string(name);
    found.path = target;
    return found;
}

std::vector<ListedFile> MotionFolder::List(bool& complete) const {
    std::vector<ListedFile> files;
    complete = true;
    std::error_code error;
    fs::recursive_directory_iterator entry(root_, fs::directory_options::skip_permission_denied,
                                           error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        std::string leaf;
        std::string name;
        try {
            leaf = Utf8FromPath(entry->path().filename());
            name = Utf8FromPath(entry->path().lexically_relative(root_));
        } catch (const std::exception&) {
            continue;  // a name the system cannot give as UTF-8
        }
        std::error_code kind;
        if (entry->is_directory(kind)) {
            if (leaf.front() == '.' || entry->is_symlink(kind) ||
                entry.depth() + 1 >= LISTING_DEPTH) {
                entry.disable_recursion_pending();
            }
            continue;
        }
        // Judged as a request's name would be, and found as it would be.
        const FoundFile found = Find(name);
        if (found.status != 200 ||
            !motion::FirstLineHoldsFormatKeyword(util::Utf8ToUtf16(Utf8FromPath(found.path)))) {
            continue;
        }
        std::error_code sizeError;
        const std::uintmax_t bytes = fs::file_size(found.path, sizeError);
        files.push_back({name, sizeError ? 0 : bytes});
        if (files.size() >= LISTING_FILES) {
            complete = false;
            break;
        }
    }
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return files;
}

}  // namespace koltra2::serve
