"""What the control center's suites share: `koltra2 serve` started on a free
port that the system picks (--port 0), its address read from its first line,
requests made to it with or without its token, and a folder to serve."""

import http.client
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import threading
import time
import urllib.parse

ADDRESS = re.compile(r"^http://(127\.0\.0\.\d+):(\d+)/#token=([0-9a-f]{48})$")
START_SECONDS = float(os.environ.get("KOLTRA2_SERVE_START_SECONDS", "30"))


def environment(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError("%s is not set: run this suite from CTest" % name)
    return value


class Server:
    """One `koltra2 serve` run, ended when the suite is done with it."""

    def __init__(self, command, folder=None, env=None, cwd=None):
        self.command = command
        self.folder = folder
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, cwd=cwd, bufsize=1,
                                        text=True, encoding="utf-8", errors="replace")
        self.lines = queue.Queue()
        self.err = []
        self.readers = [
            threading.Thread(target=self._read, args=(self.process.stdout, self.lines.put),
                             daemon=True),
            threading.Thread(target=self._read, args=(self.process.stderr, self.err.append),
                             daemon=True)]
        for reader in self.readers:
            reader.start()
        try:
            self.first_line = self.lines.get(timeout=START_SECONDS).rstrip("\r\n")
        except queue.Empty:
            self.first_line = None
        self.url = self.first_line
        found = ADDRESS.match(self.first_line or "")
        if not found:
            self.stop()
            raise AssertionError("koltra2 serve printed no address first: %r; stderr:\n%s"
                                 % (self.first_line, self.stderr()))
        self.host, self.port, self.token = found.group(1), int(found.group(2)), found.group(3)
        self.base = "http://%s:%d" % (self.host, self.port)

    @staticmethod
    def _read(stream, put):
        for line in iter(stream.readline, ""):
            put(line)

    def stderr(self):
        return "".join(self.err)

    def ask(self, method, path, body=None, token="header", headers=None, content_type=None):
        """(status, document) of one request. `token` goes in the header,
        the address ("query"), a cookie ("cookie", which the server must not
        take), or not at all (None);
        `headers` are sent besides, a Host among them in place of the real one."""
        sent = {}
        if token == "header":
            sent["X-Koltra2-Token"] = self.token
        elif token == "cookie":
            sent["Cookie"] = "koltra2-token-%d=%s" % (self.port, self.token)
        elif token == "query":
            path += ("&" if "?" in path else "?") + "token=" + self.token
        if body is not None:
            if not isinstance(body, (bytes, str)):
                body = json.dumps(body)
            sent["Content-Type"] = content_type or "application/json"
        sent.update(headers or {})
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            connection.request(method, path, body=body, headers=sent)
            response = connection.getresponse()
            data = response.read()
            self.last_headers = dict(response.getheaders())
        finally:
            connection.close()
        try:
            return response.status, json.loads(data)
        except ValueError:
            return response.status, data.decode("utf-8", "replace")

    # The board's commands as the page asks them, by their typed resources:
    # the request, and how the command line's arguments make its body.
    BOARD = {
        "status": ("GET", "/api/board/status", lambda: None),
        "info": ("GET", "/api/board/info", lambda: None),
        "play": ("POST", "/api/board/play", lambda n: {"number": int(n, 0)}),
        "stop": ("POST", "/api/board/stop", lambda: {}),
        "cancel": ("POST", "/api/board/cancel", lambda: {}),
        "servo": ("POST", "/api/board/servo", lambda on: {"on": on == "on"}),
        "set": ("POST", "/api/board/variables",
                lambda n, v: {"number": int(n, 0), "value": int(v, 0)}),
    }

    def call(self, command, *arguments):
        """The entry of a board command, as `koltra2 COMMAND ARGUMENTS` gives it."""
        method, path, body = self.BOARD[command]
        status, answer = self.ask(method, path, body(*arguments))
        assert status == 200, answer
        return answer["status"] if command == "status" else answer

    def load(self, name, timeout=60, body=None):
        """Loads `name` (or what `body` asks for: {"model": MODEL}), follows
        the load to its end and gives its last state, and every number of
        transfers it told on the way."""
        status, started = self.ask("POST", "/api/board/load", body or {"file": name})
        assert status == 202, started
        load, told = started, [started["done"]]
        deadline = time.monotonic() + timeout
        while load["state"] == "running" and time.monotonic() < deadline:
            status, answer = self.ask("GET", "/api/board/load?after=%d&wait=5000" % load["version"])
            assert status == 200, answer
            load = answer["load"]
            told.append(load["done"])
        return load, told

    def trace_next(self):
        status, answer = self.ask("GET", "/api/sim/trace?after=%d" % (1 << 40))
        assert status == 200, answer
        return answer["next"]

    def trace(self, after=0):
        lines = []
        while True:
            status, answer = self.ask("GET", "/api/sim/trace?after=%d" % after)
            assert status == 200, answer
            if not answer["lines"]:
                return lines
            lines += [line["text"] for line in answer["lines"]]
            after = answer["next"]

    def stop(self, sig=signal.SIGTERM):
        """Ends the server as a person would, and gives its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for reader in self.readers:
            reader.join(timeout=10)
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def serve(folder, *options, env=None, prefix=()):
    tool = environment("KOLTRA2_TOOL")
    return Server([*prefix, tool, "serve", str(folder), "--port", "0", *options], folder=folder,
                  env=env)


def word_n_motion(poses):
    """A POSEDEF_WORD_N motion of `poses` poses of one axis, linked in order."""
    lines = ["_MOTION_FORMAT:[POSEDEF_WORD_N]", "_ENABLE_AXIS:[1]"]
    for i in range(poses):
        lines.append("_POSE:[30][0x%04X][%d][-1]" % (0x0800 + i, i + 1 if i + 1 < poses else -1))
    return "\r\n".join(lines) + "\r\n"


def make_folder(root):
    """A folder to serve, and beside it one it must never give away:
    wave.txt (the example), poses.txt (a load of eleven transfers), long.txt
    (fifty-three transfers, over four seconds),
    broken.txt (a link that names no pose: the library refuses it),
    notes.md, sub/deep.txt, link_out.txt, a link to a motion outside, and
    folder_out, a link to the folder outside."""
    source = environment("KOLTRA2_SOURCE_DIR")
    folder = os.path.join(root, "motions")
    outside = os.path.join(root, "outside")
    os.makedirs(os.path.join(folder, "sub"))
    os.makedirs(outside)
    shutil.copy(os.path.join(source, "examples", "wave.txt"), folder)
    shutil.copy(os.path.join(source, "tests", "data", "check", "wordn_link_no_node.txt"),
                os.path.join(folder, "broken.txt"))
    with open(os.path.join(folder, "poses.txt"), "w", newline="") as f:
        f.write(word_n_motion(20))
    with open(os.path.join(folder, "long.txt"), "w", newline="") as f:
        f.write(word_n_motion(100))
    with open(os.path.join(folder, "sub", "deep.txt"), "w", newline="") as f:
        f.write(word_n_motion(2))
    with open(os.path.join(folder, "notes.md"), "w") as f:
        f.write(word_n_motion(2))
    with open(os.path.join(outside, "secret.txt"), "w", newline="") as f:
        f.write(word_n_motion(3))
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(folder, "link_out.txt"))
    os.symlink(outside, os.path.join(folder, "folder_out"))
    return folder


def snapshot(root):
    """Every file and link under `root`: its bytes, or where it leads."""
    seen = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                seen[os.path.relpath(path, root)] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[os.path.relpath(path, root)] = f.read()
    return seen


def quote(name):
    return urllib.parse.quote(name, safe="")
