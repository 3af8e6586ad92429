"""Motion files as data, without a board: read, check, edit, compile and write them.

A motion file reads as a :class:`Motion`, the library's own reading of it:
its format, its encoding and every node in list order, as typed dataclasses
(:class:`Pose`, :class:`Mif`, ...), with the checker's findings and the
verdict ``KOLTRA2_LoadMotion`` would give::

    from koltra2 import motion

    wave = motion.read("wave.txt")
    print(wave.verdict.result, [f.message for f in wave.findings])
    wave.nodes[2].axis_values[0] = 0x0900
    wave.write("wave.txt")                       # only that pose's line changes
    image = wave.compile()                       # the board's bytes, and a listing

A motion is made from poses, or edited, by the library's editing rules,
which keep every link on the node it names::

    sweep = motion.Motion.sequence(
        [motion.Pose(pose_time=10, axis_values=[0x0800 + 16 * k] * 8) for k in range(50)])
    sweep.insert(3, motion.Pose(pose_time=20, axis_values=[0x0900] * 8))
    sweep.remove(10)
    sweep.write("sweep.txt", encoding="utf16")

The model goes to and from the JSON of ``docs/motion-model.md`` (schema 1)
with :meth:`Motion.to_json` and :func:`from_json`. An axis profile beside a
motion file (``koltra2-axes.json``, ``docs/axis-profile.md``) holds its
poses to their axes' limits. The work is done by the offline library
``koltra2_motion``, loaded on first use (see :data:`MOTION_LIBRARY_VARIABLE`);
it needs neither the SDK nor a board library.

Every error of the library's is a :class:`koltra2.Error`; a file that cannot
be read or written is an :class:`OSError` as well, whose ``errno`` says why
(``except FileNotFoundError`` catches a missing one). Fields are given by
name (``Pose(pose_time=40)``), and a node holds only the fields of its kind:
setting another, or a value of the wrong type, raises.
"""

from __future__ import annotations

import ctypes
import dataclasses
import difflib
import json
import os
import re
import tempfile
from dataclasses import dataclass, field
from typing import (
    Any,
    Callable,
    ClassVar,
    Dict,
    Iterable,
    List,
    NamedTuple,
    Optional,
    Sequence,
    Tuple,
    Type,
    TypeVar,
    Union,
)

from . import _results
from ._loader import PathArgument
from ._motion_library import MOTION_LIBRARY_VARIABLE, encode_path, load_motion_library

__all__ = [
    "MOTION_LIBRARY_VARIABLE",
    "PROFILE_FILE_NAME",
    "SCHEMA",
    "AxisLimits",
    "AxisProfile",
    "ChangedError",
    "Check",
    "EndMot",
    "Error",
    "FileError",
    "FileStamp",
    "Finding",
    "FormatError",
    "Image",
    "JsonError",
    "LimitError",
    "Mif",
    "Motion",
    "Node",
    "OldLoop",
    "Pose",
    "RefusedError",
    "StartMot",
    "Unread",
    "VarCon",
    "VarVar",
    "Verdict",
    "check",
    "from_json",
    "read",
]

SCHEMA = 1
"""The version of the model's JSON."""

PROFILE_FILE_NAME = "koltra2-axes.json"
"""The axis profile's name in a folder of motions."""

# The library's result codes (koltra2_motion.h).
_OK = 0
_ERR_ARGUMENT = 1
_ERR_FILE = 2
_ERR_JSON = 3
_ERR_REFUSED = 4
_ERR_FORMAT = 5
_ERR_CHANGED = 6

# The findings of the axis profile's: errors a load refuses, which the
# library's verdict does not show.
_PROFILE_CODES = ("beyond-axis-limit", "bad-profile")


class Error(_results.Error):
    """A call of the motion library failed: a :class:`koltra2.Error`.

    Attributes:
        code: the motion library's result code (``koltra2_motion.h``).
        name: its C name, such as ``"KOLTRA2_MOTION_ERR_REFUSED"``.
        call: the C call that returned it, such as ``"koltra2_motion_write"``.
        findings: for a refused load, the checker's findings; else empty.
    """

    __module__ = "koltra2.motion"

    filename: Any

    def __init__(self, code: int, name: str, text: str, call: str = "") -> None:
        Exception.__init__(self, text)
        self.code = code
        self.name = name
        self.call = call
        self.findings = []
        self.filename = None

    @property
    def result(self) -> Optional[_results.Result]:
        """None: the code is the motion library's, not one of the SDK's."""
        return None

    def __str__(self) -> str:
        return Exception.__str__(self)


class FileError(Error, _results.FileError):
    """A file cannot be opened, read or written; a file being replaced is as
    it was. Also a :class:`koltra2.FileError` and an :class:`OSError`:
    ``filename`` is the file, and ``errno``, where its status tells why,
    makes it a FileNotFoundError, PermissionError, IsADirectoryError or
    NotADirectoryError too."""

    __module__ = "koltra2.motion"


class JsonError(Error, ValueError):
    """The text is not a motion model of schema 1; the message names the field."""

    __module__ = "koltra2.motion"


class RefusedError(Error, ValueError):
    """The format or the encoding cannot hold the motion as it is, the
    library would read the file otherwise, or an edit is refused; nothing
    was written or changed.

    Attributes:
        node: the node refused, or None for the motion as a whole.
    """

    __module__ = "koltra2.motion"

    node: Optional[int]

    def __init__(self, code: int, name: str, text: str, call: str = "") -> None:
        super().__init__(code, name, text, call)
        found = re.search(r"(?:^|: )node (\d+)(?::|'s) ", text)
        self.node = int(found.group(1)) if found else None


