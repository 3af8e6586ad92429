#include "board_libraries.h"

#include <iterator>
#include <utility>
#include <vector>

#include "library_file.h"
#include "system/dynamic_library.h"
#include "system/system.h"

namespace koltra2::cli {

namespace {

using system::DynamicLibrary;
using system::Symbol;

// Set by the build: the file names, the way from the tool's folder to the
// SDK and to the simulated board, which the build tree lays out as the
// installed tree does, and the package that holds the simulated board
// (empty where there is none).
constexpr const char* SDK_FILE_NAME = KOLTRA2_SDK_FILE_NAME;
constexpr const char* BOARD_FILE_NAME = KOLTRA2_BOARD_FILE_NAME;
constexpr const char* TOOL_TO_SDK_DIR = KOLTRA2_TOOL_TO_SDK_DIR;
constexpr const char* TOOL_TO_SIM_DIR = KOLTRA2_TOOL_TO_SIM_DIR;
constexpr const char* SIM_PACKAGE = KOLTRA2_SIM_PACKAGE;

// The file beside the tool's folder, as the installed tree has it; empty
// when it is not there, with the place looked at in `lookedAt`.
std::string FindShipped(const char* toolToDir, const char* fileName, std::string& lookedAt) {
    const std::string folder = system::ProgramFolder();
    if (folder.empty()) {
        lookedAt = "the tool's own folder, which the system does not tell";
        return "";
    }
    const std::string candidate = system::JoinPath(system::JoinPath(folder, toolToDir), fileName);
    if (system::IsRegularFile(candidate)) {
        return candidate;
    }
    lookedAt = candidate;
    return "";
}

// What to do when the simulated board is not installed: install the package
// that holds it, or drive the board library the system has, when it has
// one that is no simulated board.
std::string WithoutSimulator() {
    std::string advice = SIM_PACKAGE[0] != '\0'
                             ? std::string("install the package ") + SIM_PACKAGE +
                                   ", which holds the simulated board"
                             : std::string("the SDK's release holds it");
    std::string error;
    if (const std::optional<DynamicLibrary> system =
            DynamicLibrary::Open(BOARD_FILE_NAME, false, error);
        system && system->Find("zqOpen") != nullptr && system->Find("zqsimReset") == nullptr) {
        const std::string path = system::PathOfSymbol(system->Find("zqOpen"));
        advice += "; or, to drive the board library the system has (" +
                  (path.empty() ? std::string(BOARD_FILE_NAME) : path) + "), run with --board real";
    }
    return advice;
}

std::string SdkCallMissing(const DynamicLibrary& sdk, SdkCalls& calls) {
    const std::pair<const char*, bool> found[] = {
        {"KOLTRA2_LoadMotion", sdk.Find("KOLTRA2_LoadMotion", calls.loadMotion)},
        {"KOLTRA2_PlayMotion", sdk.Find("KOLTRA2_PlayMotion", calls.playMotion)},
        {"KOLTRA2_StopMotion", sdk.Find("KOLTRA2_StopMotion", calls.stopMotion)},
        {"KOLTRA2_CancelMotion", sdk.Find("KOLTRA2_CancelMotion", calls.cancelMotion)},
        {"KOLTRA2_GetStatus", sdk.Find("KOLTRA2_GetStatus", calls.getStatus)},
        {"KOLTRA2_GetValue", sdk.Find("KOLTRA2_GetValue", calls.getValue)},
        {"KOLTRA2_SetValue", sdk.Find("KOLTRA2_SetValue", calls.setValue)},
        {"KOLTRA2_ServoPower", sdk.Find("KOLTRA2_ServoPower", calls.servoPower)},
    };
    for (const auto& [name, present] : found) {
        if (!present) {
            return name;
        }
    }
    return "";
}

// What a board library exports for the SDK, as the board library's header
// (zqlib.h) declares it: the mirror and the calls.
constexpr const char* BOARD_EXPORTS[] = {
    "zqOpen",      "zqClose",    "zqMemory",   "zqWriteInit", "zqWritePush", "zqWriteEnd",
    "zqWriteExec", "zqReadInit", "zqReadPush", "zqReadEnd",   "zqReadExec",
};

// Why the file at `path` cannot be loaded for the SDK at `sdkPath`, as its
// header tells before the loader tries: it is no library, or one for
// another architecture. Empty when the header says nothing against it (or
// there is no file, which the loader says itself).
std::string HeaderRefusal(const std::string& path, const std::string& sdkPath) {
    using cli::LibraryFile;
    const LibraryFile board = cli::ReadLibraryFile(path);
    if (board.format == LibraryFile::Format::Unreadable) {
        return "";
    }
    if (board.format == LibraryFile::Format::Other) {
        return "is no shared library: it is neither an ELF nor a PE file";
    }
    const LibraryFile sdk = cli::ReadLibraryFile(sdkPath);
    if (sdk.format != LibraryFile::Format::Unreadable && sdk.format != LibraryFile::Format::Other &&
        !cli::SameArchitecture(board, sdk)) {
        return "is built for " + cli::Architecture(board) + ", but the SDK " + sdkPath + " for " +
               cli::Architecture(sdk) +
               ": a board library must be built for the SDK's architecture";
    }
    return "";
}

// Why the loaded board library cannot serve: the board exports it lacks.
std::string MissingExports(const DynamicLibrary& board) {
    std::string missing;
    std::size_t count = 0;
    for (const char* name : BOARD_EXPORTS) {
        if (board.Find(name) == nullptr) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
            ++count;
        }
    }
    if (count == 0) {
        return "";
    }
    return std::string("is no board library: it ") +
           (count == std::size(BOARD_EXPORTS)
                ? "has none of the board library's exports (" + missing + ")"
                : "lacks " + missing);
}

// Why the SDK would not be handed the board library at `path`, loaded but
// not under the name the SDK asks for: on Linux the loader matches a loaded
// library by its soname, on Windows by its file name.
std::string NameRefusal(const std::string& path) {
    const cli::LibraryFile file = cli::ReadLibraryFile(path);
    const std::string wanted = BOARD_FILE_NAME;
    if (file.format == cli::LibraryFile::Format::Pe) {
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        return "is named " + name + ", but the SDK imports " + wanted +
               ": Windows hands the SDK a loaded library of that name only, and would look for "
               "another " +
               wanted + "; name the file " + wanted;
    }
    const std::string soname =
        file.hasSoname ? "has the soname " + file.soname : std::string("has no soname");
    return soname + ", but the SDK asks for " + wanted +
           ": the loader hands the SDK a loaded library of that soname only, and would look for "
           "another " +
           wanted + "; a board library for the SDK is linked with -Wl,-soname," + wanted;
}

BackDoor FindBackDoor(const DynamicLibrary& board) {
    BackDoor door;
    auto find = [&](const char* name, auto& call) {
        if (board.Find(name, call)) {
            door.found.emplace_back(name);
        }
    };
    find("zqsimReset", door.reset);
    find("zqsimReadBoard", door.readBoard);
    find("zqsimFailAllOpens", door.failAllOpens);
    find("zqsimFailOpen", door.failOpen);
    find("zqsimFailWriteExec", door.failWriteExec);
    find("zqsimSetReplyAfter", door.setReplyAfter);
    find("zqsimSetEventSink", door.setEventSink);
    find("zqsimSetTraceSink", door.setTraceSink);
    find("zqsimTraceNote", door.traceNote);
    find("zqsimSetMotionDuration", door.setMotionDuration);
    find("zqsimSetStrict", door.setStrict);
    find("zqsimViolations", door.violations);
    return door;
}

}  // namespace

