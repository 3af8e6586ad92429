"""The control center's page as a servo user needs to trust it, in headless
Chromium against the real server and the simulated board in strict mode:
the views draw the motion being edited; a slider sets a value of its
axis's limits, one count a step; a pose is tried alone, asked first; the
page shows nothing as the board's that the board did not say; Play after
a partial load asks; Servo off pressed during a load runs the moment it
ends; a new motion is saved and loaded; a node moves in play order; a
second tab is told of a change on disk; the bar stays in view at 800 px.
And what the page must never do: set a file's text as markup, bring an
undone change back over a new one, hold a condition's third argument to a
byte. A screenshot of each stays beside the test output."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from serve_support import environment, make_folder, serve
from test_serve_browser import (
    by_id, button, cell, checked, choose_node, editor_field, editor_state, list_entry, model_of,
    open_motion, quit_without_console_errors, read_bytes, retype, start_chromium, status_state,
    until)

MOTION_MS = 600
# The refusals the tests ask for, which the browser reports on its console.
EXPECTED_REFUSALS = [("/api/board/variables", 409), ("/api/board/variables", 400),
                     ("/api/board/play", 409), ("/api/board/load", 409), ("/api/board/try", 409)]
DOWNLOADS = tempfile.mkdtemp(prefix="koltra2-page-downloads-")
MARKUP_NAME = '<b id="injected">bold.txt'
MIF_MOTION = ("_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[1]\r\n"
              "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
              "_MOTION_INFO:[[ask]][0][0][0][0][2][2]\r\n_MIF:[1][2][3]\r\n"
              "_MOTION_INFO:[[pose]][0][0][0][0][3][-1]\r\n_POSE:[30][0x0800][[pose]][0]\r\n"
              "_MOTION_INFO:[[end]][0][0][0][0][-1][-1]\r\n_ENDMOT:\r\n")


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    folder = make_folder(str(tmp_path_factory.mktemp("page")))
    with open(os.path.join(folder, "mif.txt"), "w", newline="") as f:
        f.write(MIF_MOTION)
    shutil.copy(os.path.join(folder, "poses.txt"), os.path.join(folder, MARKUP_NAME))
    with serve(folder, "--strict-board", "--motion-ms", str(MOTION_MS)) as running:
        yield running
        status, state = running.ask("GET", "/api/sim")
        assert state["violations"] == 0, state
    assert running.process.returncode == 0, running.stderr()


@pytest.fixture(scope="module")
def profiled(tmp_path_factory):
    """A folder whose axis profile names three axes' limits."""
    folder = str(tmp_path_factory.mktemp("profiled"))
    arm = os.path.join(environment("KOLTRA2_SOURCE_DIR"), "tests", "data", "profile", "arm")
    for name in ("koltra2-axes.json", "within.txt"):
        shutil.copy(os.path.join(arm, name), folder)
    with serve(folder, "--strict-board") as running:
        yield running


@pytest.fixture(scope="module")
def browser(server):
    driver = start_chromium("1400,1000", "koltra2-page-chromium-",
                            {"download.default_directory": DOWNLOADS,
                             "download.prompt_for_download": False})
    driver.get(server.url)
    until(driver, lambda: by_id(driver, "board-kind").get_attribute("data-kind") == "simulated",
          "the page")
    yield driver
    quit_without_console_errors(driver, EXPECTED_REFUSALS)


@pytest.fixture(scope="module")
def shots():
    folder = environment("KOLTRA2_SCREENSHOTS")
    os.makedirs(folder, exist_ok=True)
    return folder


def shoot(driver, shots, name):
    driver.save_screenshot(os.path.join(shots, "page-" + name + ".png"))


def drawn(driver):
    return int(by_id(driver, "motion-view").get_attribute("data-drawn") or 0)


def timeline_text(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#motion-timeline title')].map((t) => t.textContent)"
        ".join('|');")


def sim(server, **settings):
    status, answer = server.ask("POST", "/api/sim", settings)
    assert status == 200, answer


def idle(driver, server):
    sim(server, failAllOpens=False, failOpen=0, failWrite=0, replyAfter=0)
    until(driver, lambda: status_state(driver) == "idle", "the board to be idle")


