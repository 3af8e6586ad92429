#include "motion_document.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "motion.h"
#include "motion_folder.h"
#include "motion_model.h"
#include "page_parts.h"

namespace koltra2::serve {

namespace {

using cli::Json;

Json FindingOnNode(const std::string& shown, const tools::Diagnostic& finding, int node) {
    Json json = cli::FindingJson(shown, finding);
    json["node"] = node >= 0 ? Json(node) : Json(nullptr);
    return json;
}

}  // namespace

std::string FileRevision(const std::filesystem::path& path) {
    // The stamp a save compares, taken of the file by the same name.
    const tools::FileStamp stamp = tools::StampFile(cli::Utf8ToUtf16(Utf8FromPath(path)));
    return stamp.known ? tools::DigestText(stamp) : "";
}

Json MotionDocument(const std::string& shown, const std::filesystem::path& path) {
    const tools::MotionModel model = tools::BuildMotionModel(cli::Utf8ToUtf16(shown));
    Json result = cli::ResultJson(model.result);
    result["meaning"] = KOLTRA2_ResultMeaning(model.result);
    // In line order, as the page of 'koltra2 show' lists them.
    std::vector<std::pair<const tools::Diagnostic*, int>> placed;
    for (const tools::Diagnostic& finding : model.fileFindings) {
        placed.emplace_back(&finding, -1);
    }
    for (const tools::ModelNode& node : model.nodes) {
        for (const tools::Diagnostic& finding : node.findings) {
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
    const tools::MotionRead read = tools::ReadMotion(cli::Utf8ToUtf16(shown), shown);
    const bool readWhole = read.result == KOLTRA2_OK && read.motion.stamp.known;
    Json edited = nullptr;
    if (readWhole) {
        // A name that holds half of a UTF-16 pair has no JSON text: the
        // motion is drawn, and not edited.
        edited = Json::parse(tools::MotionToJson(read.motion), nullptr, false);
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
        {"graph", model.nodes.empty() ? Json(nullptr) : Json(tools::render::GraphSvg(model))},
        {"timeline", tools::render::TimelineSection(model)},
        {"revision", readWhole ? tools::DigestText(read.motion.stamp) : FileRevision(path)},
        {"model", edited},
    };
}

}  // namespace koltra2::serve
