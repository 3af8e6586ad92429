/*
 * Resolves listening addresses and paths, gives random bytes, tells whether a process runs, and
 * turns console events into an interruption a thread can wait for. HoldInterruptions makes the
 * event and installs the handler, so it comes before WaitForInterrupt and InterruptSelf. The
 * handler, on a thread of its own, and InterruptSelf store the kind and then set the event;
 * WaitForInterrupt wakes on the event and reads the kind.
 */
#define WIN32_LEAN_AND_MEAN
// Winsock's headers before windows.h, which would bring the old ones.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "system/serve_platform.h"

namespace koltra2::system {

namespace {

// Null until HoldInterruptions makes it.
HANDLE interrupted = nullptr;
std::atomic<DWORD> interruption{CTRL_C_EVENT};

BOOL WINAPI TakeInterruption(DWORD event) {
    // Other events, such as a logoff, go on to the next handler. TRUE for these three keeps the
    // system's own handler from ending the process at once.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Stored before the event is set, so that the thread it wakes reads this kind and not an
    // earlier one.
    interruption = event;
    SetEvent(interrupted);
    // A console that closes ends the process once this returns: give the
    // server the moment it needs to stop.
    if (event == CTRL_CLOSE_EVENT) {
        Sleep(2000);
    }
    return TRUE;
}

}  // namespace

bool ResolveListeningAddress(const std::string& address, int port, ListeningAddress& out,
                             std::string& failure) {
    // Winsock counts its users: the server's library starts it too.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        failure = "Windows Sockets do not start";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0 || found == nullptr) {
        failure = "the system knows no such address (error " + std::to_string(error) + ")";
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
    // Copied before freeaddrinfo gives the memory back. Only the first address found is used.
    out.bytes.assign(bytes, bytes + found->ai_addrlen);
    out.ipv6 = found->ai_family == AF_INET6;
    char numeric[NI_MAXHOST] = {};
    out.numeric = getnameinfo(found->ai_addr, static_cast<socklen_t>(found->ai_addrlen), numeric,
                              sizeof numeric, nullptr, 0, NI_NUMERICHOST) == 0
                      ? numeric
                      : address;
    freeaddrinfo(found);
    return true;
}

void ShutDownSocket(std::intptr_t socket) {
    shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

bool RandomBytes(unsigned char* out, std::size_t count) {
    // With this flag no algorithm handle is needed, hence the null. A status of 0 is success.
    return BCryptGenRandom(nullptr, out, static_cast<ULONG>(count),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

void HoldInterruptions() {
    // Each interruption wakes one wait: a second one is told too.
    interrupted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(TakeInterruption, TRUE);
}

std::optional<std::string> WaitForInterrupt(std::chrono::milliseconds most) {
    // INFINITE, 4294967295, would wait without end, so longer waits are cut to one millisecond
    // less, about 49 days.
    const auto wait = static_cast<DWORD>(std::min<long long>(most.count(), INFINITE - 1));
    if (WaitForSingleObject(interrupted, wait) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    switch (interruption.load()) {
        case CTRL_BREAK_EVENT:
            return "Ctrl-Break";
        case CTRL_CLOSE_EVENT:
            return "the console closing";
        default:
            return "Ctrl-C";
    }
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    // No access asked: the handle serves to ask its final path alone, and
    // opens folders too.
    const HANDLE file = CreateFileW(std::filesystem::absolute(path, error).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (error) {
        return {};
    }
    if (file == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return {};
    }
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        // On success the length leaves out the closing null; when the buffer is too small, it is
        // the size needed with it. A path of 300 characters first returns 301, the buffer grows to
        // 302, and the second call returns 300, which fits.
        const DWORD length =
            GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            error.assign(static_cast<int>(GetLastError()), std::system_category());
            CloseHandle(file);
            return {};
        }
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length + 1);
    }
    CloseHandle(file);
    // "\\?\C:\motions" and "\\?\UNC\server\share": the names the rest
    // of the system gives.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    return std::filesystem::path(final);
}

bool OtherProcessRuns(std::uint64_t process) {
    // Process numbers have 32 bits here: without the upper bound, the cast below would turn
    // 4294967300 into 4 and ask about another process.
    if (process == 0 || process > 0xFFFFFFFFu || process == GetCurrentProcessId()) {
        return false;
    }
    const HANDLE running = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(process));
    if (running == nullptr) {
        // Refused: it runs, as someone who keeps it from this one.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A process that has ended can still be opened while someone holds a handle to it. Its handle
    // is signaled from its end on, and a wait of zero asks without delay.
    const bool ended = WaitForSingleObject(running, 0) == WAIT_OBJECT_0;
    CloseHandle(running);
    return !ended;
}

// The waiting thread gets "Ctrl-C", as if the person had pressed it.
void InterruptSelf() {
    interruption = CTRL_C_EVENT;
    SetEvent(interrupted);
}

}  // namespace koltra2::system
