// The web page's binding: one run of the program for the page's script, through embind.
//
// It holds what the desktop's windows hold between them (the session's records, the inspector's
// model, the lesson being played, a run to rest) and offers the session's commands, each a thin
// call: every command, message, text and number the page shows is the session's. The page's
// script only reads the controls, calls these and shows what they return. The letters and the
// lessons are built into the module, under /mnemora in its own file system.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/network.h"
#include "engine/update_step.h"
#include "session/inspection.h"
#include "session/lessons.h"
#include "session/main_window.h"
#include "session/memory_choice.h"
#include "session/memory_file.h"
#include "session/noise_entry.h"
#include "session/playback.h"
#include "session/plotted_patterns.h"
#include "session/print_text.h"
#include "session/rest_run.h"
#include "session/session.h"
#include "session/settings_dialog.h"

namespace mnemora::web {
namespace {

using emscripten::val;

const std::filesystem::path PatternFile = "/mnemora/pattern2";
const std::filesystem::path Lessons = "/mnemora/lessons";

std::string TextOf(const session::Message& message) {
    return message.value_or("");
}

val Strings(const std::vector<std::string>& texts) {
    val list = val::array();
    for (const std::string& text : texts) {
        list.call<void>("push", text);
    }
    return list;
}

// A print for the page: its JSON line, its prose and, where it has one, its picture (rows,
// columns, "cells" or "signed", and the values row by row).
val PrintOf(const session::PrintText& print) {
    val v = val::object();
    v.set("json", print.Json);
    v.set("prose", print.Prose);
    if (print.Picture) {
        const session::PrintPicture& p = *print.Picture;
        val picture = val::object();
        picture.set("rows", p.Rows);
        picture.set("columns", p.Columns);
        picture.set("scale", p.Scale == session::PictureScale::Signed ? "signed" : "cells");
        // A copy: the playback replaces its prints at the next line.
        picture.set(
            "values",
            val::global("Float32Array")
                .new_(val(emscripten::typed_memory_view(p.Values.size(), p.Values.data()))));
        v.set("picture", picture);
    }
    return v;
}

}  // namespace

class Mnemora {
  public:
    Mnemora() : records_(std::make_unique<session::SessionRecords>()) {
        session::StartSession(*records_, PatternFile);
        Refresh();
    }

    // The session as the window has it: the run's memory (Hebb and the rounded field until a
    // lesson's rule or field line, or a memory opened, chooses another), and no network of
    // another size than its 156 neurons.
    session::Session Session() {
        session::Session s = records_->Refs();
        s.Sized = nullptr;
        return s;
    }

    // --- The main window's commands (session/main_window.h and, under the chosen memory,
    // session/memory_choice.h); each returns its message or "".
    std::string Learn() {
        session::Session s = Session();
        return Done(session::PressLearnWith(s));
    }
    void Reset() {
        session::Session s = Session();
        session::PressResetWith(s);
        Refresh();
    }
    std::string Update() {
        session::Session s = Session();
        return Done(session::PressUpdateWith(s));
    }
    std::string ApplyLetter(const std::string& text) {
        records_->Main.LetterText = text;
        return Done(session::PressApplyLetter(records_->Net, records_->Main, PatternFile));
    }
    void ApplyNoise() {
        session::PressApplyNoise(records_->Net, records_->Main, records_->Random);
        Refresh();
    }
    void Clear() {
        session::PressClear(records_->Net, records_->Main);
        Refresh();
    }
    void ClickCell(int k) {
        session::ClickCell(records_->Net, records_->Main, k);
        Refresh();
    }

    // --- The noise-level entry (session/noise_entry.h). The page's controls raise these as the
    // toolkit raises KeyPress and Change; setBar and setBox set the other control and raise its
    // Change when that alters it.
    int NoiseKey(int code) { return static_cast<int>(session::NoiseKeyOf(code)); }
    std::string NotANumber() { return session::NotANumberText; }
    void NoiseKeyRefused() { session::NoiseKeyRefused(records_->Main); }
    void NoiseBoxChanged(const std::string& text, val setBar, val setBox) {
        session::NoiseBoxChanged(records_->Main, text, View(setBar, setBox));
    }
    void NoiseBarChanged(int value, val setBar, val setBox) {
        session::NoiseBarChanged(records_->Main, value, View(setBar, setBox));
    }
    void ResumeNoiseEntry() { session::ResumeNoiseEntry(records_->Main); }