class LimitError(RefusedError):
    """A load refused before the board heard of it: a pose lies beyond its
    axis's limits in the axis profile, or the profile cannot be read.
    ``findings`` holds the profile's errors; ``force=True`` loads all the
    same."""

    __module__ = "koltra2.motion"


class FormatError(Error, _results.FormatError):
    """The library refuses to compile the motion (``KOLTRA2_ERR_FORMAT``):
    also a :class:`koltra2.FormatError`."""

    __module__ = "koltra2.motion"


class ChangedError(Error):
    """The file changed on disk since the motion was read from it; nothing
    was written."""

    __module__ = "koltra2.motion"


_ERRORS: Dict[int, Type[Error]] = {
    _ERR_FILE: FileError,
    _ERR_JSON: JsonError,
    _ERR_REFUSED: RefusedError,
    _ERR_FORMAT: FormatError,
    _ERR_CHANGED: ChangedError,
}


# ---- Records that hold only their own fields, by name ---------------------

_Record = TypeVar("_Record")


def _field_names(kind: type) -> Tuple[str, ...]:
    return tuple(item.name for item in dataclasses.fields(kind))


def _by_name(cls: Type[_Record]) -> Type[_Record]:
    """A dataclass whose fields are given by name alone, and which takes no
    attribute it has no field for: ``Pose(40)`` would put 40 into the name,
    and ``pose.axis_value = ...`` would go nowhere."""
    made = cls.__init__

    def __init__(self: Any, *args: Any, **kwargs: Any) -> None:
        if args:
            own = [name for name in _field_names(cls) if name in vars(cls).get("__annotations__", {})]
            example = ", ".join(f"{name}=..." for name in (own or list(_field_names(cls)))[:2])
            raise TypeError(
                f"{cls.__name__}() takes its fields by name, such as {cls.__name__}({example}), "
                f"not by position"
            )
        made(self, **kwargs)

    def __setattr__(self: Any, name: str, value: Any) -> None:
        names = _field_names(type(self))
        if not name.startswith("_") and name not in names:
            near = difflib.get_close_matches(name, names, n=1)
            hint = f"; did you mean {near[0]}?" if near else ""
            raise AttributeError(f"{type(self).__name__} has no field {name!r}{hint}")
        object.__setattr__(self, name, value)

    __init__.__doc__ = made.__doc__
    setattr(cls, "__init__", __init__)
    setattr(cls, "__setattr__", __setattr__)
    return cls


@_by_name
@dataclass
class Finding:
    """A finding of the checker: where (``line``, 1 first; ``node``), how bad
    (``"warning"`` or ``"error"``), its stable ``code`` and its message.

    The findings of one code past the first few are counted, not kept: one
    finding of that code, on the line of the first of them, says how many
    (``"and 5199990 more like it ..."``) and holds their count in ``more``,
    which is 0 for a finding that stands for itself."""

    file: Optional[str]
    line: Optional[int]
    node: Optional[int]
    severity: str
    code: str
    message: str
    more: int = 0

    @property
    def tally(self) -> int:
        """How many findings this one stands for: itself, or those it counts."""
        return self.more if self.more > 0 else 1


@_by_name
@dataclass
class Verdict:
    """What ``KOLTRA2_LoadMotion`` would return for the motion, the board aside."""

    result: str = "KOLTRA2_OK"
    code: int = 0
    reason: Optional[str] = None
    line: Optional[int] = None
    image_length: int = 0
    transfers: int = 0

    @property
    def ok(self) -> bool:
        """True when the library loads the motion."""
        return self.code == 0


@_by_name
@dataclass
class FileStamp:
    """What the file held when the motion was read from it."""

    bytes: int
    digest: str


@_by_name
@dataclass
class Unread:
    """What of its file the library did not read, its reading stopped early:
    the lines from ``from_line`` to ``to_line`` (``text_lines`` of text,
    ``nodes`` of them node lines, the first of which would have been node
    ``first_node``), and ``why``."""

    from_line: int
    to_line: int
    text_lines: int
    nodes: int
    first_node: int
    why: str


@_by_name
@dataclass
class AxisLimits:
    """One axis of an axis profile: its name, the lowest and highest value
    it may be sent, its home value, and how a value reads in its unit
    (``"deg"`` or ``"mm"``): ``(value - zero) / per_unit``."""

    name: str
    lowest: int = 0
    highest: int = 65535
    home: Optional[int] = None
    unit: Optional[str] = None
    per_unit: Optional[float] = None
    zero: Optional[float] = None

    def in_unit(self, value: int) -> Optional[float]:
        """The value in the axis's unit; None for an axis without one."""
        if self.unit is None or not self.per_unit:
            return None
        return (value - (self.zero or 0.0)) / self.per_unit


@_by_name
@dataclass
class AxisProfile:
    """An axis profile (``docs/axis-profile.md``): the axes, axis 0 first,
    and how long one unit of the board's time byte lasts, in seconds."""

    axes: List[AxisLimits] = field(default_factory=list)
    time_unit_seconds: Optional[float] = None
    file: Optional[str] = None


@dataclass
class Node:
    """A node of a motion, as the library's list holds it. ``next`` is the
    node that runs after it, by number (``POSEDEF_V1R4``); ``next_index`` and
    ``jump_index`` are a ``POSEDEF_WORD_N`` pose's links, and in a
    ``POSEDEF_V1R4`` node the numbers its file gave, which the writer does
    not read (setting them raises). ``line``, ``origin`` and
    ``file_position`` say where it came from: the writer keeps the lines of
    a node that did not change. Fields are given by name."""

    kind: ClassVar[str] = ""
    name: str = ""
    layout: List[int] = field(default_factory=lambda: [0, 0, 0, 0])
    next: Optional[int] = None
    next_index: int = -1
    jump_index: int = -1
    line: Optional[int] = None
    origin: str = "file"
    file_position: Optional[int] = None


