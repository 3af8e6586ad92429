"""koltra2.motion as a robot developer uses it: a motion generated, written,
checked, compiled and loaded without the tool; a file read, changed and
written back; why a load failed; what the writer refuses."""

from __future__ import annotations

import os
import pathlib
import textwrap

import pytest

import koltra2
from koltra2 import motion
from support import SOURCE_DIR, WAVE, environment, output_lines, run_python

EXAMPLES = sorted((SOURCE_DIR / "examples").glob("*.txt"))


def generated() -> motion.Motion:
    """A wave made by a program: a start node, eight poses of a sine on axis
    2, a loop back to the second pose, and an end."""
    nodes: list[motion.Node] = [motion.StartMot(name="start", next=1)]
    for step in range(8):
        values = [0x0800] * 6
        values[2] = 0x0800 + [0, 300, 420, 300, 0, -300, -420, -300][step]
        nodes.append(motion.Pose(name=f"step {step}", pose_time=20, axis_values=values, next=len(nodes) + 1))
    nodes.append(motion.OldLoop(name="again", jump=2, next=len(nodes) + 1))
    nodes.append(motion.EndMot(name="end"))
    return motion.Motion(format="POSEDEF_V1R4", nodes=nodes)


def test_a_generated_motion_is_written_checked_compiled_and_loaded(koltra2_sim, tmp_path):
    wave = generated()
    path = tmp_path / "sine.txt"
    wave.write(path, encoding="utf16")
    assert path.read_bytes()[:2] == b"\xff\xfe"

    report = motion.check(path)
    assert report.verdict.ok and report.findings == []
    image = motion.read(path).compile()
    assert image.data == wave.compile().data
    assert "OpLoop" in image.listing

    # The board receives what compile() said it would.
    koltra2.load_motion(path)
    assert koltra2_sim.read(0x201A00, len(image.data)) == bytes(image)


def test_a_load_failure_says_why_after_the_library_refused(koltra2_sim, tmp_path, monkeypatch):
    bad = tmp_path / "bad.txt"
    bad.write_text("_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n_POSE:[30][0x0800][5][-1]\n")
    with pytest.raises(koltra2.FormatError) as refused:
        koltra2.load_motion(bad)
    assert refused.value.filename == bad
    assert str(bad) in str(refused.value)
    assert "line 3: _POSE: pose 0's nextIndex 5 names no pose" in str(refused.value)
    assert [(f.line, f.node, f.code) for f in refused.value.findings] == [(3, 0, "link-no-node")]

    missing = tmp_path / "missing.txt"
    with pytest.raises(koltra2.FileError) as unopened:
        koltra2.load_motion(missing)
    assert isinstance(unopened.value, OSError) and unopened.value.filename == missing
    assert "there is no such file" in str(unopened.value)
    assert [f.code for f in unopened.value.findings] == ["cannot-open"]

    # The detail is read only once the library has refused: a load that
    # works never asks for it.
    def no_detail(path: object) -> None:
        raise AssertionError(f"the detail of {path} was read")

    monkeypatch.setattr(motion, "_refusal_detail", no_detail)
    koltra2.load_motion(WAVE)


def test_a_load_failure_without_the_motion_library_is_raised_without_detail(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("no format here\n")
    code = textwrap.dedent(
        f"""
        import koltra2.sim, koltra2
        try:
            koltra2.load_motion({str(bad)!r})
        except koltra2.FormatError as error:
            print(str(error).endswith("cannot be compiled)"), error.findings)
        """
    )
    env = environment(KOLTRA2_MOTION_LIBRARY=str(tmp_path / "nowhere.so"))
    assert output_lines(run_python(code, env)) == ["True []"]


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda path: path.name)
def test_every_example_goes_through_json_and_back_into_its_image(example, tmp_path):
    read = motion.read(example)
    assert motion.from_json(read.to_json()) == read
    for encoding in ("utf16", "ansi"):
        copy = tmp_path / f"copy_{encoding}.txt"
        read.write(copy, encoding=encoding)
        assert motion.read(copy).compile().data == read.compile().data
        # The writer's own file writes back to its own bytes.
        assert motion.read(copy).text() == copy.read_bytes()


def test_a_changed_motion_writes_back_what_was_changed_alone(tmp_path):
    path = tmp_path / "wave.txt"
    motion.read(WAVE).write(path)
    before = path.read_bytes()
    wave = motion.read(path)
    pose = wave.nodes[2]
    assert isinstance(pose, motion.Pose) and pose.axis_values[2] == 0x0C00
    pose.axis_values[2] = 0x0D00
    wave.write(path, backup=tmp_path / "wave.txt.bak", unchanged_since_read=True)
    assert (tmp_path / "wave.txt.bak").read_bytes() == before
    changed = [line for line in path.read_bytes().split(b"\r\n") if line not in before.split(b"\r\n")]
    assert changed == [b"_POSE:[40][0x0800,0x0800,0x0D00,0x0800,0x0800,0x0800,0x0800,0x0800][[arm up]][00000000]"]

    # Written, the motion stands for the file it wrote; changed on disk
    # since, the file is not written over when it must be unchanged.
    wave.write(path, unchanged_since_read=True)
    path.write_bytes(path.read_bytes() + b"; changed by another hand\r\n")
    with pytest.raises(motion.ChangedError):
        wave.write(path, unchanged_since_read=True)


