// The main window's Update under the offscreen platform: the click on "Update", the step,
// the time display and the repaint of the whole window with its 156 cells.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <cstdlib>
#include <memory>

#include "engine/network.h"
#include "patterns/noise.h"
#include "scene.h"
#include "ui/frm_main.h"

namespace mnemora {
namespace {

void BM_WindowUpdate(benchmark::State& st) {
    auto net = std::make_unique<Network>();
    RandomSource random;
    ui::frmMain window(
        *net, random, [](const QString&) {}, MNEMORA_PATTERN_FILE);
    window.show();
    QApplication::processEvents();
    // The window's Load has started the network; give it the benchmarks' usual start.
    const auto scene = bench::RealisticScene();
    *net = scene->net;
    auto* update = window.findChild<QPushButton*>(QStringLiteral("Command3"));
    if (update == nullptr) {
        st.SkipWithError("no Update button");
        return;
    }
    for (auto _ : st) {
        net->State = scene->net.State;
        net->Potential = scene->net.Potential;
        update->click();
        window.repaint();
    }
}

}  // namespace

void RegisterWindowBenchmark(int& argc, char** argv) {
    // No display is needed: the window paints into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    benchmark::RegisterBenchmark("WindowUpdate/DiscreteInPlace", BM_WindowUpdate)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace mnemora
