"""The control center in a real browser: headless Chromium, driven by
Selenium through Debian's chromedriver, against the real server on
127.0.0.1 and the simulated board in strict mode. A person's work on it:
open a motion and see its graph and timeline, load it and watch the
progress reach the end, play it and see it run and end by itself, set and
read a variable, switch servo power, be refused a file that does not load
with its findings, set a fault of the simulated board and see the status
fail; and two tabs at once, whose load and play never interleave. Every
control has its visible name and works from the keyboard. A screenshot of
each panel stays in the build folder.

Then the editor: one axis of one pose moved with its slider and saved, the
file changed in that value alone and its old version kept; undo and redo;
a link to a missing node marked before anything is saved and refused by
"Load to board"; a save refused when the file changed on disk; nodes added,
moved and removed with their links, a step's fields edited, and "Save as"
in the other encoding; unsaved changes asked about before another motion
opens, and before the page goes."""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.expected_conditions import staleness_of
from selenium.webdriver.support.ui import Select, WebDriverWait

from serve_support import environment, make_folder, serve

MOTION_MS = 1500
WAIT_SECONDS = 20
# The refusals the tests ask for, which the browser reports on its console:
# the play during a load, a poll of the watched variables that meets a
# load, the save of a file changed on disk, the load of a motion the writer
# cannot write.
EXPECTED_REFUSALS = [("/api/board/play", 409), ("/api/board/variables", 409),
                     ("/api/motion?file=wave.txt", 409), ("/api/board/load", 422)]


# The motion files whose drawings 'koltra2 show' is tested on (tests/render),
# which the control center must draw alike.
sys.path.insert(0, os.path.join(environment("KOLTRA2_SOURCE_DIR"), "tests", "render"))
from motion_cases import CASES  # noqa: E402

DRAWN = "drawn"


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    folder = make_folder(str(tmp_path_factory.mktemp("browser")))
    os.makedirs(os.path.join(folder, DRAWN))
    for case in CASES:
        shutil.copy(os.path.join(environment("KOLTRA2_SOURCE_DIR"), case.path),
                    os.path.join(folder, DRAWN, os.path.basename(case.path)))
    with serve(folder, "--strict-board", "--motion-ms", str(MOTION_MS)) as running:
        yield running
        status, state = running.ask("GET", "/api/sim")
        assert state["violations"] == 0, state
    assert running.process.returncode == 0, running.stderr()


def start_chromium(size, prefix, prefs=None):
    """Headless Chromium through the suite's driver, its console kept."""
    options = webdriver.ChromeOptions()
    options.add_argument("--headless=new")
    options.add_argument("--window-size=" + size)
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix=prefix))
    options.add_argument("--disable-background-networking")
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if os.environ.get("KOLTRA2_CHROMIUM"):
        options.binary_location = os.environ["KOLTRA2_CHROMIUM"]
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if prefs:
        options.add_experimental_option("prefs", prefs)
    return webdriver.Chrome(service=Service(environment("KOLTRA2_CHROMEDRIVER")), options=options)


def quit_without_console_errors(driver, refusals):
    """Ends the browser; no error on its console: no script failed, the
    content security policy refused nothing, every request was answered but
    the `refusals` ((path, status) pairs) asked for, which the page shows as
    such."""
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE" and
              not any(e["source"] == "network" and path in e["message"] and
                      "status of %d" % status in e["message"] for path, status in refusals)]
    driver.quit()
    assert errors == []


@pytest.fixture(scope="module")
def browser(server):
    driver = start_chromium("1500,2200", "koltra2-serve-chromium-")
    driver.get(server.url)
    yield driver
    quit_without_console_errors(driver, EXPECTED_REFUSALS)


@pytest.fixture(scope="module")
def shots():
    folder = environment("KOLTRA2_SCREENSHOTS")
    os.makedirs(folder, exist_ok=True)
    return folder


def by_id(driver, name):
    return driver.find_element(By.ID, name)


def button(driver, name):
    """The button whose visible name is `name`."""
    return driver.find_element(By.XPATH, "//button[normalize-space()='%s']" % name)


def until(driver, condition, what, seconds=WAIT_SECONDS):
    try:
        # The page redraws parts of itself as the status comes in.
        return WebDriverWait(driver, seconds, poll_frequency=0.05,
                             ignored_exceptions=(StaleElementReferenceException,)).until(
                                 lambda d: condition())
    except TimeoutException:
        raise AssertionError("waited %d s for %s" % (seconds, what))


def status_state(driver):
    return by_id(driver, "status").get_attribute("data-state")


def list_entry(driver, name):
    return by_id(driver, "motion-list").find_element(By.CSS_SELECTOR, '[data-file="%s"]' % name)


def asked(driver):
    """The question of the dialog that asks before unsaved changes go, or
    None while it is closed."""
    if by_id(driver, "discard-dialog").get_attribute("open") is None:
        return None
    return by_id(driver, "discard-question").text


