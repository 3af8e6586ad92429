"""The package installed as its users install it, and imported from there:
with pip from the source tree, offline, into a virtual environment; and with
``cmake --install`` beside the SDK, where it finds the libraries by itself."""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess
import sys
import textwrap

import pytest

from support import BUILD_DIR, SDK, SOURCE_DIR, WAVE, environment, output_lines, run_python

# A user's own tests of a robot script, on the fixture's simulated board.
USER_TESTS = f"""
import koltra2

def test_nothing_is_loaded_before_a_test_asks_for_the_board():
    assert koltra2.libraries() is None

def test_a_robot_script_runs(koltra2_sim):
    koltra2.load_motion({str(WAVE)!r})
    koltra2.play_motion(1)
    assert koltra2.status() is koltra2.Status.BUSY
    koltra2_sim.fail_all_opens()

def test_the_next_test_gets_a_fresh_board(koltra2_sim):
    assert koltra2.status() is koltra2.Status.IDLE
    assert koltra2_sim.read(0x201A00, 4) == bytes(4)
"""

WITHOUT_THE_TREE = dict(
    PYTHONPATH=None,
    KOLTRA2_SDK_LIBRARY=None,
    KOLTRA2_ZQSIM_LIBRARY=None,
    KOLTRA2_MOTION_LIBRARY=None,
)

# The motion library, from wherever the package finds it: a file read and
# compiled, and its model through JSON.
MOTION_USE = f"""
from koltra2 import motion
wave = motion.read({str(WAVE)!r})
print(wave.verdict.result, len(wave.compile().data), motion.from_json(wave.to_json()) == wave)
"""


def run(command, **kwargs) -> subprocess.CompletedProcess:
    result = subprocess.run(command, capture_output=True, text=True, timeout=240, **kwargs)
    assert (
        result.returncode == 0
    ), f"{command}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    return result


def run_user_tests(python: str, folder: pathlib.Path, env, name_the_plugin: bool = True) -> None:
    """Runs the user's tests; the plugin named with -p, or found by pytest
    through the package's entry point."""
    (folder / "test_robot.py").write_text(USER_TESTS)
    plugin = ["-p", "koltra2.pytest_plugin"] if name_the_plugin else []
    result = subprocess.run(
        [
            python,
            "-m",
            "pytest",
            *plugin,
            "-p",
            "no:cacheprovider",
            "-q",
            str(folder / "test_robot.py"),
        ],
        capture_output=True,
        text=True,
        cwd=folder,
        env=env,
        timeout=120,
    )
    assert result.returncode == 0, result.stdout + result.stderr
    assert "3 passed" in result.stdout


def test_pip_installs_the_source_tree_offline(tmp_path):
    # A copy, so the build leaves nothing in the source tree.
    source = tmp_path / "python"
    shutil.copytree(
        SOURCE_DIR / "python",
        source,
        ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"),
    )
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)])
    python = str(venv / "bin" / "python")
    env = environment(PYTHONPATH=None)
    run(
        [
            python,
            "-m",
            "pip",
            "install",
            # No index is reachable, and none is needed: Debian's own
            # setuptools builds the package.
            "--no-index",
            "--quiet",
            str(source),
        ],
        env=env,
        cwd=tmp_path,
    )

    lines = output_lines(
        run_python(
            textwrap.dedent(
                f"""
                import os, koltra2.sim, koltra2
                folder = os.path.dirname(koltra2.__file__)
                print(folder.startswith({str(venv)!r}), os.path.isfile(os.path.join(folder, "py.typed")))
                koltra2.load_motion({str(WAVE)!r})
                print(koltra2.libraries().simulated, koltra2.status().name)
                """
            ),
            env,
            python=python,
            cwd=tmp_path,
        )
    )
    assert lines == ["True True", "True IDLE"]
    assert output_lines(run_python(MOTION_USE, env, python=python, cwd=tmp_path)) == [
        "KOLTRA2_OK 562 True"
    ]
    # Installed with pip, the plugin is pytest's without being named; named
    # as well, it is registered once.
    run_user_tests(python, tmp_path, env, name_the_plugin=False)
    run_user_tests(python, tmp_path, env)


