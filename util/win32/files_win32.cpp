// util's file services on Windows: names are UTF-16 already. A file is
// asked what it is through a handle without access rights, which reads
// nothing and waits on nothing; only files on disk are read. A Folder is a
// handle that lets the folder be neither renamed nor removed; what lies in
// it is opened by its path below the folder's, FILE_FLAG_OPEN_REPARSE_POINT,
// and a reparse point (a symbolic link, a junction) is refused as such.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "utf.h"
#include "win32/win32_text.h"

namespace koltra2::util {
namespace {

// The pointer is borrowed from `name`, so it lasts no longer than that string. A temporary such as
// `path_ + u"\\*"` may be passed, since it lives until the call that uses the pointer returns. The
// cast relies on wchar_t being 16 bits wide on Windows.
const wchar_t* Wide(const std::u16string& name) {
    return reinterpret_cast<const wchar_t*>(name.c_str());
}

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Sorts a system error into the kind a caller can act on. Access denied falls to Unknown here;
// OpenBelow tells that case apart itself before asking.
PathKind KindOfError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return PathKind::Missing;
        case ERROR_DIRECTORY:
            return PathKind::NotAFolder;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return PathKind::BadName;
        default:
            return PathKind::Unknown;
    }
}

std::u16string Units(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// A name of our own beside `base`, as on POSIX: the process and 64 random
// bits drawn anew for each name; nothing is kept between calls.
std::u16string UniqueName(const std::u16string& folder, const std::u16string& base) {
    std::random_device random;
    // Each draw gives 32 bits: the first fills the upper half and the second the lower.
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    return folder + NewFileName(base, GetCurrentProcessId(), bits);
}

// A name of one part, as a Folder's entries are named.
bool EntryName(const std::u16string& name) {
    // Separators would let a name reach outside the folder, and a colon would name a drive or a
    // stream of a file. Methods that append a name to a Folder's path check it here first, so
    // "a.txt" passes while "a/b", "..", "C:x" and the empty name do not.
    return !name.empty() && name.find_first_of(u"/\\:") == std::u16string::npos && name != u"." &&
           name != u"..";
}

// The name the system gives what `file` is: empty when it gives none.
std::wstring FinalPath(HANDLE file) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return {};
        }
        // On success the length leaves out the terminator and is below the buffer's size; when the
        // buffer is too small it is the size needed, terminator included. A path of 300 units
        // first answers 301, the buffer grows to 302, and the second call returns 300.
        if (length < final.size()) {
            final.resize(length);
            return final;
        }
        final.resize(length + 1);
    }
}

// Whether `entry`, opened as `name` below `parent`, is that entry itself:
// a link the system followed however it was asked not to (Wine's view of
// a POSIX symbolic link, say) ends elsewhere.
bool EntryOf(HANDLE parent, HANDLE entry, const std::u16string& name) {
    // Both paths come from the system in the same normalized form, so they can be compared as
    // text. A parent at `\\?\C:\work` and the name `a.txt` must give `\\?\C:\work\a.txt`; an entry
    // that ends anywhere else is not the one asked for. A path that cannot be had counts as a
    // mismatch.
    const std::wstring above = FinalPath(parent);
    const std::wstring found = FinalPath(entry);
    if (above.empty() || found.empty()) {
        return false;
    }
    std::wstring wanted = above;
    // The root of a drive already ends in a backslash, and a second one would make the comparison
    // fail.
    if (wanted.back() != L'\\') {
        wanted += L'\\';
    }
    wanted += std::wstring(name.begin(), name.end());
    // The comparison ignores case, because the caller may spell a name otherwise than the disk
    // does.
    return CompareStringOrdinal(wanted.c_str(), static_cast<int>(wanted.size()), found.c_str(),
                                static_cast<int>(found.size()), TRUE) == CSTR_EQUAL;
}

// What an entry is, asked through a handle that follows no reparse point;
// `name` below `parent`, which it must be.
PathStatus StatusOfHandle(HANDLE probe, HANDLE parent, const std::u16string& name) {
    // The answers come from the open handle and not from the path, so they describe the very
    // object the caller holds, even if the name has meanwhile come to stand for another. The
    // handle stays open; closing it is the caller's part.
    PathStatus status;
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD type = GetFileType(probe);
    if (!GetFileInformationByHandle(probe, &information)) {
        status.kind = PathKind::Unknown;
        status.detail = LastErrorText();
        return status;
    }
    // Links are sorted out before the type and the folder attribute are looked at, since a
    // junction carries the folder attribute too and would otherwise pass for a Directory.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !EntryOf(parent, probe, name)) {
        status.kind = PathKind::OtherKind;
        status.link = true;
        status.detail = "it is a link or a junction, which is not followed";
    } else if (type != FILE_TYPE_DISK) {
        status.kind = PathKind::OtherKind;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = PathKind::Directory;
    } else {
        status.kind = PathKind::Regular;
        // The size comes in two halves of 32 bits: a high part of 1 and a low part of 5 make
        // 4294967301. Widening before the shift keeps the high part from being lost.
        status.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
        status.writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    }
    return status;
}

