// Program start: reads the command line (the help, the version, the zoom), checks for a
// display, creates the run's one Network and RandomSource, shows the main window at the zoom
// asked for with the inspector at hand (F2, or the context menu on the window's background)
// and runs the event loop until the main window is closed.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "engine/network.h"
#include "patterns/noise.h"
#include "ui/frm_main.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"

namespace {

bool Empty(const char* value) {
    return value == nullptr || *value == '\0';
}

// Whether a windowing system can be reached at all, so the program can say plainly what is
// missing instead of failing inside the toolkit.
bool HasDisplay() {
    return !Empty(std::getenv("QT_QPA_PLATFORM")) || !Empty(std::getenv("DISPLAY")) ||
           !Empty(std::getenv("WAYLAND_DISPLAY"));
}

// Writes what the command line answered and gives its status.
int Answer(const mnemora::app::CommandLine& line) {
    std::fputs(line.Output.toLocal8Bit().constData(), stdout);
    std::fputs(line.Errors.toLocal8Bit().constData(), stderr);
    return *line.ExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        // The help and a refused command line need no display.
        QStringList arguments;
        for (int i = 0; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        const mnemora::app::CommandLine line = mnemora::app::ReadCommandLine(arguments);
        if (line.ExitStatus) {
            return Answer(line);
        }
        std::fputs(
            "mnemora: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Mnemora is a desktop program: start it from a desktop session, or over ssh with\n"
            "X forwarding (ssh -X).\n",
            stderr);
        return 1;
    }
    mnemora::ui::InstallFontSubstitutions();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mnemora"));
    QApplication::setDesktopFileName(QStringLiteral("mnemora"));
    QApplication::setWindowIcon(mnemora::ui::ProgramIcon());
    // Read once the toolkit has taken its own options (-display, -style and the like) out.
    const mnemora::app::CommandLine line = mnemora::app::ReadCommandLine(app.arguments());
    if (line.ExitStatus) {
        return Answer(line);
    }

    // The network's data is large (the weights alone are 97 kB): keep it off the stack.
    auto net = std::make_unique<mnemora::Network>();
    mnemora::RandomSource random;
    mnemora::ui::frmMain window(*net, random);
    window.SetZoom(line.Zoom);
    // Made after the window and destroyed before it.
    mnemora::ui::InspectorOpener inspector(window);
    window.show();
    return QApplication::exec();
}
