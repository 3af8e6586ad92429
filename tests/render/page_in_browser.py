#!/usr/bin/env python3
"""koltra2 show's page in a real browser: headless Chromium opens the page of
each motion of motion_cases.py, lets its script run, and dumps the DOM. The
page writes into #page-check what it drew and every script or console error;
this checks one node element per node, one arrow per link, one line per
enabled axis, that the legend hides and shows an axis, that no error was
reported, by the page or on Chromium's console (its scripts run under the
page's content security policy, which names each by its hash), and that
neither the page nor the DOM Chromium reads from it holds a control
character or a noncharacter. A screenshot of each page is
left beside the pages in the output folder."""

import argparse
import concurrent.futures
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from motion_cases import CASES

# The code points a page may not hold: controls but tab, line feed and carriage
# return, and noncharacters. The tool puts U+FFFD in their place.
FORBIDDEN = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ufdd0-\ufdef\ufffe\uffff"
                       "\U0001fffe\U0001ffff\U0010fffe\U0010ffff]")

# Where a page could fetch from: none of these may stand in it.
FETCHING = re.compile(r"""(?:\bsrc\s*=|\bhref\s*=|@import|url\((?!#)|https?://(?!www\.w3\.org/2000/svg))""",
                      re.IGNORECASE)


def chromium_command(chromium, profile, *args):
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0"]
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command + list(args)


def run_chromium(chromium, *args):
    profile = tempfile.mkdtemp(prefix="koltra2-chromium-")
    try:
        return subprocess.run(chromium_command(chromium, profile, *args), capture_output=True,
                              text=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def check_case(case, tool, chromium, source, out):
    """The problems found with one case's page; empty when it is right."""
    problems = []
    page = os.path.join(out, case.name + ".html")
    shown = subprocess.run([tool, "show", case.path, "-o", page], cwd=source, capture_output=True,
                           text=True, timeout=60)
    if shown.returncode != 0:
        return ["koltra2 show exited %d: %s" % (shown.returncode, shown.stderr.strip())]
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for found in FETCHING.finditer(text):
        problems.append("the page could fetch something: %r" % text[found.start():found.end() + 40])
    for found in FORBIDDEN.finditer(text):
        problems.append("the page holds U+%04X" % ord(found.group()))

    url = "file://" + os.path.abspath(page) + "#self-test"
    dumped = run_chromium(chromium, "--virtual-time-budget=5000", "--dump-dom", url)
    if dumped.returncode != 0:
        return problems + ["chromium exited %d: %s" % (dumped.returncode, dumped.stderr[-2000:])]
    console = [line for line in dumped.stderr.splitlines() if ":CONSOLE" in line]
    problems += ["on the console: " + line for line in console]
    for found in FORBIDDEN.finditer(dumped.stdout):
        problems.append("the page as Chromium reads it holds U+%04X" % ord(found.group()))
    found = re.search(r'<pre id="page-check"[^>]*>(.*?)</pre>', dumped.stdout, re.DOTALL)
    if not found or not found.group(1).strip():
        return problems + ["the page wrote no check: its script did not run to the end"]
    drawn = json.loads(html.unescape(found.group(1)))

    plotted = case.poses_on_path > 0 and case.axes > 0
    expected = {
        "nodes": case.nodes,
        "nextLinks": len(case.next_links),
        "jumpLinks": len(case.jump_links),
        "danglingLinks": len(case.dangling),
        "axisLines": case.axes if plotted else 0,
        "points": case.axes * case.poses_on_path if plotted else 0,
        "startNodes": 1 if case.nodes > 0 else 0,
        "unreachableNodes": case.unreachable,
        "nodesWithFindings": case.nodes_with_findings,
        "loopNote": "" if case.loops_back_to is None else "loops back to node %d" % case.loops_back_to,
        "errors": [],
        "scripts": 2,  # the page's own: no text of the file became one
    }
    for key, value in expected.items():
        if drawn.get(key) != value:
            problems.append("%s: the page has %r, expected %r" % (key, drawn.get(key), value))
    if plotted and drawn.get("legendHidesAndShows") is not True:
        problems.append("the legend's first button does not hide and show its axis")

    # Each arrow joins the nodes the library links.
    arrows = sorted((int(a), int(b), kind) for kind, a, b in re.findall(
        r'<path class="link (next|jump loop|jump condition)" data-from="(\d+)" data-to="(\d+)"',
        dumped.stdout))
    wanted = sorted([(a, b, "next") for a, b in case.next_links] +
                    [(a, b, "jump " + kind) for a, b, kind in case.jump_links])
    if arrows != wanted:
        problems.append("the arrows join %r, expected %r" % (arrows, wanted))

    shot = run_chromium(chromium, "--hide-scrollbars", "--window-size=1100,1600",
                        "--screenshot=" + os.path.join(out, case.name + ".png"), url)
    if shot.returncode != 0:
        problems.append("chromium could not take a screenshot: " + shot.stderr[-2000:])
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    chromium = shutil.which(args.chromium)
    if chromium is None:
        print("no Chromium at %r: install Debian's chromium (scripts/test.sh does)" % args.chromium)
        return 1
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = {case.path: pool.submit(check_case, case, args.tool, chromium, args.source,
                                          args.out) for case in CASES}
        for path, result in results.items():
            problems = result.result()
            print(("FAIL " if problems else "ok   ") + path)
            for problem in problems:
                print("     " + problem)
            failed += bool(problems)
    print("screenshots and pages in " + args.out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
