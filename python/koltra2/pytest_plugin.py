"""A pytest fixture that gives each test a fresh simulated board.

Installed with pip, the package registers it with pytest (a ``pytest11``
entry point), so that every test run has it; ``-p no:koltra2.pytest_plugin``
leaves it out. Otherwise enable it in a ``conftest.py``::

    pytest_plugins = ["koltra2.pytest_plugin"]

or on the command line with ``-p koltra2.pytest_plugin``. Then a test that
asks for ``koltra2_sim`` runs on a zeroed simulated board in strict mode, with
no faults and an empty trace, and gets its back door
(:class:`koltra2.sim.Board`)::

    def test_wave(koltra2_sim):
        koltra2.load_motion("wave.txt")
        koltra2_sim.fail_open(1)
        with pytest.raises(koltra2.CommError):
            koltra2.play_motion(1)

After the test the fixture checks that the link was left closed and that no
call broke the rules of the link (as a board-library call made past the SDK
would).
Enabling the plugin loads nothing: the simulated board is chosen when the
first test asks for the fixture, so it must come before any call of the SDK.
"""

from __future__ import annotations

import importlib
from typing import TYPE_CHECKING, Iterator

import pytest

if TYPE_CHECKING:
    from .sim import Board


@pytest.fixture
def koltra2_sim() -> Iterator["Board"]:
    """A fresh simulated board for one test: its back door."""
    board: Board = importlib.import_module("koltra2.sim").board
    board.reset()
    if board.supports("set_strict"):
        board.set_strict(True)
    yield board
    link_open = board.link_open()
    violations = board.violations()
    if link_open:
        pytest.fail("koltra2_sim: the test left the link to the board open", pytrace=False)
    if violations:
        pytest.fail(
            f"koltra2_sim: {violations} board-library call(s) broke the rules of the link",
            pytrace=False,
        )
