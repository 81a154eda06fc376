#include "inspector_plots.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace mnemora::ui {
namespace {

constexpr qreal ThinPen = 1.0;
constexpr qreal BoldPen = 3.5;
constexpr qreal MarkSize = 7.0;
// The least size of each plot, at 100 %.
constexpr QSize LeastPlot(260, 170);
const QString UpdatesTitle = QStringLiteral("Updates since letter, noise or Reset");

// Paul Tol's "muted" qualitative scheme: nine colours that stay apart for most eyes, also for
// those who confuse red and green, and on a projector.
constexpr QRgb Palette[] = {0xCC6677, 0x332288, 0xDDCC77, 0x117733, 0x88CCEE,
                            0x882255, 0x44AA99, 0x999933, 0xAA4499};
constexpr int Colours = static_cast<int>(std::size(Palette));
constexpr QScatterSeries::MarkerShape Marks[] = {QScatterSeries::MarkerShapeCircle,
                                                 QScatterSeries::MarkerShapeRectangle,
                                                 QScatterSeries::MarkerShapeTriangle};
constexpr int MarkCount = static_cast<int>(std::size(Marks));

QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    return chart;
}

QValueAxis* NewAxis(QChart* chart, Qt::Alignment alignment, const QString& title,
                    const QString& format) {
    auto* axis = new QValueAxis;
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTitleText(title);
    // Regular rather than bold, so that the long title fits under the plot.
    QFont font = axis->titleFont();
    font.setBold(false);
    axis->setTitleFont(font);
    axis->setLabelFormat(format);
    chart->addAxis(axis, alignment);
    return axis;
}

QChartView* NewView(QWidget* parent, QChart* chart, const QString& name,
                    const QString& description) {
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(name);
    view->setAccessibleDescription(description);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(LeastPlot);
    // It does nothing with keys: no stop of the Tab key.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

// The step of 1, 2 or 5 times a power of ten, at least `least`, that cuts `span` into at most
// `parts` parts.
double NiceStep(double span, int parts, double least) {
    const double raw = std::max(span / parts, least);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10.0 * power;
}

// Sets `axis` to [low, high] with ticks every `step` from `anchor`, when that differs. The
// axis makes its ticks at once, so a wide range never meets a fine step on the way: a coarser
// step comes before the range, a finer one after it.
void SetAxis(QValueAxis* axis, double low, double high, double step, double anchor) {
    const bool coarser = step > axis->tickInterval();
    if (coarser) {
        axis->setTickInterval(step);
    }
    if (axis->min() != low || axis->max() != high) {
        axis->setRange(low, high);
    }
    if (axis->tickAnchor() != anchor) {
        axis->setTickAnchor(anchor);
    }
    if (!coarser && axis->tickInterval() != step) {
        axis->setTickInterval(step);
    }
}

// Thin lines are cosmetic, which the painter draws much faster than wide ones.
void SetPen(QLineSeries* series, const QColor& colour, qreal width) {
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setCosmetic(width <= ThinPen);
    series->setPen(pen);
}

QScatterSeries* NewMarks(QChart* chart, QValueAxis* x, QValueAxis* y, const QColor& colour,
                         QScatterSeries::MarkerShape shape, qreal size) {
    auto* marks = new QScatterSeries;
    marks->setMarkerShape(shape);
    marks->setMarkerSize(size);
    marks->setColor(colour);
    marks->setBorderColor(colour.darker(150));
    chart->addSeries(marks);
    marks->attachAxis(x);
    marks->attachAxis(y);
    return marks;
}

// The series `lines` grown to `count`, each new one in the chart on the two axes.
void GrowLines(std::vector<QLineSeries*>& lines, std::size_t count, QChart* chart, QValueAxis* x,
               QValueAxis* y) {
    while (lines.size() < count) {
        auto* line = new QLineSeries;
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        lines.push_back(line);
    }
}

// The value of the trace's point `i` that a series draws.
using Value = double (*)(const session::TracePoint&, std::size_t which);

// Draws the trace's points as marks and its latest stretches of joined points as lines.
void DrawSeries(const std::vector<session::TracePoint>& trace,
                const std::vector<session::TraceRun>& runs, std::size_t which, Value value,
                QScatterSeries* marks, std::vector<QLineSeries*>& lines, QChart* chart,
                QValueAxis* x, QValueAxis* y) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(trace.size()));
    for (const session::TracePoint& p : trace) {
        points.append(QPointF(static_cast<qreal>(p.Update), value(p, which)));
    }
    marks->replace(points);
    std::vector<const session::TraceRun*> joined;
    for (const session::TraceRun& run : runs) {
        if (run.Count >= 2) {
            joined.push_back(&run);
        }
    }
    const std::size_t drawn =
        std::min<std::size_t>(joined.size(), static_cast<std::size_t>(InspectorPlots::MostLines));
    GrowLines(lines, drawn, chart, x, y);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k < drawn) {
            const session::TraceRun& run = *joined[joined.size() - drawn + k];
            lines[k]->replace(
                points.mid(static_cast<qsizetype>(run.First), static_cast<qsizetype>(run.Count)));
        } else if (lines[k]->count() > 0) {
            lines[k]->clear();
        }
    }
}

