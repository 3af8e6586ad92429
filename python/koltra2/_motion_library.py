"""Finding and loading the offline motion library, ``koltra2_motion``.

It needs neither the SDK nor a board library: reading, checking, compiling
and writing motion files is done without a board. It is found as the SDK is:
a path given, the variable ``KOLTRA2_MOTION_LIBRARY``, the library installed
beside this package, the system's loader.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from typing import Any, Optional

from ._loader import LibraryError, PathArgument

MOTION_LIBRARY_VARIABLE = "KOLTRA2_MOTION_LIBRARY"
"""Environment variable naming the motion library to load."""

if sys.platform == "win32":
    _SYSTEM_NAME = "koltra2_motion.dll"
else:
    _SYSTEM_NAME = "libkoltra2_motion.so.1"

_text_out = ctypes.POINTER(ctypes.c_void_p)
_size_out = ctypes.POINTER(ctypes.c_size_t)

# Every call with its result and argument types. Texts handed out are kept
# as addresses, to be read and then freed by the library's own free call.
_CALLS = (
    ("koltra2_motion_result_name", ctypes.c_char_p, (ctypes.c_int,)),
    ("koltra2_motion_version", ctypes.c_char_p, ()),
    ("koltra2_motion_read", ctypes.c_int, (ctypes.c_char_p, _text_out, _text_out)),
    (
        "koltra2_motion_read_with",
        ctypes.c_int,
        (ctypes.c_char_p, ctypes.c_char_p, _text_out, _text_out),
    ),
    ("koltra2_motion_set_profile", ctypes.c_int, (ctypes.c_void_p, ctypes.c_char_p, _text_out)),
    ("koltra2_motion_edit", ctypes.c_int, (ctypes.c_void_p, ctypes.c_char_p, _text_out)),
    ("koltra2_motion_left_out", ctypes.c_int, (ctypes.c_void_p, _text_out, _text_out)),
    (
        "koltra2_motion_sequence_of",
        ctypes.c_int,
        (ctypes.c_void_p, ctypes.c_char_p, _text_out, _text_out),
    ),
    ("koltra2_motion_check_file", ctypes.c_int, (ctypes.c_char_p, _text_out, _size_out, _text_out)),
    ("koltra2_motion_from_json", ctypes.c_int, (ctypes.c_char_p, ctypes.c_size_t, _text_out, _text_out)),
    ("koltra2_motion_to_json", ctypes.c_int, (ctypes.c_void_p, _text_out, _size_out, _text_out)),
    ("koltra2_motion_check", ctypes.c_int, (ctypes.c_void_p, _text_out)),
    (
        "koltra2_motion_compile",
        ctypes.c_int,
        (ctypes.c_void_p, _text_out, _size_out, _text_out, _text_out),
    ),
    ("koltra2_motion_convert", ctypes.c_int, (ctypes.c_void_p, ctypes.c_char_p, _text_out, _text_out)),
    (
        "koltra2_motion_text",
        ctypes.c_int,
        (ctypes.c_void_p, ctypes.c_char_p, _text_out, _size_out, _text_out),
    ),
    ("koltra2_motion_write", ctypes.c_int, (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, _text_out)),
    ("koltra2_motion_free", None, (ctypes.c_void_p,)),
    ("koltra2_motion_free_text", None, (ctypes.c_void_p,)),
    ("koltra2_motion_free_bytes", None, (ctypes.c_void_p,)),
)

_lock = threading.Lock()
_library: Optional[Any] = None


def _installed_path() -> Optional[str]:
    try:
        from . import _installed  # type: ignore[attr-defined]
    except ImportError:
        return None
    relative = getattr(_installed, "MOTION_LIBRARY", None)
    if relative is None:
        return None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), relative))


def load_motion_library(path: Optional[PathArgument] = None) -> Any:
    """Loads the motion library once per process and returns it, its calls
    declared. A later call with another path raises :class:`LibraryError`."""
    global _library
    with _lock:
        if _library is not None:
            if path is not None and os.path.realpath(os.fsdecode(os.fspath(path))) != _library._path:
                raise LibraryError(
                    f"koltra2: the motion library is loaded from {_library._path} already"
                )
            return _library
        if path is not None:
            where = os.fsdecode(os.fspath(path))
        elif os.environ.get(MOTION_LIBRARY_VARIABLE):
            where = os.environ[MOTION_LIBRARY_VARIABLE]
        else:
            installed = _installed_path()
            where = installed if installed is not None and os.path.isfile(installed) else _SYSTEM_NAME
        if where != _SYSTEM_NAME and not os.path.isfile(where):
            raise LibraryError(f"koltra2: the motion library {where!r} is not a file")
        try:
            library: Any = ctypes.CDLL(where)
        except OSError as error:
            raise LibraryError(
                f"koltra2: cannot load the motion library ({where}): {error}; set "
                f"{MOTION_LIBRARY_VARIABLE} to its path, or install it where the system's loader "
                "finds it"
            ) from None
        for name, result, arguments in _CALLS:
            call = getattr(library, name)
            call.restype = result
            call.argtypes = arguments
        library._path = os.path.realpath(where) if where != _SYSTEM_NAME else where
        _library = library
        return library


def encode_path(path: PathArgument) -> bytes:
    """A path as the library takes it: UTF-8 on Windows, where a lone
    surrogate of a name keeps its three-byte form; the system's own bytes
    elsewhere."""
    name = os.fspath(path)
    if sys.platform == "win32":
        text = os.fsdecode(name) if isinstance(name, bytes) else name
        encoded = text.encode("utf-8", "surrogatepass")
    else:
        encoded = os.fsencode(name)
    if b"\0" in encoded:
        raise ValueError(f"a file name must not hold a zero character: {name!r}")
    return encoded