def open_motion(driver, name):
    # The editor of the motion open before goes when the next one opens;
    # the changes it holds unsaved are asked about first, and discarded.
    before = driver.find_elements(By.CSS_SELECTOR, "section.editor")
    unsaved = driver.find_elements(By.CSS_SELECTOR, '#editor-state[data-state="changed"]')
    list_entry(driver, name).click()
    if unsaved:
        until(driver, lambda: asked(driver), "the question before the changes go")
        button(driver, "Discard").click()
    until(driver, lambda: by_id(driver, "motion-heading").text == "Motion: " + name,
          name + " to open")
    assert asked(driver) is None
    if before:
        gone = staleness_of(before[0])
        until(driver, lambda: gone(driver), "the editor of " + name)


def test_the_board_is_named_and_unmistakably_simulated(browser):
    until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "simulated",
          "the board's kind")
    assert by_id(browser, "board-kind").text == "Simulated board: nothing here moves a servo"
    assert re.fullmatch(r"board: simulated \(/.+zqlib\.[a-z]+\)", by_id(browser, "board-words").text)
    # The token left the address; the tab keeps it for the page.
    assert "token" not in browser.current_url
    assert browser.execute_script("return document.cookie") == ""


class HeaderLog(http.server.BaseHTTPRequestHandler):
    """A plain server of another port of 127.0.0.1 that keeps what every
    request brings: its line and every header."""
    seen = []

    def do_GET(self):
        HeaderLog.seen.append(self.requestline + "\n" + str(self.headers))
        page = b"<!DOCTYPE html><title>another server</title><p id='other'>another server</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *arguments):
        pass


def test_another_server_of_the_host_sees_no_token(browser, server):
    # Visited by the same browser after the control center, as the page of
    # any local program would be: nothing it is sent, nor anything its page
    # can read, holds the token.
    other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), HeaderLog)
    thread = threading.Thread(target=other.serve_forever, daemon=True)
    thread.start()
    first = browser.current_window_handle
    try:
        browser.switch_to.new_window("tab")
        address = "http://127.0.0.1:%d/" % other.server_address[1]
        browser.get(address)
        until(browser, lambda: by_id(browser, "other").text == "another server", "the other page")
        # From a link of the control center's own page too.
        browser.get(address + "again")
        read = browser.execute_script(
            "return [document.cookie, JSON.stringify(sessionStorage), "
            "JSON.stringify(localStorage), document.referrer].join('|')")
        assert server.token not in read, read
        assert HeaderLog.seen and not any(server.token in seen for seen in HeaderLog.seen), \
            HeaderLog.seen
        browser.close()
    finally:
        browser.switch_to.window(first)
        other.shutdown()
        other.server_close()


def test_a_name_that_would_pose_as_another_shows_its_format_characters(browser, server):
    # A right-to-left override would show "evil" then "txt.exe.txt" reversed;
    # the page shows it as the terminal does.
    name = "evil\u202etxt.exe.txt"
    shutil.copy(os.path.join(server.folder, "wave.txt"), os.path.join(server.folder, name))
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    try:
        browser.get(server.url)
        until(browser, lambda: browser.find_elements(By.CSS_SELECTOR, '[data-file="%s"]' % name),
              "the name in the list")
        entry = list_entry(browser, name)
        assert entry.text == "evil\\u202Etxt.exe.txt"
        entry.click()
        until(browser, lambda: by_id(browser, "motion-heading").text ==
              "Motion: evil\\u202Etxt.exe.txt", "the motion to open")
        browser.close()
    finally:
        browser.switch_to.window(first)
        os.remove(os.path.join(server.folder, name))


def test_a_tab_opened_without_the_token_says_so_and_asks_nothing(browser, server):
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    try:
        browser.get(server.base + "/")
        until(browser, lambda: "holds no token" in by_id(browser, "offline").text,
              "the page to say it holds no token")
        assert "#token=" in by_id(browser, "offline").text
        browser.close()
    finally:
        browser.switch_to.window(first)


def test_every_control_has_its_visible_name_and_every_input_a_label(browser):
    for name in ("Load", "Play", "Stop", "Cancel", "Servo on", "Servo off"):
        assert button(browser, name).is_displayed(), name
    assert unnamed_controls(browser) == []


def unnamed_controls(driver):
    """The buttons without a name and the inputs and choices without a label."""
    return driver.execute_script("""
        const name = (e) => (e.textContent.trim() || e.getAttribute('aria-label') || '');
        const label = (e) => [...document.querySelectorAll('label')]
            .filter((l) => l.htmlFor === e.id && l.textContent.trim()).length > 0;
        return [...document.querySelectorAll('button')].filter((b) => !name(b)).map((b) => b.outerHTML)
            .concat([...document.querySelectorAll('input, select')].filter((i) => !label(i))
                    .map((i) => i.outerHTML));
    """)


