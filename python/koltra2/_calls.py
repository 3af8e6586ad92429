"""The SDK's eight calls in Python's ways: failures raise :class:`koltra2.Error`."""

from __future__ import annotations

import os
import time
from typing import TYPE_CHECKING, Any, Optional, Union

from . import raw
from ._loader import PathArgument
from ._motion_library import encode_path
from ._results import (
    FileError,
    FormatError,
    RangeError,
    Result,
    Status,
    check,
    error_for,
    path_errno,
    with_errno,
)

if TYPE_CHECKING:
    from .motion import Motion, ProfileArgument
from .raw import _integer

# The board's variables: numbers 0 to 255, values of 16 bits, signed or not.
_VARIABLES = range(256)
_VALUE_LOWEST = -32768
_VALUE_HIGHEST = 65535


def _out_of_range(call: str, detail: str, why: str) -> RangeError:
    error = RangeError(Result.ERR_RANGE, call)
    error.args = (f"{call}({detail}): {error.name} ({why})",)
    return error


def _variable_number(number: object, call: str, detail: str) -> int:
    checked = _integer(number, "a variable number")
    if checked not in _VARIABLES:
        raise _out_of_range(call, detail, "the variable number lies outside 0 to 255")
    return checked


def load_motion(
    path: "Union[PathArgument, Motion]",
    *,
    force: bool = False,
    profile: "ProfileArgument" = None,
) -> None:
    """Compiles a motion file and writes its image to the board.

    Args:
        path: the motion file, ``str`` or ``os.PathLike``; any characters.
            Or a :class:`koltra2.motion.Motion`, whose text goes into a
            private file of the user's alone (mode 0600) for the load, and is
            removed after.
        force: load even when the axis profile refuses a pose.
        profile: the axis profile the poses are held to before anything is
            sent: None for ``koltra2-axes.json`` beside the file, if there is
            one (a Motion: its own profile); a path; False for none.

    Raises:
        koltra2.motion.LimitError: a pose lies beyond its axis's limits in
            the axis profile, or the profile cannot be read; nothing was sent.
        BusyError: a motion is running; nothing else was done.
        FileError: the name is empty or the file cannot be opened; it is
            also an :class:`OSError` whose ``filename`` is ``path``, and
            whose ``errno`` says why where the file's status tells it
            (``except FileNotFoundError`` catches a missing file).
        FormatError: the first line names no known format, or the motion
            cannot be compiled; nothing was sent. Its ``filename`` is
            ``path``.
        CommError: the link did not open, or a transfer failed (the transfers
            before it are on the board).

    A :class:`FileError` or :class:`FormatError` says why: once the library
    has refused the file, the checker of :mod:`koltra2.motion` reads it, and
    the message ends with the first error's line and words (``line 3: pose
    0's nextIndex 5 names no pose``); ``findings`` holds all it found. Where
    the motion library cannot be loaded, the error is raised without them.
    """
    from . import motion

    if isinstance(path, motion.Motion):
        model = path
        if profile is not None and profile is not False and profile is not True:
            model = motion.from_json(model.to_json())
            with motion._Handle.of(model) as handle:
                motion._call(
                    "koltra2_motion_set_profile", handle.pointer, encode_path(profile)
                )
                model = handle.motion()
        elif profile is False:
            model = motion.from_json(model.to_json())
            model.profile = None
        motion._load_model(model, force, lambda name: load_motion(name, force=True, profile=False))
        return
    if not force:
        motion._hold_to_profile(path, profile)
    code = raw.load_motion(path)
    detail = repr(os.fspath(path))
    if code in (Result.ERR_FILE, Result.ERR_FORMAT):
        # The load itself is as the library made it; only its refusal is
        # read again, to say why.
        from .motion import _refusal_detail

        found = _refusal_detail(path)
        explanation, findings = found if found is not None else (None, [])
        error = FileError if code == Result.ERR_FILE else FormatError
        raised = error(
            code,
            "KOLTRA2_LoadMotion",
            detail,
            filename=path,
            explanation=explanation,
            findings=findings,
        )
        if isinstance(raised, FileError):
            raised = with_errno(raised, path_errno(path))
        raise raised
    check(code, "KOLTRA2_LoadMotion", detail)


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


def wait(timeout: Optional[float] = None, interval: float = 0.05) -> None:
    """Asks the status every ``interval`` seconds until no motion runs.

    Args:
        timeout: the most seconds to wait; None waits as long as it takes.
        interval: the pause between two status requests, in seconds.

    Raises:
        TimeoutError: a motion still runs after ``timeout`` seconds.
        CommError: the status could not be read.
    """
    if timeout is not None and timeout < 0:
        raise ValueError(f"timeout must not be negative: {timeout}")
    if interval <= 0:
        raise ValueError(f"interval must be positive: {interval}")
    deadline = None if timeout is None else time.monotonic() + timeout
    while status() is Status.BUSY:
        if deadline is not None:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"koltra2.wait: a motion still runs after {timeout} s")
            time.sleep(min(interval, left))
        else:
            time.sleep(interval)


def get_value(number: int) -> int:
    """Board variable ``number`` (0 to 255), a signed 16-bit value.

    As the C call, it cannot report a failure of the board: 0 when the board
    could not be read.

    Raises:
        RangeError: the number is not within 0 to 255; nothing was sent.
        TypeError: the number is no integer; nothing was sent.
    """
    checked = _variable_number(number, "KOLTRA2_GetValue", repr(number))
    return raw.get_value(checked)


def set_value(number: int, value: int) -> None:
    """Writes ``value`` to board variable ``number``: its 16 bits, so that
    -32768 to 32767 and 0 to 65535 both fit (as the board holds them,
    40000 reads back as -25536).

    Raises:
        RangeError: the number is not within 0 to 255, or the value not
            within -32768 to 65535; nothing was sent.
        TypeError: the number or the value is no integer; nothing was sent.
        CommError: the link did not open or the write failed.
    """
    detail = f"{number!r}, {value!r}"
    checked = _variable_number(number, "KOLTRA2_SetValue", detail)
    checked_value = _integer(value, "a variable's value")
    if not _VALUE_LOWEST <= checked_value <= _VALUE_HIGHEST:
        raise _out_of_range(
            "KOLTRA2_SetValue", detail, "the value does not fit the board's 16 bits: -32768 to 65535"
        )
    check(raw.set_value(checked, checked_value), "KOLTRA2_SetValue", detail)


def servo_power(on: bool) -> None:
    """Switches servo power (variable 252) on (True or 1) or off (False or 0).

    Raises:
        TypeError: ``on`` is neither a bool nor the integer 0 or 1 (such as
            the text "off", or 2); nothing was sent.
        CommError: the link did not open or the write failed.
    """
    if not (isinstance(on, int) and on in (0, 1)):
        raise TypeError(f"servo_power takes True or False (or 1 or 0), not {on!r}")
    check(raw.servo_power(on), "KOLTRA2_ServoPower", "1" if on else "0")