def answer_dialog(driver, choice, shot=None):
    """The question the page asks, answered with the choice `choice`; its
    words. `shot`: (folder, name) of a screenshot of the question."""
    until(driver, lambda: by_id(driver, "ask-dialog").get_attribute("open") is not None,
          "the page to ask")
    words = by_id(driver, "ask-question").text + " " + by_id(driver, "ask-detail").text
    # Catches the focus put on a choice that acts, where a hasty Enter would.
    assert driver.switch_to.active_element.get_attribute("data-choice") == "none"
    if shot:
        shoot(driver, *shot)
    driver.find_element(By.CSS_SELECTOR, '#ask-choices [data-choice="%s"]' % choice).click()
    until(driver, lambda: by_id(driver, "ask-dialog").get_attribute("open") is None, "the answer")
    return words


def listed(driver, name):
    """Waits for `name` in the list of motion files, which follows the
    folder without a reload; its button (found by its data, whatever the
    name holds)."""
    find = lambda: driver.execute_script(
        "return [...document.querySelectorAll('#motion-list button')]"
        ".find((b) => b.dataset.file === arguments[0]) || null;", name)
    until(driver, find, name + " in the list of motion files")
    return find()


def pushes(lines):
    return [line for line in lines if "zqWritePush(" in line and ", 250)" in line]


def test_an_edit_redraws_graph_and_timeline_before_any_save(browser, server, shots):
    path = os.path.join(server.folder, "wave.txt")
    before = read_bytes(path)
    open_motion(browser, "wave.txt")
    choose_node(browser, 2)
    times, count = timeline_text(browser), drawn(browser)
    retype(browser, 2, "time", "90")
    # Catches views drawn from the file on disk: they change before a save.
    until(browser, lambda: drawn(browser) > count and timeline_text(browser) != times,
          "the timeline of the edited motion")
    assert read_bytes(path) == before
    # A node of the graph, and a pose of the timeline, choose it in the editor.
    browser.find_element(By.CSS_SELECTOR, "#motion-graph .node[data-position='5']").click()
    until(browser, lambda: by_id(browser, "editor-node-heading").text.startswith("Node 5"),
          "the node clicked in the graph")
    mark = browser.find_element(By.CSS_SELECTOR, "#motion-timeline .pose-mark[data-node='3']")
    browser.execute_script("arguments[0].dispatchEvent(new MouseEvent('click', {bubbles: true}))", mark)
    until(browser, lambda: by_id(browser, "editor-node-heading").text.startswith("Node 3"),
          "the pose clicked on the timeline")
    # The focus is on the heading, where an arrow key changes nothing.
    assert browser.switch_to.active_element.get_attribute("id") == "editor-node-heading"
    browser.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert cell(browser, 3, 1) == "Pose"
    by_id(browser, "motion-timeline").screenshot(os.path.join(shots, "page-edited-timeline.png"))
    by_id(browser, "motion-graph").screenshot(os.path.join(shots, "page-edited-graph.png"))
    # The timeline zooms, drawn anew by the control center, wider.
    width = lambda: browser.execute_script(
        "return document.querySelector('#motion-timeline svg').getBoundingClientRect().width")
    narrow = width()
    button(browser, "Zoom in").click()
    until(browser, lambda: by_id(browser, "timeline-zoom").text == "zoom \u00D72", "the zoom")
    until(browser, lambda: width() > 1.5 * narrow, "the timeline twice as wide")
    button(browser, "Zoom out").click()
    until(browser, lambda: by_id(browser, "timeline-zoom").text == "zoom \u00D71", "the zoom back")
    # Undo from anywhere on the page.
    by_id(browser, "motion-graph").click()
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "z")
    until(browser, lambda: editor_state(browser) == "saved", "Ctrl+Z from outside the editor")


def test_the_board_panels_load_asks_which_when_the_file_has_unsaved_edits(browser, server, shots):
    idle(browser, server)
    open_motion(browser, "poses.txt")
    choose_node(browser, 4)
    retype(browser, 4, "time", "31")
    button(browser, "Load").click()
    words = answer_dialog(browser, "none", (shots, "load-which"))
    assert "poses.txt has changes in the editor that are not saved" in words
    assert by_id(browser, "load-result").text == ""


