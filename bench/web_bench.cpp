// Speed of the WebAssembly build, run under node: one step of every kind on the plain loops and
// on the best kernels of the build (the same loops, or with MNEMORA_WASM_SIMD the four-lane
// kernels), and the web page's Update, the session's command with the inspector's refresh.
//
//   node --no-experimental-fetch build-web/bench/mnemora_web_bench.js
//
// Google Benchmark has no WebAssembly build in Debian, so this times with the steady clock: the
// median of eleven rounds of many steps each, from the same start every time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/network.h"
#include "engine/storage.h"
#include "engine/update_step.h"
#include "field_kernels.h"
#include "patterns/letters.h"
#include "patterns/noise.h"
#include "session/inspection.h"
#include "session/main_window.h"
#include "session/session.h"
#include "session/settings_dialog.h"

namespace mnemora {
namespace {

const std::filesystem::path PatternFile = MNEMORA_PATTERN_FILE;

// Microseconds per call of `step`, the median of eleven rounds.
double MicrosecondsPer(const std::function<void()>& step, int calls) {
    std::vector<double> rounds;
    for (int round = 0; round < 11; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < calls; ++n) {
            step();
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        rounds.push_back(took.count() / calls);
    }
    std::nth_element(rounds.begin(), rounds.begin() + 5, rounds.end());
    return rounds[5];
}

// Five letters stored (A to E), A back on the grid with 20 % noise: the engine's benchmark scene.
std::unique_ptr<session::SessionRecords> Scene(const char* letters, int noise) {
    auto records = std::make_unique<session::SessionRecords>();
    session::StartSession(*records, PatternFile);
    for (const char* c = letters; *c != '\0'; ++c) {
        records->Main.LetterText = std::string(1, *c);
        session::PressApplyLetter(records->Net, records->Main, PatternFile);
        session::PressLearn(records->Net, records->Main);
    }
    records->Main.LetterText = "A";
    session::PressApplyLetter(records->Net, records->Main, PatternFile);
    session::SetNoiseLevel(records->Main, static_cast<std::uint8_t>(noise));
    session::PressApplyNoise(records->Net, records->Main, records->Random);
    return records;
}

// Prints the microseconds per call of `step` on the plain loops and on the best kernels, and
// their ratio.
void OnBothLevels(const char* name, const detail::Kernels (&levels)[2], int calls,
                  const std::function<void(detail::Kernels)>& step) {
    double us[2];
    for (int l = 0; l < 2; ++l) {
        us[l] = MicrosecondsPer([&] { step(levels[l]); }, calls);
    }
    std::printf("%-36s %10.1f %10.1f %8.2f\n", name, us[0], us[1], us[0] / us[1]);
}

struct Rule {
    const char* name;
    void (*step)(Network&, detail::Kernels);
    float timeStep;
};

void StepsOnEachLevel() {
    const detail::Kernels best = detail::BestKernels();
    std::printf(
        "one step from five stored letters with 20 %% noise, microseconds (median of 11)\n");
    std::printf("%-36s %10s %10s %8s\n", "step", "plain",
                best == detail::Kernels::Simd128 ? "SIMD" : "plain", "ratio");
    const Rule rules[] = {
        {"discrete, parallel", &detail::UpdateDiscreteTwoPhase, 1.0f},
        {"discrete, sequential", &detail::UpdateDiscreteInPlace, 1.0f},
        {"continuous, parallel, time step 0.1", &detail::UpdateContinuousTwoPhase, 0.1f},
        {"continuous, parallel, time step 1", &detail::UpdateContinuousTwoPhase, 1.0f},
        {"continuous, sequential, time step 0.1", &detail::UpdateContinuousInPlace, 0.1f},
        {"continuous, sequential, time step 1", &detail::UpdateContinuousInPlace, 1.0f},
    };
    const auto scene = Scene("ABCDE", 20);
    const detail::Kernels levels[] = {detail::Kernels::Plain, best};
    for (const Rule& rule : rules) {
        Network net = scene->Net;
        net.TimeStep = rule.timeStep;
        const Network start = net;
        OnBothLevels(rule.name, levels, 400, [&](detail::Kernels level) {
            net.State = start.State;
            net.Potential = start.Potential;
            rule.step(net, level);
        });
    }
    Network net = scene->Net;
    const Network start = net;
    OnBothLevels("learn (the 6th pattern)", levels, 200, [&](detail::Kernels level) {
        net.Weights = start.Weights;
        net.PatternCount = 6;
        detail::LearnHebb(net, level);
    });
}

// The page's Update: the command, then the inspector's refresh (energy, overlaps, where it
// stands, found by stepping copies), from the same start every time.
void PageUpdate() {
    std::printf(
        "\nthe page's Update in the module (PressUpdate and the inspector's Refresh), "
        "microseconds\n");
    for (const bool continuous : {false, true}) {
        for (const char* letters : {"ABCDE", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
            auto records = Scene(letters, 25);
            if (continuous) {
                session::ClickMode(records->Settings, records->Net, UpdateMode::Continuous);
                session::ClickTiming(records->Settings, UpdateTiming::Parallel);
            }
            const Network start = records->Net;
            const session::MainWindow window = records->Main;
            session::Inspection inspection;
            const double us = MicrosecondsPer(
                [&] {
                    records->Net.State = start.State;
                    records->Net.Potential = start.Potential;
                    records->Main = window;
                    session::PressUpdate(records->Net, records->Main, records->Settings);
                    inspection.Refresh(records->Net, records->Main, records->Settings);
                },
                200);
            std::printf(
                "%-36s %10.1f\n",
                (std::string(continuous ? "continuous, parallel, " : "discrete, sequential, ") +
                 std::to_string(std::string(letters).size()) + " letters")
                    .c_str(),
                us);
        }
    }
}

}  // namespace
}  // namespace mnemora

int main() {
    mnemora::StepsOnEachLevel();
    mnemora::PageUpdate();
    return 0;
}