def test_a_motion_opens_with_its_graph_and_timeline(browser, shots):
    open_motion(browser, "wave.txt")
    graph = by_id(browser, "motion-graph")
    assert len(graph.find_elements(By.CSS_SELECTOR, ".node")) == 11
    assert len(graph.find_elements(By.CSS_SELECTOR, ".link.next")) > 0
    timeline = by_id(browser, "motion-timeline")
    assert len(timeline.find_elements(By.CSS_SELECTOR, ".axis-line")) == 8
    assert by_id(browser, "motion-verdict").text == "KOLTRA2_OK: the library loads it"
    # The legend hides and shows an axis, from the keyboard too.
    toggle = timeline.find_element(By.CSS_SELECTOR, '.axis-toggle[data-axis="0"]')
    line = timeline.find_element(By.CSS_SELECTOR, '.axis-line[data-axis="0"]')
    toggle.send_keys(Keys.SPACE)
    until(browser, lambda: "hidden" in line.get_attribute("class"), "axis 0 to hide")
    toggle.send_keys(Keys.ENTER)
    until(browser, lambda: "hidden" not in line.get_attribute("class"), "axis 0 to show")
    assert by_id(browser, "load-file").text == "wave.txt"
    by_id(browser, "motion-panel").screenshot(os.path.join(shots, "motion-panel.png"))


# The drawing as the browser holds it, text between its elements aside: the
# same serializer for both pages.
DRAWING = """
    const strip = (node) => {
        for (const child of [...node.childNodes]) {
            if (child.nodeType === Node.TEXT_NODE && !child.textContent.trim()) {
                child.remove();
            } else if (child.nodeType === Node.ELEMENT_NODE) {
                strip(child);
            }
        }
        return node;
    };
    const page = arguments[0] === null ? document
        : new DOMParser().parseFromString(arguments[0], 'text/html');
    // The mark of the node chosen in the editor is the page's own.
    const unmarked = (node) => {
        for (const part of [node, ...node.querySelectorAll('.selected')]) {
            part.classList.remove('selected');
            if (part.getAttribute('class') === '') {
                part.removeAttribute('class');
            }
        }
        return node;
    };
    const part = (selector) => {
        const found = page.querySelector(selector);
        return found ? strip(unmarked(found.cloneNode(true))).outerHTML : null;
    };
    return [part('#graph-svg'), part('#timeline')];
"""


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_a_motion_is_drawn_as_koltra2_show_draws_it(browser, server, tmp_path, case):
    # Catches a drawing of the page's own that parts from the tool's: a lane,
    # a class, a title's words, a number's rounding, a text not made safe.
    name = DRAWN + "/" + os.path.basename(case.path)
    open_motion(browser, name)
    page = tmp_path / "page.html"
    run = subprocess.run([environment("KOLTRA2_TOOL"), "show", os.path.join(server.folder, name),
                          "-o", str(page)], capture_output=True, text=True, timeout=60)
    assert run.returncode in (0, 1), run
    graph, timeline = browser.execute_script(DRAWING, None)
    # The tool's page with its style and scripts left out, which this page's
    # policy would refuse.
    tool_page = re.sub(r"<(style|script)\b.*?</\1>", "", page.read_text(encoding="utf-8"),
                       flags=re.S)
    shown_graph, shown_timeline = browser.execute_script(DRAWING, tool_page)
    assert shown_graph is not None and shown_timeline is not None
    assert graph == shown_graph
    assert timeline == shown_timeline


def test_a_load_follows_its_transfers_to_the_end_then_plays_and_ends(browser, shots):
    open_motion(browser, "poses.txt")
    progress = by_id(browser, "load-progress")
    button(browser, "Load").click()
    seen = set()
    texts = set()

    def ended():
        seen.add(int(progress.get_attribute("value")))
        texts.add(by_id(browser, "load-text").text)
        return by_id(browser, "load-state").get_attribute("data-state") == "loaded"

    until(browser, ended, "the load to end")
    assert int(progress.get_attribute("max")) == 11
    assert int(progress.get_attribute("value")) == 11
    # The bar moved with the transfers, not only at the end.
    assert any(0 < value < 11 for value in seen), seen
    # The time left is the board's 80 ms pause for each transfer to come:
    # catches a pause the page takes wrongly, or not at all (NaN).
    running = [t for t in texts if "s left" in t]
    assert running, texts
    for text in running:
        done = int(text.split(": ")[1].split(" of ")[0])
        assert text == f"poses.txt: {done} of 11 transfers, {(11 - done) * 0.08:.1f} s left", text
    assert by_id(browser, "load-result").text == "Loaded: load poses.txt: KOLTRA2_OK: done"

    button(browser, "Play").click()
    until(browser, lambda: status_state(browser) == "running", "the status to show the motion")
    assert "KOLTRA2_BUSY: a motion is running" in by_id(browser, "status").text
    by_id(browser, "board-panel").screenshot(os.path.join(shots, "board-panel.png"))
    # The simulated motion ends by itself; the status follows.
    until(browser, lambda: status_state(browser) == "idle", "the motion to end")
    assert "KOLTRA2_OK: done" in by_id(browser, "status").text