def test_a_slider_spans_its_axis_limits_one_count_a_step(browser, server, profiled, shots):
    browser.get(profiled.url)
    try:
        open_motion(browser, "within.txt")
        choose_node(browser, 1)
        for axis, (low, high) in enumerate([(1024, 3072), (512, 3584), (0, 1000)]):
            slider = editor_field(browser, 1, "axis%d" % axis)
            assert (slider.get_attribute("min"), slider.get_attribute("max"),
                    slider.get_attribute("step")) == (str(low), str(high), "1"), axis
            # Dragged from end to end: every value within the limits, a count apart.
            slider.send_keys(Keys.HOME)
            seen = [int(slider.get_attribute("value"))]
            for _ in range(3):
                slider.send_keys(Keys.ARROW_RIGHT)
                seen.append(int(slider.get_attribute("value")))
            assert seen == [low, low + 1, low + 2, low + 3], axis
            slider.send_keys(Keys.END)
            assert int(slider.get_attribute("value")) == high
            assert editor_field(browser, 1, "axis%d-dec" % axis).get_attribute("value") == str(high)
            assert editor_field(browser, 1, "axis%d-hex" % axis).get_attribute("value") == \
                "0x%04X" % high
        # Axis names from the profile; the note says how the file spells it.
        assert "base" in by_id(browser, "editor-n1-axes").text
        assert by_id(browser, "editor-n1-axis2-note").text.startswith("the file will spell it 0x03E8")
        # A value typed as decimal digits in the hexadecimal box is warned of.
        hex_box = editor_field(browser, 1, "axis1-hex")
        hex_box.send_keys(Keys.CONTROL, "a")
        hex_box.send_keys("2048", Keys.TAB)
        until(browser, lambda: "holds digits alone" in by_id(browser, "editor-n1-axis1-warning").text,
              "the warning of a decimal-looking entry")
        assert "0x2048" in by_id(browser, "editor-n1-axis1-warning").text
        assert "Capture from the board: not possible" in by_id(browser, "editor-capture").text
        shoot(browser, shots, "slider-limits")
    finally:
        # The edits here go with the page (the driver accepts the warning).
        browser.get(server.url)
        until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "simulated",
              "the page back")


def test_a_slider_without_a_profile_spans_the_values_the_motion_uses(browser):
    open_motion(browser, "poses.txt")
    choose_node(browser, 3)
    slider = editor_field(browser, 3, "axis0")
    # poses.txt gives axis 0 the values 0x0800 to 0x0813: 256 counts beyond each.
    assert (slider.get_attribute("min"), slider.get_attribute("max")) == \
        (str(0x0800 - 256), str(0x0813 + 256))


def test_try_pose_sends_one_transfer_and_a_play_and_nothing_when_refused(browser, server, shots):
    idle(browser, server)
    open_motion(browser, "poses.txt")
    choose_node(browser, 5)
    before = server.trace_next()
    button(browser, "Try pose").click()
    words = answer_dialog(browser, "none", (shots, "try-pose-asked"))
    assert "Servo power" in words and "one transfer" in words
    # Whether the servos move is what servo power, as the board told it, says.
    assert "Servo power: off" in words and "with servo power off, no servo is driven" in words
    assert "the servos move to its values" not in words
    time.sleep(0.5)
    # The page's own status questions go on; nothing of a load or a play.
    refused = server.trace(before)
    assert pushes(refused) == [] and not any("-- load" in line or "-- play" in line for line in refused)
    button(browser, "Try pose").click()
    answer_dialog(browser, "try")
    until(browser, lambda: by_id(browser, "editor-try-result").text.startswith("Tried: loaded and played"),
          "the try")
    lines = server.trace(before)
    assert len(pushes(lines)) == 1, lines
    assert sum(line.endswith("-- play 1") for line in lines) == 1
    assert "node 5 of poses.txt alone" in by_id(browser, "held").text
    shoot(browser, shots, "try-pose")