@_by_name
@dataclass
class StartMot(Node):
    """The start node: where the motion begins."""

    kind: ClassVar[str] = "StartMot"


@_by_name
@dataclass
class Pose(Node):
    """A pose: its time, its axis values (as many as it enables, axis 0
    first), its flags (``POSEDEF_V1R4``), and the text each value was read
    from."""

    kind: ClassVar[str] = "Pose"
    pose_time: int = 0
    axis_values: List[int] = field(default_factory=list)
    flags: int = 0
    axis_text: List[str] = field(default_factory=list)


@_by_name
@dataclass
class Mif(Node):
    """A condition: three arguments, and the node it jumps to."""

    kind: ClassVar[str] = "Mif"
    mif_arg1: int = 0
    mif_arg2: int = 0
    mif_arg3: int = 0
    jump: Optional[int] = None


@_by_name
@dataclass
class VarCon(Node):
    """An operation on a board variable and a constant."""

    kind: ClassVar[str] = "VarCon"
    left_var: int = 0
    operation: int = 0
    right_const: int = 0


@_by_name
@dataclass
class VarVar(Node):
    """An operation on two board variables."""

    kind: ClassVar[str] = "VarVar"
    left_var: int = 0
    operation: int = 0
    right_var: int = 0


@_by_name
@dataclass
class OldLoop(Node):
    """A loop: the node it jumps to."""

    kind: ClassVar[str] = "OldLoop"
    jump: Optional[int] = None


@_by_name
@dataclass
class EndMot(Node):
    """An end: the motion ends here."""

    kind: ClassVar[str] = "EndMot"


_NODE_CLASSES: Tuple[Type[Node], ...] = (Pose, Mif, VarCon, VarVar, OldLoop, StartMot, EndMot)
_KINDS: Dict[str, Type[Node]] = {node.kind: node for node in _NODE_CLASSES}

# The JSON's field names for the attributes that differ from them.
_JSON_NAMES = {
    "next_index": "nextIndex",
    "jump_index": "jumpIndex",
    "file_position": "filePosition",
    "pose_time": "poseTime",
    "axis_values": "axisValues",
    "axis_text": "axisText",
    "mif_arg1": "mifArg1",
    "mif_arg2": "mifArg2",
    "mif_arg3": "mifArg3",
    "left_var": "leftVar",
    "right_const": "rightConst",
    "right_var": "rightVar",
    "per_unit": "perUnit",
    "time_unit_seconds": "timeUnitSeconds",
}
_ATTRIBUTES = {value: key for key, value in _JSON_NAMES.items()}

# What a POSEDEF_WORD_N pose holds.
_WORD_N_FIELDS = {"pose_time", "axis_values", "next_index", "jump_index", "line", "origin",
                  "file_position", "axis_text"}
# What POSEDEF_V1R4 keeps for display alone: the numbers its file gave.
_V1R4_FILE_NUMBERS = ("next_index", "jump_index")

# The type each attribute takes, for the error a wrong one raises.
_WHOLE = "a whole number (int)"
_TYPES: Dict[str, Tuple[str, Callable[[Any], bool]]] = {}


def _is_whole(value: Any) -> bool:
    return isinstance(value, int) and not isinstance(value, bool)


def _whole_list(value: Any) -> bool:
    return isinstance(value, (list, tuple))


for _name in ("pose_time", "flags", "mif_arg1", "mif_arg2", "mif_arg3", "left_var", "operation",
              "right_const", "right_var", "next_index", "jump_index"):
    _TYPES[_name] = (_WHOLE, _is_whole)
for _name in ("next", "jump", "line", "file_position"):
    _TYPES[_name] = ("a whole number (int) or None", lambda v: v is None or _is_whole(v))
for _name in ("name", "origin"):
    _TYPES[_name] = ("a text (str)", lambda v: isinstance(v, str))
for _name in ("layout", "axis_values", "axis_text"):
    _TYPES[_name] = ("a list", _whole_list)


class Image(NamedTuple):
    """A compiled motion: the bytes the board receives at 0x201A00, and the
    listing, one instruction a line."""

    data: bytes
    listing: str

    def __bytes__(self) -> bytes:
        return self.data


class Check(NamedTuple):
    """The checker's report: the verdict, and the findings in line order."""

    verdict: Verdict
    findings: List[Finding]


NodeOrKind = Union[Node, str]


