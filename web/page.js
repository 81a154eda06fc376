// The page's script: a thin view over the session that the module holds (web/binding.cpp). Each
// control's event calls the session's command and then shows what the session holds; nothing
// here knows how the network works. Every text the windows show comes from the session, but for
// the controls' captions, which are the desktop's.
"use strict";

(function () {
const $ = (id) => document.getElementById(id);
let m = null;  // the session, once the module has started

// --- Showing what the session holds -----------------------------------------------------------

// A packed colour, blue * 65536 + green * 256 + red, as CSS.
function cssColour(c) {
    return "rgb(" + (c & 255) + "," + ((c >> 8) & 255) + "," + ((c >> 16) & 255) + ")";
}
const OnColour = 255;

const cells = [];
let shownColours = [];
function makeGrid() {
    const grid = $("grid");
    for (let k = 0; k < 156; ++k) {
        const cell = document.createElement("button");
        const row = Math.floor(k / 13), column = k % 13;
        cell.style.left = "calc(" + (360 + 240 * column) + " * var(--tw))";
        cell.style.top = "calc(" + (720 + 360 * row) + " * var(--tw))";
        cell.setAttribute("aria-label", "cell " + k + ", row " + (row + 1) + ", column " + (column + 1));
        cell.dataset.k = k;
        cell.addEventListener("click", () => command(() => m.clickCell(k)));
        grid.appendChild(cell);
        cells.push(cell);
        shownColours.push(-1);
    }
}

function setText(id, text) {
    const el = $(id);
    if ("value" in el && el.tagName !== "OUTPUT") {
        if (el.value !== text) el.value = text;
    } else if (el.textContent !== text) {
        el.textContent = text;
    }
}

function showGrid() {
    const colours = m.cells();
    for (let k = 0; k < 156; ++k) {
        const c = colours[k];
        if (shownColours[k] !== c) {
            shownColours[k] = c;
            cells[k].style.backgroundColor = cssColour(c);
            cells[k].setAttribute("aria-pressed", c === OnColour ? "true" : "false");
        }
    }
}

function showMain() {
    showGrid();
    const w = m.main();
    setText("Text2", w.count);
    const time = $("Text5");
    if (time.value !== w.time) {
        time.value = w.time;
        // A long time shows from its start ("0.800" of 0.8000001), not its end.
        if (document.activeElement === time) time.setSelectionRange(0, 0);
    }
}

function showSettings() {
    const d = m.settings();
    $("OptionDiscrete").checked = !d.continuous;
    $("OptionContinous").checked = d.continuous;
    $("OptionSequential").checked = !d.parallel;
    $("OptionParallel").checked = d.parallel;
    setText("TSText", d.text);
    $("TSText").disabled = !d.enabled;
    $("TSLabel").classList.toggle("disabled", !d.enabled);
    tsBar.set(d.bar, false);
    tsBar.enable(d.enabled);
}

// --- The inspector's readouts, patterns and plots -------------------------------------------

let shownPatterns = [];
let nearestShown = -1;
function showInspector() {
    const r = m.readouts();
    for (const id of ["dynamics", "time", "updates", "changedCells", "rest", "energy", "energyChange"]) {
        setText(id, r[id]);
    }
    const list = $("StoredPatterns");
    const stored = m.stored();
    const count = r.patterns.length;
    while (shownPatterns.length > count) {
        list.removeChild(list.lastChild);
        shownPatterns.pop();
    }
    for (let n = 0; n < count; ++n) {
        const signs = stored.subarray(n * 156, (n + 1) * 156);
        if (n >= shownPatterns.length) {
            const item = document.createElement("li");
            item.innerHTML = '<span class="number"></span><canvas width="13" height="12" role="img"></canvas>' +
                '<span class="readout"><output></output></span>';
            item.querySelector(".number").textContent = String(n + 1);
            item.querySelector("canvas").setAttribute("aria-label", "stored pattern " + (n + 1));
            item.querySelector("output").setAttribute("aria-label", "pattern " + (n + 1));
            list.appendChild(item);
            shownPatterns.push(null);
        }
        const item = list.children[n];
        const shown = shownPatterns[n];
        if (!shown || shown.some((v, k) => v !== signs[k])) {
            shownPatterns[n] = Int16Array.from(signs);
            drawPattern(item.querySelector("canvas"), signs);
        }
        const out = item.querySelector("output");
        if (out.textContent !== r.patterns[n]) out.textContent = r.patterns[n];
    }
    if (nearestShown !== r.nearest || list.children.length !== count) {
        Array.from(list.children).forEach((item, n) => item.classList.toggle("nearest", n === r.nearest));
        nearestShown = r.nearest;
    }
    $("NoPattern").hidden = count > 0;
    plotsDue();
}

function drawPattern(canvas, signs) {
    const g = canvas.getContext("2d");
    const image = g.createImageData(13, 12);
    for (let k = 0; k < 156; ++k) {
        const on = signs[k] > 0;
        image.data.set(on ? [255, 0, 0, 255] : [224, 224, 224, 255], 4 * k);
    }
    g.putImageData(image, 0, 0);
}

// The plots and the weights are drawn at most ten times a second, catching up at once.
let plotsTimer = 0, lastPlots = 0;
function plotsDue() {
    if (plotsTimer) return;
    const wait = Math.max(0, 100 - (performance.now() - lastPlots));
    plotsTimer = setTimeout(() => {
        plotsTimer = 0;
        lastPlots = performance.now();
        drawPlots();
    }, wait);
}

function niceStep(span, parts) {
    const raw = Math.max(span / parts, 1e-9);
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const f of [1, 2, 5]) if (f * power >= raw) return f * power;
    return 10 * power;
}

// A line plot of `series` (arrays of y, NaN for no point) against x.
function plot(canvas, x, series, yLow, yHigh, yTitle, bold) {
    const g = canvas.getContext("2d");
    const W = canvas.width, H = canvas.height, left = 64, right = 12, top = 10, bottom = 44;
    g.clearRect(0, 0, W, H);
    g.font = "14px " + getComputedStyle(document.body).fontFamily;
    const xHigh = Math.max(1, x.length ? x[x.length - 1] : 1);
    if (!(yHigh > yLow)) { yLow -= 1; yHigh += 1; }
    const X = (v) => left + (W - left - right) * v / xHigh;
    const Y = (v) => top + (H - top - bottom) * (yHigh - v) / (yHigh - yLow);
    g.strokeStyle = "#ccc"; g.fillStyle = "#222"; g.lineWidth = 1;
    const xs = niceStep(xHigh, 8), ys = niceStep(yHigh - yLow, 5);
    g.textAlign = "center";
    for (let v = 0; v <= xHigh + 1e-9; v += xs) {
        g.beginPath(); g.moveTo(X(v), top); g.lineTo(X(v), H - bottom); g.stroke();
        g.fillText(String(Math.round(v * 1000) / 1000), X(v), H - bottom + 16);
    }
    g.textAlign = "right";
    for (let v = Math.ceil(yLow / ys) * ys; v <= yHigh + 1e-9; v += ys) {
        g.beginPath(); g.moveTo(left, Y(v)); g.lineTo(W - right, Y(v)); g.stroke();
        g.fillText(String(Math.round(v * 1000) / 1000), left - 4, Y(v) + 5);
    }
    g.textAlign = "center";
    g.fillText("Updates since letter, noise or Reset", (left + W - right) / 2, H - 6);
    g.save(); g.translate(14, (top + H - bottom) / 2); g.rotate(-Math.PI / 2); g.fillText(yTitle, 0, 0); g.restore();
    const colours = ["#c00000", "#0050c0", "#008000", "#a05000", "#7000a0", "#008080", "#606000", "#c00080"];
    series.forEach((ys, s) => {
        g.strokeStyle = series.length === 1 ? "#1c3f7a" : colours[s % colours.length];
        g.lineWidth = s === bold ? 3.5 : 1.2;
        g.beginPath();
        let drawing = false;
        for (let n = 0; n < x.length; ++n) {
            if (Number.isNaN(ys[n])) { drawing = false; continue; }
            if (drawing) g.lineTo(X(x[n]), Y(ys[n])); else g.moveTo(X(x[n]), Y(ys[n]));
            drawing = true;
        }
        if (x.length === 1 && !Number.isNaN(ys[0])) g.arc(X(x[0]), Y(ys[0]), 2.5, 0, 2 * Math.PI);
        g.stroke();
    });
}

function drawPlots() {
    const t = m.trace();
    const x = Array.from(t.updates), energy = Array.from(t.energy);
    const all = Array.from(t.overlaps);
    const overlaps = [];
    for (let p = 0; p < t.patterns; ++p) overlaps.push(x.map((_, n) => all[n * t.patterns + p]));
    const low = Math.min(...energy, 0), high = Math.max(...energy, 0);
    plot($("EnergyPlot"), x, [energy], low, high, "energy E", -1);
    plot($("OverlapPlot"), x, overlaps, -1, 1, "overlap m", m.readouts().nearest);
    $("EnergyPlot").setAttribute("aria-label", "energy against Updates, " + x.length +
        " points, now " + $("energy").textContent);
    drawWeights();
}

function drawWeights() {
    const w = m.weights();
    const canvas = $("WeightMap");
    const g = canvas.getContext("2d");
    const image = g.createImageData(156, 156);
    for (let i = 0; i < 156 * 156; ++i) {
        const t = Math.max(-1, Math.min(1, w[i]));
        const c = Math.round(255 * (1 - Math.abs(t)));
        image.data.set(t >= 0 ? [255, c, c, 255] : [c, c, 255, 255], 4 * i);
    }
    g.putImageData(image, 0, 0);
}

// --- Commands ---------------------------------------------------------------------------------

// Runs a command of the session and shows its result; a message goes to the message box.
function command(run) {
    const message = run();
    showAll();
    if (typeof message === "string" && message !== "") return say(message);
    return Promise.resolve();
}

function showAll() {
    showMain();
    showInspector();
    showCommands();
}

// The program's message box: the text and OK, titled "Mnemora". Modal: what follows a message
// waits until it is dismissed.
const pendingMessages = [];
function say(text) {
    return new Promise((resolve) => {
        pendingMessages.push({ text, resolve });
        if (pendingMessages.length === 1) showNextMessage();
    });
}
function showNextMessage() {
    const box = $("MessageBox");
    if (!pendingMessages.length) return;
    $("messageText").textContent = pendingMessages[0].text;
    box.dataset.returnFocus = document.activeElement ? document.activeElement.id : "";
    box.showModal();
    $("MessageOK").focus();
}
function messageDismissed() {
    const box = $("MessageBox");
    const done = pendingMessages.shift();
    const back = $(box.dataset.returnFocus || "");
    if (back && !pendingMessages.length) back.focus();
    if (done) done.resolve();
    showNextMessage();
}

// --- The noise-level entry: the box and its scroll bar raise the session's handlers as the
// desktop's toolkit raises KeyPress and Change. Setting a control from the program raises its
// Change only when its text or value changes.

// A scroll bar of the classic kind as a spin button: Min at its top, so the up arrow and the Up
// key move towards Min.
function ClassicBar(el, min, max, onChange) {
    this.el = el; this.min = min; this.max = max; this.value = Math.min(min, max); this.enabled = true;
    const step = (towardsMin) => {
        if (!this.enabled) return;
        const d = (this.min > this.max ? 1 : -1) * (towardsMin ? 1 : -1);
        const v = this.value + d;
        if (v >= Math.min(min, max) && v <= Math.max(min, max)) this.set(v, true);
    };
    el.querySelector(".up").addEventListener("mousedown", (e) => { e.preventDefault(); el.focus(); step(true); });
    el.querySelector(".down").addEventListener("mousedown", (e) => { e.preventDefault(); el.focus(); step(false); });
    el.addEventListener("keydown", (e) => {
        if (e.key === "ArrowUp" || e.key === "PageUp") { step(true); e.preventDefault(); }
        else if (e.key === "ArrowDown" || e.key === "PageDown") { step(false); e.preventDefault(); }
    });
    this.onChange = onChange;
}
ClassicBar.prototype.set = function (v, raise) {
    if (v === this.value) return;
    this.value = v;
    this.el.setAttribute("aria-valuenow", String(v));
    if (raise) this.onChange(v);
};
ClassicBar.prototype.enable = function (on) {
    this.enabled = on;
    this.el.setAttribute("aria-disabled", on ? "false" : "true");
    this.el.tabIndex = on ? 0 : -1;
};

let noiseBar, tsBar;
const noiseView = {
    setBar: (v) => noiseBar.set(v, true),
    setBox: (text) => {
        const box = $("Text3");
        if (box.value !== text) { box.value = text; noiseBoxChanged(); }
    },
};
function noiseBoxChanged() {
    m.noiseBoxChanged($("Text3").value, noiseView.setBar, noiseView.setBox);
}
function noiseBarChanged(v) {
    m.noiseBarChanged(v, noiseView.setBar, noiseView.setBox);
}

// The character code that the classic KeyPress reports for a key, or -1 for a key that raises
// none (arrows, Delete, Home, End, Tab, function keys, modifiers alone).
function keyCode(e) {
    if (e.key === "Enter") return 13;
    if (e.key === "Backspace") return 8;
    if (e.key === "Escape") return 27;
    if (e.ctrlKey && /^[a-zA-Z]$/.test(e.key)) return e.key.toUpperCase().charCodeAt(0) - 64;
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) return e.key.charCodeAt(0);
    return -1;
}

