/*
 * Loads libraries and finds their functions through the dlopen family, and gets real paths and
 * versions from the file system with realpath. Nothing here calls dlclose, so copies of a
 * DynamicLibrary can share a handle.
 */
#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "system/dynamic_library.h"

namespace koltra2::system {

std::optional<DynamicLibrary> DynamicLibrary::Open(const std::string& path, bool serveLater,
                                                   std::string& error) {
    // A library of the global scope is matched by its SONAME when a library
    // loaded later needs one of that name.
    void* handle = dlopen(path.c_str(), RTLD_NOW | (serveLater ? RTLD_GLOBAL : RTLD_LOCAL));
    if (handle == nullptr) {
        // dlerror may return null, which must not be assigned to a string.
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "the system gave no reason";
        return std::nullopt;
    }
    return DynamicLibrary(handle);
}

std::optional<DynamicLibrary> DynamicLibrary::Loaded(const std::string& name) {
    // RTLD_NOLOAD keeps this a query: a library that is not yet loaded gives null instead of being
    // loaded.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return std::nullopt;
    }
    return DynamicLibrary(handle);
}

Symbol DynamicLibrary::Find(const char* name) const {
    return reinterpret_cast<Symbol>(dlsym(handle_, name));
}

std::string PathOfSymbol(Symbol symbol) {
    Dl_info info{};
    if (symbol == nullptr || dladdr(reinterpret_cast<void*>(symbol), &info) == 0 ||
        info.dli_fname == nullptr) {
        return "";
    }
    char real[PATH_MAX];
    // If the path cannot be resolved, the loader's own name for the file is still returned.
    if (realpath(info.dli_fname, real) == nullptr) {
        return info.dli_fname;
    }
    return real;
}

// Links are followed first, so libx.so pointing to libx.so.1.0.0 gives "1.0.0".
std::string LibraryFileVersion(const std::string& path) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
        return "";
    }
    const std::string file = real;
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const std::size_t suffix = name.find(".so.");
    if (suffix == std::string::npos) {
        return "";
    }
    const std::string version = name.substr(suffix + 4);
    // Numbers and the dots between them, nothing else.
    bool digit = false;
    // `digit` tells whether the last character was a digit, so "1..0", ".1" and "1." all give an
    // empty version.
    for (const char c : version) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '.' || !digit) {
            return "";
        } else {
            digit = false;
        }
    }
    return digit ? version : "";
}

}  // namespace koltra2::system
