"""The control center in a real browser: headless Chromium, driven by
Selenium through Debian's chromedriver, against the real server on
127.0.0.1 and the simulated board in strict mode. A person's work on it:
open a motion and see its graph and timeline, load it and watch the
progress reach the end, play it and see it run and end by itself, set and
read a variable, switch servo power, be refused a file that does not load
with its findings, set a fault of the simulated board and see the status
fail; and two tabs at once, whose load and play never interleave. Every
control has its visible name and works from the keyboard. A screenshot of
each panel stays in the build folder."""

import os
import re
import tempfile
import time

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from serve_support import environment, make_folder, serve

MOTION_MS = 1500
WAIT_SECONDS = 20


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    folder = make_folder(str(tmp_path_factory.mktemp("browser")))
    with serve(folder, "--strict-board", "--motion-ms", str(MOTION_MS)) as running:
        yield running
        status, state = running.ask("GET", "/api/sim")
        assert state["violations"] == 0, state
    assert running.process.returncode == 0, running.stderr()


@pytest.fixture(scope="module")
def browser(server):
    options = webdriver.ChromeOptions()
    options.add_argument("--headless=new")
    options.add_argument("--window-size=1500,2200")
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix="koltra2-serve-chromium-"))
    options.add_argument("--disable-background-networking")
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if os.environ.get("KOLTRA2_CHROMIUM"):
        options.binary_location = os.environ["KOLTRA2_CHROMIUM"]
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(environment("KOLTRA2_CHROMEDRIVER")), options=options)
    driver.get(server.url)
    yield driver
    # No error on the console: no script failed, the content security
    # policy refused nothing, every request was answered but those a
    # running load refuses (the refused play, a poll of the watched
    # variables that met the load), which the page shows as such.
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE" and
              not (e["source"] == "network" and "status of 409" in e["message"] and
                   ("/api/board/call" in e["message"] or "/api/board/variables" in e["message"]))]
    driver.quit()
    assert errors == []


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


def open_motion(driver, name):
    by_id(driver, "motion-list").find_element(By.CSS_SELECTOR, '[data-file="%s"]' % name).click()
    until(driver, lambda: by_id(driver, "motion-heading").text == "Motion: " + name,
          name + " to open")


def test_the_board_is_named_and_unmistakably_simulated(browser):
    until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "simulated",
          "the board's kind")
    assert by_id(browser, "board-kind").text == "Simulated board: nothing here moves a servo"
    assert re.fullmatch(r"board: simulated \(/.+zqlib\.[a-z]+\)", by_id(browser, "board-words").text)
    # The token left the address; the cookie keeps the page in.
    assert "token" not in browser.current_url


def test_every_control_has_its_visible_name_and_every_input_a_label(browser):
    for name in ("Load", "Play", "Stop", "Cancel", "Servo on", "Servo off"):
        assert button(browser, name).is_displayed(), name
    unnamed = browser.execute_script("""
        const name = (e) => (e.textContent.trim() || e.getAttribute('aria-label') || '');
        const label = (e) => [...document.querySelectorAll('label')]
            .filter((l) => l.htmlFor === e.id && l.textContent.trim()).length > 0;
        return [...document.querySelectorAll('button')].filter((b) => !name(b)).map((b) => b.outerHTML)
            .concat([...document.querySelectorAll('input')].filter((i) => !label(i)).map((i) => i.outerHTML));
    """)
    assert unnamed == []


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


def test_a_load_follows_its_transfers_to_the_end_then_plays_and_ends(browser, shots):
    open_motion(browser, "poses.txt")
    progress = by_id(browser, "load-progress")
    button(browser, "Load").click()
    seen = set()

    def ended():
        seen.add(int(progress.get_attribute("value")))
        return by_id(browser, "load-state").get_attribute("data-state") == "loaded"

    until(browser, ended, "the load to end")
    assert int(progress.get_attribute("max")) == 11
    assert int(progress.get_attribute("value")) == 11
    # The bar moved with the transfers, not only at the end.
    assert any(0 < value < 11 for value in seen), seen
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


def image_pushes(lines):
    """The indexes of the trace lines that push a chunk of the image."""
    return [i for i, line in enumerate(lines) if re.search(r"zqWritePush\(0x[0-9A-F]+, 250\)", line)]


def test_two_tabs_never_interleave_a_load_and_a_play(browser, server):
    first = browser.current_window_handle
    open_motion(browser, "long.txt")
    before = server.trace_next()
    browser.switch_to.new_window("tab")
    second = browser.current_window_handle
    browser.get(server.base + "/")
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
    transfers = server.ask("GET", "/api/motion?file=long.txt")[1]["summary"]["transfers"]
    lines = server.trace(before)
    notes = [i for i, line in enumerate(lines) if "] -- " in line]
    start = next(i for i in notes if lines[i].endswith("-- load long.txt"))
    end = next((i for i in notes if i > start), len(lines))
    pushes = image_pushes(lines)
    assert len(pushes) == transfers > 50
    assert all(start < i < end for i in pushes), (start, end, pushes)
    # The refused play reached nothing; the second load asked the status alone.
    assert sum(line.endswith("-- play 1") for line in lines) == 1
