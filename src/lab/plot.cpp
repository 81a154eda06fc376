#include "lab/plot.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "lab/capacity_report.h"

namespace mnemora::lab {

namespace {

// The figure: a title, a grid of panels (a column per rule, a row per timing), the legend.
constexpr int PanelWidth = 420;
constexpr int PanelHeight = 330;
constexpr int Margin = 16;
constexpr int TitleHeight = 58;
constexpr int LegendRow = 30;
constexpr int TwoLines = 18;  // what a legend entry of two lines takes beyond one row
constexpr int LegendColumns = 2;
// How far the curves of one panel are shifted from one another, in patterns.
constexpr double ShiftPerCurve = 0.25;

// The literature's capacities with exact fields, in patterns for N neurons: 0.138 N for Hebb
// (Amit, Gutfreund and Sompolinsky 1985), N / sqrt(2 ln N) for Storkey's rule (Storkey 1997),
// N for the projection and Diederich and Opper's rule on independent patterns.
double LiteratureCapacity(LearningRule rule, int neurons) {
    const double n = neurons;
    switch (rule) {
        case LearningRule::Hebb:
            return 0.138 * n;
        case LearningRule::Storkey:
            return n / std::sqrt(2.0 * std::log(n));
        case LearningRule::Projection:
        case LearningRule::DiederichOpper:
            break;
    }
    return n;
}

QString NeuronsText(const CapacityOptions& options) {
    QStringList sizes;
    for (const int n : options.Neurons) {
        sizes << QString::number(n);
    }
    return sizes.join(", ");
}

QString Title(const CapacityOptions& options) {
    return QString(
               "Recall against load, N = %1: %2, noise %3 %, %4 trials per load (%5), step limit "
               "%6, seed %7.\nRecall: the share of runs that end in a fixed point equal to the "
               "stored pattern.")
        .arg(NeuronsText(options))
        .arg(options.Letters ? "the letters A, B, ..." : "random patterns")
        .arg(options.NoiseLevel)
        .arg(options.Trials)
        .arg(DesignName(options.TrialDesign))
        .arg(options.StepLimit)
        .arg(QString::number(options.Seed));
}

// Whether the x axis shows the load P / N rather than P: with several N, or loads asked for.
bool ByLoad(const CapacityOptions& options) {
    return options.Neurons.size() > 1 || options.Loads.ByLoad;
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

// The Okabe-Ito colours, easy to tell apart also with a colour-vision deficiency (their
// yellow, too pale on white, left out).
const QColor CurveColours[] = {QColor(0, 114, 178),   QColor(213, 94, 0),  QColor(0, 158, 115),
                               QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233),
                               QColor(0, 0, 0)};

const QScatterSeries::MarkerShape Markers[] = {
    QScatterSeries::MarkerShapeCircle,    QScatterSeries::MarkerShapeTriangle,
    QScatterSeries::MarkerShapeRectangle, QScatterSeries::MarkerShapeRotatedRectangle,
    QScatterSeries::MarkerShapeStar,      QScatterSeries::MarkerShapePentagon};

// What tells curves within a panel apart: N, the field and the dynamics' mode and time step.
// A kind looks the same in every panel: one colour, one marker, solid for the rounded field
// and dashed for the exact one.
struct CurveKind {
    int Neurons;
    FieldRule Field;
    UpdateMode Mode;
    int TimeStepTenths;
    friend bool operator==(const CurveKind&, const CurveKind&) = default;
};

CurveKind KindOf(int neurons, const CapacitySetting& s) {
    return {neurons, s.Field, s.Dynamics.Mode, s.Dynamics.TimeStepTenths};
}

QString KindLabel(const CurveKind& kind, bool withNeurons) {
    QString label = withNeurons ? QString("N = %1, ").arg(kind.Neurons) : QString();
    label += kind.Field == FieldRule::Rounded ? "field rounded after every term"
                                              : "exact field (double precision)";
    label += kind.Mode == UpdateMode::Discrete ? ", discrete" : ", continuous";
    if (kind.Mode == UpdateMode::Continuous) {
        label += kind.TimeStepTenths == 10 ? ", time step 1"
                                           : QString(", time step 0.%1").arg(kind.TimeStepTenths);
    }
    return label;
}

struct Look {
    QColor Colour;
    QScatterSeries::MarkerShape Marker;
    Qt::PenStyle Dash;
};

Look LookOf(std::size_t kindIndex, const CurveKind& kind) {
    return {CurveColours[kindIndex % std::size(CurveColours)],
            Markers[kindIndex % std::size(Markers)],
            kind.Field == FieldRule::Rounded ? Qt::SolidLine : Qt::DashLine};
}

// Tick spacing for an axis from 0 to `range`: 1, 2 or 5 times a power of ten, about `count`
// ticks.
double NiceInterval(double range, double count) {
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= raw) {
            return mantissa * power;
        }
    }
    return 10.0 * power;
}

