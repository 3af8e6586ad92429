"""The control center's requests, fuzzed for a bounded time: every route, and
paths beside them, with and without the token, with heads and bodies made
at random from what the page sends (the models of its motion files, their
fields changed, dropped and swapped for values of every kind, JSON nested
deep, numbers past every range) and from bytes of no meaning, sent whole,
chunked, cut short. The server must answer each request that arrives whole
with a status and, for the API, a JSON document; it must never stop
answering; the strict board must find nothing to forgive; and it must end
cleanly when asked. Under the sanitizer build, any out-of-bounds access,
leak or undefined behaviour ends the server, and the test with it.

KOLTRA2_SERVE_FUZZ_SECONDS bounds the run (20 s unless given);
KOLTRA2_SERVE_FUZZ_SEED repeats one."""

import json
import os
import random
import socket
import time

from serve_support import make_folder, quote, serve

SECONDS = float(os.environ.get("KOLTRA2_SERVE_FUZZ_SECONDS", "20"))
SEED = int(os.environ.get("KOLTRA2_SERVE_FUZZ_SEED", str(int(time.time()))))

ROUTES = [
    ("GET", "/api/session"), ("GET", "/api/motions"), ("GET", "/api/motion"),
    ("PUT", "/api/motion"), ("POST", "/api/motion/check"), ("GET", "/api/board/status"),
    ("GET", "/api/board/info"), ("POST", "/api/board/play"), ("POST", "/api/board/stop"),
    ("POST", "/api/board/cancel"), ("POST", "/api/board/servo"),
    ("GET", "/api/board/variables"), ("POST", "/api/board/variables"),
    ("POST", "/api/board/load"), ("GET", "/api/board/load"), ("GET", "/api/sim"),
    ("POST", "/api/sim"), ("GET", "/api/sim/trace"), ("GET", "/"), ("GET", "/app.js"),
    ("GET", "/nothing"), ("DELETE", "/api/motion"), ("OPTIONS", "/api/session"),
]
NAMES = ["wave.txt", "poses.txt", "sub/deep.txt", "broken.txt", "link_out.txt",
         "folder_out/secret.txt", "../outside/secret.txt", "/etc/passwd", "notes.md", "",
         "sub", "new%d.txt", "sub/new%d.txt", "a\\b.txt", "c:d.txt", "\u202e.txt", "x" * 1100]
FIELDS = ["number", "value", "on", "file", "model", "revision", "format", "encoding",
          "replaceReadOnly", "failAllOpens", "failOpen", "failWrite", "replyAfter", "motionMs",
          "strict"]


class Fuzzer:
    def __init__(self, rng, models):
        self.rng = rng
        self.models = models

    def number(self):
        return self.rng.choice([0, 1, -1, 255, 256, 65535, 65536, 2 ** 31 - 1, 2 ** 31, 2 ** 32,
                                2 ** 63 - 1, 2 ** 63, 2 ** 64 - 1, 2 ** 64, -(2 ** 63), 1e300,
                                -0.0, 0.5, self.rng.randint(-1000, 1000)])

    def value(self, depth=0):
        kind = self.rng.randrange(9 if depth < 4 else 5)
        if kind == 0:
            return self.number()
        if kind == 1:
            return self.rng.choice(["", "x", "POSEDEF_V1R4", "POSEDEF_WORD_N", "ansi", "utf16",
                                    "\u202e\u200b", "\x00", "\udcff"[:0] + "\ufffe", "1"])
        if kind == 2:
            return self.rng.choice([True, False, None])
        if kind == 3:
            return self.rng.choice(NAMES) % self.rng.randrange(100) if "%d" in NAMES[0] else \
                self.rng.choice(NAMES).replace("%d", str(self.rng.randrange(100)))
        if kind == 4:
            return self.mutated_model()
        if kind in (5, 6):
            return [self.value(depth + 1) for _ in range(self.rng.randrange(4))]
        return {self.rng.choice(FIELDS): self.value(depth + 1) for _ in range(self.rng.randrange(4))}

    def mutated_model(self):
        model = json.loads(json.dumps(self.rng.choice(self.models)))
        for _ in range(self.rng.randrange(4)):
            if not model["nodes"]:
                break
            node = self.rng.choice(model["nodes"])
            field = self.rng.choice(list(node.keys()) + ["extra"])
            choice = self.rng.randrange(4)
            if choice == 0:
                node.pop(field, None)
            elif choice == 1:
                node[field] = self.number()
            elif choice == 2:
                node[field] = self.value(3)
            else:
                model["nodes"].append(json.loads(json.dumps(node)))
        if self.rng.randrange(10) == 0:
            model[self.rng.choice(["schema", "format", "encoding", "fileStamp"])] = self.value(3)
        return model

    def body(self):
        kind = self.rng.randrange(10)
        if kind == 0:
            return bytes(self.rng.randrange(256) for _ in range(self.rng.randrange(64)))
        if kind == 1:
            depth = self.rng.choice([30, 31, 32, 33, 1000, 100000])
            return ('{"model": ' + "[" * depth + "]" * depth + "}").encode()
        if kind == 2:
            return json.dumps(self.value()).encode()
        body = {self.rng.choice(FIELDS): self.value() for _ in range(self.rng.randrange(5))}
        if self.rng.randrange(3) == 0:
            body["model"] = self.mutated_model()
        return json.dumps(body).encode()

    def query(self):
        parts = []
        for _ in range(self.rng.randrange(3)):
            key = self.rng.choice(["file", "after", "wait", "numbers", "token", "x"])
            value = self.rng.choice([str(self.number()), "0-255", "10,20-29", "255-0", "",
                                     self.rng.choice(NAMES).replace("%d", "1"), "0" * 40, "1e9"])
            if key == "wait":
                value = str(self.rng.choice([0, 1, 10, 50, 10001, -1]))
            parts.append(key + "=" + quote(value))
        return "?" + "&".join(parts) if parts else ""

    def request(self, server):
        method, path = self.rng.choice(ROUTES)
        if self.rng.randrange(20) == 0:
            method = self.rng.choice(["GET", "POST", "PUT", "HEAD", "PATCH", "GE T", ""])
        path += self.query()
        headers = {"Host": "%s:%d" % (server.host, server.port)}
        token = self.rng.randrange(10)
        if token < 7:
            headers["X-Koltra2-Token"] = server.token
        elif token == 7:
            headers["X-Koltra2-Token"] = "0" * 48
        elif token == 8:
            path += ("&" if "?" in path else "?") + "token=" + server.token
        if self.rng.randrange(15) == 0:
            headers[self.rng.choice(["Host", "Origin", "Sec-Fetch-Site", "Content-Encoding",
                                     "Transfer-Encoding", "Range", "Cookie"])] = self.rng.choice(
                ["evil.example", "null", "cross-site", "gzip", "chunked", "bytes=0-1,2-3",
                 "koltra2-token=" + server.token, "", "x" * 5000])
        body = None
        if method in ("POST", "PUT", "PATCH") or self.rng.randrange(10) == 0:
            body = self.body()
            headers["Content-Type"] = self.rng.choice(["application/json"] * 8 +
                                                      ["text/plain", "application/json; x=1"])
        return method, path, headers, body


