#include "lab/plot.h"

#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace mnemora::lab {

namespace {

constexpr int Width = 1000;
constexpr int Height = 640;

// The textbook capacity of a Hopfield memory with exact fields, as a fraction of N.
constexpr double TextbookLoad = 0.138;

QString Title(const CapacityOptions& options) {
    return QString(
               "Recall against load: %1, noise %2 %, %3 trials per load, step limit %4, "
               "seed %5")
        .arg(options.Letters ? "the letters A, B, ..." : "random patterns")
        .arg(options.NoiseLevel)
        .arg(options.Trials)
        .arg(options.StepLimit)
        .arg(QString::number(options.Seed));
}

// Passes Qt's messages on to standard error, except the note that no runtime folder is set,
// which the offscreen platform makes on machines without a desktop session and which says
// nothing about the plot.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) {
        return;
    }
    std::fputs(qPrintable(qFormatLogMessage(type, context, text)), stderr);
    std::fputc('\n', stderr);
}

// The Okabe-Ito colours, easy to tell apart also with a colour-vision deficiency.
const QColor CurveColours[] = {QColor(0, 114, 178),   QColor(213, 94, 0),  QColor(0, 158, 115),
                               QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233),
                               QColor(0, 0, 0),       QColor(240, 228, 66)};

// Tick spacing for an axis from 0 to `range`: 1, 2 or 5 times a power of ten, about eight
// ticks, and the decimals its labels need.
struct Ticks {
    double Interval;
    int Decimals;
};
Ticks NiceTicks(double range) {
    const double raw = range / 8.0;
    const int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    double interval = 10.0 * power;
    for (const double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= raw) {
            interval = mantissa * power;
            break;
        }
    }
    return {interval, std::max(0, -static_cast<int>(std::floor(std::log10(interval) + 1e-9)))};
}

// The colour of setting `s`: one per mode and time step, in the order they first appear.
std::size_t ColourIndex(const std::vector<DynamicsSetting>& settings, std::size_t s) {
    auto sameGroup = [](const DynamicsSetting& a, const DynamicsSetting& b) {
        return a.Mode == b.Mode && a.TimeStepTenths == b.TimeStepTenths;
    };
    std::vector<DynamicsSetting> groups;
    for (std::size_t k = 0; k <= s; ++k) {
        if (std::none_of(groups.begin(), groups.end(),
                         [&](const DynamicsSetting& g) { return sameGroup(g, settings[k]); })) {
            groups.push_back(settings[k]);
        }
    }
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const DynamicsSetting& g) {
        return sameGroup(g, settings[s]);
    });
    return static_cast<std::size_t>(found - groups.begin()) % std::size(CurveColours);
}

void Render(QGraphicsScene& scene, QPaintDevice& device) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, Width, Height), QRectF(0, 0, Width, Height));
}

}  // namespace

std::string WritePlot(const CapacityOptions& options, const CapacityResult& result,
                      const std::filesystem::path& svg, const std::filesystem::path& png) {
    // Offscreen always: the plot needs no display, even where one is at hand.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "mnemora-lab";
    char* argv[] = {name, nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(FilterMessages);
    QApplication application(argc, argv);

    QGraphicsScene scene;
    auto* chart = new QChart;  // owned by the scene
    scene.addItem(chart);
    scene.setSceneRect(0, 0, Width, Height);
    chart->setGeometry(0, 0, Width, Height);
    chart->setBackgroundBrush(Qt::white);
    chart->setTitle(Title(options));
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    chart->setTitleFont(titleFont);

    const double maxLoad = static_cast<double>(options.MaxPatterns) / NeuronCount;
    auto* xAxis = new QValueAxis;
    xAxis->setTitleText("load P / N  (P stored patterns, N = 156 neurons)");
    xAxis->setRange(0.0, maxLoad);
    const Ticks loadTicks = NiceTicks(maxLoad);
    xAxis->setTickType(QValueAxis::TicksDynamic);
    xAxis->setTickAnchor(0.0);
    xAxis->setTickInterval(loadTicks.Interval);
    xAxis->setLabelFormat(QString("%.%1f").arg(loadTicks.Decimals));
    auto* patternAxis = new QValueAxis;
    patternAxis->setTitleText("stored patterns P");
    patternAxis->setRange(0.0, options.MaxPatterns);
    const Ticks patternTicks = NiceTicks(options.MaxPatterns);
    patternAxis->setTickType(QValueAxis::TicksDynamic);
    patternAxis->setTickAnchor(0.0);
    patternAxis->setTickInterval(std::max(1.0, patternTicks.Interval));
    patternAxis->setLabelFormat("%.0f");
    patternAxis->setGridLineVisible(false);
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText("recall: fraction of runs ending on the stored pattern");
    yAxis->setRange(0.0, 1.0);
    yAxis->setLabelFormat("%.1f");
    yAxis->setTickCount(11);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(patternAxis, Qt::AlignTop);
    chart->addAxis(yAxis, Qt::AlignLeft);

    for (std::size_t s = 0; s < options.Dynamics.size(); ++s) {
        auto* series = new QLineSeries;
        series->setName(QString::fromStdString(options.Dynamics[s].Label()));
        for (std::size_t p = 0; p < result.Tallies.size(); ++p) {
            const Tally& t = result.Tallies[p][s];
            series->append(static_cast<double>(p + 1) / NeuronCount,
                           static_cast<double>(t.Recalled) / static_cast<double>(t.Probes));
        }
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
        // One colour per mode and time step, solid for sequential and dashed for parallel
        // timing, so that curves lying on one another stay visible.
        const DynamicsSetting& setting = options.Dynamics[s];
        const std::size_t colour = ColourIndex(options.Dynamics, s);
        QPen pen(CurveColours[colour], setting.Timing == UpdateTiming::Sequential ? 3.0 : 2.0,
                 setting.Timing == UpdateTiming::Sequential ? Qt::SolidLine : Qt::DashLine);
        series->setPen(pen);
        series->setPointsVisible(true);
    }
    if (static_cast<double>(options.MaxPatterns) / NeuronCount >= TextbookLoad) {
        auto* reference = new QLineSeries;
        reference->setName("0.138 N: textbook capacity with exact fields");
        reference->append(TextbookLoad, 0.0);
        reference->append(TextbookLoad, 1.0);
        reference->setPen(QPen(Qt::darkGray, 1.5, Qt::DashLine));
        chart->addSeries(reference);
        reference->attachAxis(xAxis);
        reference->attachAxis(yAxis);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart->legend()->setVisible(true);

    // The chart lays itself out in posted events; let them run before drawing it.
    QApplication::processEvents();
    QApplication::processEvents();

    QSvgGenerator generator;
    generator.setFileName(QString::fromStdString(svg.string()));
    generator.setSize(QSize(Width, Height));
    generator.setViewBox(QRect(0, 0, Width, Height));
    generator.setTitle("Mnemora: recall against load");
    generator.setDescription(Title(options));
    Render(scene, generator);
    std::error_code error;
    if (std::filesystem::file_size(svg, error) == 0 || error) {
        qInstallMessageHandler(previous);
        return "cannot write " + svg.string();
    }

    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    Render(scene, image);
    const bool saved = image.save(QString::fromStdString(png.string()), "PNG");
    qInstallMessageHandler(previous);
    if (!saved) {
        return "cannot write " + png.string();
    }
    return {};
}

}  // namespace mnemora::lab