// The outline of a marker of `size` pixels centred on the origin, as Qt Charts draws it.
QPainterPath MarkerPath(QScatterSeries::MarkerShape shape, double size) {
    QPainterPath path;
    const double r = size / 2.0;
    auto polygon = [&](int corners, double turn, bool star) {
        QPolygonF points;
        const int count = star ? 2 * corners : corners;
        for (int k = 0; k < count; ++k) {
            const double radius = star && k % 2 == 1 ? r * 0.45 : r;
            const double angle = turn + 2.0 * std::numbers::pi * k / count;
            points << QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        path.addPolygon(points);
        path.closeSubpath();
    };
    switch (shape) {
        case QScatterSeries::MarkerShapeCircle:
            path.addEllipse(QPointF(0, 0), r, r);
            break;
        case QScatterSeries::MarkerShapeRectangle:
            path.addRect(-r, -r, size, size);
            break;
        case QScatterSeries::MarkerShapeRotatedRectangle:
            polygon(4, 0.0, false);
            break;
        case QScatterSeries::MarkerShapeTriangle:
            polygon(3, -std::numbers::pi / 2, false);
            break;
        case QScatterSeries::MarkerShapeStar:
            polygon(5, -std::numbers::pi / 2, true);
            break;
        case QScatterSeries::MarkerShapePentagon:
            polygon(5, -std::numbers::pi / 2, false);
            break;
    }
    return path;
}

// One curve: the tallies of one N and one setting.
struct Curve {
    std::size_t NeuronIndex;
    std::size_t Setting;
};

// One panel: the curves of one rule and one timing, in their order.
struct Panel {
    RuleSetting Rule;
    UpdateTiming Timing;
    std::vector<Curve> Curves;
};

template <typename T>
std::size_t IndexIn(std::vector<T>& list, const T& value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) {
        return static_cast<std::size_t>(found - list.begin());
    }
    list.push_back(value);
    return list.size() - 1;
}

// Adds the curve `curve` to `chart`: its 95 % band, its line and its markers, shifted
// sideways by `shift` patterns (or the load of as many); the `layer`-th curve of its panel is
// drawn thinner than the ones before it, so that curves lying on one another all stay visible,
// and its markers (one every `step` loads) fall between those of the others.
void AddCurve(QChart* chart, QValueAxis* x, QValueAxis* y, const NeuronTallies& tallies,
              const Curve& curve, bool byLoad, const Look& look, double shift, int layer,
              int layers, int step) {
    auto* line = new QLineSeries(chart);
    auto* upper = new QLineSeries(chart);
    auto* lower = new QLineSeries(chart);
    auto* markers = new QScatterSeries(chart);
    const int first = step * layer / std::max(1, layers);
    const double scale = byLoad ? 1.0 / tallies.Neurons : 1.0;
    for (std::size_t p = 0; p < tallies.Patterns.size(); ++p) {
        const Tally& t = tallies.Tallies[p][curve.Setting];
        const double at = (static_cast<double>(tallies.Patterns[p]) + shift) * scale;
        const Interval interval = WilsonInterval(t.Recalled, t.Probes);
        const double recall =
            t.Probes > 0 ? static_cast<double>(t.Recalled) / static_cast<double>(t.Probes) : 0.0;
        line->append(at, recall);
        if (static_cast<int>(p) % step == first % step) {
            markers->append(at, recall);
        }
        upper->append(at, interval.High);
        lower->append(at, interval.Low);
    }
    auto* band = new QAreaSeries(upper, lower);
    QColor fill = look.Colour;
    fill.setAlpha(45);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    QPen pen(look.Colour, std::max(1.4, 3.0 - 1.0 * layer), look.Dash);
    pen.setCapStyle(Qt::FlatCap);
    line->setPen(pen);
    markers->setMarkerShape(look.Marker);
    markers->setMarkerSize(std::max(7.0, 11.0 - 2.0 * layer));
    markers->setColor(look.Colour);
    markers->setBorderColor(Qt::white);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(line),
          static_cast<QAbstractSeries*>(markers)}) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

