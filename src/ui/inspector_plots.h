// The inspector's plots against the Update count since the last letter, noise or Reset: the
// energy, and the overlap m with each stored pattern. They follow the inspector's history
// (session::Inspection::Trace), in which every Update is a point (also those inside a script's
// `update K` or `settle`): each point is drawn as a mark, and only points of successive
// Updates are joined by a line (session::JoinedRuns), so no line ever crosses Updates that
// the history does not hold.
//
// Each stored pattern has a colour and a mark of its own (a qualitative palette of nine
// colours with three marks, so that up to 27 stay apart) and its name in the legend ("A",
// "A (2)", "pattern 3"); the one nearest the state is drawn bold. Which patterns are drawn,
// and the title then, come from session::PatternsToPlot: with more than MostPatternsShown, only
// the MostNearShown nearest, and the plot says so.
//
// Under the exponential and the modern memory a switch beside the overlap plot shows in its
// place the share each stored pattern takes in the update (session::SharesOf: the softmax of
// the overlaps, which pattern the memory "attends to"), with the same patterns, colours and
// legend. The energy plot shows the memory's own energy, ln(-E) for the exponential one.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "session/inspection.h"
#include "session/plotted_patterns.h"
#include "ui/zoom.h"

class QChart;
class QCheckBox;
class QChartView;
class QGridLayout;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace mnemora::ui {

class InspectorPlots : public QWidget, public Zoomable {
    Q_OBJECT
  public:
    /// Up to this many stored patterns, every one is drawn.
    static constexpr int MostPatternsShown = static_cast<int>(session::MostPatternsPlotted);
    /// With more, the ones nearest the state, this many.
    static constexpr int MostNearShown = static_cast<int>(session::MostNearPlotted);
    /// The most stretches of joined points drawn as lines per series (the latest ones); older
    /// ones keep their marks.
    static constexpr int MostLines = 16;

    explicit InspectorPlots(QWidget* parent);
    ~InspectorPlots() override;

    /// Brings both plots up to `inspection`'s history, the nearest pattern drawn bold, and the
    /// legend to the names of the patterns shown. Reads `inspection` only.
    void ShowTrace(const session::Inspection& inspection);

    /// What the plots show, for those who check: the marks of the energy, and those of the
    /// n-th pattern shown (from 0) with its pattern's index and name; the lines of each.
    const QScatterSeries& EnergyMarks() const { return *energyMarks_; }
    const std::vector<QLineSeries*>& EnergyLines() const { return energyLines_; }
    int PatternsShown() const { return static_cast<int>(shown_.size()); }
    const QScatterSeries& OverlapMarks(int n) const;
    const std::vector<QLineSeries*>& OverlapLines(int n) const;
    int ShownPattern(int n) const;
    /// The legend's entries, in order.
    QStringList LegendEntries() const;
    /// The overlap plot's title (it says when only the nearest patterns are drawn).
    QString OverlapTitle() const;
    /// The energy plot's title.
    QString EnergyTitle() const;
    /// The switch between the overlaps and the shares; offered only under a memory with shares.
    QCheckBox& SharesSwitch() const { return *sharesSwitch_; }
    /// Whether the overlap plot shows the shares now.
    bool SharesShown() const { return sharesShown_; }

    /// The plots' least size, their texts and their marks follow the window's zoom.
    void Zoomed(int percent) override;

    /// The colour and the mark of the n-th pattern of the palette.
    static QColor PatternColour(int n);
    static int PatternMarkShape(int n);

  private:
    struct Shown {
        int pattern = -1;  // the stored pattern's index
        QScatterSeries* marks = nullptr;
        std::vector<QLineSeries*> lines;
    };

    void Draw(const std::vector<session::TracePoint>& trace);
    void ShowValues();
    void ChoosePatterns(const session::Inspection& inspection);
    void ShowLegend(const std::vector<std::string>& names);
    void FitAxes(const std::vector<session::TracePoint>& trace);

    QChart* energyChart_;
    QChart* overlapChart_;
    QChartView* energyView_;
    QChartView* overlapView_;
    QValueAxis* energyX_;
    QValueAxis* energyY_;
    QValueAxis* overlapX_;
    QValueAxis* overlapY_;
    QScatterSeries* energyMarks_;
    std::vector<QLineSeries*> energyLines_;
    std::vector<Shown> shown_;
    QWidget* legend_;
    QCheckBox* sharesSwitch_;
    const session::Inspection* last_ = nullptr;
    bool sharesShown_ = false;
    bool logarithmic_ = false;
    QGridLayout* legendLayout_;
    std::vector<QLabel*> legendEntries_;  // the names
    std::vector<QLabel*> legendMarks_;    // beside each, its mark
    int legendColumns_ = 0;
    int bold_ = -1;
    qreal markSize_;
};

}  // namespace mnemora::ui
