#!/usr/bin/env python3
"""A sweep of 50 poses made by the program, played whole: each pose a step
of axis 0 across its range, put in order by Motion.sequence (a start node,
the poses, an end), checked, loaded onto the simulated board and played.
Then the same sweep edited by the library's rules: a pause inserted, a pose
removed, each link still on the node it named.

    python3 examples/python/sweep.py [FOLDER]

It writes sweep.txt into FOLDER (a temporary one by default). The koltra2
package must find the SDK, the simulated board and the motion library:
installed by cmake --install it does so by itself; otherwise name them in
KOLTRA2_SDK_LIBRARY, KOLTRA2_ZQSIM_LIBRARY and KOLTRA2_MOTION_LIBRARY.
"""

import pathlib
import sys
import tempfile

import koltra2.sim  # before the first call: the SDK is to drive the simulated board
import koltra2
from koltra2 import motion

POSES = 50
AXES = 4
CENTRE = 0x0800
STEP = 0x0020


def main() -> int:
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(tempfile.mkdtemp())

    poses = []
    for step in range(POSES):
        values = [CENTRE] * AXES
        values[0] = CENTRE - POSES // 2 * STEP + step * STEP
        poses.append(motion.Pose(name=f"step {step}", pose_time=5, axis_values=values))
    sweep = motion.Motion.sequence(poses)
    report = sweep.check()
    print(f"sweep: {len(sweep.nodes)} nodes, {report.verdict.result}, "
          f"{len(report.findings)} findings")

    koltra2.sim.board.set_motion_duration(200)
    koltra2.load_motion(sweep)
    koltra2.play_motion(1)
    koltra2.wait(timeout=10)
    print("played")

    # A pause after the tenth step, and the last step gone: the rules relink.
    sweep.insert(11, motion.Pose(name="pause", pose_time=30, axis_values=poses[9].axis_values))
    sweep.remove(len(sweep.nodes) - 2)
    after = sweep.check()
    path = folder / "sweep.txt"
    sweep.write(path)
    print(f"{path}: {len(sweep.nodes)} nodes, {after.verdict.result}, {len(after.findings)} findings")
    return 0 if not report.findings and not after.findings else 1


if __name__ == "__main__":
    sys.exit(main())
