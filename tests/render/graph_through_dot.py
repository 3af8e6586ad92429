#!/usr/bin/env python3
"""koltra2 graph's DOT, read back by Graphviz's dot: for each motion of
motion_cases.py, the graph must parse, hold the nodes n0, n1, ... of the
library's list and one edge per link, of the link's class, and a link that
names no node must end at a marker of its own. A name that holds DOT's
quotes and escapes must come out as the file gives it."""

import argparse
import html
import json
import re
import shutil
import subprocess
import sys

from motion_cases import CASES


def read_back(tool, dot, source, path, output_format):
    graph = subprocess.run([tool, "graph", path], cwd=source, capture_output=True, timeout=60)
    if graph.returncode != 0:
        raise RuntimeError("koltra2 graph exited %d: %s" % (graph.returncode, graph.stderr))
    drawn = subprocess.run([dot, "-T" + output_format], input=graph.stdout, capture_output=True,
                           timeout=60)
    if drawn.returncode != 0:
        raise RuntimeError("dot refused the graph: " + drawn.stderr.decode(errors="replace"))
    return drawn.stdout.decode("utf-8")


def check_case(case, tool, dot, source):
    problems = []
    graph = json.loads(read_back(tool, dot, source, case.path, "json"))
    names = {item["_gvid"]: item["name"] for item in graph.get("objects", [])}
    nodes = sorted((n for n in names.values() if re.fullmatch(r"n\d+", n)),
                   key=lambda n: int(n[1:]))
    if nodes != ["n%d" % i for i in range(case.nodes)]:
        problems.append("nodes %r, expected n0 to n%d" % (nodes, case.nodes - 1))
    edges = sorted((names[e["tail"]], names[e["head"]], e.get("class", ""))
                   for e in graph.get("edges", []))
    markers = sorted(n for n in names.values() if not re.fullmatch(r"n\d+", n))
    wanted = [("n%d" % a, "n%d" % b, "next") for a, b in case.next_links]
    wanted += [("n%d" % a, "n%d" % b, "jump " + kind) for a, b, kind in case.jump_links]
    if len(markers) != len(case.dangling):
        problems.append("markers %r for links that name no node, expected %d" %
                        (markers, len(case.dangling)))
    else:
        wanted += [("n%d" % a, marker, "next" if kind == "next" else "jump loop")
                   for (a, kind), marker in zip(sorted(case.dangling), markers)]
    if edges != sorted(wanted):
        problems.append("edges %r, expected %r" % (edges, sorted(wanted)))
    return problems


def check_names(tool, dot, source):
    """The drawn labels say what the file says, DOT's escapes and all."""
    svg = read_back(tool, dot, source, "tests/data/show/hostile_name.txt", "svg")
    texts = [html.unescape(t) for t in re.findall(r"<text[^>]*>(.*?)</text>", svg)]
    if 'say "hi" \\N' not in texts:
        return ["no label reads 'say \"hi\" \\N'; the labels are %r" % texts]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--dot", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    dot = shutil.which(args.dot)
    if dot is None:
        print("no dot at %r: install Debian's graphviz (scripts/test.sh does)" % args.dot)
        return 1
    failed = 0
    for case in CASES:
        problems = check_case(case, args.tool, dot, args.source)
        print(("FAIL " if problems else "ok   ") + case.path)
        for problem in problems:
            print("     " + problem)
        failed += bool(problems)
    problems = check_names(args.tool, dot, args.source)
    print(("FAIL " if problems else "ok   ") + "names with DOT's quotes and escapes")
    for problem in problems:
        print("     " + problem)
    failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
