"""Result codes, the two answers of the status call, and the exceptions."""

from __future__ import annotations

import enum
import errno
import os
import stat
from typing import Any, Dict, List, Optional, Tuple, Type, TypeVar, Union


class _NamedIntEnum(enum.IntEnum):
    """An enumeration of numbers that prints as its members' names (Python
    3.11 prints an IntEnum as its number); a format such as ``d`` or ``>3``
    still formats the number."""

    def __str__(self) -> str:
        return self.name

    def __format__(self, format_spec: str) -> str:
        return str(self) if format_spec == "" else int.__format__(self, format_spec)


class Result(_NamedIntEnum):
    """The result codes of the SDK's calls, as ``KOLTRA2_SDK.h`` numbers them.

    Each member's C name is ``"KOLTRA2_" + member.name``; what each error
    means, its exception says (:class:`FileError`, ...).
    """

    __module__ = "koltra2"

    OK = 0
    ERR_FILE = 1
    ERR_FORMAT = 2
    ERR_COMM = 3
    BUSY = 4
    ERR_RANGE = 5


class Status(_NamedIntEnum):
    """Whether a motion runs: the two answers of a status call that worked."""

    __module__ = "koltra2"

    IDLE = Result.OK
    BUSY = Result.BUSY


def result_name(code: int) -> str:
    """The C name of a result code, such as ``"KOLTRA2_ERR_COMM"``.

    ``"KOLTRA2_UNKNOWN"`` for a number that is no result code.
    """
    try:
        return "KOLTRA2_" + Result(code).name
    except ValueError:
        return "KOLTRA2_UNKNOWN"


def as_result(code: int) -> int:
    """The code as a :class:`Result` member, or the plain number when it is none."""
    try:
        return Result(code)
    except ValueError:
        return code


class Error(Exception):
    """A call of the SDK returned a code other than ``KOLTRA2_OK``.

    Attributes:
        code: the number the call returned.
        name: its C name, such as ``"KOLTRA2_ERR_COMM"``.
        call: the C call that returned it, such as ``"KOLTRA2_LoadMotion"``.
        findings: for a motion file the library refused, the checker's
            findings on it (:class:`koltra2.motion.Finding`), read after the
            refusal; empty otherwise.
    """

    __module__ = "koltra2"

    code: int
    name: str
    call: str
    findings: List[Any]

    def __init__(
        self,
        code: int,
        call: str,
        detail: Optional[str] = None,
        *,
        explanation: Optional[str] = None,
        findings: Optional[List[Any]] = None,
    ) -> None:
        self.code = int(code)
        self.name = result_name(code)
        self.call = call
        self.findings = list(findings) if findings else []
        where = call if detail is None else f"{call}({detail})"
        text = f"{where}: {self.name}"
        if code in _MEANINGS:
            text += f" ({_MEANINGS[code]})"
        if explanation:
            text += f": {explanation}"
        super().__init__(text)

    @property
    def result(self) -> Optional[Result]:
        """The code as a :class:`Result`, or None when the number is no result code."""
        try:
            return Result(self.code)
        except ValueError:
            return None


class _MotionFileError(Error):
    """An error about a motion file: ``filename`` is the file as it was named
    (None when it is not known)."""

    __module__ = "koltra2"

    def __init__(
        self,
        code: int,
        call: str,
        detail: Optional[str] = None,
        filename: "Union[str, bytes, os.PathLike[Any], None]" = None,
        *,
        explanation: Optional[str] = None,
        findings: Optional[List[Any]] = None,
    ) -> None:
        super().__init__(code, call, detail, explanation=explanation, findings=findings)
        self.filename = filename


class FileError(_MotionFileError, OSError):
    """``KOLTRA2_ERR_FILE``: the motion file name is empty, or the file cannot be opened."""

    # Also an OSError: where the file's status tells why, errno says so, and
    # the error is an instance of the OSError that stands for it (with_errno),
    # so that `except FileNotFoundError` catches a missing file; else errno is
    # None.

    __module__ = "koltra2"

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        super().__init__(*args, **kwargs)
        self.strerror = _MEANINGS[Result.ERR_FILE]

    def __str__(self) -> str:
        # The message of every Error, not OSError's "[Errno None] ...".
        return Exception.__str__(self)


