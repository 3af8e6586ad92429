"""Finding and loading the SDK, and the board library its calls reach.

The board library is chosen once per process, before the SDK is loaded: the
SDK needs a library named ``zqlib`` and takes whichever one the process holds
by then. Loading the shipped simulated board first makes the SDK drive it;
loading nothing first leaves the choice to the system's loader, which finds
the board's own ``zqlib`` (or fails, saying so).
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from typing import Any, List, NamedTuple, Optional, Tuple, Union

from ._library_file import read_library_file, this_architecture

PathArgument = Union[str, "os.PathLike[str]"]

SDK_LIBRARY_VARIABLE = "KOLTRA2_SDK_LIBRARY"
"""Environment variable naming the SDK library to load."""

SIMULATOR_LIBRARY_VARIABLE = "KOLTRA2_ZQSIM_LIBRARY"
"""Environment variable naming the simulated board's library."""

BOARD_VARIABLE = "KOLTRA2_BOARD"
"""Environment variable choosing the board, as the ``koltra2`` tool reads it:
``sim`` (or empty) the simulated board, ``real`` the board library the
system's loader finds, anything else the path of a board library."""

# The names the system's loader knows: the SDK by the ABI this package calls
# (its major version), the board library by the name the SDK imports.
if sys.platform == "win32":
    _SDK_SYSTEM_NAME = "KOLTRA2_SDK.dll"
    _BOARD_LIBRARY_NAME = "zqlib.dll"
else:
    _SDK_SYSTEM_NAME = "libKOLTRA2_SDK.so.1"
    _BOARD_LIBRARY_NAME = "libzqlib.so"

# Every call of the SDK with its result and argument types. The motion file
# name goes as UTF-16LE code units ending in a zero unit, on every platform.
_SDK_CALLS = (
    ("KOLTRA2_LoadMotion", ctypes.c_int, (ctypes.c_char_p,)),
    ("KOLTRA2_PlayMotion", ctypes.c_int, (ctypes.c_int,)),
    ("KOLTRA2_StopMotion", ctypes.c_int, ()),
    ("KOLTRA2_CancelMotion", ctypes.c_int, ()),
    ("KOLTRA2_GetStatus", ctypes.c_int, ()),
    ("KOLTRA2_GetValue", ctypes.c_short, (ctypes.c_int,)),
    ("KOLTRA2_SetValue", ctypes.c_int, (ctypes.c_uint, ctypes.c_int)),
    ("KOLTRA2_ServoPower", ctypes.c_int, (ctypes.c_int,)),
)

# A call only the simulated board has.
_SIMULATOR_MARK = "zqsimReset"

# What a board library holds: the calls and the mirror the SDK reaches.
_BOARD_CALLS = (
    "zqOpen",
    "zqClose",
    "zqMemory",
    "zqWriteInit",
    "zqWritePush",
    "zqWriteEnd",
    "zqWriteExec",
    "zqReadInit",
    "zqReadPush",
    "zqReadEnd",
    "zqReadExec",
)


class LibraryError(RuntimeError):
    """The SDK or a board library could not be found or loaded, or a second
    choice of board library contradicts the one this process has made."""

    __module__ = "koltra2"


class Libraries(NamedTuple):
    """What this process has loaded.

    Attributes:
        sdk: the path of the SDK library.
        board: the path of the board library that the SDK's calls reach.
        simulated: True when that board library is the simulated board.
    """

    sdk: str
    board: str
    simulated: bool


class _Loaded(NamedTuple):
    libraries: Libraries
    sdk: Any  # the SDK, a ctypes library with the calls declared
    board: Any  # the board library, for the simulated board's back door


_lock = threading.Lock()
_loaded: Optional[_Loaded] = None


def _installed_path(attribute: str) -> Optional[str]:
    """A library's path as ``cmake --install`` recorded it beside this package."""
    try:
        from . import _installed  # type: ignore[attr-defined]
    except ImportError:
        return None
    relative = getattr(_installed, attribute, None)
    if relative is None:
        return None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), relative))