// A dotted vertical line at `at`, the literature's capacity of the panel's rule.
void AddReference(QChart* chart, QValueAxis* x, QValueAxis* y, double at) {
    auto* reference = new QLineSeries(chart);
    reference->append(at, 0.0);
    reference->append(at, 1.0);
    reference->setPen(QPen(QColor(90, 90, 90), 1.6, Qt::DotLine));
    chart->addSeries(reference);
    reference->attachAxis(x);
    reference->attachAxis(y);
}

// The dotted curve of the share of stable stored patterns that the erf formula gives for
// Hebb's rule with the exact field (HebbStableFraction), in the colour of its curve, darker.
void AddStableFraction(QChart* chart, QValueAxis* x, QValueAxis* y, const NeuronTallies& tallies,
                       bool byLoad, const QColor& colour) {
    auto* formula = new QLineSeries(chart);
    const double scale = byLoad ? 1.0 / tallies.Neurons : 1.0;
    for (const int p : tallies.Patterns) {
        formula->append(p * scale, HebbStableFraction(tallies.Neurons, p));
    }
    formula->setPen(QPen(colour.darker(140), 2.0, Qt::DotLine));
    chart->addSeries(formula);
    formula->attachAxis(x);
    formula->attachAxis(y);
}

// "90 %: 16.3 [15.8–16.9], 50 %: 23.1 [...]" of one curve: where it falls below each level,
// as loads when the axis shows loads.
QString CrossingsText(const NeuronTallies& tallies, const Curve& curve, bool byLoad) {
    QStringList parts;
    const double scale = byLoad ? 1.0 / tallies.Neurons : 1.0;
    const int digits = byLoad ? 3 : 1;
    for (const double level : {0.9, 0.5}) {
        const Crossing c = CrossingOf(tallies, curve.Setting, level);
        QString text = level > 0.6 ? "90 %: " : "50 %: ";
        if (!c.Patterns) {
            text += QString::fromUtf8("\u2014");
        } else {
            text += QString::number(*c.Patterns * scale, 'f', digits);
            if (c.Low && c.High) {
                text += QString::fromUtf8(" [%1\u2013%2]")
                            .arg(QString::number(*c.Low * scale, 'f', digits),
                                 QString::number(*c.High * scale, 'f', digits));
            }
        }
        parts << text;
    }
    return parts.join(", ");
}