def test_what_the_writer_refuses_names_the_node_and_leaves_the_file(tmp_path):
    path = tmp_path / "wave.txt"
    motion.read(WAVE).write(path)
    before = path.read_bytes()
    wave = motion.read(path)
    cases = [
        ("POSEDEF_WORD_N", None, lambda m: None, 1, "holds poses only"),
        (None, None, lambda m: setattr(m.nodes[2], "pose_time", 70000), 2, "poseTime 70000"),
        (None, None, lambda m: setattr(m.nodes[3], "name", "\u0100"), 3, "8-bit text"),
        (None, "utf16", lambda m: setattr(m.nodes[3], "name", "a]]"), 3, "']]'"),
        (None, None, lambda m: setattr(m.nodes[4], "next", 40), 4, "names node 40"),
    ]
    for format, encoding, change, node, reason in cases:
        changed = motion.from_json(wave.to_json())
        change(changed)
        with pytest.raises(motion.RefusedError) as refused:
            changed.write(path, format=format, encoding=encoding)
        assert refused.value.node == node and reason in str(refused.value), str(refused.value)
        assert path.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["wave.txt"]

    with pytest.raises(motion.JsonError, match=r"nodes\[0\]: 'nmae' is no field of it"):
        motion.from_json('{"schema": 1, "format": "POSEDEF_V1R4", "nodes": [{"kind": "StartMot", "nmae": "x"}]}')
    with pytest.raises(motion.FileError):
        wave.write(tmp_path / "no folder" / "wave.txt")


def test_a_motion_converts_to_the_other_format_and_back(tmp_path):
    steps = motion.read(SOURCE_DIR / "examples" / "steps_wordn.txt")
    as_v1r4 = steps.convert("v1r4")
    assert [type(node).__name__ for node in as_v1r4.nodes] == [
        "StartMot", "Pose", "Pose", "Pose", "OldLoop", "Pose"]
    back = as_v1r4.convert("POSEDEF_WORD_N")
    assert [(p.pose_time, p.axis_values, p.next_index, p.jump_index) for p in back.nodes] == [
        (p.pose_time, p.axis_values, p.next_index, p.jump_index) for p in steps.nodes]


def test_a_motion_held_in_memory_is_checked_where_its_nodes_are():
    wave = generated()
    wave.nodes[3].pose_time = 300
    checked = wave.check()
    assert checked.verdict.ok
    assert [(f.node, f.code) for f in checked.findings] == [(3, "wide-pose-time")]
    assert wave.findings == checked.findings


def test_a_compilers_refusal_is_a_format_error_not_the_writers():
    # The writer takes the link (a number of 16 bits); the compiler finds
    # that it names no pose.
    steps = motion.Motion(format="POSEDEF_WORD_N",
                          nodes=[motion.Pose(pose_time=30, axis_values=[0x0800], next_index=5)])
    with pytest.raises(motion.FormatError) as refused:
        steps.compile()
    assert not isinstance(refused.value, motion.RefusedError)
    assert refused.value.name == "KOLTRA2_MOTION_ERR_FORMAT"
    # It names the node of the link fault, as check() does.
    assert "node 0: its nextIndex 5 names no pose" in str(refused.value), str(refused.value)


@pytest.mark.parametrize("example,own", [("wave.txt", "ansi"), ("sway_wordn_utf16.txt", "utf16")])
def test_text_is_in_the_encoding_asked_for(example, own, tmp_path):
    read = motion.read(SOURCE_DIR / "examples" / example)
    assert read.encoding == own
    assert (read.text()[:2] == b"\xff\xfe") == (own == "utf16")
    for encoding, marked in (("utf16", True), ("ansi", False)):
        text = read.text(encoding=encoding)
        assert (text[:2] == b"\xff\xfe") == marked, encoding
        written = tmp_path / f"{encoding}.txt"
        read.write(written, encoding=encoding)
        assert written.read_bytes() == text


@pytest.mark.parametrize("field,value", [("name", "arm up"), ("flags", 1), ("layout", [1, 0, 0, 0])])
def test_a_word_n_pose_with_what_the_format_has_not_is_refused(field, value, tmp_path):
    pose = motion.Pose(pose_time=30, axis_values=[0x0800])
    setattr(pose, field, value)
    steps = motion.Motion(format="POSEDEF_WORD_N", nodes=[pose])
    path = tmp_path / "steps.txt"
    with pytest.raises(ValueError, match=rf"nodes\[0\]\.{field}: POSEDEF_WORD_N poses have no"):
        steps.write(path)
    assert not path.exists()
    with pytest.raises(ValueError, match=rf"nodes\[0\]\.{field}"):
        steps.text()