def _given_path(path: PathArgument, what: str) -> str:
    name = os.fsdecode(os.fspath(path))
    if not os.path.isfile(name):
        raise LibraryError(f"koltra2: {what} {name!r} is not a file")
    return os.path.abspath(name)


def _simulator_path(explicit: Optional[PathArgument]) -> str:
    """The simulated board's library: never one the system's search path
    happens to hold, so that no process drives it without asking."""
    if explicit is not None:
        return _given_path(explicit, "the simulated board's library")
    from_environment = os.environ.get(SIMULATOR_LIBRARY_VARIABLE)
    if from_environment:
        return _given_path(from_environment, f"{SIMULATOR_LIBRARY_VARIABLE}")
    installed = _installed_path("SIMULATOR_LIBRARY")
    if installed is not None and os.path.isfile(installed):
        return installed
    raise LibraryError(
        "koltra2: the simulated board's library was not found: set "
        f"{SIMULATOR_LIBRARY_VARIABLE} to its path (libzqlib.so, or zqlib.dll on Windows), "
        "or use a koltra2 package installed with the SDK by cmake --install"
    )


def _open_board_library(path: str) -> Any:
    """Loads a board library named by a path, once it is known that the SDK
    can be served by it: built for this Python, holding the board calls, and
    answering to the name the SDK asks for."""
    file = read_library_file(path)
    mine = this_architecture()
    if file.architecture is not None and mine is not None and file.architecture != mine:
        raise LibraryError(
            f"koltra2: the board library {path} is built for {file.architecture}, but this "
            f"Python is {mine}: a board library must be built for the Python that loads it"
        )
    # Global, so that the SDK's own need for the board library is met by it.
    try:
        if sys.platform == "win32":
            library = ctypes.CDLL(path)
        else:
            library = ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_GLOBAL)
    except OSError as error:
        raise LibraryError(f"koltra2: cannot load the board library {path!r}: {error}") from None
    missing = [name for name in _BOARD_CALLS if not hasattr(library, name)]
    if missing:
        what = "none of the board calls" if len(missing) == len(_BOARD_CALLS) else "some board calls"
        raise LibraryError(
            f"koltra2: {path} is no board library: it has {what} ({', '.join(missing)} missing)"
        )
    if sys.platform == "win32":
        # Windows finds a loaded module by its file name.
        if os.path.basename(path).lower() != _BOARD_LIBRARY_NAME.lower():
            raise LibraryError(
                f"koltra2: the board library {path} is not named {_BOARD_LIBRARY_NAME}, the name "
                "the SDK asks for: copy or rename it to that name"
            )
    elif file.soname != _BOARD_LIBRARY_NAME:
        how = "has no soname" if file.soname is None else f"has the soname {file.soname}"
        raise LibraryError(
            f"koltra2: the board library {path} {how}, but the SDK asks for "
            f"{_BOARD_LIBRARY_NAME} and would not find it: the library must be linked with the "
            f"soname {_BOARD_LIBRARY_NAME} (-Wl,-soname,{_BOARD_LIBRARY_NAME})"
        )
    return library


def _open_sdk(explicit: Optional[PathArgument]) -> Any:
    if explicit is not None:
        where: str = _given_path(explicit, "the SDK library")
    elif os.environ.get(SDK_LIBRARY_VARIABLE):
        where = _given_path(os.environ[SDK_LIBRARY_VARIABLE], SDK_LIBRARY_VARIABLE)
    else:
        installed = _installed_path("SDK_LIBRARY")
        if installed is not None and os.path.isfile(installed):
            where = installed
        else:
            where = _SDK_SYSTEM_NAME
    sdk: Any
    try:
        # The 32-bit Windows DLL's calls are __stdcall.
        if sys.platform == "win32":
            sdk = ctypes.WinDLL(where)
        else:
            sdk = ctypes.CDLL(where)
    except OSError as error:
        text = f"koltra2: cannot load the SDK ({where}): {error}"
        if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) != 4:
            text += "; KOLTRA2_SDK.dll is a 32-bit DLL, which needs a 32-bit Python"
        if _BOARD_LIBRARY_NAME in str(error):
            text += (
                "; no board library was found: install the board's own, or import koltra2.sim "
                f"first (or set {BOARD_VARIABLE}=sim) to drive the simulated board"
            )
        elif where == _SDK_SYSTEM_NAME:
            text += (
                f"; set {SDK_LIBRARY_VARIABLE} to the SDK library's path, or install the SDK "
                "where the system's loader finds it"
            )
        raise LibraryError(text) from None
    for name, result, arguments in _SDK_CALLS:
        call = getattr(sdk, name)
        call.restype = result
        call.argtypes = arguments
    return sdk