QChart* MakePanel(QGraphicsScene& scene, const CapacityOptions& options,
                  const CapacityResult& result, const std::vector<CapacitySetting>& settings,
                  const Panel& panel, std::vector<CurveKind>& kinds, QRectF where) {
    const bool byLoad = ByLoad(options);
    auto* chart = new QChart;  // owned by the scene
    scene.addItem(chart);
    chart->setGeometry(where);
    chart->setBackgroundBrush(Qt::white);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setVisible(false);
    chart->setTitle(
        QString("%1, %2 timing")
            .arg(QString::fromStdString(panel.Rule.Dense ? panel.Rule.Text() : panel.Rule.Name()),
                 TimingName(panel.Timing)));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);

    double largest = 0.0;
    for (const NeuronTallies& tallies : result.PerNeurons) {
        const double last = tallies.Patterns.back();
        largest = std::max(largest, byLoad ? last / tallies.Neurons : last);
    }
    auto* x = new QValueAxis;
    x->setTitleText(byLoad ? "load P / N" : "stored patterns P");
    const double end = byLoad ? largest * 1.02 : largest + 0.5;
    x->setRange(0.0, end);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0.0);
    const double interval = NiceInterval(largest, 8.0);
    x->setTickInterval(byLoad ? interval : std::max(1.0, interval));
    x->setLabelFormat(byLoad ? (interval < 0.01 ? "%.3f" : "%.2f") : "%.0f");
    auto* y = new QValueAxis;
    y->setTitleText("recall");
    y->setRange(-0.04, 1.04);  // curves at 0 and 1 stay clear of the frame
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0.0);
    y->setTickInterval(0.2);
    y->setLabelFormat("%.1f");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    std::vector<double> references;
    for (const NeuronTallies& tallies : result.PerNeurons) {
        const double capacity = LiteratureCapacity(panel.Rule.Kind, tallies.Neurons);
        const double at = byLoad ? capacity / tallies.Neurons : capacity;
        if (at <= end && std::find(references.begin(), references.end(), at) == references.end()) {
            references.push_back(at);
            AddReference(chart, x, y, at);
        }
    }
    // About twenty markers to a curve.
    std::size_t loads = 0;
    for (const NeuronTallies& tallies : result.PerNeurons) {
        loads = std::max(loads, tallies.Patterns.size());
    }
    const int step = std::max(1, static_cast<int>((loads + 19) / 20));
    const int count = static_cast<int>(panel.Curves.size());
    QStringList crossings;
    for (int k = 0; k < count; ++k) {
        const Curve& curve = panel.Curves[static_cast<std::size_t>(k)];
        const NeuronTallies& tallies = result.PerNeurons[curve.NeuronIndex];
        const CurveKind kind = KindOf(tallies.Neurons, settings[curve.Setting]);
        const std::size_t index = IndexIn(kinds, kind);
        const double shift = (k - (count - 1) / 2.0) * ShiftPerCurve;
        const Look look = LookOf(index, kind);
        AddCurve(chart, x, y, tallies, curve, byLoad, look, shift, k, count, step);
        if (options.NoiseLevel == 0 && panel.Rule.Kind == LearningRule::Hebb &&
            kind.Field == FieldRule::Exact && kind.Mode == UpdateMode::Discrete) {
            AddStableFraction(chart, x, y, tallies, byLoad, look.Colour);
        }
        crossings << QString("<span style=\"color:%1\">&#9632;</span> %2")
                         .arg(look.Colour.name(), CrossingsText(tallies, curve, byLoad));
    }
    // Where each curve falls below 90 % and 50 %, in the panel's upper right corner.
    auto* text = new QGraphicsTextItem;
    scene.addItem(text);
    QFont small;
    small.setPointSizeF(small.pointSizeF() * 0.75);
    text->setFont(small);
    text->setHtml("<div style=\"background-color:#ffffff\">" + crossings.join("<br>") + "</div>");
    text->setZValue(10);
    text->setPos(where.right() - text->boundingRect().width() - 10, where.top() + 36);
    return chart;
}

