#!/usr/bin/env python3
"""The control center against the command line, in one run: a load of the
256-node image (the largest motion file the V1R4 compiler takes exactly,
137 transfers and 10.96 s of the board's pauses) through `koltra2 serve`,
from the request that starts it to the answer that tells its end, set
beside the same load by a `koltra2 load` process; and the status round
trip, a GET /api/board/status on a kept-alive connection, beside a
`koltra2 status` process. Both on the simulated board, real pauses. Loads
alternate, so that both see the machine alike; the figures are medians.
Then the page's own work on that file: its opening (GET /api/motion), the
check and drawing after each edit (POST /api/motion/edit) and its save (PUT
/api/motion), each asked as a browser asks, compression welcome, beside a
`koltra2 check` process of the same file; none may take 0.2 s, and no
answer comes compressed (on loopback it costs more than it saves).

usage: bench/serve_load.py [--quick] [--rounds N] [BUILD_DIR]
  --quick: a 16-node file and few rounds, for a smoke run (CI's bench stage).
  BUILD_DIR defaults to build/bench; it is configured and built with the
  bench preset when it does not hold the tool yet."""

import argparse
import http.client
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--rounds", type=int, default=0)
    parser.add_argument("build", nargs="?", default="build/bench")
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    tool = os.path.join(args.build, "bin", "koltra2")
    make_motion = os.path.join(args.build, "bench", "koltra2_make_motion")
    if not (os.access(tool, os.X_OK) and os.access(make_motion, os.X_OK)):
        if args.build != "build/bench":
            sys.exit("error: %s holds no koltra2 tool and koltra2_make_motion" % args.build)
        subprocess.run(["cmake", "--preset", "bench"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench"], check=True,
                       stdout=subprocess.DEVNULL)
    nodes = 16 if args.quick else 256
    rounds = args.rounds or (1 if args.quick else 3)
    status_calls, status_processes = (20, 5) if args.quick else (1000, 50)

    with tempfile.TemporaryDirectory(prefix="koltra2-serve-bench-") as work:
        motion = "v1r4-utf16-%d.txt" % nodes
        subprocess.run([make_motion, "v1r4", "utf16", str(nodes), os.path.join(work, motion)],
                       check=True)
        server = subprocess.Popen([tool, "serve", work, "--port", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            address = re.match(r"http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]+)",
                               server.stdout.readline())
            port, token = int(address.group(1)), address.group(2)
            connection = None

            def connect():
                # A connection kept alive between loads would outlive the
                # server's keep-alive: each load and the status rounds open
                # their own, as a page does after a pause.
                nonlocal connection
                if connection is not None:
                    connection.close()
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

            def ask(method, path, body=None):
                # As a browser asks: any compression it is given is welcome.
                headers = {"X-Koltra2-Token": token, "Accept-Encoding": "gzip, deflate, br"}
                if body is not None:
                    headers["Content-Type"] = "application/json"
                    body = json.dumps(body)
                connection.request(method, path, body=body, headers=headers)
                response = connection.getresponse()
                data = response.read()
                if response.getheader("Content-Encoding"):
                    sys.exit("error: %s %s came compressed (%s)"
                             % (method, path, response.getheader("Content-Encoding")))
                if response.status >= 300:
                    sys.exit("error: %s %s: %d %s" % (method, path, response.status, data[:200]))
                return json.loads(data)

            def timed(method, path, body=None):
                start = time.perf_counter()
                answer = ask(method, path, body)
                return time.perf_counter() - start, answer

            def outgoing(model):
                # The model as the page sends it back: what a reading adds left out.
                sent = json.loads(json.dumps(model))
                for name in ("findings", "verdict", "fileStamp", "enabledAxes"):
                    sent.pop(name, None)
                for node in sent["nodes"]:
                    for name in ("axisText", "nextIndex", "jumpIndex"):
                        node.pop(name, None)
                return sent

            def page_work():
                connect()
                opened, document = timed("GET", "/api/motion?file=" + motion)
                model = outgoing(document["model"])
                model["nodes"][1]["poseTime"] = 31 if model["nodes"][1]["poseTime"] != 31 else 32
                edited, _ = timed("POST", "/api/motion/edit", {"model": model, "zoom": 1})
                saved, answer = timed("PUT", "/api/motion?file=" + motion,
                                      {"model": model, "revision": document["model"]["fileStamp"]})
                if "model" not in answer:
                    sys.exit("error: the save failed: %r" % answer)
                start = time.perf_counter()
                subprocess.run([tool, "check", os.path.join(work, motion)], capture_output=True)
                checked = time.perf_counter() - start
                return opened, edited, saved, checked

            def serve_load():
                connect()
                start = time.perf_counter()
                load = ask("POST", "/api/board/load", {"file": motion})
                while load["state"] == "running":
                    load = ask("GET", "/api/board/load?after=%d&wait=10000" % load["version"])["load"]
                elapsed = time.perf_counter() - start
                if load["entry"]["result"]["name"] != "KOLTRA2_OK":
                    sys.exit("error: the control center's load failed: %r" % load["entry"])
                return elapsed, load["total"]

            def tool_load():
                start = time.perf_counter()
                run = subprocess.run([tool, "load", os.path.join(work, motion)],
                                     capture_output=True, text=True)
                elapsed = time.perf_counter() - start
                if run.returncode != 0:
                    sys.exit("error: koltra2 load failed: " + run.stderr)
                return elapsed

            served, loaded, transfers = [], [], 0
            for _ in range(rounds):
                seconds, transfers = serve_load()
                served.append(seconds)
                loaded.append(tool_load())
            work_rounds = [page_work() for _ in range(max(rounds, 3))]
            connect()
            # The board's pauses at the least, as the motion panel tells them.
            floor = ask("GET", "/api/motion?file=" + motion)["pauseFloorMs"] / 1000
            ask("GET", "/api/board/status")
            start = time.perf_counter()
            for _ in range(status_calls):
                ask("GET", "/api/board/status")
            served_status = (time.perf_counter() - start) / status_calls
            start = time.perf_counter()
            for _ in range(status_processes):
                subprocess.run([tool, "status"], capture_output=True, check=True)
            tool_status = (time.perf_counter() - start) / status_processes
        finally:
            server.terminate()
            server.wait(timeout=30)

    through, alone = statistics.median(served), statistics.median(loaded)
    print("motion file:   V1R4, UTF-16, %d nodes, 62 axes; %d transfers, pause floor %.0f ms"
          % (nodes, transfers, floor * 1000))
    print("loads:         %d of each, alternating; medians" % rounds)
    print("control center: %.1f ms (POST /api/board/load to the answer telling its end)"
          % (through * 1000))
    print("koltra2 load:   %.1f ms (the whole process)" % (alone * 1000))
    print("ratio:          %.4f (control center / koltra2 load; %+.2f %%)"
          % (through / alone, 100 * (through - alone) / alone))
    print("each round:     " + ", ".join("%.1f/%.1f" % (a * 1000, b * 1000)
                                          for a, b in zip(served, loaded)) + " ms")
    print("status:         %.3f ms a GET /api/board/status (%d on one connection), "
          "%.1f ms a koltra2 status process (%d): %.1f times as fast"
          % (served_status * 1000, status_calls, tool_status * 1000, status_processes,
             tool_status / served_status))
    opened, edited, saved, checked = (statistics.median(column) for column in zip(*work_rounds))
    print("page's work:    open %.1f ms, check after an edit %.1f ms, save %.1f ms; "
          "koltra2 check %.1f ms (open %.2f times it); none compressed"
          % (opened * 1000, edited * 1000, saved * 1000, checked * 1000, opened / checked))
    slow = [what for what, seconds in (("open", opened), ("check", edited), ("save", saved))
            if seconds >= 0.2]
    # A smoke run (--quick) looks at no figure, so that a slow machine cannot fail it.
    if slow and not args.quick:
        sys.exit("error: the page's %s of a %d-node file takes 0.2 s or more" % (", ".join(slow), nodes))


if __name__ == "__main__":
    main()