# The OSError that stands for each errno a file's status may tell.
_ERRNO_ERRORS: Dict[int, Type[OSError]] = {
    errno.ENOENT: FileNotFoundError,
    errno.EACCES: PermissionError,
    errno.EISDIR: IsADirectoryError,
    errno.ENOTDIR: NotADirectoryError,
}
_FileErrorType = TypeVar("_FileErrorType", bound=OSError)
_errno_classes: Dict[Tuple[type, int], type] = {}


def errno_class(base: Type[_FileErrorType], number: Optional[int]) -> Type[_FileErrorType]:
    """``base``, or a class of its name that is also the OSError standing for
    ``number`` (FileNotFoundError for ENOENT, ...)."""
    builtin = _ERRNO_ERRORS.get(number) if number is not None else None
    if builtin is None or issubclass(base, builtin):
        return base
    key = (base, number if number is not None else 0)
    if key not in _errno_classes:
        _errno_classes[key] = type(
            base.__name__,
            (base, builtin),
            {"__module__": base.__module__, "__qualname__": base.__qualname__,
             "__doc__": base.__doc__},
        )
    made: Type[_FileErrorType] = _errno_classes[key]
    return made


def path_errno(path: "Union[str, bytes, os.PathLike[Any], None]", writing: bool = False) -> Optional[int]:
    """Why a file cannot be opened, told from its status as the library
    tells it (nothing is opened, so that a FIFO holds no one up): ENOENT,
    EACCES, EISDIR, ENOTDIR, or None where the status forbids nothing of
    these. For a file to be written, its folder's status and its own."""
    if path is None:
        return None
    name = os.fsdecode(os.fspath(path))
    if len(name) == 0:
        return errno.ENOENT
    try:
        status = os.stat(name)
    except OSError as error:
        if writing and error.errno == errno.ENOENT:
            folder = os.path.dirname(name) or os.curdir
            return path_errno(folder) if not os.path.isdir(folder) else None
        return error.errno
    if stat.S_ISDIR(status.st_mode):
        return errno.EISDIR
    if not stat.S_ISREG(status.st_mode):
        return None
    if not os.access(name, os.W_OK if writing else os.R_OK):
        return errno.EACCES
    return None


def with_errno(error: _FileErrorType, number: Optional[int]) -> _FileErrorType:
    """The error as the OSError of ``number``, carrying it in ``errno`` and
    its words in ``strerror``."""
    if number is None:
        return error
    error.__class__ = errno_class(type(error), number)
    error.errno = number
    error.strerror = os.strerror(number)
    return error


class FormatError(_MotionFileError):
    """``KOLTRA2_ERR_FORMAT``: the motion file names no known format, or cannot be compiled."""

    __module__ = "koltra2"


class CommError(Error):
    """``KOLTRA2_ERR_COMM``: the link did not open, or a transfer failed."""

    __module__ = "koltra2"


class BusyError(Error):
    """``KOLTRA2_BUSY``: a motion is running."""

    __module__ = "koltra2"


class RangeError(Error):
    """``KOLTRA2_ERR_RANGE``: the variable number is above 255."""

    __module__ = "koltra2"


_ERRORS: Dict[int, Type[Error]] = {
    Result.ERR_FILE: FileError,
    Result.ERR_FORMAT: FormatError,
    Result.ERR_COMM: CommError,
    Result.BUSY: BusyError,
    Result.ERR_RANGE: RangeError,
}

# What each code means, for the exceptions' messages, as KOLTRA2_ResultMeaning
# in the C header says it (the tests hold the two to each other).
_MEANINGS: Dict[int, str] = {
    Result.ERR_FILE: "the motion file name is empty, or the file cannot be opened",
    Result.ERR_FORMAT: "the motion file names no known format, or cannot be compiled",
    Result.ERR_COMM: "the link did not open, or a transfer failed",
    Result.BUSY: "a motion is running",
    Result.ERR_RANGE: "the variable number is above 255",
}


def error_for(code: int, call: str, detail: Optional[str] = None) -> Error:
    """The exception for a code other than ``KOLTRA2_OK``: the subclass that
    names it, or :class:`Error` itself for a number that is no result code."""
    return _ERRORS.get(code, Error)(code, call, detail)


def check(code: int, call: str, detail: Optional[str] = None) -> None:
    """Raises the exception for ``code`` unless it is ``KOLTRA2_OK``."""
    if code != Result.OK:
        raise error_for(code, call, detail)
