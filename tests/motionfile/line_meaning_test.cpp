// The line steps: what each line of a file means to its parser, line by
// line through a file, and where the V1R4 parser puts the start node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motionfile/line_meaning.h"
#include "motionfile/motion_file.h"

namespace koltra2::testing {
namespace {

using motionfile::Keyword;
using motionfile::KeywordSet;
using motionfile::LineMeaning;
using motionfile::LineState;
using motionfile::NodeKind;

using Decode = void (*)(const motionfile::TextUnit*, motionfile::TextUnit*, LineState&,
                        LineMeaning&);

// "_ENABLE_AXIS: _POSE:": the keywords of a set, in the order they act.
std::string Names(KeywordSet set) {
    std::string names;
    for (std::size_t k = 0; k < std::size(motionfile::V1R4_KEYWORDS); ++k) {
        if (set.Has(static_cast<Keyword>(k))) {
            const std::u16string_view text = motionfile::V1R4_KEYWORDS[k];
            names += (names.empty() ? "" : " ") + std::string(text.begin(), text.end());
        }
    }
    return names;
}

struct Row {
    const char16_t* line;
    const char* found;
    const char* acted;
    std::int64_t node;
    bool makesNode;
    std::int32_t axisCount;
    const char* kind;      // the kind the line gives its node; "" for none
    const char* turnedBy;  // the keyword that turns the start node; "" for none
};

const char* KindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::Pose:
            return "Pose";
        case NodeKind::Mif:
            return "Mif";
        case NodeKind::VarCon:
            return "VarCon";
        case NodeKind::VarVar:
            return "VarVar";
        case NodeKind::OldLoop:
            return "OldLoop";
        case NodeKind::StartMot:
            return "StartMot";
        case NodeKind::EndMot:
            return "EndMot";
    }
    return "?";
}

struct Stepper {
    explicit Stepper(Decode step) : decode(step) {}

    Decode decode;
    LineState state;
    LineMeaning meaning;
    motionfile::TextUnit field[motionfile::LINE_BUFFER_UNITS] = {};
    std::u16string line;  // the meaning's views point into it

    const LineMeaning& Step(const char16_t* text) {
        line = text;
        decode(line.c_str(), field, state, meaning);
        return meaning;
    }
};

void ExpectRows(Decode decode, const std::vector<Row>& rows) {
    Stepper stepper(decode);
    for (const Row& row : rows) {
        const std::u16string text(row.line);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const LineMeaning& m = stepper.Step(row.line);
        EXPECT_EQ(Names(m.found), row.found);
        EXPECT_EQ(Names(m.acted), row.acted);
        EXPECT_EQ(m.node, row.node);
        EXPECT_EQ(m.makesNode, row.makesNode);
        EXPECT_EQ(m.axisCount, row.axisCount);
        EXPECT_EQ(m.setsKind ? KindName(m.kind) : "", std::string(row.kind));
        const std::u16string_view turnedBy = motionfile::KeywordText(m.turnedBy);
        EXPECT_EQ(m.turnsStart ? std::string(turnedBy.begin(), turnedBy.end()) : "",
                  std::string(row.turnedBy));
    }
}

TEST(LineMeaning, OfEachV1R4LineInTurn) {
    ExpectRows(motionfile::DecodeV1R4Line,
               {
                   // Before the first node only the axis count is taken.
                   {u"_STARTMOT:", "_STARTMOT:", "", -1, false, 0, "", ""},
                   {u"_ENABLE_AXIS:[100] _POSE:[1][0x0001]",
                    "_ENABLE_AXIS: _POSE:", "_ENABLE_AXIS:", -1, false, 62, "", ""},
                   {u"_MOTION_INFO:[[a]][1][2][3][4][1][-1]", "_MOTION_INFO:", "_MOTION_INFO:", 0,
                    true, 62, "", ""},
                   // An axis line belongs to no node.
                   {u"_ENABLE_AXIS:[2]", "_ENABLE_AXIS:", "_ENABLE_AXIS:", -1, false, 2, "", ""},
                   // The start mark taken, and the pose after it on the line turns it.
                   {u"_STARTMOT: _POSE:[5][0x0001]", "_STARTMOT: _POSE:", "_STARTMOT: _POSE:", 0,
                    false, 2, "Pose", "_POSE:"},
                   {u"_STARTMOT:", "_STARTMOT:", "", 0, false, 2, "", ""},
                   // A start node turns once.
                   {u"_OLDLOOP:", "_OLDLOOP:", "_OLDLOOP:", 0, false, 2, "OldLoop", ""},
                   {u"_MOTION_INFO:[[b]][0][0][0][0][-1][-1] _VARCON:[300][2][-5]",
                    "_MOTION_INFO: _VARCON:", "_MOTION_INFO: _VARCON:", 1, true, 2, "VarCon", ""},
                   {u"no keyword", "", "", -1, false, 2, "", ""},
                   // The last kind keyword of a line wins.
                   {u"_ENDMOT: _MIF:[1][2][3]", "_MIF: _ENDMOT:", "_MIF: _ENDMOT:", 1, false, 2,
                    "EndMot", ""},
                   {u"_ENABLE_AXIS:[-3] _OLDLOOP:", "_ENABLE_AXIS: _OLDLOOP:",
                    "_ENABLE_AXIS: _OLDLOOP:", 1, false, -3, "OldLoop", ""},
               });
}

