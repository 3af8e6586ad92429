// Strict mode: every looser use of the link that a real board library would
// not forgive is counted, and only a request sent as the library sends it is
// answered. Each row runs in both modes, since hosts rely on the lenient one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_calls.h"
#include "zqlib.h"
#include "zqsim.h"

namespace zqsim_selftest {
namespace {

// Rows that read nothing.
constexpr int NO_READ = -1;

// The variable every row's request reads.
constexpr unsigned VARIABLE = 0x200800;

// What a row expects of one mode. StrictRows compares both fields for equality, so an extra
// violation fails a row just as a missing one does.
struct Outcome {
    int violations;
    int reply;  // the poll of the request's tag: 1 answered, 0 not; NO_READ
};

struct StrictRow {
    const char* name;
    // A plain function pointer, so the lambdas in ROWS cannot capture. It must leave the link
    // closed, because StrictRows checks that after the run.
    int (*run)();  // one link of calls, opened and closed; returns the reply
    Outcome lenient;
    Outcome strict;
};

// `changed` is an index from 0 to 3. OpenWith(1), for example, passes 6498, 4097, 256, 511. The
// link opens in strict mode too, so the zqClose adds no violation of its own.
int OpenWith(int changed) {
    int values[4] = {6498, 4096, 256, 511};
    ++values[changed];
    zqOpen(values[0], values[1], values[2], values[3]);
    zqClose();
    return NO_READ;
}

// A request with the given tag, sent as the library does, polled under the
// tag's low byte (the byte a lenient board keeps) and under the tag itself.
int RequestTagged(int tag) {
    Open();
    SendLaidOut(LayOut(tag, VARIABLE, 2));
    const int lowByte = zqReadExec(tag & 0xFF);
    // Either poll finding the reply is enough. For tag 256 the low byte is 0 and for -1 it is 255,
    // which is where the lenient rows get their 1; in strict mode both polls must come back empty.
    const int reply = lowByte | zqReadExec(tag);
    zqClose();
    return reply;
}

// A link that lays a request out, lets `send` send it, and polls its tag.
int Request(void (*send)(int n)) {
    Open();
    // `send` runs after zqReadEnd and before the poll, with `n` the length zqReadEnd reported.
    // What it does to the mirror or the link in between is what the row tests.
    send(LayOut(9, VARIABLE, 2));
    const int reply = zqReadExec(9);
    zqClose();
    return reply;
}

// The lenient outcome comes first in a row, then the strict one.
const StrictRow ROWS[] = {
    {"zqOpen with the values the library passes",
     [] {
         Open();
         zqClose();
         return NO_READ;
     },
     {0, NO_READ},
     {0, NO_READ}},
    {"zqOpen with another first value", [] { return OpenWith(0); }, {0, NO_READ}, {1, NO_READ}},
    {"zqOpen with another second value", [] { return OpenWith(1); }, {0, NO_READ}, {1, NO_READ}},
    {"zqOpen with another third value", [] { return OpenWith(2); }, {0, NO_READ}, {1, NO_READ}},
    {"zqOpen with another fourth value", [] { return OpenWith(3); }, {0, NO_READ}, {1, NO_READ}},

    {"a tag of 0", [] { return RequestTagged(0); }, {0, 1}, {0, 1}},
    {"a tag of 255", [] { return RequestTagged(255); }, {0, 1}, {0, 1}},
    {"a tag of 256", [] { return RequestTagged(256); }, {0, 1}, {1, 0}},
    {"a tag of -1", [] { return RequestTagged(-1); }, {0, 1}, {1, 0}},

    {"zqWriteInit abandoning a transfer under way",
     [] {
         Open();
         zqWriteInit();
         zqWritePush(static_cast<int>(VARIABLE), 2);
         // Transfer begins with zqWriteInit, and that call abandons the open transfer. It then
         // runs its own transfer to the end, so zqClose finds nothing pending and strict mode
         // counts 1, not 2.
         Transfer({{VARIABLE, 2}});
         zqClose();
         return NO_READ;
     },
     {0, NO_READ},
     {1, NO_READ}},
    {"zqWriteInit abandoning an ended transfer",
     [] {
         Open();
         zqWriteInit();
         zqWritePush(static_cast<int>(VARIABLE), 2);
         zqWriteEnd();
         Transfer({{VARIABLE, 2}});
         zqClose();
         return NO_READ;
     },
     {0, NO_READ},
     {1, NO_READ}},
    {"zqClose with an ended but unexecuted transfer",
     [] {
         Open();
         zqWriteInit();
         zqWritePush(static_cast<int>(VARIABLE), 2);
         zqWriteEnd();
         zqClose();
         return NO_READ;
     },
     {0, NO_READ},
     {1, NO_READ}},
    {"zqClose with a transfer under way",
     [] {
         Open();
         zqWriteInit();
         zqWritePush(static_cast<int>(VARIABLE), 2);
         zqClose();
         return NO_READ;
     },
     {0, NO_READ},
     {1, NO_READ}},
    {"zqWriteExec without zqWriteEnd",
     [] {
         Open();
         zqWriteInit();
         zqWritePush(static_cast<int>(VARIABLE), 2);
         // Out of turn in both modes. The strict count stays at 1, so the zqClose that follows
         // must not count the same transfer again.
         zqWriteExec();
         zqClose();
         return NO_READ;
     },
     {1, NO_READ},
     {1, NO_READ}},

    {"a request sent as the library sends it",
     [] { return Request([](int n) { SendLaidOut(n); }); },
     {0, 1},
     {0, 1}},
    {"a request whose transfer fails",
     [] {
         return Request([](int n) {
             // Armed after the layout, so the next zqWriteExec is the one that carries the
             // request. Nothing is delivered, hence no reply, and a failed transfer is no
             // violation.
             zqsimFailWriteExec(1);
             SendLaidOut(n);
         });
     },
     {0, 0},
     {0, 0}},
    {"a request sent with its ranges in the other order",
     [] {
         return Request([](int n) {
             StoreRequestPointer();
             Transfer({{REQUEST_AREA, n}, {REQUEST_POINTER, 4}});
         });
     },
     {0, 1},
     {1, 0}},
    {"a request sent in two transfers, the request first",
     [] {
         return Request([](int n) {
             StoreRequestPointer();
             // Strict mode counts twice: this transfer stands between zqReadEnd and the request's,
             // and the next one brings the pointer without the request beside it. The lenient
             // board answers because the request is already in its memory when the pointer
             // arrives.
             Transfer({{REQUEST_AREA, n}});
             Transfer({{REQUEST_POINTER, 4}});
         });
     },
     {0, 1},
     {2, 0}},
    {"a request sent in two transfers, the pointer first",
     [] {
         return Request([](int n) {
             StoreRequestPointer();
             // The pointer arrives while the area in board memory is still zeroed, so even the
             // lenient board has nothing to answer. Strict mode counts only this transfer; the one
             // after it no longer has a request waiting.
             Transfer({{REQUEST_POINTER, 4}});
             Transfer({{REQUEST_AREA, n}});
         });
     },
     {0, 0},
     {1, 0}},
    {"a request sent with a third range",
     [] {
         return Request([](int n) {
             StoreRequestPointer();
             Transfer({{REQUEST_POINTER, 4}, {REQUEST_AREA, n}, {VARIABLE, 2}});
         });
     },
     {0, 1},
     {1, 0}},
    {"a request pointer pushed in a longer range",
     [] {
         return Request([](int n) {
             StoreRequestPointer();
             Transfer({{REQUEST_POINTER, 8}, {REQUEST_AREA, n}});
         });
     },
     {0, 1},
     {1, 0}},
    {"a request sent from another area than zqReadInit's",
     [] {
         return Request([](int n) {
             // The copy makes the request complete at the new area, which is enough for the
             // lenient board. Strict mode holds the pointer to the area given to zqReadInit.
             std::memcpy(zqMemory + 0x200C00, zqMemory + REQUEST_AREA, static_cast<size_t>(n));
             StoreRequestPointer(0x200C00);
             Transfer({{REQUEST_POINTER, 4}, {0x200C00, n}});
         });
     },
     {0, 1},
     {1, 0}},
    {"a request pointer naming another area than the request's",
     [] {
         return Request([](int n) {
             // Nothing was sent to 0x200C00, so the lenient board finds zeros there and gives no
             // reply.
             StoreRequestPointer(0x200C00);
             Transfer({{REQUEST_POINTER, 4}, {REQUEST_AREA, n}});
         });
     },
     {0, 0},
     {1, 0}},
    {"a request pushed shorter than zqReadEnd reported",
     [] {
         // Set before Request lays anything out, so zqReadEnd reports 20. The 8 bytes pushed
         // satisfy the lenient board, but strict mode wants the reported 20.
         zqsimSetReadEndLength(20);
         return Request([](int) { SendLaidOut(8); });
     },
     {0, 1},
     {1, 0}},
    {"a request pushed longer than zqReadEnd reported",
     [] { return Request([](int n) { SendLaidOut(n + 4); }); },
     {0, 1},
     {1, 0}},
    {"a request pushed at the longer length zqReadEnd reported",
     [] {
         zqsimSetReadEndLength(20);
         // Pushes the reported 20 bytes: strict mode goes by what zqReadEnd said, not by the
         // request's true length.
         return Request([](int n) { SendLaidOut(n); });
     },
     {0, 1},
     {0, 1}},
    {"a request changed in the mirror before it is sent",
     [] {
         return Request([](int n) {
             zqMemory[REQUEST_AREA + 2] = 0x02;  // another address to read
             SendLaidOut(n);
         });
     },
     {0, 1},
     {1, 0}},
    {"a write transfer between zqReadEnd and the request's",
     [] {
         return Request([](int n) {
             // The stray transfer costs one violation but does not spoil the request, which is
             // still sent in the right form and answered.
             Write(0x200900, {1, 0});
             SendLaidOut(n);
         });
     },
     {0, 1},
     {1, 1}},
    {"a request sent a second time",
     [] {
         Open();
         const int n = LayOut(9, VARIABLE, 2);
         SendLaidOut(n);
         // Takes the first reply, so that the poll below can only find one made by the second
         // sending. In strict mode the layout was used up by the first sending, and the second is
         // a pointer write with no request laid out.
         zqReadExec(9);
         SendLaidOut(n);
         const int reply = zqReadExec(9);
         zqClose();
         return reply;
     },
     {0, 1},
     {1, 0}},
    {"a reply left unread at zqClose",
     [] {
         Open();
         SendReadRequest(9, VARIABLE, 2);
         zqClose();
         Open();
         // Polls the same tag in a new link: a reply still waiting at zqClose must not survive
         // into it, in either mode.
         const int reply = zqReadExec(9);
         zqClose();
         return reply;
     },
     {0, 0},
     {0, 0}},
};

TEST_F(SimulatedBoard, StrictRows) {
    for (const StrictRow& row : ROWS) {
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (strict ? ", strict" : ", lenient"));
            // Reset comes before zqsimSetStrict, since it turns strict mode off. It also clears
            // the violations and any fault the previous row set, such as the reported length of
            // 20.
            zqsimReset();
            zqsimSetStrict(strict ? 1 : 0);
            const int reply = row.run();
            const Outcome& expected = strict ? row.strict : row.lenient;
            EXPECT_EQ(zqsimViolations(), expected.violations);
            EXPECT_EQ(reply, expected.reply);
            EXPECT_EQ(zqsimLinkOpen(), 0);
        }
    }
}

