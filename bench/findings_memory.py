#!/usr/bin/env python3
"""Peak memory of the tool on files of a finding on every line, beside the
library's own load of the same file, each in a process of its own and
measured by the kernel in one run (GNU time's %M; a server's VmHWM): `koltra2 check`,
`koltra2 compile` and `koltra2 load --quiet`, and the control center's open
of the file (GET /api/motion of a `koltra2 serve` process, its whole peak),
against `KOLTRA2_LoadMotion` (koltra2_load_once on the simulated board, its
pauses counted). The files: 1,300,000 bare POSEDEF_WORD_N poses in 10 MB,
four findings a line (refused: an image holds 256 nodes); a loadable 4 MB
file of comment lines before a small motion, and the same of 50,000 comment
lines, a finding a line. The findings of one code past the first few are
counted, not kept, so none of these may cost more than 3 times the
library's peak: above it, the benchmark fails.

usage: findings_memory.py --tool KOLTRA2 --load-once KOLTRA2_LOAD_ONCE [--quick]
  --quick: a tenth of the large files, for a smoke run (CI's bench stage).
The build runs it as the targets bench_findings_memory and
bench_findings_memory_quick, which name both programs."""

import argparse
import http.client
import os
import re
import signal
import subprocess
import sys
import tempfile

MOST_RATIO = 3.0

V1R4_HEAD = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n"
V1R4_MOTION = ("_MOTION_INFO:[[start]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
               "_MOTION_INFO:[[pose]][0][0][0][0][-1][-1]\r\n_POSE:[30][0x0800][[pose]][0]\r\n")
COMMENT = "# note\r\n"  # 8 bytes, no keyword: a finding of its own


def write_files(folder, scale):
    """The files, by name, each with what the library makes of it."""
    files = {
        "poses-dense.txt": "_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n" + "_POSE:\r\n" * (1300000 // scale),
        "comments-4mb.txt": V1R4_HEAD + COMMENT * (500000 // scale) + V1R4_MOTION,
        "comments-50000.txt": V1R4_HEAD + COMMENT * 50000 + V1R4_MOTION,
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", newline="") as out:
            out.write(text)
    return list(files)


def peak_kb(command):
    """The peak resident memory, in KB, of one run of `command`, and its exit
    status. GNU time starts it: a child of this Python would count the
    Python's own memory at the fork in its peak, which an exec keeps."""
    with tempfile.NamedTemporaryFile("r") as measured:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measured.name] + command,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        return int(measured.read().split()[-1]), status


def high_water_kb(pid):
    """The peak resident memory, in KB, of a process that still runs: the
    high-water mark of its own memory since its exec (VmHWM)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for process %d" % pid)


def serve_open_kb(tool, folder, name):
    """The peak of a control center that opens `name` once, as the page
    does, and is then stopped; and the answer's length."""
    environment = dict(os.environ)
    environment.pop("KOLTRA2_BOARD", None)
    server = subprocess.Popen([tool, "serve", folder, "--port", "0"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              env=environment)
    try:
        found = re.match(r"http://(127\.0\.0\.1):(\d+)/#token=([0-9a-f]+)",
                         server.stdout.readline())
        if not found:
            raise RuntimeError("koltra2 serve printed no address")
        connection = http.client.HTTPConnection(found.group(1), int(found.group(2)), timeout=300)
        connection.request("GET", "/api/motion?file=" + name,
                           headers={"X-Koltra2-Token": found.group(3)})
        answer = connection.getresponse()
        length = len(answer.read())
        if answer.status != 200:
            raise RuntimeError("GET /api/motion?file=%s: %d" % (name, answer.status))
        connection.close()
        peak = high_water_kb(server.pid)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait()
        server.stdout.close()
    return peak, length


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--load-once", required=True)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    scale = 10 if args.quick else 1
    over = []
    with tempfile.TemporaryDirectory(prefix="koltra2-findings-bench-") as folder:
        names = write_files(folder, scale)
        print("%-20s %10s %12s  %-14s %12s %7s" %
              ("file", "bytes", "library", "run", "peak", "ratio"))
        for name in names:
            path = os.path.join(folder, name)
            library, _ = peak_kb([args.load_once, path])
            runs = []
            for words in (["check"], ["compile"], ["load", "--quiet"]):
                kb, status = peak_kb([args.tool] + words + [path])
                if status not in (0, 1, 2):
                    sys.exit("error: koltra2 %s %s ended with %d" % (" ".join(words), name, status))
                runs.append((" ".join(words), kb))
            kb, answer = serve_open_kb(args.tool, folder, name)
            runs.append(("serve open", kb))
            for run, kb in runs:
                ratio = kb / library
                print("%-20s %10d %9d KB  %-14s %9d KB %6.2fx" %
                      (name, os.path.getsize(path), library, run, kb, ratio))
                if ratio > MOST_RATIO:
                    over.append("%s of %s: %d KB, %.2f times the library's %d KB" %
                                (run, name, kb, ratio, library))
            print("%-20s %35s answer of %d bytes" % ("", "serve open:", answer))
    if over:
        for line in over:
            print("error: " + line, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