    // --- The settings dialog (session/settings_dialog.h).
    void ClickMode(bool continuous) {
        session::ClickMode(records_->Settings, records_->Net,
                           continuous ? UpdateMode::Continuous : UpdateMode::Discrete);
        Refresh();
    }
    void ClickTiming(bool parallel) {
        session::ClickTiming(records_->Settings,
                             parallel ? UpdateTiming::Parallel : UpdateTiming::Sequential);
        Refresh();
    }
    bool MoveTimeStepBar(int value) {
        const bool moved = session::MoveTimeStepBar(records_->Settings, records_->Net, value);
        Refresh();
        return moved;
    }

    // --- What the two windows show.
    /// The colours of the 156 cells (blue * 65536 + green * 256 + red), a view into the module's
    /// memory: read it at once.
    val Cells() const {
        static std::vector<Colour> colours(NeuronCount);
        for (int k = 0; k < NeuronCount; ++k) {
            colours[static_cast<std::size_t>(k)] = records_->Main.Grid.CellColour(k);
        }
        return val(emscripten::typed_memory_view(colours.size(), colours.data()));
    }
    val Main() const {
        const session::MainWindow& m = records_->Main;
        val v = val::object();
        v.set("letter", m.LetterText);
        v.set("count", m.CountText);
        v.set("time", m.TimeText);
        v.set("noiseLevel", static_cast<int>(m.NoiseLevel));
        v.set("noiseBox", DisplayText(static_cast<int>(m.NoiseLevel)));
        return v;
    }
    val Settings() const {
        const session::SettingsDialog& d = records_->Settings;
        val v = val::object();
        v.set("continuous", d.Mode == UpdateMode::Continuous);
        v.set("parallel", d.Timing == UpdateTiming::Parallel);
        v.set("bar", d.TimeStepBar);
        v.set("barMin", session::TimeStepBarMin);
        v.set("barMax", session::TimeStepBarMax);
        v.set("text", d.TimeStepText);
        v.set("enabled", d.TimeStepEnabled);
        return v;
    }

    // --- The inspector (session/inspection.h), refreshed after every command.
    val Readouts() const {
        const session::Readouts& t = inspection_.Texts();
        val v = val::object();
        v.set("dynamics", t.Dynamics);
        v.set("time", t.Time);
        v.set("updates", t.Updates);
        v.set("changedCells", t.ChangedCells);
        v.set("rest", t.Rest);
        v.set("energy", t.Energy);
        v.set("energyChange", t.EnergyChange);
        v.set("patterns", Strings(t.Patterns));
        v.set("patternNames", Strings(t.PatternNames));
        const session::PlottedPatterns plotted = session::PatternsToPlot(inspection_.Overlaps());
        val drawn = val::array();
        for (const int p : plotted.Patterns) {
            drawn.call<void>("push", p);
        }
        v.set("plotted", drawn);
        v.set("plottedAll", plotted.All);
        v.set("overlapTitle", plotted.Title);
        v.set("nearest", inspection_.Nearest().Index);
        v.set("nearestInverse", inspection_.Nearest().Inverse);
        v.set("generation", static_cast<double>(inspection_.Generation()));
        return v;
    }
    /// The stored patterns, +1 or -1 for each cell, pattern after pattern: a view into the
    /// module's memory.
    val Stored() const {
        const auto& stored = records_->Main.Stored;
        return val(emscripten::typed_memory_view(stored.size() * NeuronCount,
                                                 stored.empty() ? nullptr : stored[0].data()));
    }
    /// The history for the plots, as views into the module's memory (read them at once): the
    /// Update count and the energy of each point, and its overlap with each pattern stored now,
    /// point after point (NaN for a pattern learned after the point); and the stretches of
    /// points a plot may join by lines (session::JoinedRuns), the first point and the count of
    /// each, one after another.
    val Trace() {
        const auto& trace = inspection_.Trace();
        const std::size_t patterns = records_->Main.Stored.size();
        traceUpdates_.clear();
        traceEnergy_.clear();
        traceOverlaps_.assign(trace.size() * patterns, std::nan(""));
        traceRuns_.clear();
        for (const session::TraceRun& run : session::JoinedRuns(trace)) {
            traceRuns_.push_back(static_cast<double>(run.First));
            traceRuns_.push_back(static_cast<double>(run.Count));
        }
        for (std::size_t n = 0; n < trace.size(); ++n) {
            traceUpdates_.push_back(static_cast<double>(trace[n].Update));
            traceEnergy_.push_back(trace[n].Energy);
            for (std::size_t p = 0; p < patterns && p < trace[n].M.size(); ++p) {
                traceOverlaps_[n * patterns + p] = trace[n].M[p];
            }
        }
        val v = val::object();
        v.set("updates",
              val(emscripten::typed_memory_view(traceUpdates_.size(), traceUpdates_.data())));
        v.set("energy",
              val(emscripten::typed_memory_view(traceEnergy_.size(), traceEnergy_.data())));
        v.set("overlaps",
              val(emscripten::typed_memory_view(traceOverlaps_.size(), traceOverlaps_.data())));
        v.set("runs", val(emscripten::typed_memory_view(traceRuns_.size(), traceRuns_.data())));
        v.set("patterns", static_cast<int>(patterns));
        return v;
    }
    /// The weights, row i the weights into neuron i: a view into the module's memory.
    val Weights() const {
        return val(emscripten::typed_memory_view(
            static_cast<std::size_t>(NeuronCount) * NeuronCount, records_->Net.Weights[0].data()));
    }