function noiseKeyDown(e) {
    if (e.altKey) { e.preventDefault(); return; }
    const code = keyCode(e);
    if (code < 0) return;
    const what = m.noiseKey(code);
    if (what === 0) return;  // a digit or backspace goes in, or deletes
    e.preventDefault();
    if (what === 1) { pressApplyNoise(); return; }
    // Refused: the message first; then the character goes in if the box has room for it.
    const box = $("Text3");
    const start = box.selectionStart, end = box.selectionEnd;
    say(m.notANumber()).then(() => {
        m.noiseKeyRefused();
        box.focus();
        if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && box.value.length - (end - start) < 2) {
            box.value = box.value.slice(0, start) + e.key + box.value.slice(end);
            box.setSelectionRange(start + 1, start + 1);
            noiseBoxChanged();
        }
    });
}

// After a memory or a lesson line replaced the records: the noise entry shows the level again.
function resumeNoiseEntry() {
    m.resumeNoiseEntry();
    const w = m.main();
    noiseBar.set(w.noiseLevel, true);
    noiseView.setBox(w.noiseBox);
    setText("Text1", w.letter);
    showSettings();
}

// --- The main window's controls ----------------------------------------------------------------

function pressApplyLetter() {
    const box = $("Text1");
    const letter = box.value;
    return command(() => {
        const message = m.applyLetter(letter);
        setText("Text1", m.main().letter);
        return message;
    });
}
function pressApplyNoise() { return command(() => m.applyNoise()); }
function pressUpdate() { return command(() => m.update()); }

