#include "motion_document.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "motion.h"
#include "motion_folder.h"
#include "page_parts.h"
#include "view/motion_view.h"

namespace koltra2::serve {

namespace {

using cli::Json;

Json FindingOnNode(const std::string& shown, const motion::Diagnostic& finding, int node) {
    Json json = cli::FindingJson(shown, finding);
    json["node"] = node >= 0 ? Json(node) : Json(nullptr);
    return json;
}

}  // namespace

std::string FileRevision(const std::filesystem::path& path) {
    // The stamp a save compares, taken of the file by the same name.
    const motion::FileStamp stamp = motion::StampFile(cli::Utf8ToUtf16(Utf8FromPath(path)));
    return stamp.known ? motion::DigestText(stamp) : "";
}

Json MotionDocument(const std::string& shown, const std::filesystem::path& path) {
    const motion::MotionModel model = motion::BuildMotionModel(cli::Utf8ToUtf16(shown));
    Json result = cli::ResultJson(model.result);
    result["meaning"] = KOLTRA2_ResultMeaning(model.result);
    // In line order, as the page of 'koltra2 show' lists them.
    std::vector<std::pair<const motion::Diagnostic*, int>> placed;
    for (const motion::Diagnostic& finding : model.fileFindings) {
        placed.emplace_back(&finding, -1);
    }
    for (const motion::ModelNode& node : model.nodes) {
        for (const motion::Diagnostic& finding : node.findings) {
            placed.emplace_back(&finding, node.position);
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    Json findings = Json::array();
    for (const auto& [finding, node] : placed) {
        findings.push_back(FindingOnNode(shown, *finding, node));
    }
    const bool loads = model.result == KOLTRA2_OK;
    // The model the editor edits, and the revision of the very bytes it was
    // read from: a save is held to them.
    const motion::MotionRead read = motion::ReadMotion(cli::Utf8ToUtf16(shown), shown);
    const bool readWhole = read.result == KOLTRA2_OK && read.motion.stamp.known;
    Json edited = nullptr;
    if (readWhole) {
        // A name that holds half of a UTF-16 pair has no JSON text: the
        // motion is drawn, and not edited.
        edited = Json::parse(motion::MotionToJson(read.motion), nullptr, false);
        if (edited.is_discarded()) {
            edited = nullptr;
        }
    }
    return {
        {"file", shown},
        {"result", result},
        {"reason", loads ? Json(nullptr) : Json(model.reason)},
        {"verdict",
         cli::ResultName(model.result) +
             (loads ? ": the library loads it" : ": the library refuses it: " + model.reason)},
        {"format", cli::FormatJson(model.format)},
        {"encoding", model.utf16 ? "UTF-16LE" : "8-bit text"},
        {"summary",
         {{"nodes", model.nodes.size()},
          {"enabledAxes", model.enabledAxes},
          {"imageLength", model.imageLength},
          {"transfers", model.transfers},
          {"pauseFloorMs", model.pauseFloorMs}}},
        {"findings", findings},
        {"graph", model.nodes.empty() ? Json(nullptr) : Json(render::GraphSvg(model))},
        {"timeline", render::TimelineSection(model)},
        {"revision", readWhole ? motion::DigestText(read.motion.stamp) : FileRevision(path)},
        {"model", edited},
    };
}

}  // namespace koltra2::serve