def test_a_live_try_follows_the_slider_no_faster_than_the_board_takes_it(browser, server, shots):
    idle(browser, server)
    open_motion(browser, "poses.txt")
    choose_node(browser, 6)
    by_id(browser, "editor-try-live").click()
    answer_dialog(browser, "try")
    assert "no faster than the board\u2019s pauses allow" in by_id(browser, "editor-try-result").text
    before = server.trace_next()
    slider = editor_field(browser, 6, "axis0")
    for _ in range(6):
        slider.send_keys(Keys.ARROW_RIGHT)
    until(browser, lambda: by_id(browser, "editor-try-result").text.startswith("Tried: loaded and played"),
          "the live tries")
    time.sleep(MOTION_MS / 1000 + 1)
    lines = server.trace(before)
    loads = [k for k, line in enumerate(lines) if line.endswith("-- load poses.txt")]
    # A try sends its pose and plays it before the next load starts; a load
    # asked while the last try's motion runs is refused by the library before
    # it sends anything, and the editor asks again a moment later. Fewer
    # tries than moves.
    sent = 0
    for start, end in zip(loads, loads[1:] + [len(lines)]):
        plays = sum(line.endswith("-- play 1") for line in lines[start:end])
        assert plays == (1 if pushes(lines[start:end]) else 0), \
            [line for line in lines if "] -- " in line]
        sent += plays
    assert 1 <= sent < 6, lines
    # The last try carries the slider's last value: 0x0806 + 6, low byte first.
    assert "0C 08" in pushes(lines[loads[-1]:])[-1], pushes(lines)
    by_id(browser, "editor-try-live").click()


def test_a_status_that_cannot_be_read_is_unknown_not_idle(browser, server, shots):
    idle(browser, server)
    sim(server, replyAfter=-1)
    try:
        until(browser, lambda: status_state(browser) == "unknown", "the status unknown")
        text = by_id(browser, "status").text
        # The server's note reaches the page, and no idle is drawn.
        assert "the result comes from the mirror" in text and not text.startswith("Idle")
        # Said once: catches "unknown (unknown: ...".
        until(browser, lambda: by_id(browser, "servo-state").get_attribute("data-state") == "unknown",
              "servo power unknown")
        assert by_id(browser, "servo-state").text.startswith("Servo power: unknown (the board did not")
        shoot(browser, shots, "status-unknown")
    finally:
        idle(browser, server)


def test_a_variable_read_over_a_failed_link_is_unknown(browser, server, shots):
    idle(browser, server)
    number = by_id(browser, "variable-number")
    number.clear()
    number.send_keys("12")
    button(browser, "Watch").click()
    row = lambda: browser.find_element(By.CSS_SELECTOR, 'tr[data-variable="12"]')
    until(browser, lambda: row().get_attribute("data-known") == "known", "variable 12 read")
    sim(server, failAllOpens=True)
    try:
        until(browser, lambda: row().get_attribute("data-known") == "unknown", "variable 12 unknown")
        assert row().find_element(By.CSS_SELECTOR, "td.value").text == "unknown"
        assert "KOLTRA2_OK" not in row().find_element(By.CSS_SELECTOR, "td.result").text
        assert by_id(browser, "servo-state").get_attribute("data-state") == "unknown"
        button(browser, "Read all 256").click()
        until(browser, lambda: "256 unknown" in by_id(browser, "all-variables").text, "Read all")
        cells = browser.find_elements(By.CSS_SELECTOR, "#all-variables tbody td")
        assert cells and all(c.text == "?" for c in cells)
        shoot(browser, shots, "variables-unknown")
    finally:
        idle(browser, server)
        browser.find_element(By.CSS_SELECTOR, '[aria-label="Unwatch variable 12"]').click()


def test_set_refuses_what_the_variable_cannot_hold(browser, server):
    idle(browser, server)
    for typed, words in (("70000", "refused"), ("-32769", "refused"), ("65535", "KOLTRA2_OK")):
        number, value = by_id(browser, "variable-number"), by_id(browser, "variable-value")
        number.clear()
        number.send_keys("11")
        value.clear()
        value.send_keys(typed)
        button(browser, "Set").click()
        until(browser, lambda: by_id(browser, "variable-result").text.startswith("set 11 " + typed + ":"),
              "the set of " + typed)
        assert words in by_id(browser, "variable-result").text, typed
    # Each message said once, in the page's own words.
    results = by_id(browser, "results").text
    assert "--force" not in results


