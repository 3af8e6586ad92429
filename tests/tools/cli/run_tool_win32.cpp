// Starts the tool with Windows calls: CreateProcessW with a UTF-16 command
// line and environment, the output in temporary files that go away when
// closed, stdin from NUL or from such a file with the setup's input, in the
// source tree's root. The tool writes its text through the C runtime
// in text mode, which puts CR before every LF; the runner hands back the text as the tool meant it,
// with LF alone, as on Linux.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace koltra2::clitest {

namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

// One argument as the C runtime splits a command line: in quotes, with the
// backslashes before a quote doubled and the quote escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += unit;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

HANDLE TempFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"k2c", 0, name) == 0) {
        throw std::runtime_error("no temporary file");
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("no temporary file");
    }
    return file;
}

std::string ReadRaw(HANDLE file) {
    std::string text;
    char buffer[4096];
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

std::string ReadAll(HANDLE file) {
    const std::string text = ReadRaw(file);
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

// The tests' own environment with the setup's variables set or removed, as
// CreateProcessW takes it: NAME=VALUE strings, each ending in a zero unit,
// and a zero unit after the last.
std::wstring Environment(const ToolSetup& setup) {
    std::vector<std::wstring> variables;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        variables.emplace_back(entry);
    }
    FreeEnvironmentStringsW(inherited);
    for (const auto& [name, value] : setup.environment) {
        const std::wstring prefix = Widen(name) + L"=";
        std::erase_if(variables, [&](const std::wstring& variable) {
            return CompareStringOrdinal(variable.c_str(), static_cast<int>(prefix.size()),
                                        prefix.c_str(), static_cast<int>(prefix.size()),
                                        TRUE) == CSTR_EQUAL;
        });
        if (value) {
            variables.push_back(prefix + Widen(*value));
        }
    }
    std::wstring block;
    for (const std::wstring& variable : variables) {
        block += variable;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

}  // namespace

ToolSetup SystemFindsVendorBoard() {
    // Windows looks for a DLL's imports in the program's folder first: a
    // copy of the tool there finds the SDK beside it, and the SDK finds the
    // vendor's zqlib.dll. The tool's own import, the control center's HTTP
    // library, goes with it.
    static const std::string folder = [] {
        const std::filesystem::path dir = TempDir();
        for (const std::string& file :
             {std::string(KOLTRA2_TOOL), std::string(KOLTRA2_TOOL_HTTP_LIBRARY),
              std::string(KOLTRA2_SDK_LIBRARY), VendorBoardLibrary()}) {
            const std::filesystem::path from(file);
            std::filesystem::copy_file(from, dir / from.filename());
        }
        return dir.string();
    }();
    ToolSetup setup;
    setup.program =
        (std::filesystem::path(folder) / std::filesystem::path(KOLTRA2_TOOL).filename()).string();
    setup.systemBoardLibrary =
        (std::filesystem::path(folder) / std::filesystem::path(VendorBoardLibrary()).filename())
            .string();
    return setup;
}

ToolRun StartTool(const ToolSetup& setup, const std::vector<std::string>& args, bool merged,
                  int seconds) {
    const HANDLE out = TempFile();
    const HANDLE err = merged ? out : TempFile();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE in = INVALID_HANDLE_VALUE;
    if (setup.input) {
        in = TempFile();
        const std::string& input = *setup.input;
        DWORD wrote = 0;
        if (!WriteFile(in, input.data(), static_cast<DWORD>(input.size()), &wrote, nullptr) ||
            wrote != input.size()) {
            throw std::runtime_error("cannot write the tool's input");
        }
        SetFilePointer(in, 0, nullptr, FILE_BEGIN);
    } else {
        in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                         OPEN_EXISTING, 0, nullptr);
    }

    std::wstring line;
    AppendArgument(line, Widen(setup.program));
    for (const std::string& arg : args) {
        line += L' ';
        AppendArgument(line, Widen(arg));
    }
    const std::wstring folder = Widen(setup.folder.empty() ? KOLTRA2_SOURCE_DIR : setup.folder);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ToolRun run;
    std::wstring environment = Environment(setup);
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), folder.c_str(), &startup, &process)) {
        const DWORD wait = seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : INFINITE;
        if (WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            run.timedOut = true;
        }
        DWORD code = 0;
        // An exception code in place of an exit status: the tool did not
        // end by itself.
        if (!run.timedOut && GetExitCodeProcess(process.hProcess, &code) && code < 0xC0000000u) {
            run.status = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    run.out = ReadAll(out);
    run.outBytes = ReadRaw(out);
    run.err = merged ? std::string() : ReadAll(err);
    CloseHandle(in);
    CloseHandle(out);
    if (!merged) {
        CloseHandle(err);
    }
    return run;
}

}  // namespace koltra2::clitest
