"""The control center over plain HTTP, as any client on the machine sees it:
a request without this run's token, from another site's page (by its Host
or its Origin), naming a file outside the folder or through a link out of
it, with too large a body or with a body that is not JSON gets its error,
and changes nothing: no call reaches the board, no load starts. The same
request with the token and from the page goes through."""

import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import threading
import time

import pytest

from serve_support import Server, environment, make_folder, quote, serve, snapshot

BODY_LIMIT = 1 << 20


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    folder = make_folder(str(tmp_path_factory.mktemp("serve")))
    with serve(folder, "--strict-board", "--motion-ms", "300") as server:
        yield server
        # The strict board found nothing to forgive.
        assert server.ask("GET", "/api/sim")[1]["violations"] == 0
    assert server.process.returncode == 0, server.stderr()
    assert "ended by SIGTERM" in server.stderr()


def load_id(server):
    status, answer = server.ask("GET", "/api/board/load")
    assert status == 200, answer
    return answer["load"] and answer["load"]["id"]


def set_10(value):
    return ("POST", "/api/board/variables", {"number": 10, "value": value})


# name, (method, path, body), what is changed of the page's own request,
# the status, and words of the error. Where the change alone is refused
# (the guard's rows), the page's own request goes through after it.
REFUSED = [
    ("no token", set_10(7), {"token": None}, 401, "no token"),
    ("another token", set_10(7), {"headers": {"X-Koltra2-Token": "0" * 48}}, 401, "not this run's"),
    ("the token in the address of a POST", set_10(7), {"token": "query"}, 403, "X-Koltra2-Token"),
    ("the cookie alone on a POST", set_10(7), {"token": "cookie"}, 401, "no token"),
    ("another site's name as Host", set_10(7), {"headers": {"Host": "evil.example:{port}"}}, 403,
     "Host"),
    ("another port in Host", set_10(7), {"headers": {"Host": "127.0.0.1:1"}}, 403, "Host"),
    ("another site's page as Origin", set_10(7), {"headers": {"Origin": "http://evil.example"}},
     403, "origin"),
    ("the null origin", set_10(7), {"headers": {"Origin": "null"}}, 403, "origin"),
    ("another site's fetch", set_10(7), {"headers": {"Sec-Fetch-Site": "cross-site"}}, 403,
     "another page"),
    ("a load of a path out of the folder", ("POST", "/api/board/load", {"file": "../outside/secret.txt"}),
     {}, 400, "'..'"),
    ("a load of an absolute path", ("POST", "/api/board/load", {"file": "{outside}/secret.txt"}), {},
     400, "absolute"),
    ("a load through a link out", ("POST", "/api/board/load", {"file": "link_out.txt"}), {}, 403,
     "symbolic link"),
    ("a load of what is no motion file", ("POST", "/api/board/load", {"file": "notes.md"}), {}, 403,
     "no motion file"),
    ("a load of nothing there", ("POST", "/api/board/load", {"file": "none.txt"}), {}, 404,
     "no motion file"),
    ("a motion through a link out", ("GET", "/api/motion?file=link_out.txt", None), {}, 403,
     "symbolic link"),
    ("a motion out of the folder", ("GET", "/api/motion?file=" + quote("sub/../../outside/secret.txt"),
                                    None), {}, 400, "'..'"),
    ("a body beyond the limit", ("POST", "/api/board/play", "x" * (BODY_LIMIT + 1)), {}, 413,
     "larger than"),
    ("a body that is not JSON", ("POST", "/api/board/variables", '{"number": 10, "value": '),
     {}, 400, "not JSON"),
    ("a body that is no object", ("POST", "/api/board/variables", '[10, 7]'), {}, 400,
     "object"),
    ("a body sent as a form", ("POST", "/api/board/variables", "number=10&value=7"),
     {"content_type": "application/x-www-form-urlencoded"}, 415, "application/json"),
    ("a number given as text", ("POST", "/api/board/play", {"number": "1"}), {}, 400,
     '"number" is a whole number'),
    ("a value of the wrong kind", set_10("seven"), {}, 400, '"value" is a whole number'),
    ("a value past its range", set_10(1 << 32), {}, 400, '"value" is a whole number'),
    ("servo power neither on nor off", ("POST", "/api/board/servo", {"on": "on"}), {}, 400,
     "true or false"),
    ("a command the page does not call", ("POST", "/api/board/wait", {}), {}, 404,
     "no POST request /api/board/wait"),
    ("a setting that wraps round", ("POST", "/api/sim", {"replyAfter": (1 << 64) - 1}), {}, 400,
     '"replyAfter" is a whole number'),
    ("a load without a file", ("POST", "/api/board/load", {"name": "wave.txt"}), {}, 400, '"file"'),
    ("a setting the board has not", ("POST", "/api/sim", {"failAllOpens": True, "explode": 1}), {},
     400, "no setting"),
    ("variables beyond 255", ("GET", "/api/board/variables?numbers=10,256", None), {}, 400,
     "'256'"),
    ("more variables than a request reads",
     ("GET", "/api/board/variables?numbers=0-255,0", None), {}, 400, "at most 256 variables"),
    ("a request the server has not", ("GET", "/api/nothing", None), {}, 404, "no GET request"),
    ("a load of no model", ("POST", "/api/board/load", {"model": 5}), {}, 400, "no \"model\""),
    ("a load of a model the writer refuses",
     ("POST", "/api/board/load", {"model": {"schema": 1, "format": "POSEDEF_WORD_N", "nodes": [
         {"poseTime": 30, "axisValues": [70000], "nextIndex": -1, "jumpIndex": -1}]}}), {}, 422,
     "node 0: its axis 0's value 70000 lies outside"),
]