def test_findings_of_a_code_past_the_first_few_are_counted_not_kept(tmp_path):
    path = tmp_path / "notes.txt"
    path.write_bytes(b"_MOTION_FORMAT:[POSEDEF_V1R4]\n_ENABLE_AXIS:[1]\n" + b"# note\n" * 1000 +
                     b"_MOTION_INFO:[[s]][0][0][0][0][1][-1]\n_STARTMOT:\n"
                     b"_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\n_POSE:[30][0x0800][[p]][00]\n")
    for findings in (motion.check(path).findings, motion.read(path).findings):
        assert [(f.line, f.more) for f in findings] == [(line, 0) for line in range(3, 13)] + [(13, 990)]
        assert findings[-1].message == "and 990 more like it (no-keyword), on lines 13 to 1002"
        assert sum(f.tally for f in findings) == 1000
    read = motion.read(path)
    assert motion.from_json(read.to_json()) == read


PROFILED = SOURCE_DIR / "tests" / "data" / "profile" / "arm"


def test_the_axis_profile_beside_a_file_names_its_axes_and_holds_its_poses(koltra2_sim, tmp_path):
    within = motion.read(PROFILED / "within.txt")
    assert within.profile is not None
    assert [axis.name for axis in within.profile.axes] == ["base", "elbow", "grip"]
    assert within.profile.axes[0].in_unit(1024) == pytest.approx(-90.02, abs=0.01)
    assert within.findings == []
    beyond = motion.read(PROFILED / "beyond.txt")
    assert [(f.line, f.node, f.code) for f in beyond.findings if f.severity == "error"] == [
        (6, 1, "beyond-axis-limit"), (10, 3, "beyond-axis-limit"), (12, 3, "beyond-axis-limit")]
    # Read without it, or through another, the poses are held to that one.
    assert motion.read(PROFILED / "beyond.txt", profile=False).profile is None
    assert [f.code for f in motion.check(PROFILED / "beyond.txt", profile=False).findings] == [
        "short-value-list"]

    # The board hears nothing of a load the profile refuses, unless forced.
    with pytest.raises(motion.LimitError) as refused:
        koltra2.load_motion(PROFILED / "beyond.txt")
    assert refused.value.node == 1 and len(refused.value.findings) == 3
    assert koltra2_sim.read(0x201A00, 4) == bytes(4) and koltra2_sim.trace() == []
    koltra2.load_motion(PROFILED / "beyond.txt", force=True)
    assert koltra2_sim.read(0x201A00, 4) != bytes(4)

    # A motion held in memory goes by its own profile.
    within.nodes[1].axis_values[0] = 100
    with pytest.raises(motion.LimitError, match="node 1's axis 0 \\(base\\) is 100"):
        koltra2.load_motion(within)
    koltra2.load_motion(within, profile=False)


def test_a_motion_object_loads_through_a_private_file_that_is_gone_after(koltra2_sim, monkeypatch):
    seen = []
    load = koltra2.raw.load_motion

    def watched(path):
        seen.append((str(path), os.stat(path).st_mode & 0o777))
        return load(path)

    monkeypatch.setattr(koltra2.raw, "load_motion", watched)
    wave = motion.read(WAVE)
    koltra2.load_motion(wave)
    assert koltra2_sim.read(0x201A00, len(wave.compile().data)) == wave.compile().data
    [(name, mode)] = seen
    assert mode == 0o600 and not os.path.exists(name)


def test_a_file_written_back_keeps_its_lines_and_twice_over(tmp_path):
    path = tmp_path / "noted.txt"
    text = WAVE.read_bytes().replace(b"\r\n", b"\n").replace(
        b"_MOTION_INFO:[[arm up]]", b"; the arm goes up\n_MOTION_INFO:[[arm up]]")
    path.write_bytes(text)
    wave = motion.read(path)
    wave.nodes[2].pose_time = 41
    assert wave.write(path) is None
    once = path.read_bytes()
    assert b"\r" not in once and b"; the arm goes up\n" in once
    assert [line for line in once.split(b"\n") if line not in text.split(b"\n")] == [
        b"_POSE:[41][0x0800,0x0800,0x0C00,0x0800,0x0800,0x0800,0x0800,0x0800][[arm up]][00000000]"]
    # The motion stands for the file written: written again, it keeps still.
    wave.remove(3)
    wave.write(path)
    twice = path.read_bytes()
    assert b"; the arm goes up\n" in twice and b"\r" not in twice
    assert b"[[wave left]]" not in twice


def test_a_file_read_in_part_is_not_written_over_and_the_loss_is_told(tmp_path):
    path = tmp_path / "cut.txt"
    text = (b"_MOTION_FORMAT:[POSEDEF_WORD_N]\n_ENABLE_AXIS:[1]\n_POSE:[30][0x0800][-1][-1]\n"
            b"\n_POSE:[30][0x0900][-1][-1]\n")
    path.write_bytes(text)
    cut = motion.read(path)
    assert cut.unread is not None and (cut.unread.from_line, cut.unread.nodes) == (4, 1)
    with pytest.raises(motion.RefusedError, match="reads it only in part"):
        cut.write(path)
    assert path.read_bytes() == text
    left_out = cut.write(tmp_path / "whole.txt")
    assert left_out == (f"lines 4 to 5 of {path} (1 line of text, which hold node 1 as the file "
                        "numbers them): the library's reading stops at line 4, which is empty")
