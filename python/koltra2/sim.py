"""The simulated board that comes with the SDK, and its back door.

Importing this module chooses the simulated board for the whole process: its
library is loaded before the SDK, so every call of :mod:`koltra2` reaches it.
It must therefore come before the first call; after one, the SDK already
drives another board library and the import raises
:class:`koltra2.LibraryError`. The library is found through the variable
``KOLTRA2_ZQSIM_LIBRARY`` or beside an installed SDK, never on the system's
search path; :func:`koltra2.load` with ``simulated=True`` names it explicitly.

The simulated board stores what write transfers bring and answers read
requests from its memory. :data:`board` is its back door: read and preset
board memory, inject faults, let motions end by themselves, read the trace of
every board-library call or record them as :class:`Event` records::

    import koltra2.sim
    import koltra2

    koltra2.sim.board.fail_write_exec(1)
    try:
        koltra2.set_value(10, -5)
    except koltra2.CommError:
        ...
"""

from __future__ import annotations

import contextlib
import ctypes
import dataclasses
import enum
from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple

from ._loader import LibraryError, board_library, load

NEVER = -1
"""For :meth:`Board.set_reply_after`: replies never arrive."""


class Call(enum.IntEnum):
    """The board-library call an :class:`Event` records."""

    OPEN = 1
    CLOSE = 2
    WRITE_INIT = 3
    WRITE_PUSH = 4
    WRITE_END = 5
    WRITE_EXEC = 6
    READ_INIT = 7
    READ_PUSH = 8
    READ_END = 9
    READ_EXEC = 10
    NOTE = 11
    """A line of the host's own (:meth:`Board.note`)."""


@dataclasses.dataclass(frozen=True)
class Event:
    """One call of the board library, as the simulated board saw it.

    Attributes:
        call: which call.
        ms: milliseconds since the trace was last cleared.
        arguments: the call's arguments: ``zqOpen``'s four values, the address
            and length of a push, the area and tag of ``zqReadInit``, the tag
            of ``zqReadExec``.
        result: the result of ``zqOpen``, ``zqWriteExec``, ``zqReadEnd`` and
            ``zqReadExec``; None for the calls whose result nobody examines.
        data: for ``zqWritePush``, the bytes the mirror held at the range.
        note: for :attr:`Call.NOTE`, its text.
        text: the trace line of the call, without its time.
    """

    call: int
    ms: float
    arguments: Tuple[int, ...]
    result: Optional[int]
    data: bytes
    note: Optional[str]
    text: str


class _EventRecord(ctypes.Structure):
    # zqsimEvent
    _fields_ = [
        ("call", ctypes.c_int),
        ("ms", ctypes.c_double),
        ("argumentCount", ctypes.c_int),
        ("arguments", ctypes.c_int * 4),
        ("hasResult", ctypes.c_int),
        ("result", ctypes.c_int),
        ("bytes", ctypes.POINTER(ctypes.c_ubyte)),
        ("byteCount", ctypes.c_size_t),
        ("note", ctypes.c_char_p),
    ]


_EventSink = ctypes.CFUNCTYPE(None, ctypes.POINTER(_EventRecord), ctypes.c_void_p)

_V = None
_I = ctypes.c_int
_U = ctypes.c_uint
_SIZE = ctypes.c_size_t
_P = ctypes.c_void_p

