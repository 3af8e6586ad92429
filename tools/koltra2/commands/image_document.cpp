/*
 * Copies a decoded image report field by field into a JSON document that the caller has already
 * begun, and holds the option term for the raw listing. Instructions and pose blocks become arrays
 * in report order, followed by the problems. Node numbers are written only when the caller says
 * they are known. Other values that may be absent are written as null, so those keys are present
 * in every entry.
 */
#include "image_document.h"

namespace koltra2::cli {

const Term& RawOption() {
    static const Term term = {.name = "--raw",
                              .help =
                                  "each pose block as rows of its words, eight bytes\n"
                                  "a row, rather than as axis values and flag bits"};
    return term;
}

void AddImage(Json& document, const motion::ImageReport& report, bool nodesKnown) {
    document["streamLength"] = report.streamLength;
    Json instructions = Json::array();
    for (const motion::ImageInstruction& instruction : report.instructions) {
        Json entry = {{"offset", instruction.offset},
                      {"bytes", HexBytes(instruction.bytes)},
                      {"kind", instruction.kind}};
        Json operands = Json::object();
        for (const motion::Operand& operand : instruction.operands) {
            // Keyed by name, so two operands of one instruction with the same name would leave
            // only the later value.
            operands[operand.name] = operand.value;
        }
        entry["operands"] = operands;
        if (instruction.hasTarget) {
            Json target = {{"relative", instruction.relativeTarget},
                           {"offset", instruction.targetOffset}};
            // The key is left out, not set to null or an empty list: an empty list would say that
            // no node matches, which isn't known here.
            if (nodesKnown) {
                target["nodes"] = instruction.targetNodes;
            }
            entry["target"] = target;
        } else {
            entry["target"] = nullptr;
        }
        entry["finalEndMark"] = instruction.finalEndMark;
        if (nodesKnown) {
            entry["nodes"] = instruction.nodes;
        }
        instructions.push_back(entry);
    }
    document["instructions"] = instructions;
    Json blocks = Json::array();
    for (const motion::ImagePoseBlock& block : report.blocks) {
        Json entry = {{"offset", block.offset},
                      {"wordCount", block.wordCount},
                      {"poseEntryOffset",
                       block.poseEntryOffset >= 0 ? Json(block.poseEntryOffset) : Json(nullptr)}};
        if (nodesKnown) {
            entry["nodes"] = block.nodes;
        }
        entry["enabledAxes"] = block.enabledAxes >= 0 ? Json(block.enabledAxes) : Json(nullptr);
        Json axes = Json::array();
        for (const int axis : block.shownAxes) {
            // The shown axes are a selection from axisValues, which is also written whole below.
            // With shownAxes {2}, "axes" has the one entry for axis 2 with the value at index 2.
            // An axis outside the values makes at() throw.
            axes.push_back({{"axis", axis}, {"value", block.axisValues.at(axis)}});
        }
        entry["axes"] = axes;
        entry["axisValues"] = block.axisValues;
        // A separate hasFlags is needed because flags of 0 are a real reading and must not turn
        // into null.
        entry["flags"] = block.hasFlags ? Json(block.flags) : Json(nullptr);
        blocks.push_back(entry);
    }
    document["poseBlocks"] = blocks;
    document["problems"] = report.problems;
}

}  // namespace koltra2::cli
