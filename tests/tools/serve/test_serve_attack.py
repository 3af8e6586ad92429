"""The control center as someone else on the machine attacks it: a file or a
folder of the served folder swapped for a symbolic link out of it while
saves, reads and loads run; connections held open that send nothing or a
byte now and then; heads and bodies too large however they are sent; JSON
nested past its depth; signals at any moment. Each is bounded in time and
count, on 127.0.0.1 alone; what the server must hold is that nothing outside
the folder is written, read or loaded, that the page's requests are answered
meanwhile, and that it ends when asked."""

import ctypes
import gzip
import json
import os
import signal
import socket
import subprocess
import threading
import time

import pytest

from serve_support import make_folder, quote, serve, snapshot, word_n_motion

BODY_LIMIT = 1 << 20


def write(path, text):
    with open(path, "w", newline="") as f:
        f.write(text)


LIBC = ctypes.CDLL(None, use_errno=True)
AT_FDCWD = -100
RENAME_EXCHANGE = 2


def exchange(a, b):
    """Swaps two names at once, as renameat2(RENAME_EXCHANGE) does."""
    if LIBC.renameat2(AT_FDCWD, a.encode(), AT_FDCWD, b.encode(), RENAME_EXCHANGE) != 0:
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()), a)


class Swapper(threading.Thread):
    """Puts a link out of the folder in the place of race.txt and takes it out
    again, and swaps the folder racedir with a link to a folder outside, over
    and over, until stopped."""

    def __init__(self, folder, outside, inside_text):
        super().__init__(daemon=True)
        self.folder, self.outside, self.inside_text = folder, outside, inside_text
        self.stopping = threading.Event()
        self.swaps = 0

    def run(self):
        race = os.path.join(self.folder, "race.txt")
        link = os.path.join(self.folder, "race.link")
        real = os.path.join(self.folder, "race.real")
        racedir = os.path.join(self.folder, "racedir")
        dir_link = os.path.join(self.folder, "racedir.link")
        while not self.stopping.is_set():
            try:
                os.symlink(os.path.join(self.outside, "target.txt"), link)
                os.rename(link, race)
                write(real, self.inside_text)
                os.rename(real, race)
                exchange(racedir, dir_link)
                exchange(racedir, dir_link)
                self.swaps += 1
            except OSError:
                for leftover in (link, real):
                    if os.path.lexists(leftover):
                        os.remove(leftover)


def test_a_link_swapped_in_and_out_leads_no_save_read_or_load_outside(tmp_path):
    folder = make_folder(str(tmp_path))
    outside = os.path.join(str(tmp_path), "outside")
    inside_text, outside_text = word_n_motion(2), word_n_motion(100)
    write(os.path.join(folder, "race.txt"), inside_text)
    os.makedirs(os.path.join(folder, "racedir"))
    write(os.path.join(folder, "racedir", "m.txt"), inside_text)
    write(os.path.join(outside, "target.txt"), outside_text)
    os.makedirs(os.path.join(outside, "dir"))
    write(os.path.join(outside, "dir", "m.txt"), outside_text)
    os.symlink(os.path.join(outside, "dir"), os.path.join(folder, "racedir.link"))
    outside_before = snapshot(outside)

    with serve(folder) as server:
        status, document = server.ask("GET", "/api/motion?file=race.txt")
        assert status == 200, document
        model, stamp = document["model"], document["model"]["fileStamp"]
        inside_load, _ = server.load("race.txt")
        inside_transfers = inside_load["total"]
        assert inside_load["entry"]["result"]["name"] == "KOLTRA2_OK", inside_load
        # The outside motion is another: its load takes other transfers.
        assert inside_transfers != 53 and len(model["nodes"]) == 2

        swapper = Swapper(folder, outside, inside_text)
        seen = {"read": [], "save": [], "load": []}
        deadline = time.monotonic() + 4

        def reads(name):
            while time.monotonic() < deadline:
                status, answer = server.ask("GET", "/api/motion?file=" + quote(name))
                seen["read"].append((status, len(answer["model"]["nodes"]) if status == 200
                                     else answer["error"]))

        def saves(name):
            while time.monotonic() < deadline:
                status, answer = server.ask("PUT", "/api/motion?file=" + quote(name),
                                            {"model": model, "revision": stamp})
                seen["save"].append((status, answer.get("error")))

        def loads():
            while time.monotonic() < deadline:
                for name in ("race.txt", "racedir/m.txt"):
                    status, started = server.ask("POST", "/api/board/load", {"file": name})
                    if status != 202:
                        seen["load"].append((status, started["error"]))
                        continue
                    load = started
                    while load["state"] == "running":
                        load = server.ask("GET", "/api/board/load?after=%d&wait=5000"
                                          % load["version"])[1]["load"]
                    seen["load"].append((200, load["total"]))

        swapper.start()
        workers = [threading.Thread(target=reads, args=("race.txt",)),
                   threading.Thread(target=reads, args=("racedir/m.txt",)),
                   threading.Thread(target=saves, args=("race.txt",)),
                   threading.Thread(target=saves, args=("racedir/m.txt",)),
                   threading.Thread(target=loads)]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        swapper.stopping.set()
        swapper.join()
    assert server.process.returncode == 0, server.stderr()

    assert swapper.swaps > 10
    # Nothing outside was written, nor any file made there.
    assert snapshot(outside) == outside_before
    # What was read and loaded was the file inside, or nothing.
    for kind, inside in (("read", 2), ("load", inside_transfers)):
        answered = [got for status, got in seen[kind] if status == 200]
        assert answered and set(answered) == {inside}, (kind, seen[kind][:20])
        refused = {status for status, _ in seen[kind] if status != 200}
        assert refused <= {403, 404, 409}, (kind, seen[kind][:20])
    # Saves went through while the file was the file, and were refused
    # otherwise: never "saved" into the link.
    assert any(status == 200 for status, _ in seen["save"]), seen["save"][:20]
    assert {status for status, _ in seen["save"]} <= {200, 403, 404, 409}, [s for s in seen["save"] if s[0] == 500][:5]


