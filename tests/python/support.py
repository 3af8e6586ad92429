"""Paths of the build and fresh Python processes for the package's suites."""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys
from typing import Dict, List, Optional

SOURCE_DIR = pathlib.Path(os.environ["KOLTRA2_TEST_SOURCE_DIR"])
BUILD_DIR = pathlib.Path(os.environ["KOLTRA2_TEST_BUILD_DIR"])
WAVE = SOURCE_DIR / "examples" / "wave.txt"
SDK = os.environ["KOLTRA2_SDK_LIBRARY"]
SIMULATOR = os.environ["KOLTRA2_ZQSIM_LIBRARY"]
VENDOR = os.environ["KOLTRA2_TEST_VENDOR_ZQLIB"]
BOARD_WITHOUT_SONAME = os.environ["KOLTRA2_TEST_BOARD_WITHOUT_SONAME"]
BOARD_OTHER_SONAME = os.environ["KOLTRA2_TEST_BOARD_OTHER_SONAME"]
NOT_A_BOARD = os.environ["KOLTRA2_TEST_NOT_A_BOARD"]


def environment(**changes: Optional[str]) -> Dict[str, str]:
    """This process's environment with some variables set, or removed (None).
    A board chosen by the environment the suite runs in is not passed on."""
    result = dict(os.environ)
    result.pop("KOLTRA2_BOARD", None)
    for name, value in changes.items():
        if value is None:
            result.pop(name, None)
        else:
            result[name] = value
    return result


def run_python(
    code: str,
    env: Dict[str, str],
    python: str = sys.executable,
    cwd: Optional[os.PathLike] = None,
) -> subprocess.CompletedProcess:
    """Runs ``code`` in a fresh Python process, which makes its own choice of
    board library."""
    return subprocess.run(
        [python, "-c", code], env=env, cwd=cwd, capture_output=True, text=True, timeout=120
    )


def output_lines(run: subprocess.CompletedProcess) -> List[str]:
    """The lines a process printed; it must have succeeded."""
    assert run.returncode == 0, f"exit {run.returncode}\n{run.stdout}{run.stderr}"
    return run.stdout.splitlines()