// Opens `path`, a link or a junction as itself.
HANDLE OpenEntry(const std::u16string& path, DWORD access, DWORD share) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all, so one call serves
    // files and folders alike. What was opened is still to be checked, with StatusOfHandle.
    return CreateFileW(Wide(path), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Folders are held without FILE_SHARE_DELETE: no one renames or removes
// them, or a folder above them, meanwhile.
constexpr DWORD HELD = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Writes all of `length` bytes, a megabyte at a time; the reason when they
// could not be.
std::string WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        // The cap also keeps the count within the DWORD that WriteFile takes. For 2.5 megabytes
        // the loop asks for 1048576, 1048576 and 524288 bytes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 20));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as a failure, or the loop would never
        // end.
        if (!::WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) {
            return LastErrorText();
        }
        done += written;
    }
    return "";
}

}  // namespace

// A file that no Replace has put in its place is removed here, so giving up at any step leaves
// nothing behind. The handle has to go first: it shares nothing, and the deletion would be refused
// while it is open. An empty `name_` means that no file was created.
NewFile::~NewFile() {
    Close();
    if (!placed_ && !name_.empty()) {
        DeleteFileW(Wide(name_));
    }
}

// The value -1 is INVALID_HANDLE_VALUE as an integer and marks that no handle is held, which makes
// a second call harmless.
void NewFile::Close() {
    if (handle_ != -1) {
        CloseHandle(Handle(handle_));
        handle_ = -1;
    }
}

// The steps that follow are Write, Finish and Replace, in this order. The new file lies in the
// target's own folder, so that Replace is a rename within one volume; MoveFileExW, with the flags
// used here, does not move a file to another.
bool NewFile::CreateBeside(const std::u16string& target, std::string& failure) {
    if (target.empty()) {
        failure = "the system cannot represent the name";
        return false;
    }
    const std::size_t slash = target.find_last_of(u"/\\");
    // The separator stays with the folder, so the parts join again without adding one: "out/a.bin"
    // gives "out/" and "a.bin", and a bare "a.bin" gives an empty folder, which means the current
    // one.
    const std::u16string folder = slash == std::u16string::npos ? u"" : target.substr(0, slash + 1);
    const std::u16string base = slash == std::u16string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string name = UniqueName(folder, base);
        // CREATE_NEW fails if the name exists, so the check and the creation are one step and no
        // other file is overwritten. A share mode of 0 keeps everyone else out until the handle is
        // closed.
        const HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            name_ = name;
            return true;
        }
        // Only a name already in use is worth another try; any other error would come back for
        // each new name.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            failure = LastErrorText();
            return false;
        }
    }
    failure = "no new name could be found for it";
    return false;
}

bool NewFile::CreateIn(const Folder& folder, const std::u16string& target, std::string& failure,
                       const PathStatus*) {
    if (!folder.IsOpen() || !EntryName(target)) {
        failure = "the system cannot represent the name";
        return false;
    }
    // CREATE_NEW makes a file of its own, never one a link names.
    return CreateBeside(folder.Path() + u"\\" + target, failure);
}

bool NewFile::CreateTemporary(std::string& failure) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH is the size the path would need, and `folder` then holds no usable
    // path.
    if (length == 0 || length > MAX_PATH) {
        failure = LastErrorText();
        return false;
    }
    // GetTempPathW ends its path with a backslash, so the base name can follow directly.
    return CreateBeside(Units(folder) + u"koltra2-motion", failure);
}

bool NewFile::Write(const std::uint8_t* bytes, std::size_t length, std::string& failure) {
    failure = WriteAll(Handle(handle_), bytes, length);
    return failure.empty();
}