def test_play_after_a_partial_load_asks_naming_what_is_on_the_board(browser, server, shots):
    idle(browser, server)
    open_motion(browser, "long.txt")
    # The write transfers of the load counted from its start: a few chunks,
    # then a failure. The page's own status questions meanwhile, each a write
    # transfer, leave it to the load.
    sim(server, failWrite=12)
    for _ in range(2):
        asked_at = by_id(browser, "status-time").text
        until(browser, lambda: by_id(browser, "status-time").text != asked_at, "the next status")
    button(browser, "Load").click()
    until(browser, lambda: by_id(browser, "load-state").get_attribute("data-state") == "refused",
          "the load to fail")
    until(browser, lambda: by_id(browser, "held").get_attribute("data-state") == "part", "the part held")
    held = by_id(browser, "held").text
    # Each thing said once, in the page's own words.
    result = by_id(browser, "load-result").text
    assert result.count("KOLTRA2_ERR_COMM") == 1 and "--force" not in result, result
    assert held.startswith("The board holds part of an image: chunks 1 to ") and "long.txt" in held
    before = server.trace_next()
    button(browser, "Play").click()
    words = answer_dialog(browser, "none", (shots, "play-after-partial-load"))
    assert held in words
    time.sleep(0.5)
    assert not any("-- play" in line for line in server.trace(before))
    assert "not asked of the board" in by_id(browser, "results").text


def test_servo_off_pressed_during_a_load_runs_right_after_it(browser, server, shots):
    idle(browser, server)
    open_motion(browser, "long.txt")
    before = server.trace_next()
    button(browser, "Load").click()
    until(browser, lambda: by_id(browser, "load-state").get_attribute("data-state") == "running",
          "the load to run")
    # From the keyboard, anywhere on the page.
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ALT, Keys.SHIFT, "o")
    until(browser, lambda: "queued" in by_id(browser, "servo-off").text, "Servo off queued")
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ALT, Keys.SHIFT, "s")
    until(browser, lambda: "queued" in by_id(browser, "stop").text, "Stop queued")
    assert "s)" in by_id(browser, "servo-off").text and "load\u2019s end" in by_id(browser, "stop").text
    assert "Queued: servo off" in by_id(browser, "bar-queue").text
    # What the board held before is being written over: not said to be held.
    until(browser, lambda: by_id(browser, "held").get_attribute("data-state") == "loading",
          "the held line to tell the load under way")
    assert by_id(browser, "held").text.startswith("The board is taking long.txt: ")
    shoot(browser, shots, "servo-off-queued")
    until(browser, lambda: by_id(browser, "load-state").get_attribute("data-state") == "loaded",
          "the load to end", seconds=30)
    until(browser, lambda: by_id(browser, "held").text.startswith(
        "The board holds long.txt (the whole image"), "the held line to tell the load's end")
    until(browser, lambda: "Ran when the load" in by_id(browser, "bar-queue").text, "the queue run")
    lines = server.trace(before)
    last_push = max(k for k, line in enumerate(lines) if ", 250)" in line)
    notes = [k for k, line in enumerate(lines) if "] -- " in line]
    after = [lines[k] for k in notes if k > last_push]
    # In the order pressed, before any other call.
    assert len(after) >= 2 and after[0].endswith("-- servo off") and after[1].endswith("-- stop"), after


