#!/usr/bin/env python3
"""A Python host on the KOLTRA2 SDK: loads a motion file onto the simulated
board, plays it, waits for it to end, and reads board variables back.

    python3 examples/python/wave.py [MOTION_FILE]

The koltra2 package must find the SDK and the simulated board: installed with
the SDK by cmake --install it does so by itself; otherwise name them in
KOLTRA2_SDK_LIBRARY and KOLTRA2_ZQSIM_LIBRARY. For a real board, leave out
koltra2.sim: the SDK then drives the board's own zqlib.
"""

import pathlib
import sys

import koltra2.sim  # before the first call: the SDK is to drive the simulated board
import koltra2

# The simulated board runs nothing by itself; told to, it ends each motion
# this long after it starts, as a board does at the motion's end.
MOTION_MILLISECONDS = 300
TIMEOUT_SECONDS = 10.0


def main() -> int:
    motion = sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1] / "wave.txt"
    print(f"board library: {koltra2.libraries().board}")
    koltra2.sim.board.set_motion_duration(MOTION_MILLISECONDS)

    try:
        koltra2.load_motion(motion)
        koltra2.servo_power(True)
        koltra2.set_value(10, -5)
        koltra2.play_motion(1)
        print("playing", motion)
        try:
            koltra2.wait(timeout=TIMEOUT_SECONDS)
        except TimeoutError:
            koltra2.cancel_motion()
            print(f"the motion did not end within {TIMEOUT_SECONDS} s", file=sys.stderr)
            return 1
        print("the motion has ended")
        print("variable 10:", koltra2.get_value(10))
        print("servo power (variable 252):", koltra2.get_value(252))
        koltra2.servo_power(False)
    except koltra2.Error as error:
        # The exception names the call and the code, e.g.
        # "KOLTRA2_LoadMotion('x.txt'): KOLTRA2_ERR_FILE (...)".
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