    // --- Step and Run to rest (session/rest_run.h).
    // The last run stays after it has ended, for its text.
    /// Starts a run, or returns why the chosen memory takes no Update now (nothing started).
    std::string StartRun() {
        if (std::string refused = session::UpdateProblem(Session()); !refused.empty()) {
            return refused;
        }
        run_.emplace(records_->Main, session::DefaultRestLimit);
        return {};
    }
    /// One beat of the run: presses Update when it goes on; false once it has ended.
    bool RunBeat() {
        if (!Running()) {
            return false;
        }
        return run_->Beat([this] { return session::RestWith(Session()); }, [this] { Update(); });
    }
    void CancelRun() {
        if (Running()) {
            run_->Cancel();
        }
    }
    bool Running() const { return run_ && !run_->Ended(); }
    /// What the last run did, while the main window is in the count of Updates it began in;
    /// empty once a letter, noise, Reset or a clean start has begun another.
    std::string RunText() const { return run_ ? run_->ReadoutText(records_->Main) : ""; }

    // --- Lessons (session/playback.h): the shipped scripts, played line by line.
    /// The lessons that come with Mnemora (session/lessons.h), in their order: the file name
    /// and the headline of each.
    val LessonList() const {
        val list = val::array();
        for (const session::Lesson& lesson : session::FindLessons({Lessons})) {
            val v = val::object();
            v.set("name", lesson.Path.filename().string());
            v.set("headline", lesson.Headline);
            list.call<void>("push", v);
        }
        return list;
    }
    /// Loads the shipped lesson `name`, to be begun (Begin) before its first line plays;
    /// returns why it cannot be read, or "".
    std::string LoadLesson(const std::string& name) {
        session::Playback loaded;
        if (const session::Message problem = session::LoadPlayback(loaded, Lessons / name)) {
            return *problem;
        }
        playback_ = std::move(loaded);
        lessonName_ = name;
        begun_ = false;
        return "";
    }
    /// A script of the user's own, its text, which messages call `name`.
    void LoadLessonText(const std::string& text, const std::string& name) {
        playback_ = session::PlaybackOf(text);
        lessonName_ = name;
        begun_ = false;
    }
    /// What is asked before the lesson starts clean (session::CleanStartQuestion), when that
    /// would lose something (session::CleanStartLoss); "" when nothing would be lost.
    std::string CleanStartQuestion() const {
        const std::optional<std::string> loss = session::CleanStartLoss(records_->Main);
        return loss ? session::CleanStartQuestion(playback_, lessonName_, *loss) : "";
    }
    /// Gets the lesson ready to play from its first line: from the program as it opens, or,
    /// `fromHere`, on what the page holds (session::StartPlayback).
    void Begin(bool fromHere) {
        session::Session s = Session();
        session::StartPlayback(
            playback_, s, fromHere ? session::LessonStart::FromHere : session::LessonStart::Clean);
        begun_ = true;
        Refresh();
    }
    /// Plays the next line as the window plays it, every Update of it a point of the
    /// inspector's history; Lesson() then shows its caption, prints and messages.
    void PlayLine() {
        session::Session s = Session();
        session::ScriptControl control = session::WindowLineControl();
        control.Updated = [this] { inspection_.Observe(Session()); };
        session::PlayNextLine(playback_, s, control);
        Refresh();
    }
    /// Back to the first line, to be begun again.
    void RewindLesson() {
        session::Rewind(playback_);
        begun_ = false;
    }
    val Lesson() const {
        val v = val::object();
        v.set("name", lessonName_);
        v.set("headline", playback_.Headline);
        v.set("loaded", !playback_.Lines.empty());
        v.set("begun", begun_);
        v.set("canPlay", session::CanPlay(playback_));
        v.set("started", playback_.Next > 0 || !playback_.Problem.empty());
        v.set("text", session::PlayedLineReadout(playback_, lessonName_, true));
        v.set("next", session::NextLineReadout(playback_, lessonName_));
        v.set("caption", playback_.Caption);
        val printed = val::array();
        for (const session::PrintText& print : playback_.Printed) {
            printed.call<void>("push", PrintOf(print));
        }
        v.set("printed", printed);
        v.set("messages", Strings(playback_.Messages));
        v.set("problem", playback_.Problem);
        return v;
    }