if sys.platform == "win32":

    def _kernel32() -> Any:
        kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
        kernel32.GetModuleHandleW.argtypes = (ctypes.c_wchar_p,)
        kernel32.GetModuleHandleW.restype = ctypes.c_void_p
        kernel32.GetModuleHandleExW.argtypes = (
            ctypes.c_uint32,
            ctypes.c_void_p,
            ctypes.POINTER(ctypes.c_void_p),
        )
        kernel32.GetModuleHandleExW.restype = ctypes.c_int
        kernel32.GetModuleFileNameW.argtypes = (ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_uint32)
        kernel32.GetModuleFileNameW.restype = ctypes.c_uint32
        return kernel32

    def _module_file(kernel32: Any, module: Any) -> str:
        text = ctypes.create_unicode_buffer(32768)
        length = kernel32.GetModuleFileNameW(module, text, len(text))
        return os.path.realpath(text.value[:length])

    def _module_path(function: Any) -> str:
        kernel32 = _kernel32()
        from_address_unchanged_count = 0x4 | 0x2
        module = ctypes.c_void_p()
        address = ctypes.cast(function, ctypes.c_void_p)
        if not kernel32.GetModuleHandleExW(
            from_address_unchanged_count, address, ctypes.byref(module)
        ):
            raise LibraryError("koltra2: cannot tell which module holds a loaded call")
        return _module_file(kernel32, module)

    def _loaded_file(name: str) -> Optional[Tuple[str, Any]]:
        kernel32 = _kernel32()
        module = kernel32.GetModuleHandleW(name)
        if not module:
            return None
        path = _module_file(kernel32, module)
        return path, ctypes.CDLL(path)

    def _board_in_use(preloaded: Optional[Any]) -> Any:
        if preloaded is not None:
            return preloaded
        # The module the SDK imported: the loader takes a module of that name
        # that is already loaded, so there is one.
        kernel32 = _kernel32()
        module = kernel32.GetModuleHandleW(_BOARD_LIBRARY_NAME)
        if not module:
            raise LibraryError(f"koltra2: the SDK loaded without {_BOARD_LIBRARY_NAME}")
        return ctypes.CDLL(_module_file(kernel32, module))

else:

    class _DlInfo(ctypes.Structure):
        _fields_ = [
            ("dli_fname", ctypes.c_char_p),
            ("dli_fbase", ctypes.c_void_p),
            ("dli_sname", ctypes.c_char_p),
            ("dli_saddr", ctypes.c_void_p),
        ]

    def _module_path(function: Any) -> str:
        dladdr = ctypes.CDLL(None).dladdr
        dladdr.argtypes = (ctypes.c_void_p, ctypes.POINTER(_DlInfo))
        dladdr.restype = ctypes.c_int
        info = _DlInfo()
        if not dladdr(ctypes.cast(function, ctypes.c_void_p), ctypes.byref(info)):
            raise LibraryError("koltra2: cannot tell which file holds a loaded call")
        return os.path.realpath(os.fsdecode(info.dli_fname))

    def _loaded_file(name: str) -> Optional[Tuple[str, Any]]:
        # The loader finds a library already loaded by its soname.
        try:
            library = ctypes.CDLL(name, mode=os.RTLD_NOW | os.RTLD_NOLOAD)
        except OSError:
            return None
        call = "zqOpen" if name == _BOARD_LIBRARY_NAME else "KOLTRA2_GetStatus"
        if not hasattr(library, call):
            return None
        return _module_path(getattr(library, call)), library

    def _board_in_use(preloaded: Optional[Any]) -> Any:
        if preloaded is not None:
            return preloaded
        # The board library the SDK's loading brought in, found by its name
        # among the libraries already loaded.
        try:
            return ctypes.CDLL(_BOARD_LIBRARY_NAME, mode=os.RTLD_NOW | os.RTLD_NOLOAD)
        except OSError:
            raise LibraryError(f"koltra2: the SDK loaded without {_BOARD_LIBRARY_NAME}") from None