// The legend, below the panels: a line sample with its marker for every kind of curve, two
// to a row, then a row each for the band, the reference line and a note.
void AddLegend(QGraphicsScene& scene, const CapacityOptions& options,
               const std::vector<CurveKind>& kinds, double top, double width) {
    const bool withNeurons = options.Neurons.size() > 1;
    QFont font;
    font.setPointSizeF(font.pointSizeF() * 1.1);
    const double column = (width - 2 * Margin) / LegendColumns;
    auto text = [&](QPointF at, const QString& label) {
        auto* item = scene.addSimpleText(label, font);
        item->setPos(at.x() + 76, at.y() + 15 - item->boundingRect().height() / 2);
    };
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Look look = LookOf(k, kinds[k]);
        const QPointF at(Margin + column * static_cast<double>(k % LegendColumns),
                         top + LegendRow * static_cast<double>(k / LegendColumns));
        QPen pen(look.Colour, 3.0, look.Dash);
        pen.setCapStyle(Qt::FlatCap);
        scene.addLine(at.x() + 4, at.y() + 15, at.x() + 64, at.y() + 15, pen);
        auto* marker =
            scene.addPath(MarkerPath(look.Marker, 11.0), QPen(Qt::white, 1.0), QBrush(look.Colour));
        marker->setPos(at.x() + 34, at.y() + 15);
        text(at, KindLabel(kinds[k], withNeurons));
    }
    const double below =
        top + LegendRow * static_cast<double>((kinds.size() + LegendColumns - 1) / LegendColumns);
    const QPointF band(Margin, below);
    scene.addRect(band.x() + 4, band.y() + 7, 60, 16, Qt::NoPen, QBrush(QColor(0, 114, 178, 45)));
    text(band, "shaded: the 95 % interval of each recall (Wilson score)");
    const QPointF reference(Margin, below + LegendRow);
    scene.addLine(reference.x() + 4, reference.y() + 15, reference.x() + 64, reference.y() + 15,
                  QPen(QColor(90, 90, 90), 1.6, Qt::DotLine));
    QString literature = QString::fromUtf8(
        "dotted: the literature's capacity with the exact field, where it lies in range: 0.138 N "
        "(Hebb),\nN / \u221A(2 ln N) (Storkey), N (projection, diederich-opper)");
    if (options.NoiseLevel == 0) {
        literature += QString::fromUtf8(
            "; curved, in the Hebb panels: the share of stable\npatterns the erf formula gives, "
            "\u03A6((N + P \u2212 1) / \u221A((N \u2212 1)(P \u2212 1)))^N (self-weight 1)");
    }
    text(reference, literature);
    const QPointF note(Margin,
                       below + 2 * LegendRow + TwoLines + (options.NoiseLevel == 0 ? TwoLines : 0));
    text(note,
         QString::fromUtf8("Curves of one panel that lie on one another: each is drawn thinner "
                           "than the one before,\nshifted sideways by a quarter of a pattern, with "
                           "its markers between theirs. In each panel: where each curve\nfalls "
                           "below 90 % and 50 % recall, with the 95 % interval of the crossing "
                           "(from the Wilson bounds)."));
}

void Render(QGraphicsScene& scene, QPaintDevice& device, QSize size) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, size.width(), size.height());
    scene.render(&painter, all, all);
}

