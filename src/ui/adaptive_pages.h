// Pages that stand side by side where the window has room for all of them, and in tabs where
// it has not: the inspector's plots, stored patterns and weights. A page keeps its widget and
// its state when it moves between the two; only where it is shown changes.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QStackedLayout;
class QTabWidget;

namespace mnemora::ui {

class AdaptivePages : public QWidget {
    Q_OBJECT
  public:
    explicit AdaptivePages(QWidget* parent);

    /// Adds `page` under `title`, after the pages added before; the pages take it over.
    void AddPage(QWidget* page, const QString& title);

    /// Whether the pages stand side by side now (else in tabs).
    bool SideBySide() const { return sideBySide_; }
    /// The tabs, whether shown or not (for their keyboard order).
    QTabWidget* Tabs() const { return tabs_; }

    /// The width at which the pages stand side by side: the least widths of all of them, with
    /// the spacing between.
    int WidthForAll() const;

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Arrange(bool sideBySide);

    struct Page {
        QWidget* widget;
        QString title;
    };
    std::vector<Page> pages_;
    QStackedLayout* stack_;
    QTabWidget* tabs_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    bool sideBySide_ = false;
};

}  // namespace mnemora::ui