@_by_name
@dataclass
class Motion:
    """A motion: its format (``"POSEDEF_V1R4"`` or ``"POSEDEF_WORD_N"``),
    its encoding (``"ansi"``, 8-bit text, or ``"utf16"``), its nodes in list
    order, and, when read, the file it came from, the checker's findings and
    the verdict, and the axis profile its poses are held to.
    ``enabled_axes`` is what views show (the most axes any pose enables);
    None lets the library count it.

    The editing methods (:meth:`append`, :meth:`insert`, :meth:`remove`,
    :meth:`move`, :meth:`move_after`, :meth:`set_kind`, :meth:`sequence`)
    follow the library's rules, the same for every binding and the control
    center: each keeps every link on the node it names. They change the
    nodes in place and keep the node objects that stay; the findings and the
    verdict are those of the last check until :meth:`check` is called."""

    format: Optional[str] = "POSEDEF_V1R4"
    nodes: List[Node] = field(default_factory=list)
    encoding: str = "ansi"
    enabled_axes: Optional[int] = None
    file: Optional[str] = None
    file_stamp: Optional[FileStamp] = None
    reading_stopped: bool = False
    unread: Optional[Unread] = None
    profile: Optional[AxisProfile] = None
    verdict: Verdict = field(default_factory=Verdict)
    findings: List[Finding] = field(default_factory=list)

    @property
    def start(self) -> Optional[int]:
        """The start node's number: 0 when node 0 is a :class:`StartMot`."""
        if self.format == "POSEDEF_V1R4" and self.nodes and isinstance(self.nodes[0], StartMot):
            return 0
        return None

    def to_json(self) -> str:
        """The model as JSON, schema 1.

        Raises:
            TypeError: a field holds a value of another type; the message
                names it (``nodes[1].axis_values[2]``).
            ValueError: a field the format does not use is set, such as a
                ``POSEDEF_V1R4`` node's ``next_index``.
        """
        return json.dumps(self._document(), indent=2, ensure_ascii=False) + "\n"

    def _document(self) -> Dict[str, Any]:
        document: Dict[str, Any] = {
            "schema": SCHEMA,
            "file": self.file,
            "fileStamp": None
            if self.file_stamp is None
            else {"bytes": self.file_stamp.bytes, "digest": self.file_stamp.digest},
            "format": self.format,
            "encoding": self.encoding,
        }
        if self.enabled_axes is not None:
            document["enabledAxes"] = self.enabled_axes
        document["readingStopped"] = self.reading_stopped
        document["unread"] = None if self.unread is None else {
            "fromLine": self.unread.from_line,
            "toLine": self.unread.to_line,
            "textLines": self.unread.text_lines,
            "nodes": self.unread.nodes,
            "firstNode": self.unread.first_node,
            "why": self.unread.why,
        }
        document["profile"] = None if self.profile is None else _profile_document(self.profile)
        document["verdict"] = {
            "result": self.verdict.result,
            "code": self.verdict.code,
            "reason": self.verdict.reason,
            "line": self.verdict.line,
            "imageLength": self.verdict.image_length,
            "transfers": self.verdict.transfers,
        }
        document["findings"] = [_finding_document(finding) for finding in self.findings]
        word_n = self.format == "POSEDEF_WORD_N"
        document["nodes"] = [
            _node_document(node, word_n, f"nodes[{k}]") for k, node in enumerate(self.nodes)
        ]
        return document

    # ---- Editing ------------------------------------------------------------

    def append(self, node: NodeOrKind) -> Node:
        """Adds ``node`` at the end, linked into the play order: the node
        before it leads to it, and it leads where that node led (after an
        end, which leads nowhere, no node leads to it). A kind's name
        (``"Pose"``) makes a new node as the library does: a pose takes the
        time and values of the nearest pose before it. Returns the node as it
        stands in the motion (``node`` itself when one was given).

        Raises:
            RefusedError: a kind the format does not hold.
        """
        return self.insert(len(self.nodes), node)

    def insert(self, at: int, node: NodeOrKind) -> Node:
        """Puts ``node`` at list position ``at``, the nodes from there on one
        further, linked into the play order where it stands, as
        :meth:`append` does; every link keeps naming its node. A jump the
        node is given names a node of the motion after the insertion.

        Raises:
            RefusedError: a place outside the motion or in front of the start
                node, or a kind the format does not hold.
        """
        _check_whole(at, "at")
        request: Dict[str, Any] = {"edit": "insert", "at": at}
        if isinstance(node, str):
            request["kind"] = node
            given: Optional[Node] = None
        else:
            request["node"] = _node_document(node, self.format == "POSEDEF_WORD_N", "node")
            given = node
        order: List[Optional[Node]] = list(self.nodes)
        order.insert(max(0, min(at, len(order))), given)
        self._edit(request, order)
        return self.nodes[at]

    def remove(self, node: int) -> Node:
        """Takes node ``node`` out: a link to it leads on to the node it led
        to (nowhere, for an end), and the nodes after it are one nearer.
        Returns the node taken out.

        Raises:
            RefusedError: there is no such node.
        """
        _check_whole(node, "node")
        removed = self.nodes[node] if 0 <= node < len(self.nodes) else None
        order: List[Optional[Node]] = [n for k, n in enumerate(self.nodes) if k != node]
        self._edit({"edit": "remove", "node": node}, order)
        assert removed is not None
        return removed

    def move(self, node: int, to: int) -> None:
        """Moves node ``node`` in list order to stand at ``to``: every link
        follows its node, so the motion plays as it did.

        Raises:
            RefusedError: no such node or place, or a move to or from node
                0, where the motion begins.
        """
        _check_whole(node, "node")
        _check_whole(to, "to")
        order: List[Optional[Node]] = list(self.nodes)
        if 0 <= node < len(order) and 0 <= to < len(order):
            order.insert(to, order.pop(node))
        self._edit({"edit": "move", "node": node, "to": to}, order)

    def move_after(self, node: int, after: int) -> None:
        """Moves node ``node`` in play order, to play right after node
        ``after``: the nodes that led to it lead where it led, it leads where
        ``after`` led, and ``after`` leads to it; no node changes its number.

        Raises:
            RefusedError: no such node, node 0 (which plays first), a node
                after itself, or an ``after`` that is an end.
        """
        _check_whole(node, "node")
        _check_whole(after, "after")
        self._edit({"edit": "moveAfter", "node": node, "after": after}, list(self.nodes))

    def set_kind(self, node: int, kind: Union[str, Type[Node]]) -> Node:
        """Gives node ``node`` another kind (``"OldLoop"`` or :class:`OldLoop`):
        its name, layout and next stay, as do its jump (from a kind that
        jumps to another) and the fields both kinds have; the new kind's
        other fields are a new node's. Returns the node, an object of its new
        kind.

        Raises:
            RefusedError: no such node, or a kind the format does not hold.
        """
        _check_whole(node, "node")
        name = kind if isinstance(kind, str) else kind.kind
        self._edit({"edit": "setKind", "node": node, "kind": name}, list(self.nodes))
        return self.nodes[node]

    @classmethod
    def sequence(
        cls,
        poses: Iterable[Pose],
        *,
        format: str = "POSEDEF_V1R4",
        encoding: str = "ansi",
    ) -> "Motion":
        """The poses played in order, as a new motion: ``POSEDEF_V1R4`` a
        start node leading to the first pose, each to the next, the last to
        an end node; ``POSEDEF_WORD_N`` the poses alone, the last ending the
        motion. The pose objects become the motion's nodes.

        Raises:
            RefusedError: a node that is no pose.
        """
        given = list(poses)
        for k, pose in enumerate(given):
            if not isinstance(pose, Node):
                raise TypeError(f"poses[{k}]: a Pose, not {type(pose).__name__}")
        made = cls(format=format, encoding=encoding, nodes=list(given))
        with _Handle.of(made) as handle:
            sequenced = ctypes.c_void_p()
            _call("koltra2_motion_sequence_of", handle.pointer, None, ctypes.byref(sequenced))
            with _Handle(sequenced) as result:
                motion = result.motion()
        order: List[Optional[Node]] = list(given)
        if format != "POSEDEF_WORD_N":
            order = [None] + order + [None]
        made.nodes = _adopted(motion.nodes, order)
        made.enabled_axes = motion.enabled_axes
        return made

    def _edit(self, request: Dict[str, Any], order: Sequence[Optional[Node]]) -> None:
        """The edit by the library's rule; then the nodes, kept as the
        objects they were where they stay (`order`: the object that stands
        at each place after the edit, None for one made new)."""
        with _Handle.of(self) as handle:
            _call("koltra2_motion_edit", handle.pointer, json.dumps(request).encode())
            edited = handle.motion()
        self.nodes[:] = _adopted(edited.nodes, order)
        self.enabled_axes = edited.enabled_axes

    # ---- Checking, compiling, writing --------------------------------------

    def check(self) -> Check:
        """Checks the motion as it stands, in memory, and keeps the findings
        (on the lines of its canonical text) and the verdict; its poses are
        held to its axis profile.

        Raises:
            RefusedError: the motion cannot be written as it is.
        """
        with _Handle.of(self) as handle:
            _call("koltra2_motion_check", handle.pointer)
            checked = handle.motion()
        self.findings = checked.findings
        self.verdict = checked.verdict
        return Check(self.verdict, self.findings)

    def compile(self) -> Image:
        """The image the board would receive, compiled by the library's compiler.

        Raises:
            RefusedError: the motion breaks its format's rules.
            FormatError: the compiler refuses it (more nodes than an image
                holds, a ``POSEDEF_WORD_N`` link that names no pose: the
                message names the node).
        """
        with _Handle.of(self) as handle:
            image = ctypes.c_void_p()
            length = ctypes.c_size_t()
            listing = ctypes.c_void_p()
            _call(
                "koltra2_motion_compile",
                handle.pointer,
                ctypes.byref(image),
                ctypes.byref(length),
                ctypes.byref(listing)
            )
            return Image(_take_bytes(image, length.value), _take_text(listing))

    def convert(self, format: str) -> "Motion":
        """The same motion in another format; what it cannot express raises
        :class:`RefusedError`, naming the node. Names and layout values,
        which ``POSEDEF_WORD_N`` has not, are left behind."""
        with _Handle.of(self) as handle:
            converted = ctypes.c_void_p()
            _call(
                "koltra2_motion_convert",
                handle.pointer,
                format.encode(),
                ctypes.byref(converted)
            )
            with _Handle(converted) as result:
                return result.motion()

    def text(self, *, format: Optional[str] = None, encoding: Optional[str] = None) -> bytes:
        """The bytes :meth:`write` would write into another file, in
        canonical form, without writing them."""
        with _Handle.of(self) as handle:
            data = ctypes.c_void_p()
            length = ctypes.c_size_t()
            _call(
                "koltra2_motion_text",
                handle.pointer,
                _options(format, encoding, None, False),
                ctypes.byref(data),
                ctypes.byref(length)
            )
            return _take_bytes(data, length.value)

    def write(
        self,
        path: PathArgument,
        *,
        format: Optional[str] = None,
        encoding: Optional[str] = None,
        backup: Optional[PathArgument] = None,
        unchanged_since_read: bool = False,
    ) -> Optional[str]:
        """Writes the motion as the file ``path``: through a new file beside
        it, read back by the library's parser and held to the motion, then
        renamed over ``path`` (a FIFO or a device is written in place). A
        refusal or a failure leaves ``path`` as it was.

        Written back to the file it was read from, unchanged since, the
        motion keeps every byte of that file but the lines of the nodes that
        changed and the links that must: line endings, spacing, notes.
        Elsewhere it is written in canonical form. A file the library reads
        only in part (text after an empty line, more nodes than an image
        holds) is never written over: that raises :class:`RefusedError`
        with the reason.

        Afterwards the motion stands for the file written: its stamp and its
        nodes' places are that file's, so that it can be written back into
        it again, keeping.

        Returns:
            What the new file leaves out of the file the motion was read
            from, in words (which lines, which nodes), when that file was
            read only in part; None when it leaves out nothing.

        Args:
            format: ``"POSEDEF_V1R4"`` or ``"POSEDEF_WORD_N"`` (``"v1r4"``,
                ``"word_n"``); the motion's own when None.
            encoding: ``"utf16"`` or ``"ansi"``; the motion's own when None.
            backup: where to keep the file being replaced, first.
            unchanged_since_read: refuse when ``path`` no longer holds what
                it held when the motion was read from it.

        Raises:
            RefusedError: the format or the encoding cannot hold the motion,
                or the file is read only in part and would lose the rest.
            ChangedError: the file changed since it was read.
            FileError: the file could not be written.
        """
        with _Handle.of(self) as handle:
            _call(
                "koltra2_motion_write",
                handle.pointer,
                encode_path(path),
                _options(format, encoding, backup, unchanged_since_read),
                path=path,
                writing=True,
            )
            left = ctypes.c_void_p()
            _call("koltra2_motion_left_out", handle.pointer, ctypes.byref(left))
            left_out = _take_text(left)
        if format is None or format == self.format:
            self._stand_for(path)
        return left_out or None

    def _stand_for(self, path: PathArgument) -> None:
        """The provenance of the file just written, taken into the motion and
        its nodes, which it holds node for node."""
        if not os.path.isfile(os.fspath(path)):
            return
        try:
            written = read(path, profile=False)
        except Error:
            return
        if len(written.nodes) != len(self.nodes):
            return
        self.file = written.file
        self.file_stamp = written.file_stamp
        self.encoding = written.encoding
        self.unread = None
        self.reading_stopped = False
        for node, fresh in zip(self.nodes, written.nodes):
            node.line = fresh.line
            node.origin = fresh.origin
            node.file_position = fresh.file_position
            if isinstance(node, Pose) and isinstance(fresh, Pose):
                node.axis_text = fresh.axis_text