// The application object of a plot, on the offscreen platform always: the plot needs no
// display, even where one is at hand. Qt's messages go through FilterMessages meanwhile.
class Offscreen {
  public:
    Offscreen() : previous_(qInstallMessageHandler(FilterMessages)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    ~Offscreen() {
        application_.reset();
        qInstallMessageHandler(previous_);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

  private:
    QtMessageHandler previous_;
    int argc_ = 1;
    char name_[12] = "mnemora-lab";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Draws `scene` of `size` into the SVG file `svg` (titled `title`, described by `description`)
// and the PNG file `png`. Returns an empty text, or what went wrong.
std::string Save(QGraphicsScene& scene, QSize size, const std::filesystem::path& svg,
                 const std::filesystem::path& png, const QString& title,
                 const QString& description) {
    // The charts lay themselves out in posted events; let them run before drawing.
    QApplication::processEvents();
    QApplication::processEvents();

    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&drawn);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    generator.setDescription(description);
    Render(scene, generator, size);
    // Qt opens a group for every change of pen, most of them left empty: without those the
    // file is a third of the size and draws the same.
    QString text = QString::fromUtf8(drawn.data());
    text.remove(QRegularExpression("<g [^>]*>\\s*</g>\\s*"));
    QFile file(QString::fromStdString(svg.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) <= 0 ||
        !file.flush()) {
        return "cannot write " + svg.string();
    }
    file.close();

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    Render(scene, image, size);
    if (!image.save(QString::fromStdString(png.string()), "PNG")) {
        return "cannot write " + png.string();
    }
    return {};
}

}  // namespace

std::string WritePlot(const CapacityOptions& options, const CapacityResult& result,
                      const std::filesystem::path& svg, const std::filesystem::path& png) {
    const Offscreen offscreen;
    // The panels: a column per rule and a row per timing, in the order they first appear.
    const std::vector<CapacitySetting> settings = options.Settings();
    std::vector<RuleSetting> rules;
    std::vector<UpdateTiming> timings;
    for (const CapacitySetting& s : settings) {
        IndexIn(rules, s.Rule);
        IndexIn(timings, s.Dynamics.Timing);
    }
    std::vector<Panel> panels;
    for (const UpdateTiming timing : timings) {
        for (const RuleSetting& rule : rules) {
            panels.push_back({rule, timing, {}});
        }
    }
    std::vector<CurveKind> kinds;
    for (std::size_t ni = 0; ni < result.PerNeurons.size(); ++ni) {
        for (std::size_t s = 0; s < settings.size(); ++s) {
            panels[IndexIn(timings, settings[s].Dynamics.Timing) * rules.size() +
                   IndexIn(rules, settings[s].Rule)]
                .Curves.push_back({ni, s});
            IndexIn(kinds, KindOf(result.PerNeurons[ni].Neurons, settings[s]));
        }
    }
    const int columns = static_cast<int>(rules.size());
    const int rows = static_cast<int>(timings.size());
    const int width = std::max(2 * Margin + columns * PanelWidth, 1100);
    // The kinds two to a row, then the band, the reference line and the note (the last two
    // of two lines each).
    const int legendRows = static_cast<int>((kinds.size() + LegendColumns - 1) / LegendColumns) + 3;
    const int height =
        TitleHeight + rows * PanelHeight + Margin + legendRows * LegendRow + 5 * TwoLines + Margin;
    const QSize size(width, height);

    QGraphicsScene scene;
    scene.setSceneRect(0, 0, width, height);
    scene.setBackgroundBrush(Qt::white);
    scene.addRect(0, 0, width, height, Qt::NoPen, QBrush(Qt::white));
    QFont titleFont;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    auto* title = scene.addSimpleText(Title(options), titleFont);
    title->setPos(Margin, 10);
    const double left = (width - columns * PanelWidth) / 2.0;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        const QRectF where(left + static_cast<double>(k % rules.size()) * PanelWidth,
                           TitleHeight + static_cast<double>(k / rules.size()) * PanelHeight,
                           PanelWidth, PanelHeight);
        MakePanel(scene, options, result, settings, panels[k], kinds, where);
    }
    AddLegend(scene, options, kinds, TitleHeight + rows * PanelHeight + Margin, width);

    return Save(scene, size, svg, png, "Mnemora: recall against load", Title(options));
}

