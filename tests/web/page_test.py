#!/usr/bin/python3
"""The web page in a real browser: Debian's Chromium, headless, driven by chromedriver through
Debian's python3-selenium. The page is opened from disk (file://), as from a USB stick, and once
from a web server on the loopback address, as from a web host.

What the page shows is checked against the desktop's session as mnemora-lab reports it: the same
commands give the same cells, texts, messages, prints and saved memories, byte for byte.
Screenshots are kept in the artefact folder, with the timing of the page's Update.

    page_test.py --page build-web/web --lab build/src/lab/mnemora-lab --data data --out DIR
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

ARGS = None
OFF_COLOUR, ON_COLOUR = "rgb(224, 224, 224)", "rgb(255, 0, 0)"


def find_browser():
    """Chromium from PATH, or from MNEMORA_CHROMIUM and MNEMORA_CHROMEDRIVER."""
    browser = os.environ.get("MNEMORA_CHROMIUM") or shutil.which("chromium")
    driver = os.environ.get("MNEMORA_CHROMEDRIVER") or shutil.which("chromedriver")
    if not browser or not driver:
        sys.exit("page_test: chromium and chromedriver are needed; scripts/deps installs them "
                 "(Debian packages chromium, chromium-driver)")
    try:
        socket.getaddrinfo("localhost", None)
    except socket.gaierror:
        sys.exit("page_test: the name localhost does not resolve here (no localhost line in "
                 "/etc/hosts), so the browser's driver cannot be reached")
    return browser, driver


def lab_run(script, memory=None):
    """What mnemora-lab run prints for `script`, in the folder of the shipped letters."""
    command = [ARGS.lab, "run"] + (["--memory", memory] if memory else []) + ["-"]
    done = subprocess.run(command, input=script, capture_output=True, text=True, cwd=ARGS.data,
                          check=False)
    return done.stdout, done.stderr


class Page:
    """One browser with the page open, at a viewport of width x height."""

    def __init__(self, url, width=1280, height=720):
        browser, driver = find_browser()
        self.downloads = tempfile.mkdtemp(prefix="mnemora-downloads-")
        self.profile = tempfile.mkdtemp(prefix="mnemora-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + self.profile,
                     "--window-size=%d,%d" % (width, height)]:
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without it
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.resize(width, height)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.get(url)
        self.wait(lambda: self.js("return document.documentElement.dataset.ready") == "true",
                  "the page starts")

    def reload(self, url=None):
        """The page opened afresh (at `url`, or where it is): a fresh start, as mnemora-lab run
        has."""
        if url:
            self.driver.get(url)
        else:
            self.driver.refresh()
        self.wait(lambda: self.js("return document.documentElement.dataset.ready") == "true",
                  "the page starts again")

    def resize(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)
        shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def wait(self, condition, what, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.02)
        raise AssertionError("timed out waiting until " + what)

    def type_into(self, element_id, keys):
        box = self.el(element_id)
        box.click()
        box.send_keys(keys)

    def click(self, element_id):
        self.el(element_id).click()

    def value(self, element_id):
        return self.el(element_id).get_attribute("value")

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def grid(self):
        """The cells as mnemora-lab prints the grid: 1 for red, 0 for grey."""
        colours = self.js("return Array.from(document.querySelectorAll('#grid button'))"
                          ".map(c => getComputedStyle(c).backgroundColor)")
        assert set(colours) <= {ON_COLOUR, OFF_COLOUR}, set(colours)
        return [1 if c == ON_COLOUR else 0 for c in colours]

    def message_shown(self):
        return self.js("return document.getElementById('MessageBox').open")

    def dismiss_message(self):
        text = self.text("messageText")
        self.click("MessageOK")
        self.wait(lambda: not self.message_shown(), "the message box closes")
        return text

    def shoot(self, name):
        os.makedirs(ARGS.out, exist_ok=True)
        self.driver.save_screenshot(os.path.join(ARGS.out, name + ".png"))


def page_url():
    return "file://" + os.path.abspath(os.path.join(ARGS.page, "mnemora.html"))


class PageTest(unittest.TestCase):
    """One browser for all, the page opened afresh for each test."""

    @classmethod
    def setUpClass(cls):
        cls.page = Page(page_url())

    @classmethod
    def tearDownClass(cls):
        cls.page.close()

    def setUp(self):
        self.page.resize(1280, 720)
        self.page.reload(page_url())

    def typical_round(self):
        p = self.page
        p.type_into("Text1", "A" + Keys.ENTER)
        p.click("Command1")
        p.type_into("Text3", "20" + Keys.ENTER)
        p.click("Command3")

    def test_a_typical_round_shows_the_desktops_cells_and_texts(self):
        p = self.page
        self.assertEqual(p.text("kernels"), "WebAssembly with SIMD, four lanes at a time")
        p.shoot("start")
        self.check_typical_round()

    def test_the_plain_loops_give_the_same_cells_texts_and_memory(self):
        """The module a browser without WebAssembly SIMD runs."""
        p = self.page
        p.reload(page_url() + "?plain")
        self.assertEqual(p.text("kernels"), "WebAssembly with the plain loops")
        self.check_typical_round()

    def check_typical_round(self):
        p = self.page
        self.typical_round()
        out, _ = lab_run("letter A\nlearn\nnoise 20\nupdate\nprint grid\nprint count\n"
                         "print time\nprint timestep\n")
        prints = [json.loads(line)["value"] for line in out.splitlines()]
        self.assertEqual(p.grid(), prints[0])
        self.assertEqual(p.value("Text2"), prints[1])
        self.assertEqual(p.value("Text5"), prints[2])
        self.assertEqual(p.value("Text1"), "")
        self.assertEqual(p.value("Text3"), "20")
        self.assertEqual(p.js("return document.getElementById('VScroll1')"
                              ".getAttribute('aria-valuenow')"), "20")
        self.assertEqual(p.text("dynamics"), "discrete, sequential, time step %s" % prints[3])
        self.assertEqual(p.text("updates"), "1")
        self.assertEqual(p.js("return document.querySelectorAll('#StoredPatterns li').length"), 1)
        self.assertIn("nearest", p.text("StoredPatterns"))
        if "?plain" not in p.driver.current_url:
            p.shoot("typical-round")

        # The memory saved in the page is the file the desktop writes after the same commands.
        saved = os.path.join(p.downloads, "lesson.memory")
        if os.path.exists(saved):
            os.remove(saved)
        p.click("SaveMemory")
        p.wait(lambda: os.path.exists(saved), "the memory is downloaded")
        with tempfile.TemporaryDirectory() as folder:
            lab_file = os.path.join(folder, "lab.memory")
            lab_run("letter A\nlearn\nnoise 20\nupdate\nsave %s\n" % lab_file)
            with open(saved, "rb") as page_memory, open(lab_file, "rb") as lab_memory:
                self.assertEqual(page_memory.read(), lab_memory.read())

    def test_bad_input_gives_the_desktops_message(self):
        p = self.page
        p.type_into("Text1", "1" + Keys.ENTER)
        self.assertTrue(p.message_shown())
        _, err = lab_run("letter 1\n")
        self.assertEqual("message: " + p.dismiss_message() + "\n", err)

        # A letter in the noise box: "not a number", and once it is dismissed the box shows the
        # last accepted level again.
        p.type_into("Text3", "5")
        p.el("Text3").send_keys("x")
        p.wait(p.message_shown, "the message box shows")
        self.assertEqual(p.text("messageCaption"), "Mnemora")
        self.assertEqual(p.dismiss_message(), "not a number")
        p.wait(lambda: p.value("Text3") == "5", "the box shows 5 again")
        p.shoot("noise-box-restored")

        # A damaged memory is refused with the desktop's message, naming the file.
        with tempfile.TemporaryDirectory() as folder:
            damaged = os.path.join(folder, "damaged.memory")
            with open(damaged, "w", encoding="ascii") as f:
                f.write("mnemora memory 1\nrule hebb\npatterns 300\n")
            _, err = lab_run("", memory=damaged)
            p.el("MemoryFile").send_keys(damaged)
            p.wait(p.message_shown, "the message box shows")
            shown = p.dismiss_message()
            self.assertTrue(err.endswith(shown + "\n"), (err, shown))
            self.assertTrue(shown.startswith("damaged.memory: line 3: "), shown)

    def test_a_memory_opened_in_the_page_goes_on_as_in_the_desktop(self):
        p = self.page
        script = ("letter B\nlearn\nletter C\nlearn\nletter B\nnoise 30\nmode continuous\n"
                  "timing parallel\ntimestep 0.4\nupdate 3\n")
        with tempfile.TemporaryDirectory() as folder:
            memory = os.path.join(folder, "b.memory")
            lab_run(script + "save %s\n" % memory)
            p.el("MemoryFile").send_keys(memory)
            p.wait(lambda: p.value("Text2") == "2", "the memory is open")
            out, _ = lab_run("print time\nupdate\nprint grid\nprint time\n", memory=memory)
        prints = [json.loads(line)["value"] for line in out.splitlines()]
        self.assertEqual(p.value("Text5"), prints[0])
        self.assertEqual(p.value("Text3"), "30")
        p.click("Command3")
        self.assertEqual(p.grid(), prints[1])
        self.assertEqual(p.value("Text5"), prints[2])
        p.click("Command6")
        self.assertTrue(p.el("OptionContinous").is_selected())
        self.assertTrue(p.el("OptionParallel").is_selected())
        self.assertEqual(p.value("TSText"), "0.4")
        p.shoot("settings")
        p.click("OK")

    def test_each_shipped_lesson_prints_what_the_lab_prints(self):
        p = self.page
        lessons = sorted(os.listdir(os.path.join(ARGS.data, "lessons")))
        shown = p.js("return Array.from(document.getElementById('LessonList').options)"
                     ".map(o => o.value)")
        self.assertEqual(shown, lessons)
        for name in lessons:
            with self.subTest(lesson=name):
                p.reload()
                p.js("const l = document.getElementById('LessonList'); l.value = arguments[0];"
                     "l.dispatchEvent(new Event('change'));"
                     "document.getElementById('ScriptPace').value = '20';", name)
                p.click("PlayPause")
                messages = []
                end = time.monotonic() + 60
                while time.monotonic() < end:
                    if p.message_shown():
                        messages.append("message: " + p.dismiss_message() + "\n")
                    if p.text("nextLine") == "every line of %s has played" % name:
                        break
                    time.sleep(0.05)
                if name == lessons[0]:
                    p.shoot("lesson")
                with open(os.path.join(ARGS.data, "lessons", name), encoding="utf-8") as f:
                    out, err = lab_run(f.read())
                self.assertEqual(p.text("nextLine"), "every line of %s has played" % name)
                self.assertEqual(p.text("Printed") + "\n", out)
                self.assertEqual("".join(messages), err)

    def test_step_and_run_to_rest_press_the_update_button(self):
        p = self.page
        p.type_into("Text1", "A" + Keys.ENTER)
        p.click("Command1")
        p.type_into("Text3", "30" + Keys.ENTER)
        p.click("Step")
        self.assertEqual(p.text("updates"), "1")
        p.click("Command5")  # noise once more, from where the Update left the grid
        p.click("RunToRest")
        p.wait(lambda: not p.text("run").startswith("running"), "the run ends", 60)
        out, _ = lab_run("letter A\nlearn\nnoise 30\nupdate\nnoise 30\nsettle\n"
                         "print grid\nprint time\nprint rest\n")
        prints = [json.loads(line)["value"] for line in out.splitlines()]
        self.assertEqual(p.grid(), prints[0])
        self.assertEqual(p.value("Text5"), prints[1])
        updates = p.text("updates")
        self.assertEqual(p.text("run"), "%s after %s Update%s" % (
            prints[2], updates, "" if updates == "1" else "s"))
        self.assertEqual(p.text("RunToRest"), "Run to rest")
        self.assertFalse(p.js("return document.getElementById('frmMain').inert"))

    def test_keyboard_and_screen_reader_access(self):
        p = self.page
        focused = lambda: p.js("return document.activeElement.id || "
                               "document.activeElement.getAttribute('aria-label')")
        self.assertEqual(focused(), "Command1")  # the window opens with the focus on "learn"
        order = ["Text1", "Command2", "Text2", "cell 0, row 1, column 1"]
        for expected in order:
            p.driver.switch_to.active_element.send_keys(Keys.TAB)
            self.assertEqual(focused(), expected)
        outline = p.js("return getComputedStyle(document.activeElement).outlineStyle")
        self.assertNotEqual(outline, "none")  # a visible focus mark
        p.driver.switch_to.active_element.send_keys(Keys.SPACE)  # the cell turns red
        self.assertEqual(p.grid()[0], 1)
        self.assertEqual(p.js("return document.activeElement.getAttribute('aria-pressed')"),
                         "true")
        for name in ["Text1", "Text2", "Text3", "Text4", "Text5", "VScroll1"]:
            self.assertEqual(p.el(name).get_attribute("aria-label"), name)
        # The noise scroll bar: its up key raises the level, as the arrow at its top does.
        p.el("VScroll1").send_keys(Keys.ARROW_UP)
        self.assertEqual(p.value("Text3"), "1")
        # The settings dialog: OK holds the focus; Escape does not close it; the time step.
        p.click("Command6")
        self.assertEqual(focused(), "OK")
        p.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.assertTrue(p.js("return document.getElementById('frmSettings').open"))
        p.click("OptionContinous")
        self.assertEqual(p.value("TSText"), "0.1")
        p.el("TSVScroll").send_keys(Keys.ARROW_UP)
        self.assertEqual(p.value("TSText"), "0.2")
        self.assertEqual(p.text("dynamics"), "continuous, sequential, time step 0.2")
        p.click("OK")
        self.assertFalse(p.js("return document.getElementById('frmSettings').open"))
        self.assertEqual(focused(), "Command6")

    def test_layouts_for_a_projector_and_a_phone_held_sideways(self):
        p = self.page
        self.typical_round()
        for width, height, name in [(1280, 720, "projector-1280x720"),
                                    (844, 390, "phone-sideways-844x390")]:
            p.resize(width, height)
            time.sleep(0.2)
            # The whole main window is on the screen, its text no smaller than 14 pixels.
            box = p.js("const r = document.getElementById('frmMain').getBoundingClientRect();"
                       "return [r.right, r.bottom]")
            self.assertLessEqual(box[0], width, name)
            self.assertLessEqual(box[1], height, name)
            size = p.js("return parseFloat(getComputedStyle("
                        "document.getElementById('Command3')).fontSize)")
            self.assertGreaterEqual(size, 14, name)
            p.shoot(name)

    def test_the_speed_of_an_update(self):
        """Not a check: the time of an Update in the page, written to the artefacts."""
        p = self.page
        figures = {}
        for setting, clicks in [("discrete, sequential, 26 letters stored", []),
                                ("continuous, parallel, 26 letters stored",
                                 ["OptionContinous", "OptionParallel"])]:
            p.reload()
            # The letters stored through the buttons' clicks, quicker than typing each.
            p.js("""
                const $ = (id) => document.getElementById(id);
                for (const letter of "ABCDEFGHIJKLMNOPQRSTUVWXYZ") {
                    $("Text1").value = letter;
                    $("Command4").click();
                    $("Command1").click();
                }""")
            if clicks:
                p.click("Command6")
                for c in clicks:
                    p.click(c)
                p.click("OK")
            p.type_into("Text1", "A" + Keys.ENTER)
            p.type_into("Text3", "25" + Keys.ENTER)
            self.assertEqual(p.value("Text2"), "26")
            # Each Update as the button's click, with the style and layout of the repaint forced.
            times = p.js("""
                const update = document.getElementById('Command3'), times = [];
                for (let n = 0; n < 300; ++n) {
                    const start = performance.now();
                    update.click();
                    document.body.getBoundingClientRect();
                    times.push(performance.now() - start);
                }
                return times;""")
            figures[setting] = {"median ms": round(statistics.median(times), 3),
                                "90th percentile ms": round(sorted(times)[269], 3)}
        os.makedirs(ARGS.out, exist_ok=True)
        with open(os.path.join(ARGS.out, "update-timing.json"), "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=2)
        print("page_test: an Update in the page:", json.dumps(figures))


class SiteTest(unittest.TestCase):
    """The page with its module beside it, from a web server on the loopback address."""

    def test_the_served_page_works(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler,
                                    directory=os.path.join(ARGS.page, "site"))
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            page = Page("http://127.0.0.1:%d/index.html" % server.server_address[1])
            try:
                page.type_into("Text1", "H" + Keys.ENTER)
                out, _ = lab_run("letter H\nprint grid\n")
                self.assertEqual(page.grid(), json.loads(out)["value"])
            finally:
                page.close()
        finally:
            server.shutdown()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the folder of mnemora.html and site/")
    parser.add_argument("--lab", required=True, help="mnemora-lab")
    parser.add_argument("--data", required=True, help="the folder of pattern2 and lessons/")
    parser.add_argument("--out", required=True, help="where screenshots and timings go")
    ARGS, rest = parser.parse_known_args()
    for name in ("page", "lab", "data", "out"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if not os.path.exists(os.path.join(ARGS.page, "mnemora.html")):
        sys.exit("page_test: no mnemora.html in %s; build the page first "
                 "(cmake --preset web && cmake --build --preset web)" % ARGS.page)
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    except WebDriverException as e:
        sys.exit("page_test: the browser failed: %s" % e)


if __name__ == "__main__":
    main()
