// The file services the motion library and the tool need beside the SDK's
// own: what a path names, told from its status without opening it; a regular
// file read at 64-bit offsets; a whole file written or replaced; and a folder
// opened once, whose files and folders are found from that opening without
// following a link. None of them waits on a FIFO or a device, and none holds
// state of the process: no signal is handled, a file of ours is removed by
// its owner on every path.
// files.cpp holds what both systems share; posix/files_posix.cpp and
// win32/files_win32.cpp the rest, and the build picks one.
#ifndef KOLTRA2_UTIL_FILES_H
#define KOLTRA2_UTIL_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace koltra2::util {

enum class PathKind {
    Regular,
    Directory,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    OtherKind,   // something else that is not a regular file
    Missing,     // nothing by that name
    NotAFolder,  // a part of the path before the last is not a folder
    NoSearch,    // a folder on the path may not be searched
    BadName,     // the system cannot represent the name, or it is too long
    Unknown,     // the status could not be read; `detail` says why
};

struct PathStatus {
    PathKind kind = PathKind::Unknown;
    std::uint64_t size = 0;  // a regular file's length in bytes
    bool readable = false;   // a regular file that this process may read
    // A regular file that may be written: its rights let someone write it
    // (on Windows it is not read-only), and this process may. A file that
    // no one may write is read-only even to the superuser.
    bool writable = false;
    std::uint32_t mode = 0;  // POSIX: its access rights (07777); 0 on Windows
    // Folder's services alone, which follow no link: the name is a symbolic
    // link (on Windows any reparse point: a junction too), its kind OtherKind.
    bool link = false;
    std::string detail;  // the system's own words, for Unknown
};

// The status of the file a UTF-16 name names, following symbolic links as
// an open does. Nothing is opened.
PathStatus StatPath(const std::u16string& name);

class InputFile;
class NewFile;

// A folder opened once, and what lies in it and below it found from that
// opening, never from its path again: a name is never followed through a
// symbolic link (on Windows a junction or any other reparse point), so that
// a link put in the place of a file or a folder, even between two steps,
// leads nowhere else. On POSIX a descriptor, the folders below it found with
// openat2's RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where the kernel has
// it, else part by part with O_NOFOLLOW; on Windows a handle that lets the
// folder be neither renamed nor removed while it is held, below which each
// part is opened in its turn, none a reparse point.
class Folder {
  public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The folder `path` names, links followed as the system opens it: the
    // one a person chose. False, with the system's words, when it is none.
    bool Open(const std::u16string& path, std::string& failure);
    // A new folder among the system's temporary files, for this user alone
    // (POSIX 0700), named "koltra2-`purpose`-PROCESS-...": it goes, with the
    // files in it, when this does.
    bool CreateTemporary(const std::string& purpose, std::string& failure);
    bool IsOpen() const { return handle_ != CLOSED; }
    // The path it was opened by (a folder below: its parent's path and its
    // name), for messages and for what names files by their paths.
    const std::u16string& Path() const { return path_; }

    // The folder `relative` names below this one, '/' between its parts
    // (none empty, "." or ".."), opened into `below`: its status is then a
    // Directory's. Else what stands in the way: Missing, NotAFolder (a part
    // is a file), NoSearch, BadName, a link (`link` true), Unknown.
    PathStatus OpenBelow(const std::u16string& relative, Folder& below) const;
    // The status of `name`, an entry of this folder, a link not followed.
    PathStatus Status(const std::u16string& name) const;
    // The names of the folder's entries, "." and ".." left out; false when
    // it cannot be read.
    bool Names(std::vector<std::u16string>& names) const;
    // Removes the file `name` of this folder (never a folder); false when it
    // could not.
    bool Remove(const std::u16string& name) const;

  private:
    friend class InputFile;
    friend class NewFile;
    static constexpr std::intptr_t CLOSED = -1;
    void Close();
    std::intptr_t handle_ = CLOSED;
    std::u16string path_;
    bool temporary_ = false;  // made by CreateTemporary: removed when it goes
    // Windows: the folders on the way down from the one it was opened below,
    // held as it is, so that no name on its path can be changed meanwhile
    // (and that one outlives it). None on POSIX, where the descriptor is
    // all there is to it.
    std::vector<std::intptr_t> way_;
};

// The name NewFile gives the file it makes beside `base` (a name without a
// folder), in process `process` with the random `bits`:
// ".wave.txt.koltra2-4242-1234.tmp". NewFileProcess tells the process of
// such a name: what an interrupted write left can be told apart from a
// person's files; 0 for any other name.
std::u16string NewFileName(std::u16string_view base, std::uint64_t process, std::uint64_t bits);
std::uint64_t NewFileProcess(std::u16string_view name);

