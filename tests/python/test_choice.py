"""Which board library the SDK drives, chosen once per process: each case
runs in a Python process of its own."""

from __future__ import annotations

import os
import shutil
import textwrap

import pytest

from support import (
    BOARD_OTHER_SONAME,
    BOARD_WITHOUT_SONAME,
    NOT_A_BOARD,
    SDK,
    SIMULATOR,
    SOURCE_DIR,
    VENDOR,
    WAVE,
    environment,
    output_lines,
    run_python,
)

REAL = os.path.realpath


def python(code: str, **changes):
    return run_python(textwrap.dedent(code), environment(**changes))


def test_importing_sim_chooses_the_simulated_board_before_the_first_call():
    lines = output_lines(
        python(
            f"""
            import koltra2
            print(koltra2.libraries())
            import koltra2.sim
            koltra2.load_motion({str(WAVE)!r})
            print(koltra2.libraries())
            """
        )
    )
    assert lines == [
        "None",
        f"Libraries(sdk={REAL(SDK)!r}, board={REAL(SIMULATOR)!r}, simulated=True)",
    ]


def test_a_board_library_given_drives_the_calls(tmp_path):
    log = tmp_path / "vendor.log"
    lines = output_lines(
        python(
            f"""
            import koltra2
            print(koltra2.load(board={VENDOR!r}))
            koltra2.set_value(10, -5)
            print(koltra2.get_value(10))
            print(koltra2.load() == koltra2.load(board={VENDOR!r}) == koltra2.libraries())
            """,
            KOLTRA2_VENDOR_ZQLIB_LOG=str(log),
        )
    )
    assert lines == [
        f"Libraries(sdk={REAL(SDK)!r}, board={REAL(VENDOR)!r}, simulated=False)",
        "-5",
        "True",
    ]
    assert "zqOpen" in log.read_text()


def test_the_system_loader_finds_the_board_library_when_none_is_chosen(tmp_path):
    # As a board's own zqlib would be found: on the loader's path.
    log = tmp_path / "vendor.log"
    lines = output_lines(
        python(
            """
            import koltra2
            print(koltra2.get_value(10))
            print(koltra2.libraries().board, koltra2.libraries().simulated)
            """,
            LD_LIBRARY_PATH=os.path.dirname(VENDOR),
            KOLTRA2_VENDOR_ZQLIB_LOG=str(log),
        )
    )
    assert lines == ["0", f"{REAL(VENDOR)} False"]
    assert "zqOpen" in log.read_text()


@pytest.mark.parametrize(
    "first, second, message",
    [
        # The board library on the loader's path, as a board's own would be.
        (
            "koltra2.set_value(1, 1)",
            "import koltra2.sim",
            "import koltra2.sim (or use its fixture) before",
        ),
        (f"koltra2.load(board={VENDOR!r})", "import koltra2.sim", "not the simulated board"),
        ("import koltra2.sim", f"koltra2.load(board={VENDOR!r})", "chosen once per process"),
        ("import koltra2.sim", f"koltra2.load(sdk={VENDOR!r})", "cannot load another"),
    ],
    ids=["call-then-sim", "vendor-then-sim", "sim-then-vendor", "another-sdk"],
)
def test_a_second_choice_that_contradicts_the_first_is_refused(first, second, message):
    run = python(
        f"""
        import koltra2
        {first}
        try:
            {second}
        except koltra2.LibraryError as error:
            print(error)
        """,
        LD_LIBRARY_PATH=os.path.dirname(VENDOR),
    )
    lines = output_lines(run)
    assert len(lines) == 1 and message in lines[0], lines


def test_the_simulated_board_is_never_taken_from_the_loaders_path():
    run = python(
        "import koltra2.sim",
        KOLTRA2_ZQSIM_LIBRARY=None,
        LD_LIBRARY_PATH=os.path.dirname(SIMULATOR),
    )
    assert run.returncode != 0
    assert "the simulated board's library was not found: set KOLTRA2_ZQSIM_LIBRARY" in run.stderr