// The strict board answers with the bytes of the ranges asked for.
TEST_F(SimulatedBoard, StrictReplyCarriesTheBoardsBytes) {
    zqsimSetStrict(1);
    const Bytes value = {0x34, 0x12};
    // Presets board memory only, so the value can reach the mirror only through the reply.
    zqsimWriteBoard(VARIABLE + 6, value.data(), value.size());
    ASSERT_EQ(Open(), 1);
    SendReadRequest(17, VARIABLE + 6, 2);
    EXPECT_EQ(zqReadExec(17), 1);
    // Compared before zqClose, which overwrites the reply in strict mode.
    EXPECT_EQ(Mirror(VARIABLE + 6, 2), value);
    zqClose();
    EXPECT_EQ(zqsimViolations(), 0);
}

// At zqClose a strict board overwrites what the replies put in the mirror,
// and only that; a lenient one leaves the mirror to the host.
TEST_F(SimulatedBoard, StrictModeScramblesTheRepliesAtClose) {
    const Bytes value = {0x34, 0x12};
    const Bytes scrambled = {ZQSIM_SCRAMBLED_BYTE, ZQSIM_SCRAMBLED_BYTE};
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        zqsimReset();
        zqsimSetStrict(strict ? 1 : 0);
        zqsimWriteBoard(VARIABLE, value.data(), value.size());
        zqMemory[VARIABLE + 2] = 0x77;  // the host's own byte beside the reply
        ASSERT_EQ(Open(), 1);
        SendReadRequest(9, VARIABLE, 2);
        EXPECT_EQ(zqReadExec(9), 1);
        EXPECT_EQ(Mirror(VARIABLE, 2), value);
        zqClose();
        // The third byte is 0x77 in both modes: the reply covered two bytes, so scrambling must
        // stop there.
        const Bytes kept =
            strict ? Bytes{scrambled[0], scrambled[1], 0x77} : Bytes{0x34, 0x12, 0x77};
        EXPECT_EQ(Mirror(VARIABLE, 3), kept);

        // What the host stores there afterwards stays: the next link read nothing.
        zqMemory[VARIABLE] = 0x55;
        ASSERT_EQ(Open(), 1);
        zqClose();
        // Fails if the strict board still remembered the first link's reply range and scrambled it
        // again at the second zqClose.
        EXPECT_EQ(zqMemory[VARIABLE], 0x55);
        EXPECT_EQ(zqsimViolations(), 0);
    }
}

TEST_F(SimulatedBoard, ResetLeavesStrictModeOff) {
    zqsimSetStrict(1);
    zqsimReset();
    // Four wrong values would count as a violation in strict mode, so a count of 0 shows that the
    // reset switched it off.
    zqOpen(1, 2, 3, 4);
    zqClose();
    EXPECT_EQ(zqsimViolations(), 0);
}

}  // namespace
}  // namespace zqsim_selftest