// A regular file open for reading. Opening never waits: a FIFO, a device or
// a directory is refused like everything that is not a regular file.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::u16string& name);
    // `name` of `folder`, a link not followed.
    bool Open(const Folder& folder, const std::u16string& name);
    bool IsOpen() const { return handle_ != CLOSED; }
    // The file's length when it was opened.
    std::uint64_t Size() const { return size_; }
    // Reads up to `count` bytes at `offset`; the number read, fewer only at
    // the end of the file or on a failed read.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
    // The first offset at or after `offset` that may hold a byte other than
    // zero: the holes of a sparse file read as zeros and can be passed over
    // without reading them. `offset` itself where the system cannot tell;
    // Size() when only zeros follow.
    std::uint64_t NextData(std::uint64_t offset);

  private:
    static constexpr std::intptr_t CLOSED = -1;
    std::intptr_t handle_ = CLOSED;
    std::uint64_t size_ = 0;
    // The run of data that NextData found last, [dataFrom_, dataTo_): an
    // offset within it is answered without asking the system again.
    std::uint64_t dataFrom_ = 0;
    std::uint64_t dataTo_ = 0;
};

// The whole of a regular file, read once, if it holds at most `most` bytes
// (told before anything is read).
struct WholeFile {
    bool opened = false;     // it opened as a regular file
    std::uint64_t size = 0;  // its length when it was opened
    bool read = false;       // `bytes` holds all of it; else `failure` says why not
    std::vector<std::uint8_t> bytes;
    std::string failure;
};
WholeFile ReadWholeFile(const std::u16string& name, std::uint64_t most);
// The same of `name` of `folder`, a link not followed.
WholeFile ReadWholeFile(const Folder& folder, const std::u16string& name, std::uint64_t most);

// What NewFile::Replace says when the name it was to take is no longer free.
inline constexpr const char* NAME_TAKEN = "a file of that name has come to be";

// A file of our own, new: made beside a file it is to replace (in the same
// folder, so that a rename puts it in that file's place at once, or not at
// all), or among the system's temporary files. Nothing else is touched, and
// it is removed when this goes, unless it was put in place. While it is
// written it is this user's alone (POSIX 0600); it takes its own rights,
// those of the file it replaces or a new file's, once its bytes are whole.
// Its name beside a file tells it apart from a person's files
// (NewFileProcess).
class NewFile {
  public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // A name no other file has, beside `target`, which may not exist yet.
    bool CreateBeside(const std::u16string& target, std::string& failure);
    bool CreateTemporary(std::string& failure);
    // Beside `target`, an entry of `folder`; with the rights of `rightsOf`
    // when given, else those of the file there, else a new file's. Replace
    // with the same folder puts it in place.
    bool CreateIn(const Folder& folder, const std::u16string& target, std::string& failure,
                  const PathStatus* rightsOf = nullptr);
    // Every byte, or false with the system's reason (a full disk: "No space
    // left on device").
    bool Write(const std::uint8_t* bytes, std::size_t length, std::string& failure);
    // On the disk, and closed.
    bool Finish(std::string& failure);
    // Renamed over `target`, which keeps its access rights; a symbolic link
    // there has the file it names replaced.
    bool Replace(const std::u16string& target, std::string& failure);
    // Renamed over `target` of `folder`, the one it was made in; a link
    // there is replaced itself, never followed. With `noneThere`, a file that
    // has come to be there is not replaced: false, `failure` NAME_TAKEN.
    bool Replace(const Folder& folder, const std::u16string& target, std::string& failure,
                 bool noneThere = false);
    // Its name: a path, or for a file made in a folder its name there.
    const std::u16string& Name() const { return name_; }

  private:
    // `own`: among the temporary files, for this user alone.
    bool Create(const std::u16string& target, bool own, std::string& failure);
    void Close();
    std::intptr_t handle_ = -1;
    // POSIX: a copy of the descriptor of the folder it was made in, -1 for
    // a file named by its path; the rights it takes when finished.
    std::intptr_t folder_ = -1;
    std::uint32_t mode_ = 0600;
    std::u16string name_;
    bool placed_ = false;
};

// A file name as a C caller of the offline library gives it, zero-terminated:
// on POSIX the bytes the system names the file by, carried without loss as
// the library carries them (Utf16ToFileNameBytes turns them back); on
// Windows UTF-8 text.
std::u16string FileNameFromC(const char* name);

// True when the name stands for something that holds no file to be left
// half-written, a FIFO or a device (on Windows NUL, a pipe, the console),
// which is written in place rather than replaced by a rename.
bool WrittenInPlace(const std::u16string& name);
// Writes `length` bytes into it as it stands. The open does not wait: a FIFO
// that no one reads is refused. Empty on success, else the reason.
std::string WriteInPlace(const std::u16string& name, const std::uint8_t* bytes, std::size_t length);

// The one write-then-rename: `length` bytes into a NewFile beside the named
// file, on the disk, then renamed over it, so that a full disk or a failed
// write leaves the old file as it was, never a part of the new one. Empty on
// success, else the reason in a few words.
std::string ReplaceWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                             std::size_t length);

// Writes `length` bytes as the whole content of the named file: a regular
// file (or a name that stands for none yet) is replaced whole
// (ReplaceWholeFile), a FIFO or a device written in place. The open does not
// wait: a FIFO that no one reads is refused. Empty on success, else the
// reason in a few words.
std::string WriteWholeFile(const std::u16string& name, const std::uint8_t* bytes,
                           std::size_t length);

}  // namespace koltra2::util

#endif  // KOLTRA2_UTIL_FILES_H
