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


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    folder = make_folder(str(tmp_path_factory.mktemp("attack")))
    with serve(folder, "--strict-board") as server:
        yield server
    assert server.process.returncode == 0, server.stderr()


def resident_kib(server):
    with open("/proc/%d/status" % server.process.pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def head(server, *lines):
    return ("GET /api/session HTTP/1.1\r\nHost: %s:%d\r\nX-Koltra2-Token: %s\r\n"
            % (server.host, server.port, server.token) + "".join(lines)).encode()


def answer_of(connection, seconds=10):
    """The status of the answer a raw connection gets, or None when it is
    closed without one."""
    connection.settimeout(seconds)
    got = b""
    try:
        while b"\r\n" not in got:
            part = connection.recv(4096)
            if not part:
                break
            got += part
    except (ConnectionResetError, socket.timeout):
        pass
    return int(got.split()[1]) if got.startswith(b"HTTP/1.1 ") else None


def test_held_connections_leave_the_pages_requests_answered_at_once(served):
    # 300 connections that send nothing and 40 that send a header line now
    # and then: no token, no thread, and no room taken from the page.
    idle = [socket.create_connection((served.host, served.port)) for _ in range(300)]
    slow = [socket.create_connection((served.host, served.port)) for _ in range(40)]
    stop = threading.Event()

    def drip():
        for connection in slow:
            connection.sendall(b"GET /api/session HTTP/1.1\r\n")
        while not stop.wait(0.5):
            for connection in slow:
                try:
                    connection.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    pass

    dripping = threading.Thread(target=drip)
    dripping.start()
    try:
        time.sleep(0.5)
        for _ in range(5):
            started = time.monotonic()
            status, answer = served.ask("GET", "/api/session")
            assert status == 200, answer
            assert time.monotonic() - started < 1, "a request of the page waited"
        # A head that does not end within its deadline is dropped, however
        # often its client sends a byte.
        time.sleep(6)
        for connection in slow[:5] + idle[-5:]:
            assert answer_of(connection, 1) is None
    finally:
        stop.set()
        dripping.join()
        for connection in idle + slow:
            connection.close()


def test_a_head_larger_than_its_bounds_is_refused_and_costs_nothing_kept(served):
    before = resident_kib(served)
    # Header lines: as many as a head holds, and one more.
    for lines, status in ((64 - 2, 200), (64 - 1, 431)):
        connection = socket.create_connection((served.host, served.port))
        extra = ["X-Line-%d: %d\r\n" % (k, k) for k in range(lines)]
        connection.sendall(head(served, *extra) + b"\r\n")
        assert answer_of(connection) == status, lines
        connection.close()
    # Heads of 100 MiB of header lines, four at once: refused when the
    # connection's memory is full, never read on.
    def flood():
        connection = socket.create_connection((served.host, served.port))
        got = None
        try:
            connection.sendall(head(served))
            line = b"X-Filler: " + b"a" * 1000 + b"\r\n"
            for _ in range(100 * 1024):
                connection.sendall(line)
        except OSError:
            pass
        got = answer_of(connection, 2)
        connection.close()
        floods.append(got)

    floods = []
    threads = [threading.Thread(target=flood) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert set(floods) <= {431, None}, floods
    assert resident_kib(served) - before < 50 * 1024
    assert served.ask("GET", "/api/session")[0] == 200


def raw_request(server, lines, body=b""):
    connection = socket.create_connection((server.host, server.port))
    try:
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        connection.settimeout(30)
        got = b""
        while True:
            part = connection.recv(65536)
            if not part:
                break
            got += part
            if b"\r\n\r\n" in got:
                length = int(re_length(got))
                if len(got.split(b"\r\n\r\n", 1)[1]) >= length:
                    break
    finally:
        connection.close()
    head_, _, document = got.partition(b"\r\n\r\n")
    return int(head_.split()[1]), json.loads(document)


def re_length(got):
    for line in got.split(b"\r\n\r\n", 1)[0].split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            return line.split(b":", 1)[1].strip()
    return b"0"


def post_head(server, *lines, version="HTTP/1.1"):
    return ["POST /api/board/play " + version, "Host: %s:%d" % (server.host, server.port),
            "X-Koltra2-Token: " + server.token, "Content-Type: application/json", *lines]


def test_every_body_encoding_is_held_to_the_limit(served):
    big = b'{"number": 1' + b" " * (5 << 20) + b"}"
    # Compressed: refused, never decoded, however small it comes.
    packed = gzip.compress(big)
    status, answer = raw_request(served, post_head(served, "Content-Encoding: gzip",
                                                   "Content-Length: %d" % len(packed)), packed)
    assert status == 415 and "encoding 'gzip'" in answer["error"], answer
    # No length at all: refused, not read to the connection's end.
    for version in ("HTTP/1.0", "HTTP/1.1"):
        status, answer = raw_request(served, post_head(served, version=version))
        assert status == 411 and "length is not given" in answer["error"], (version, answer)
    # A transfer coding other than chunked.
    status, answer = raw_request(served, post_head(served, "Transfer-Encoding: gzip, chunked"))
    assert status == 501 and "transfer coding" in answer["error"], answer
    # Chunked, past the limit: counted as it comes.
    chunks = b"".join(b"%x\r\n%s\r\n" % (65536, big[at:at + 65536])
                      for at in range(0, BODY_LIMIT + 65536, 65536)) + b"0\r\n\r\n"
    status, answer = raw_request(served, post_head(served, "Transfer-Encoding: chunked"), chunks)
    assert status == 413 and "larger than" in answer["error"], answer
    assert served.call("cancel")["result"]["name"] == "KOLTRA2_OK"


@pytest.mark.parametrize("depth,status", [(31, 200), (32, 400), (200000, 400)])
def test_json_nested_past_its_depth_is_refused_before_it_is_copied(served, depth, status):
    # {"number": 1, "deep": [[...]]}: the object and `depth` arrays.
    body = '{"number": 1, "deep": ' + "[" * depth + "]" * depth + "}"
    got, answer = served.ask("POST", "/api/board/play", body)
    assert got == status, answer
    if status == 400:
        assert "nests more than 32 levels" in answer["error"], answer
    # The editor's requests, which copy and print the model, alike.
    got, answer = served.ask("POST", "/api/motion/check",
                             '{"model": ' + "[" * depth + "]" * depth + "}")
    assert got == 400, answer
    assert served.ask("GET", "/api/session")[0] == 200
    assert served.call("cancel")["result"]["name"] == "KOLTRA2_OK"


def test_sighup_during_a_load_lets_it_end_and_leaves_no_temporary_file(tmp_path):
    folder = make_folder(str(tmp_path))
    private = os.path.join(str(tmp_path), "tmp")
    os.makedirs(private)
    with serve(folder, env=dict(os.environ, TMPDIR=private)) as server:
        status, load = server.ask("POST", "/api/board/load", {"file": "long.txt"})
        assert status == 202, load
        while load["done"] < 3:
            load = server.ask("GET", "/api/board/load?after=%d&wait=5000" % load["version"])[1]["load"]
        # The load's private copy of the file.
        assert os.listdir(private) != []
        # The terminal closes; then Ctrl-C, while the server waits for the load.
        server.process.send_signal(signal.SIGHUP)
        time.sleep(0.5)
        server.process.send_signal(signal.SIGINT)
        server.process.wait(timeout=30)
    said = server.stderr()
    assert server.process.returncode == 0, said
    assert ("the load of long.txt ends first, so that the board holds the whole motion, not a "
            "part of it: ") in said, said
    assert "SIGINT again: the load of long.txt ends first" in said, said
    assert " of 53 transfers done, about " in said, said
    assert "the load of long.txt ended: KOLTRA2_OK (53 of 53 transfers on the board)" in said, said
    assert said.rstrip().endswith("ended by SIGHUP"), said
    assert os.listdir(private) == []


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
def test_a_stop_is_never_lost_however_early_it_comes(tmp_path, sig):
    folder = make_folder(str(tmp_path))
    tool = os.environ["KOLTRA2_TOOL"]
    # Before the address, as it is printed, and just after: the run ends
    # each time, within a bound, as the signal asks or by it.
    for when in (0, 0.002, 0.01, 0.03, "address", "address", "address"):
        run = subprocess.Popen([tool, "serve", folder, "--port", "0"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if when == "address":
            run.stdout.readline()
        else:
            time.sleep(when)
        run.send_signal(sig)
        try:
            run.wait(timeout=15)
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
            raise AssertionError("a stop %s was lost" % when)
        finally:
            run.stdout.close()
        assert run.returncode in (0, -sig), (when, run.returncode)


def test_a_stuck_client_does_not_hold_the_end(tmp_path):
    folder = make_folder(str(tmp_path))
    with serve(folder) as server:
        # A head that comes a byte at a time, a body that does, and a
        # request that waits for a load's progress.
        dripping = socket.create_connection((server.host, server.port))
        body = socket.create_connection((server.host, server.port))
        body.sendall(("PUT /api/motion?file=wave.txt HTTP/1.1\r\nHost: %s:%d\r\n"
                      "X-Koltra2-Token: %s\r\nContent-Type: application/json\r\n"
                      "Content-Length: 100000\r\n\r\n{" % (server.host, server.port,
                                                         server.token)).encode())
        waiting = threading.Thread(
            target=lambda: server.ask("GET", "/api/board/load?after=%d&wait=10000" % (1 << 40)))
        waiting.start()
        stop = threading.Event()

        def drip():
            while not stop.wait(0.2):
                for connection in (dripping, body):
                    try:
                        connection.sendall(b" ")
                    except OSError:
                        pass

        dripper = threading.Thread(target=drip)
        dripper.start()
        time.sleep(1)
        started = time.monotonic()
        server.process.send_signal(signal.SIGINT)
        try:
            server.process.wait(timeout=5)
        finally:
            stop.set()
            dripper.join()
            waiting.join()
            dripping.close()
            body.close()
        assert time.monotonic() - started < 5
    assert server.process.returncode == 0, server.stderr()
    assert "ended by SIGINT" in server.stderr()


# The smaller holes, one row each: what is asked, and what must come of it.

def ranges_are_not_served(server, folder):
    # A Range header of 3 KB asks nothing of the answer: it is the document,
    # whole, once.
    status, whole = server.ask("GET", "/api/motion?file=wave.txt")
    length = server.last_headers["Content-Length"]
    ranges = "bytes=" + ",".join("%d-%d" % (k, k + 1) for k in range(0, 3000, 6))
    status, ranged = server.ask("GET", "/api/motion?file=wave.txt", headers={"Range": ranges})
    assert status == 200 and ranged == whole
    assert server.last_headers["Content-Length"] == length
    assert "Content-Range" not in server.last_headers


def numbers_are_checked_before_they_are_narrowed(server, folder):
    for value in ((1 << 64) - 1, (1 << 63), -(1 << 63), 1 << 31):
        status, answer = server.ask("POST", "/api/sim", {"replyAfter": value})
        assert status == 400 and '"replyAfter" is a whole number' in answer["error"], value
    assert server.ask("GET", "/api/sim")[1]["settings"]["replyAfter"] == 0


def a_read_only_file_is_replaced_only_when_asked(server, folder):
    path = os.path.join(folder, "poses.txt")
    with open(path, "rb") as f:
        before = f.read()
    os.chmod(path, 0o444)
    try:
        status, document = server.ask("GET", "/api/motion?file=poses.txt")
        body = {"model": document["model"], "revision": document["model"]["fileStamp"]}
        body["model"]["nodes"][4]["poseTime"] = 33
        status, answer = server.ask("PUT", "/api/motion?file=poses.txt", body)
        assert status == 409 and answer["readOnly"] is True, answer
        assert "is read-only: nothing was saved" in answer["error"], answer
        with open(path, "rb") as f:
            assert f.read() == before
        status, answer = server.ask("PUT", "/api/motion?file=poses.txt",
                                    dict(body, replaceReadOnly=True))
        assert status == 200, answer
        assert answer["model"]["nodes"][4]["poseTime"] == 33
        assert os.stat(path).st_mode & 0o777 == 0o444
    finally:
        os.chmod(path, 0o644)


def a_big_file_is_refused_before_it_is_read(server, folder):
    path = os.path.join(folder, "big.txt")
    with open(path, "w", newline="") as f:
        f.write(word_n_motion(2))
        f.truncate(300 << 20)
    try:
        before = resident_kib(server)
        for method, request, body in (("GET", "/api/motion?file=big.txt", None),
                                      ("POST", "/api/board/load", {"file": "big.txt"})):
            status, answer = server.ask(method, request, body)
            assert status == 413 and "more than the 64 MiB" in answer["error"], answer
        # Listed by its first line, which is all that is read of it.
        listed = server.ask("GET", "/api/motions")[1]["files"]
        assert {"file": "big.txt", "bytes": 300 << 20} in listed
        assert resident_kib(server) - before < 20 * 1024
    finally:
        os.remove(path)


def format_characters_are_shown_escaped(server, folder):
    # A name that poses as another: its right-to-left override shows as
    # the escape the terminal writes, never as itself.
    name = "evil\u202etxt.exe.txt"
    write(os.path.join(folder, name), word_n_motion(2).replace("[-1][-1]", "[7][-1]"))
    try:
        listed = server.ask("GET", "/api/motions")[1]["files"]
        assert name in [f["file"] for f in listed]  # the data, as it is
        run = subprocess.run([os.environ["KOLTRA2_TOOL"], "check", os.path.join(folder, name)],
                             capture_output=True, text=True, timeout=60)
        assert "evil\\u202Etxt.exe.txt" in run.stdout + run.stderr, run
        assert "\u202e" not in run.stdout + run.stderr
    finally:
        os.remove(os.path.join(folder, name))


SMALLER = [
    ("ranges", ranges_are_not_served),
    ("numbers", numbers_are_checked_before_they_are_narrowed),
    ("read-only", a_read_only_file_is_replaced_only_when_asked),
    ("big files", a_big_file_is_refused_before_it_is_read),
    ("format characters", format_characters_are_shown_escaped),
]


@pytest.mark.parametrize("name,check", SMALLER, ids=[row[0] for row in SMALLER])
def test_each_smaller_hole_is_mended(served, name, check):
    check(served, served.folder)


def test_the_wildcard_address_is_named_in_words(tmp_path):
    folder = make_folder(str(tmp_path))
    with serve(folder, "--address", "0") as server:
        # The address printed is one a browser here opens, and the server
        # takes the Host it names.
        assert server.host == "127.0.0.1"
        assert server.ask("GET", "/api/session")[0] == 200
    assert ("warning: listening on every IPv4 address of this machine (0.0.0.0), not on "
            "127.0.0.1 alone") in server.stderr(), server.stderr()
