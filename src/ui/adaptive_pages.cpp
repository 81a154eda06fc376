/*
 * Shows a set of pages either as tabs or in one row, and changes between the two as the width
 * changes. Each resize compares the new width with WidthForAll, and Arrange moves the page widgets
 * from one container to the other; a stacked layout shows one container at a time. The list of
 * pages fixes the order in both forms and keeps the titles, which the row has no place for.
 */
#include "adaptive_pages.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTabWidget>
#include <algorithm>

namespace mnemora::ui {

AdaptivePages::AdaptivePages(QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), row_(new QWidget(this)) {
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(tabs_);
    stack_->addWidget(row_);
    stack_->setCurrentWidget(tabs_);
}

void AdaptivePages::AddPage(QWidget* page, const QString& title) {
    pages_.push_back(Page{page, title});
    page->setAccessibleName(title);
    if (sideBySide_) {
        rowLayout_->addWidget(page, 1);
    } else {
        tabs_->addTab(page, title);
    }
}

int AdaptivePages::WidthForAll() const {
    int width = 0;
    for (const Page& page : pages_) {
        width += page.widget->minimumSizeHint().width();
    }
    // The count is unsigned, so without the lower limit of 1 an empty list would wrap round. Pages
    // of 200, 300 and 250 with a spacing of 6 need 750 + 2 * 6 = 762.
    const int gaps = static_cast<int>(std::max<std::size_t>(pages_.size(), 1) - 1);
    return width + gaps * std::max(0, rowLayout_->spacing());
}

QSize AdaptivePages::minimumSizeHint() const {
    // As small as the tabs can be: the side-by-side form is only taken where it fits.
    return tabs_->minimumSizeHint();
}

void AdaptivePages::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange(event->size().width() >= WidthForAll());
}

void AdaptivePages::Arrange(bool sideBySide) {
    if (sideBySide == sideBySide_) {
        return;
    }
    sideBySide_ = sideBySide;
    const int current = tabs_->currentIndex();
    for (const Page& page : pages_) {
        if (sideBySide) {
            tabs_->removeTab(tabs_->indexOf(page.widget));
            rowLayout_->addWidget(page.widget, 1);
            // A tab widget hides the pages that are not current, and they stay hidden when taken
            // out.
            page.widget->show();
        } else {
            rowLayout_->removeWidget(page.widget);
            tabs_->addTab(page.widget, page.title);
        }
    }
    if (!sideBySide && current >= 0) {
        tabs_->setCurrentIndex(current);
    }
    stack_->setCurrentWidget(sideBySide ? row_ : static_cast<QWidget*>(tabs_));
}

}  // namespace mnemora::ui