function openSettings() {
    const dialog = $("frmSettings");
    dialog.dataset.returnFocus = document.activeElement ? document.activeElement.id : "";
    showSettings();
    dialog.showModal();
    if (!dialog.dataset.shownBefore) {
        dialog.dataset.shownBefore = "1";
        $("OK").focus();
    }
}
function closeSettings() {
    const dialog = $("frmSettings");
    dialog.close();
    const back = $(dialog.dataset.returnFocus || "");
    if (back) back.focus();
    showAll();
}

// --- Step, Run to rest, lessons ----------------------------------------------------------------

let runTimer = 0, lessonTimer = 0, lessonLineBusy = false;
const busy = () => runTimer !== 0 || m.running() || lessonTimer !== 0;

// While a run or a lesson drives the main window, it and the settings dialog take no input.
function block(on) {
    $("frmMain").inert = on;
}

// Enables or disables a control only when that changes, so that nothing is restyled for nothing.
function enable(id, on) {
    const el = $(id);
    if (el.disabled === on) el.disabled = !on;
}

// The lesson as the session has it, read again after each of its commands only.
let lessonState = null;
function lessonChanged() {
    lessonState = m.lesson();
}

function showCommands() {
    const running = runTimer !== 0 || m.running();
    const playing = lessonTimer !== 0;
    enable("Step", !running && !playing);
    enable("RunToRest", !playing);
    setText("RunToRest", running ? "Stop" : "Run to rest");
    if (!lessonState) lessonChanged();
    const l = lessonState;
    enable("PlayScript", !playing && !running);
    enable("LessonList", !playing && !running);
    enable("PlayPause", !running && l.canPlay);
    setText("PlayPause", playing ? "Pause" : "Play");
    enable("StepLine", !running && !playing && l.canPlay);
    enable("StopScript", l.loaded && (playing || l.started));
    enable("SaveMemory", !running && !playing);
    enable("OpenMemory", !running && !playing);
    setText("scriptLine", l.text);
    setText("Caption", l.caption);
    setText("nextLine", l.next);
}

