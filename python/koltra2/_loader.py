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
from typing import Any, NamedTuple, Optional, Union

PathArgument = Union[str, "os.PathLike[str]"]

SDK_LIBRARY_VARIABLE = "KOLTRA2_SDK_LIBRARY"
"""Environment variable naming the SDK library to load."""

SIMULATOR_LIBRARY_VARIABLE = "KOLTRA2_ZQSIM_LIBRARY"
"""Environment variable naming the simulated board's library."""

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
    # Global, so that the SDK's own need for the board library is met by it.
    try:
        if sys.platform == "win32":
            return ctypes.CDLL(path)
        return ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_GLOBAL)
    except OSError as error:
        raise LibraryError(f"koltra2: cannot load the board library {path!r}: {error}") from None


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
                "first to drive the simulated board"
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
    for something else.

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

    Without ``board`` and ``simulated`` the SDK takes the board library the
    system's loader finds for it.
    """
    global _loaded
    with _lock:
        if _loaded is not None:
            _check_choice(_loaded.libraries, sdk, board, simulated)
            return _loaded.libraries
        preloaded = None
        if simulated:
            preloaded = _open_board_library(_simulator_path(board))
            if not hasattr(preloaded, _SIMULATOR_MARK):
                raise LibraryError(
                    f"koltra2: {preloaded._name} is not the simulated board: it lacks "
                    f"{_SIMULATOR_MARK}"
                )
        elif board is not None:
            preloaded = _open_board_library(_given_path(board, "the board library"))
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