double EnergyOf(const session::TracePoint& p, std::size_t) {
    return p.Energy;
}

double OverlapOf(const session::TracePoint& p, std::size_t k) {
    return k < p.M.size() ? p.M[k] : 0.0;
}

double ShareOf(const session::TracePoint& p, std::size_t k) {
    return k < p.Shares.size() ? p.Shares[k] : 0.0;
}

// The energy as drawn: ln(-E) of no stored pattern, -infinity, at 0.
double DrawnEnergyOf(const session::TracePoint& p, std::size_t) {
    return std::isfinite(p.Energy) ? p.Energy : 0.0;
}

// A legend mark: the pattern's mark in its colour.
QPixmap MarkPicture(const QColor& colour, QScatterSeries::MarkerShape shape, int side) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(150), 1.0));
    painter.setBrush(colour);
    const QRectF box(1.5, 1.5, side - 3.0, side - 3.0);
    switch (shape) {
        case QScatterSeries::MarkerShapeRectangle:
            painter.drawRect(box);
            break;
        case QScatterSeries::MarkerShapeTriangle:
            painter.drawPolygon(QPolygonF(
                {QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()}));
            break;
        default:
            painter.drawEllipse(box);
            break;
    }
    return picture;
}

}  // namespace

QColor InspectorPlots::PatternColour(int n) {
    return QColor(Palette[n % Colours]);
}

int InspectorPlots::PatternMarkShape(int n) {
    return static_cast<int>(Marks[(n / Colours) % MarkCount]);
}

InspectorPlots::InspectorPlots(QWidget* parent)
    : QWidget(parent),
      energyChart_(NewChart(QStringLiteral("Energy"))),
      overlapChart_(NewChart(QStringLiteral("Overlap m with each stored pattern"))) {
    energyView_ = NewView(this, energyChart_, QStringLiteral("energy plot"),
                          QStringLiteral("the energy after each Update since the last letter, "
                                         "noise or Reset"));
    overlapView_ = NewView(this, overlapChart_, QStringLiteral("overlap plot"),
                           QStringLiteral("the overlap m with each stored pattern after each "
                                          "Update since the last letter, noise or Reset"));
    energyX_ = NewAxis(energyChart_, Qt::AlignBottom, UpdatesTitle, QStringLiteral("%d"));
    energyY_ = NewAxis(energyChart_, Qt::AlignLeft, QStringLiteral("energy"), QStringLiteral("%g"));
    overlapX_ = NewAxis(overlapChart_, Qt::AlignBottom, UpdatesTitle, QStringLiteral("%d"));
    overlapY_ = NewAxis(overlapChart_, Qt::AlignLeft, QStringLiteral("m"), QStringLiteral("%.1f"));
    SetAxis(overlapY_, -1.05, 1.05, 0.5, -1.0);
    for (QValueAxis* x : {energyX_, overlapX_}) {
        SetAxis(x, -0.5, 10.5, 2.0, 0.0);
    }
    markSize_ = MarkSize;
    energyMarks_ = NewMarks(energyChart_, energyX_, energyY_, QColor(0x0072B2),
                            QScatterSeries::MarkerShapeCircle, markSize_);

    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("OverlapLegend"));
    legend_->setAccessibleName(QStringLiteral("legend of the overlap plot"));
    legendLayout_ = new QGridLayout(legend_);
    legendLayout_->setContentsMargins(4, 0, 4, 0);
    legendLayout_->setHorizontalSpacing(10);
    legendLayout_->setVerticalSpacing(0);

    sharesSwitch_ = new QCheckBox(QStringLiteral("Shares in the update"), this);
    sharesSwitch_->setObjectName(QStringLiteral("SharesSwitch"));
    sharesSwitch_->setToolTip(QStringLiteral(
        "under the dense exponential and the modern memory: the share each stored pattern takes "
        "in the update, e^(b mμ) / Σν e^(b mν), instead of its overlap m "
        "— the pattern the memory attends to"));
    sharesSwitch_->setEnabled(false);
    connect(sharesSwitch_, &QCheckBox::toggled, this, [this] {
        if (last_ != nullptr) {
            ShowTrace(*last_);
        }
    });

    auto* overlapColumn = new QVBoxLayout;
    overlapColumn->setContentsMargins(0, 0, 0, 0);
    overlapColumn->addWidget(sharesSwitch_);
    overlapColumn->addWidget(overlapView_, 1);
    overlapColumn->addWidget(legend_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(energyView_, 1);
    layout->addLayout(overlapColumn, 1);
}