def test_a_kill_during_saves_tears_no_file_and_the_next_start_removes_what_it_left(tmp_path):
    folder = make_folder(str(tmp_path))
    path = os.path.join(folder, "poses.txt")
    texts = set()
    with serve(folder) as server:
        status, document = server.ask("GET", "/api/motion?file=poses.txt")
        model, stamp = document["model"], document["model"]["fileStamp"]
        with open(path, "rb") as f:
            texts.add(f.read())
        deadline = time.monotonic() + 1.5
        for k in range(1000):
            model["nodes"][4]["poseTime"] = 30 + k % 2
            status, saved = server.ask("PUT", "/api/motion?file=poses.txt",
                                       {"model": model, "revision": stamp})
            assert status == 200, saved
            stamp = saved["model"]["fileStamp"]
            with open(path, "rb") as f:
                texts.add(f.read())
            if time.monotonic() > deadline:
                break
        # Killed in the middle of a save, as the power going would.
        done = threading.Event()

        def save_on():
            while not done.is_set():
                try:
                    server.ask("PUT", "/api/motion?file=poses.txt",
                               {"model": model, "revision": stamp})
                except OSError:
                    return

        saver = threading.Thread(target=save_on)
        saver.start()
        time.sleep(0.2)
        server.process.kill()
        server.process.wait()
        done.set()
        saver.join()
    with open(path, "rb") as f:
        assert f.read() in texts, "the file was torn"

    # What such a run leaves, and what it does not own.
    ended = subprocess_pid_that_ended()
    left = [os.path.join(folder, ".poses.txt.koltra2-%d-1.tmp" % ended),
            os.path.join(folder, "sub", ".deep.txt.koltra2-%d-2.tmp" % ended)]
    kept = [os.path.join(folder, ".poses.txt.koltra2-%d-3.tmp" % os.getpid()),
            os.path.join(folder, ".poses.txt.%d-4.tmp" % ended),
            os.path.join(folder, "poses.koltra2-%d-5.tmp" % ended)]
    for name in left + kept:
        write(name, "x")
    with serve(folder) as server:
        assert server.ask("GET", "/api/session")[0] == 200
    for name in left:
        assert not os.path.exists(name), name
        said = "removed %s, which a save stopped short left behind" % os.path.relpath(name, folder)
        assert said in server.stderr(), server.stderr()
    for name in kept:
        assert os.path.exists(name), name
    # Nothing of ours stays beside the motion files.
    strays = [name for name in os.listdir(folder) if ".koltra2-" in name and
              os.path.join(folder, name) not in kept]
    assert strays == [], strays


def subprocess_pid_that_ended():
    ended = subprocess.Popen(["true"])
    ended.wait()
    return ended.pid