def test_a_variable_is_set_read_and_watched_and_servo_power_switched(browser):
    number, value = by_id(browser, "variable-number"), by_id(browser, "variable-value")
    number.clear()
    number.send_keys("10")
    value.clear()
    value.send_keys("-5")
    value.send_keys(Keys.ENTER)  # the form's Set, from the keyboard
    result = by_id(browser, "variable-result")
    until(browser, lambda: result.text == "set 10 -5: KOLTRA2_OK: done", "the set")
    button(browser, "Get").click()
    until(browser, lambda: result.text == "get 10: -5 (0xFFFB)", "the get")
    button(browser, "Watch").click()
    cell = lambda n: browser.find_element(By.CSS_SELECTOR, 'tr[data-variable="%d"] td.value' % n)
    until(browser, lambda: cell(10).text == "-5", "variable 10 watched")

    button(browser, "Servo on").click()
    until(browser, lambda: cell(252).text == "1", "servo power on")
    button(browser, "Servo off").click()
    until(browser, lambda: cell(252).text == "0", "servo power off")
    results = by_id(browser, "results").text
    assert "servo on: KOLTRA2_OK: done" in results and "servo off: KOLTRA2_OK: done" in results


# What is typed in the variable's box, and whether Watch takes it: the
# variables are 0 to 255, ends included, and an empty box is no variable 0.
WATCHED = [("", False), ("0", True), ("255", True), ("256", False), ("-1", False), ("2.5", False)]


def test_a_watched_variable_is_one_of_the_256_and_an_unwatched_one_stays_away(browser):
    number, result = by_id(browser, "variable-number"), by_id(browser, "variable-result")
    rows = lambda n: browser.find_elements(By.CSS_SELECTOR, 'tr[data-variable="%s"]' % n)
    for typed, taken in WATCHED:
        number.clear()
        number.send_keys(typed)
        button(browser, "Watch").click()
        assert len(rows(typed or "0")) == (1 if taken else 0), typed
        if not taken:
            assert result.text == "A watched variable is a number from 0 to 255", typed
    for typed in [typed for typed, taken in WATCHED if taken]:
        until(browser, lambda: rows(typed)[0].find_element(By.CSS_SELECTOR, "td.result").text
              .startswith("KOLTRA2_OK"), "variable %s to be read" % typed)
        browser.find_element(By.CSS_SELECTOR, '[aria-label="Unwatch variable %s"]' % typed).click()
        assert rows(typed) == [], typed
    # After a whole round of the status and the watched variables, the
    # unwatched rows have not come back.
    for _ in range(2):
        asked_at = by_id(browser, "status-time").text
        until(browser, lambda: by_id(browser, "status-time").text != asked_at, "the next status")
    assert rows("0") == [] and rows("255") == [] and len(rows("10")) == 1


def test_a_file_that_does_not_load_is_refused_with_its_findings(browser, shots):
    open_motion(browser, "broken.txt")
    assert by_id(browser, "motion-verdict").get_attribute("class") == "refused"
    button(browser, "Load").click()
    until(browser, lambda: by_id(browser, "load-state").get_attribute("data-state") == "refused",
          "the refusal")
    assert by_id(browser, "load-result").text.startswith("Not loaded: load broken.txt: KOLTRA2_ERR_FORMAT")
    findings = by_id(browser, "load-findings").text
    assert "broken.txt:3: error: " in findings and "nextIndex 7 names no pose" in findings
    by_id(browser, "motion-panel").screenshot(os.path.join(shots, "motion-panel-refused.png"))


def test_a_fault_of_the_simulated_board_shows_as_a_failed_status(browser, shots):
    by_id(browser, "sim-fail-all-opens").click()
    button(browser, "Apply").click()
    until(browser, lambda: status_state(browser) == "unknown", "the failed status")
    assert "KOLTRA2_ERR_COMM" in by_id(browser, "status").text
    assert "the link did not open" in by_id(browser, "status").text
    button(browser, "Clear faults").click()
    until(browser, lambda: status_state(browser) == "idle", "the status back")
    until(browser, lambda: "zqOpen(6498, 4096, 256, 511) -> 0" in by_id(browser, "trace").text,
          "the failed open in the trace")
    assert by_id(browser, "sim-violations").text == "0"
    by_id(browser, "sim-panel").screenshot(os.path.join(shots, "simulated-board-panel.png"))


def test_the_results_list_keeps_the_newest_sixty(browser):
    items = lambda: browser.execute_script(
        "return [...document.querySelectorAll('#results li')].map((item) => item.textContent);")
    applied = lambda: sum(item.endswith("simulated board: settings applied") for item in items())
    # Sixty presses at once: the trim, not the button, is what is asked here.
    browser.execute_script("for (let k = 0; k < 60; ++k) { document.getElementById('sim-apply').click(); }")
    until(browser, lambda: applied() == 60, "sixty results of Apply")
    button(browser, "Clear faults").click()
    until(browser, lambda: items()[0].endswith("simulated board: faults cleared"),
          "the newest result on top")
    assert len(items()) == 60 and applied() == 59


def image_pushes(lines):
    """The indexes of the trace lines that push a chunk of the image."""
    return [i for i, line in enumerate(lines) if re.search(r"zqWritePush\(0x[0-9A-F]+, 250\)", line)]