def _same_file(first: str, second: PathArgument) -> bool:
    return os.path.realpath(first) == os.path.realpath(os.fsdecode(os.fspath(second)))


def _check_choice(
    loaded: Libraries,
    sdk: Optional[PathArgument],
    board: Optional[PathArgument],
    simulated: bool,
) -> None:
    """A second choice must agree with what this process has loaded."""
    if sdk is not None and not _same_file(loaded.sdk, sdk):
        raise LibraryError(
            f"koltra2: this process has loaded the SDK from {loaded.sdk}; it cannot load another"
        )
    if board is not None and not _same_file(loaded.board, board):
        raise LibraryError(
            f"koltra2: the SDK already drives the board library {loaded.board}; the board is "
            "chosen once per process, before the first call"
        )
    if simulated and not loaded.simulated:
        raise LibraryError(
            f"koltra2: the SDK already drives the board library {loaded.board}, not the simulated "
            "board; import koltra2.sim (or use its fixture) before the first call"
        )


def _board_from_environment() -> Tuple[Optional[str], bool]:
    """The board path and whether it is the simulated board, as ``KOLTRA2_BOARD``
    chooses them for the ``koltra2`` tool; (None, False) when it is not set,
    or is ``real``, which leave the choice to the system's loader."""
    value = os.environ.get(BOARD_VARIABLE)
    if value is None or value == "real":
        return None, False
    if value in ("", "sim"):
        return None, True
    return value, False


def _already_in_process() -> Optional[Libraries]:
    """The board library (and the SDK) this process already holds although
    this copy of the package loaded neither: loaded by another copy of it, or
    before it was imported again. None when it holds no board library."""
    board = _loaded_file(_BOARD_LIBRARY_NAME)
    if board is None:
        return None
    sdk = _loaded_file(_SDK_SYSTEM_NAME)
    return Libraries(
        sdk="" if sdk is None else sdk[0],
        board=board[0],
        simulated=hasattr(board[1], _SIMULATOR_MARK),
    )


def _check_already_in_process(
    present: Libraries,
    sdk: Optional[PathArgument],
    board: Optional[str],
    simulated: bool,
) -> None:
    """A choice must agree with what another copy of the package loaded: the
    SDK it loaded drives the board library it loaded, whatever this copy loads."""
    holds = (
        f"this process already holds the {'simulated board' if present.simulated else 'board library'} "
        f"{present.board}"
        + (f" and the SDK {present.sdk}" if present.sdk else "")
        + ", loaded by another copy of the koltra2 package or before it was imported again"
    )
    if sdk is not None and present.sdk and not _same_file(present.sdk, sdk):
        raise LibraryError(f"koltra2: {holds}; it cannot load the SDK {os.fspath(sdk)!r}")
    if simulated:
        if not present.simulated:
            raise LibraryError(f"koltra2: {holds}; it cannot drive the simulated board")
        if board is not None and not _same_file(present.board, board):
            raise LibraryError(f"koltra2: {holds}; it cannot drive a second one, {board}")
    elif board is not None and not _same_file(present.board, board):
        raise LibraryError(f"koltra2: {holds}; it cannot drive the board library {board}")