def _finding_document(finding: Finding) -> Dict[str, Any]:
    document = dataclasses.asdict(finding)
    # Only a finding that counts others says how many, as the library's JSON.
    if not finding.more:
        del document["more"]
    return document


def _check_whole(value: Any, name: str) -> None:
    if not _is_whole(value):
        raise TypeError(f"{name}: {_WHOLE}, not {type(value).__name__}")


def _adopted(nodes: List[Node], order: Sequence[Optional[Node]]) -> List[Node]:
    """The library's nodes, each put into the object that stood for it before
    (of the same kind), so that a node held by the caller stays the motion's."""
    kept: List[Node] = []
    for k, node in enumerate(nodes):
        old = order[k] if k < len(order) else None
        if old is not None and type(old) is type(node):
            for item in dataclasses.fields(node):
                setattr(old, item.name, getattr(node, item.name))
            object.__setattr__(old, "_links_given", getattr(node, "_links_given", None))
            kept.append(old)
        else:
            kept.append(node)
    return kept


def _typed(value: Any, where: str, attribute: str) -> Any:
    """The value, checked against its attribute's type: TypeError names it."""
    expected = _TYPES.get(attribute)
    if expected is not None and not expected[1](value):
        raise TypeError(f"{where}.{attribute}: {expected[0]}, not {type(value).__name__}")
    if attribute in ("layout", "axis_values"):
        for k, item in enumerate(value):
            if not _is_whole(item):
                raise TypeError(f"{where}.{attribute}[{k}]: {_WHOLE}, not {type(item).__name__}")
        return list(value)
    if attribute == "axis_text":
        for k, item in enumerate(value):
            if not isinstance(item, str):
                raise TypeError(f"{where}.{attribute}[{k}]: a text (str), not {type(item).__name__}")
        return list(value)
    return value