def test_a_new_motion_is_saved_and_loaded(browser, server, shots):
    idle(browser, server)
    Select(by_id(browser, "new-format")).select_by_value("POSEDEF_V1R4")
    axes = by_id(browser, "new-axes")
    axes.clear()
    axes.send_keys("3")
    button(browser, "New motion").click()
    until(browser, lambda: by_id(browser, "motion-heading").text.startswith("Motion: new motion"),
          "the new motion")
    pose = next(k for k in range(5) if cell(browser, k, 1) == "Pose")
    choose_node(browser, pose)
    assert "3 axes" in by_id(browser, "editor-n%d-axes" % pose).text
    button(browser, "Add an axis").click()
    until(browser, lambda: "4 axes" in by_id(browser, "editor-n%d-axes" % pose).text, "an axis more")
    by_id(browser, "editor-save-as-name").send_keys("fresh.txt")
    button(browser, "Save as").click()
    until(browser, lambda: by_id(browser, "motion-heading").text == "Motion: fresh.txt", "the save")
    until(browser, lambda: list_entry(browser, "fresh.txt").is_displayed(), "the list to hold it")
    model = model_of(os.path.join(server.folder, "fresh.txt"))
    assert [len(n["axisValues"]) for n in model["nodes"] if n["kind"] == "Pose"] == [4]
    button(browser, "Load").click()
    until(browser, lambda: by_id(browser, "load-result").text == "Loaded: load fresh.txt: KOLTRA2_OK: done",
          "the load of the new motion")
    until(browser, lambda: by_id(browser, "held").text.endswith("; the motion open here is the same"),
          "the board told to hold it")
    # Edited, the motion open here is no longer the one on the board.
    retype(browser, pose, "time", "55")
    until(browser, lambda: by_id(browser, "held").text.endswith(
        "; the motion open here has changed since it was loaded"), "the change told")
    shoot(browser, shots, "new-motion")


def test_move_in_play_order_changes_the_timeline(browser, server, shots):
    open_motion(browser, "poses.txt")
    choose_node(browser, 5)
    times = timeline_text(browser)
    Select(by_id(browser, "editor-n5-after")).select_by_value("1")
    button(browser, "Move in play order").click()
    until(browser, lambda: timeline_text(browser) != times, "the timeline in the new play order")
    # Node 1 leads to 5 now; the list order stays.
    assert cell(browser, 1, 4) == "5" and cell(browser, 5, 4) == "2"
    shoot(browser, shots, "moved-in-play-order")


def test_a_long_motions_timeline_draws_its_lines_and_names_each_pose_by_its_mark(browser, server,
                                                                                shots):
    # 40 poses on 62 axes: 2,480 points, past the 2,048 the page marks.
    values = ",".join("0x%04X" % (0x0800 + 16 * axis) for axis in range(62))
    text = "_MOTION_FORMAT:[POSEDEF_V1R4]\r\n_ENABLE_AXIS:[62]\r\n"
    text += "_MOTION_INFO:[[start]][0][0][0][0][1][-1]\r\n_STARTMOT:\r\n"
    for node in range(1, 41):
        text += "_MOTION_INFO:[[p%d]][0][0][0][0][%d][-1]\r\n_POSE:[30][%s][[p]][0]\r\n" % (
            node, node + 1 if node < 40 else -1, values)
    with open(os.path.join(server.folder, "many_axes.txt"), "w", newline="") as f:
        f.write(text)
    listed(browser, "many_axes.txt")
    open_motion(browser, "many_axes.txt")
    until(browser, lambda: len(browser.find_elements(
        By.CSS_SELECTOR, "#motion-timeline polyline")) == 62, "the long motion's 62 lines")
    assert browser.find_elements(By.CSS_SELECTOR, "#motion-timeline circle") == []
    readout = browser.find_element(By.CSS_SELECTOR, "#motion-timeline #readout")
    assert "2480 points: the lines alone" in readout.text
    mark = browser.find_elements(By.CSS_SELECTOR, '#motion-timeline .pose-mark[data-node="7"]')[0]
    browser.execute_script("arguments[0].dispatchEvent(new MouseEvent('mouseenter'))", mark)
    until(browser, lambda: readout.text.startswith("node 7 \u201cp7\u201d reached at time"),
          "the readout to name the pose")
    shoot(browser, shots, "long-timeline")


def test_a_second_tab_is_told_when_its_file_changes_on_disk(browser, server, shots):
    path = os.path.join(server.folder, "sub", "deep.txt")
    open_motion(browser, "sub/deep.txt")
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    browser.get(server.url)
    open_motion(browser, "sub/deep.txt")
    choose_node(browser, 1)
    retype(browser, 1, "time", "44")
    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Saved sub/deep.txt"), "the save")
    browser.close()
    browser.switch_to.window(first)
    until(browser, lambda: by_id(browser, "editor-on-disk").is_displayed(), "the first tab told")
    assert "changed on disk" in by_id(browser, "editor-on-disk").text
    shoot(browser, shots, "second-tab-told")
    assert b"[44]" in read_bytes(path)


