// The model of a motion for display: the library's own node list, read from
// the file as a load reads it, with the lines each node came from so that
// the checker's findings land on their nodes.
#include "motion_model.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "KOLTRA2_SDK.h"
#include "compile/motion_file_compile.h"
#include "compile/motion_image.h"
#include "findings.h"
#include "line_reader.h"
#include "link/register_map.h"
#include "motionfile/line_fields.h"
#include "motionfile/motion_file.h"
#include "motionfile/parsers.h"
#include "raw_view.h"
#include "utf.h"

namespace koltra2::tools {

namespace {

using motionfile::MotionNode;
using motionfile::NodeKind;
using motionfile::TextUnit;

// What a reading of the file beside the parser's tells about its lines:
// the line that makes each of the file's nodes, the node each line acts on,
// and the file's start node. It stops where the parser stops.
struct FileScan {
    bool utf16 = false;
    std::vector<std::int64_t> nodeLines;     // by the node's place in the file
    std::map<std::int64_t, int> nodeOfLine;  // physical line -> the file's node
    int startNode = -1;                      // the node the first _STARTMOT marks
    int enabledAxes = 0;
    bool stopped = false;
};

int AxisCountField(const TextUnit* line) {
    TextUnit field[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::LineFields fields(line, field);
    return fields.NextNumber();
}

// A pose line stores at least one value, whatever the axis count.
int StoredAxes(int axisCount) {
    return std::max(1, axisCount);
}

// Every keyword of a POSEDEF_V1R4 file but _ENABLE_AXIS, which sets the axis
// count for the lines after it and acts on no node.
bool ActsOnNode(const TextUnit* line) {
    return std::any_of(std::begin(motionfile::V1R4_KEYWORDS), std::end(motionfile::V1R4_KEYWORDS),
                       [&](std::u16string_view keyword) {
                           return keyword != motionfile::KEYWORD_ENABLE_AXIS &&
                                  motionfile::HasKeyword(line, keyword);
                       });
}

void ScanV1R4Line(const offline::ReadLine& read, int& axisCount, FileScan& scan) {
    const TextUnit* line = read.text.c_str();
    if (motionfile::HasKeyword(line, motionfile::KEYWORD_ENABLE_AXIS)) {
        axisCount = motionfile::V1R4AxisCount(AxisCountField(line));
    }
    if (motionfile::HasKeyword(line, motionfile::KEYWORD_MOTION_INFO)) {
        scan.nodeLines.push_back(read.line);
    }
    // Before the first node, the parser takes nothing but the axis count.
    if (scan.nodeLines.empty()) {
        return;
    }
    const int current = static_cast<int>(scan.nodeLines.size()) - 1;
    if (ActsOnNode(line)) {
        scan.nodeOfLine.emplace(read.line, current);
    }
    if (scan.startNode < 0 && motionfile::HasKeyword(line, motionfile::KEYWORD_STARTMOT)) {
        scan.startNode = current;
    }
    if (motionfile::HasKeyword(line, motionfile::KEYWORD_POSE)) {
        scan.enabledAxes = std::max(scan.enabledAxes, StoredAxes(axisCount));
    }
}

void ScanWordNLine(const offline::ReadLine& read, int& axisCount, FileScan& scan) {
    const TextUnit* line = read.text.c_str();
    if (motionfile::HasKeyword(line, motionfile::KEYWORD_ENABLE_AXIS)) {
        axisCount = motionfile::WordNAxisCount(AxisCountField(line));
    }
    if (motionfile::HasKeyword(line, motionfile::KEYWORD_POSE)) {
        scan.nodeOfLine.emplace(read.line, static_cast<int>(scan.nodeLines.size()));
        scan.nodeLines.push_back(read.line);
        scan.enabledAxes = std::max(scan.enabledAxes, StoredAxes(axisCount));
    }
}

FileScan ScanFile(const std::u16string& fileName, compile::MotionFormat format) {
    FileScan scan;
    motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    if (file == nullptr) {
        return scan;
    }
    offline::RawView raw;
    raw.Open(fileName);
    scan.utf16 = raw.IsOpen() && raw.Utf16();
    // The reader's own findings are the checker's business.
    offline::Findings unused;
    offline::LineReader reader(file, raw, unused);
    offline::ReadLine read;
    reader.Next(motionfile::FIRST_LINE_LIMIT, read);
    int axisCount = 0;
    while (format != compile::MotionFormat::None && reader.Next(motionfile::MAX_LINE_UNITS, read)) {
        if (format == compile::MotionFormat::WordN) {
            ScanWordNLine(read, axisCount, scan);
        } else {
            ScanV1R4Line(read, axisCount, scan);
        }
        if (scan.nodeLines.size() > static_cast<std::size_t>(motionfile::MAX_MOTION_NODES)) {
            scan.stopped = true;
            break;
        }
    }
    motionfile::CloseMotionFile(file);
    return scan;
}

// The node list as a load builds it: the format line read, the rest handed
// to the parser of that format. Null for a file of no known format.
struct ParsedList {
    compile::MotionFormat format = compile::MotionFormat::None;
    MotionNode* head = nullptr;
    ParsedList() = default;
    ParsedList(const ParsedList&) = delete;
    ParsedList& operator=(const ParsedList&) = delete;
    ~ParsedList() { motionfile::FreeMotionNodes(head); }
};

void ParseFile(const std::u16string& fileName, ParsedList& list) {
    motionfile::MotionFile file = motionfile::OpenMotionFile(fileName.c_str(), u"r");
    if (file == nullptr) {
        return;
    }
    TextUnit line[motionfile::LINE_BUFFER_UNITS] = {};
    motionfile::ReadMotionLine(line, motionfile::FIRST_LINE_LIMIT, file);
    list.format = compile::FormatOfFirstLine(line);
    MotionNode* last = nullptr;
    MotionNode* other = nullptr;
    int count = 0;
    int zero = 0;
    if (list.format == compile::MotionFormat::WordN) {
        motionfile::ParseMotionFileWordN(&list.head, &last, &other, &count, &zero, file);
    } else if (list.format == compile::MotionFormat::V1R4) {
        motionfile::ParseMotionFileV1R4(&list.head, &last, &other, &count, file);
    }
    motionfile::CloseMotionFile(file);
}

ShownKind Shown(NodeKind kind) {
    switch (kind) {
        case NodeKind::Pose:
            return ShownKind::Pose;
        case NodeKind::Mif:
            return ShownKind::Condition;
        case NodeKind::VarCon:
            return ShownKind::VarCon;
        case NodeKind::VarVar:
            return ShownKind::VarVar;
        case NodeKind::OldLoop:
            return ShownKind::Loop;
        case NodeKind::StartMot:
            return ShownKind::Start;
        case NodeKind::EndMot:
            return ShownKind::End;
    }
    return ShownKind::Pose;
}

std::u16string_view Keyword(ShownKind kind) {
    switch (kind) {
        case ShownKind::Pose:
            return motionfile::KEYWORD_POSE;
        case ShownKind::Condition:
            return motionfile::KEYWORD_MIF;
        case ShownKind::VarCon:
            return motionfile::KEYWORD_VARCON;
        case ShownKind::VarVar:
            return motionfile::KEYWORD_VARVAR;
        case ShownKind::Loop:
            return motionfile::KEYWORD_OLDLOOP;
        case ShownKind::Start:
            return motionfile::KEYWORD_STARTMOT;
        case ShownKind::End:
            return motionfile::KEYWORD_ENDMOT;
    }
    return motionfile::KEYWORD_POSE;
}

// "_POSE" from "_POSE:".
std::string KeywordText(ShownKind kind) {
    std::string text = common::Utf16ToUtf8(Keyword(kind));
    if (!text.empty() && text.back() == ':') {
        text.pop_back();
    }
    return text;
}

std::string Fields(std::initializer_list<long> values) {
    std::string text;
    for (const long value : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text;
}

std::string StepFields(const MotionNode& node) {
    switch (node.kind) {
        case NodeKind::Mif:
            return Fields({node.mifArg1, node.mifArg2, node.mifArg3});
        case NodeKind::VarCon:
            return Fields({node.leftVar, node.operation, node.rightConst});
        case NodeKind::VarVar:
            return Fields({node.leftVar, node.operation, node.rightVar});
        default:
            return "";
    }
}

// Where each of the file's nodes stands in the list: the parser puts a start
// node of its own in front of a file without one, or exchanges the contents
// of the file's start node with those of its first node.
struct Placement {
    bool added = false;
    int moved = -1;  // the file's start node, when its contents went to the head

    int ListPosition(int filePosition) const {
        if (added) {
            return filePosition + 1;
        }
        if (moved > 0 && filePosition == moved) {
            return 0;
        }
        if (moved > 0 && filePosition == 0) {
            return moved;
        }
        return filePosition;
    }
    int FilePosition(int listPosition) const {
        if (added) {
            return listPosition - 1;
        }
        return ListPosition(listPosition);  // an exchange undoes itself
    }
};

void AddNodes(const MotionNode* head, const FileScan& scan, const Placement& placement, int axes,
              MotionModel& model) {
    int position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        ModelNode node;
        node.position = position;
        node.kind = model.format == ImageFormat::WordN ? ShownKind::Pose : Shown(record->kind);
        node.keyword = KeywordText(node.kind);
        node.name = common::Utf16ToUtf8(record->name);
        const int filePosition = placement.FilePosition(position);
        if (placement.added && position == 0) {
            node.origin = NodeOrigin::AddedStart;
        } else if (placement.moved > 0 && position == 0) {
            node.origin = NodeOrigin::MovedToHead;
        } else if (placement.moved > 0 && position == placement.moved) {
            node.origin = NodeOrigin::MovedFromHead;
        }
        if (filePosition >= 0 && static_cast<std::size_t>(filePosition) < scan.nodeLines.size()) {
            node.filePosition = filePosition;
            node.line = scan.nodeLines[static_cast<std::size_t>(filePosition)];
        }
        if (node.kind == ShownKind::Pose) {
            node.poseTime = record->poseTime;
            node.timeByte = compile::TimeByte(record->poseTime, compile::TIME_SCALE);
            node.axisValues.assign(record->axisValues, record->axisValues + axes);
            node.flags = record->flags;
        }
        node.step = StepFields(*record);
        node.nextIndex = record->nextIndex;
        node.jumpIndex = record->jumpIndex;
        model.nodes.push_back(std::move(node));
        ++position;
    }
}

// POSEDEF_V1R4: the compiler follows the resolved pointers. An end node ends
// the motion whatever its next; only a condition and a loop jump.
void AddV1R4Links(const MotionNode* head, MotionModel& model) {
    std::unordered_map<const MotionNode*, int> positions;
    int position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        positions[record] = position++;
    }
    position = 0;
    for (const MotionNode* record = head; record != nullptr; record = record->listNext) {
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (record->kind != NodeKind::EndMot) {
            if (record->next != nullptr) {
                model.links.push_back(
                    {LinkKind::Next, position, positions[record->next], record->nextIndex});
            } else if (record->nextIndex != motionfile::NO_NODE &&
                       node.origin != NodeOrigin::AddedStart) {
                model.links.push_back({LinkKind::Next, position, -1, record->nextIndex});
            }
        }
        if (record->kind == NodeKind::Mif || record->kind == NodeKind::OldLoop) {
            const LinkKind kind =
                record->kind == NodeKind::Mif ? LinkKind::Condition : LinkKind::Loop;
            // Without a jump node the board's target is the stream's first end mark.
            if (record->jump != nullptr) {
                model.links.push_back({kind, position, positions[record->jump], record->jumpIndex});
            } else if (record->jumpIndex != motionfile::NO_NODE) {
                model.links.push_back({kind, position, -1, record->jumpIndex});
            }
        }
        ++position;
    }
}

// POSEDEF_WORD_N: the compiler follows the positions; a next of the node's
// own position + 1 after the last node runs into the final end mark.
void AddWordNLinks(MotionModel& model) {
    const int count = static_cast<int>(model.nodes.size());
    for (const ModelNode& node : model.nodes) {
        const int next = node.nextIndex;
        if (next == node.position + 1 && next == count) {
            // The end of the stream: no node.
        } else if (motionfile::PositionNamesNode(next, count)) {
            model.links.push_back({LinkKind::Next, node.position, next, next});
        } else if (next != motionfile::NO_NODE) {
            model.links.push_back({LinkKind::Next, node.position, -1, next});
        }
        const int jump = node.jumpIndex;
        if (motionfile::PositionNamesNode(jump, count)) {
            model.links.push_back({LinkKind::Loop, node.position, jump, jump});
        } else if (jump != motionfile::NO_NODE) {
            model.links.push_back({LinkKind::Loop, node.position, -1, jump});
        }
    }
}

void MarkReachable(MotionModel& model) {
    if (model.nodes.empty()) {
        return;
    }
    std::vector<int> pending = {0};
    model.nodes[0].reachable = true;
    while (!pending.empty()) {
        const int from = pending.back();
        pending.pop_back();
        for (const ModelLink& link : model.links) {
            if (link.from == from && link.to >= 0 &&
                !model.nodes[static_cast<std::size_t>(link.to)].reachable) {
                model.nodes[static_cast<std::size_t>(link.to)].reachable = true;
                pending.push_back(link.to);
            }
        }
    }
}

// The poses met by following next links from the start node: jumps and
// conditions are the board's to take, so only the next chain is certain.
void FollowNextLinks(MotionModel& model) {
    Timeline& timeline = model.timeline;
    std::vector<bool> met(model.nodes.size(), false);
    std::int64_t time = 0;
    int position = model.nodes.empty() ? -1 : 0;
    while (position >= 0) {
        if (met[static_cast<std::size_t>(position)]) {
            timeline.loopsBackTo = position;
            break;
        }
        met[static_cast<std::size_t>(position)] = true;
        timeline.path.push_back(position);
        const ModelNode& node = model.nodes[static_cast<std::size_t>(position)];
        if (node.kind == ShownKind::Pose) {
            time += node.poseTime;
            timeline.points.push_back({position, time, node.axisValues});
        }
        int next = -1;
        for (const ModelLink& link : model.links) {
            if (link.from == position && link.kind == LinkKind::Next) {
                next = link.to;
            }
        }
        position = next;
    }
}

void PlaceFindings(const std::vector<Diagnostic>& diagnostics, const FileScan& scan,
                   const Placement& placement, MotionModel& model) {
    for (const Diagnostic& diagnostic : diagnostics) {
        const auto found = scan.nodeOfLine.find(diagnostic.line);
        const int position =
            found == scan.nodeOfLine.end() ? -1 : placement.ListPosition(found->second);
        if (position >= 0 && static_cast<std::size_t>(position) < model.nodes.size()) {
            model.nodes[static_cast<std::size_t>(position)].findings.push_back(diagnostic);
        } else {
            model.fileFindings.push_back(diagnostic);
        }
    }
}

}  // namespace

std::string KindName(ShownKind kind) {
    switch (kind) {
        case ShownKind::Pose:
            return "pose";
        case ShownKind::Condition:
            return "condition";
        case ShownKind::VarCon:
            return "variable and constant";
        case ShownKind::VarVar:
            return "variable and variable";
        case ShownKind::Loop:
            return "loop";
        case ShownKind::Start:
            return "start";
        case ShownKind::End:
            return "end";
    }
    return "node";
}

MotionModel BuildMotionModel(const std::u16string& fileName) {
    MotionModel model;
    const OfflineMotion compiled = CompileMotion(fileName);
    model.result = compiled.result;
    model.reason = compiled.reason;
    // A file the library cannot open is not opened again.
    if (compiled.result == KOLTRA2_ERR_FILE) {
        return model;
    }
    model.imageLength = compiled.image.size();
    model.transfers = compiled.transfers;
    model.pauseFloorMs =
        static_cast<std::uint32_t>(compiled.transfers) * link::MOTION_CHUNK_DELAY_MS;
    const CheckReport check = CheckMotionFile(fileName);

    ParsedList list;
    ParseFile(fileName, list);
    model.format = list.format == compile::MotionFormat::WordN  ? ImageFormat::WordN
                   : list.format == compile::MotionFormat::V1R4 ? ImageFormat::V1R4
                                                                : ImageFormat::Unknown;
    const FileScan scan = ScanFile(fileName, list.format);
    model.utf16 = scan.utf16;
    model.enabledAxes = scan.enabledAxes;
    model.readingStopped = scan.stopped;

    Placement placement;
    if (list.format == compile::MotionFormat::V1R4) {
        placement.added = scan.startNode < 0;
        if (scan.startNode > 0 && list.head != nullptr && list.head->kind == NodeKind::StartMot) {
            placement.moved = scan.startNode;
        }
    }
    AddNodes(list.head, scan, placement, model.enabledAxes, model);
    if (list.format == compile::MotionFormat::V1R4) {
        AddV1R4Links(list.head, model);
    } else {
        AddWordNLinks(model);
    }
    MarkReachable(model);
    FollowNextLinks(model);
    PlaceFindings(check.diagnostics, scan, placement, model);
    return model;
}

}  // namespace koltra2::tools