# The back door's calls, with their result and argument types.
_BACK_DOOR = {
    "zqsimReset": (_V, ()),
    "zqsimReadBoard": (_SIZE, (_U, _P, _SIZE)),
    "zqsimWriteBoard": (_SIZE, (_U, ctypes.c_char_p, _SIZE)),
    "zqsimFailAllOpens": (_V, (_I,)),
    "zqsimFailOpen": (_V, (_I,)),
    "zqsimFailWriteExec": (_V, (_I,)),
    "zqsimSetReplyAfter": (_V, (_I,)),
    "zqsimSetReadEndLength": (_V, (_I,)),
    "zqsimLinkOpen": (_I, ()),
    "zqsimViolations": (_I, ()),
    "zqsimSetEventSink": (_V, (_EventSink, _P)),
    "zqsimFormatEvent": (_SIZE, (ctypes.POINTER(_EventRecord), ctypes.c_char_p, _SIZE)),
    "zqsimClearTrace": (_V, ()),
    "zqsimTraceCount": (_SIZE, ()),
    "zqsimTraceLine": (ctypes.c_char_p, (_SIZE,)),
    "zqsimTraceTime": (ctypes.c_double, (_SIZE,)),
    "zqsimTraceNote": (_V, (ctypes.c_char_p,)),
    # Newer boards have these; the methods that use them say when one lacks them.
    "zqsimSetStrict": (_V, (_I,)),
    "zqsimSetMotionDuration": (_V, (_I,)),
    "zqsimAdvanceTime": (_V, (ctypes.c_double,)),
}

# The methods whose calls an older simulated board may lack.
_OPTIONAL_CALLS = {
    "set_strict": "zqsimSetStrict",
    "set_motion_duration": "zqsimSetMotionDuration",
    "advance_time": "zqsimAdvanceTime",
}


def _address(address: int) -> int:
    if not 0 <= address < 2**32:
        raise ValueError(f"a board address is a 32-bit number, not {address}")
    return address