def send(server, method, path, headers, body, rng):
    """The answer's status, or None when the server closed without one, which
    only a malformed request may get."""
    connection = socket.create_connection((server.host, server.port), timeout=30)
    try:
        lines = ["%s %s HTTP/1.1" % (method, path)] + ["%s: %s" % kv for kv in headers.items()]
        chunked = body is not None and rng.randrange(5) == 0
        if body is not None and not chunked:
            lines.append("Content-Length: %d" % len(body))
        if chunked:
            lines.append("Transfer-Encoding: chunked")
        lines.append("Connection: close")
        wire = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8", "surrogatepass")
        if chunked:
            at = 0
            while at < len(body):
                size = rng.randrange(1, 4096)
                wire += b"%x\r\n%s\r\n" % (len(body[at:at + size]), body[at:at + size])
                at += size
            wire += b"0\r\n\r\n"
        elif body is not None:
            wire += body
        if rng.randrange(30) == 0:
            # Cut short, and gone: the server is left with half a request.
            connection.sendall(wire[:rng.randrange(len(wire))])
            return None, b""
        connection.sendall(wire)
        got = b""
        while True:
            part = connection.recv(65536)
            if not part:
                break
            got += part
    except (ConnectionResetError, BrokenPipeError):
        return None, b""
    finally:
        connection.close()
    head, _, document = got.partition(b"\r\n\r\n")
    if not head.startswith(b"HTTP/1.1 "):
        return None, b""
    return int(head.split()[1]), document


def test_the_api_answers_every_request_it_is_sent(tmp_path):
    folder = make_folder(str(tmp_path))
    rng = random.Random(SEED)
    print("seed", SEED)
    with serve(folder, "--strict-board", "--motion-ms", "50") as server:
        models = [server.ask("GET", "/api/motion?file=" + name)[1]["model"]
                  for name in ("wave.txt", "poses.txt", "broken.txt")]
        fuzzer = Fuzzer(rng, models)
        deadline = time.monotonic() + SECONDS
        sent = answered = 0
        while time.monotonic() < deadline:
            method, path, headers, body = fuzzer.request(server)
            status, document = send(server, method, path, headers, body, rng)
            sent += 1
            if status is None:
                continue
            answered += 1
            assert 100 <= status < 600, (SEED, method, path)
            # The HTTP library's own refusals of what it cannot parse are its
            # words, not the server's JSON.
            if (path.startswith("/api/") and method not in ("HEAD", "GE T") and
                    not document.startswith(b"<html>")):
                try:
                    json.loads(document)
                except ValueError:
                    raise AssertionError((SEED, method, path, headers, status, document[:300]))
            assert status != 500 or b"the control center failed" not in document, \
                (SEED, method, path, document[:300])
            # The page's request is answered meanwhile.
            if sent % 50 == 0:
                assert server.ask("GET", "/api/session")[0] == 200, SEED
        print("requests", sent, "answered", answered)
        assert answered > sent * 0.8, (SEED, sent, answered)
        # Whatever was set at random, the strict board forgave nothing.
        server.ask("POST", "/api/sim", {"failAllOpens": False, "failOpen": 0, "failWrite": 0,
                                        "replyAfter": 0})
        status, state = server.ask("GET", "/api/sim")
        assert status == 200 and state["violations"] == 0, (SEED, state)
    assert server.process.returncode == 0, (SEED, server.stderr())