@pytest.mark.parametrize("name,request_,change,status,words", REFUSED, ids=[r[0] for r in REFUSED])
def test_a_bad_request_gets_its_error_and_changes_nothing(served, name, request_, change, status,
                                                          words):
    method, path, body = request_
    outside = os.path.join(os.path.dirname(served.folder), "outside")
    if isinstance(body, dict):
        body = {k: v.replace("{outside}", outside) if isinstance(v, str) else v
                for k, v in body.items()}
    headers = {k: v.replace("{port}", str(served.port)) for k, v in change.get("headers", {}).items()}
    before, load_before = served.trace_next(), load_id(served)
    got, answer = served.ask(method, path, body, token=change.get("token", "header"),
                             headers=headers, content_type=change.get("content_type"))
    assert got == status, answer
    assert isinstance(answer, dict) and words in answer["error"], answer
    # Nothing reached the board, and no load started.
    assert served.trace_next() == before
    assert load_id(served) == load_before
    if request_ == set_10(7) and status in (401, 403):
        assert served.ask(method, path, body)[0] == 200


def test_what_the_page_asks_goes_through(served):
    assert served.call("set", "10", "-5")["result"] == {"name": "KOLTRA2_OK", "code": 0,
                                                       "meaning": "done"}
    status, answer = served.ask("GET", "/api/board/variables?numbers=10,252")
    assert status == 200
    assert [v["value"] for v in answer["variables"]] == [-5, 0]
    # All 256 in one request, the most one reads: catches a limit one short.
    status, answer = served.ask("GET", "/api/board/variables?numbers=0-255")
    assert status == 200 and len(answer["variables"]) == 256
    status, listed = served.ask("GET", "/api/motions")
    assert [f["file"] for f in listed["files"]] == ["broken.txt", "long.txt", "poses.txt",
                                                   "sub/deep.txt", "wave.txt"]
    # A body of the limit's size exactly is taken.
    head = '{"number": 1'
    status, answer = served.ask("POST", "/api/board/play",
                                head + " " * (BODY_LIMIT - len(head) - 1) + "}")
    assert status == 200 and answer["result"]["name"] == "KOLTRA2_OK", answer
    assert served.call("cancel")["result"]["name"] == "KOLTRA2_OK"
    # The page and its files hold no secret: they are served without the
    # token, and set no cookie; the token is nowhere in them.
    for path in ("/", "/app.js", "/api.js", "/drawing/draw.js", "/page.css"):
        status, text = served.ask("GET", path, token=None)
        assert status == 200, path
        assert served.token not in text and "Set-Cookie" not in served.last_headers, path
    # A cookie of the token grants nothing: the browser would hand it to
    # every other server of 127.0.0.1 too.
    for method, path, body in (("GET", "/api/session", None), set_10(7)):
        status, answer = served.ask(method, path, body, token="cookie")
        assert status == 401 and "carries no token" in answer["error"], (path, answer)
    # The page for a page of another site, or under another name, is refused
    # in words a browser shows.
    for change in ({"Sec-Fetch-Site": "cross-site"}, {"Host": "rebound.example:%d" % served.port}):
        status, text = served.ask("GET", "/", token=None, headers=change)
        assert status == 403 and text.startswith("koltra2 serve: "), (change, text)
        assert served.last_headers["Content-Type"].startswith("text/plain")
    status, page = served.ask("GET", "/", token=None)
    assert status == 200
    csp = served.last_headers["Content-Security-Policy"]
    assert "script-src 'self';" in csp and "unsafe-inline" not in csp.split("style-src-attr")[0]
    # The page holds no script of its own; they are files of their own.
    assert not re.search(r"<script(?![^>]*\bsrc=)", page)


