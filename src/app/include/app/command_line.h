// The command line of mnemora, read by Qt's QCommandLineParser: each option declared once,
// with its range and its help. Reading it needs no application object and no display, so
// that --help and a refused value are answered before (and without) any window.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "ui/zoom.h"

namespace mnemora::app {

/// What the command line asks for.
struct CommandLine {
    /// The zoom of every window (ui/zoom.h), in percent.
    int Zoom = ui::DesignZoom;
    /// Set when the program is to end at once with this status, once it has written Output
    /// to standard output and Errors to standard error: 0 after --help or --version, 2 for a
    /// command line it refuses. Unset: start the windows.
    std::optional<int> ExitStatus;
    /// The help or the version, ending in a line end; else empty.
    QString Output;
    /// What is wrong ("mnemora: PROBLEM" and a pointer to the help), ending in a line end;
    /// else empty.
    QString Errors;
};

/// Reads `arguments`, the program's name first (as QCoreApplication::arguments() gives them,
/// with the toolkit's own options already taken out):
///   -h, --help        the help
///   --version         "mnemora VERSION"
///   --zoom PERCENT    a zoom step: 100, 125, 150, 175 or 200, with or without a "%"
/// Anything else is refused: an unknown option, a missing or wrong value, an argument that is
/// no option. The first of --help and --version wins over everything else; otherwise the last
/// --zoom counts. Reads nothing else and writes nothing.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace mnemora::app
