"""The fixture of the simulated board for every suite, and a check that a run
ran something."""

from __future__ import annotations

import pytest

pytest_plugins = ["koltra2.pytest_plugin"]

_executed = 0


def pytest_runtest_logreport(report: pytest.TestReport) -> None:
    global _executed
    if report.when == "call" and not report.skipped:
        _executed += 1


def pytest_sessionfinish(session: pytest.Session, exitstatus: int) -> None:
    # A run whose every test was skipped checked nothing: it fails as one that
    # collected nothing does.
    if exitstatus == pytest.ExitCode.OK and _executed == 0:
        session.exitstatus = pytest.ExitCode.NO_TESTS_COLLECTED