def _node_document(node: Node, word_n: bool, where: str) -> Dict[str, Any]:
    if not isinstance(node, Node):
        raise TypeError(f"{where}: a node (Pose, Mif, ...), not {type(node).__name__}")
    document: Dict[str, Any] = {"kind": node.kind}
    defaults = type(node)()
    given = getattr(node, "_links_given", None)
    for item in dataclasses.fields(node):
        value = _typed(getattr(node, item.name), where, item.name)
        if word_n and item.name not in _WORD_N_FIELDS:
            if value != getattr(defaults, item.name):
                raise ValueError(
                    f"{where}.{item.name}: POSEDEF_WORD_N poses have no {item.name}; "
                    "it would be lost"
                )
            continue
        if not word_n and item.name in _V1R4_FILE_NUMBERS:
            # The numbers the file gave, which the writer does not read: one
            # set by the caller would be dropped.
            number = _V1R4_FILE_NUMBERS.index(item.name)
            expected = given[number] if given is not None else -1
            if value != expected:
                link = "next" if item.name == "next_index" else "jump"
                raise ValueError(
                    f"{where}.{item.name}: POSEDEF_V1R4 links a node by {link}, a node's "
                    f"number; {item.name} is the number its file gave, which the writer does not "
                    f"read: set {link}"
                )
            if given is None:
                continue
        document[_JSON_NAMES.get(item.name, item.name)] = value
    return document


def _node_of(document: Dict[str, Any]) -> Node:
    kind = _KINDS[document.get("kind", "Pose")]
    names = set(_field_names(kind))
    values = {}
    for key, value in document.items():
        attribute = _ATTRIBUTES.get(key, key)
        if attribute in names:
            values[attribute] = value
    node = kind(**values)
    object.__setattr__(node, "_links_given", (node.next_index, node.jump_index))
    return node