InspectorPlots::~InspectorPlots() = default;

void InspectorPlots::Zoomed(int percent) {
    for (QChartView* view : {energyView_, overlapView_}) {
        view->setMinimumSize(ZoomedPixels(LeastPlot.width(), percent),
                             ZoomedPixels(LeastPlot.height(), percent));
    }
    // The charts draw their texts in fonts of their own: the widget's, which the zoom has set.
    QFont labels = font();
    QFont title = labels;
    title.setBold(true);
    for (QChart* chart : {energyChart_, overlapChart_}) {
        chart->setTitleFont(title);
    }
    for (QValueAxis* axis : {energyX_, energyY_, overlapX_, overlapY_}) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(labels);
    }
    markSize_ = MarkSize * percent / DesignZoom;
    energyMarks_->setMarkerSize(markSize_);
    for (Shown& s : shown_) {
        s.marks->setMarkerSize(markSize_);
    }
    legendColumns_ = 0;  // laid out afresh at the next drawing
}

const QScatterSeries& InspectorPlots::OverlapMarks(int n) const {
    return *shown_[static_cast<std::size_t>(n)].marks;
}

const std::vector<QLineSeries*>& InspectorPlots::OverlapLines(int n) const {
    return shown_[static_cast<std::size_t>(n)].lines;
}

int InspectorPlots::ShownPattern(int n) const {
    return shown_[static_cast<std::size_t>(n)].pattern;
}

QStringList InspectorPlots::LegendEntries() const {
    QStringList entries;
    for (const QLabel* entry : legendEntries_) {
        entries << entry->text();
    }
    return entries;
}

QString InspectorPlots::OverlapTitle() const {
    return overlapChart_->title();
}

QString InspectorPlots::EnergyTitle() const {
    return energyChart_->title();
}

void InspectorPlots::ChoosePatterns(const session::Inspection& inspection) {
    const session::PlottedPatterns plotted = session::PatternsToPlot(inspection.Overlaps());
    const std::vector<int>& chosen = plotted.Patterns;
    const bool all = plotted.All;
    QString title = QString::fromStdString(plotted.Title);
    if (sharesShown_) {
        title.replace(QStringLiteral("Overlap m with"), QStringLiteral("Share in the update of"));
    }
    overlapChart_->setTitle(title);
    while (shown_.size() > chosen.size()) {
        Shown& gone = shown_.back();
        overlapChart_->removeSeries(gone.marks);
        delete gone.marks;
        for (QLineSeries* line : gone.lines) {
            overlapChart_->removeSeries(line);
            delete line;
        }
        shown_.pop_back();
    }
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        // The palette by the pattern's place when all are drawn, so its colour stays; by the
        // place among those drawn otherwise, so that the few stay apart.
        const int slot = all ? chosen[n] : static_cast<int>(n);
        const QColor colour = PatternColour(slot);
        const auto shape = static_cast<QScatterSeries::MarkerShape>(PatternMarkShape(slot));
        if (n == shown_.size()) {
            shown_.push_back(Shown{});
            shown_.back().marks =
                NewMarks(overlapChart_, overlapX_, overlapY_, colour, shape, markSize_);
        }
        Shown& s = shown_[n];
        if (s.pattern != chosen[n]) {
            s.pattern = chosen[n];
            s.marks->setColor(colour);
            s.marks->setBorderColor(colour.darker(150));
            s.marks->setMarkerShape(shape);
            for (QLineSeries* line : s.lines) {
                SetPen(line, colour, ThinPen);
            }
            bold_ = -1;
        }
    }
}

