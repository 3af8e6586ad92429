"""The KOLTRA2 SDK from Python: drive a KOLTRA2 servo controller board.

The eight calls of the SDK, in Python's ways::

    import koltra2

    koltra2.load_motion("wave.txt")
    koltra2.servo_power(True)
    koltra2.play_motion(1)
    koltra2.wait(timeout=30)
    print(koltra2.get_value(10))

Failures raise :class:`Error` (one subclass per result code);
:mod:`koltra2.raw` has the same calls returning their codes.

The SDK is loaded on the first call, and with it the board library it
drives: the board's own ``zqlib``, as the system's loader finds it, unless
:mod:`koltra2.sim` was imported first, which chooses the simulated board that
comes with the SDK, or the variable ``KOLTRA2_BOARD`` chooses (``sim``,
``real`` or a path, as for the ``koltra2`` tool). :func:`load` chooses
explicitly; :func:`libraries` tells what was loaded and from where.
"""

from ._calls import (
    cancel_motion,
    get_value,
    load_motion,
    play_motion,
    servo_power,
    set_value,
    status,
    stop_motion,
    wait,
)
from ._loader import (
    BOARD_VARIABLE,
    SDK_LIBRARY_VARIABLE,
    SIMULATOR_LIBRARY_VARIABLE,
    Libraries,
    LibraryError,
    libraries,
    load,
)
from ._results import (
    BusyError,
    CommError,
    Error,
    FileError,
    FormatError,
    RangeError,
    Result,
    Status,
    result_name,
)
from ._version import __version__

__all__ = [
    "BOARD_VARIABLE",
    "BusyError",
    "CommError",
    "Error",
    "FileError",
    "FormatError",
    "Libraries",
    "LibraryError",
    "RangeError",
    "Result",
    "SDK_LIBRARY_VARIABLE",
    "SIMULATOR_LIBRARY_VARIABLE",
    "Status",
    "__version__",
    "cancel_motion",
    "get_value",
    "libraries",
    "load",
    "load_motion",
    "play_motion",
    "result_name",
    "servo_power",
    "set_value",
    "status",
    "stop_motion",
    "wait",
]
