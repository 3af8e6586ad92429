"""Motion files as data, without a board: read, check, compile and write them.

A motion file reads as a :class:`Motion`, the library's own reading of it:
its format, its encoding and every node in list order, as typed dataclasses
(:class:`Pose`, :class:`Mif`, ...), with the checker's findings and the
verdict ``KOLTRA2_LoadMotion`` would give::

    from koltra2 import motion

    wave = motion.read("wave.txt")
    print(wave.verdict.result, [f.message for f in wave.findings])
    wave.nodes[2].axis_values[0] = 0x0900
    wave.write("wave.txt")                       # atomic, in canonical form
    image = wave.compile()                       # the board's bytes, and a listing

A motion can be made from nothing, too::

    walk = motion.Motion(
        format="POSEDEF_V1R4",
        nodes=[motion.StartMot(next=1),
               motion.Pose(pose_time=40, axis_values=[0x0800] * 8, next=2),
               motion.EndMot()])
    walk.write("walk.txt", encoding="utf16")

The model goes to and from the JSON of ``docs/motion-model.md`` (schema 1)
with :meth:`Motion.to_json` and :func:`from_json`. The work is done by the
offline library ``koltra2_motion``, loaded on first use (see
:data:`MOTION_LIBRARY_VARIABLE`); it needs neither the SDK nor a board
library.
"""

from __future__ import annotations

import ctypes
import dataclasses
import json
import re
from dataclasses import dataclass, field
from typing import Any, ClassVar, Dict, List, NamedTuple, Optional, Tuple, Type

from ._loader import PathArgument
from ._motion_library import MOTION_LIBRARY_VARIABLE, encode_path, load_motion_library

__all__ = [
    "MOTION_LIBRARY_VARIABLE",
    "SCHEMA",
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
    "Mif",
    "Motion",
    "Node",
    "OldLoop",
    "Pose",
    "RefusedError",
    "StartMot",
    "VarCon",
    "VarVar",
    "Verdict",
    "check",
    "from_json",
    "read",
]

SCHEMA = 1
"""The version of the model's JSON."""

# The library's result codes (koltra2_motion.h).
_OK = 0
_ERR_ARGUMENT = 1
_ERR_FILE = 2
_ERR_JSON = 3
_ERR_REFUSED = 4
_ERR_FORMAT = 5
_ERR_CHANGED = 6


class Error(Exception):
    """A call of the motion library failed.

    Attributes:
        code: the library's result code.
        name: its C name, such as ``"KOLTRA2_MOTION_ERR_REFUSED"``.
    """

    code: int
    name: str

    def __init__(self, code: int, name: str, text: str) -> None:
        super().__init__(text)
        self.code = code
        self.name = name


class FileError(Error, OSError):
    """A file cannot be opened, read or written; a file being replaced is as
    it was."""

    def __str__(self) -> str:
        return Exception.__str__(self)


class JsonError(Error, ValueError):
    """The text is not a motion model of schema 1; the message names the field."""


class RefusedError(Error, ValueError):
    """The format or the encoding cannot hold the motion as it is, or the
    library would read the file otherwise; nothing was written.

    Attributes:
        node: the node refused, or None for the motion as a whole.
    """

    node: Optional[int]

    def __init__(self, code: int, name: str, text: str) -> None:
        super().__init__(code, name, text)
        found = re.search(r"(?:^|: )node (\d+): ", text)
        self.node = int(found.group(1)) if found else None


class FormatError(Error):
    """The library refuses to compile the motion (``KOLTRA2_ERR_FORMAT``)."""


class ChangedError(Error):
    """The file changed on disk since the motion was read from it; nothing
    was written."""


_ERRORS: Dict[int, Type[Error]] = {
    _ERR_FILE: FileError,
    _ERR_JSON: JsonError,
    _ERR_REFUSED: RefusedError,
    _ERR_FORMAT: FormatError,
    _ERR_CHANGED: ChangedError,
}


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


@dataclass
class FileStamp:
    """What the file held when the motion was read from it."""

    bytes: int
    digest: str


