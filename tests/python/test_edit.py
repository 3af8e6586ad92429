"""The editing rules through koltra2.motion, one case of the shared table
(tests/data/edit/edit_cases.json) a test, as the C++ and the C calls run it:
the same nodes at the end, or the same refusal with the motion as it was.
Then what the table cannot say: the node objects a caller holds stay the
motion's, and a 50-pose sweep plays whole."""

from __future__ import annotations

import json
from typing import Any, Dict, List

import pytest

import koltra2
from koltra2 import motion
from support import SOURCE_DIR

TABLE = json.loads((SOURCE_DIR / "tests" / "data" / "edit" / "edit_cases.json").read_text())


def node_of(document: Dict[str, Any], word_n: bool) -> motion.Node:
    """A node of the table, made as a Python caller makes one."""
    kind = motion._KINDS[document.get("kind", "Pose")]
    fields = {motion._ATTRIBUTES.get(key, key): value for key, value in document.items() if key != "kind"}
    return kind(**fields)


def start(name: str) -> motion.Motion:
    return motion.from_json(json.dumps(TABLE["motions"][name]))


def edit(moving: motion.Motion, change: Dict[str, Any]) -> None:
    word_n = moving.format == "POSEDEF_WORD_N"
    name = change["edit"]
    if name in ("insert", "append"):
        given = node_of(change["node"], word_n) if "node" in change else change["kind"]
        if name == "append":
            moving.append(given)
        else:
            moving.insert(change["at"], given)
    elif name == "remove":
        moving.remove(change["node"])
    elif name == "move":
        moving.move(change["node"], change["to"])
    elif name == "moveAfter":
        moving.move_after(change["node"], change["after"])
    elif name == "setKind":
        moving.set_kind(change["node"], change["kind"])
    else:
        raise AssertionError(f"no such edit: {name}")


def expect_nodes(made: motion.Motion, expected: List[Dict[str, Any]]) -> None:
    nodes = json.loads(made.to_json())["nodes"]
    assert len(nodes) == len(expected), nodes
    for k, (node, fields) in enumerate(zip(nodes, expected)):
        for key, value in fields.items():
            assert node[key] == value, f"node {k}'s {key}: {node[key]!r}, not {value!r}, in {nodes}"


@pytest.mark.parametrize("case", TABLE["cases"], ids=[case["name"] for case in TABLE["cases"]])
def test_the_table_gives_the_same_nodes_in_python(case):
    if "sequence" in case:
        word_n = case["sequence"]["format"] == "POSEDEF_WORD_N"
        poses = [node_of(dict(pose, kind="Pose"), word_n) for pose in case["sequence"]["poses"]]
        made = motion.Motion.sequence(poses, format=case["sequence"]["format"])
        expect_nodes(made, case["nodes"])
        return
    moving = start(case["motion"])
    edits = case["edits"]
    for k, change in enumerate(edits):
        if k + 1 == len(edits) and "refused" in case:
            before = moving.to_json()
            with pytest.raises(motion.RefusedError) as refused:
                edit(moving, change)
            assert refused.value.node == case["refused"]["node"], str(refused.value)
            assert case["refused"]["reason"] in str(refused.value)
            assert moving.to_json() == before
            return
        edit(moving, change)
    expect_nodes(moving, case["nodes"])


def test_the_nodes_a_caller_holds_stay_the_motions():
    wave = start("chain")
    held = wave.nodes[2]
    new = motion.Pose(name="new", pose_time=5, axis_values=[1, 1])
    assert wave.insert(2, new) is new
    assert wave.nodes[2] is new and wave.nodes[3] is held
    # The links the rule gave are on the objects.
    assert (wave.nodes[1].next, new.next, held.next) == (2, 3, 4)
    removed = wave.remove(1)
    assert removed.name == "a" and wave.nodes[1] is new
    # A node of another kind is a new object, of that kind.
    turned = wave.set_kind(2, motion.OldLoop)
    assert isinstance(turned, motion.OldLoop) and turned.name == "b" and wave.nodes[2] is turned
    with pytest.raises(TypeError, match="at: a whole number"):
        wave.insert("2", "Pose")  # type: ignore[arg-type]


def test_a_sweep_of_fifty_poses_plays_whole(koltra2_sim, tmp_path):
    poses = [motion.Pose(pose_time=4, axis_values=[0x0800 + 20 * k, 0x0800, 0x0800]) for k in range(50)]
    sweep = motion.Motion.sequence(poses)
    assert len(sweep.nodes) == 52 and sweep.nodes[1] is poses[0]
    assert sweep.check().findings == []
    koltra2_sim.set_motion_duration(50)
    koltra2.load_motion(sweep)
    image = sweep.compile()
    assert koltra2_sim.read(0x201A00, len(image.data)) == image.data
    koltra2.play_motion(1)
    koltra2.wait(timeout=10)

    # A pose appended with Motion.append is linked; one put into the list
    # by hand leads nowhere, and the check says so.
    grown = motion.Motion.sequence([motion.Pose(pose_time=4, axis_values=[0x0800])])
    grown.nodes.append(motion.Pose(pose_time=4, axis_values=[0x0900]))
    unreached = grown.check().findings
    assert [(f.node, f.code) for f in unreached] == [(3, "unreachable")]
    sweep.insert(51, motion.Pose(pose_time=4, axis_values=[0x0900] * 3))
    assert sweep.check().findings == []
