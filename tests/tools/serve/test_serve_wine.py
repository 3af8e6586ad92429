"""The Windows tool serves too: koltra2.exe serve, under Wine, on a port the
system picks, answers a Linux client over HTTP as the Linux tool does."""

import os
import subprocess

import pytest

from serve_support import Server, environment, make_folder


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    prefix = environment("KOLTRA2_WINE_PREFIX")
    # The prefix, made once by the build's own runner.
    subprocess.run([environment("KOLTRA2_WINE_RUN"), prefix], check=True, timeout=600)
    folder = make_folder(str(tmp_path_factory.mktemp("wine")))
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
    # The folder is the current one: Wine gives it the program under a name of its own.
    server = Server(["wine", environment("KOLTRA2_TOOL"), "serve", ".", "--port", "0",
                     "--strict-board"], folder=folder, env=env, cwd=folder)
    yield server
    server.stop()


def test_the_windows_tool_answers_a_linux_client(served):
    status, session = served.ask("GET", "/api/session")
    assert status == 200, session
    assert session["board"]["simulated"] is True
    assert session["board"]["words"].startswith("board: simulated (")
    assert served.ask("GET", "/api/session", token=None)[0] == 401
    assert served.ask("GET", "/api/session", headers={"Host": "evil.example:%d" % served.port})[0] == 403
    status, listed = served.ask("GET", "/api/motions")
    assert "wave.txt" in [f["file"] for f in listed["files"]], listed
    assert served.ask("POST", "/api/board/load", {"file": "link_out.txt"})[0] == 403
    assert served.call("status")["result"]["name"] == "KOLTRA2_OK"
    load, told = served.load("wave.txt")
    assert load["entry"]["result"]["name"] == "KOLTRA2_OK", load
    assert load["done"] == load["total"] == 3
    assert served.call("play", "1")["result"]["name"] == "KOLTRA2_OK"
    assert served.call("status")["result"]["name"] == "KOLTRA2_BUSY"
    status, state = served.ask("GET", "/api/sim")
    assert state["violations"] == 0


def test_the_windows_tool_saves_an_edited_motion_and_loads_it_unsaved(served):
    path = os.path.join(served.folder, "wave.txt")
    with open(path, "rb") as f:
        original = f.read()
    status, document = served.ask("GET", "/api/motion?file=wave.txt")
    assert status == 200 and document["model"], document
    model = document["model"]
    model["nodes"][9]["poseTime"] = 61
    status, saved = served.ask("PUT", "/api/motion?file=wave.txt",
                               {"model": model, "revision": model["fileStamp"]})
    assert status == 200, saved
    with open(path, "rb") as f:
        assert b"_POSE:[61][" in f.read()
    with open(path + ".bak", "rb") as f:
        assert f.read() == original
    status, stale = served.ask("PUT", "/api/motion?file=wave.txt",
                               {"model": model, "revision": model["fileStamp"]})
    assert status == 409, stale
    # The motion the first test played is running: cancelled, a load may go.
    assert served.call("cancel")["result"]["name"] == "KOLTRA2_OK"
    model["nodes"][9]["poseTime"] = 62
    load, told = served.load("wave.txt", body={"model": model})
    assert load["entry"]["result"]["name"] == "KOLTRA2_OK", load
    assert load["entry"]["arguments"] == ["wave.txt"] and load["edited"] is True