@pytest.fixture(scope="module")
def installed(tmp_path_factory) -> pathlib.Path:
    """The build, installed with cmake --install into a fresh prefix."""
    prefix = tmp_path_factory.mktemp("prefix")
    run([os.environ["KOLTRA2_TEST_CMAKE"], "--install", str(BUILD_DIR), "--prefix", str(prefix)])
    return prefix


def installed_environment(prefix: pathlib.Path, **changes):
    python_dir = prefix / os.environ["KOLTRA2_TEST_INSTALL_PYTHON_DIR"]
    return environment(**{**WITHOUT_THE_TREE, "PYTHONPATH": str(python_dir), **changes})


def test_cmake_installs_the_package_beside_the_sdk(installed, tmp_path):
    env = installed_environment(installed)
    lines = output_lines(
        run_python(
            textwrap.dedent(
                f"""
                import os, koltra2.sim, koltra2
                print(os.path.dirname(koltra2.__file__))
                libraries = koltra2.libraries()
                print(libraries.sdk)
                print(libraries.board, libraries.simulated)
                koltra2.load_motion({str(WAVE)!r})
                koltra2.play_motion(1)
                print(koltra2.status().name)
                """
            ),
            env,
            cwd=tmp_path,
        )
    )
    prefix = os.path.realpath(installed)
    sim_dir = os.path.join(prefix, os.environ["KOLTRA2_TEST_INSTALL_SIM_DIR"])
    assert lines[0] == os.path.join(
        installed, os.environ["KOLTRA2_TEST_INSTALL_PYTHON_DIR"], "koltra2"
    )
    assert lines[1].startswith(prefix + os.sep)
    assert lines[2] == f"{os.path.join(sim_dir, 'libzqlib.so')} True"
    assert lines[3] == "BUSY"
    run_user_tests(sys.executable, tmp_path, env)
    # With its metadata: its version, and the plugin found through its
    # entry point, without -p.
    assert output_lines(
        run_python("import importlib.metadata as m; print(m.version('koltra2'))", env, cwd=tmp_path)
    ) == [os.environ["KOLTRA2_TEST_VERSION"]]
    run_user_tests(sys.executable, tmp_path, env, name_the_plugin=False)
    # The motion library installed beside the package, found by itself.
    assert output_lines(run_python(MOTION_USE, env, cwd=tmp_path)) == ["KOLTRA2_OK 562 True"]
    lines = output_lines(
        run_python(
            "from koltra2 import motion, _motion_library\n"
            "motion.read(" + repr(str(WAVE)) + ")\n"
            "print(_motion_library.load_motion_library()._path)",
            env,
            cwd=tmp_path,
        )
    )
    motion_dir = os.environ["KOLTRA2_TEST_INSTALL_MOTION_DIR"]
    assert lines == [os.path.realpath(os.path.join(prefix, motion_dir, "libkoltra2_motion.so.1"))]


def test_the_variable_comes_before_the_installed_sdk(installed, tmp_path):
    lines = output_lines(
        run_python(
            "import koltra2.sim, koltra2; print(koltra2.libraries().sdk)",
            installed_environment(installed, KOLTRA2_SDK_LIBRARY=SDK),
            cwd=tmp_path,
        )
    )
    assert lines == [os.path.realpath(SDK)]


def test_the_installed_sdk_alone_does_not_reach_the_simulated_board(installed, tmp_path):
    # No board library on the system: the SDK cannot load, and says why.
    run = run_python(
        "import koltra2; koltra2.get_value(1)",
        installed_environment(installed, LD_LIBRARY_PATH=None),
        cwd=tmp_path,
    )
    assert run.returncode != 0
    assert "cannot load the SDK" in run.stderr and "libzqlib.so" in run.stderr