def _profile_document(profile: AxisProfile) -> Dict[str, Any]:
    if not isinstance(profile, AxisProfile):
        raise TypeError(f"profile: an AxisProfile, not {type(profile).__name__}")
    document: Dict[str, Any] = {"file": profile.file, "schema": 1}
    if profile.time_unit_seconds is not None:
        document["timeUnitSeconds"] = profile.time_unit_seconds
    axes = []
    for axis in profile.axes:
        entry: Dict[str, Any] = {"name": axis.name, "lowest": axis.lowest, "highest": axis.highest}
        if axis.home is not None:
            entry["home"] = axis.home
        if axis.unit is not None:
            entry["unit"] = axis.unit
            entry["perUnit"] = axis.per_unit
            entry["zero"] = axis.zero if axis.zero is not None else 0
        axes.append(entry)
    document["axes"] = axes
    return document


def _profile_of(document: Optional[Dict[str, Any]]) -> Optional[AxisProfile]:
    if document is None:
        return None
    return AxisProfile(
        axes=[
            AxisLimits(
                name=axis["name"],
                lowest=axis.get("lowest", 0),
                highest=axis.get("highest", 65535),
                home=axis.get("home"),
                unit=axis.get("unit"),
                per_unit=axis.get("perUnit"),
                zero=axis.get("zero"),
            )
            for axis in document.get("axes", [])
        ],
        time_unit_seconds=document.get("timeUnitSeconds"),
        file=document.get("file"),
    )


def _motion_of(document: Dict[str, Any]) -> Motion:
    stamp = document.get("fileStamp")
    verdict = document.get("verdict") or {}
    return Motion(
        format=document.get("format"),
        nodes=[_node_of(node) for node in document.get("nodes", [])],
        encoding=document.get("encoding", "ansi"),
        enabled_axes=document.get("enabledAxes"),
        file=document.get("file"),
        file_stamp=None if stamp is None else FileStamp(bytes=stamp["bytes"], digest=stamp["digest"]),
        reading_stopped=bool(document.get("readingStopped", False)),
        unread=None if document.get("unread") is None else Unread(
            from_line=document["unread"]["fromLine"],
            to_line=document["unread"]["toLine"],
            text_lines=document["unread"]["textLines"],
            nodes=document["unread"]["nodes"],
            first_node=document["unread"]["firstNode"],
            why=document["unread"]["why"],
        ),
        profile=_profile_of(document.get("profile")),
        verdict=_verdict_of(verdict),
        findings=[Finding(**finding) for finding in document.get("findings", [])],
    )


def _verdict_of(document: Dict[str, Any]) -> Verdict:
    return Verdict(
        result=document.get("result", "KOLTRA2_OK"),
        code=document.get("code", 0),
        reason=document.get("reason"),
        line=document.get("line"),
        image_length=document.get("imageLength", 0),
        transfers=document.get("transfers", 0),
    )


def _options(
    format: Optional[str],
    encoding: Optional[str],
    backup: Optional[PathArgument],
    unchanged_since_read: bool,
) -> Optional[bytes]:
    options: Dict[str, Any] = {}
    if format is not None:
        options["format"] = format
    if encoding is not None:
        options["encoding"] = encoding
    if backup is not None:
        options["backup"] = encode_path(backup).decode("utf-8", "surrogateescape")
    if unchanged_since_read:
        options["unchangedSinceRead"] = True
    if not options:
        return None
    return json.dumps(options, ensure_ascii=True).encode()


def _library() -> Any:
    return load_motion_library()


def _take_text(address: ctypes.c_void_p) -> str:
    if not address.value:
        return ""
    try:
        return ctypes.string_at(address.value).decode("utf-8", "replace")
    finally:
        _library().koltra2_motion_free_text(address)


def _take_bytes(address: ctypes.c_void_p, length: int) -> bytes:
    if not address.value:
        return b""
    try:
        return ctypes.string_at(address.value, length)
    finally:
        _library().koltra2_motion_free_bytes(address)


def _call(
    name: str,
    *arguments: Any,
    path: Optional[PathArgument] = None,
    writing: bool = False,
) -> None:
    """Makes the call with `arguments` and, last, the error out-parameter; a
    failure raises the error of its code, with the library's text. A file
    error about `path` carries it, and the errno its status tells."""
    library = _library()
    error = ctypes.c_void_p()
    code = getattr(library, name)(*arguments, ctypes.byref(error))
    if code == _OK:
        return
    text = _take_text(error)
    result_name = library.koltra2_motion_result_name(code).decode()
    raised = _ERRORS.get(code, Error)(code, result_name, text or result_name, name)
    if isinstance(raised, FileError) and path is not None:
        raised.filename = path
        raised = _results.with_errno(raised, _results.path_errno(path, writing))
    raise raised


class _Handle:
    """A motion of the library's, freed when the block ends."""

    def __init__(self, pointer: ctypes.c_void_p) -> None:
        self.pointer = pointer

    @classmethod
    def of(cls, motion: Motion) -> "_Handle":
        if not isinstance(motion, Motion):
            raise TypeError(f"a Motion, not {type(motion).__name__}")
        text = motion.to_json().encode("utf-8", "surrogatepass")
        pointer = ctypes.c_void_p()
        _call("koltra2_motion_from_json", text, len(text), ctypes.byref(pointer))
        return cls(pointer)

    def motion(self) -> Motion:
        text = ctypes.c_void_p()
        _call("koltra2_motion_to_json", self.pointer, ctypes.byref(text), None)
        return _motion_of(json.loads(_take_text(text)))

    def __enter__(self) -> "_Handle":
        return self

    def __exit__(self, *exception: object) -> None:
        if self.pointer.value:
            _library().koltra2_motion_free(self.pointer)
            self.pointer = ctypes.c_void_p()


