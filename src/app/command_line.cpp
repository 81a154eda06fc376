#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace mnemora::app {
namespace {

constexpr char Program[] = "mnemora";

// "100, 125, 150, 175 or 200".
QString ZoomStepsText() {
    QStringList steps;
    for (const int step : ui::ZoomSteps) {
        steps << QString::number(step);
    }
    const QString last = steps.takeLast();
    return steps.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// The zoom a --zoom value names, or nothing.
std::optional<int> ZoomValue(QString value) {
    if (value.endsWith(u'%')) {
        value.chop(1);
    }
    for (const QChar c : value) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int percent = value.toInt(&ok);
    if (!ok || !ui::IsZoomStep(percent)) {
        return std::nullopt;
    }
    return percent;
}

CommandLine Refused(const QString& problem) {
    CommandLine line;
    line.ExitStatus = 2;
    line.Errors =
        QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(QLatin1String(Program), problem);
    return line;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mnemora shows a Hopfield network storing letters and recalling them."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and exits."));
    const QString zoomNeeds = ZoomStepsText() + QStringLiteral(" (percent)");
    const QCommandLineOption zoom(
        QStringLiteral("zoom"),
        QStringLiteral("Draws every window larger, text, cells and pictures alike: ") + zoomNeeds +
            QStringLiteral(". Default: %1.").arg(ui::DesignZoom),
        QStringLiteral("PERCENT"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(zoom);

    const bool parsed = parser.parse(arguments);
    // Asked for the help or the version, the program answers that whatever else is there.
    for (const QString& name : parser.optionNames()) {
        if (help.names().contains(name)) {
            // The toolkit names the program by the path it was started with; the help names
            // it as the manual does.
            QString text = parser.helpText();
            const qsizetype lineEnd = text.indexOf(u'\n');
            text.replace(0, lineEnd,
                         QStringLiteral("Usage: %1 [options]").arg(QLatin1String(Program)));
            return {ui::DesignZoom, 0, text, {}};
        }
        if (version.names().contains(name)) {
            return {ui::DesignZoom,
                    0,
                    QStringLiteral("%1 %2\n").arg(QLatin1String(Program),
                                                  QLatin1String(MNEMORA_VERSION)),
                    {}};
        }
    }
    if (!parsed) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return Refused(
                QStringLiteral("unknown option \"%1%2\"")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        // The only other fault the parser finds is an option's missing value.
        return Refused(QStringLiteral("--zoom needs ") + zoomNeeds);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refused(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    }
    CommandLine line;
    if (parser.isSet(zoom)) {
        const QString value = parser.value(zoom);
        const std::optional<int> percent = ZoomValue(value);
        if (!percent) {
            return Refused(QStringLiteral("--zoom needs %1, not \"%2\"").arg(zoomNeeds, value));
        }
        line.Zoom = *percent;
    }
    return line;
}

}  // namespace mnemora::app