TEST(LineMeaning, OfEachWordNLineInTurn) {
    ExpectRows(motionfile::DecodeWordNLine,
               {
                   {u"_ENABLE_AXIS:[62]", "_ENABLE_AXIS:", "_ENABLE_AXIS:", -1, false, 61, "", ""},
                   {u"_ENABLE_AXIS:[61]", "_ENABLE_AXIS:", "_ENABLE_AXIS:", -1, false, 61, "", ""},
                   // The keywords of the other format are no keywords here.
                   {u"_MOTION_INFO:[[x]] _MIF: _STARTMOT:", "", "", -1, false, 61, "", ""},
                   {u"_POSE:[1][0x0001][2][3]", "_POSE:", "_POSE:", 0, true, 61, "", ""},
                   {u"_ENABLE_AXIS:[2] _POSE:[2][0x0001]",
                    "_ENABLE_AXIS: _POSE:", "_ENABLE_AXIS: _POSE:", 1, true, 2, "", ""},
               });
}

TEST(LineMeaning, GivesTheFieldsAsTakenAndStored) {
    Stepper v1r4(motionfile::DecodeV1R4Line);
    v1r4.Step(u"_ENABLE_AXIS:[2]");
    LineMeaning m = v1r4.Step(u"_MOTION_INFO:[[walk]][10][20][ 30][x][65535][7]");
    EXPECT_EQ(m.name.text, u"walk");
    EXPECT_EQ(m.layout[2].field.text, u" 30");
    EXPECT_EQ(m.layout[2].value, 30);
    EXPECT_TRUE(m.layout[3].field.present);
    EXPECT_EQ(m.layout[3].value, 0);
    EXPECT_EQ(m.next.value, 65535);
    EXPECT_EQ(m.nextIndex, -1);
    EXPECT_EQ(m.jumpIndex, 7);

    // The step fields are the line's first three, the name field's included.
    m = v1r4.Step(u"_MOTION_INFO:[[s]][300][2] _VARVAR:");
    EXPECT_EQ(m.step[0].field.text, u"[s");
    EXPECT_EQ(m.step[1].value, 300);
    EXPECT_EQ(m.step[2].value, 2);

    // Without the name field, every later field is missing.
    m = v1r4.Step(u"_MOTION_INFO:[1][2]");
    EXPECT_FALSE(m.name.present);
    EXPECT_FALSE(m.layout[0].field.present);
    EXPECT_FALSE(m.jump.field.present);

    m = v1r4.Step(u"_POSE:[300][0x0001,ab0002,0x0003,0x0004][[n]][0110]");
    const motionfile::PoseLine& pose = m.pose;
    EXPECT_EQ(pose.poseTime, 300);
    EXPECT_EQ(pose.enabledAxes, 2);
    EXPECT_EQ(pose.stored, 2);
    EXPECT_EQ(pose.items, 4);
    EXPECT_EQ(pose.axisValues[0], 1);
    EXPECT_EQ(pose.axisValues[1], 2);
    EXPECT_EQ(pose.itemText[1], u"ab0002");
    EXPECT_EQ(pose.itemText[1].data(), v1r4.line.c_str() + 19);  // a view into the line
    EXPECT_EQ(pose.passedName.text, u"n");
    EXPECT_EQ(pose.flags.text, u"0110");
    // Bits 0 to 4: the string's four characters and its end.
    EXPECT_EQ(pose.flagMask, 0x1Fu);
    EXPECT_EQ(pose.flagBits, 0x6u);

    v1r4.Step(u"_ENABLE_AXIS:[5]");
    m = v1r4.Step(u"_POSE:[1][0x0001,,x]");
    EXPECT_EQ(m.pose.stored, 3);
    EXPECT_EQ(m.pose.items, 3);
    EXPECT_EQ(m.pose.axisValues[1], 0);
    EXPECT_EQ(m.pose.itemText[1], u"");
    EXPECT_EQ(m.pose.itemText[2], u"x");
    EXPECT_FALSE(m.pose.flags.present);
    EXPECT_EQ(m.pose.flagMask, 0u);

    m = v1r4.Step(u"_POSE:[1]");
    EXPECT_FALSE(m.pose.values.present);
    EXPECT_EQ(m.pose.stored, 1);
    EXPECT_EQ(m.pose.axisValues[0], 0);

    Stepper wordN(motionfile::DecodeWordNLine);
    m = wordN.Step(u"_POSE:[7][0x0001,0x0002]");
    EXPECT_EQ(m.pose.enabledAxes, 1);  // no axis line: one value
    EXPECT_EQ(m.pose.stored, 1);
    EXPECT_EQ(m.pose.items, 2);
    // A pose line that ends after its value list links to position 0.
    EXPECT_FALSE(m.next.field.present);
    EXPECT_EQ(m.nextIndex, 0);
    EXPECT_EQ(m.jumpIndex, 0);
}

