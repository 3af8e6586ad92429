#include "motion_document.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "board/reports.h"
#include "motion.h"
#include "motion_folder.h"
#include "page_parts.h"
#include "utf.h"
#include "view/motion_view.h"

namespace koltra2::serve {

namespace {

using cli::Json;

Json FindingOnNode(const std::string& shown, const motion::Finding& finding, int node) {
    Json json = cli::FindingJson(shown, finding);
    json["node"] = node >= 0 ? Json(node) : Json(nullptr);
    return json;
}

}  // namespace

std::string FileRevision(const std::filesystem::path& path) {
    // The stamp a save compares, taken of the file by the same name.
    const motion::FileStamp stamp = motion::StampFile(util::Utf8ToUtf16(Utf8FromPath(path)));
    return stamp.known ? motion::DigestText(stamp) : "";
}

Json MotionDocument(const std::string& shown, const std::filesystem::path& path) {
    const motion::MotionView view = motion::BuildMotionView(util::Utf8ToUtf16(shown));
    const motion::Motion& model = view.motion;
    const motion::Verdict& verdict = model.verdict;
    Json result = cli::ResultJson(verdict.result);
    result["meaning"] = KOLTRA2_ResultMeaning(verdict.result);
    // In line order, as the page of 'koltra2 show' lists them.
    std::vector<std::pair<const motion::Finding*, int>> placed;
    for (const std::size_t k : view.fileFindings) {
        placed.emplace_back(&model.findings[k], -1);
    }
    for (std::size_t position = 0; position < view.nodeFindings.size(); ++position) {
        for (const std::size_t k : view.nodeFindings[position]) {
            placed.emplace_back(&model.findings[k], static_cast<int>(position));
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    Json findings = Json::array();
    for (const auto& [finding, node] : placed) {
        findings.push_back(FindingOnNode(shown, *finding, node));
    }
    const bool loads = verdict.result == KOLTRA2_OK;
    // The model the editor edits, and the revision of the very bytes it was
    // read from: a save is held to them.
    const motion::MotionRead read = motion::ReadMotion(util::Utf8ToUtf16(shown), shown);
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
        {"reason", loads ? Json(nullptr) : Json(verdict.reason)},
        {"verdict",
         cli::ResultName(verdict.result) +
             (loads ? ": the library loads it" : ": the library refuses it: " + verdict.reason)},
        {"format", cli::FormatJson(model.format)},
        {"encoding", model.encoding == motion::TextEncoding::Utf16 ? "UTF-16LE" : "8-bit text"},
        {"summary",
         {{"nodes", model.nodes.size()},
          {"enabledAxes", model.enabledAxes},
          {"imageLength", verdict.imageLength},
          {"transfers", verdict.transfers},
          {"pauseFloorMs", motion::PauseFloorMs(model)}}},
        {"findings", findings},
        {"graph", model.nodes.empty() ? Json(nullptr) : Json(render::GraphSvg(view))},
        {"timeline", render::TimelineSection(view)},
        {"revision", readWhole ? motion::DigestText(read.motion.stamp) : FileRevision(path)},
        {"model", edited},
    };
}

}  // namespace koltra2::serve
