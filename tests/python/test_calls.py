"""The eight calls through the package, on the simulated board: what reaches
the board when they work, and the exception (or the code) when they do not."""

from __future__ import annotations

import os
import pathlib
import shutil

import pytest

import koltra2
from koltra2 import Result, Status, raw
from support import WAVE

MOTION_POINTER = 0x200080
MOTION_NUMBER = 0x200090
CANCEL_FLAG = 0x200184
VARIABLES = 0x200800
SERVO_POWER = 0x2009F8
IMAGE = 0x201A00
RUNNING = bytes([0x00, 0x1A, 0x20, 0x00])


def variable(number: int) -> int:
    return VARIABLES + 2 * number


@pytest.fixture
def board(koltra2_sim):
    return koltra2_sim


@pytest.fixture
def wave_image(board):
    """The first chunk of the image wave.txt becomes, wiped from the board again."""
    koltra2.load_motion(str(WAVE))
    image = board.read(IMAGE, 250)
    board.write(IMAGE, bytes(250))
    board.clear_trace()
    return image


# Loading.


@pytest.mark.parametrize(
    "name",
    ["wave.txt", "moción_ü.txt", "波形.txt", "wave_\U0001F30A.txt"],
    ids=["ascii", "latin", "cjk", "beyond-16-bits"],
)
@pytest.mark.parametrize("kind", [str, pathlib.Path, os.fsencode], ids=["str", "Path", "bytes"])
def test_any_name_loads_the_file_it_names(board, wave_image, tmp_path, name, kind):
    folder = tmp_path / "año"
    folder.mkdir()
    shutil.copy(WAVE, folder / name)
    koltra2.load_motion(kind(str(folder / name)))
    assert board.read(IMAGE, 250) == wave_image


@pytest.mark.skipif(os.name != "posix", reason="names of bytes are POSIX's")
@pytest.mark.parametrize(
    "kind",
    [lambda name: name, lambda name: os.fsdecode(name)],
    ids=["bytes", "str-with-surrogate-escapes"],
)
def test_a_name_that_is_no_utf8_loads_the_file_of_those_bytes(board, wave_image, tmp_path, kind):
    name = os.fsencode(tmp_path) + b"/lat\xe9-\xff.txt"
    shutil.copy(WAVE, name)
    koltra2.load_motion(kind(name))
    assert board.read(IMAGE, 250) == wave_image


def test_the_name_goes_as_utf16_units_with_a_terminator():
    # The library reads units up to a zero unit: without it, past the name.
    assert raw.encode_name("é\U0001F30A") == b"\xe9\x00\x3c\xd8\x0a\xdf\x00\x00"


def test_a_name_with_a_zero_inside_is_refused_before_the_board(board):
    with pytest.raises(ValueError):
        koltra2.load_motion(str(WAVE) + "\0.txt")
    with pytest.raises(TypeError):
        koltra2.load_motion(42)  # type: ignore[arg-type]
    assert board.trace() == []


def no_open(board):
    board.fail_all_opens()


def running(board):
    board.write(MOTION_POINTER, RUNNING)


@pytest.mark.parametrize(
    "arrange, name, error",
    [
        (None, "missing.txt", koltra2.FileError),
        (None, "", koltra2.FileError),
        (None, "README.md", koltra2.FormatError),
        (no_open, "wave.txt", koltra2.CommError),
        (running, "wave.txt", koltra2.BusyError),
    ],
    ids=["missing", "empty-name", "no-format", "no-link", "busy"],
)
def test_load_failures(board, arrange, name, error):
    path = "" if name == "" else str(WAVE.parent / name)
    if arrange:
        arrange(board)
    with pytest.raises(error) as raised:
        koltra2.load_motion(path)
    assert raised.value.call == "KOLTRA2_LoadMotion"
    # A file that cannot be opened is an OSError of that name, as open() gives.
    assert isinstance(raised.value, OSError) == (error is koltra2.FileError)
    if error is koltra2.FileError:
        assert raised.value.filename == path
    assert raw.load_motion(path) == raised.value.code
    assert board.read(IMAGE, 4) == bytes(4)


# Motions.


@pytest.mark.parametrize(
    "number, sent",
    [(1, b"\x01\x00"), (65536 + 5, b"\x05\x00"), (-1, b"\xff\xff"), (2**40 + 3, b"\x03\x00")],
)
def test_play_sends_the_low_16_bits_and_starts_the_image(board, number, sent):
    koltra2.play_motion(number)
    assert board.read(MOTION_NUMBER, 2) == sent
    assert board.read(MOTION_POINTER, 4) == RUNNING