@pytest.mark.parametrize(
    "variable, value, message",
    [
        ("KOLTRA2_ZQSIM_LIBRARY", VENDOR, "is not the simulated board: it lacks zqsimReset"),
        (
            "KOLTRA2_ZQSIM_LIBRARY",
            "/no/such/libzqlib.so",
            "KOLTRA2_ZQSIM_LIBRARY '/no/such/libzqlib.so' is not a file",
        ),
        (
            "KOLTRA2_SDK_LIBRARY",
            "/no/such/libKOLTRA2_SDK.so",
            "KOLTRA2_SDK_LIBRARY '/no/such/libKOLTRA2_SDK.so' is not a file",
        ),
    ],
    ids=["sim-is-not-a-sim", "sim-missing", "sdk-missing"],
)
def test_a_library_named_wrongly_is_refused_not_replaced(variable, value, message):
    run = python("import koltra2.sim", **{variable: value})
    assert run.returncode != 0
    assert message in run.stderr


def test_an_explicit_path_comes_before_the_variables():
    lines = output_lines(
        python(
            f"""
            import koltra2
            print(koltra2.load(sdk={SDK!r}, board={SIMULATOR!r}, simulated=True).simulated)
            """,
            KOLTRA2_SDK_LIBRARY="/no/such/libKOLTRA2_SDK.so",
            KOLTRA2_ZQSIM_LIBRARY="/no/such/libzqlib.so",
        )
    )
    assert lines == ["True"]


def test_the_system_loader_finds_the_sdk_when_nothing_names_it():
    lines = output_lines(
        python(
            """
            import koltra2.sim, koltra2
            print(koltra2.libraries().sdk)
            """,
            KOLTRA2_SDK_LIBRARY=None,
            LD_LIBRARY_PATH=os.path.dirname(SDK),
        )
    )
    assert lines == [REAL(SDK)]


def test_without_the_sdk_the_error_says_what_is_missing():
    run = python(
        "import koltra2; koltra2.stop_motion()",
        KOLTRA2_SDK_LIBRARY=None,
        LD_LIBRARY_PATH=None,
    )
    assert run.returncode != 0
    assert (
        "koltra2.LibraryError: koltra2: cannot load the SDK (libKOLTRA2_SDK.so.1): " in run.stderr
    )
    assert "no board library was found" not in run.stderr  # the SDK itself is what is missing
    assert "set KOLTRA2_SDK_LIBRARY to the SDK library's path" in run.stderr


# KOLTRA2_BOARD, read as the koltra2 tool reads it.
@pytest.mark.parametrize(
    "value, board, simulated",
    [("sim", SIMULATOR, True), ("", SIMULATOR, True), ("real", VENDOR, False), (VENDOR, VENDOR, False)],
    ids=["sim", "empty", "real", "path"],
)
def test_koltra2_board_chooses_as_for_the_tool(value, board, simulated):
    lines = output_lines(
        python(
            """
            import koltra2
            koltra2.set_value(10, 7)
            print(koltra2.libraries().board, koltra2.libraries().simulated)
            """,
            KOLTRA2_BOARD=value,
            LD_LIBRARY_PATH=os.path.dirname(VENDOR),  # where "real" finds a board's own
        )
    )
    assert lines == [f"{REAL(board)} {simulated}"]


def test_koltra2_board_yields_to_an_explicit_choice_and_names_a_missing_file():
    lines = output_lines(
        python(
            f"""
            import koltra2
            print(koltra2.load(board={VENDOR!r}).simulated)
            """,
            KOLTRA2_BOARD="sim",
        )
    )
    assert lines == ["False"]
    run = python("import koltra2; koltra2.status()", KOLTRA2_BOARD="/no/such/libzqlib.so")
    assert run.returncode != 0
    assert "KOLTRA2_BOARD '/no/such/libzqlib.so' is not a file" in run.stderr


