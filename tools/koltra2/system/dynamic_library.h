// Shared libraries loaded at run time, as a host loads the SDK: by path, then
// calls found by name. dynamic_library_posix.cpp (dlopen) and
// dynamic_library_win32.cpp (LoadLibraryW) implement it; the build picks one.
//
// A library once loaded stays loaded until the process ends: the tool calls
// into it to the last.
#ifndef KOLTRA2_TOOLS_KOLTRA2_SYSTEM_DYNAMIC_LIBRARY_H
#define KOLTRA2_TOOLS_KOLTRA2_SYSTEM_DYNAMIC_LIBRARY_H

#include <optional>
#include <string>

namespace koltra2::system {

// Any function found by name; cast to its own type before it is called.
using Symbol = void (*)();

class DynamicLibrary {
  public:
    // Loads the library file at `path` (UTF-8) with everything it needs, its
    // calls bound at once. With `serveLater`, the libraries loaded after it
    // that need a library of its name get it (on Linux, by its SONAME) rather
    // than one the system would look for. Nothing, and the system's reason
    // in `error`, when it cannot be loaded.
    static std::optional<DynamicLibrary> Open(const std::string& path, bool serveLater,
                                              std::string& error);
    // The library that is already loaded under the file name `name`, as a
    // library that needs it names it; nothing when none is.
    static std::optional<DynamicLibrary> Loaded(const std::string& name);

    // The exported function `name`, or null.
    Symbol Find(const char* name) const;

    // Find, cast to the type of `call`; false when it is missing.
    template <typename Call>
    bool Find(const char* name, Call& call) const {
        call = reinterpret_cast<Call>(Find(name));
        return call != nullptr;
    }

  private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The real path of the library file that holds `symbol`; empty when the
// system cannot tell.
std::string PathOfSymbol(Symbol symbol);

// The version a library file carries ("1.0.0"): on Linux in its real file
// name (libNAME.so.1.0.0), on Windows in its version resource. Empty when it
// carries none.
std::string LibraryFileVersion(const std::string& path);

}  // namespace koltra2::system

#endif  // KOLTRA2_TOOLS_KOLTRA2_SYSTEM_DYNAMIC_LIBRARY_H