def test_play_while_a_motion_runs_writes_nothing(board):
    board.write(MOTION_NUMBER, b"\x77\x77")
    running(board)
    with pytest.raises(koltra2.BusyError):
        koltra2.play_motion(1)
    assert board.read(MOTION_NUMBER, 2) == b"\x77\x77"


def test_play_whose_second_write_fails_has_sent_the_number(board):
    board.fail_write_exec(3)  # the status request, the number, then the pointer
    with pytest.raises(koltra2.CommError):
        koltra2.play_motion(5)
    assert board.read(MOTION_NUMBER, 2) == b"\x05\x00"
    assert board.read(MOTION_POINTER, 4) == bytes(4)


def test_stop_writes_motion_number_zero(board):
    board.write(MOTION_NUMBER, b"\x05\x00")
    running(board)
    koltra2.stop_motion()
    assert board.read(MOTION_NUMBER, 2) == b"\x00\x00"
    assert board.read(MOTION_POINTER, 4) == RUNNING


def test_cancel_clears_the_pointer_then_raises_the_flag(board):
    running(board)
    koltra2.cancel_motion()
    assert board.read(MOTION_POINTER, 4) == bytes(4)
    assert board.read(CANCEL_FLAG, 2) == b"\x01\x00"


def test_cancel_whose_second_write_fails_has_cleared_the_pointer(board):
    running(board)
    board.fail_write_exec(2)
    with pytest.raises(koltra2.CommError):
        koltra2.cancel_motion()
    assert board.read(MOTION_POINTER, 4) == bytes(4)
    assert board.read(CANCEL_FLAG, 2) == b"\x00\x00"


@pytest.mark.parametrize(
    "pointer, answer",
    [(bytes(4), Status.IDLE), (RUNNING, Status.BUSY), (b"\x00\x01\x00\x00", Status.BUSY)],
    ids=["zero", "image", "second-byte"],
)
def test_status_answers_from_the_motion_pointer(board, pointer, answer):
    board.write(MOTION_POINTER, pointer)
    assert koltra2.status() is answer
    assert raw.get_status() == answer


# Variables and servo power.


@pytest.mark.parametrize(
    "stored, value",
    [(b"\xfb\xff", -5), (b"\xff\x7f", 32767), (b"\x00\x80", -32768), (b"\x05\x00", 5)],
)
def test_get_value_is_signed(board, stored, value):
    board.write(variable(10), stored)
    assert koltra2.get_value(10) == value


@pytest.mark.parametrize("number", [-1, 256, 2**31, 2**32 + 10, -(2**32) + 10])
def test_get_value_outside_the_table_raises_and_sends_nothing(board, number):
    board.write(variable(10), b"\xfb\xff")
    with pytest.raises(koltra2.RangeError):
        koltra2.get_value(number)
    assert raw.get_value(number) == 0  # the C call's answer
    assert board.trace() == []


@pytest.mark.parametrize(
    "number, value, stored",
    [
        (10, -5, b"\xfb\xff"),
        (255, 1, b"\x01\x00"),
        (10, 256, b"\x00\x01"),
        (10, -32768, b"\x00\x80"),
        (10, 65535, b"\xff\xff"),
        (0, 40000, b"\x40\x9c"),
    ],
)
def test_set_value_stores_the_16_bits(board, number, value, stored):
    koltra2.set_value(number, value)
    assert board.read(variable(number), 2) == stored


@pytest.mark.parametrize(
    "value, stored", [(65536 + 1, b"\x01\x00"), (2**40 + 7, b"\x07\x00"), (-32769, b"\xff\x7f")]
)
def test_raw_set_value_stores_the_low_16_bits_as_the_c_call(board, value, stored):
    assert raw.set_value(10, value) == Result.OK
    assert board.read(variable(10), 2) == stored


@pytest.mark.parametrize("number", [256, -1, 2**32, 2**32 + 10, -(2**32) + 10])
def test_set_value_outside_the_table_raises_and_sends_nothing(board, number):
    with pytest.raises(koltra2.RangeError):
        koltra2.set_value(number, 1)
    assert raw.set_value(number, 1) == Result.ERR_RANGE
    assert board.read(variable(10), 2) == b"\x00\x00"
    assert board.trace() == []


@pytest.mark.parametrize(
    "on, stored", [(True, b"\x01\x00"), (1, b"\x01\x00"), (False, b"\x00\x00"), (0, b"\x00\x00")]
)
def test_servo_power_writes_variable_252(board, on, stored):
    board.write(SERVO_POWER, b"\x07\x07")
    koltra2.servo_power(on)
    assert board.read(SERVO_POWER, 2) == stored
    assert koltra2.get_value(252) == stored[0]


