// Shared pieces of the session tests: a fresh start of both windows' records, and patterns
// drawn on the grid by clicks.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bit_cast.h"
#include "engine/network.h"
#include "patterns/noise.h"
#include "session/main_window.h"
#include "session/script.h"
#include "session/session.h"
#include "session/settings_dialog.h"

namespace mnemora::session::testing {

/// The bits of a float, so that values compare exactly.
inline std::uint32_t Bits(float f) {
    return BitCast<std::uint32_t>(f);
}

/// Patterns by rule, for clicks and for comparing grids: the top six rows (neurons 0 to 77),
/// the bottom six, every even cell, every cell, none.
inline bool TopHalf(int k) {
    return k < 78;
}
inline bool BottomHalf(int k) {
    return k >= 78;
}
inline bool Even(int k) {
    return k % 2 == 0;
}
inline bool AllOn(int) {
    return true;
}
inline bool AllOff(int) {
    return false;
}

/// The program as it opens: a zeroed network, the random source at its start, the dialog's
/// record as it comes into being and the main window's record after its Load.
struct Fresh {
    std::unique_ptr<Network> net = std::make_unique<Network>();
    RandomSource random;
    MainWindow main;
    SettingsDialog settings;
    Fresh() { LoadMainWindow(*net, main); }

    /// Clicks every cell for which `on` holds, starting from the grid as it is.
    void Click(const std::function<bool(int)>& on) {
        for (int k = 0; k < NeuronCount; ++k) {
            if (on(k)) {
                ClickCell(*net, main, k);
            }
        }
    }
    /// Whether cell k shows OnColour exactly where `on` holds.
    bool GridIs(const std::function<bool(int)>& on) const {
        for (int k = 0; k < NeuronCount; ++k) {
            if ((main.Grid.CellColour(k) == OnColour) != on(k)) {
                return false;
            }
        }
        return true;
    }
};

/// One stored pattern p (the top six rows), the network left in p by the clicks that drew it
/// (State and Potential +-1); then the dynamics chosen, and `cells` clicked.
inline std::unique_ptr<Fresh> OneStoredPattern(UpdateMode mode = UpdateMode::Discrete,
                                               UpdateTiming timing = UpdateTiming::Sequential,
                                               int bar = 1, const std::vector<int>& cells = {}) {
    auto f = std::make_unique<Fresh>();
    f->Click(TopHalf);
    PressLearn(*f->net, f->main);
    ClickMode(f->settings, *f->net, mode);
    ClickTiming(f->settings, timing);
    MoveTimeStepBar(f->settings, *f->net, bar);
    for (const int k : cells) {
        ClickCell(*f->net, f->main, k);
    }
    return f;
}

/// A folder of its own for the files of one test, in the test's temporary folder; removed
/// with everything in it at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "mnemora-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    /// Writes `text` to the file `name` in the folder; returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
    /// How many entries the folder holds.
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(path), {}));
    }
};

/// What a script run gave: its exit status and what it wrote to each stream.
struct ScriptRun {
    int status = 0;
    std::string out;
    std::string err;
};

/// Runs `script` on `session`, as mnemora-lab run does.
inline ScriptRun RunScriptText(const std::string& script, Session& session) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    ScriptRun run;
    run.status = RunScript(in, out, err, session);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/// Runs `script` from a fresh start whose letters come from `patternFile`.
inline ScriptRun RunScriptText(const std::string& script,
                               const std::filesystem::path& patternFile) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, patternFile);
    Session session = records->Refs();
    return RunScriptText(script, session);
}

}  // namespace mnemora::session::testing
