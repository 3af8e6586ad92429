/*
 * Loads DLLs or finds those already loaded, looks up their symbols, and tells which file a symbol
 * came from and what version a file carries. UTF-8 names and paths become wide strings before they
 * reach Windows.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <vector>

#include "system/dynamic_library.h"
#include "system_win32.h"

namespace koltra2::system {

std::optional<DynamicLibrary> DynamicLibrary::Open(const std::string& path, bool serveLater,
                                                   std::string& error) {
    // Windows hands a loaded DLL to every later import of its name whatever
    // the way it was loaded, so `serveLater` needs nothing more here.
    (void)serveLater;
    const HMODULE module = LoadLibraryW(ToWide(NativePath(path)).c_str());
    if (module == nullptr) {
        error = LastErrorText();
        return std::nullopt;
    }
    return DynamicLibrary(reinterpret_cast<void*>(module));
}

// Only looks: a library not yet in the process gives nullopt and is not loaded. Unlike
// LoadLibraryW, this call does not add to the module's reference count.
std::optional<DynamicLibrary> DynamicLibrary::Loaded(const std::string& name) {
    const HMODULE module = GetModuleHandleW(ToWide(name).c_str());
    if (module == nullptr) {
        return std::nullopt;
    }
    return DynamicLibrary(reinterpret_cast<void*>(module));
}

// Null when the library exports no such name.
Symbol DynamicLibrary::Find(const char* name) const {
    return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string PathOfSymbol(Symbol symbol) {
    HMODULE module = nullptr;
    // The symbol is passed as an address inside the module, not as a name. The reference count
    // stays as it was, so nothing has to be freed.
    if (symbol == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 reinterpret_cast<LPCWSTR>(symbol), &module)) {
        return "";
    }
    return ModulePath(module);
}

std::string LibraryFileVersion(const std::string& path) {
    const std::wstring file = ToWide(NativePath(path));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        return "";
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
        return "";
    }
    // Will point into `data`, which must outlive it.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        info == nullptr || length < sizeof *info) {
        return "";
    }
    char version[48];
    // The high and low halves of each word are separate parts: 0x00010012 and 0x00030004 give
    // "1.18.3", the fourth part left out.
    std::snprintf(version, sizeof version, "%u.%u.%u",
                  static_cast<unsigned>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(HIWORD(info->dwFileVersionLS)));
    return version;
}

}  // namespace koltra2::system