def test_two_tabs_never_interleave_a_load_and_a_play(browser, server):
    first = browser.current_window_handle
    open_motion(browser, "long.txt")
    before = server.trace_next()
    browser.switch_to.new_window("tab")
    second = browser.current_window_handle
    # A tab of its own is given the token by the printed address.
    browser.get(server.url)
    until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "simulated",
          "the second tab")
    browser.switch_to.window(first)
    button(browser, "Load").click()
    browser.switch_to.window(second)
    # The second tab sees the load and is refused its play while it runs.
    until(browser, lambda: status_state(browser) == "loading", "the second tab to see the load")
    button(browser, "Play").click()
    until(browser, lambda: "play 1: refused: a load is running" in by_id(browser, "results").text,
          "the play to be refused")
    until(browser, lambda: by_id(browser, "load-state").get_attribute("data-state") == "loaded",
          "the second tab to follow the load to its end")
    button(browser, "Play").click()
    until(browser, lambda: status_state(browser) == "running", "the play after the load")
    browser.switch_to.window(first)
    button(browser, "Load").click()
    until(browser, lambda: "KOLTRA2_BUSY" in by_id(browser, "load-result").text,
          "the load while the motion runs to be refused")
    browser.switch_to.window(second)
    browser.close()
    browser.switch_to.window(first)

    # The board saw the load's chunks in one run of its calls: no other
    # command between its first call and its last.
    transfers = server.ask("GET", "/api/motion?file=long.txt")[1]["model"]["verdict"]["transfers"]
    lines = server.trace(before)
    notes = [i for i, line in enumerate(lines) if "] -- " in line]
    start = next(i for i in notes if lines[i].endswith("-- load long.txt"))
    end = next((i for i in notes if i > start), len(lines))
    pushes = image_pushes(lines)
    assert len(pushes) == transfers > 50
    assert all(start < i < end for i in pushes), (start, end, pushes)
    # The refused play reached nothing; the second load asked the status alone.
    assert sum(line.endswith("-- play 1") for line in lines) == 1


# The editor.

def editor_field(driver, node, name):
    return by_id(driver, "editor-n%d-%s" % (node, name))


def choose_node(driver, node):
    by_id(driver, "editor-n%d-open" % node).click()
    until(driver, lambda: by_id(driver, "editor-node-heading").text.startswith("Node %d" % node),
          "node %d to open in the editor" % node)


def retype(driver, node, name, text):
    """Types `text` over a node's field; it is taken when the field is left."""
    field = editor_field(driver, node, name)
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(text, Keys.TAB)
    until(driver, lambda: editor_field(driver, node, name).get_attribute("value") == text,
          "node %d's %s to take %r" % (node, name, text))


def editor_state(driver):
    return by_id(driver, "editor-state").get_attribute("data-state")


def checked(driver, state):
    until(driver, lambda: by_id(driver, "editor-check").get_attribute("data-state") == state,
          "the checker to find the motion " + state)


def cell(driver, node, column):
    """The text of a node's row in the editor's list: 0 its number, 1 its
    kind, 2 its name, 3 its time, 4 and 5 its links, 6 its findings."""
    row = driver.find_element(By.CSS_SELECTOR, '#editor-nodes tr[data-node="%d"]' % node)
    return row.find_elements(By.TAG_NAME, "td")[column].text


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def shot(driver, shots, name):
    driver.find_element(By.CSS_SELECTOR, "section.editor").screenshot(os.path.join(shots, name))


def test_one_axis_moved_with_its_slider_is_saved_in_that_value_alone(browser, server, shots):
    path = os.path.join(server.folder, "wave.txt")
    original = read_bytes(path)
    open_motion(browser, "wave.txt")
    until(browser, lambda: editor_state(browser) == "saved", "the editor")
    assert unnamed_controls(browser) == []
    choose_node(browser, 2)
    slider = editor_field(browser, 2, "axis2")
    assert slider.get_attribute("value") == str(0x0C00)
    for _ in range(3):
        slider.send_keys(Keys.ARROW_RIGHT)
    assert editor_field(browser, 2, "axis2-hex").get_attribute("value") == "0x0C03"
    assert editor_state(browser) == "changed"
    checked(browser, "loads")
    assert read_bytes(path) == original, "the editor wrote before Save"
    shot(browser, shots, "editor.png")

    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Saved wave.txt"),
          "the save")
    said = by_id(browser, "editor-result").text
    assert "the version it replaced is kept as wave.txt.bak" in said
    assert "the file\u2019s own lines kept" in said and "written whole" not in said
    until(browser, lambda: editor_state(browser) == "saved", "the saved motion to open again")
    saved = read_bytes(path)
    # The file's own lines are kept, their ends too, but one value.
    assert saved.count(b"\r\n") == original.count(b"\r\n")
    assert saved.count(b"\n") == original.count(b"\n")
    before, after = original.decode("cp1252").splitlines(), saved.decode("cp1252").splitlines()
    assert len(after) == len(before)
    assert [k for k, (a, b) in enumerate(zip(before, after)) if a != b] == [7]
    assert after[7] == before[7].replace("[0x0800,0x0800,0x0C00,", "[0x0800,0x0800,0x0C03,", 1)
    run = subprocess.run([environment("KOLTRA2_TOOL"), "check", path], capture_output=True,
                         text=True, timeout=60)
    assert run.returncode == 0, run
    assert read_bytes(path + ".bak") == original

    # Loaded as it stands in the editor, played, and run to its end.
    until(browser, lambda: status_state(browser) == "idle", "the board to be idle")
    button(browser, "Load to board").click()
    until(browser, lambda: by_id(browser, "load-result").text ==
          "Loaded: load wave.txt as edited: KOLTRA2_OK: done", "Load to board")
    button(browser, "Play").click()
    until(browser, lambda: status_state(browser) == "running", "the edited motion to run")
    until(browser, lambda: status_state(browser) == "idle", "the edited motion to end")