ProfileArgument = Union[PathArgument, bool, None]


def _profile_argument(profile: ProfileArgument) -> Optional[bytes]:
    """The profile as koltra2_motion_read_with takes it: None beside the file,
    b"" for none (False), else the path."""
    if profile is None or profile is True:
        return None
    if profile is False:
        return b""
    return encode_path(profile)


def read(path: PathArgument, *, profile: ProfileArgument = None) -> Motion:
    """Reads a motion file as ``KOLTRA2_LoadMotion`` reads it, and checks it.
    A file the library refuses still reads: its :attr:`Motion.verdict` says
    so, and its findings say why.

    Args:
        profile: the axis profile the poses are held to: None for
            ``koltra2-axes.json`` beside the file, if there is one; a path;
            or False for none.

    Raises:
        FileError: the file cannot be opened; the message names it and says
            why, and ``errno`` tells it (FileNotFoundError, ...).
    """
    pointer = ctypes.c_void_p()
    _call(
        "koltra2_motion_read_with",
        encode_path(path),
        _profile_argument(profile),
        ctypes.byref(pointer),
        path=path,
    )
    with _Handle(pointer) as handle:
        return handle.motion()


def check(path: PathArgument, *, profile: ProfileArgument = None) -> Check:
    """The checker's report on a motion file: the verdict and the findings,
    the poses held to the axis profile as :func:`read` holds them. Every name
    gives one: a file that cannot be opened has the verdict
    ``KOLTRA2_ERR_FILE`` and the finding that says why."""
    if profile is not None:
        try:
            motion = read(path, profile=profile)
        except FileError:
            pass
        else:
            return Check(motion.verdict, motion.findings)
    report = ctypes.c_void_p()
    _call("koltra2_motion_check_file", encode_path(path), ctypes.byref(report), None)
    document = json.loads(_take_text(report))
    return Check(
        _verdict_of(document["verdict"]),
        [Finding(**finding) for finding in document["findings"]],
    )


def from_json(text: str) -> Motion:
    """A motion from its JSON, as :meth:`Motion.to_json` gives it or as
    ``koltra2 convert`` writes it. The library reads it, so a document it
    would not take raises here.

    Raises:
        JsonError: the text is not a model of schema 1; the message names
            the field.
    """
    data = text.encode("utf-8", "surrogatepass")
    pointer = ctypes.c_void_p()
    _call("koltra2_motion_from_json", data, len(data), ctypes.byref(pointer))
    with _Handle(pointer) as handle:
        return handle.motion()


def _refusal_detail(path: PathArgument) -> Optional[Tuple[str, List[Finding]]]:
    """Why the library refused a file it was asked to load: the first error's
    line and message, and every finding; None when the motion library cannot
    be loaded to tell."""
    try:
        report = check(path)
    except Exception:  # no detail is better than another failure
        return None
    errors = [finding for finding in report.findings if finding.severity == "error"]
    if errors:
        first = errors[0]
        where = f"line {first.line}: " if first.line is not None else ""
        return where + first.message, report.findings
    return report.verdict.reason or "", report.findings


def _limit_error(findings: List[Finding], what: str) -> Optional[LimitError]:
    """The refusal of a load whose poses the axis profile refuses; None when
    it refuses none."""
    errors = [f for f in findings if f.severity == "error" and f.code in _PROFILE_CODES]
    if not errors:
        return None
    first = errors[0]
    where = f"line {first.line}: " if first.line is not None else ""
    plural = "error" if len(errors) == 1 else "errors"
    refusal = LimitError(
        _ERR_REFUSED,
        "KOLTRA2_MOTION_ERR_REFUSED",
        f"{what}: nothing was sent: the axis profile refuses it ({len(errors)} {plural}); "
        f"the first: {where}{first.message}; force=True loads it all the same",
        "koltra2.load_motion",
    )
    refusal.findings = errors
    if first.node is not None:
        refusal.node = first.node
    return refusal


def _hold_to_profile(path: PathArgument, profile: ProfileArgument) -> None:
    """Raises the LimitError of a load of the file at `path` that its axis
    profile refuses. Without a profile beside it (and none named), nothing
    is read, and the motion library is not needed."""
    if profile is False:
        return
    if profile is None or profile is True:
        name = os.fsdecode(os.fspath(path))
        beside = os.path.join(os.path.dirname(name), PROFILE_FILE_NAME)
        if not os.path.lexists(beside):
            return
    try:
        motion = read(path, profile=profile)
    except FileError:
        return  # the load says why it cannot open the file
    refusal = _limit_error(motion.findings, f"load_motion({os.fspath(path)!r})")
    if refusal is not None:
        refusal.filename = path
        raise refusal


def _load_model(motion: Motion, force: bool, load: Callable[[str], None]) -> None:
    """Loads a motion held in memory: its text in a private file of the
    user's alone (mode 0600), removed after, its poses held to its axis
    profile first unless forced."""
    text = motion.text()
    if not force and motion.profile is not None:
        with _Handle.of(motion) as handle:
            _call("koltra2_motion_check", handle.pointer)
            checked = handle.motion()
        refusal = _limit_error(checked.findings, "load_motion(Motion)")
        if refusal is not None:
            raise refusal
    handle_number, name = tempfile.mkstemp(prefix="koltra2-motion-", suffix=".txt")
    try:
        with os.fdopen(handle_number, "wb") as file:
            file.write(text)
        load(name)
    finally:
        os.unlink(name)