def test_a_load_reaches_its_end_and_a_second_waits_its_turn(served):
    status, first = served.ask("POST", "/api/board/load", {"file": "poses.txt"})
    assert status == 202, first
    status, second = served.ask("POST", "/api/board/load", {"file": "wave.txt"})
    assert status == 409 and "one load at a time" in second["error"]
    status, play = served.ask("POST", "/api/board/play", {"number": 1})
    assert status == 409 and "a load is running" in play["error"]
    while first["state"] == "running":
        status, answer = served.ask("GET", "/api/board/load?after=%d&wait=5000" % first["version"])
        first = answer["load"]
    assert first["entry"]["result"]["name"] == "KOLTRA2_OK", first
    assert first["done"] == first["total"] == 11


def test_requests_that_wait_hold_up_no_other(served):
    # A dozen tabs following a load that does not change: each waits its
    # time out, and the page's next request is answered meanwhile. Catches
    # waits that hold the server's thread, or a fixed few workers.
    status, answer = served.ask("GET", "/api/board/load")
    assert status == 200, answer
    version = answer["load"]["version"] if answer["load"] else 0
    ended = []

    def wait():
        status, answer = served.ask("GET", "/api/board/load?after=%d&wait=4000" % version)
        ended.append(("wait", status))

    waits = [threading.Thread(target=wait) for _ in range(12)]
    for thread in waits:
        thread.start()
    # Time for the waits to reach the server.
    time.sleep(0.5)
    status, _ = served.ask("GET", "/api/session")
    ended.append(("session", status))
    for thread in waits:
        thread.join()
    assert ended[0] == ("session", 200), ended
    assert ended[1:] == [("wait", 200)] * 12, ended