def test_undo_and_redo_step_through_each_change_across_a_save(browser, server):
    path = os.path.join(server.folder, "wave.txt")
    saved = read_bytes(path)
    retype(browser, 2, "time", "45")
    until(browser, lambda: cell(browser, 2, 3) == "45", "the list to show the new time")
    assert editor_state(browser) == "changed"
    button(browser, "Undo").click()
    until(browser, lambda: editor_field(browser, 2, "time").get_attribute("value") == "40", "undo")
    # One change a step: the axis stays as saved.
    assert editor_field(browser, 2, "axis2-hex").get_attribute("value") == "0x0C03"
    assert editor_state(browser) == "saved"
    button(browser, "Redo").click()
    until(browser, lambda: editor_field(browser, 2, "time").get_attribute("value") == "45", "redo")
    # From the keyboard, and back past the save: each arrow key was a change.
    editor_field(browser, 2, "axis2").send_keys(Keys.CONTROL, "z")
    until(browser, lambda: editor_field(browser, 2, "time").get_attribute("value") == "40",
          "Ctrl+Z")
    editor_field(browser, 2, "axis2").send_keys(Keys.CONTROL, "z")
    until(browser, lambda: editor_field(browser, 2, "axis2-hex").get_attribute("value") == "0x0C02",
          "Ctrl+Z past the save")
    assert editor_state(browser) == "changed"
    editor_field(browser, 2, "axis2").send_keys(Keys.CONTROL, "y")
    until(browser, lambda: editor_field(browser, 2, "axis2-hex").get_attribute("value") == "0x0C03",
          "Ctrl+Y")
    assert editor_state(browser) == "saved"
    assert read_bytes(path) == saved


# The file, the node whose link is broken, the checker's words on it, the
# start of the refusal of "Load to board" and the finding it lists: the
# library's checker through the board run (POSEDEF_WORD_N), or the writer,
# which cannot write a link to no node (POSEDEF_V1R4).
BROKEN_LINKS = [
    ("poses.txt", 3, "pose 3's nextIndex 99 names no pose",
     "Not loaded: load poses.txt as edited: KOLTRA2_ERR_FORMAT", "poses.txt:6: error: "),
    ("wave.txt", 3, "its next names node 99, and the nodes are 0 to 10",
     "Not loaded: load wave.txt as edited: refused: nothing was loaded", None),
]


@pytest.mark.parametrize("name,node,words,refusal,finding", BROKEN_LINKS,
                         ids=[row[0] for row in BROKEN_LINKS])
def test_a_link_to_no_node_is_marked_before_saving_and_refused_by_load_to_board(
        browser, server, shots, name, node, words, refusal, finding):
    path = os.path.join(server.folder, name)
    before = read_bytes(path)
    # A motion that runs makes any load wait its end.
    until(browser, lambda: status_state(browser) == "idle", "the board to be idle")
    open_motion(browser, name)
    choose_node(browser, node)
    retype(browser, node, "next", "99")
    until(browser, lambda: browser.find_element(
        By.CSS_SELECTOR, '#editor-nodes tr[data-node="%d"]' % node).get_attribute("data-findings")
        == "error", "the mark on node %d" % node)
    checked(browser, "refused")
    assert cell(browser, node, 6) == "1 error"
    assert words in by_id(browser, "editor-findings").text
    assert words in by_id(browser, "editor-node-findings").text
    assert read_bytes(path) == before
    shot(browser, shots, "editor-refused-%s.png" % name[:-4])

    button(browser, "Load to board").click()
    until(browser, lambda: by_id(browser, "load-result").text.startswith(refusal),
          "Load to board to be refused")
    if finding:
        assert finding in by_id(browser, "load-findings").text
        assert words in by_id(browser, "load-findings").text
    else:
        assert words in by_id(browser, "load-result").text
    assert read_bytes(path) == before


def test_a_save_is_refused_when_the_file_changed_on_disk_since_it_was_opened(browser, server):
    path = os.path.join(server.folder, "wave.txt")
    open_motion(browser, "wave.txt")
    choose_node(browser, 9)
    retype(browser, 9, "time", "61")
    # Another program changes the file meanwhile.
    theirs = read_bytes(path).replace(b"[[rest]]", b"[[rest!]]")
    with open(path, "wb") as f:
        f.write(theirs)
    backup = read_bytes(path + ".bak")
    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith(
        "Not saved: 'wave.txt' changed on disk since it was opened"), "the refusal")
    assert read_bytes(path) == theirs and read_bytes(path + ".bak") == backup
    # The edit stays in the editor.
    assert editor_state(browser) == "changed"
    assert editor_field(browser, 9, "time").get_attribute("value") == "61"