void InspectorPlots::Draw(const std::vector<session::TracePoint>& trace) {
    const std::vector<session::TraceRun> runs = session::JoinedRuns(trace);
    const std::size_t linesBefore = energyLines_.size();
    DrawSeries(trace, runs, 0, logarithmic_ ? DrawnEnergyOf : EnergyOf, energyMarks_, energyLines_,
               energyChart_, energyX_, energyY_);
    for (std::size_t k = linesBefore; k < energyLines_.size(); ++k) {
        SetPen(energyLines_[k], energyMarks_->color(), 2.0);
    }
    for (Shown& s : shown_) {
        const std::size_t before = s.lines.size();
        DrawSeries(trace, runs, static_cast<std::size_t>(s.pattern),
                   sharesShown_ ? ShareOf : OverlapOf, s.marks, s.lines, overlapChart_, overlapX_,
                   overlapY_);
        for (std::size_t k = before; k < s.lines.size(); ++k) {
            SetPen(s.lines[k], s.marks->color(), ThinPen);
        }
    }
}

void InspectorPlots::ShowLegend(const std::vector<std::string>& names) {
    while (legendEntries_.size() > shown_.size()) {
        delete legendEntries_.back();
        legendEntries_.pop_back();
        delete legendMarks_.back();
        legendMarks_.pop_back();
    }
    const int side = fontMetrics().height();
    for (std::size_t n = 0; n < shown_.size(); ++n) {
        if (n == legendEntries_.size()) {
            legendMarks_.push_back(new QLabel(legend_));
            auto* entry = new QLabel(legend_);
            entry->setObjectName(QStringLiteral("LegendEntry%1").arg(n));
            entry->setTextFormat(Qt::PlainText);
            legendEntries_.push_back(entry);
        }
        const Shown& s = shown_[n];
        const auto k = static_cast<std::size_t>(s.pattern);
        const QString name = k < names.size() ? QString::fromStdString(names[k])
                                              : QStringLiteral("pattern %1").arg(s.pattern + 1);
        if (legendEntries_[n]->text() != name) {
            legendEntries_[n]->setText(name);
            legendEntries_[n]->setToolTip(QStringLiteral("the overlap with %1").arg(name));
            legendEntries_[n]->setAccessibleName(QStringLiteral("legend: %1").arg(name));
        }
        legendMarks_[n]->setPixmap(MarkPicture(s.marks->color(), s.marks->markerShape(), side));
    }
    // In as many columns as the plot's width allows, the entries row by row.
    int widest = 0;
    for (const QLabel* entry : legendEntries_) {
        widest = std::max(widest, entry->fontMetrics().horizontalAdvance(entry->text()));
    }
    const int columns =
        std::max(1, (overlapView_->width() - 8) / std::max(1, widest + side + 2 * 10));
    if (columns != legendColumns_ ||
        legendLayout_->count() != 2 * static_cast<int>(shown_.size())) {
        for (int c = 0; c <= 2 * std::max(columns, legendColumns_); ++c) {
            legendLayout_->setColumnStretch(c, 0);
        }
        // The entries packed to the left, the room left over after the last column.
        legendLayout_->setColumnStretch(2 * columns, 1);
        legendColumns_ = columns;
        for (std::size_t n = 0; n < legendEntries_.size(); ++n) {
            legendLayout_->removeWidget(legendMarks_[n]);
            legendLayout_->removeWidget(legendEntries_[n]);
            const int row = static_cast<int>(n) / columns;
            const int column = 2 * (static_cast<int>(n) % columns);
            legendLayout_->addWidget(legendMarks_[n], row, column);
            legendLayout_->addWidget(legendEntries_[n], row, column + 1);
        }
    }
    legend_->setVisible(!legendEntries_.empty());
}