TEST(LineMeaning, PlacesTheStartNode) {
    struct Case {
        std::vector<const char16_t*> lines;
        bool added;
        std::int64_t moved;
    };
    const char16_t* const INFO = u"_MOTION_INFO:[[n]][0][0][0][0][-1][-1]";
    const Case CASES[] = {
        {{}, true, -1},
        {{INFO, INFO}, true, -1},
        {{INFO, u"_STARTMOT:", INFO}, false, -1},
        {{INFO, INFO, INFO, u"_STARTMOT:"}, false, 2},
        // A start node that a later line turns is no start node: nothing moves.
        {{INFO, INFO, u"_STARTMOT:", u"_VARCON:[1][2][3]"}, false, -1},
        {{INFO, INFO, u"_STARTMOT:", u"_STARTMOT: _POSE:[1][0x0001]"}, false, -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.lines.size());
        Stepper stepper(motionfile::DecodeV1R4Line);
        for (const char16_t* line : c.lines) {
            stepper.Step(line);
        }
        const motionfile::StartPlacement placement = motionfile::PlaceV1R4Start(stepper.state);
        EXPECT_EQ(placement.added, c.added);
        EXPECT_EQ(placement.moved, c.moved);
    }

    // Where each file node's contents end up, and back.
    struct Position {
        motionfile::StartPlacement placement;
        std::vector<std::int64_t> listOfFile;  // file positions 0, 1, 2, 3
    };
    for (const Position& p :
         {Position{{true, -1}, {1, 2, 3, 4}}, Position{{false, 2}, {2, 1, 0, 3}},
          Position{{false, -1}, {0, 1, 2, 3}}}) {
        for (std::int64_t file = 0; file < 4; ++file) {
            const std::int64_t list = p.listOfFile[static_cast<std::size_t>(file)];
            EXPECT_EQ(p.placement.ListPosition(file), list) << file;
            EXPECT_EQ(p.placement.FilePosition(list), file) << file;
        }
    }
    EXPECT_EQ((motionfile::StartPlacement{true, -1}.FilePosition(0)), -1);
}

TEST(LineMeaning, FindsEveryKeywordOfALine) {
    const std::u16string line = u"[[my_ENDMOT:node]] _POSE: _MOTION_INFO: _ENABLE_AXIS";
    EXPECT_EQ(Names(motionfile::FindKeywords(line.c_str())), "_MOTION_INFO: _ENDMOT: _POSE:");
    EXPECT_TRUE(motionfile::FindKeywords(u"_pose: _POSE").Empty());
    // Keywords that touch, and one inside another word.
    EXPECT_EQ(Names(motionfile::FindKeywords(u"x__POSE:_MIF:_VARCON_VARVAR:")),
              "_MIF: _VARVAR: _POSE:");
}

}  // namespace
}  // namespace koltra2::testing
