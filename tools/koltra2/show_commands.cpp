// The commands that show a motion: show (a page with the node graph, the
// timeline and a summary), graph (the node graph in DOT) and plot (the
// timeline as CSV). Each reads the file with the library's own code; a file
// the library would refuse is still shown, with its findings, and stderr
// says that the library would refuse it. With --json each gives what it
// shows as one JSON document instead.
#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "describe.h"
#include "render/render.h"
#include "reports.h"
#include "system/output.h"
#include "system/system.h"
#include "view/motion_view.h"

namespace koltra2::cli {

namespace {

using motion::MotionView;

// Reads the operand into a model; the failure's exit status when there is
// nothing to show (the file cannot be opened or read), -1 to go on.
int BuildView(const std::string& command, bool json, InputOperand& file, const CommandLine& line,
              MotionView& view) {
    // Every refusal in BuildView goes through here, so the reason in the JSON document and the one
    // in the message come from the same string and cannot differ.
    const auto refuse = [&](const Json& result, const std::string& reason) {
        return FailWithDocument(json,
                                {{"file", file.Shown()}, {"result", result}, {"reason", reason}},
                                command + " " + file.Shown() + ": " + reason);
    };
    std::string failure;
    // The library has given no verdict at this point, so the result is null rather than one of its
    // codes.
    if (!PrepareMotionFile(file, failure)) {
        return refuse(nullptr, failure);
    }
    // The view is filled before its verdict is looked at, so a file the library refuses still
    // leaves the caller a model to show. Without --profile the profile name handed on is an empty
    // string.
    view = motion::BuildMotionView(
        file.LibraryName(),
        OperandProfile(file, line.Has("--profile") ? line.Value("--profile") : std::string()));
    const motion::Verdict& verdict = view.motion.verdict;
    // This is the one verdict that ends the command. Any other result but KOLTRA2_OK leads to the
    // warning below, and the view is still shown.
    if (verdict.result == KOLTRA2_ERR_FILE) {
        return refuse(ResultJson(verdict.result), verdict.reason);
    }
    // The status Fail returns is dropped on purpose: a refused file whose output can be written
    // still ends with EXIT_OK.
    if (verdict.result != KOLTRA2_OK) {
        Fail(command + " " + file.Shown() + ": the library would refuse it (" +
             ResultName(verdict.result) + "): " + verdict.reason);
    }
    // The callers stop on any status of zero or more, so the value for going on has to be
    // negative; returning zero would end the command with nothing shown.
    return -1;
}

// Writes `text` to the named file, or to standard output for "-".
std::string Deliver(const std::string& output, const std::string& text) {
    std::string failure;
    // Both branches report alike: an empty string for success, else a reason that the callers put
    // behind the command and the file. Only the exact name "-" means standard output; "./-" takes
    // the file branch.
    if (output == "-") {
        if (!system::WriteStandardOutputBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size(), failure)) {
            return "cannot write to standard output: " + failure;
        }
        return "";
    }
    // The name is escaped for the message only; the file is opened under the name as it was given.
    failure = render::WriteTextFile(util::FileNameToUtf16(output), text);
    return failure.empty() ? "" : "cannot write " + system::TerminalText(output) + ": " + failure;
}

// What every command's document begins with.
Json Heading(const std::string& shown, const MotionView& view) {
    // A reason is given exactly when the result is not KOLTRA2_OK, so a reader of the document can
    // test either field.
    const motion::Verdict& verdict = view.motion.verdict;
    return {{"file", shown},
            {"result", ResultJson(verdict.result)},
            {"reason", verdict.result == KOLTRA2_OK ? Json(nullptr) : Json(verdict.reason)},
            {"format", FormatJson(view.motion.format)}};
}

// Builds the node list first, then the links, then the findings tied to the file. Each node gets
// the same keys whatever its kind, with null where a value does not apply, so a reader need not
// test for missing keys.
Json GraphJson(const std::string& shown, const MotionView& view) {
    const motion::Motion& motion = view.motion;
    Json document = Heading(shown, view);
    Json nodes = Json::array();
    for (std::size_t position = 0; position < motion.nodes.size(); ++position) {
        const motion::Motion::Node& node = motion.nodes[position];
        const bool pose = node.kind == motion::NodeKind::Pose;
        Json findings = Json::array();
        // nodeFindings holds, for each node position, indices into motion.findings and not the
        // findings themselves. The lists must therefore stay in step with the motion they were
        // built from.
        for (const std::size_t k : view.nodeFindings[position]) {
            findings.push_back(FindingJson(shown, motion.findings[k]));
        }
        // A line number of zero or less means the node has none and becomes null. Pose time and
        // time byte are asked for only when the node is a pose.
        nodes.push_back({{"position", static_cast<int>(position)},
                         {"keyword", motion::NodeKindKeyword(node.kind)},
                         {"name", node.name},
                         {"origin", motion::OriginName(node.origin)},
                         {"line", node.line > 0 ? Json(node.line) : Json(nullptr)},
                         {"poseTime", pose ? Json(motion::ShownPoseTime(node)) : Json(nullptr)},
                         {"timeByte", pose ? Json(motion::ShownTimeByte(node)) : Json(nullptr)},
                         {"axisValues", motion::ShownAxisValues(node, motion.enabledAxes)},
                         {"reachable", static_cast<bool>(view.reachable[position])},
                         {"findings", findings}});
    }
    document["nodes"] = nodes;
    Json links = Json::array();
    // A negative target marks a link that names no node. It is written as null so that nobody
    // takes -1 for a position.
    for (const motion::ModelLink& link : view.links) {
        links.push_back({{"kind", render::LinkWord(link.kind)},
                         {"from", link.from},
                         {"to", link.to >= 0 ? Json(link.to) : Json(nullptr)},
                         {"index", link.index}});
    }
    document["links"] = links;
    Json findings = Json::array();
    // These are indices into the same motion.findings as the nodes use.
    for (const std::size_t k : view.fileFindings) {
        findings.push_back(FindingJson(shown, motion.findings[k]));
    }
    document["fileFindings"] = findings;
    return document;
}

// Unlike GraphJson, this document leaves out what it does not know: seconds and axisNames are
// missing keys, not nulls. Only loopsBackTo turns to null.
Json TimelineJson(const std::string& shown, const MotionView& view) {
    Json document = Heading(shown, view);
    document["enabledAxes"] = view.motion.enabledAxes;
    document["path"] = view.timeline.path;
    Json points = Json::array();
    for (const motion::TimelinePoint& point : view.timeline.points) {
        Json entry = {{"node", point.node}, {"time", point.time}, {"values", point.values}};
        // The seconds are optional for each point, and zero would read as a real time, so the key
        // is added only when there is a value.
        if (point.seconds) {
            entry["seconds"] = *point.seconds;
        }
        points.push_back(entry);
    }
    document["points"] = points;
    // Names come in axis order, one for each enabled axis: with three enabled, the labels of axes
    // 0, 1 and 2.
    if (view.motion.profile) {
        Json names = Json::array();
        for (int axis = 0; axis < view.motion.enabledAxes; ++axis) {
            names.push_back(
                motion::AxisLabel(&*view.motion.profile, static_cast<std::size_t>(axis)));
        }
        document["axisNames"] = names;
    }
    // Zero is a valid place to loop back to, so only negative values become null: 0 stays 0, -1
    // turns to null.
    document["loopsBackTo"] =
        view.timeline.loopsBackTo >= 0 ? Json(view.timeline.loopsBackTo) : Json(nullptr);
    return document;
}

// The verdict in one sentence for the page that RunShow writes; the result's name leads in both
// cases.
std::string VerdictText(const MotionView& view) {
    const motion::Verdict& verdict = view.motion.verdict;
    if (verdict.result == KOLTRA2_OK) {
        return ResultName(verdict.result) + ": the library loads it";
    }
    return ResultName(verdict.result) + ": the library refuses it: " + verdict.reason;
}

// The order matters: the options are checked before the file is read, and the page is written
// before the JSON document, which has to say whether the writing worked.
int RunShow(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const bool json = line.Has("--json");
    const bool output = line.Has("--output");
    const std::string& outputName = line.Value("--output");
    // An empty name is refused rather than treated as a missing -o, which would quietly write to
    // the default page.
    if (output && outputName.empty()) {
        return UsageError("show: -o names no file", "show");
    }
    // Standard input has no folder to put the page beside.
    const std::string page = output                   ? outputName
                             : file.IsStandardInput() ? std::string("-")
                                                      : file.Operand() + ".html";
    // This also catches standard input with --json and no -o, since the page then defaults to "-".
    // Such a call needs -o with a file name.
    if (page == "-" && json) {
        return UsageError("show: the page goes to stdout, so --json cannot go there", "show");
    }
    MotionView view;
    if (const int status = BuildView("show", json, file, line, view); status >= 0) {
        return status;
    }
    const std::string failure =
        Deliver(page, render::MotionPage(view, {file.Shown(), VerdictText(view)}));
    // The document is printed even when the page could not be written, with a null page and
    // EXIT_FAILED as its status; the message follows below. Here "nodes" is a count, while in
    // GraphJson it is a list.
    if (json) {
        Json document = Heading(file.Shown(), view);
        document["page"] = failure.empty() ? Json(system::TerminalText(page)) : Json(nullptr);
        document["nodes"] = view.motion.nodes.size();
        document["status"] = failure.empty() ? EXIT_OK : EXIT_FAILED;
        PrintJson(document);
    }
    if (!failure.empty()) {
        return Fail("show " + file.Shown() + ": " + failure);
    }
    // The path is printed only when stdout is otherwise unused. After a page sent to stdout it
    // would end up behind the HTML, and with --json the document already names the page.
    if (!json && page != "-") {
        system::PrintLine(stdout, page);
    }
    return EXIT_OK;
}

// graph and plot: the DOT or CSV to stdout or to -o, or with --json the
// same facts as a document on stdout.
int RunShowing(const std::string& command, const CommandLine& line,
               std::string (*text)(const MotionView&, const std::string& shown),
               Json (*document)(const std::string& shown, const MotionView&)) {
    InputOperand file(line.operands[0]);
    const bool json = line.Has("--json");
    // A missing -o and "-o -" both give "-", while an empty name stays empty and is refused next.
    const std::string output = line.Has("--output") ? line.Value("--output") : "-";
    if (output.empty()) {
        return UsageError(command + ": -o names no file", command);
    }
    // The document takes the place of the DOT or CSV, so a named output would receive nothing.
    // Even "-o -" is refused together with --json.
    if (json && line.Has("--output")) {
        return UsageError(command + ": --json writes its document to stdout, and takes no -o",
                          command);
    }
    MotionView view;
    if (const int status = BuildView(command, json, file, line, view); status >= 0) {
        return status;
    }
    if (json) {
        // The status speaks for the command, not the motion: it is EXIT_OK for a refused file too,
        // whose refusal stands in the heading's result and reason.
        Json shown = document(file.Shown(), view);
        shown["status"] = EXIT_OK;
        PrintJson(shown);
        return EXIT_OK;
    }
    const std::string failure = Deliver(output, text(view, file.Shown()));
    return failure.empty() ? EXIT_OK : Fail(command + " " + file.Shown() + ": " + failure);
}

// The second argument is the graph's title: the shown file name, a colon, the format's name and
// the number of nodes.
std::string GraphText(const MotionView& view, const std::string& shown) {
    return render::MotionGraphDot(view, shown + ": " + motion::FormatName(view.motion.format) +
                                            ", " + Plural(view.motion.nodes.size(), "node"));
}

// The unnamed parameter is there so that the signature fits the function pointer RunShowing takes.
std::string PlotText(const MotionView& view, const std::string&) {
    return render::TimelineCsv(view);
}

int RunGraph(const CommandLine& line) {
    return RunShowing("graph", line, GraphText, GraphJson);
}

int RunPlot(const CommandLine& line) {
    // Elsewhere --csv has no effect, because CSV is what plot writes anyway; it matters only in
    // this conflict.
    if (line.Has("--csv") && line.Has("--json")) {
        return UsageError("plot: --csv and --json are two forms; name one", "plot");
    }
    return RunShowing("plot", line, PlotText, TimelineJson);
}

}  // namespace

