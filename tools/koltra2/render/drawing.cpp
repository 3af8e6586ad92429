// A drawing as data, printed as markup for the motion's page and as JSON for
// the control center's.
#include "drawing.h"

#include "describe.h"
#include "system/output.h"

namespace koltra2::render {

namespace {

void AppendMarkup(const Drawn& drawn, bool inSvg, std::string& out) {
    if (drawn.tag.empty()) {
        out += EscapeHtml(drawn.text);
        return;
    }
    out += '<';
    out += drawn.tag;
    for (const auto& [name, value] : drawn.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeHtml(value);
        out += '"';
    }
    // SVG closes an empty element in its tag; HTML has an end tag for it.
    inSvg = inSvg || drawn.tag == "svg";
    if (drawn.children.empty() && inSvg) {
        out += "/>";
        return;
    }
    out += '>';
    // A line each for the parts of a plot or a section, as one reads the page.
    const bool lines = drawn.tag == "svg" || drawn.tag == "section" || drawn.tag == "defs";
    if (lines) {
        out += '\n';
    }
    for (const Drawn& child : drawn.children) {
        AppendMarkup(child, inSvg, out);
        if (lines && !child.tag.empty()) {
            out += '\n';
        }
    }
    out += "</";
    out += drawn.tag;
    out += '>';
}

}  // namespace

Drawn Element(std::string tag,
              std::initializer_list<std::pair<const char*, std::string>> attributes) {
    Drawn drawn;
    drawn.tag = std::move(tag);
    drawn.attributes.reserve(attributes.size());
    for (const auto& [name, value] : attributes) {
        drawn.attributes.emplace_back(name, value);
    }
    return drawn;
}

std::string Markup(const Drawn& drawn) {
    std::string out;
    AppendMarkup(drawn, false, out);
    return out;
}

nlohmann::ordered_json DrawnJson(const Drawn& drawn) {
    // Text as a page may hold it, as the markup has it.
    if (drawn.tag.empty()) {
        return system::DocumentText(drawn.text);
    }
    nlohmann::ordered_json element = nlohmann::ordered_json::array();
    element.push_back(drawn.tag);
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    for (const auto& [name, value] : drawn.attributes) {
        attributes[name] = system::DocumentText(value);
    }
    element.push_back(std::move(attributes));
    for (const Drawn& child : drawn.children) {
        element.push_back(DrawnJson(child));
    }
    return element;
}

}  // namespace koltra2::render