bool BackDoor::Has(const std::string& name) const {
    for (const std::string& call : found) {
        if (call == name) {
            return true;
        }
    }
    return false;
}

std::optional<BoardLibraries> LoadBoardLibraries(const BoardChoice& choice, std::string& failure) {
    std::string lookedAt;
    const std::string sdkPath = FindShipped(TOOL_TO_SDK_DIR, SDK_FILE_NAME, lookedAt);
    if (sdkPath.empty()) {
        failure = "cannot find the SDK's library " + std::string(SDK_FILE_NAME) + " (looked at " +
                  lookedAt + ")";
        return std::nullopt;
    }

    // The board library goes first, so that the SDK's need for one is met
    // by it; for a board's own found by the system, the SDK's loading finds it.
    std::string chosenPath;
    if (choice.kind == BoardChoice::Kind::Simulated) {
        lookedAt.clear();
        chosenPath = FindShipped(TOOL_TO_SIM_DIR, BOARD_FILE_NAME, lookedAt);
        if (chosenPath.empty()) {
            failure = "cannot find the simulated board's " + std::string(BOARD_FILE_NAME) +
                      " (looked at " + lookedAt + "): " + WithoutSimulator();
            return std::nullopt;
        }
    } else if (choice.kind == BoardChoice::Kind::File) {
        chosenPath = system::AbsolutePath(choice.path);
    }
    std::optional<DynamicLibrary> chosen;
    std::string error;
    if (!chosenPath.empty()) {
        const std::string chosenName =
            "the board library " + chosenPath + " (" + choice.origin + ") ";
        if (const std::string refusal = HeaderRefusal(chosenPath, sdkPath); !refusal.empty()) {
            failure = chosenName + refusal;
            return std::nullopt;
        }
        chosen = DynamicLibrary::Open(chosenPath, true, error);
        if (!chosen) {
            failure = "cannot load the board library " + chosenPath + " (" + choice.origin +
                      "): " + error;
            return std::nullopt;
        }
        if (const std::string missing = MissingExports(*chosen); !missing.empty()) {
            failure = chosenName + missing;
            return std::nullopt;
        }
        // The SDK's need for a board library is met by the loaded library
        // that answers to its name, which must be the chosen one.
        const std::optional<DynamicLibrary> served = DynamicLibrary::Loaded(BOARD_FILE_NAME);
        if (!served || served->Find("zqOpen") != chosen->Find("zqOpen")) {
            failure = chosenName + NameRefusal(chosenPath);
            return std::nullopt;
        }
    }
    const std::optional<DynamicLibrary> sdk = DynamicLibrary::Open(sdkPath, false, error);
    if (!sdk) {
        // A board's own library is the system's to find: its absence is the
        // likely reason, which some systems do not name.
        const std::string finding =
            choice.kind == BoardChoice::Kind::System
                ? " (" + choice.origin + ": with the " + BOARD_FILE_NAME + " the system finds)"
                : "";
        failure = "cannot load the SDK " + sdkPath + finding + ": " + error;
        return std::nullopt;
    }

    BoardLibraries libraries;
    if (const std::string missing = SdkCallMissing(*sdk, libraries.sdk); !missing.empty()) {
        failure = "the SDK " + sdkPath + " lacks " + missing;
        return std::nullopt;
    }
    libraries.sdkPath = system::PathOfSymbol(reinterpret_cast<Symbol>(libraries.sdk.loadMotion));
    if (libraries.sdkPath.empty()) {
        libraries.sdkPath = sdkPath;
    }
    libraries.sdkVersion = system::LibraryFileVersion(libraries.sdkPath);

    // The board library the SDK calls is the one loaded under the name the
    // SDK asks for.
    const std::optional<DynamicLibrary> board = DynamicLibrary::Loaded(BOARD_FILE_NAME);
    const Symbol open = board ? board->Find("zqOpen") : nullptr;
    if (open == nullptr) {
        failure = "the SDK " + sdkPath + " loaded no board library named " + BOARD_FILE_NAME;
        return std::nullopt;
    }
    libraries.boardPath = system::PathOfSymbol(open);
    if (chosen && chosen->Find("zqOpen") != open) {
        failure = "the SDK calls the board library " + libraries.boardPath + ", not " + chosenPath +
                  " (" + choice.origin + "): a board library for the SDK is named " +
                  BOARD_FILE_NAME;
        return std::nullopt;
    }
    libraries.backDoor = FindBackDoor(*board);
    libraries.simulated = libraries.backDoor.reset != nullptr;
    if (choice.kind == BoardChoice::Kind::System && libraries.simulated) {
        failure = choice.origin +
                  ": the board library the system finds for the SDK is the "
                  "simulated board (" +
                  libraries.boardPath + "); put the board's own " + BOARD_FILE_NAME +
                  " where the system looks first, or name it with --zqlib PATH";
        return std::nullopt;
    }
    return libraries;
}

std::string BoardLine(const BoardLibraries& libraries) {
    return std::string("board: ") + (libraries.simulated ? "simulated" : "zqlib") + " (" +
           libraries.boardPath + ")";
}

}  // namespace koltra2::cli