def test_the_800_px_layout_keeps_the_bar_in_view(browser, shots):
    browser.set_window_size(800, 900)
    try:
        open_motion(browser, "wave.txt")
        choose_node(browser, 2)
        slider = editor_field(browser, 2, "axis4")
        browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", slider)
        box = browser.execute_script("""
            const bar = document.getElementById('safety-bar').getBoundingClientRect();
            return [bar.top, bar.bottom, window.innerHeight, document.documentElement.scrollWidth,
                    window.innerWidth];""")
        top, bottom, height, scroll_width, width = box
        assert top >= 0 and bottom <= height / 2, box
        assert scroll_width <= width, box
        for name in ("servo-off", "stop", "cancel", "status"):
            assert by_id(browser, name).is_displayed(), name
        shoot(browser, shots, "800px")
    finally:
        browser.set_window_size(1400, 1000)


def test_every_text_of_a_file_is_set_as_text(browser, server, shots):
    # A file's name, a node's name, and the findings on it, as markup they would make an element.
    listed(browser, MARKUP_NAME).click()
    until(browser, lambda: by_id(browser, "motion-heading").text.startswith("Motion: " + MARKUP_NAME),
          "the file to open")
    choose_node(browser, 0)
    assert browser.find_elements(By.ID, "injected") == []
    assert MARKUP_NAME in by_id(browser, "motion-heading").text
    # Its load's result, in the board panel and the Results list.
    until(browser, lambda: status_state(browser) == "idle", "the board to be idle")
    button(browser, "Load").click()
    until(browser, lambda: by_id(browser, "load-result").text ==
          "Loaded: load " + MARKUP_NAME + ": KOLTRA2_OK: done", "the load of the file")
    assert ("load " + MARKUP_NAME) in by_id(browser, "results").text
    assert MARKUP_NAME in by_id(browser, "held").text
    assert browser.find_elements(By.ID, "injected") == []
    open_motion(browser, "wave.txt")
    choose_node(browser, 3)
    retype(browser, 3, "name", '<i id="injected">x</i>')
    until(browser, lambda: cell(browser, 3, 2) == '<i id="injected">x</i>', "the name as text")
    until(browser, lambda: '<i id="injected">x</i>' in browser.execute_script(
        "return document.getElementById('motion-graph').textContent"), "the graph to name it as text")
    assert browser.find_elements(By.ID, "injected") == []
    shoot(browser, shots, "text-as-text")
    button(browser, "Undo").click()


def test_a_new_edit_after_undo_clears_the_redo_history(browser):
    open_motion(browser, "wave.txt")
    choose_node(browser, 2)
    retype(browser, 2, "time", "41")
    button(browser, "Undo").click()
    until(browser, lambda: editor_field(browser, 2, "time").get_attribute("value") == "40", "the undo")
    assert by_id(browser, "editor-redo").is_enabled()
    retype(browser, 2, "time", "42")
    # Catches Redo bringing 41 back over the new edit.
    assert not by_id(browser, "editor-redo").is_enabled()
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "y")
    time.sleep(0.3)
    assert editor_field(browser, 2, "time").get_attribute("value") == "42"


# What a condition's third argument takes, and what it shows after: a word, ends included.
MIF_TYPED = [("65535", "65535", True), ("256", "256", True), ("65536", "65536", False),
             ("-1", "-1", False)]


def test_a_conditions_third_argument_takes_its_16_bits(browser):
    open_motion(browser, "mif.txt")
    choose_node(browser, 1)
    for typed, shown, taken in MIF_TYPED:
        field = editor_field(browser, 1, "mifArg3")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(typed, Keys.TAB)
        until(browser, lambda: editor_field(browser, 1, "mifArg3").get_attribute("value") == shown, typed)
        invalid = editor_field(browser, 1, "mifArg3").get_attribute("aria-invalid")
        assert (invalid is None) == taken, typed
    checked(browser, "loads")


def page_model(server, name):
    return model_of(os.path.join(server.folder, name))


