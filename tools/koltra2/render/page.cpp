// The motion's page: one HTML file with its CSS and script built in (from
// page.css, page_errors.js and page.js, embedded at build time), a summary,
// the node graph and the timeline (drawing.h), printed as markup, and the
// checker's findings. Its content security policy lets it fetch nothing, so
// it opens from disk anywhere.
#include <algorithm>
#include <string>
#include <vector>

#include "KOLTRA2_SDK.h"
#include "cli/plural.h"
#include "describe.h"
#include "drawing.h"
#include "link/register_map.h"
#include "page_parts.h"
#include "render/render.h"

namespace koltra2::render {

namespace {

using cli::Plural;
using motion::Verdict;

std::string Row(const std::string& what, const std::string& value) {
    return "<tr><th scope=\"row\">" + EscapeHtml(what) + "</th><td>" + EscapeHtml(value) +
           "</td></tr>\n";
}

std::string SummarySection(const MotionView& view) {
    const Motion& motion = view.motion;
    std::string html = "<section id=\"summary\">\n<h2>Summary</h2>\n<table>\n";
    html += Row("format", FormatName(motion.format));
    html += Row("encoding", motion.encoding == motion::TextEncoding::Utf16
                                ? "UTF-16LE"
                                : "8-bit text (the system's ANSI code page)");
    std::string nodes = std::to_string(motion.nodes.size());
    for (const Motion::Node& node : motion.nodes) {
        if (node.origin == NodeOrigin::AddedStart) {
            nodes +=
                "; the library adds node 0, a start node: the file has none, so each of "
                "its nodes stands one place further on";
        } else if (node.origin == NodeOrigin::MovedToHead) {
            nodes += "; the library moves the file's start node (its node " +
                     std::to_string(node.filePosition) +
                     ") to the head, exchanging its contents with those of node 0, so links "
                     "that named either lead to the other";
        }
    }
    if (motion.readingStopped) {
        nodes += "; the library reads no further than one node more than an image holds";
    }
    html += Row("nodes", nodes);
    html += Row("enabled axes", std::to_string(motion.enabledAxes));
    const Verdict& verdict = motion.verdict;
    if (verdict.imageLength > 0) {
        html += Row("image", Plural(static_cast<std::size_t>(verdict.imageLength), "byte"));
        html +=
            Row("transfers", std::to_string(verdict.transfers) + " of " +
                                 Plural(static_cast<std::size_t>(link::MOTION_CHUNK_SIZE), "byte"));
        html +=
            Row("the load's pause floor", std::to_string(motion::PauseFloorMs(motion)) + " ms (" +
                                              std::to_string(verdict.transfers) + " \u00D7 " +
                                              std::to_string(link::MOTION_CHUNK_DELAY_MS) + " ms)");
    } else {
        html += Row("image", "none: the library compiles nothing of this file");
    }
    // A finding that counts others stands for them.
    std::size_t warnings = 0;
    for (const Finding& finding : view.motion.findings) {
        warnings += static_cast<std::size_t>(finding.Tally());
    }
    html += Row("findings", warnings == 0 ? "none" : Plural(warnings, "finding"));
    return html + "</table>\n</section>\n";
}

std::string FindingsSection(const MotionView& view) {
    struct Placed {
        const Finding* finding;
        int node;
    };
    std::vector<Placed> all;
    for (const std::size_t k : view.fileFindings) {
        all.push_back({&view.motion.findings[k], -1});
    }
    for (std::size_t position = 0; position < view.nodeFindings.size(); ++position) {
        for (const std::size_t k : view.nodeFindings[position]) {
            all.push_back({&view.motion.findings[k], static_cast<int>(position)});
        }
    }
    if (all.empty()) {
        return "";
    }
    std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.finding->line < b.finding->line;
    });
    std::string html =
        "<section id=\"findings\">\n<h2>Findings</h2>\n<table>\n<tr><th>line</th>"
        "<th>node</th><th></th><th>code</th><th>what the checker found</th></tr>\n";
    for (const Placed& placed : all) {
        const bool error = placed.finding->severity == Severity::Error;
        html += std::string("<tr class=\"finding ") + (error ? "error" : "warning") + "\"><td>" +
                (placed.finding->line > 0 ? std::to_string(placed.finding->line) : "") +
                "</td><td>" + (placed.node >= 0 ? std::to_string(placed.node) : "") + "</td><td>" +
                render::SeverityWord(placed.finding->severity) + "</td><td class=\"code\">" +
                EscapeHtml(placed.finding->code) + "</td><td>" +
                EscapeHtml(placed.finding->message) + "</td></tr>\n";
    }
    return html + "</table>\n</section>\n";
}

std::string GraphSection(const MotionView& view) {
    std::string html =
        "<section id=\"graph\">\n<h2>Node graph</h2>\n<p class=\"key\">In list order, which is "
        "the image's order. <span class=\"key-next\">next</span> links run down or round the "
        "right; <span class=\"key-loop\">loops</span> and <span class=\"key-condition\">"
        "conditions</span> round the left. The start node has a thick border, a node with "
        "findings a red one, an unreachable node is grey; hover over a node or a link for "
        "more.</p>\n";
    if (view.motion.nodes.empty()) {
        return html +
               "<p id=\"graph-empty\">The library reads no nodes from this file.</p>\n"
               "</section>\n";
    }
    return html + Markup(GraphDrawing(view)) + "\n</section>\n";
}

}  // namespace

std::string MotionPage(const MotionView& view, const PageHeading& heading) {
    // page_errors.js collects every script error and console error before
    // the page's own script runs, so that the page can report them; page.js
    // makes the legend hide and show each axis and the readout name the pose
    // under the pointer, and writes what the page drew into #page-check (with
    // #self-test in the page's address it also works the first legend button
    // there and back).
    // Nothing is fetched: no script, style, font or image from anywhere. Only
    // the page's own two scripts run, each named by its hash, so that no
    // script the file's text could bring would; each element holds exactly
    // the bytes hashed.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'sha256-" +
        std::string(render::PageErrorWatchSha256()) + "' 'sha256-" +
        std::string(render::PageScriptSha256()) +
        "'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        EscapeHtml(heading.file) + " \u2014 KOLTRA2 motion</title>\n<style>\n" +
        std::string(render::PageStyle()) + "</style>\n<script>" +
        std::string(render::PageErrorWatch()) + "</script>\n</head>\n<body>\n<h1>" +
        EscapeHtml(heading.file) + "</h1>\n<p id=\"verdict\" class=\"" +
        (view.motion.verdict.result == KOLTRA2_OK ? "loads" : "refused") + "\">" +
        EscapeHtml(heading.verdict) + "</p>\n";
    html += SummarySection(view);
    html += GraphSection(view);
    html += Markup(TimelineDrawing(view)) + "\n";
    html += FindingsSection(view);
    html += "<pre id=\"page-check\" hidden></pre>\n<script>" + std::string(render::PageScript()) +
            "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace koltra2::render