def test_a_body_is_counted_as_it_comes_whatever_its_length_says(served):
    # A chunked body, which names no length: the bytes that come count.
    for size, status in ((BODY_LIMIT, 200), (BODY_LIMIT + 1, 413)):
        body = ('{"number": 1' + " " * (size - len('{"number": 1}')) + "}").encode()
        assert len(body) == size
        connection = http.client.HTTPConnection(served.host, served.port, timeout=60)
        try:
            connection.putrequest("POST", "/api/board/play")
            for name, value in (("X-Koltra2-Token", served.token),
                                ("Content-Type", "application/json"),
                                ("Transfer-Encoding", "chunked")):
                connection.putheader(name, value)
            connection.endheaders()
            for at in range(0, len(body), 65536):
                chunk = body[at:at + 65536]
                connection.send(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            connection.send(b"0\r\n\r\n")
            response = connection.getresponse()
            answer = json.loads(response.read())
        finally:
            connection.close()
        assert response.status == status, (size, answer)
        if status == 413:
            assert "larger than" in answer["error"]
    assert served.call("cancel")["result"]["name"] == "KOLTRA2_OK"


def test_the_board_of_its_own_library_has_no_simulated_board(tmp_path):
    folder = make_folder(str(tmp_path))
    vendor = environment("KOLTRA2_VENDOR_ZQLIB")
    with serve(folder, "--zqlib", vendor) as server:
        status, session = server.ask("GET", "/api/session")
        assert session["board"]["simulated"] is False
        assert session["board"]["words"] == "board: zqlib (%s)" % os.path.realpath(vendor)
        assert server.ask("GET", "/api/sim")[0] == 404
        assert server.ask("POST", "/api/sim", {"failAllOpens": True})[0] == 404
        # Its progress is paced by the board's pause, and ends at the end.
        load, told = server.load("wave.txt")
        assert load["entry"]["result"]["name"] == "KOLTRA2_OK", load
        assert load["done"] == load["total"] == 3
        # A pose edited in the page, saved, and loaded both as saved and as
        # it stands in the editor, then played.
        model, revision = wave_model(server)
        edited = with_node(model, 3, axisValues=[0x0800, 0x0800, 0x0C00, 0x0A10] + [0x0800] * 4)
        status, saved = server.ask("PUT", "/api/motion?file=wave.txt", save_body(edited, revision))
        assert status == 200, saved
        assert saved["model"]["nodes"][3]["axisValues"][3] == 0x0A10
        with open(os.path.join(folder, "wave.txt"), "rb") as f:
            assert b"[0x0800,0x0800,0x0C00,0x0A10," in f.read()
        for body in (None, {"model": with_node(edited, 3, poseTime=25)}):
            load, told = server.load("wave.txt", body=body)
            assert load["entry"]["result"]["name"] == "KOLTRA2_OK", load
            assert load["file"] == "wave.txt" and load["edited"] == (body is not None)
            assert load["done"] == load["total"] == 3
        assert server.call("play", "1")["result"]["name"] == "KOLTRA2_OK"
    # Options the simulated board's back door serves are refused with it.
    for option in (["--motion-ms", "300"], ["--strict-board"]):
        run = subprocess.run([environment("KOLTRA2_TOOL"), "serve", folder, "--port", "0",
                              "--zqlib", vendor, *option], capture_output=True, text=True,
                             timeout=60)
        assert run.returncode == 64, run
        assert vendor in run.stderr and run.stdout == ""


def free_port_in_use():
    held = socket.socket()
    held.bind(("127.0.0.1", 0))
    held.listen()
    return held


@pytest.mark.parametrize("arguments,status,words", [
    (["serve", "{folder}/none"], 1, "none"),
    (["serve", "{folder}/wave.txt"], 1, "not a folder"),
    (["serve", "{folder}", "{folder}/sub"], 64, "one folder at a time"),
    (["serve", "{folder}", "--port", "65536"], 64, "--port"),
    (["serve", "{folder}", "--port", "{held}"], 1, "cannot listen"),
    (["serve", "-"], 64, "standard input"),
    (["serve", "{folder}", "--board", "nowhere"], 64, "sim or real"),
])
def test_a_command_line_it_cannot_serve_is_refused(tmp_path, arguments, status, words):
    folder = make_folder(str(tmp_path))
    held = free_port_in_use()
    try:
        line = [a.replace("{folder}", folder).replace("{held}", str(held.getsockname()[1]))
                for a in arguments]
        run = subprocess.run([environment("KOLTRA2_TOOL"), *line], capture_output=True, text=True,
                             timeout=60)
    finally:
        held.close()
    assert run.returncode == status, run
    assert words in run.stderr and run.stdout == "", run


def test_another_address_is_served_with_a_warning(tmp_path):
    folder = make_folder(str(tmp_path))
    with serve(folder, "--address", "127.0.0.2") as server:
        assert server.host == "127.0.0.2"
        status, answer = server.ask("GET", "/api/session")
        assert status == 200, answer
    assert server.process.returncode == 0
    assert "warning: listening on 127.0.0.2" in server.stderr()


def test_an_address_that_cannot_be_told_serves_no_one(tmp_path):
    # The first line is the one way in: on a full disk the run ends at once.
    folder = make_folder(str(tmp_path))
    with open("/dev/full", "w") as full:
        run = subprocess.run([environment("KOLTRA2_TOOL"), "serve", folder, "--port", "0"],
                             stdout=full, stderr=subprocess.PIPE, text=True, timeout=60)
    assert run.returncode == 1, run
    assert "cannot write to standard output" in run.stderr, run


# The editor's save, PUT /api/motion?file=NAME.

def wave_model(server):
    status, document = server.ask("GET", "/api/motion?file=wave.txt")
    assert status == 200, document
    return document["model"], document["model"]["fileStamp"]


def save_body(model, revision, **change):
    body = {"model": model, "revision": revision}
    body.update(change)
    return body


def with_node(model, node, **fields):
    model = json.loads(json.dumps(model))
    model["nodes"][node].update(fields)
    return model


# name, the file named, the body (made of wave.txt's model and revision),
# what is changed of the page's own request, a link to make first, the
# status and words of the error.
SAVE_REFUSED = [
    ("no token", "wave.txt", lambda m, r: save_body(m, r), {"token": None}, None, 401, "no token"),
    ("another site's page as Origin", "wave.txt", lambda m, r: save_body(m, r),
     {"headers": {"Origin": "http://evil.example"}}, None, 403, "origin"),
    ("a path out of the folder", "../outside/secret.txt", lambda m, r: save_body(m, None), {},
     None, 400, "'..'"),
    ("an absolute path", "{outside}/secret.txt", lambda m, r: save_body(m, None), {}, None, 400,
     "absolute"),
    ("a link to a file outside", "link_out.txt", lambda m, r: save_body(m, r), {}, None, 403,
     "symbolic link"),
    ("a link to a folder outside", "folder_out/secret.txt", lambda m, r: save_body(m, r), {}, None,
     403, "symbolic link"),
    ("a backup's place that is a link out", "wave.txt", lambda m, r: save_body(m, r), {},
     ("wave.txt.bak", "{outside}/secret.txt"), 403, "wave.txt.bak"),
    ("what is no motion file", "notes.md", lambda m, r: save_body(m, None), {}, None, 403,
     "no motion file"),
    ("a folder that is not there", "none/wave.txt", lambda m, r: save_body(m, None), {}, None, 404,
     "not there"),
    ("a body beyond the limit", "wave.txt", lambda m, r: "x" * (BODY_LIMIT + 1), {}, None, 413,
     "larger than"),
    ("a body that is not JSON", "wave.txt", lambda m, r: '{"model": {', {}, None, 400, "not JSON"),
    ("no revision", "wave.txt", lambda m, r: {"model": m}, {}, None, 400, '"revision"'),
    ("a revision that is no stamp", "wave.txt", lambda m, r: save_body(m, r["digest"]), {}, None,
     400, '"revision"'),
    ("no model", "wave.txt", lambda m, r: {"revision": r}, {}, None, 400, '"model"'),
    ("a model of another schema", "wave.txt", lambda m, r: save_body(dict(m, schema=2), r), {},
     None, 400, "schema"),
    ("a field no node has", "wave.txt", lambda m, r: save_body(with_node(m, 2, poseTme=3), r), {},
     None, 400, "nodes[2]"),
    ("a value out of its field's range", "wave.txt",
     lambda m, r: save_body(with_node(m, 2, poseTime=70000), r), {}, None, 422,
     "node 2: its poseTime 70000"),
    ("a link to a missing node", "wave.txt", lambda m, r: save_body(with_node(m, 3, next=99), r),
     {}, None, 422, "node 3: its next names node 99"),
    ("a format that cannot hold it", "wave.txt",
     lambda m, r: save_body(m, r, format="POSEDEF_WORD_N"), {}, None, 422, "node "),
    ("an unknown encoding", "wave.txt", lambda m, r: save_body(m, r, encoding="utf8"), {}, None,
     400, "ansi or utf16"),
    ("a zoom the timeline has not", "wave.txt", lambda m, r: save_body(m, r, zoom=3), {}, None,
     400, '"zoom" is 1, 2, 4 or 8'),
    ("a stale revision", "wave.txt",
     lambda m, r: save_body(m, {"bytes": r["bytes"], "digest": "0" * 16}), {}, None, 409,
     "changed on disk since it was opened"),
    ("a new file's name that is taken", "poses.txt", lambda m, r: save_body(m, None), {}, None,
     409, "is there already"),
    ("a revision of a file that is not there", "new.txt", lambda m, r: save_body(m, r), {}, None,
     409, "no longer there"),
]


@pytest.mark.parametrize("name,file,body,change,link,status,words", SAVE_REFUSED,
                         ids=[r[0] for r in SAVE_REFUSED])
def test_a_save_that_is_refused_gets_its_error_and_writes_nothing(served, name, file, body, change,
                                                                  link, status, words):
    root = os.path.dirname(served.folder)
    outside = os.path.join(root, "outside")
    model, revision = wave_model(served)
    if link:
        os.symlink(link[1].replace("{outside}", outside), os.path.join(served.folder, link[0]))
    try:
        before = snapshot(root)
        got, answer = served.ask("PUT", "/api/motion?file=" + quote(file.replace("{outside}", outside)),
                                 body(model, revision), token=change.get("token", "header"),
                                 headers=change.get("headers"))
        assert got == status, answer
        assert isinstance(answer, dict) and words in answer["error"], answer
        assert snapshot(root) == before
    finally:
        if link:
            os.remove(os.path.join(served.folder, link[0]))


def test_a_save_writes_through_the_writer_and_keeps_the_old_version(served):
    path = os.path.join(served.folder, "poses.txt")
    with open(path, "rb") as f:
        original = f.read()
    status, document = served.ask("GET", "/api/motion?file=poses.txt")
    model = with_node(document["model"], 4, poseTime=31)
    status, saved = served.ask("PUT", "/api/motion?file=poses.txt",
                               save_body(model, document["model"]["fileStamp"]))
    assert status == 200, saved
    assert saved["backup"] == "poses.txt.bak" and saved["model"]["nodes"][4]["poseTime"] == 31
    with open(path, "rb") as f:
        written = f.read()
    assert written == original.replace(b"_POSE:[30][0x0804]", b"_POSE:[31][0x0804]")
    with open(path + ".bak", "rb") as f:
        assert f.read() == original
    assert saved["model"]["fileStamp"] != document["model"]["fileStamp"]
    # The revision the save gave is the one to save on; the one before is stale.
    status, again = served.ask("PUT", "/api/motion?file=poses.txt",
                               save_body(model, document["model"]["fileStamp"]))
    assert status == 409, again
    status, again = served.ask("PUT", "/api/motion?file=poses.txt",
                               save_body(document["model"], saved["model"]["fileStamp"]))
    assert status == 200, again
    with open(path, "rb") as f:
        assert f.read() == original
    with open(path + ".bak", "rb") as f:
        assert f.read() == written

    # "Save as": a new file, in the format and encoding asked for.
    status, copy = served.ask("PUT", "/api/motion?file=" + quote("sub/poses_v1r4.txt"),
                              save_body(model, None, format="POSEDEF_V1R4", encoding="utf16"))
    assert status == 200, copy
    assert copy["backup"] is None and copy["model"]["format"] == "POSEDEF_V1R4"
    assert copy["model"]["encoding"] == "utf16"
    assert [n["poseTime"] for n in copy["model"]["nodes"] if n["kind"] == "Pose"] == \
        [31 if k == 4 else 30 for k in range(20)]
    run = subprocess.run([environment("KOLTRA2_TOOL"), "check",
                          os.path.join(served.folder, "sub", "poses_v1r4.txt")],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run
    os.remove(os.path.join(served.folder, "sub", "poses_v1r4.txt"))
    os.remove(path + ".bak")


def test_a_save_keeps_the_files_lines_and_refuses_a_file_read_in_part(served):
    path = os.path.join(served.folder, "cut.txt")
    text = (b"_MOTION_FORMAT:[POSEDEF_WORD_N]\n; two poses\n_ENABLE_AXIS:[1]\n"
            b"_POSE:[30][0x0800][1][-1]\n_POSE:[30][0x0900][-1][-1]\n")
    with open(path, "wb") as f:
        f.write(text)
    try:
        status, document = served.ask("GET", "/api/motion?file=cut.txt")
        assert status == 200, document
        status, saved = served.ask("PUT", "/api/motion?file=cut.txt",
                                   save_body(with_node(document["model"], 1, poseTime=31),
                                             document["model"]["fileStamp"]))
        assert status == 200 and saved["kept"] is True and saved["leftOut"] is None, saved
        with open(path, "rb") as f:
            assert f.read() == text.replace(b"_POSE:[30][0x0900]", b"_POSE:[31][0x0900]")
        # Text after an empty line, which the library never reads.
        with open(path, "ab") as f:
            f.write(b"\n_POSE:[30][0x0A00][-1][-1]\n")
        with open(path, "rb") as f:
            before = f.read()
        status, document = served.ask("GET", "/api/motion?file=cut.txt")
        status, refused = served.ask("PUT", "/api/motion?file=cut.txt",
                                     save_body(document["model"], document["model"]["fileStamp"]))
        assert status == 422 and "reads it only in part" in refused["error"], refused
        with open(path, "rb") as f:
            assert f.read() == before
    finally:
        for name in (path, path + ".bak"):
            if os.path.exists(name):
                os.remove(name)


def test_a_motion_held_in_the_page_is_checked_as_it_stands(served):
    model, _ = wave_model(served)
    status, report = served.ask("POST", "/api/motion/check", {"model": model})
    assert status == 200 and report["refusal"] is None and report["findings"] == [], report
    assert report["verdict"]["result"] == "KOLTRA2_OK"
    status, report = served.ask("POST", "/api/motion/check", {"model": with_node(model, 3, next=99)})
    assert status == 200, report
    assert report["refusal"]["node"] == 3 and report["verdict"] is None
    assert "names node 99" in report["refusal"]["text"]
    status, broken = served.ask("GET", "/api/motion?file=broken.txt")
    status, report = served.ask("POST", "/api/motion/check", {"model": broken["model"]})
    assert status == 200 and report["refusal"] is None, report
    assert report["verdict"]["result"] == "KOLTRA2_ERR_FORMAT"
    assert [(f["node"], f["code"], f["file"]) for f in report["findings"]
            if f["severity"] == "error"] == [(0, "link-no-node", "broken.txt")]


def test_a_load_of_a_file_is_held_to_the_axis_profile_beside_it(tmp_path):
    # The library opens a private copy of the file's bytes, which lies beside
    # no profile: catches the profile looked for beside the copy.
    arm = os.path.join(environment("KOLTRA2_SOURCE_DIR"), "tests", "data", "profile", "arm")
    os.makedirs(str(tmp_path / "arm"))
    for name in ("koltra2-axes.json", "beyond.txt", "within.txt"):
        shutil.copy(os.path.join(arm, name), str(tmp_path / "arm"))
    with serve(str(tmp_path), "--strict-board") as server:
        load, told = server.load("arm/beyond.txt")
        assert load["entry"]["result"] is None and load["done"] == 0, load
        assert {f["code"] for f in load["entry"]["findings"] if f["severity"] == "error"} == \
            {"beyond-axis-limit"}
        load, told = server.load("arm/within.txt")
        assert load["entry"]["result"]["name"] == "KOLTRA2_OK", load
