// The tool's and the motion library's text is UTF-8; the SDK's is UTF-16.
// Conversions both ways, and file names carried between them.
#ifndef KOLTRA2_UTIL_UTF_H
#define KOLTRA2_UTIL_UTF_H

#include <cstddef>
#include <string>
#include <string_view>

namespace koltra2::util {

// The well-formed UTF-8 sequence at `text[at]`: its length, with its code
// point in `point`; 0 for a byte that begins none (a continuation byte, an
// overlong form, a surrogate, a point past U+10FFFF, or a sequence the end
// of `text` cuts). An ASCII byte is a sequence of one.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& point);

// UTF-8 as UTF-16. A lone surrogate in its three-byte form (as Utf16ToWtf8
// writes one from a Windows name) becomes that surrogate again; any other
// byte that is not part of a well-formed sequence stands for itself (as
// Latin-1).
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 as UTF-8, for messages: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 as UTF-8 that keeps every unit (WTF-8), for what comes from
// Windows and goes back to it, such as a file name on the command line: an
// unpaired surrogate, which a Windows name may hold, takes the three-byte
// form of its value, which Utf8ToUtf16 turns back into it.
std::string Utf16ToWtf8(std::u16string_view text);

// A file name as the command line or the system gives it, in
// the library's UTF-16, without loss: on POSIX the name is bytes, and a byte
// that is no part of well-formed UTF-8 becomes U+DC80 to U+DCFF, as the
// library's own reading of names turns back into that byte when it opens
// the file (and as Python carries such names); on Windows the name is the
// WTF-8 of its UTF-16 (Utf16ToWtf8).
std::u16string FileNameToUtf16(std::string_view name);

// The file named `name` in the folder that holds the file `file` names, as
// the system reads a path: after its last folder separator ('/'; on Windows
// '\\' too, and the drive's colon), or `name` alone for a file of the
// current folder.
std::u16string FileBeside(std::u16string_view file, std::u16string_view name);

// The name the system is given for a UTF-16 file name: its bytes on POSIX,
// U+DC80 to U+DCFF as single bytes again; its WTF-8 on Windows. False when
// no name of the system's stands for it (on POSIX, any other unpaired
// surrogate).
bool FileNameFromUtf16(std::u16string_view name, std::string& out);

}  // namespace koltra2::util

#endif  // KOLTRA2_UTIL_UTF_H
