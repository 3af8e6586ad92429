// The names of a kind of node, in one table: the model's JSON name, and the
// kind in a person's words; the keyword is the parser's own.
#include "findings.h"
#include "motion.h"
#include "motionfile/line_meaning.h"

namespace koltra2::motion {

namespace {

struct KindNames {
    NodeKind kind;
    const char* name;   // the model's JSON
    const char* words;  // a person's
};

constexpr KindNames KIND_NAMES[] = {
    {NodeKind::Pose, "Pose", "pose"},
    {NodeKind::Mif, "Mif", "condition"},
    {NodeKind::VarCon, "VarCon", "variable and constant"},
    {NodeKind::VarVar, "VarVar", "variable and variable"},
    {NodeKind::OldLoop, "OldLoop", "loop"},
    {NodeKind::StartMot, "StartMot", "start"},
    {NodeKind::EndMot, "EndMot", "end"},
};

const KindNames& NamesOf(NodeKind kind) {
    for (const KindNames& names : KIND_NAMES) {
        if (names.kind == kind) {
            return names;
        }
    }
    return KIND_NAMES[0];
}

}  // namespace

std::string NodeKindName(NodeKind kind) {
    return NamesOf(kind).name;
}

std::optional<NodeKind> NodeKindNamed(std::string_view name) {
    for (const KindNames& names : KIND_NAMES) {
        if (name == names.name) {
            return names.kind;
        }
    }
    return std::nullopt;
}

std::string NodeKindWords(NodeKind kind) {
    return NamesOf(kind).words;
}

// "_POSE" from the parser's "_POSE:".
std::string NodeKindKeyword(NodeKind kind) {
    return KeywordName(motionfile::KeywordText(motionfile::KeywordOf(kind)));
}

}  // namespace koltra2::motion
