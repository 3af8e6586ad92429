"""The SDK's eight calls in Python's ways: failures raise :class:`koltra2.Error`."""

from __future__ import annotations

import os

from . import raw
from ._loader import PathArgument
from ._results import Result, Status, check, error_for


def load_motion(path: PathArgument) -> None:
    """Compiles a motion file and writes its image to the board.

    Args:
        path: the motion file, ``str`` or ``os.PathLike``; any characters.

    Raises:
        BusyError: a motion is running; nothing else was done.
        FileError: the name is empty or the file cannot be opened.
        FormatError: the first line names no known format, or the motion
            cannot be compiled; nothing was sent.
        CommError: the link did not open, or a transfer failed (the transfers
            before it are on the board).
    """
    check(raw.load_motion(path), "KOLTRA2_LoadMotion", repr(os.fspath(path)))


def play_motion(number: int) -> None:
    """Starts the loaded motion; the number's low 16 bits are sent.

    Raises:
        BusyError: a motion is running; nothing was written.
        CommError: the link did not open or a write failed.
    """
    check(raw.play_motion(number), "KOLTRA2_PlayMotion", str(number))


def stop_motion() -> None:
    """Writes motion number 0.

    Raises:
        CommError: the link did not open or the write failed.
    """
    check(raw.stop_motion(), "KOLTRA2_StopMotion")


def cancel_motion() -> None:
    """Clears the motion pointer and raises the cancel flag.

    Raises:
        CommError: the link did not open or a write failed.
    """
    check(raw.cancel_motion(), "KOLTRA2_CancelMotion")


def status() -> Status:
    """Whether a motion runs: :attr:`Status.IDLE` or :attr:`Status.BUSY`.

    Raises:
        CommError: the link did not open or the request was not sent.
    """
    code = raw.get_status()
    if code == Result.OK:
        return Status.IDLE
    if code == Result.BUSY:
        return Status.BUSY
    raise error_for(code, "KOLTRA2_GetStatus")


def get_value(number: int) -> int:
    """Board variable ``number`` (0 to 255), a signed 16-bit value.

    As the C call, it cannot report a failure: 0 when the board could not be
    read, and for a number outside 0 to 255 (then nothing is sent).
    """
    return raw.get_value(number)


def set_value(number: int, value: int) -> None:
    """Writes the low 16 bits of ``value`` to board variable ``number``.

    Raises:
        RangeError: the number is not within 0 to 255; nothing was sent.
        CommError: the link did not open or the write failed.
    """
    check(raw.set_value(number, value), "KOLTRA2_SetValue", f"{number}, {value}")


def servo_power(on: bool) -> None:
    """Switches servo power (variable 252) on or off.

    Raises:
        CommError: the link did not open or the write failed.
    """
    check(raw.servo_power(on), "KOLTRA2_ServoPower", "1" if on else "0")