// Flushes the data to the disk and closes the file. This comes before Replace, because the handle
// shares nothing and the rename would be refused while it is open.
bool NewFile::Finish(std::string& failure) {
    const HANDLE file = Handle(handle_);
    // The handle is given up before anything can fail, so the destructor does not close it a
    // second time.
    handle_ = -1;
    const bool flushed = FlushFileBuffers(file) != 0;
    if (!flushed) {
        failure = LastErrorText();
    }
    // When the flush has already failed, its reason is kept and a failed close does not overwrite
    // it.
    if (!CloseHandle(file) && flushed) {
        failure = LastErrorText();
        return false;
    }
    return flushed;
}

namespace {

// Renames `from` over `to`. A read-only file there (which its caller chose
// to replace) keeps that attribute: the new file in its place takes it.
bool MoveOver(const std::u16string& from, const std::u16string& to, DWORD flags) {
    const DWORD attributes = GetFileAttributesW(Wide(to));
    // The attribute matters only when the move may replace: Windows refuses to rename over a
    // read-only file, so it is taken off for the moment of the move. Without
    // MOVEFILE_REPLACE_EXISTING the file there is left untouched.
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                          (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (readOnly) {
        SetFileAttributesW(Wide(to), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const bool moved = MoveFileExW(Wide(from), Wide(to), flags) != 0;
    // The error is saved here and set again at the end, because putting the attributes back may
    // change it and both Replace methods read it after this returns.
    const DWORD error = GetLastError();
    if (readOnly) {
        // This is done whether or not the move succeeded: `to` names the new file after a success
        // and the old one after a failure, and either is to be read-only.
        SetFileAttributesW(Wide(to), attributes);
    }
    SetLastError(error);
    return moved;
}

}  // namespace

bool NewFile::Replace(const std::u16string& target, std::string& failure) {
    if (!MoveOver(name_, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failure = LastErrorText();
        return false;
    }
    // From here on the destructor leaves the file alone. After a failed move the flag stays false,
    // and the new file is removed with this object.
    placed_ = true;
    return true;
}

bool NewFile::Replace(const Folder& folder, const std::u16string& target, std::string& failure,
                      bool noneThere) {
    if (!folder.IsOpen() || !EntryName(target)) {
        failure = "the system cannot represent the name";
        return false;
    }
    // A link there is replaced itself; the folders on the way are held.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noneThere ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!MoveOver(name_, folder.Path() + u"\\" + target, flags)) {
        const DWORD error = GetLastError();
        failure = noneThere && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                      ? NAME_TAKEN
                      : LastErrorText();
        return false;
    }
    placed_ = true;
    return true;
}

// The name is read up to its terminator and must not be null.
std::u16string FileNameFromC(const char* name) {
    return Utf8ToUtf16(name);
}

Folder::~Folder() {
    Close();
}

// The order matters for a temporary folder: its files are removed while the handle is open, since
// Names and Remove refuse a closed Folder; then the handles go, since they forbid the folder's
// removal; the folder itself goes last.
void Folder::Close() {
    if (handle_ == CLOSED) {
        return;
    }
    if (temporary_) {
        std::vector<std::u16string> names;
        Names(names);
        for (const std::u16string& name : names) {
            Remove(name);
        }
    }
    CloseHandle(Handle(handle_));
    for (const std::intptr_t held : way_) {
        CloseHandle(Handle(held));
    }
    way_.clear();
    if (temporary_) {
        RemoveDirectoryW(Wide(path_));
    }
    handle_ = CLOSED;
    temporary_ = false;
}

// Whatever this Folder held is let go first, even if the new path then fails. A link in `path`
// itself is followed here, unlike in OpenBelow, as the caller names this folder directly.
bool Folder::Open(const std::u16string& path, std::string& failure) {
    Close();
    if (path.empty()) {
        failure = "the system cannot represent the name";
        return false;
    }
    // The right to list is asked for because a handle without read, write or delete rights takes
    // no part in the sharing checks, and would not hold the folder in place.
    const HANDLE folder = CreateFileW(Wide(path), FILE_LIST_DIRECTORY, HELD, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        failure = LastErrorText();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(folder);
        failure = "not a folder";
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(folder);
    path_ = path;
    // Later paths are joined with a backslash of their own, so "C:\data\" is kept as "C:\data".
    while (!path_.empty() && (path_.back() == u'\\' || path_.back() == u'/')) {
        path_.pop_back();
    }
    return true;
}

bool Folder::CreateTemporary(const std::string& purpose, std::string& failure) {
    Close();
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        failure = LastErrorText();
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = std::wstring(folder) + L"koltra2-" + ToWide(purpose) + L"-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(random());
        // The user's own temporary folder: its rights are the user's.
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            if (!Open(Units(name), failure)) {
                RemoveDirectoryW(name.c_str());
                return false;
            }
            // The flag is set only after Open, which calls Close and so clears it. From here on
            // Close deletes the folder with the files in it.
            temporary_ = true;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            failure = LastErrorText();
            return false;
        }
    }
    failure = "no new name could be found for it";
    return false;
}

// Walks `relative` one part at a time, each checked and held before the next is opened below it,
// so no step can be swapped for a link meanwhile. On failure the handles opened so far are closed
// and `below` keeps what it had.
PathStatus Folder::OpenBelow(const std::u16string& relative, Folder& below) const {
    PathStatus status;
    if (!IsOpen() || relative.empty()) {
        status.kind = PathKind::BadName;
        return status;
    }
    std::vector<std::intptr_t> way;
    const auto let_go = [&way] {
        for (const std::intptr_t held : way) {
            CloseHandle(Handle(held));
        }
    };
    std::u16string path = path_;
    // For "a/b" the parts are "a" (start 0, end 1) and "b" (start 2, end 3), and start 4 ends the
    // loop. The `<=` lets "a/" yield an empty last part, which EntryName refuses, as it does the
    // one inside "a//b".
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find(u'/', start);
        if (end == std::u16string::npos) {
            end = relative.size();
        }
        const std::u16string part = relative.substr(start, end - start);
        if (!EntryName(part)) {
            let_go();
            status.kind = PathKind::BadName;
            return status;
        }
        path += u"\\" + part;
        const HANDLE folder = OpenEntry(path, FILE_LIST_DIRECTORY, HELD);
        if (folder == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            let_go();
            status.kind = error == ERROR_ACCESS_DENIED ? PathKind::NoSearch : KindOfError(error);
            status.detail = LastErrorText();
            return status;
        }
        // The first part lies in this folder itself, each later one in the folder opened just
        // before it.
        const HANDLE parent = way.empty() ? Handle(handle_) : Handle(way.back());
        status = StatusOfHandle(folder, parent, part);
        // The handle joins the list before its kind is judged, so `let_go` closes it too.
        way.push_back(reinterpret_cast<std::intptr_t>(folder));
        if (status.kind != PathKind::Directory) {
            let_go();
            // A link keeps its own kind and detail, so that the caller can tell it from a plain
            // file standing where a folder should be.
            if (!status.link) {
                status.kind = PathKind::NotAFolder;
            }
            return status;
        }
        start = end + 1;
    }
    below.Close();
    // The innermost handle becomes the new Folder's own. The ones above it go into `way_`, which
    // keeps the whole way fixed until `below` is closed.
    below.handle_ = way.back();
    way.pop_back();
    below.way_ = std::move(way);
    below.path_ = path;
    return status;
}

PathStatus Folder::Status(const std::u16string& name) const {
    PathStatus status;
    if (!IsOpen() || !EntryName(name)) {
        status.kind = PathKind::BadName;
        return status;
    }
    const std::u16string path = path_ + u"\\" + name;
    // Without access rights and with everything shared, the probe can open a file that others are
    // using and hinders none of them.
    const HANDLE probe = OpenEntry(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (probe == INVALID_HANDLE_VALUE) {
        status.kind = KindOfError(GetLastError());
        status.detail = LastErrorText();
        return status;
    }
    status = StatusOfHandle(probe, Handle(handle_), name);
    CloseHandle(probe);
    if (status.kind == PathKind::Regular) {
        // Whether the file can be read is found by trying: rights may forbid it, or another handle
        // may have it open for writing, which FILE_SHARE_READ alone does not accept.
        const HANDLE reader = OpenEntry(path, GENERIC_READ, FILE_SHARE_READ);
        status.readable = reader != INVALID_HANDLE_VALUE;
        if (status.readable) {
            CloseHandle(reader);
        }
    }
    return status;
}

bool Folder::Names(std::vector<std::u16string>& names) const {
    names.clear();
    if (!IsOpen()) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide(path_ + u"\\*"), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // A search that finds nothing is an empty folder and no failure: the root of a drive has
        // no "." and ".." entries to be found.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        const std::u16string name = Units(found.cFileName);
        if (name != u"." && name != u"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool Folder::Remove(const std::u16string& name) const {
    // DeleteFileW takes a link away as the link, and refuses a folder.
    return IsOpen() && EntryName(name) && DeleteFileW(Wide(path_ + u"\\" + name)) != 0;
}

// Asks about a path as the system resolves it, links followed, whereas Folder::Status reports a
// link as such.
PathStatus StatPath(const std::u16string& name) {
    PathStatus status;
    if (name.empty()) {
        status.kind = PathKind::BadName;
        return status;
    }
    // No access rights: the handle only answers questions about the file.
    const HANDLE probe =
        CreateFileW(Wide(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        status.kind = KindOfError(GetLastError());
        status.detail = LastErrorText();
        return status;
    }
    const DWORD type = GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(probe, &information) != 0;
    CloseHandle(probe);
    // The type is looked at before `known`, because devices and pipes may have no file information
    // to give: NUL is a CharacterDevice even when that query fails.
    if (type == FILE_TYPE_CHAR) {
        status.kind = PathKind::CharacterDevice;
    } else if (type == FILE_TYPE_PIPE) {
        status.kind = PathKind::Fifo;
    } else if (type != FILE_TYPE_DISK || !known) {
        status.kind = PathKind::OtherKind;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = PathKind::Directory;
    } else {
        status.kind = PathKind::Regular;
        status.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
        status.writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        // A file on disk opens at once; whether it opens for reading, as
        // the library opens it, is the question.
        const HANDLE reader = CreateFileW(Wide(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        status.readable = reader != INVALID_HANDLE_VALUE;
        if (status.readable) {
            CloseHandle(reader);
        } else {
            status.detail = LastErrorText();
        }
    }
    return status;
}

InputFile::~InputFile() {
    if (IsOpen()) {
        CloseHandle(Handle(handle_));
    }
}

// An object opens one file in its life: a second call is refused and leaves the first file open.
bool InputFile::Open(const std::u16string& name) {
    if (IsOpen() || name.empty()) {
        return false;
    }
    // Sharing for reading only means that nobody can open the file for writing while this handle
    // is held, so `size_` keeps matching what ReadAt finds.
    const HANDLE file = CreateFileW(Wide(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool InputFile::Open(const Folder& folder, const std::u16string& name) {
    if (IsOpen() || !folder.IsOpen() || !EntryName(name)) {
        return false;
    }
    const HANDLE file = OpenEntry(folder.Path() + u"\\" + name, GENERIC_READ, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    // The check is made on the handle that will be read, not on a second look at the name. It is
    // needed because OpenEntry opens folders and links as well.
    if (StatusOfHandle(file, Handle(folder.handle_), name).kind != PathKind::Regular ||
        !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

// Reads up to `count` bytes and returns how many arrived. Fewer than asked for means the end of
// the file or an error, which the result does not tell apart.
std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        // The position travels with each call, so reads do not depend on where an earlier one
        // stopped. Offset 0x100000010 is split into 0x10 and a high part of 1.
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(Handle(handle_), bytes + done, static_cast<DWORD>(count - done), &got,
                        &place) ||
            got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// Each offset is taken to hold data, so a caller that skips holes with this reads the file
// straight through.
std::uint64_t InputFile::NextData(std::uint64_t offset) {
    return offset;
}

namespace {

// Writes the bytes to an open file and closes it; the reason when that fails.
std::string WriteAndClose(HANDLE file, const std::uint8_t* bytes, std::size_t length) {
    std::string error = WriteAll(file, bytes, length);
    // The handle is closed even after a failed write, and the first reason is the one returned.
    if (!CloseHandle(file) && error.empty()) {
        error = LastErrorText();
    }
    return error;
}

}  // namespace

// What is no file on disk (NUL, a pipe, the console) holds no file to be
// left half-written.
bool WrittenInPlace(const std::u16string& name) {
    if (name.empty()) {
        return false;
    }
    const PathKind kind = StatPath(name).kind;
    // A name whose kind is Unknown or BadName also gives true; WriteInPlace then tries to open it
    // and returns the system's reason.
    return kind != PathKind::Missing && kind != PathKind::Regular && kind != PathKind::Directory;
}

std::string WriteInPlace(const std::u16string& name, const std::uint8_t* bytes,
                         std::size_t length) {
    if (name.empty()) {
        return "the system cannot represent the name";
    }
    // OPEN_EXISTING creates nothing: if the device or pipe has gone, this fails instead of leaving
    // a plain file of that name.
    const HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastErrorText();
    }
    return WriteAndClose(file, bytes, length);
}

// Returns an empty string on success and the reason otherwise, as WriteInPlace does.
std::string WriteWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                           std::size_t length) {
    if (name.empty()) {
        return "the system cannot represent the name";
    }
    if (WrittenInPlace(name)) {
        return WriteInPlace(name, bytes, length);
    }
    return ReplaceWholeFile(name, bytes, length);
}

}  // namespace koltra2::util