@dataclass
class Node:
    """A node of a motion, as the library's list holds it. ``next`` is the
    node that runs after it, by number (``POSEDEF_V1R4``); ``next_index`` and
    ``jump_index`` are a ``POSEDEF_WORD_N`` pose's links, and in a
    ``POSEDEF_V1R4`` node the numbers its file gave. ``line``, ``origin`` and
    ``file_position`` say where it came from, and the writer does not read
    them."""

    kind: ClassVar[str] = ""
    name: str = ""
    layout: List[int] = field(default_factory=lambda: [0, 0, 0, 0])
    next: Optional[int] = None
    next_index: int = -1
    jump_index: int = -1
    line: Optional[int] = None
    origin: str = "file"
    file_position: Optional[int] = None


@dataclass
class StartMot(Node):
    """The start node: where the motion begins."""

    kind: ClassVar[str] = "StartMot"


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


@dataclass
class Mif(Node):
    """A condition: three arguments, and the node it jumps to."""

    kind: ClassVar[str] = "Mif"
    mif_arg1: int = 0
    mif_arg2: int = 0
    mif_arg3: int = 0
    jump: Optional[int] = None


@dataclass
class VarCon(Node):
    """An operation on a board variable and a constant."""

    kind: ClassVar[str] = "VarCon"
    left_var: int = 0
    operation: int = 0
    right_const: int = 0


@dataclass
class VarVar(Node):
    """An operation on two board variables."""

    kind: ClassVar[str] = "VarVar"
    left_var: int = 0
    operation: int = 0
    right_var: int = 0


@dataclass
class OldLoop(Node):
    """A loop: the node it jumps to."""

    kind: ClassVar[str] = "OldLoop"
    jump: Optional[int] = None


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
}
_ATTRIBUTES = {value: key for key, value in _JSON_NAMES.items()}

# What a POSEDEF_WORD_N pose holds; any other field given is handed to the
# library, which refuses it.
_WORD_N_FIELDS = {"pose_time", "axis_values", "next_index", "jump_index", "line", "origin",
                  "file_position", "axis_text"}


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


