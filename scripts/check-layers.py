#!/usr/bin/env python3
"""Holds the tree's layers: nothing below includes from above.

Every tracked C and C++ file of the product (tests, fuzzing, benchmarks
and examples stand above it all and are not read) is taken as a part of
one component, and each `#include "..."` is resolved as the compiler
would: beside the including file first, then by the one tracked file
whose path ends with the name. An include may reach its own component or
one of a lower layer, never one of its own layer or above:

    0  include/ (the public headers), src/platform, the board library's
       declarations (src/link/zqlib), image_decoder/
    1  util/, src/motionfile, src/link
    2  src/compile, zqsim/
    3  motion/
    4  tools/

The simulated board stands apart on top of that: it reaches the board
library's declarations and nothing else of ours, so that no host can
drive it by accident through the SDK's own code; the image reader stays
independent of everything.

    scripts/check-layers.py [--plant FILE:INCLUDED]

--plant adds an include of INCLUDED to FILE before checking, and the
check then fails unless it names that include: the check can tell.
"""

import argparse
import os
import re
import subprocess
import sys

LAYERS = [
    ("include", 0),
    ("src/platform", 0),
    ("src/link/zqlib", 0),
    ("image_decoder", 0),
    ("util", 1),
    ("src/motionfile", 1),
    ("src/link", 1),
    ("src/compile", 2),
    ("zqsim", 2),
    ("motion", 3),
    ("tools", 4),
]

# Components that may reach only these others, whatever their layer.
STANDS_APART = {
    "zqsim": {"src/link/zqlib"},
    "image_decoder": set(),
}

ABOVE_THE_PRODUCT = ("tests/", "fuzz/", "bench/", "examples/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def component(path):
    # The longest folder of the table that holds the file.
    best = None
    for folder, _ in LAYERS:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def layer(name):
    return dict(LAYERS)[name]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plant", help="FILE:INCLUDED, an include to add before checking")
    args = parser.parse_args()

    top = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    os.chdir(top)
    tracked = subprocess.check_output(
        ["git", "ls-files", "*.c", "*.cpp", "*.h", "*.hpp"], text=True).split()
    product = [f for f in tracked if not f.startswith(ABOVE_THE_PRODUCT)]
    known = set(tracked)

    includes = []
    for path in product:
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match:
                    includes.append((path, number, match.group(1)))
    planted = None
    if args.plant:
        path, _, name = args.plant.partition(":")
        planted = (path, 0, name)
        includes.append(planted)

    faults = []
    for path, number, name in includes:
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if beside in known:
            target = beside
        else:
            found = [f for f in product if f == name or f.endswith("/" + name)]
            if len(found) != 1:
                continue  # a system header, or one the compiler finds elsewhere
            target = found[0]
        source, reached = component(path), component(target)
        if source is None:
            faults.append((path, number, name, f"{path} is in no layer of the table"))
            continue
        if reached is None or reached == source:
            continue
        if source in STANDS_APART:
            if reached not in STANDS_APART[source]:
                faults.append((path, number, name, f"{source} stands apart but reaches {reached}"))
        elif layer(reached) >= layer(source):
            faults.append((path, number, name,
                           f"{source} (layer {layer(source)}) reaches {reached} (layer {layer(reached)})"))

    for path, number, name, why in faults:
        print(f"{path}:{number}: #include \"{name}\": {why}")
    if planted is not None:
        if any(fault[:3] == planted for fault in faults):
            print(f"the planted include {args.plant} was seen")
            return 0
        print(f"the planted include {args.plant} went unseen")
        return 1
    if faults:
        return 1
    print(f"{len(includes)} includes in {len(product)} files, none from above")
    return 0


if __name__ == "__main__":
    sys.exit(main())