function step() {
    if (!busy()) pressUpdate();
}

function runToRest() {
    if (runTimer || m.running()) { stopRun(); return; }
    if (lessonTimer) return;
    m.startRun();
    block(true);
    beat();
    if (m.running()) runTimer = setInterval(beat, 1000 / pace("Pace", 1, 100));
    showCommands();
}
function beat() {
    const goesOn = m.runBeat();
    showAll();
    setText("run", m.runText());
    if (!goesOn) endRun();
}
function stopRun() {
    m.cancelRun();
    setText("run", m.runText());
    endRun();
}
function endRun() {
    clearInterval(runTimer);
    runTimer = 0;
    block(false);
    showCommands();
}

function pace(id, low, high) {
    const v = Math.round(Number($(id).value));
    const clamped = Number.isFinite(v) ? Math.min(high, Math.max(low, v)) : low;
    if (String(clamped) !== $(id).value) $(id).value = String(clamped);
    return clamped;
}

function loadLesson(name) {
    stopLesson();
    const problem = m.loadLesson(name);
    lessonChanged();
    $("Printed").textContent = "";
    showCommands();
    if (problem) say(problem);
}

// Plays one line as the desktop does: then both windows show the records, the prints are added
// below the caption and the messages are shown one after another.
async function playOne() {
    if (lessonLineBusy || !lessonState.canPlay) return;
    lessonLineBusy = true;
    m.playLine();
    lessonChanged();
    resumeNoiseEntry();
    showAll();
    const l = lessonState;
    const printed = $("Printed");
    const lines = printed.textContent === "" ? [] : printed.textContent.split("\n");
    lines.push(...l.prints);
    printed.textContent = lines.slice(-200).join("\n");
    printed.scrollTop = printed.scrollHeight;
    for (const message of l.messages) await say(message);
    lessonLineBusy = false;
}
function playLesson() {
    if (lessonTimer || busy() || !lessonState.canPlay) return;
    block(true);
    lessonTimer = setInterval(lessonTick, 1000 / pace("ScriptPace", 1, 20));
    showCommands();
}
async function lessonTick() {
    if (lessonLineBusy) return;
    if (!lessonState.canPlay) { pauseLesson(); return; }
    await playOne();
    if (!lessonState.canPlay) pauseLesson();
}
function pauseLesson() {
    if (!lessonTimer) return;
    clearInterval(lessonTimer);
    lessonTimer = 0;
    block(false);
    showCommands();
}
function stopLesson() {
    pauseLesson();
    m.rewindLesson();
    lessonChanged();
    showCommands();
}