def test_the_page_and_python_give_the_same_motion_for_the_same_edits(browser, server, tmp_path):
    # The page: a VarCon added after node 1, node 6 moved to play after node 2, node 4 removed.
    shutil.copy(os.path.join(server.folder, "wave.txt"), os.path.join(server.folder, "same.txt"))
    listed(browser, "same.txt")
    open_motion(browser, "same.txt")
    choose_node(browser, 1)
    Select(by_id(browser, "editor-add-kind")).select_by_value("VarCon")
    button(browser, "Add after node 1").click()
    until(browser, lambda: by_id(browser, "editor-node-heading").text.startswith("Node 2"), "the add")
    choose_node(browser, 6)
    Select(by_id(browser, "editor-n6-after")).select_by_value("2")
    button(browser, "Move in play order").click()
    until(browser, lambda: cell(browser, 2, 4) == "6", "the move in play order")
    choose_node(browser, 4)
    button(browser, "Remove").click()
    until(browser, lambda: len(browser.find_elements(By.CSS_SELECTOR, "#editor-nodes tbody tr")) == 11,
          "the removal")
    button(browser, "Save").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Saved same.txt"), "the save")

    # Python: the same edits of the same file.
    if not os.environ.get("KOLTRA2_PYTHON_DIR"):
        pytest.skip("Python cannot load this build's motion library (a sanitizer's)")
    sys.path.insert(0, environment("KOLTRA2_PYTHON_DIR"))
    from koltra2 import motion as km  # noqa: E402
    motion = km.read(os.path.join(server.folder, "wave.txt"))
    motion.insert(2, "VarCon")
    motion.move_after(6, 2)
    motion.remove(4)
    written = str(tmp_path / "same.txt")
    motion.write(written)
    assert model_of(written)["nodes"] == page_model(server, "same.txt")["nodes"]


# A board's own library, whose link opens or not: what Read all shows of the
# 0 its reads give either way (catches a failed read shown as 0x0000 and OK,
# or a read no one can verify shown as the board's plain word).
OWN_LIBRARY = [("", "unverified (?): a board's own library cannot tell a read that failed", "0x0000?"),
               ("1", "256 unknown (?): the link failed: the status read before it failed", "?")]


@pytest.mark.parametrize("no_link,caption,shown", OWN_LIBRARY, ids=["link", "no link"])
def test_a_board_librarys_reads_are_shown_for_what_can_be_told_of_them(
        browser, server, tmp_path, shots, no_link, caption, shown):
    folder = make_folder(str(tmp_path))
    env = dict(os.environ, KOLTRA2_VENDOR_ZQLIB_NO_LINK=no_link)
    with serve(folder, "--zqlib", environment("KOLTRA2_VENDOR_ZQLIB"), env=env) as own:
        browser.get(own.url)
        try:
            until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "board",
                  "the page of a board's own library")
            until(browser, lambda: status_state(browser) == ("idle" if not no_link else "unknown"),
                  "the status")
            button(browser, "Read all 256").click()
            until(browser, lambda: caption in by_id(browser, "all-variables").text, "Read all")
            cells = browser.find_elements(By.CSS_SELECTOR, "#all-variables tbody td")
            assert len(cells) == 256 and {c.text for c in cells} == {shown}
            # The table scrolls within its panel: the page beside it does not.
            assert browser.execute_script(
                "const m = document.querySelector('main'); return m.scrollWidth <= m.clientWidth;")
            shoot(browser, shots, "own-library-" + ("no-link" if no_link else "link"))
        finally:
            browser.get(server.url)
            until(browser, lambda: by_id(browser, "board-kind").get_attribute("data-kind") == "simulated",
                  "the page back")


def test_edits_that_cannot_be_saved_are_downloaded_as_a_file_the_tool_converts(browser, server,
                                                                              tmp_path):
    open_motion(browser, "wave.txt")
    choose_node(browser, 9)
    retype(browser, 9, "time", "77")
    button(browser, "Download the edits").click()
    until(browser, lambda: by_id(browser, "editor-result").text.startswith("Downloaded the edits as wave.json"),
          "the download")
    path = os.path.join(DOWNLOADS, "wave.json")
    until(browser, lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"),
          "the file downloaded")
    converted = str(tmp_path / "wave.txt")
    run = subprocess.run([environment("KOLTRA2_TOOL"), "convert", path, "-o", converted],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run
    assert model_of(converted)["nodes"][9]["poseTime"] == 77
    button(browser, "Undo").click()
