"""The SDK's eight calls returning their codes, for those who want no exceptions.

Each function makes the C call of the same name and returns its result: a
:class:`koltra2.Result` member (an ``int``), or the plain number should the
library ever return one that is no result code. :func:`get_value` returns the
variable's value, as the C call does.
"""

from __future__ import annotations

import os

from ._loader import PathArgument, sdk_library
from ._results import Result, as_result

# The ranges of the C arguments. Beyond them ctypes would keep the low 32
# bits and reach another variable; within them it passes the number as it is.
_INT_MIN = -(2**31)
_INT_MAX = 2**31 - 1
_UINT_MAX = 2**32 - 1


def encode_name(path: PathArgument) -> bytes:
    """A motion file name as the SDK takes it: UTF-16LE code units ending in a
    zero unit.

    Raises:
        TypeError: ``path`` is neither text nor a path.
        ValueError: the name holds a zero character, where the library's
            name would end.
    """
    name = os.fspath(path)
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if not isinstance(name, str):
        raise TypeError(f"a motion file name must be str or os.PathLike, not {type(path).__name__}")
    if "\0" in name:
        raise ValueError(f"a motion file name must not hold a zero character: {name!r}")
    # Unpaired surrogates go as they are; the library then refuses the name.
    return name.encode("utf-16-le", "surrogatepass") + b"\0\0"


def load_motion(path: PathArgument) -> int:
    """``KOLTRA2_LoadMotion``: compiles a motion file and writes its image to
    the board. ``OK``, ``BUSY``, ``ERR_FILE``, ``ERR_FORMAT`` or ``ERR_COMM``."""
    return as_result(sdk_library().KOLTRA2_LoadMotion(encode_name(path)))


def play_motion(number: int) -> int:
    """``KOLTRA2_PlayMotion``: starts the loaded motion; the number's low 16
    bits are sent (ctypes passes its low 32). ``OK``, ``BUSY`` or ``ERR_COMM``."""
    return as_result(sdk_library().KOLTRA2_PlayMotion(number))


def stop_motion() -> int:
    """``KOLTRA2_StopMotion``: writes motion number 0. ``OK`` or ``ERR_COMM``."""
    return as_result(sdk_library().KOLTRA2_StopMotion())


def cancel_motion() -> int:
    """``KOLTRA2_CancelMotion``: clears the motion pointer and raises the
    cancel flag. ``OK`` or ``ERR_COMM``."""
    return as_result(sdk_library().KOLTRA2_CancelMotion())


def get_status() -> int:
    """``KOLTRA2_GetStatus``: ``OK`` when no motion runs, ``BUSY`` when one
    does, ``ERR_COMM`` when the board could not be asked."""
    return as_result(sdk_library().KOLTRA2_GetStatus())


def _integer(value: object, what: str) -> int:
    # Only integers reach the C call: no text or float is read as a number.
    if isinstance(value, int):
        return value
    index = getattr(type(value), "__index__", None)
    if index is None:
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
    result = index(value)
    assert isinstance(result, int)
    return result


def get_value(number: int) -> int:
    """``KOLTRA2_GetValue``: variable ``number`` (0 to 255) as a signed 16-bit
    value; 0 on any failure, and for a number outside 0 to 255 (nothing is sent).
    A number that is no integer raises TypeError."""
    number = _integer(number, "a variable number")
    if not _INT_MIN <= number <= _INT_MAX:
        return 0  # what the library answers for any number outside the table
    return int(sdk_library().KOLTRA2_GetValue(number))


def set_value(number: int, value: int) -> int:
    """``KOLTRA2_SetValue``: writes the low 16 bits of ``value`` to variable
    ``number``. ``OK``, ``ERR_RANGE`` (above 255, or negative: nothing is sent)
    or ``ERR_COMM``. A number or value that is no integer raises TypeError;
    a value beyond 32 bits goes as its low 32."""
    number = _integer(number, "a variable number")
    value = _integer(value, "a variable's value")
    if not 0 <= number <= _UINT_MAX:
        return Result.ERR_RANGE  # as the library answers, without reaching the board
    return as_result(sdk_library().KOLTRA2_SetValue(number, value))


def servo_power(on: int) -> int:
    """``KOLTRA2_ServoPower``: switches servo power (variable 252) off for 0
    and on for any other integer, as the C call does. ``OK`` or ``ERR_COMM``.
    Anything but an integer (a text such as "off", a float) raises TypeError."""
    return as_result(sdk_library().KOLTRA2_ServoPower(0 if _integer(on, "on") == 0 else 1))