// --- Memories: a download and a file picker, in the desktop's format --------------------------

function saveMemory() {
    const blob = new Blob([m.memoryText()], { type: "text/plain" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "lesson.memory";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function openMemory(file) {
    if (busy()) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = m.openMemory(bytes, file.name);
    if (problem) { say(problem); return; }
    resumeNoiseEntry();
    showAll();
}

async function playScriptFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    stopLesson();
    m.loadLessonText(bytes, file.name);
    lessonChanged();
    $("Printed").textContent = "";
    showCommands();
    playLesson();
}

// --- Wiring --------------------------------------------------------------------------------------

function wire() {
    makeGrid();
    $("Command1").addEventListener("click", () => command(() => m.learn()));
    $("Command2").addEventListener("click", () => command(() => m.reset()));
    $("Command3").addEventListener("click", pressUpdate);
    $("Command4").addEventListener("click", pressApplyLetter);
    $("Command5").addEventListener("click", pressApplyNoise);
    $("Command6").addEventListener("click", openSettings);
    $("Command7").addEventListener("click", () => command(() => m.clear()));
    $("Text1").addEventListener("keydown", (e) => {
        if (e.key === "Enter") { e.preventDefault(); pressApplyLetter(); }
    });
    $("Text3").addEventListener("keydown", noiseKeyDown);
    $("Text3").addEventListener("input", noiseBoxChanged);
    noiseBar = new ClassicBar($("VScroll1"), 99, 0, noiseBarChanged);

    tsBar = new ClassicBar($("TSVScroll"), 10, 1, (v) => { m.moveTimeStepBar(v); showSettings(); showInspector(); });
    tsBar.value = 1;
    $("OptionDiscrete").addEventListener("change", () => { m.clickMode(false); showSettings(); showInspector(); });
    $("OptionContinous").addEventListener("change", () => { m.clickMode(true); showSettings(); showInspector(); });
    $("OptionSequential").addEventListener("change", () => { m.clickTiming(false); showSettings(); showInspector(); });
    $("OptionParallel").addEventListener("change", () => { m.clickTiming(true); showSettings(); showInspector(); });
    $("OK").addEventListener("click", closeSettings);
    // The dialog has no way out but OK.
    $("frmSettings").addEventListener("cancel", (e) => e.preventDefault());
    $("MessageBox").addEventListener("close", messageDismissed);

    $("Step").addEventListener("click", step);
    $("RunToRest").addEventListener("click", runToRest);
    $("Pace").addEventListener("change", () => {
        const v = pace("Pace", 1, 100);
        if (runTimer) { clearInterval(runTimer); runTimer = setInterval(beat, 1000 / v); }
    });
    const list = $("LessonList");
    for (const name of m.lessonNames()) {
        const option = document.createElement("option");
        option.value = option.textContent = name;
        list.appendChild(option);
    }
    list.addEventListener("change", () => loadLesson(list.value));
    $("PlayScript").addEventListener("click", () => $("ScriptFile").click());
    $("ScriptFile").addEventListener("change", (e) => {
        if (e.target.files.length) playScriptFile(e.target.files[0]);
        e.target.value = "";
    });
    $("PlayPause").addEventListener("click", () => (lessonTimer ? pauseLesson() : playLesson()));
    $("StepLine").addEventListener("click", () => { if (!busy()) playOne(); });
    $("StopScript").addEventListener("click", stopLesson);
    $("ScriptPace").addEventListener("change", () => {
        const v = pace("ScriptPace", 1, 20);
        if (lessonTimer) { clearInterval(lessonTimer); lessonTimer = setInterval(lessonTick, 1000 / v); }
    });
    $("SaveMemory").addEventListener("click", saveMemory);
    $("OpenMemory").addEventListener("click", () => $("MemoryFile").click());
    $("MemoryFile").addEventListener("change", (e) => {
        if (e.target.files.length) openMemory(e.target.files[0]);
        e.target.value = "";
    });
    // Escape stops a run to rest and pauses a lesson, wherever the focus is.
    document.addEventListener("keydown", (e) => {
        if (e.key === "Escape" && (runTimer || lessonTimer)) { stopRun(); pauseLesson(); }
    }, true);
}

// The module built with WebAssembly SIMD where the browser has it (and "?plain" does not ask for
// the plain loops), the one with the plain loops elsewhere: the same bits from either.
const simdDetect = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
    0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
function moduleOptions() {
    const offered = window.MnemoraModules || window.MnemoraSite;
    const simd = Boolean(offered.simd) && WebAssembly.validate(simdDetect) &&
        !/[?&]plain(&|=|$)/.test(location.search);
    if (!simd && !offered.plain) {
        $("loading").textContent = "This browser has no WebAssembly SIMD, which this build of " +
            "Mnemora needs; a newer browser runs it.";
        return null;
    }
    $("kernels").textContent = simd ? "WebAssembly with SIMD, four lanes at a time"
        : "WebAssembly with the plain loops";
    if (window.MnemoraModules) {
        const text = atob(simd ? offered.simd : offered.plain);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return { wasmBinary: bytes };
    }
    return { locateFile: (path) => (path === "mnemora.wasm" && simd ? "mnemora-simd.wasm" : path) };
}

const options = moduleOptions();
if (options) createMnemora(options).then((module) => {
    m = new module.Mnemora();
    wire();
    loadLesson(m.lessonNames()[0] || "");
    showSettings();
    showAll();
    $("loading").hidden = true;
    $("desk").hidden = false;
    $("Command1").focus();
    document.documentElement.dataset.ready = "true";
});
})();
