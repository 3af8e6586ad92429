// koltra2 show FILE: one page with the node graph, the timeline and a
// summary, which any browser opens from disk.
#include <string>

#include "KOLTRA2_SDK.h"
#include "board/reports.h"
#include "cli/exits.h"
#include "cli/help.h"
#include "commands/commands.h"
#include "commands/motion_views.h"
#include "render/render.h"
#include "system/output.h"
#include "system/system.h"

namespace koltra2::cli {

namespace {

using motion::MotionView;

std::string VerdictText(const MotionView& view) {
    const motion::Verdict& verdict = view.motion.verdict;
    if (verdict.result == KOLTRA2_OK) {
        return ResultName(verdict.result) + ": the library loads it";
    }
    return ResultName(verdict.result) + ": the library refuses it: " + verdict.reason;
}

int RunShow(const CommandLine& line) {
    InputOperand file(line.operands[0]);
    const bool json = line.Has("--json");
    const bool output = line.Has("--output");
    const std::string& outputName = line.Text("--output");
    // Standard input has no folder to put the page beside.
    const std::string page = output                   ? outputName
                             : file.IsStandardInput() ? std::string("-")
                                                      : file.Operand() + ".html";
    if (page == "-" && json) {
        return UsageError("show: the page goes to stdout, so --json cannot go there", "show");
    }
    MotionView view;
    if (const int status = BuildView("show", json, file, line, view); status >= 0) {
        return status;
    }
    const std::string failure =
        Deliver(page, render::MotionPage(view, {file.Shown(), VerdictText(view)}));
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
    if (!json && page != "-") {
        system::PrintLine(stdout, page);
    }
    return EXIT_OK;
}

}  // namespace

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

}  // namespace koltra2::cli
