"""The simulated board's back door through koltra2.sim, and the fixture that
hands it to each test fresh."""

from __future__ import annotations

import pytest

import koltra2
import koltra2.sim
from koltra2.sim import Call
from support import WAVE

VARIABLE_10 = 0x200814
MOTION_POINTER = 0x200080


def test_memory_reads_back_what_was_preset(koltra2_sim):
    assert koltra2_sim.write(0x201A00, b"\x01\x02\x03") == 3
    assert koltra2_sim.read(0x2019FF, 5) == b"\x00\x01\x02\x03\x00"
    assert koltra2_sim.read_word(0x201A01) == 0x0302
    # Cut where the address space ends, and nothing past it.
    assert len(koltra2_sim.read(0xFFFFFE, 8)) == 2
    assert koltra2_sim.read(0x7FFFFFFF, 4) == b""
    with pytest.raises(ValueError):
        koltra2_sim.read(2**32, 1)
    with pytest.raises(ValueError):
        koltra2_sim.read(0, -1)


def test_trace_lines_and_notes(koltra2_sim):
    koltra2.set_value(10, -5)
    koltra2_sim.note("after the write")
    assert koltra2_sim.trace() == [
        "zqOpen(6498, 4096, 256, 511) -> 1",
        "zqWriteInit()",
        "zqWritePush(0x200814, 2) FB FF",
        "zqWriteEnd()",
        "zqWriteExec() -> 1",
        "zqClose()",
        "after the write",
    ]
    times = koltra2_sim.trace_times()
    assert len(times) == 7 and times == sorted(times)
    koltra2_sim.clear_trace()
    assert koltra2_sim.trace() == []


def test_events_record_each_call_as_data(koltra2_sim):
    with koltra2_sim.recording() as events:
        koltra2.set_value(10, -5)
        with pytest.raises(RuntimeError):
            with koltra2_sim.recording():
                pass
    koltra2.set_value(11, 1)  # after the block: not recorded
    assert [e.call for e in events] == [
        Call.OPEN,
        Call.WRITE_INIT,
        Call.WRITE_PUSH,
        Call.WRITE_END,
        Call.WRITE_EXEC,
        Call.CLOSE,
    ]
    opened, _, push, _, execute, close = events
    assert (opened.arguments, opened.result) == ((6498, 4096, 256, 511), 1)
    assert (push.arguments, push.data, push.result) == ((VARIABLE_10, 2), b"\xfb\xff", None)
    assert execute.result == 1
    assert [e.text for e in events] == koltra2_sim.trace()[:6]
    assert events == sorted(events, key=lambda e: e.ms)
    assert close.note is None


def test_a_note_is_an_event_with_its_text(koltra2_sim):
    with koltra2_sim.recording() as events:
        koltra2_sim.note("pause 80 ms")
    assert [(e.call, e.note, e.arguments, e.data) for e in events] == [
        (Call.NOTE, "pause 80 ms", (), b"")
    ]


def test_the_event_calls_are_the_headers():
    header = (WAVE.parents[1] / "zqsim" / "include" / "zqsim.h").read_text()
    body = header[header.index("typedef enum zqsimCall") : header.index("} zqsimCall;")]
    names = [word[len("ZQSIM_CALL_") :] for word in body.split() if word.startswith("ZQSIM_CALL_")]
    assert [c.name for c in Call] == [n.rstrip(",") for n in names]
    assert Call.OPEN == 1 and [c.value for c in Call] == list(range(1, len(Call) + 1))


@pytest.mark.parametrize(
    "fault, first, second",
    [
        (lambda b: b.fail_open(2), None, koltra2.CommError),
        (lambda b: b.fail_write_exec(1), koltra2.CommError, None),
        (lambda b: b.fail_all_opens(), koltra2.CommError, koltra2.CommError),
    ],
    ids=["second-open", "first-write", "every-open"],
)
def test_faults_fail_the_calls_they_name(koltra2_sim, fault, first, second):
    fault(koltra2_sim)
    for expected in (first, second):
        if expected is None:
            koltra2.set_value(10, 1)
        else:
            with pytest.raises(expected):
                koltra2.set_value(10, 1)


def test_a_reply_that_never_comes_leaves_the_mirror_to_answer(koltra2_sim):
    if koltra2_sim.supports("set_strict"):
        koltra2_sim.set_strict(False)  # strict mode scrambles the mirror at each close
    koltra2_sim.write(VARIABLE_10, b"\xfb\xff")
    koltra2_sim.set_reply_after(koltra2.sim.NEVER)
    assert koltra2.get_value(10) == 0
    koltra2_sim.set_reply_after(0)
    assert koltra2.get_value(10) == -5


def test_a_longer_reported_request_is_still_sent_whole(koltra2_sim):
    koltra2_sim.write(VARIABLE_10, b"\xfb\xff")
    koltra2_sim.set_read_end_length(20)
    assert koltra2.get_value(10) == -5
    assert "zqReadEnd() -> 20" in koltra2_sim.trace()


def test_violations_are_counted(koltra2_sim):
    # A board-library call with the link closed, made past the SDK.
    koltra2._loader.board_library().zqWriteInit()
    assert koltra2_sim.violations() == 1
    koltra2_sim.reset()
    assert koltra2_sim.violations() == 0


def test_a_motion_ends_by_itself_when_told_to(koltra2_sim):
    if not koltra2_sim.supports("set_motion_duration"):
        pytest.skip("this simulated board cannot end a motion by itself")
    koltra2_sim.set_motion_duration(300)
    koltra2.play_motion(1)
    assert koltra2.status() is koltra2.Status.BUSY
    koltra2_sim.advance_time(300)
    assert koltra2.status() is koltra2.Status.IDLE


def test_strict_mode_counts_what_a_real_board_refuses(koltra2_sim):
    if not koltra2_sim.supports("set_strict"):
        pytest.skip("this simulated board has no strict mode")
    # zqOpen with values other than the SDK's.
    koltra2._loader.board_library().zqOpen(1, 2, 3, 4)
    koltra2._loader.board_library().zqClose()
    assert koltra2_sim.violations() > 0
    koltra2_sim.reset()


# The fixture: these two run in this order; the second must not see the first.


def test_fixture_first_leaves_a_mess(koltra2_sim):
    koltra2_sim.write(0x201A00, b"\xaa")
    koltra2_sim.write(MOTION_POINTER, b"\x00\x1a\x20\x00")
    koltra2_sim.fail_all_opens()
    koltra2_sim.set_read_end_length(3)
    koltra2_sim.note("first test")


def test_fixture_second_gets_a_fresh_board(koltra2_sim):
    assert koltra2_sim.trace() == []
    assert koltra2_sim.read(0x201A00, 1) == b"\x00"
    assert koltra2.status() is koltra2.Status.IDLE
    assert "zqReadEnd() -> 8" in koltra2_sim.trace()
