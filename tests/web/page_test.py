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

    def printed_json(self):
        """The lab's JSON lines of the prints shown, one a line, as mnemora-lab run prints
        them."""
        return self.js("return Array.from(document.querySelectorAll('#Printed li'))"
                       ".map(li => li.dataset.json + '\\n').join('')")

    def choose_lesson(self, name):
        """The lesson `name` chosen in the list, as by the keyboard or the mouse; Play at its
        fastest."""
        self.js("const l = document.getElementById('LessonList'); l.value = arguments[0];"
                "l.dispatchEvent(new Event('change'));"
                "const p = document.getElementById('ScriptPace'); p.value = '20';"
                "p.dispatchEvent(new Event('change'));", name)

    def question_shown(self):
        return self.js("return document.getElementById('CleanStartQuestion').open")

    def play_to_end(self, name, seconds=60):
        """Waits until every line of script `name` has played, dismissing its messages on the
        way; returns them, as mnemora-lab run writes them to stderr."""
        messages = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.message_shown():
                messages.append("message: " + self.dismiss_message() + "\n")
            if self.text("nextLine") == "every line of %s has played" % name:
                return "".join(messages)
            time.sleep(0.05)
        raise AssertionError("timed out waiting until every line of %s has played" % name)

    def play_script(self, folder, name, script):
        """A script of the user's own, `name` in `folder`, chosen with "Play script…"; it
        plays at once, at the fastest pace."""
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        self.js("const p = document.getElementById('ScriptPace'); p.value = '20';"
                "p.dispatchEvent(new Event('change'));")
        self.el("ScriptFile").send_keys(path)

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
        # After the list's prompt, each lesson under its headline: the comment of its first line.
        shown = p.js("return Array.from(document.getElementById('LessonList').options)"
                     ".map(o => [o.value, o.textContent])")
        self.assertEqual(shown[0], ["", "Choose a lesson…"])
        self.assertEqual([value for value, _ in shown[1:]], lessons)
        for name in lessons:
            with self.subTest(lesson=name):
                p.reload()
                p.choose_lesson(name)
                with open(os.path.join(ARGS.data, "lessons", name), encoding="utf-8") as f:
                    script = f.read()
                headline = script.splitlines()[0].lstrip("# ")
                self.assertEqual(dict(shown)[name], headline)
                # Chosen, it is loaded, ready for Play; nothing has played yet.
                self.assertEqual(p.text("Headline"), headline)
                self.assertEqual(p.text("scriptLine"),
                                 "%s: %d lines" % (name, len(script.splitlines())))
                self.assertEqual(p.text("nextLine"), "next: line 1")  # the headline's line
                self.assertEqual(p.value("Text2"), "")
                p.click("PlayPause")
                self.assertFalse(p.question_shown())  # nothing to lose on a fresh page
                messages = p.play_to_end(name)
                if name == lessons[0]:
                    p.shoot("lesson")
                out, err = lab_run(script)
                self.assertEqual(p.printed_json(), out)
                self.assertEqual(messages, err)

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
        # The run's text stays until a letter, noise or Reset begins another count of Updates.
        p.click("Command3")
        self.assertNotEqual(p.text("run"), "")
        for command in ["Command5", "Command2"]:  # apply noise, Reset
            p.click("RunToRest")
            p.wait(lambda: not p.text("run").startswith("running"), "the run ends", 60)
            p.click(command)
            self.assertEqual(p.text("run"), "", command)
        p.click("RunToRest")
        p.wait(lambda: not p.text("run").startswith("running"), "the run ends", 60)
        p.type_into("Text1", "B" + Keys.ENTER)
        self.assertEqual(p.text("run"), "")

    def test_a_lesson_starts_clean_and_asks_first_when_that_would_lose_something(self):
        p = self.page
        name = "recall.txt"
        with open(os.path.join(ARGS.data, "lessons", name), encoding="utf-8") as f:
            script = f.read()
        headline = script.splitlines()[0].lstrip("# ")
        red = sum(json.loads(lab_run("letter A\nprint grid\n")[0])["value"])
        question = ("\u201c%s\u201d starts from Mnemora as it opens, so that it shows what it "
                    "says. Starting afresh loses 1 stored pattern (A) and %d red cells on the "
                    "grid.\n\n\u201cPlay from here\u201d plays it on what the windows hold "
                    "instead." % (headline, red))
        clean = lab_run(script)
        with tempfile.TemporaryDirectory() as folder:
            memory = os.path.join(folder, "a.memory")
            lab_run("letter A\nlearn\nsave %s\n" % memory)
            with open(memory, "rb") as f:
                memory_of_the_lab = f.read()
            from_here = lab_run(script, memory=memory)
        self.assertNotEqual(clean[0], from_here[0])
        saved = os.path.join(p.downloads, "lesson.memory")
        # What is pressed, what is answered, and what the lesson then prints (None: nothing).
        cases = [("PlayPause", "QuestionCancel", None),
                 ("PlayPause", Keys.ESCAPE, None),
                 ("PlayPause", "StartAfresh", clean),
                 ("PlayPause", Keys.ENTER, clean),  # Start afresh holds the focus
                 ("PlayPause", "QuestionFromHere", from_here),
                 ("PlayPause", "SaveFirst", clean),
                 ("StepLine", "StartAfresh", None),
                 ("PlayFromHere", None, from_here)]
        for press, answer, expected in cases:
            with self.subTest(press=press, answer=answer):
                p.reload()
                p.type_into("Text1", "A" + Keys.ENTER)
                p.click("Command1")
                p.choose_lesson(name)
                if os.path.exists(saved):
                    os.remove(saved)
                p.click(press)
                if answer is None:
                    self.assertFalse(p.question_shown())
                else:
                    self.assertTrue(p.question_shown())
                    self.assertEqual(p.text("questionText"), question)
                    # It asks without holding the page: the main window still takes input.
                    self.assertFalse(p.js("return document.getElementById('CleanStartQuestion')"
                                          ".matches(':modal')"))
                    self.assertFalse(p.js("return document.getElementById('frmMain').inert"))
                    self.assertEqual(p.js("return document.activeElement.id"), "StartAfresh")
                    self.assertFalse(p.el("PlayPause").is_enabled())
                    self.assertFalse(p.el("PlayFromHere").is_enabled())
                    if press == "PlayPause" and answer == "QuestionCancel":
                        p.shoot("clean-start-question")
                    if answer not in (Keys.ESCAPE, Keys.ENTER):
                        p.click(answer)
                    else:
                        p.driver.switch_to.active_element.send_keys(answer)
                    self.assertFalse(p.question_shown())
                if press == "StepLine":
                    # Started afresh, and the one line played.
                    p.wait(lambda: p.text("scriptLine") == "line 1: ", "a line plays")
                    self.assertEqual(p.value("Text2"), "")
                    self.assertEqual(p.text("nextLine"), "next: line 2: letter A")
                    continue
                if expected is None:
                    # Nothing played and nothing lost; Play is offered again.
                    self.assertEqual(p.value("Text2"), "1")
                    self.assertEqual(p.text("nextLine"), "next: line 1")
                    self.assertTrue(p.el("PlayPause").is_enabled())
                    self.assertEqual(p.js("return document.activeElement.id"), press)
                    continue
                messages = p.play_to_end(name)
                self.assertEqual(p.printed_json(), expected[0])
                self.assertEqual(messages, expected[1])
                if answer == "SaveFirst":
                    p.wait(lambda: os.path.exists(saved), "the memory is downloaded")
                    with open(saved, "rb") as f:
                        self.assertEqual(f.read(), memory_of_the_lab)

    def test_prints_read_as_prose_with_their_pictures(self):
        p = self.page
        script = ("letter A\nlearn\nprint grid\nprint count\nprint energy\nprint overlaps\n"
                  "print weights\nprint rest\nprint time\n")
        out, _ = lab_run(script)
        values = [json.loads(line)["value"] for line in out.splitlines()]
        grid, weights = values[0], values[4]
        low = min(min(row) for row in weights)
        high = max(max(row) for row in weights)
        number = lambda v: ("%.3f" % v).replace("-", "\u2212")
        with tempfile.TemporaryDirectory() as folder:
            p.play_script(folder, "prose.txt", script)
            p.play_to_end("prose.txt")
        # The lab's lines stay with the prints, byte for byte.
        self.assertEqual(p.printed_json(), out)
        shown = p.js("""
            return Array.from(document.querySelectorAll('#Printed li')).map((li) => {
                const canvas = li.querySelector('canvas');
                const item = {prose: li.querySelector('.prose').textContent};
                if (canvas) {
                    const g = canvas.getContext('2d');
                    const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
                    const pixels = [];
                    for (let k = 0; k < d.length; k += 4) pixels.push([d[k], d[k + 1], d[k + 2]]);
                    Object.assign(item, {width: canvas.width, height: canvas.height, pixels,
                                         role: canvas.getAttribute('role'),
                                         label: canvas.getAttribute('aria-label')});
                }
                return item;
            });""")
        self.assertEqual([item["prose"] for item in shown], [
            "Grid: the letter A, %d of 156 cells red" % sum(grid),
            "Stored patterns: 1",
            "Energy: \u221212,168",  # -156 * 156 / 2: the grid shows the one pattern stored
            "Overlap with A: m = 1.000 (0 cells differ)",
            "Weights: from %s to %s (156 \u00d7 156)" % (number(low), number(high)),
            "Where it stands: fixed point",
            "Time: 0"])
        # The grid and the weights come with their pictures, the other prints without.
        self.assertEqual([("width" in item) for item in shown],
                         [True, False, False, False, True, False, False])
        picture = shown[0]
        self.assertEqual((picture["width"], picture["height"]), (13, 12))
        self.assertEqual((picture["role"], picture["label"]), ("img", shown[0]["prose"]))
        self.assertEqual(picture["pixels"],
                         [[255, 0, 0] if on else [224, 224, 224] for on in grid])
        picture = shown[4]
        self.assertEqual((picture["width"], picture["height"]), (156, 156))
        signs = [(r > b) - (r < b) for r, _, b in picture["pixels"]]
        self.assertEqual(signs, [(w > 0) - (w < 0) for row in weights for w in row])
        p.shoot("prose-prints")

    def legend(self):
        return self.page.js("return Array.from(document.querySelectorAll('#OverlapLegend li'))"
                            ".map(li => [li.textContent, li.dataset.colour, li.dataset.mark])")

    def test_the_overlap_plot_names_its_patterns_in_colours_and_marks(self):
        p = self.page
        palette = ["#cc6677", "#332288", "#ddcc77", "#117733", "#88ccee", "#882255", "#44aa99",
                   "#999933", "#aa4499"]  # Paul Tol's muted colours, as the desktop's
        store = lambda letters: p.js("""
            const $ = (id) => document.getElementById(id);
            for (const letter of arguments[0]) {
                $("Text1").value = letter;
                $("Command4").click();
                $("Command1").click();
            }""", letters)
        # A, B, a pattern drawn by hand, and A again.
        store("AB")
        p.click("Command7")  # Clear
        p.js("document.querySelectorAll('#grid button')[0].click()")
        p.click("Command1")
        store("A")
        names = ["A", "B", "pattern 3", "A (2)"]
        p.wait(lambda: len(self.legend()) == 4, "the legend shows four patterns")
        self.assertEqual(self.legend(),
                         [[n, c, "circle"] for n, c in zip(names, palette)])
        self.assertEqual(p.js("return Array.from(document.querySelectorAll("
                              "'#StoredPatterns .name')).map(e => e.textContent)"), names)
        self.assertEqual(p.text("overlapTitle"), "Overlap m with each stored pattern")
        p.shoot("legend")
        # From the tenth, the colours come again with the next mark.
        store("CDEFGH")
        p.wait(lambda: len(self.legend()) == 10, "the legend shows ten patterns")
        self.assertEqual(self.legend()[8:], [["G", palette[8], "circle"],
                                             ["H", palette[0], "square"]])
        # Beyond 26, the eight nearest the state, in the order learned, coloured by their place.
        store("IJKLMNOPQRSTUVWXY")
        p.wait(lambda: len(self.legend()) == 8, "the legend shows eight patterns")
        self.assertEqual(p.text("overlapTitle"),
                         "Overlap m with the 8 of 27 stored patterns nearest the state")
        legend = self.legend()
        self.assertEqual([c for _, c, _ in legend], palette[:8])
        self.assertIn("Y", [n for n, _, _ in legend])  # the grid shows Y
        drawn = json.loads(p.el("OverlapPlot").get_attribute("data-drawn"))
        self.assertEqual(len(drawn), 8)

    def drawn(self, plot):
        """What `plot` drew, each series' marks and lines as [Update, value] pairs."""
        return json.loads(self.page.el(plot).get_attribute("data-drawn") or "[]")

    def updates_drawn(self, plot):
        """The Updates of the marks of the first series of `plot`."""
        series = self.drawn(plot)
        return [x for x, _ in series[0]["marks"]] if series else []

    def test_every_update_is_a_point_and_only_successive_ones_are_joined(self):
        p = self.page
        with tempfile.TemporaryDirectory() as folder:
            p.play_script(folder, "settle.txt", "letter A\nlearn\nnoise 30\nupdate 3\n")
            p.play_to_end("settle.txt")
        # The three Updates of one line are three points, joined to the start by one line.
        p.wait(lambda: self.updates_drawn("EnergyPlot") == [0, 1, 2, 3], "four points are drawn")
        for plot in ["EnergyPlot", "OverlapPlot"]:
            series = self.drawn(plot)[0]
            self.assertEqual([x for x, _ in series["marks"]], [0, 1, 2, 3], plot)
            self.assertEqual(len(series["lines"]), 1, plot)
            self.assertEqual(series["lines"][0], series["marks"], plot)
        # Past the most points the history holds, every other point goes: those left are
        # marks, never joined, and the Updates after them are joined again.
        p.js("for (let n = 0; n < 300; ++n) document.getElementById('Command3').click();")
        p.wait(lambda: self.updates_drawn("EnergyPlot")[-1:] == [303], "Update 303 is drawn")
        for plot in ["EnergyPlot", "OverlapPlot"]:
            series = self.drawn(plot)[0]
            xs = [x for x, _ in series["marks"]]
            self.assertEqual(xs[0], 0, plot)
            self.assertEqual(xs, sorted(set(xs)), plot)
            gaps = {b - a for a, b in zip(xs, xs[1:])}
            self.assertEqual(gaps, {1, 2}, plot)
            joined = {(line[k][0], line[k + 1][0]) for line in series["lines"]
                      for k in range(len(line) - 1)}
            for line in series["lines"]:
                for point in line:
                    self.assertIn(point, series["marks"], plot)
            # Exactly the neighbours one Update apart are joined.
            self.assertEqual(joined, {(a, b) for a, b in zip(xs, xs[1:]) if b - a == 1}, plot)
        p.shoot("runs-joined")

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
