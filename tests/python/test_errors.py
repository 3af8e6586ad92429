"""The exceptions a Python caller meets, one row each: what was done, the
exceptions the raised one must be an instance of, and what it carries. A
row fails when an error is caught by the wrong clause (or by none a
Python programmer would write), or says too little to act on."""

from __future__ import annotations

import errno
import os
from typing import Any, Callable, Dict, List, NamedTuple, Tuple, Type

import pytest

import koltra2
from koltra2 import motion
from support import WAVE


class Row(NamedTuple):
    name: str
    action: Callable[[Any], object]
    caught_by: Tuple[Type[BaseException], ...]
    not_caught_by: Tuple[Type[BaseException], ...]
    says: str
    carries: Dict[str, object]


def wave() -> motion.Motion:
    return motion.read(WAVE)


def word_n_with_a_link_to_no_pose() -> motion.Motion:
    steps = motion.Motion.sequence([motion.Pose(pose_time=5, axis_values=[1])], format="POSEDEF_WORD_N")
    steps.nodes[0].next_index = 7
    return steps


def v1r4_with_next_index_set() -> motion.Motion:
    made = motion.Motion.sequence([motion.Pose(pose_time=5, axis_values=[1])])
    made.nodes[1].next_index = 0
    return made


def changed_since_read(tmp: Any) -> None:
    path = tmp / "wave.txt"
    path.write_bytes(WAVE.read_bytes())
    read = motion.read(path)
    path.write_bytes(WAVE.read_bytes() + b"_MOTION_INFO:[[more]][0][0][0][0][-1][-1]\n")
    read.write(path, unchanged_since_read=True)


ROWS: List[Row] = [
    Row("a missing file read", lambda tmp: motion.read(tmp / "missing.txt"),
        (motion.FileError, koltra2.FileError, koltra2.Error, FileNotFoundError, OSError), (ValueError,),
        "missing.txt: the file cannot be opened: there is no such file",
        {"errno": errno.ENOENT, "name": "KOLTRA2_MOTION_ERR_FILE", "call": "koltra2_motion_read_with"}),
    Row("a folder read", lambda tmp: motion.read(tmp),
        (motion.FileError, IsADirectoryError), (FileNotFoundError,), "it is a directory",
        {"errno": errno.EISDIR}),
    Row("a missing file loaded", lambda tmp: koltra2.load_motion(tmp / "missing.txt"),
        (koltra2.FileError, koltra2.Error, FileNotFoundError), (motion.Error,),
        "there is no such file", {"errno": errno.ENOENT, "call": "KOLTRA2_LoadMotion"}),
    Row("a file written into no folder", lambda tmp: wave().write(tmp / "no folder" / "w.txt"),
        (motion.FileError, koltra2.FileError, FileNotFoundError), (motion.RefusedError,),
        "no folder", {"errno": errno.ENOENT}),
    Row("text that is no model", lambda tmp: motion.from_json('{"schema": 1, "format": "POSEDEF_V1R4", "nodes": [{"kind": "Dance"}]}'),
        (motion.JsonError, koltra2.Error, ValueError), (OSError,), "nodes[0].kind: not one of", {}),
    Row("a value the file's field cannot hold", lambda tmp: _with(wave(), lambda m: setattr(m.nodes[2], "pose_time", 70000)).write(tmp / "w.txt"),
        (motion.RefusedError, koltra2.Error, ValueError), (OSError,), "poseTime 70000", {"node": 2}),
    Row("an edit of no node", lambda tmp: wave().remove(40),
        (motion.RefusedError, koltra2.Error), (OSError,), "there is no node 40", {"node": None}),
    Row("a move from where the motion begins", lambda tmp: wave().move(0, 3),
        (motion.RefusedError,), (), "begins at node 0", {"node": 0}),
    Row("a compile of a link to no pose", lambda tmp: word_n_with_a_link_to_no_pose().compile(),
        (motion.FormatError, koltra2.FormatError, koltra2.Error), (motion.RefusedError,),
        "node 0: its nextIndex 7 names no pose", {"name": "KOLTRA2_MOTION_ERR_FORMAT"}),
    Row("a file that changed since it was read", changed_since_read,
        (motion.ChangedError, koltra2.Error), (OSError, ValueError), "changed on disk", {}),
    Row("a field given by position", lambda tmp: motion.Pose(40),  # type: ignore[misc]
        (TypeError,), (koltra2.Error,), "Pose() takes its fields by name, such as Pose(pose_time=", {}),
    Row("a field that is none of the node's", lambda tmp: setattr(motion.Pose(), "axis_value", [1]),
        (AttributeError,), (), "Pose has no field 'axis_value'; did you mean axis_values?", {}),
    Row("a value of the wrong type", lambda tmp: _with(wave(), lambda m: m.nodes[2].axis_values.__setitem__(1, "x")).to_json(),
        (TypeError,), (koltra2.Error,), "nodes[2].axis_values[1]: a whole number (int), not str", {}),
    Row("a link of the wrong type", lambda tmp: _with(wave(), lambda m: setattr(m.nodes[2], "next", "3")).write(tmp / "w.txt"),
        (TypeError,), (), "nodes[2].next: a whole number (int) or None, not str", {}),
    Row("a POSEDEF_V1R4 node's next_index set", lambda tmp: v1r4_with_next_index_set().write(tmp / "w.txt"),
        (ValueError,), (koltra2.Error,), "nodes[1].next_index: POSEDEF_V1R4 links a node by next", {}),
    Row("a name in POSEDEF_WORD_N", lambda tmp: motion.Motion.sequence([motion.Pose(name="p", axis_values=[1])], format="POSEDEF_WORD_N"),
        (ValueError,), (koltra2.Error,), "nodes[0].name: POSEDEF_WORD_N poses have no name", {}),
    Row("a pose beyond its axis's limit loaded", lambda tmp: koltra2.load_motion(_profiled(tmp)),
        (motion.LimitError, motion.RefusedError, koltra2.Error), (OSError,),
        "nothing was sent: the axis profile refuses it (1 error)", {"node": 1}),
]