    // --- Saved memories (session/memory_file.h), in the desktop's format.
    std::string MemoryText() { return session::MemoryText(Session()); }
    std::string OpenMemory(const std::string& text, const std::string& fileName) {
        session::Session s = Session();
        const std::string problem = TextOf(session::OpenMemoryText(s, text, fileName));
        Refresh();
        return problem;
    }

  private:
    // A command has run: the inspector looks at the network, as after every command of the
    // desktop's windows.
    std::string Done(const session::Message& message) {
        Refresh();
        return TextOf(message);
    }
    void Refresh() { inspection_.Refresh(Session()); }

    static session::NoiseEntryView View(val setBar, val setBox) {
        return {[setBar](int value) { setBar(value); },
                [setBox](const std::string& text) { setBox(text); }};
    }

    std::unique_ptr<session::SessionRecords> records_;
    session::Inspection inspection_;
    std::optional<session::RestRun> run_;
    session::Playback playback_;
    std::string lessonName_;
    bool begun_ = false;
    std::vector<double> traceUpdates_;
    std::vector<double> traceEnergy_;
    std::vector<double> traceOverlaps_;
    std::vector<double> traceRuns_;
};

}  // namespace mnemora::web

EMSCRIPTEN_BINDINGS(mnemora) {
    using mnemora::web::Mnemora;
    emscripten::class_<Mnemora>("Mnemora")
        .constructor<>()
        .function("learn", &Mnemora::Learn)
        .function("reset", &Mnemora::Reset)
        .function("update", &Mnemora::Update)
        .function("applyLetter", &Mnemora::ApplyLetter)
        .function("applyNoise", &Mnemora::ApplyNoise)
        .function("clear", &Mnemora::Clear)
        .function("clickCell", &Mnemora::ClickCell)
        .function("noiseKey", &Mnemora::NoiseKey)
        .function("notANumber", &Mnemora::NotANumber)
        .function("noiseKeyRefused", &Mnemora::NoiseKeyRefused)
        .function("noiseBoxChanged", &Mnemora::NoiseBoxChanged)
        .function("noiseBarChanged", &Mnemora::NoiseBarChanged)
        .function("resumeNoiseEntry", &Mnemora::ResumeNoiseEntry)
        .function("clickMode", &Mnemora::ClickMode)
        .function("clickTiming", &Mnemora::ClickTiming)
        .function("moveTimeStepBar", &Mnemora::MoveTimeStepBar)
        .function("cells", &Mnemora::Cells)
        .function("main", &Mnemora::Main)
        .function("settings", &Mnemora::Settings)
        .function("readouts", &Mnemora::Readouts)
        .function("stored", &Mnemora::Stored)
        .function("trace", &Mnemora::Trace)
        .function("weights", &Mnemora::Weights)
        .function("startRun", &Mnemora::StartRun)
        .function("runBeat", &Mnemora::RunBeat)
        .function("cancelRun", &Mnemora::CancelRun)
        .function("running", &Mnemora::Running)
        .function("runText", &Mnemora::RunText)
        .function("lessonList", &Mnemora::LessonList)
        .function("loadLesson", &Mnemora::LoadLesson)
        .function("loadLessonText", &Mnemora::LoadLessonText)
        .function("cleanStartQuestion", &Mnemora::CleanStartQuestion)
        .function("begin", &Mnemora::Begin)
        .function("playLine", &Mnemora::PlayLine)
        .function("rewindLesson", &Mnemora::RewindLesson)
        .function("lesson", &Mnemora::Lesson)
        .function("memoryText", &Mnemora::MemoryText)
        .function("openMemory", &Mnemora::OpenMemory);
}