// The row is built on the first call and lives until the program ends, so the returned reference
// stays valid and does not depend on the order in which other files' statics are set up.
const ToolCommand& ShowCommand() {
    static const ToolCommand row = {
        "show",
        {MotionFileArgument(),
         OutputOption("PAGE",
                      "write the page to PAGE rather than FILE.html beside\n"
                      "FILE; '-o -' writes it to stdout"),
         ProfileOption(), JsonOption()},
        "a page with FILE's node graph, timeline and summary",
        WithFacts(R"(Reads the motion file FILE as the library does and writes one HTML page
that any browser opens from disk (it fetches nothing), then prints its path.
The page shows:
  the node graph  every node in list order with its kind, name and pose
                  time; next links, loops and conditions as arrows of their
                  own styles; the start node, unreachable nodes, links that
                  name no node and the checker's findings marked on their
                  nodes, with the details on hover
  the timeline    the poses met by following next links from the start
                  node, until the motion ends or a node comes round again,
                  each enabled axis's value over the summed pose times (in
                  the file's units); the legend hides and shows axes
  a summary       format, encoding, nodes, image length, transfers and the
                  pauses a load spends at the least
A file the library would refuse is shown too, with its findings, and
stderr says why the library refuses it. FILE '-' is standard input (at
most {input MiB} MiB), whose page goes to stdout unless -o names a file. With
--json, a document naming the page and the library's verdict. Exit status
1 when the file cannot be opened or the page cannot be written.
)"),
        RunShow};
    return row;
}