def _with(made: motion.Motion, change: Callable[[motion.Motion], object]) -> motion.Motion:
    change(made)
    return made


def _profiled(tmp: Any) -> os.PathLike:
    """A motion whose second pose lies past the limit of its profile."""
    (tmp / "koltra2-axes.json").write_text(
        '{"schema": 1, "axes": [{"name": "base", "lowest": 100, "highest": 200}]}')
    path = tmp / "two.txt"
    path.write_text("_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n"
                    "_POSE:[10][0x00C8][1][-1]\n_POSE:[10][0x00C9][-1][-1]\n")
    return path


@pytest.mark.parametrize("row", ROWS, ids=[row.name for row in ROWS])
def test_each_error_is_caught_where_a_python_programmer_looks(row, tmp_path, koltra2_sim):
    with pytest.raises(BaseException) as raised:
        row.action(tmp_path)
    error = raised.value
    for kind in row.caught_by:
        assert isinstance(error, kind), f"{type(error).__mro__} is no {kind.__name__}"
    for kind in row.not_caught_by:
        assert not isinstance(error, kind), f"{type(error).__name__} is a {kind.__name__}"
    assert row.says in str(error), str(error)
    for attribute, value in row.carries.items():
        assert getattr(error, attribute) == value, (attribute, getattr(error, attribute))
    if isinstance(error, OSError) and isinstance(error, koltra2.Error):
        assert error.filename is not None


def test_a_motion_error_is_the_sdks_error_and_names_its_own_code():
    try:
        motion.from_json("{")
    except koltra2.Error as error:
        assert isinstance(error, motion.JsonError)
        assert error.code == 3 and error.result is None
        assert error.call == "koltra2_motion_from_json" and error.findings == []
    else:
        raise AssertionError("no error")
