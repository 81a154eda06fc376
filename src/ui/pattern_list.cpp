#include "pattern_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "readout.h"
#include "ui/classic_controls.h"

namespace mnemora::ui {
namespace {

// A pattern's name beside its picture, painted rather than a label: a screen reader finds the
// name on the readout beside it, once.
class NameTag : public QWidget {
  public:
    explicit NameTag(QWidget* parent) : QWidget(parent) {}
    void SetText(const QString& text) {
        if (text != text_) {
            text_ = text;
            update();
        }
    }
    const QString& Text() const { return text_; }
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("pattern 000")),
                     fontMetrics().height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text_);
    }

  private:
    QString text_;
};

}  // namespace

QImage PatternPicture(const session::Pattern& pattern, int scale) {
    QImage cells(GridColumns, GridRows, QImage::Format_RGB32);
    const QRgb on = ToQColor(OnColour).rgb();
    const QRgb off = ToQColor(OffColour).rgb();
    for (int k = 0; k < NeuronCount; ++k) {
        cells.setPixel(k % GridColumns, k / GridColumns,
                       pattern[static_cast<std::size_t>(k)] > 0 ? on : off);
    }
    return cells.scaled(GridColumns * scale, GridRows * scale, Qt::IgnoreAspectRatio,
                        Qt::FastTransformation);
}

PatternList::PatternList(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName(QStringLiteral("StoredPatterns"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(2);
    empty_ = new WrappedLabel(QStringLiteral("No pattern stored: \"learn\" stores the grid."), 1,
                              content_);
    layout_->addWidget(empty_);
    layout_->addStretch(1);
    setWidget(content_);
    Zoomed(DesignZoom);
}

void PatternList::Zoomed(int percent) {
    scale_ = ZoomedPixels(PictureScale, percent);
    // Four rows at least: a row is as tall as its picture and its margins.
    setMinimumHeight(LeastRows * (GridRows * scale_ + 8) + 8);
    // Room for the longest text beside the name and the picture, and for the scroll bar.
    const QFontMetrics metrics = fontMetrics();
    setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("pattern 000")) +
                    GridColumns * scale_ +
                    metrics.horizontalAdvance(
                        QStringLiteral("m -0.987, distance 155, inverse 155, nearest (inverse)")) +
                    ZoomedPixels(56, percent));
    for (Row& row : rows_) {
        row.picture->setPixmap(QPixmap::fromImage(PatternPicture(row.pattern, scale_)));
        row.name->setFixedWidth(row.name->sizeHint().width());
    }
}

PatternList::~PatternList() = default;

void PatternList::AddRow(const session::Pattern& pattern) {
    const int n = static_cast<int>(rows_.size()) + 1;
    Row row;
    row.pattern = pattern;
    row.frame = new QFrame(content_);
    row.frame->setObjectName(QStringLiteral("PatternRow%1").arg(n));
    row.frame->setFrameShape(QFrame::NoFrame);
    row.frame->setLineWidth(2);
    auto* h = new QHBoxLayout(row.frame);
    h->setContentsMargins(3, 2, 3, 2);
    auto* name = new NameTag(row.frame);
    name->SetText(QStringLiteral("pattern %1").arg(n));
    name->setFixedWidth(name->sizeHint().width());
    row.name = name;
    h->addWidget(name);
    row.picture = new QLabel(row.frame);
    row.picture->setPixmap(QPixmap::fromImage(PatternPicture(pattern, scale_)));
    h->addWidget(row.picture);
    row.readout = NewReadout(row.frame, QStringLiteral("pattern %1").arg(n),
                             QStringLiteral("the overlap m with stored pattern %1, and the "
                                            "Hamming distances to it and to its inverse")
                                 .arg(n));
    h->addWidget(row.readout, 1);
    // Before the stretch at the end.
    layout_->insertWidget(layout_->count() - 1, row.frame);
    rows_.push_back(row);
}

void PatternList::Frame(int index, bool on) {
    if (index >= 0 && index < Rows()) {
        rows_[static_cast<std::size_t>(index)].frame->setFrameShape(on ? QFrame::Box
                                                                       : QFrame::NoFrame);
    }
}

void PatternList::ShowPatterns(const std::vector<session::Pattern>& stored,
                               const std::vector<std::string>& names,
                               const std::vector<std::string>& texts, int nearest) {
    while (rows_.size() > stored.size()) {
        delete rows_.back().frame;
        rows_.pop_back();
        if (nearest_ >= Rows()) {
            nearest_ = -1;
        }
    }
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        Row& row = rows_[k];
        if (row.pattern != stored[k]) {
            row.pattern = stored[k];
            row.picture->setPixmap(QPixmap::fromImage(PatternPicture(row.pattern, scale_)));
        }
    }
    while (rows_.size() < stored.size()) {
        AddRow(stored[rows_.size()]);
    }
    empty_->setVisible(rows_.empty());
    for (std::size_t k = 0; k < rows_.size() && k < names.size(); ++k) {
        const QString name = QString::fromStdString(names[k]);
        auto* tag = static_cast<NameTag*>(rows_[k].name);
        if (tag->Text() != name || rows_[k].readout->accessibleName() != name) {
            tag->SetText(name);
            // A screen reader reads the readout by the pattern's name.
            rows_[k].readout->setAccessibleName(name);
        }
    }
    for (std::size_t k = 0; k < rows_.size() && k < texts.size(); ++k) {
        SetReadout(rows_[k].readout, texts[k]);
    }
    if (nearest != nearest_) {
        Frame(nearest_, false);
        Frame(nearest, true);
        nearest_ = nearest;
    }
}

QLineEdit* PatternList::Readout(int n) const {
    if (n < 1 || n > Rows()) {
        return nullptr;
    }
    return rows_[static_cast<std::size_t>(n - 1)].readout;
}

}  // namespace mnemora::ui