void InspectorPlots::ShowValues() {
    // The overlaps from -1 to 1, the shares from 0 to 1; the energy on its scale.
    if (sharesShown_) {
        overlapY_->setTitleText(QStringLiteral("share"));
        SetAxis(overlapY_, -0.05, 1.05, 0.2, 0.0);
    } else {
        overlapY_->setTitleText(QStringLiteral("m"));
        SetAxis(overlapY_, -1.05, 1.05, 0.5, -1.0);
    }
    energyChart_->setTitle(logarithmic_ ? QStringLiteral("ln(−E), the log of minus the energy")
                                        : QStringLiteral("Energy"));
    energyY_->setTitleText(logarithmic_ ? QStringLiteral("ln(−E)") : QStringLiteral("energy"));
}

void InspectorPlots::ShowTrace(const session::Inspection& inspection) {
    last_ = &inspection;
    const bool offered = !inspection.Shares().empty();
    if (sharesSwitch_->isEnabled() != offered) {
        sharesSwitch_->setEnabled(offered);
    }
    const bool shares = offered && sharesSwitch_->isChecked();
    if (shares != sharesShown_ || inspection.EnergyIsLogarithmic() != logarithmic_) {
        sharesShown_ = shares;
        logarithmic_ = inspection.EnergyIsLogarithmic();
        ShowValues();
    }
    ChoosePatterns(inspection);
    const std::vector<session::TracePoint>& trace = inspection.Trace();
    Draw(trace);
    ShowLegend(inspection.Texts().PatternNames);
    FitAxes(trace);
    // The nearest one bold.
    const int nearest = inspection.Nearest().Index;
    int boldNow = -1;
    for (std::size_t n = 0; n < shown_.size(); ++n) {
        if (shown_[n].pattern == nearest) {
            boldNow = static_cast<int>(n);
        }
    }
    if (boldNow != bold_ || boldNow >= 0) {
        for (std::size_t n = 0; n < shown_.size(); ++n) {
            const qreal width = static_cast<int>(n) == boldNow ? BoldPen : ThinPen;
            for (QLineSeries* line : shown_[n].lines) {
                if (line->pen().widthF() != width) {
                    SetPen(line, shown_[n].marks->color(), width);
                }
            }
        }
        bold_ = boldNow;
    }
}

void InspectorPlots::FitAxes(const std::vector<session::TracePoint>& trace) {
    if (trace.empty()) {
        return;
    }
    const auto first = static_cast<double>(trace.front().Update);
    const double span = static_cast<double>(trace.back().Update) - first;
    const double step = NiceStep(span, 5, 2.0);
    const double last = first + step * std::max(5.0, std::ceil(span / step));
    // A quarter step beyond either end, so that the marks there are whole.
    for (QValueAxis* x : {energyX_, overlapX_}) {
        SetAxis(x, first - step / 4, last + step / 4, step, first);
    }
    const auto [low, high] = std::minmax_element(
        trace.begin(), trace.end(), [](const session::TracePoint& a, const session::TracePoint& b) {
            return DrawnEnergyOf(a, 0) < DrawnEnergyOf(b, 0);
        });
    const double lowest = DrawnEnergyOf(*low, 0);
    const double highest = DrawnEnergyOf(*high, 0);
    const double energyStep = NiceStep(highest - lowest, 4, logarithmic_ ? 0.1 : 1.0);
    double bottom = std::floor(lowest / energyStep) * energyStep;
    double top = std::ceil(highest / energyStep) * energyStep;
    if (top - bottom < 2.0 * energyStep) {
        bottom -= energyStep;
        top += energyStep;
    }
    SetAxis(energyY_, bottom, top, energyStep, bottom);
}

}  // namespace mnemora::ui
