// The inspector's list of stored patterns, in the order learned: for each a small picture of
// the pattern and a readout of its overlap and distances, the nearest one framed. It scrolls;
// each row is made once when its pattern appears, and a refresh changes only texts.
#pragma once

#include <QScrollArea>
#include <string>
#include <vector>

#include "session/main_window.h"
#include "ui/zoom.h"

class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mnemora::ui {
class WrappedLabel;
}

namespace mnemora::ui {

/// A pattern as a picture of the grid: red for +1, grey for -1, `scale` pixels a cell.
QImage PatternPicture(const session::Pattern& pattern, int scale);

class PatternList : public QScrollArea, public Zoomable {
    Q_OBJECT
  public:
    /// Pixels a cell of a pattern's picture takes each way, at 100 %.
    static constexpr int PictureScale = 3;
    explicit PatternList(QWidget* parent);
    ~PatternList() override;

    /// The rows it shows at least, however little room the window has.
    static constexpr int LeastRows = 4;

    /// Shows `stored` under their names (`names`, as many: "A", "A (2)", "pattern 3") with one
    /// readout text each (`texts`, as many), the row `nearest` framed (-1: none). Rows are added
    /// or dropped to match; a row keeps its picture while its pattern stays the same, and a text
    /// is set only when it changes.
    void ShowPatterns(const std::vector<session::Pattern>& stored,
                      const std::vector<std::string>& names, const std::vector<std::string>& texts,
                      int nearest);

    /// The readout of the n-th pattern (from 1), whose accessible name is the pattern's name;
    /// null when there is no such pattern.
    QLineEdit* Readout(int n) const;
    /// The number of rows shown.
    int Rows() const { return static_cast<int>(rows_.size()); }

    /// Pictures, rows and the least size follow the window's zoom.
    void Zoomed(int percent) override;

  private:
    struct Row {
        QFrame* frame = nullptr;
        QWidget* name = nullptr;  // its name, painted
        QLabel* picture = nullptr;
        QLineEdit* readout = nullptr;
        session::Pattern pattern{};
    };
    void AddRow(const session::Pattern& pattern);
    void Frame(int index, bool on);

    QWidget* content_;
    QVBoxLayout* layout_;
    WrappedLabel* empty_;
    std::vector<Row> rows_;
    int nearest_ = -1;
    int scale_ = PictureScale;
};

}  // namespace mnemora::ui