class Board:
    """The simulated board's back door. Use the one instance, :data:`board`."""

    def __init__(self, library: Any) -> None:
        self._calls: Dict[str, Any] = {}
        for name, (result, arguments) in _BACK_DOOR.items():
            call = getattr(library, name, None)
            if call is not None:
                call.restype = result
                call.argtypes = arguments
                self._calls[name] = call
        self._sink: Optional[Any] = None

    def _call(self, name: str) -> Any:
        call = self._calls.get(name)
        if call is None:
            raise LibraryError(f"koltra2.sim: this simulated board has no {name}")
        return call

    def supports(self, method: str) -> bool:
        """Whether this simulated board has what ``method`` (such as
        ``"set_motion_duration"``) needs; older boards lack a few calls."""
        name = _OPTIONAL_CALLS.get(method)
        return name is None or name in self._calls

    def reset(self) -> None:
        """Board memory, the mirror and every fault setting back to the start:
        memory zeroed, strict mode and motion end off, the trace cleared, the
        link closed; an event recording ends."""
        self._stop_sink()
        self._call("zqsimReset")()

    def read(self, address: int, length: int) -> bytes:
        """``length`` bytes of board memory (not the host's mirror) from
        ``address``; fewer where the range leaves the address space."""
        if length < 0:
            raise ValueError(f"a length cannot be negative: {length}")
        buffer = ctypes.create_string_buffer(length)
        copied = self._call("zqsimReadBoard")(_address(address), buffer, length)
        return buffer.raw[:copied]

    def write(self, address: int, data: bytes) -> int:
        """Presets board memory at ``address`` (not the mirror); returns the
        bytes stored."""
        data = bytes(data)
        return int(self._call("zqsimWriteBoard")(_address(address), data, len(data)))

    def read_word(self, address: int) -> int:
        """The 16-bit little-endian word of board memory at ``address``."""
        return int.from_bytes(self.read(address, 2), "little")

    def fail_all_opens(self, on: bool = True) -> None:
        """Every ``zqOpen`` fails while ``on``."""
        self._call("zqsimFailAllOpens")(1 if on else 0)

    def fail_open(self, k: int) -> None:
        """The k-th ``zqOpen`` from now fails (1: the next one); 0 clears it."""
        self._call("zqsimFailOpen")(k)

    def fail_write_exec(self, k: int) -> None:
        """The k-th ``zqWriteExec`` from now fails and delivers nothing (1:
        the next one); 0 clears it."""
        self._call("zqsimFailWriteExec")(k)

    def set_reply_after(self, k: int) -> None:
        """A reply arrives at the (k+1)-th poll for its tag; :data:`NEVER`:
        replies never arrive (then the host's mirror answers as it stands).
        Strict mode scrambles the mirror at each close, so turn it off first."""
        self._call("zqsimSetReplyAfter")(k)

    def set_read_end_length(self, length: int) -> None:
        """``zqReadEnd`` reports ``length`` in place of the request's true
        length; a negative value restores the true length."""
        self._call("zqsimSetReadEndLength")(length)

    def set_strict(self, on: bool = True) -> None:
        """Strict mode: the board forgives nothing a real board would not, and
        counts each slip as a violation (see :meth:`violations`)."""
        self._call("zqsimSetStrict")(1 if on else 0)

    def set_motion_duration(self, milliseconds: int) -> None:
        """A motion ends by itself ``milliseconds`` after it starts: the board
        clears the motion pointer, so :func:`koltra2.status` turns idle. 0
        (the default): motions run until cancelled."""
        self._call("zqsimSetMotionDuration")(milliseconds)

    def advance_time(self, milliseconds: float) -> None:
        """Moves the board's clock forward, as though that time had passed."""
        self._call("zqsimAdvanceTime")(float(milliseconds))

    def link_open(self) -> bool:
        """Whether the link is open."""
        return bool(self._call("zqsimLinkOpen")())

    def violations(self) -> int:
        """Calls that broke the order of the link (or, in strict mode, any
        rule a real board holds)."""
        return int(self._call("zqsimViolations")())

    def trace(self) -> List[str]:
        """Every board-library call since the trace was cleared, one line
        each without its time, such as ``"zqWritePush(0x200090, 2) 05 00"``."""
        line = self._call("zqsimTraceLine")
        count = int(self._call("zqsimTraceCount")())
        return [line(i).decode("utf-8", "replace") for i in range(count)]

    def trace_times(self) -> List[float]:
        """The milliseconds, since the trace was cleared, of each trace line."""
        time = self._call("zqsimTraceTime")
        return [float(time(i)) for i in range(int(self._call("zqsimTraceCount")()))]

    def clear_trace(self) -> None:
        """Empties the trace and starts its clock again."""
        self._call("zqsimClearTrace")()

    def note(self, text: str) -> None:
        """Adds a line of the host's own to the trace."""
        self._call("zqsimTraceNote")(text.encode("utf-8"))

    @contextlib.contextmanager
    def recording(self) -> Iterator[List[Event]]:
        """Records every board-library call made inside the ``with`` block::

        with koltra2.sim.board.recording() as events:
            koltra2.set_value(10, -5)
        assert events[-2].call == koltra2.sim.Call.WRITE_EXEC
        """
        if self._sink is not None:
            raise RuntimeError("koltra2.sim: the board is already recording")
        events: List[Event] = []
        self._start_sink(events.append)
        try:
            yield events
        finally:
            self._stop_sink()

    def _start_sink(self, take: Callable[[Event], None]) -> None:
        describe = self._call("zqsimFormatEvent")

        def sink(record: Any, _context: Any) -> None:
            event = record.contents
            length = describe(record, None, 0)
            text = ctypes.create_string_buffer(length + 1)
            describe(record, text, length + 1)
            take(
                Event(
                    call=Call(event.call) if event.call in Call._value2member_map_ else event.call,
                    ms=event.ms,
                    arguments=tuple(event.arguments[: max(0, min(event.argumentCount, 4))]),
                    result=event.result if event.hasResult else None,
                    data=ctypes.string_at(event.bytes, event.byteCount) if event.bytes else b"",
                    note=None if event.note is None else event.note.decode("utf-8", "replace"),
                    text=text.value.decode("utf-8", "replace"),
                )
            )

        # The callback must outlive its use by the board.
        self._sink = _EventSink(sink)
        self._call("zqsimSetEventSink")(self._sink, None)

    def _stop_sink(self) -> None:
        if self._sink is not None:
            self._call("zqsimSetEventSink")(_EventSink(0), None)
            self._sink = None


load(simulated=True)

board: Board = Board(board_library())
"""The simulated board's back door."""