@pytest.mark.parametrize("on, stored", [(2, b"\x01\x00"), (-1, b"\x01\x00"), (0, b"\x00\x00")])
def test_raw_servo_power_is_on_for_any_other_integer_than_0(board, on, stored):
    board.write(SERVO_POWER, b"\x07\x07")
    assert raw.servo_power(on) == Result.OK
    assert board.read(SERVO_POWER, 2) == stored


# Arguments refused before any call: nothing reaches the board.
REFUSED_ARGUMENTS = [
    ("servo_power", ("off",), TypeError),
    ("servo_power", ("0",), TypeError),
    ("servo_power", (float("nan"),), TypeError),
    ("servo_power", (1.0,), TypeError),
    ("servo_power", (2,), TypeError),
    ("servo_power", (-1,), TypeError),
    ("servo_power", (None,), TypeError),
    ("get_value", (-1,), koltra2.RangeError),
    ("get_value", (256,), koltra2.RangeError),
    ("get_value", (1.7,), TypeError),
    ("get_value", ("10",), TypeError),
    ("set_value", (-1, 3), koltra2.RangeError),
    ("set_value", (256, 3), koltra2.RangeError),
    ("set_value", (10, 70000), koltra2.RangeError),
    ("set_value", (10, 65536), koltra2.RangeError),
    ("set_value", (10, -32769), koltra2.RangeError),
    ("set_value", (10, 1.7), TypeError),
    ("set_value", (10, "1"), TypeError),
    ("set_value", ("10", 1), TypeError),
    ("set_value", (10.0, 1), TypeError),
]


@pytest.mark.parametrize(
    "name, arguments, error",
    REFUSED_ARGUMENTS,
    ids=[f"{name}{arguments!r}" for name, arguments, _ in REFUSED_ARGUMENTS],
)
def test_arguments_outside_the_rule_are_refused_before_any_call(board, name, arguments, error):
    board.write(SERVO_POWER, b"\x07\x07")
    with pytest.raises(error) as raised:
        getattr(koltra2, name)(*arguments)
    if error is koltra2.RangeError:
        assert raised.value.code == Result.ERR_RANGE
    assert board.trace() == []
    assert board.read(SERVO_POWER, 2) == b"\x07\x07"


def test_a_value_out_of_range_says_so_not_the_number():
    with pytest.raises(koltra2.RangeError, match="16 bits"):
        koltra2.set_value(10, 70000)
    with pytest.raises(koltra2.RangeError, match="variable number"):
        koltra2.set_value(300, 1)


@pytest.mark.parametrize(
    "name, arguments",
    [("servo_power", ("off",)), ("servo_power", (0.0,)), ("set_value", (10, 1.7)),
     ("get_value", ("10",))],
)
def test_raw_takes_integers_only_too(board, name, arguments):
    with pytest.raises(TypeError):
        getattr(raw, name)(*arguments)
    assert board.trace() == []


# Waiting for a motion to end.


def test_wait_returns_once_the_motion_has_ended(board, wave_image):
    board.set_motion_duration(30)
    koltra2.load_motion(str(WAVE))
    koltra2.play_motion(1)
    koltra2.wait(timeout=60, interval=0.005)
    assert koltra2.status() is Status.IDLE


def test_wait_raises_timeout_error_while_the_motion_runs(board):
    running(board)
    with pytest.raises(TimeoutError):
        koltra2.wait(timeout=0.05, interval=0.01)
    with pytest.raises(TimeoutError):
        koltra2.wait(timeout=0)
    assert koltra2.status() is Status.BUSY


def test_wait_on_an_idle_board_returns_at_once_and_a_link_failure_raises(board):
    koltra2.wait(timeout=0)
    no_open(board)
    with pytest.raises(koltra2.CommError):
        koltra2.wait()


# No link: every call fails with ERR_COMM, raw or raised; get_value says 0.

NO_LINK_CALLS = [
    ("play_motion", (1,)),
    ("stop_motion", ()),
    ("cancel_motion", ()),
    ("set_value", (10, 1)),
    ("servo_power", (True,)),
]


@pytest.mark.parametrize("name, arguments", NO_LINK_CALLS, ids=[n for n, _ in NO_LINK_CALLS])
def test_without_a_link_each_call_raises_comm_error(board, name, arguments):
    no_open(board)
    with pytest.raises(koltra2.CommError):
        getattr(koltra2, name)(*arguments)
    code = getattr(raw, name)(*arguments)
    assert code == Result.ERR_COMM and isinstance(code, Result)


def test_without_a_link_status_raises_and_get_value_is_0(board):
    board.write(variable(10), b"\xfb\xff")
    no_open(board)
    with pytest.raises(koltra2.CommError):
        koltra2.status()
    assert raw.get_status() == Result.ERR_COMM
    assert koltra2.get_value(10) == 0