# A second copy of the package in the process, or the package imported again:
# the SDK already loaded still drives the board library loaded with it.
FORGET_THE_PACKAGE = (
    "import sys; [sys.modules.pop(name) for name in list(sys.modules)"
    " if name == 'koltra2' or name.startswith('koltra2.')]"
)


def test_the_package_imported_again_drives_the_board_already_loaded():
    lines = output_lines(
        python(
            f"""
            import koltra2.sim, koltra2
            koltra2.set_value(10, 7)
            {FORGET_THE_PACKAGE}
            import koltra2
            print(koltra2.libraries())
            print(koltra2.get_value(10), koltra2.libraries().board, koltra2.libraries().simulated)
            """
        )
    )
    assert lines == ["None", f"7 {REAL(SIMULATOR)} True"]


@pytest.mark.parametrize(
    "second, message",
    [
        (f"koltra2.load(board={VENDOR!r})", "it cannot drive the board library"),
        ("import koltra2.sim", "it cannot drive a second one"),
        (f"koltra2.load(sdk={VENDOR!r})", "it cannot load the SDK"),
    ],
    ids=["another-board", "a-second-simulated-board", "another-sdk"],
)
def test_a_second_copy_that_asks_for_another_board_is_refused(tmp_path, second, message):
    copy = tmp_path / "copy"
    shutil.copytree(SOURCE_DIR / "python" / "koltra2", copy / "koltra2")
    other_simulator = tmp_path / "other" / "libzqlib.so"
    other_simulator.parent.mkdir()
    shutil.copy(SIMULATOR, other_simulator)
    run = python(
        f"""
        import os, sys
        import koltra2.sim, koltra2
        koltra2.status()
        {FORGET_THE_PACKAGE}
        sys.path.insert(0, {str(copy)!r})
        os.environ["KOLTRA2_ZQSIM_LIBRARY"] = {str(other_simulator)!r}
        import koltra2
        assert koltra2.__file__.startswith({str(copy)!r})
        try:
            {second}
        except koltra2.LibraryError as error:
            print(error)
        """
    )
    lines = output_lines(run)
    assert len(lines) == 1, lines
    assert message in lines[0]
    assert f"already holds the simulated board {REAL(SIMULATOR)}" in lines[0]


# Board libraries that cannot serve the SDK, each refused with its reason.
def wrong_architecture(folder):
    # An ELF header of a 32-bit MIPS library, which no Python here runs.
    header = bytearray(52)
    header[0:7] = b"\x7fELF\x01\x01\x01"
    header[16:20] = b"\x03\x00\x08\x00"  # a shared object, machine 8 (MIPS)
    path = folder / "libzqlib.so"
    path.write_bytes(bytes(header))
    return str(path)


@pytest.mark.parametrize(
    "library, message",
    [
        (lambda folder: BOARD_WITHOUT_SONAME, "has no soname, but the SDK asks for libzqlib.so"),
        (lambda folder: BOARD_OTHER_SONAME, "has the soname libzqvendor.so, but the SDK asks for"),
        (lambda folder: NOT_A_BOARD, "is no board library: it has none of the board calls"),
        (wrong_architecture, "is built for MIPS (32-bit), but this Python is"),
    ],
    ids=["no-soname", "other-soname", "no-board-calls", "wrong-architecture"],
)
@pytest.mark.parametrize("how", ["argument", "environment"])
def test_a_board_library_that_cannot_serve_is_refused_with_the_reason(
    tmp_path, library, message, how
):
    path = library(tmp_path)
    if how == "argument":
        run = python(f"import koltra2; koltra2.load(board={path!r})")
    else:
        run = python("import koltra2; koltra2.status()", KOLTRA2_BOARD=path)
    assert run.returncode != 0
    assert f"koltra2.LibraryError: koltra2: " in run.stderr
    assert path in run.stderr and message in run.stderr, run.stderr