def model_of(path):
    """The model of a motion file, what is kept for display left out."""
    run = subprocess.run([environment("KOLTRA2_TOOL"), "convert", path, "-o", "-"],
                         capture_output=True, timeout=60)
    assert run.returncode == 0, run
    model = json.loads(run.stdout)
    for node in model["nodes"]:
        for field in ("line", "origin", "filePosition", "axisText", "nextIndex", "jumpIndex"):
            node.pop(field, None)
    return model


def test_nodes_are_added_moved_and_removed_with_their_links_and_saved_as_utf16(
        browser, server, shots):
    open_motion(browser, "wave.txt")
    original = model_of(os.path.join(server.folder, "wave.txt"))
    by_id(browser, "editor-save-as-name").send_keys("steps.txt")
    Select(by_id(browser, "editor-save-as-encoding")).select_by_value("utf16")
    button(browser, "Save as").click()
    until(browser, lambda: by_id(browser, "motion-heading").text == "Motion: steps.txt",
          "the new file to open")
    path = os.path.join(server.folder, "steps.txt")
    assert read_bytes(path)[:2] == b"\xff\xfe"
    assert by_id(browser, "motion-list").find_elements(By.CSS_SELECTOR, '[data-file="steps.txt"]')

    # A variable step after node 1, into the chain: the links behind it move on.
    choose_node(browser, 1)
    Select(by_id(browser, "editor-add-kind")).select_by_value("VarCon")
    button(browser, "Add after node 1").click()
    until(browser, lambda: by_id(browser, "editor-node-heading").text == "Node 2", "the new node")
    assert unnamed_controls(browser) == []
    for field, value in (("leftVar", "12"), ("operation", "1"), ("rightConst", "-3"),
                         ("name", "step")):
        retype(browser, 2, field, value)
    assert [cell(browser, 1, 4), cell(browser, 2, 4), cell(browser, 6, 5), cell(browser, 8, 5)] == \
        ["2", "3", "4", "3"]
    button(browser, "Move down").click()
    until(browser, lambda: by_id(browser, "editor-node-heading").text == "Node 3: step", "the move")
    checked(browser, "loads")
    shot(browser, shots, "editor-nodes.png")
    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Saved steps.txt"),
          "the save")
    model = model_of(path)
    assert model["encoding"] == "utf16" and len(model["nodes"]) == 12
    step = model["nodes"][3]
    assert (step["kind"], step["name"], step["leftVar"], step["operation"], step["rightConst"],
            step["next"]) == ("VarCon", "step", 12, 1, -3, 2)
    assert [model["nodes"][1]["next"], model["nodes"][2]["next"], model["nodes"][6]["jump"],
            model["nodes"][8]["jump"]] == [3, 4, 4, 2]

    # Removed, its links lead where it led: the motion is the one it was.
    choose_node(browser, 3)
    button(browser, "Remove").click()
    until(browser, lambda: len(browser.find_elements(By.CSS_SELECTOR, "#editor-nodes tbody tr"))
          == 11, "the removal")
    button(browser, "Save").click()
    until(browser, lambda: editor_state(browser) == "saved" and
          by_id(browser, "editor-result").text.startswith("Saved steps.txt"), "the second save")
    assert model_of(path)["nodes"] == original["nodes"]


def warns_before_leaving(driver):
    """Whether the page asks the browser to warn before it is reloaded or
    closed. The driver accepts that warning by itself on a reload, so the
    page is asked as the browser asks it."""
    return driver.execute_script("""
        const leaving = new Event('beforeunload', { cancelable: true });
        window.dispatchEvent(leaving);
        return leaving.defaultPrevented;""")


