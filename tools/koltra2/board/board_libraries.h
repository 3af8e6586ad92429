// The board library and the SDK, loaded as a host loads them: the board
// library the run was asked for first, then the SDK, whose need for a board
// library that one meets, and the SDK's eight calls found by name. The
// simulated board's back door is looked up in the board library by name
// too, so that the tool drives a board's own library, which has none.
#ifndef KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARIES_H
#define KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARIES_H

#include <optional>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "zqsim.h"

namespace koltra2::cli {

// Which board library a run drives.
struct BoardChoice {
    enum class Kind {
        Simulated,  // the simulated board shipped with the SDK
        System,     // what the system's loader finds for the SDK, never the simulated board
        File,       // the board library at `path`
    };
    Kind kind = Kind::Simulated;
    std::string path;    // for File
    std::string origin;  // how it was chosen, for messages: "--board real", "KOLTRA2_BOARD"
};

// The eight calls, with the SDK's own types.
struct SdkCalls {
    decltype(&KOLTRA2_LoadMotion) loadMotion = nullptr;
    decltype(&KOLTRA2_PlayMotion) playMotion = nullptr;
    decltype(&KOLTRA2_StopMotion) stopMotion = nullptr;
    decltype(&KOLTRA2_CancelMotion) cancelMotion = nullptr;
    decltype(&KOLTRA2_GetStatus) getStatus = nullptr;
    decltype(&KOLTRA2_GetValue) getValue = nullptr;
    decltype(&KOLTRA2_SetValue) setValue = nullptr;
    decltype(&KOLTRA2_ServoPower) servoPower = nullptr;
};

// The simulated board's back door; each call null where the board library
// lacks it.
struct BackDoor {
    decltype(&zqsimReset) reset = nullptr;
    decltype(&zqsimReadBoard) readBoard = nullptr;
    decltype(&zqsimFailAllOpens) failAllOpens = nullptr;
    decltype(&zqsimFailOpen) failOpen = nullptr;
    decltype(&zqsimFailWriteExec) failWriteExec = nullptr;
    decltype(&zqsimSetReplyAfter) setReplyAfter = nullptr;
    decltype(&zqsimSetEventSink) setEventSink = nullptr;
    decltype(&zqsimSetTraceSink) setTraceSink = nullptr;
    decltype(&zqsimTraceNote) traceNote = nullptr;
    decltype(&zqsimSetMotionDuration) setMotionDuration = nullptr;
    decltype(&zqsimSetStrict) setStrict = nullptr;
    decltype(&zqsimViolations) violations = nullptr;

    std::vector<std::string> found;  // the names of the calls above that the library has
    bool Has(const std::string& name) const;
};

// What a run drives, loaded.
struct BoardLibraries {
    SdkCalls sdk;
    BackDoor backDoor;
    bool simulated = false;  // the board library has the simulated board's back door
    std::string boardPath;   // the real path of the board library the SDK calls
    std::string sdkPath;     // the real path of the SDK
    std::string sdkVersion;  // as the SDK's file carries it; empty when it carries none
};

// Loads the chosen board library and the SDK. Nothing, and the reason in
// `failure`, when either cannot be loaded; when the chosen file cannot serve
// the SDK (no shared library, another architecture than the SDK's, the board
// library's exports missing, not known to the loader by the name the SDK
// asks for), which is told before the SDK is loaded; when the SDK would call
// another board library than the one chosen; or when the system finds the
// simulated board for a run that asked for a board's own.
std::optional<BoardLibraries> LoadBoardLibraries(const BoardChoice& choice, std::string& failure);

// "board: simulated (PATH)" or "board: zqlib (PATH)": the line that names
// what a run drives.
std::string BoardLine(const BoardLibraries& libraries);

}  // namespace koltra2::cli

#endif  // KOLTRA2_TOOLS_KOLTRA2_BOARD_LIBRARIES_H
