// The C++ header as a host uses it: the shipped shared library on the
// simulated board, with real pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "koltra2.hpp"
#include "wait_forms.h"
#include "zqsim.h"

namespace {

namespace fs = std::filesystem;
using koltra2::Result;

// The running cases write RUNNING at this address. Read with the low byte first, 00 1A 20 00 is
// 0x00201A00, the address where the tests also read a loaded image back. With it in place a load
// or a play answers Busy.
constexpr unsigned MOTION_POINTER = 0x200080;
const unsigned char RUNNING[4] = {0x00, 0x1A, 0x20, 0x00};

fs::path Example(const char* name) {
    return fs::path(KOLTRA2_EXAMPLES_DIR) / name;
}

std::vector<unsigned char> Board(unsigned address, std::size_t length) {
    std::vector<unsigned char> bytes(length);
    zqsimReadBoard(address, bytes.data(), length);
    return bytes;
}

// A zeroed board that forgives nothing a real board would not.
void FreshBoard() {
    zqsimReset();
    zqsimSetStrict(1);
}

// Puts each test on its own fresh board. The checks in TearDown run even when a fatal assertion
// has left the test body early, so a link left open or a violation of the strict board fails that
// test too.
class CppHeader : public ::testing::Test {
  protected:
    void SetUp() override { FreshBoard(); }
    void TearDown() override {
        EXPECT_EQ(zqsimLinkOpen(), 0);
        EXPECT_EQ(zqsimViolations(), 0);
    }
};

TEST_F(CppHeader, ResultNamesAreTheMacrosNames) {
// Pairs a code's value with its own spelling: KOLTRA2_NAME_OF(KOLTRA2_OK) becomes { KOLTRA2_OK,
// "KOLTRA2_OK" }. The # operator takes the argument as it is written, before any macro in it is
// expanded, so the text stays the name and not the number.
#define KOLTRA2_NAME_OF(code) \
    { code, #code }
    const std::pair<int, const char*> names[] = {
        KOLTRA2_NAME_OF(KOLTRA2_OK),         KOLTRA2_NAME_OF(KOLTRA2_ERR_FILE),
        KOLTRA2_NAME_OF(KOLTRA2_ERR_FORMAT), KOLTRA2_NAME_OF(KOLTRA2_ERR_COMM),
        KOLTRA2_NAME_OF(KOLTRA2_BUSY),       KOLTRA2_NAME_OF(KOLTRA2_ERR_RANGE),
    };
#undef KOLTRA2_NAME_OF
    for (const auto& [code, name] : names) {
        EXPECT_STREQ(KOLTRA2_ResultName(code), name);
        EXPECT_STREQ(koltra2::ResultName(static_cast<Result>(code)), name);
    }
    // Numbers that belong to none of the codes get a fixed text, on both sides of the range.
    EXPECT_STREQ(KOLTRA2_ResultName(6), "KOLTRA2_UNKNOWN");
    EXPECT_STREQ(KOLTRA2_ResultName(-1), "KOLTRA2_UNKNOWN");
}

// Each code has a meaning of its own, and any other number the one for a
// result the library does not name.
TEST_F(CppHeader, ResultMeaningsTellTheCodesApart) {
    // Held as a std::string so that the comparisons below are of text and not of pointers.
    const std::string unknown = KOLTRA2_ResultMeaning(6);
    EXPECT_EQ(KOLTRA2_ResultMeaning(-1), unknown);
    std::set<std::string> meanings;
    // Walks the codes as consecutive integers, so a code added after KOLTRA2_ERR_RANGE is left out
    // until this bound moves.
    for (int code = KOLTRA2_OK; code <= KOLTRA2_ERR_RANGE; ++code) {
        const std::string meaning = KOLTRA2_ResultMeaning(code);
        EXPECT_NE(meaning, unknown) << code;
        // insert reports false in second when the text is already in the set, which is how two
        // codes sharing a meaning would show.
        EXPECT_TRUE(meanings.insert(meaning).second) << meaning;
    }
    EXPECT_STREQ(KOLTRA2_ResultMeaning(KOLTRA2_BUSY), "a motion is running");
}

// Each call that fails throws an Error with the code the C call returned,
// and its no-throw form returns that code.
TEST_F(CppHeader, FailuresThrowTheirCode) {
    // One failure in both forms of the call: arrange brings the board into the failing state, then
    // call has to throw and noThrow has to return the same code.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> call;
        std::function<Result()> noThrow;
        Result code;
    };
    const auto noOpen = [] { zqsimFailAllOpens(1); };
    const auto running = [] { zqsimWriteBoard(MOTION_POINTER, RUNNING, sizeof RUNNING); };
    const fs::path wave = Example("wave.txt");
    // This file has to exist and open, since a missing one would give ErrFile; having no format
    // line, it gets as far as ErrFormat.
    const fs::path notMotion = fs::path(KOLTRA2_EXAMPLES_DIR) / "README.md";
    // Cases with an empty arrange fail because of their argument alone. Variable 256 is one past
    // 255, the highest the library accepts. The lambdas that capture do so by reference, which
    // holds because the table is used only inside this test.
    const Case cases[] = {
        {"load, no such file", [] {}, [] { koltra2::LoadMotion(Example("missing.txt")); },
         [] { return koltra2::LoadMotion(Example("missing.txt"), std::nothrow); }, Result::ErrFile},
        {"load, no format line", [] {}, [&] { koltra2::LoadMotion(notMotion); },
         [&] { return koltra2::LoadMotion(notMotion, std::nothrow); }, Result::ErrFormat},
        {"load, no link", noOpen, [&] { koltra2::LoadMotion(wave); },
         [&] { return koltra2::LoadMotion(wave, std::nothrow); }, Result::ErrComm},
        {"load, a motion runs", running, [&] { koltra2::LoadMotion(wave); },
         [&] { return koltra2::LoadMotion(wave, std::nothrow); }, Result::Busy},
        {"play, a motion runs", running, [] { koltra2::PlayMotion(1); },
         [] { return koltra2::PlayMotion(1, std::nothrow); }, Result::Busy},
        {"play, no link", noOpen, [] { koltra2::PlayMotion(1); },
         [] { return koltra2::PlayMotion(1, std::nothrow); }, Result::ErrComm},
        {"stop, no link", noOpen, [] { koltra2::StopMotion(); },
         [] { return koltra2::StopMotion(std::nothrow); }, Result::ErrComm},
        {"cancel, no link", noOpen, [] { koltra2::CancelMotion(); },
         [] { return koltra2::CancelMotion(std::nothrow); }, Result::ErrComm},
        {"status, no link", noOpen, [] { koltra2::GetStatus(); },
         [] { return koltra2::GetStatus(std::nothrow); }, Result::ErrComm},
        {"set, variable 256", [] {}, [] { koltra2::SetValue(256, 1); },
         [] { return koltra2::SetValue(256, 1, std::nothrow); }, Result::ErrRange},
        {"set, no link", noOpen, [] { koltra2::SetValue(10, 1); },
         [] { return koltra2::SetValue(10, 1, std::nothrow); }, Result::ErrComm},
        {"servo, no link", noOpen, [] { koltra2::ServoPower(true); },
         [] { return koltra2::ServoPower(true, std::nothrow); }, Result::ErrComm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to undo the case before: were opens still failing after a "no link" case,
        // the next one could not reach its Busy.
        FreshBoard();
        c.arrange();
        try {
            c.call();
            // A non-fatal failure, so the no-throw half and the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const koltra2::Error& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_STREQ(error.name(), KOLTRA2_ResultName(static_cast<int>(c.code)));
            EXPECT_NE(std::string(error.what()).find(error.name()), std::string::npos);
        }
        // The no-throw form starts from the same state as the throwing one, with nothing carried
        // over from the first call.
        FreshBoard();
        c.arrange();
        EXPECT_EQ(c.noThrow(), c.code);
    }
}

TEST_F(CppHeader, CallsThatWorkThrowNothingAndReachTheBoard) {
    koltra2::LoadMotion(Example("wave.txt"));
    koltra2::ServoPower(true);
    EXPECT_EQ(koltra2::GetStatus(), koltra2::Status::Idle);
    koltra2::PlayMotion(1);
    // The motion stays busy until the stop and cancel below, so this does not depend on how fast
    // the test runs.
    EXPECT_EQ(koltra2::GetStatus(), koltra2::Status::Busy);
    koltra2::SetValue(10, -5);
    EXPECT_EQ(koltra2::GetValue(10), -5);
    koltra2::StopMotion();
    koltra2::CancelMotion();
    EXPECT_EQ(koltra2::GetStatus(), koltra2::Status::Idle);
    // The servo word written by ServoPower(true) is still 1, low byte first, after the play, stop
    // and cancel.
    EXPECT_EQ(Board(0x2009F8, 2), (std::vector<unsigned char>{0x01, 0x00}));
}

TEST_F(CppHeader, ServoPowerRefusesOtherNumbersThanZeroAndOneUnsent) {
    // Empties the trace so that the zero count below speaks for the three refused calls alone.
    zqsimClearTrace();
    // The throwing form reports a bad number as std::invalid_argument, not as koltra2::Error,
    // while the no-throw form returns ErrRange for it. A handler for koltra2::Error alone would
    // miss it unless the two are related.
    EXPECT_THROW(koltra2::ServoPower(2), std::invalid_argument);
    EXPECT_THROW(koltra2::ServoPower(-1), std::invalid_argument);
    EXPECT_EQ(koltra2::ServoPower(2, std::nothrow), Result::ErrRange);
    EXPECT_EQ(zqsimTraceCount(), 0u);
    koltra2::ServoPower(1);
    EXPECT_EQ(Board(0x2009F8, 2), (std::vector<unsigned char>{0x01, 0x00}));
    EXPECT_EQ(koltra2::ServoPower(0, std::nothrow), Result::Ok);
    EXPECT_EQ(Board(0x2009F8, 2), (std::vector<unsigned char>{0x00, 0x00}));
}

TEST_F(CppHeader, VariablesOutsideTheTableAreRefusedBothWays) {
    EXPECT_EQ(koltra2::SetValue(-1, 1, std::nothrow), Result::ErrRange);
    EXPECT_EQ(koltra2::SetValue(256, 1, std::nothrow), Result::ErrRange);
    // A read outside the table gives 0 instead of throwing.
    EXPECT_EQ(koltra2::GetValue(-1), 0);
    // 255 is accepted where 256 was refused, which fixes the upper end of the table.
    koltra2::SetValue(255, 7);
    EXPECT_EQ(koltra2::GetValue(255), 7);
}

// Each form of Wait as a host writes it (wait_forms.cpp). The one-argument
// form is the timeout whatever its unit: taken as the polling interval, the
// 300 ms one would wait as long as the motion runs, which here is forever.
TEST_F(CppHeader, WaitReturnsWhenTheMotionEndsAndThrowsAtTheTimeout) {
    koltra2::LoadMotion(Example("wave.txt"));
    // Plain function pointers are enough, since each form takes its timeout and interval from its
    // own body. A timeout in this group would leave wait() as an exception and fail the test.
    const std::pair<const char*, void (*)()> ending[] = {
        {"Wait()", wait_forms::UntilTheMotionEnds},
        {"Wait(seconds(30))", wait_forms::AtMostThirtySeconds},
        {"Wait(milliseconds(300))", wait_forms::AtMostThreeHundredMs},
        {"Wait(seconds(60), milliseconds(5))", wait_forms::AtMostAMinutePollingEvery5},
        {"Wait(WaitForever, milliseconds(5))", wait_forms::ForeverPollingEvery5},
    };
    for (const auto& [form, wait] : ending) {
        SCOPED_TRACE(form);
        zqsimSetMotionDuration(20);
        koltra2::PlayMotion(1);
        wait();
        // Idle shows that the wait lasted until the motion ended and did not return early.
        EXPECT_EQ(koltra2::GetStatus(), koltra2::Status::Idle);
    }

    const std::pair<const char*, void (*)()> timing_out[] = {
        {"Wait(milliseconds(300))", wait_forms::AtMostThreeHundredMs},
        {"Wait(milliseconds(30), milliseconds(5))", wait_forms::AtMostThirtyMsPollingEvery5},
    };
    for (const auto& [form, wait] : timing_out) {
        SCOPED_TRACE(form);
        // A duration of 0 gives a motion that does not end by itself, so only the timeout can end
        // the wait.
        zqsimSetMotionDuration(0);
        koltra2::PlayMotion(1);
        EXPECT_THROW(wait(), koltra2::TimeoutError);
        // A timeout ends the waiting and not the motion: the board is still busy afterwards.
        EXPECT_EQ(koltra2::GetStatus(), koltra2::Status::Busy);
        // Without the cancel, the next PlayMotion would be refused as Busy. The plain Wait after
        // it has to return, as no motion is left.
        koltra2::CancelMotion();
        koltra2::Wait();
    }

    // A link that fails while waiting has to surface as ErrComm, not pass for the end of the
    // motion.
    zqsimFailAllOpens(1);
    try {
        koltra2::Wait();
        ADD_FAILURE() << "no error";
    } catch (const koltra2::Error& error) {
        EXPECT_EQ(error.code(), Result::ErrComm);
    }
    zqsimFailAllOpens(0);
}

// A name with characters beyond ASCII, one of them beyond the 16-bit plane,
// reaches the library as the same file.
TEST_F(CppHeader, PathsBeyondAsciiReachTheFile) {
    // The u literals hand the path UTF-16 text, so the name does not depend on the narrow
    // character set of the platform.
    const fs::path folder = fs::temp_directory_path() / u"koltra2_hpp_m\u00F3ci\u00F3n";
    fs::create_directories(folder);
    // U+1F30A needs the surrogate pair D83C DF0A in UTF-16 and four bytes in UTF-8, so a
    // conversion made one unit at a time would break it.
    const fs::path copy = folder / u"ola_\u00FC_\U0001F30A.txt";
    fs::copy_file(Example("wave.txt"), copy, fs::copy_options::overwrite_existing);
    // The no-throw form lets the folder be removed before the result is asserted; an exception
    // here would leave it behind.
    const Result loaded = koltra2::LoadMotion(copy, std::nothrow);
    fs::remove_all(folder);
    ASSERT_EQ(loaded, Result::Ok);

    const std::vector<unsigned char> image = Board(0x201A00, 250);
    // Zeroes the board, so the second comparison cannot pass on bytes left by the first load.
    FreshBoard();
    koltra2::LoadMotion(Example("wave.txt"));
    EXPECT_EQ(Board(0x201A00, 250), image);
}

// A zero inside the name would end it early in the library: the call refuses
// it and sends nothing.
TEST_F(CppHeader, NameWithZeroInsideIsRefusedUnsent) {
    const std::string wave = Example("wave.txt").string();
    // The zero is added by count, because a "\0" literal would append as an empty string. Cut at
    // the zero, the name is that of the existing wave.txt, so a call that missed the zero would
    // load it and return Ok.
    const fs::path cut = wave + std::string(1, '\0') + "x";
    EXPECT_EQ(koltra2::LoadMotion(cut, std::nothrow), Result::ErrFile);
    EXPECT_EQ(zqsimTraceCount(), 0u);
}

// A refused load names the file it was given.
TEST_F(CppHeader, ALoadsErrorNamesTheFile) {
    const fs::path missing = Example("missing.txt");
    try {
        koltra2::LoadMotion(missing);
        ADD_FAILURE() << "no exception";
    } catch (const koltra2::Error& error) {
        // The message is the C call with its argument, then the name of the code.
        EXPECT_EQ(std::string(error.what()),
                  "KOLTRA2_LoadMotion(" + missing.string() + "): KOLTRA2_ERR_FILE");
    }
}

// koltra2::motion over the motion library: what it reads it compiles as
// the load does, writes and reads back, and what it refuses throws with the
// node.
TEST_F(CppHeader, MotionsReadCompileAndWriteAsTheLoadReadsThem) {
    using koltra2::motion::Motion;
    const Motion wave = Motion::Read(Example("wave.txt"));
    EXPECT_NE(wave.ToJson().find("\"schema\": 1"), std::string::npos);
    const koltra2::motion::Image image = wave.Compile();
    koltra2::LoadMotion(Example("wave.txt"));
    // Reads as many bytes as the compiled image has, so the whole image is compared.
    EXPECT_EQ(Board(0x201A00, image.bytes.size()), image.bytes);
    EXPECT_NE(image.listing.find("OpVarCon"), std::string::npos);

    const fs::path copy = fs::temp_directory_path() / "koltra2_hpp_motion_copy.txt";
    koltra2::motion::WriteOptions options;
    options.encoding = "utf16";
    wave.Write(copy, options);
    // The encoding changes only the text: the copy read back compiles to the same bytes.
    EXPECT_EQ(Motion::Read(copy).Compile().bytes, image.bytes);
    const std::vector<unsigned char> text = Motion::Read(copy).Text();
    // Fatal, because the two reads below index the vector. FF FE is the byte order mark of
    // little-endian UTF-16.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], 0xFF);
    EXPECT_EQ(text[1], 0xFE);
    fs::remove(copy);

    try {
        wave.Convert("POSEDEF_WORD_N");
        ADD_FAILURE() << "no exception";
    } catch (const koltra2::motion::Error& error) {
        EXPECT_EQ(error.code(), KOLTRA2_MOTION_ERR_REFUSED);
        // rfind with start 0 can match only at the beginning, so this is a test for the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("node 1: ", 0), 0u) << error.what();
    }
    try {
        Motion::FromJson("{\"schema\": 2}");
        ADD_FAILURE() << "no exception";
    } catch (const koltra2::motion::Error& error) {
        EXPECT_EQ(error.code(), KOLTRA2_MOTION_ERR_JSON);
        EXPECT_STREQ(error.name(), "KOLTRA2_MOTION_ERR_JSON");
    }
    // CheckFile puts a file it cannot open into the text it returns and does not throw.
    EXPECT_NE(Motion::CheckFile(Example("missing.txt")).find("\"cannot-open\""), std::string::npos);
}

// A motion made and edited through the header alone, by the library's rules:
// a sweep played whole, an edit refused with its node, a pose no link
// reaches named by the check.
TEST_F(CppHeader, MakesAndEditsAMotionByTheLibrarysRules) {
    using koltra2::motion::Motion;
    // The nodes are numbered in the order they are appended: StartMot is 0, the poses are 1 to 50
    // and EndMot is 51, which makes the 52 counted below.
    Motion sweep = Motion::Create("POSEDEF_V1R4");
    sweep.Append("StartMot");
    for (int k = 0; k < 50; ++k) {
        const std::size_t pose = sweep.Append("Pose");
        sweep.Set(pose, "poseTime", 4);
        // Axis 0 climbs by 16 a pose from 2048, so pose 50, made with k = 49, holds 2048 + 784 =
        // 2832.
        sweep.SetAxis(pose, 0, 0x0800 + 16 * k);
    }
    sweep.Append("EndMot");
    EXPECT_EQ(sweep.NodeCount(), 52u);
    // No link was set by hand: appending linked pose 1 to the node after it.
    EXPECT_EQ(sweep.Get(1, "next"), 2);
    EXPECT_EQ(sweep.Axis(50, 0), 0x0800 + 16 * 49);
    sweep.Check();
    EXPECT_TRUE(sweep.Findings().empty());
    const fs::path file = fs::temp_directory_path() / "koltra2_hpp_sweep.txt";
    sweep.Write(file);
    koltra2::LoadMotion(file);
    fs::remove(file);

    try {
        sweep.Move(3, 0);
        // Fatal, since the steps below rely on the nodes keeping their order.
        FAIL() << "a move to node 0 went through";
    } catch (const koltra2::motion::Error& error) {
        EXPECT_EQ(error.code(), KOLTRA2_MOTION_ERR_REFUSED);
        EXPECT_EQ(std::string(error.what()).rfind("node 3: ", 0), 0u) << error.what();
    }
    // Links node 1 past node 2, so no link leads to node 2 any more. Check has to run again before
    // the findings show it, and it comes as a single finding that is not an error.
    sweep.Set(1, "next", 3);
    sweep.Check();
    const std::vector<Motion::Finding> findings = sweep.Findings();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "unreachable");
    EXPECT_EQ(findings[0].node, 2);
    EXPECT_FALSE(findings[0].error);
    EXPECT_EQ(sweep.LeftOut(), "");

    // The values run pose by pose, two axes each: pose 0 gets 1 and 2, pose 1 gets 3 and 4, so
    // Axis(1, 1) is 4. There is no start node here, the poses begin at node 0, and the link field
    // is nextIndex where the sweep has next.
    const Motion steps = Motion::Sequence("POSEDEF_WORD_N", {10, 20}, 2, {1, 2, 3, 4});
    EXPECT_EQ(steps.Kind(1), "Pose");
    EXPECT_EQ(steps.Get(0, "nextIndex"), 1);
    EXPECT_EQ(steps.Axis(1, 1), 4);
}

}  // namespace