std::string WriteNeuronsPlot(const CapacityOptions& options, const CapacityResult& result,
                             const std::filesystem::path& svg, const std::filesystem::path& png) {
    const Offscreen offscreen;
    const std::vector<CapacitySetting> settings = options.Settings();
    const QSize size(1100, 760);
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, size.width(), size.height());
    scene.setBackgroundBrush(Qt::white);
    scene.addRect(0, 0, size.width(), size.height(), Qt::NoPen, QBrush(Qt::white));
    const QString title =
        QString(
            "The load at which recall falls below 50 %%, against N: %1, noise %2 %%, %3 "
            "trials per load (%4),\nstep limit %5, seed %6. Bars: the 95 %% interval of the "
            "crossing (from the Wilson bounds).")
            .arg(options.Letters ? "the letters A, B, ..." : "random patterns")
            .arg(options.NoiseLevel)
            .arg(options.Trials)
            .arg(DesignName(options.TrialDesign))
            .arg(options.StepLimit)
            .arg(QString::number(options.Seed));
    QFont titleFont;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    scene.addSimpleText(QString(title).replace("%%", "%"), titleFont)->setPos(Margin, 10);

    auto* chart = new QChart;  // owned by the scene
    scene.addItem(chart);
    chart->setGeometry(QRectF(Margin, TitleHeight, size.width() - 2 * Margin,
                              size.height() - TitleHeight - Margin));
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* x = new QLogValueAxis;
    x->setTitleText("neurons N");
    x->setBase(2.0);
    x->setLabelFormat("%.0f");
    const auto [fewest, most] = std::minmax_element(options.Neurons.begin(), options.Neurons.end());
    x->setRange(*fewest / 1.3, *most * 1.3);
    auto* y = new QValueAxis;
    y->setTitleText("load P / N where recall falls below 0.5");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    double highest = 0.2;
    auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    for (std::size_t s = 0; s < settings.size(); ++s) {
        const QColor colour = CurveColours[s % std::size(CurveColours)];
        auto* line = new QLineSeries(chart);
        // A dense rule's parameters tell its curves apart.
        line->setName(QString::fromStdString(
            settings[s].Rule.Dense ? settings[s].Rule.Text() + "," + settings[s].Dynamics.Name()
                                   : settings[s].Name()));
        QPen pen(colour, 2.0,
                 settings[s].Field == FieldRule::Rounded ? Qt::SolidLine : Qt::DashLine);
        line->setPen(pen);
        auto* points = new QScatterSeries(chart);
        points->setMarkerShape(Markers[s % std::size(Markers)]);
        points->setMarkerSize(9.0);
        points->setColor(colour);
        points->setBorderColor(Qt::white);
        for (const NeuronTallies& tallies : result.PerNeurons) {
            const Crossing c = CrossingOf(tallies, s, 0.5);
            if (!c.Patterns) {
                continue;
            }
            const double n = tallies.Neurons;
            line->append(n, *c.Patterns / n);
            points->append(n, *c.Patterns / n);
            highest = std::max(highest, *c.Patterns / n);
            if (c.Low && c.High) {
                auto* bar = new QLineSeries(chart);
                bar->append(n, *c.Low / n);
                bar->append(n, *c.High / n);
                bar->setPen(QPen(colour, 1.2));
                attach(bar);
                highest = std::max(highest, *c.High / n);
            }
        }
        attach(line);
        attach(points);
        chart->legend()->markers(points).front()->setVisible(false);
    }
    // The literature: 0.138 (Amit, Gutfreund and Sompolinsky 1985), and 1 / (2 ln N), the load
    // N / (2 ln N) / N up to which every stored pattern stays a fixed point (McEliece, Posner,
    // Rodemich and Venkatesh 1987).
    auto* amit = new QLineSeries(chart);
    amit->setName("0.138");
    auto* mceliece = new QLineSeries(chart);
    mceliece->setName("N / (2 ln N) / N");
    for (double n = *fewest / 1.3; n <= *most * 1.3; n *= 1.05) {
        amit->append(n, 0.138);
        mceliece->append(n, 1.0 / (2.0 * std::log(n)));
    }
    amit->setPen(QPen(QColor(90, 90, 90), 1.8, Qt::DotLine));
    mceliece->setPen(QPen(QColor(150, 60, 60), 1.8, Qt::DotLine));
    attach(amit);
    attach(mceliece);
    for (QLegendMarker* marker : chart->legend()->markers()) {
        if (marker->label().isEmpty()) {
            marker->setVisible(false);
        }
    }
    y->setRange(0.0, std::ceil(highest * 10.0 + 0.5) / 10.0);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0.0);
    y->setTickInterval(0.05);
    y->setLabelFormat("%.2f");
    return Save(scene, size, svg, png, "Mnemora: the load at 50 % recall against N",
                QString(title).replace("%%", "%"));
}

}  // namespace mnemora::lab