def test_unsaved_changes_are_asked_about_before_another_motion_opens(browser, server, shots):
    path = os.path.join(server.folder, "wave.txt")
    open_motion(browser, "wave.txt")
    on_disk = read_bytes(path)
    heading = lambda: by_id(browser, "motion-heading").text
    # Opened, nothing is unsaved: catches the warning set up once for good,
    # which would come on every reload.
    assert heading() == "Motion: wave.txt" and not warns_before_leaving(browser)
    choose_node(browser, 2)
    retype(browser, 2, "axis2-hex", "0x0C10")
    # Catches an edit that does not mark the motion unsaved: beside its
    # name, and for the browser.
    assert heading() == "Motion: wave.txt unsaved changes"
    assert warns_before_leaving(browser)

    def kept(how):
        """After the dialog closed by `how`: the edit, the open file and
        the file chosen in the list are as they were. Catches `how` taken
        as Discard, or the list marking the other file before the answer."""
        until(browser, lambda: asked(browser) is None, "the dialog to close by " + how)
        # Time for an open that was started wrongly to land.
        time.sleep(0.5)
        assert heading() == "Motion: wave.txt unsaved changes", how
        assert editor_field(browser, 2, "axis2-hex").get_attribute("value") == "0x0C10", how
        assert list_entry(browser, "wave.txt").get_attribute("aria-pressed") == "true", how
        assert list_entry(browser, "poses.txt").get_attribute("aria-pressed") == "false", how
        assert warns_before_leaving(browser), how

    list_entry(browser, "poses.txt").click()
    until(browser, lambda: asked(browser) == "Discard the unsaved changes to wave.txt?",
          "the question before the changes go")
    # Catches the focus left behind the dialog, or put on Discard, where a
    # hasty Enter would lose the changes.
    assert browser.switch_to.active_element.get_attribute("id") == "discard-keep"
    browser.save_screenshot(os.path.join(shots, "discard-dialog.png"))
    button(browser, "Keep editing").click()
    kept("Keep editing")
    list_entry(browser, "poses.txt").click()
    until(browser, lambda: asked(browser), "the question again")
    browser.switch_to.active_element.send_keys(Keys.ESCAPE)
    kept("Escape")

    list_entry(browser, "poses.txt").click()
    until(browser, lambda: asked(browser), "the question once more")
    button(browser, "Discard").click()
    until(browser, lambda: heading() == "Motion: poses.txt", "poses.txt to open, nothing unsaved")
    # Catches the mark or the warning kept after the changes went, and a
    # discard that writes them.
    assert not warns_before_leaving(browser)
    assert read_bytes(path) == on_disk

    # Undone back to the file as opened, nothing is unsaved: catches any
    # step of the history counted as unsaved.
    open_motion(browser, "wave.txt")
    choose_node(browser, 2)
    retype(browser, 2, "time", "44")
    button(browser, "Undo").click()
    until(browser, lambda: editor_state(browser) == "saved", "the undo")
    assert heading() == "Motion: wave.txt" and not warns_before_leaving(browser)
    # Saved, nothing is unsaved: catches a save that leaves the mark, the
    # warning or the question behind.
    retype(browser, 2, "time", "44")
    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Saved wave.txt"),
          "the save")
    assert heading() == "Motion: wave.txt" and not warns_before_leaving(browser)
    list_entry(browser, "poses.txt").click()
    until(browser, lambda: heading() == "Motion: poses.txt", "poses.txt to open unasked")
    assert asked(browser) is None


# A field of a pose, what is typed in it, and what it shows after: the
# value taken, or None for one refused, which changes nothing. The times
# and the axis values are words, ends included; an axis value is hexadecimal.
TYPED = [
    ("time", "65536", None), ("time", "-1", None), ("time", "4x", None), ("time", "2.5", None),
    ("axis2-hex", "0x10000", None), ("axis2-hex", "0xG", None),
    ("time", "65535", "65535"), ("time", "0", "0"), ("axis2-hex", "0xFFFF", "0xFFFF"),
    ("axis2-hex", "c", "0x000C"),
]


def test_a_field_takes_the_values_of_its_range_and_refuses_the_rest(browser):
    open_motion(browser, "wave.txt")
    choose_node(browser, 2)
    taken = 0
    for name, typed, shown in TYPED:
        field = editor_field(browser, 2, name)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(typed, Keys.TAB)
        what = "%s %r" % (name, typed)
        until(browser, lambda: editor_field(browser, 2, name).get_attribute("value") == (shown or typed),
              what)
        if shown is None:
            assert editor_field(browser, 2, name).get_attribute("aria-invalid") == "true", what
            assert editor_state(browser) == ("saved" if taken == 0 else "changed"), what
            continue
        taken += 1
        assert editor_field(browser, 2, name).get_attribute("aria-invalid") is None, what
        if name == "time":
            assert cell(browser, 2, 3) == shown, what
        else:
            assert editor_field(browser, 2, "axis2").get_attribute("value") == str(int(shown, 16)), what
    # Each value taken was one change, and undone the motion is as opened.
    for _ in range(taken):
        button(browser, "Undo").click()
    until(browser, lambda: editor_state(browser) == "saved", "the undo of every value taken")
    assert by_id(browser, "editor-undo").get_attribute("disabled") is not None


# A node, and whether it moves up and down: neither end of the list moves past it.
MOVES = [(0, False, True), (5, True, True), (10, True, False)]


def test_a_node_moves_no_further_than_the_ends_of_the_list(browser):
    open_motion(browser, "wave.txt")
    for node, up, down in MOVES:
        choose_node(browser, node)
        assert [editor_field(browser, node, "up").is_enabled(),
                editor_field(browser, node, "down").is_enabled()] == [up, down], node


def test_the_findings_of_a_code_past_the_first_few_are_counted_and_shown(browser, server):
    path = os.path.join(server.folder, "sub", "deep.txt")
    before = read_bytes(path)
    with open(path, "w", newline="") as f:
        f.write("_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n" + "# note\r\n" * 5000 +
                "_MOTION_INFO:[[s]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
                "_MOTION_INFO:[[p]][0][0][0][0][-1][-1]\r\n_POSE:[30][0x0800][[p]][00]\r\n")
    try:
        open_motion(browser, "sub/deep.txt")
        # The first ten with their lines, then one that counts the rest; the
        # counts count every one.
        findings = by_id(browser, "motion-findings").text
        assert "and 4990 more like it (no-keyword), on lines 13 to 5002" in findings, findings
        assert "findings 5000" in by_id(browser, "motion-summary").text
        until(browser, lambda: "5000 warnings" in by_id(browser, "editor-check").text,
              "the editor to count 5000 warnings")
    finally:
        with open(path, "wb") as f:
            f.write(before)