def load(
    sdk: Optional[PathArgument] = None,
    board: Optional[PathArgument] = None,
    *,
    simulated: bool = False,
) -> Libraries:
    """Loads the SDK, and first the board library it is to drive.

    The first call of the SDK loads it this way with no arguments; call this
    function before it to choose. The choice is made once per process: later
    calls return what was loaded, or raise :class:`LibraryError` when they ask
    for something else. A board library that cannot serve the SDK is refused
    with the reason: built for another architecture, lacking the board calls,
    or answering to another name than ``libzqlib.so`` (its soname).

    Args:
        sdk: the SDK library's path. Without it: the variable
            ``KOLTRA2_SDK_LIBRARY``, then the library installed with this
            package, then the system's loader.
        board: a board library to load first, such as a vendor's ``zqlib``
            in a folder of its own. With ``simulated``, the simulated board's
            library.
        simulated: drive the shipped simulated board. Its library comes from
            ``board``, the variable ``KOLTRA2_ZQSIM_LIBRARY``, or the one
            installed with this package; never from the system's search path.

    Without ``board`` and ``simulated``, the variable ``KOLTRA2_BOARD``
    chooses as it does for the ``koltra2`` tool: ``sim`` or empty the
    simulated board, ``real`` the board library the system's loader finds,
    anything else the path of a board library. Without it too, the SDK takes
    the board library the system's loader finds for it.

    When another copy of this package (or this one, before it was imported
    again) has already loaded a board library in this process, that is the
    one the SDK drives: a choice of another raises :class:`LibraryError`,
    naming the one loaded.
    """
    global _loaded
    with _lock:
        if _loaded is not None:
            _check_choice(_loaded.libraries, sdk, board, simulated)
            return _loaded.libraries
        board_path: Optional[str] = None
        if board is not None:
            board_path = _given_path(
                board, "the simulated board's library" if simulated else "the board library"
            )
        elif not simulated:
            from_environment, simulated = _board_from_environment()
            if from_environment is not None:
                board_path = _given_path(from_environment, BOARD_VARIABLE)
        present = _already_in_process()
        if present is not None:
            sdk_choice = sdk if sdk is not None else os.environ.get(SDK_LIBRARY_VARIABLE) or None
            candidate = board_path
            if simulated and candidate is None:
                # The simulated board this copy would load, if it finds one.
                try:
                    candidate = _simulator_path(None)
                except LibraryError:
                    candidate = None
            _check_already_in_process(present, sdk_choice, candidate, simulated)
            if sdk_choice is None and present.sdk:
                sdk = present.sdk
        preloaded = None
        if present is None and simulated:
            preloaded = _open_board_library(_simulator_path(board_path))
            if not hasattr(preloaded, _SIMULATOR_MARK):
                raise LibraryError(
                    f"koltra2: {preloaded._name} is not the simulated board: it lacks "
                    f"{_SIMULATOR_MARK}"
                )
        elif present is None and board_path is not None:
            preloaded = _open_board_library(board_path)
        sdk_library = _open_sdk(sdk)
        board_library = _board_in_use(preloaded)
        libraries = Libraries(
            sdk=_module_path(sdk_library.KOLTRA2_GetStatus),
            board=_module_path(board_library.zqOpen),
            simulated=hasattr(board_library, _SIMULATOR_MARK),
        )
        _loaded = _Loaded(libraries, sdk_library, board_library)
        return libraries


def libraries() -> Optional[Libraries]:
    """What this process has loaded, or None before the SDK is loaded."""
    loaded = _loaded
    return None if loaded is None else loaded.libraries


def sdk_library() -> Any:
    """The SDK with its calls declared, loaded on first use."""
    loaded = _loaded
    if loaded is None:
        load()
        loaded = _loaded
        assert loaded is not None
    return loaded.sdk


def board_library() -> Any:
    """The board library the SDK drives, loaded with the SDK on first use."""
    sdk_library()
    assert _loaded is not None
    return _loaded.board