@dataclass
class Motion:
    """A motion: its format (``"POSEDEF_V1R4"`` or ``"POSEDEF_WORD_N"``),
    its encoding (``"ansi"``, 8-bit text, or ``"utf16"``), its nodes in list
    order, and, when read, the file it came from, the checker's findings and
    the verdict. ``enabled_axes`` is what views show (the most axes any pose
    enables); None lets the library count it."""

    format: Optional[str] = "POSEDEF_V1R4"
    nodes: List[Node] = field(default_factory=list)
    encoding: str = "ansi"
    enabled_axes: Optional[int] = None
    file: Optional[str] = None
    file_stamp: Optional[FileStamp] = None
    reading_stopped: bool = False
    verdict: Verdict = field(default_factory=Verdict)
    findings: List[Finding] = field(default_factory=list)

    @property
    def start(self) -> Optional[int]:
        """The start node's number: 0 when node 0 is a :class:`StartMot`."""
        if self.format == "POSEDEF_V1R4" and self.nodes and isinstance(self.nodes[0], StartMot):
            return 0
        return None

    def to_json(self) -> str:
        """The model as JSON, schema 1."""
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
        document["nodes"] = [_node_document(node, word_n) for node in self.nodes]
        return document

    def check(self) -> Check:
        """Checks the motion as it stands, in memory, and keeps the findings
        (on the lines of its canonical text) and the verdict.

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
                holds, a ``POSEDEF_WORD_N`` link that names no pose).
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

    def text(self, format: Optional[str] = None, encoding: Optional[str] = None) -> bytes:
        """The bytes :meth:`write` would write, without writing them."""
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
        format: Optional[str] = None,
        encoding: Optional[str] = None,
        *,
        backup: Optional[PathArgument] = None,
        unchanged_since_read: bool = False,
    ) -> None:
        """Writes the motion as the file ``path``, in canonical form: through
        a new file beside it, read back by the library's parser and held to
        the motion, then renamed over ``path`` (a FIFO or a device is written
        in place). A refusal or a failure leaves ``path`` as it was.

        Args:
            format: ``"POSEDEF_V1R4"`` or ``"POSEDEF_WORD_N"`` (``"v1r4"``,
                ``"word_n"``); the motion's own when None.
            encoding: ``"utf16"`` or ``"ansi"``; the motion's own when None.
            backup: where to keep the file being replaced, first.
            unchanged_since_read: refuse when ``path`` no longer holds what
                it held when the motion was read from it.

        Raises:
            RefusedError: the format or the encoding cannot hold the motion.
            ChangedError: the file changed since it was read.
            FileError: the file could not be written.
        """
        with _Handle.of(self) as handle:
            _call(
                "koltra2_motion_write",
                handle.pointer,
                encode_path(path),
                _options(format, encoding, backup, unchanged_since_read)
            )


def _finding_document(finding: Finding) -> Dict[str, Any]:
    document = dataclasses.asdict(finding)
    # Only a finding that counts others says how many, as the library's JSON.
    if not finding.more:
        del document["more"]
    return document


def _node_document(node: Node, word_n: bool) -> Dict[str, Any]:
    document: Dict[str, Any] = {"kind": node.kind}
    defaults = type(node)()
    for item in dataclasses.fields(node):
        value = getattr(node, item.name)
        if word_n and item.name not in _WORD_N_FIELDS and value == getattr(defaults, item.name):
            continue
        document[_JSON_NAMES.get(item.name, item.name)] = value
    return document


def _node_of(document: Dict[str, Any]) -> Node:
    kind = _KINDS[document.get("kind", "Pose")]
    names = {item.name for item in dataclasses.fields(kind)}
    values = {}
    for key, value in document.items():
        attribute = _ATTRIBUTES.get(key, key)
        if attribute in names:
            values[attribute] = value
    return kind(**values)


def _motion_of(document: Dict[str, Any]) -> Motion:
    stamp = document.get("fileStamp")
    verdict = document.get("verdict") or {}
    return Motion(
        format=document.get("format"),
        nodes=[_node_of(node) for node in document.get("nodes", [])],
        encoding=document.get("encoding", "ansi"),
        enabled_axes=document.get("enabledAxes"),
        file=document.get("file"),
        file_stamp=None if stamp is None else FileStamp(stamp["bytes"], stamp["digest"]),
        reading_stopped=bool(document.get("readingStopped", False)),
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


def _call(name: str, *arguments: Any) -> None:
    """Makes the call with `arguments` and, last, the error out-parameter; a
    failure raises the error of its code, with the library's text."""
    library = _library()
    error = ctypes.c_void_p()
    code = getattr(library, name)(*arguments, ctypes.byref(error))
    if code == _OK:
        return
    text = _take_text(error)
    result_name = library.koltra2_motion_result_name(code).decode()
    raise _ERRORS.get(code, Error)(code, result_name, text or result_name)


class _Handle:
    """A motion of the library's, freed when the block ends."""

    def __init__(self, pointer: ctypes.c_void_p) -> None:
        self.pointer = pointer

    @classmethod
    def of(cls, motion: Motion) -> "_Handle":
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


def read(path: PathArgument) -> Motion:
    """Reads a motion file as ``KOLTRA2_LoadMotion`` reads it, and checks it.
    A file the library refuses still reads: its :attr:`Motion.verdict` says
    so, and its findings say why.

    Raises:
        FileError: the file cannot be opened; the message says why.
    """
    pointer = ctypes.c_void_p()
    _call("koltra2_motion_read", encode_path(path), ctypes.byref(pointer))
    with _Handle(pointer) as handle:
        return handle.motion()


def check(path: PathArgument) -> Check:
    """The checker's report on a motion file: the verdict and the findings.
    Every name gives one: a file that cannot be opened has the verdict
    ``KOLTRA2_ERR_FILE`` and the finding that says why."""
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
