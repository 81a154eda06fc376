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
    // The last run's text, until a letter, noise, Reset or a clean start begins another count.
    setText("run", m.runText());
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
            item.innerHTML = '<span class="name"></span><canvas width="13" height="12" role="img"></canvas>' +
                '<span class="readout"><output></output></span>';
            list.appendChild(item);
            shownPatterns.push({ signs: null, name: null });
        }
        const item = list.children[n];
        const shown = shownPatterns[n];
        if (!shown.signs || shown.signs.some((v, k) => v !== signs[k])) {
            shown.signs = Int16Array.from(signs);
            drawPattern(item.querySelector("canvas"), signs);
        }
        const name = r.patternNames[n];
        if (shown.name !== name) {
            // A screen reader reads the picture and the readout by the pattern's name.
            shown.name = name;
            item.querySelector(".name").textContent = name;
            item.querySelector("canvas").setAttribute("aria-label", "stored pattern " + name);
            item.querySelector("output").setAttribute("aria-label", name);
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

// A value from -1 to 1 as the weights are drawn: blue at -1, white at 0, red at +1; beyond, as
// -1 or 1.
function signedColour(v) {
    const t = Math.max(-1, Math.min(1, v));
    const c = Math.round(255 * (1 - Math.abs(t)));
    return t >= 0 ? [255, c, c, 255] : [c, c, 255, 255];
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

// The step of 1, 2 or 5 times a power of ten, at least `least`, that cuts `span` into at most
// `parts` parts.
function niceStep(span, parts, least) {
    const raw = Math.max(span / parts, least);
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const f of [1, 2, 5]) if (f * power >= raw) return f * power;
    return 10 * power;
}

// Each stored pattern's colour and mark, as the desktop's inspector draws them: Paul Tol's
// "muted" qualitative scheme of nine colours, which stay apart for most eyes and on a
// projector, with three marks, so that 27 stay apart.
const Palette = ["#cc6677", "#332288", "#ddcc77", "#117733", "#88ccee", "#882255", "#44aa99",
    "#999933", "#aa4499"];
const Marks = ["circle", "square", "triangle"];
const EnergyColour = "#0072b2";
function patternStyle(slot) {
    return { colour: Palette[slot % Palette.length], mark: Marks[Math.floor(slot / Palette.length) % Marks.length] };
}
// A colour darker by half, for the border of a mark.
function darker(colour) {
    const n = parseInt(colour.slice(1), 16);
    const part = (shift) => Math.round(((n >> shift) & 255) / 1.5);
    return "rgb(" + part(16) + "," + part(8) + "," + part(0) + ")";
}
function drawMark(g, mark, x, y, size) {
    const h = size / 2;
    g.beginPath();
    if (mark === "square") g.rect(x - h, y - h, size, size);
    else if (mark === "triangle") { g.moveTo(x, y - h); g.lineTo(x + h, y + h); g.lineTo(x - h, y + h); g.closePath(); }
    else g.arc(x, y, h, 0, 2 * Math.PI);
    g.fill();
    g.stroke();
}

// The x axis of both plots: from the first point's Update, ticks every 1, 2 or 5 times a power
// of ten (at least 2), at least five steps, with a quarter step beyond either end so that the
// marks there are whole.
function updateAxis(x) {
    const first = x.length ? x[0] : 0;
    const span = x.length ? x[x.length - 1] - first : 0;
    const step = niceStep(span, 5, 2);
    const last = first + step * Math.max(5, Math.ceil(span / step));
    return { low: first - step / 4, high: last + step / 4, step, anchor: first };
}
function energyAxis(energy) {
    if (!energy.length) return { low: -1, high: 1, step: 1, anchor: -1 };
    const low = Math.min(...energy), high = Math.max(...energy);
    const step = niceStep(high - low, 4, 1);
    let bottom = Math.floor(low / step) * step, top = Math.ceil(high / step) * step;
    if (top - bottom < 2 * step) { bottom -= step; top += step; }
    return { low: bottom, high: top, step, anchor: bottom };
}

// A plot against the Updates: every point a mark, and each stretch of points of successive
// Updates (runs: [first, count] pairs) a line, never a line across Updates the history does
// not hold. `series`: {values, colour, mark, width}, values NaN where a point has none.
// Returns what it drew, for those who check: each series' marks and lines as [x, y] pairs.
function plot(canvas, x, runs, series, xAxis, yAxis, yTitle, yDigits) {
    const g = canvas.getContext("2d");
    const W = canvas.width, H = canvas.height, left = 64, right = 12, top = 10, bottom = 44;
    g.clearRect(0, 0, W, H);
    g.font = "14px " + getComputedStyle(document.body).fontFamily;
    const X = (v) => left + (W - left - right) * (v - xAxis.low) / (xAxis.high - xAxis.low);
    const Y = (v) => top + (H - top - bottom) * (yAxis.high - v) / (yAxis.high - yAxis.low);
    g.strokeStyle = "#ccc"; g.fillStyle = "#222"; g.lineWidth = 1;
    g.textAlign = "center";
    for (let v = xAxis.anchor; v <= xAxis.high + 1e-9; v += xAxis.step) {
        g.beginPath(); g.moveTo(X(v), top); g.lineTo(X(v), H - bottom); g.stroke();
        g.fillText(String(Math.round(v)), X(v), H - bottom + 16);
    }
    g.textAlign = "right";
    for (let v = yAxis.anchor; v <= yAxis.high + 1e-9; v += yAxis.step) {
        g.beginPath(); g.moveTo(left, Y(v)); g.lineTo(W - right, Y(v)); g.stroke();
        g.fillText(v.toFixed(yDigits), left - 4, Y(v) + 5);
    }
    g.textAlign = "center";
    g.fillText("Updates since letter, noise or Reset", (left + W - right) / 2, H - 6);
    g.save(); g.translate(14, (top + H - bottom) / 2); g.rotate(-Math.PI / 2); g.fillText(yTitle, 0, 0); g.restore();
    const drawn = [];
    const markSize = 8;
    g.save();
    g.beginPath(); g.rect(left, top, W - left - right, H - top - bottom); g.clip();
    for (const s of series) {
        const lines = [];
        g.strokeStyle = s.colour; g.lineWidth = s.width; g.lineJoin = "round";
        for (let r = 0; r < runs.length; r += 2) {
            let line = [];
            for (let n = runs[r]; n < runs[r] + runs[r + 1]; ++n) {
                // A point without a value (a pattern learned later) breaks the line too.
                if (Number.isNaN(s.values[n])) { if (line.length > 1) lines.push(line); line = []; continue; }
                line.push([x[n], s.values[n]]);
            }
            if (line.length > 1) lines.push(line);
        }
        for (const line of lines) {
            g.beginPath();
            line.forEach(([u, v], k) => (k ? g.lineTo(X(u), Y(v)) : g.moveTo(X(u), Y(v))));
            g.stroke();
        }
        const marks = [];
        g.fillStyle = s.colour; g.strokeStyle = darker(s.colour); g.lineWidth = 1;
        for (let n = 0; n < x.length; ++n) {
            if (Number.isNaN(s.values[n])) continue;
            drawMark(g, s.mark, X(x[n]), Y(s.values[n]), markSize);
            marks.push([x[n], s.values[n]]);
        }
        drawn.push({ marks, lines });
    }
    g.restore();
    return drawn;
}

function drawPlots() {
    const t = m.trace(), r = m.readouts();
    const x = Array.from(t.updates), energy = Array.from(t.energy), runs = Array.from(t.runs);
    const all = Array.from(t.overlaps);
    const xAxis = updateAxis(x);
    const [energyDrawn] = plot($("EnergyPlot"), x, runs,
        [{ values: energy, colour: EnergyColour, mark: "circle", width: 2 }],
        xAxis, energyAxis(energy), "energy", 0);
    const overlaps = r.plotted.map((p, n) => {
        const style = patternStyle(r.plottedAll ? p : n);
        return {
            pattern: p, name: r.patternNames[p], colour: style.colour, mark: style.mark,
            width: p === r.nearest ? 3.5 : 1,
            values: x.map((_, k) => all[k * t.patterns + p]),
        };
    });
    const overlapDrawn = plot($("OverlapPlot"), x, runs, overlaps, xAxis,
        { low: -1.05, high: 1.05, step: 0.5, anchor: -1 }, "m", 1);
    // What the plots drew, for those who check.
    $("EnergyPlot").dataset.drawn = JSON.stringify([energyDrawn]);
    $("OverlapPlot").dataset.drawn = JSON.stringify(overlapDrawn.map((d, n) => (
        { pattern: overlaps[n].pattern, marks: d.marks, lines: d.lines })));
    $("EnergyPlot").setAttribute("aria-label", "energy against Updates, " + x.length +
        " points, now " + $("energy").textContent);
    setText("overlapTitle", r.overlapTitle);
    showLegend(overlaps);
    drawWeights();
}

// The legend of the overlap plot: each pattern drawn, its mark in its colour and its name.
function showLegend(overlaps) {
    const legend = $("OverlapLegend");
    const key = JSON.stringify(overlaps.map((o) => [o.name, o.colour, o.mark]));
    if (legend.dataset.key === key) return;
    legend.dataset.key = key;
    legend.textContent = "";
    for (const o of overlaps) {
        const item = document.createElement("li");
        const mark = document.createElement("canvas");
        mark.width = mark.height = 16;
        mark.setAttribute("aria-hidden", "true");
        const g = mark.getContext("2d");
        g.fillStyle = o.colour; g.strokeStyle = darker(o.colour);
        drawMark(g, o.mark, 8, 8, 12);
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = o.name;
        item.append(mark, name);
        item.title = "the overlap with " + o.name;
        item.dataset.colour = o.colour;
        item.dataset.mark = o.mark;
        legend.appendChild(item);
    }
    legend.hidden = overlaps.length === 0;
}

function drawWeights() {
    const w = m.weights();
    const canvas = $("WeightMap");
    const g = canvas.getContext("2d");
    const image = g.createImageData(156, 156);
    for (let i = 0; i < 156 * 156; ++i) image.data.set(signedColour(w[i]), 4 * i);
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

// What is asked before a clean start, while it waits for its answer: what follows it.
let asking = null;
// The lessons that come with Mnemora: the file name and the headline of each.
let lessons = [];

function showCommands() {
    const running = runTimer !== 0 || m.running();
    const playing = lessonTimer !== 0;
    enable("Step", !running && !playing);
    enable("RunToRest", !playing);
    setText("RunToRest", running ? "Stop" : "Run to rest");
    if (!lessonState) lessonChanged();
    const l = lessonState;
    const usable = !running;
    enable("LessonList", usable && !playing && lessons.length > 0);
    enable("PlayScript", usable && !playing);
    enable("PlayPause", usable && !asking && l.canPlay);
    setText("PlayPause", playing ? "Pause" : "Play");
    enable("StepLine", usable && !asking && !playing && l.canPlay);
    enable("StopScript", l.loaded && (playing || l.started));
    enable("PlayFromHere", usable && !asking && !playing && l.loaded);
    enable("SaveMemory", usable && !playing);
    enable("OpenMemory", usable && !playing);
    setText("Headline", l.headline);
    $("Headline").hidden = l.headline === "";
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
    const refused = m.startRun();
    if (refused !== "") return say(refused);
    block(true);
    beat();
    if (m.running()) runTimer = setInterval(beat, 1000 / pace("Pace", 1, 100));
    showCommands();
}
function beat() {
    const goesOn = m.runBeat();
    showAll();
    if (!goesOn) endRun();
}
function stopRun() {
    m.cancelRun();
    endRun();
}
function endRun() {
    clearInterval(runTimer);
    runTimer = 0;
    block(false);
    setText("run", m.runText());
    showCommands();
}

function pace(id, low, high) {
    const v = Math.round(Number($(id).value));
    const clamped = Number.isFinite(v) ? Math.min(high, Math.max(low, v)) : low;
    if (String(clamped) !== $(id).value) $(id).value = String(clamped);
    return clamped;
}

// Why a script cannot start now, or "".
function whyNot() {
    if (lessonTimer) return "a script is playing; pause it first";
    if (runTimer || m.running()) return "a run to rest goes on; stop it first";
    return "";
}

// A script loaded, to be played from its first line: what was asked about the last is no more.
function scriptLoaded(listed) {
    closeQuestion();
    lessonChanged();
    clearPrinted();
    $("LessonList").value = listed;
    showCommands();
}

// A lesson chosen from the list is loaded, ready for Play, as in the desktop: the arrow keys go
// through the list without starting one lesson after another.
function chooseLesson(name) {
    if (whyNot()) return;  // the list is disabled then
    const problem = m.loadLesson(name);
    if (problem) {
        $("LessonList").value = lessons.some((l) => l.name === lessonState.name) ? lessonState.name : "";
        say(problem);
        return;
    }
    scriptLoaded(name);
}

// Play: from the first line the lesson starts clean, asking first when that would lose
// something; further on it goes on where it stands.
function play() {
    if (busy() || asking || !lessonState.canPlay) return;
    if (!lessonState.begun) { begin(playLesson); return; }
    playLesson();
}
function stepLine() {
    if (busy() || asking || !lessonState.canPlay) return;
    if (!lessonState.begun) { begin(playOne); return; }
    playOne();
}
// Plays the script from its first line on what the page holds.
function playFromHere() {
    if (busy() || asking || !lessonState.loaded) return;
    beginNow(true, playLesson);
}

function begin(then) {
    const question = m.cleanStartQuestion();
    if (question) { ask(question, then); return; }
    beginNow(false, then);
}
function beginNow(fromHere, then) {
    m.begin(fromHere);
    lessonChanged();
    clearPrinted();
    resumeNoiseEntry();
    showAll();
    then();
}

// The question before a clean start that would lose something, the desktop's. It waits
// without holding the page: the windows stay usable meanwhile.
function ask(question, then) {
    const box = $("CleanStartQuestion");
    $("questionText").textContent = question;
    asking = { then, returnFocus: document.activeElement ? document.activeElement.id : "" };
    box.show();
    $("StartAfresh").focus();
    showCommands();
}
function closeQuestion() {
    if (!asking) return;
    const back = $(asking.returnFocus || "");
    asking = null;
    $("CleanStartQuestion").close();
    // Back to where the question was asked from, enabled again now that it is answered.
    showCommands();
    if (back && !back.disabled) back.focus();
}
function answer(choice) {
    if (!asking) return;
    const then = asking.then;
    closeQuestion();
    if (choice === "cancel") return;
    const why = whyNot();
    if (why) { say("The script was not played: " + why + "."); return; }
    if (choice === "save") saveMemory();
    beginNow(choice === "here", then);
}

// The prints of the lines played, as prose, a field of values with its small picture beside
// it; each keeps the lab's JSON line.
const MostPrints = 200;
function clearPrinted() {
    $("Printed").textContent = "";
}
function showPrints(printed) {
    const list = $("Printed");
    for (const print of printed) {
        const item = document.createElement("li");
        item.dataset.json = print.json;
        if (print.picture) item.appendChild(pictureOf(print.picture, print.prose));
        const prose = document.createElement("span");
        prose.className = "prose";
        prose.textContent = print.prose;
        item.appendChild(prose);
        list.appendChild(item);
    }
    while (list.children.length > MostPrints) list.removeChild(list.firstChild);
    if (printed.length) list.scrollTop = list.scrollHeight;
}
// A print's field of values as a picture: the grid's colours, or blue, white and red for the
// signed values of potentials and weights; its longer side 4.5 lines of text across.
function pictureOf(picture, prose) {
    const canvas = document.createElement("canvas");
    canvas.width = picture.columns;
    canvas.height = picture.rows;
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", prose);
    const side = Math.max(picture.rows, picture.columns);
    canvas.style.width = (4.5 * picture.columns / side) + "em";
    canvas.style.height = (4.5 * picture.rows / side) + "em";
    const g = canvas.getContext("2d");
    const image = g.createImageData(picture.columns, picture.rows);
    const values = picture.values;
    for (let k = 0; k < values.length; ++k) {
        const v = values[k];
        const colour = picture.scale === "signed" ? signedColour(v)
            : v > 0 ? [255, 0, 0, 255] : v < 0 ? [224, 224, 224, 255] : [255, 255, 255, 255];
        image.data.set(colour, 4 * k);
    }
    g.putImageData(image, 0, 0);
    return canvas;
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
    showPrints(l.printed);
    for (const message of l.messages) await say(message);
    lessonLineBusy = false;
    showCommands();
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

// A script of the user's own, from the file picker, played as a lesson from the list is.
async function playScriptFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const why = whyNot();
    if (why) { say("The script was not played: " + why + "."); return; }
    m.loadLessonText(bytes, file.name);
    scriptLoaded("");
    play();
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
    // The lessons that come with Mnemora, under their headlines, after the list's prompt.
    const list = $("LessonList");
    lessons = m.lessonList();
    const prompt = document.createElement("option");
    prompt.value = "";
    prompt.textContent = lessons.length ? "Choose a lesson…" : "No lessons found";
    list.appendChild(prompt);
    for (const lesson of lessons) {
        const option = document.createElement("option");
        option.value = lesson.name;
        option.textContent = option.title = lesson.headline;
        list.appendChild(option);
    }
    list.addEventListener("change", () => { if (list.value) chooseLesson(list.value); });
    $("PlayScript").addEventListener("click", () => $("ScriptFile").click());
    $("ScriptFile").addEventListener("change", (e) => {
        if (e.target.files.length) playScriptFile(e.target.files[0]);
        e.target.value = "";
    });
    $("PlayPause").addEventListener("click", () => (lessonTimer ? pauseLesson() : play()));
    $("StepLine").addEventListener("click", stepLine);
    $("PlayFromHere").addEventListener("click", playFromHere);
    $("SaveFirst").addEventListener("click", () => answer("save"));
    $("StartAfresh").addEventListener("click", () => answer("afresh"));
    $("QuestionFromHere").addEventListener("click", () => answer("here"));
    $("QuestionCancel").addEventListener("click", () => answer("cancel"));
    $("CleanStartQuestion").addEventListener("keydown", (e) => {
        if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); answer("cancel"); }
    });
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
    showSettings();
    showAll();
    $("loading").hidden = true;
    $("desk").hidden = false;
    $("Command1").focus();
    document.documentElement.dataset.ready = "true";
});
})();