// RunShowing reads operands[0] without a check, so it relies on the file argument declared in this
// row.
const ToolCommand& GraphCommand() {
    static const ToolCommand row = {
        "graph",
        {MotionFileArgument(), OutputOption("DOT", "write the graph to DOT rather than to stdout"),
         ProfileOption(), JsonOption()},
        "FILE's node graph in Graphviz DOT",
        R"(Writes FILE's node graph in Graphviz DOT: nodes n0, n1, ... in list
order, next links solid, loops dashed, conditions dotted, a link that names
no node drawn to a marker of its own.
  koltra2 graph examples/wave.txt | dot -Tsvg > wave.svg
With --json, the nodes (with their findings) and links as a document.
)",
        RunGraph};
    return row;
}

// RunPlot looks up --csv by the same text this row declares; change both together.
const ToolCommand& PlotCommand() {
    static const ToolCommand row = {
        "plot",
        {MotionFileArgument(),
         {.name = "--csv", .help = "the timeline as CSV (the form plot writes unasked)"},
         OutputOption("CSV", "write the CSV to CSV rather than to stdout"),
         ProfileOption(),
         JsonOption()},
        "FILE's timeline as CSV",
        R"(Writes FILE's timeline as CSV: a header, then one row per pose met by
following next links from the start node, with the pose times summed (in
the file's units) and each enabled axis's value. With an axis profile
(koltra2-axes.json beside FILE, or --profile), the columns carry the axes'
names, and a column of seconds follows the time where the profile says how
long a unit of the board's time byte lasts. With --json, the path, the
poses and where the path loops back, as a document.
)",
        RunPlot};
    return row;
}

}  // namespace koltra2::cli
