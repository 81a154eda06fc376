// The zoom of the main window and the settings dialog at every step: each control at its design
// rectangle in twips times the zoom, each font at its design size times the zoom, the outer
// sizes, the way back to 100 % without drift, the commands still where they were; and the
// zoom of a window with a layout, as the inspector takes it.
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

#include "ui/messages.h"
#include "ui/platform.h"
#include "ui/window_size.h"
#include "ui/zoom.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

// A design length in twips at `percent`, worked out in floating point: 15 twips a pixel at
// 100 %, halves rounded up.
int Expected(int twips, int percent) {
    return static_cast<int>(std::floor(twips * (percent / 100.0) / 15.0 + 0.5));
}
QRect Expected(const QRect& twips, int percent) {
    return QRect(Expected(twips.x(), percent), Expected(twips.y(), percent),
                 Expected(twips.width(), percent), Expected(twips.height(), percent));
}

struct Design {
    const char* name;
    int left, top, width, height;
    qreal points;  // the font's design size
};

// Every control of the main window, with its design font.
constexpr Design MainDesign[] = {
    {"Text4", 600, 120, 6975, 495, 18},
    {"Text2", 3960, 840, 615, 615, 18},
    {"Label1", 4800, 1080, 1815, 375, 12},
    {"Text1", 3960, 1920, 615, 615, 18},
    {"Command4", 4800, 2040, 1815, 495, 12},
    {"Command7", 6960, 2040, 855, 495, 12},
    {"Text3", 3960, 3000, 615, 615, 18},
    {"Label2", 4680, 3120, 375, 495, 18},
    {"VScroll1", 5160, 3120, 615, 495, 8.25},
    {"Command5", 5760, 3120, 2055, 495, 12},
    {"Command6", 6600, 4200, 1215, 495, 12},
    {"Label4", 600, 5400, 1095, 375, 12},
    {"Text5", 1680, 5280, 975, 555, 18},
    {"Command1", 3240, 5280, 1095, 495, 12},
    {"Command3", 4800, 5280, 1335, 495, 12},
    {"Command2", 6600, 5280, 1215, 495, 12},
    {"Picture1_0", 360, 720, 255, 375, 8.25},
    {"Picture1_1", 600, 720, 255, 375, 8.25},
    {"Picture1_13", 360, 1080, 255, 375, 8.25},
    {"Picture1_155", 360 + 240 * 12, 720 + 360 * 11, 255, 375, 8.25},
};

// Every control of the settings dialog, inside its container, with its design font.
constexpr Design SettingsDesign[] = {
    {"Frame1", 240, 120, 4095, 2175, 8.25},
    {"OptionDiscrete", 240, 240, 1095, 495, 8.25},
    {"OptionContinous", 240, 720, 1215, 495, 8.25},
    {"TSLabel", 1440, 600, 1095, 375, 9.75},
    {"TSText", 2520, 480, 495, 420, 12},
    {"TSVScroll", 3120, 480, 615, 495, 8.25},
    {"Frame3", 0, 1080, 2055, 1095, 8.25},
    {"OptionSequential", 240, 240, 1215, 255, 8.25},
    {"OptionParallel", 240, 600, 1095, 375, 8.25},
    {"Frame2", 240, 2640, 1815, 1215, 8.25},
    {"OptionHebb", 240, 240, 735, 375, 8.25},
    {"Option2", 240, 720, 1455, 375, 8.25},
    {"OK", 4200, 3360, 1095, 495, 12},
};

// What a window shows of its sizes: every widget's name, geometry, font and (for the cells)
// border, and the window's size, position excepted.
QStringList Snapshot(const QWidget& window) {
    QStringList lines = {QStringLiteral("window %1x%2 font %3")
                             .arg(window.width())
                             .arg(window.height())
                             .arg(window.font().toString())};
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window) {
            continue;
        }
        const QRect g = w->geometry();
        QString line = QStringLiteral("%1 %2,%3 %4x%5 %6 own font %7")
                           .arg(w->objectName())
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(w->font().toString())
                           .arg(w->testAttribute(Qt::WA_SetFont));
        line += QStringLiteral(" palette %1 %2 %3 %4 style %5")
                    .arg(w->palette().color(QPalette::Window).name(),
                         w->palette().color(QPalette::Base).name(),
                         w->palette().color(QPalette::Button).name(),
                         w->palette().color(QPalette::WindowText).name())
                    .arg(w->testAttribute(Qt::WA_SetStyle) || w->style() != QApplication::style());
        if (const auto* cell = qobject_cast<const Cell*>(w)) {
            line += QStringLiteral(" border %1").arg(cell->lineWidth());
        }
        lines << line;
    }
    return lines;
}

void AddZoomSteps() {
    QTest::addColumn<int>("percent");
    for (const int step : ZoomSteps) {
        QTest::addRow("%d %%", step) << step;
    }
}

// A widget that draws at a size of its own in pixels, 40 by 30 as designed.
class Picture : public QWidget, public Zoomable {
  public:
    explicit Picture(QWidget* parent) : QWidget(parent) {
        setFixedSize(ZoomedPixels(40, ZoomOf(parent)), ZoomedPixels(30, ZoomOf(parent)));
    }
    void Zoomed(int percent) override {
        calls << percent;
        pointsSeen = QFontInfo(font()).pointSizeF();
        setFixedSize(ZoomedPixels(40, percent), ZoomedPixels(30, percent));
    }
    QList<int> calls;
    qreal pointsSeen = 0;
};

}  // namespace

class ZoomTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    void Rounding_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("pixels");
        // Worked by hand: twips × percent / 1500, halves up.
        QTest::newRow("8265 at 100") << 8265 << 100 << 551;
        QTest::newRow("8265 at 150") << 8265 << 150 << 827;  // 826.5
        QTest::newRow("8265 at 175") << 8265 << 175 << 964;  // 964.25
        QTest::newRow("6300 at 175") << 6300 << 175 << 735;
        QTest::newRow("255 at 125") << 255 << 125 << 21;  // 21.25
        QTest::newRow("255 at 150") << 255 << 150 << 26;  // 25.5
        QTest::newRow("255 at 175") << 255 << 175 << 30;  // 29.75
        QTest::newRow("375 at 150") << 375 << 150 << 38;  // 37.5
        QTest::newRow("4050 at 150") << 4050 << 150 << 405;
        QTest::newRow("5655 at 125") << 5655 << 125 << 471;  // 471.25
        QTest::newRow("7 at 100") << 7 << 100 << 0;          // 0.47
        QTest::newRow("8 at 100") << 8 << 100 << 1;          // 0.53
        QTest::newRow("0 at 200") << 0 << 200 << 0;
    }
    void Rounding() {
        QFETCH(int, twips);
        QFETCH(int, percent);
        QFETCH(int, pixels);
        QCOMPARE(ZoomedTwips(twips, percent), pixels);
        QCOMPARE(Expected(twips, percent), pixels);
        if (percent == 100) {
            QCOMPARE(Twips(twips), pixels);
        }
    }

    // At 100 % the zoom is the old rounding of twips, for every length a window can have.
    void DesignZoomIsTwips() {
        for (int twips = 0; twips <= 20000; ++twips) {
            QCOMPARE(ZoomedTwips(twips, DesignZoom), (twips + 7) / 15);
        }
    }

    void Steps() {
        for (int percent = -1000; percent <= 1000; ++percent) {
            const bool step = percent >= 100 && percent <= 200 && percent % 25 == 0;
            QCOMPARE(IsZoomStep(percent), step);
        }
    }

    void MainWindowControls_data() { AddZoomSteps(); }
    void MainWindowControls() {
        QFETCH(int, percent);
        MainWindowFixture f;
        f.window->SetZoom(percent);
        QCOMPARE(f.window->Zoom(), percent);
        QCOMPARE(f.window->font().pointSizeF(), 8.25 * percent / 100);
        for (const Design& d : MainDesign) {
            QWidget* w = f.Control(d.name);
            QCOMPARE(w->geometry(), Expected(QRect(d.left, d.top, d.width, d.height), percent));
            QVERIFY2(f.window->rect().contains(w->geometry()), d.name);
            QCOMPARE(w->font().pointSizeF(), d.points * percent / 100);
        }
        QCOMPARE(f.Box("Text4")->font().family(), QStringLiteral("Garamond"));
        QVERIFY(f.Box("Text4")->font().italic());
        QVERIFY(f.Box("Text2")->font().bold());
        // Cells overlap by their border's width, so that borders still merge.
        const int border = f.CellAt(0)->lineWidth();
        QCOMPARE(border, percent < 150 ? 1 : 2);
        QCOMPARE(f.CellAt(0)->geometry().right() - f.CellAt(1)->geometry().left() + 1, border);
        QCOMPARE(f.CellAt(0)->geometry().bottom() - f.CellAt(13)->geometry().top() + 1, border);
    }

    void SettingsControls_data() { AddZoomSteps(); }
    void SettingsControls() {
        QFETCH(int, percent);
        MainWindowFixture f;
        f.window->SetZoom(percent);
        f.Press("Settings");
        frmSettings& dialog = f.window->Settings();
        QCOMPARE(dialog.font().pointSizeF(), 8.25 * percent / 100);
        for (const Design& d : SettingsDesign) {
            QWidget* w = Find<QWidget>(dialog, d.name);
            QCOMPARE(w->geometry(), Expected(QRect(d.left, d.top, d.width, d.height), percent));
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), d.name);
            QCOMPARE(w->font().pointSizeF(), d.points * percent / 100);
        }
    }

    // Offscreen there is no frame: the outer size is the client size.
    void OuterSizes_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("main");
        QTest::addColumn<QSize>("settings");
        QTest::newRow("100 %") << 100 << QSize(551, 420) << QSize(377, 270);
        QTest::newRow("125 %") << 125 << QSize(689, 525) << QSize(471, 338);
        QTest::newRow("150 %") << 150 << QSize(827, 630) << QSize(566, 405);
        QTest::newRow("175 %") << 175 << QSize(964, 735) << QSize(660, 473);
        QTest::newRow("200 %") << 200 << QSize(1102, 840) << QSize(754, 540);
    }
    void OuterSizes() {
        QFETCH(int, percent);
        QFETCH(QSize, main);
        QFETCH(QSize, settings);
        MainWindowFixture f;
        f.window->SetZoom(percent);
        QCOMPARE(f.window->frameGeometry().size(), main);
        QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
        f.Press("Settings");
        QCOMPARE(f.window->Settings().frameGeometry().size(), settings);
    }

    // The style's lengths follow: the option buttons' indicators, the scroll bars' arrows.
    void StyleLengths_data() { AddZoomSteps(); }
    void StyleLengths() {
        QFETCH(int, percent);
        MainWindowFixture f;
        const QStyle* plain = QApplication::style();
        f.window->SetZoom(percent);
        QWidget* option = Find<QWidget>(f.window->Settings(), "OptionDiscrete");
        for (const QStyle::PixelMetric metric :
             {QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ScrollBarExtent,
              QStyle::PM_DefaultFrameWidth, QStyle::PM_ButtonMargin}) {
            const int design = plain->pixelMetric(metric, nullptr, option);
            QCOMPARE(option->style()->pixelMetric(metric, nullptr, option),
                     ZoomedPixels(design, percent));
            QCOMPARE(f.Scroll()->style()->pixelMetric(metric, nullptr, f.Scroll()),
                     ZoomedPixels(design, percent));
        }
        QCOMPARE(f.window->style() == plain, percent == 100);
    }

    // No caption is cut off by its control at any step.
    void CaptionsFit_data() { AddZoomSteps(); }
    void CaptionsFit() {
        QFETCH(int, percent);
        MainWindowFixture f;
        f.window->SetZoom(percent);
        const int pad = ZoomedPixels(4, percent);
        for (QAbstractButton* b : f.window->findChildren<QAbstractButton*>()) {
            const QFontMetrics m(b->font());
            QVERIFY2(m.horizontalAdvance(b->text()) + 2 * pad <= b->width(), qPrintable(b->text()));
            QVERIFY2(m.height() + pad <= b->height(), qPrintable(b->text()));
        }
        for (QLabel* l : f.window->findChildren<QLabel*>()) {
            const QFontMetrics m(l->font());
            QVERIFY2(m.horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
            QVERIFY2(m.height() <= l->height(), qPrintable(l->text()));
        }
        QLineEdit* title = f.Box("Text4");
        QVERIFY(QFontMetrics(title->font()).horizontalAdvance(title->text()) + 2 * pad <=
                title->width());
        for (const char* name : {"Text1", "Text2", "Text3", "Text5"}) {
            const QFontMetrics m(f.Box(name)->font());
            QVERIFY2(m.horizontalAdvance("99") + 2 * pad <= f.Box(name)->width(), name);
            QVERIFY2(m.height() + pad <= f.Box(name)->height(), name);
        }

        frmSettings& dialog = f.window->Settings();
        for (QRadioButton* r : dialog.findChildren<QRadioButton*>()) {
            const int indicator = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                  r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
            QVERIFY2(indicator + QFontMetrics(r->font()).horizontalAdvance(r->text()) <= r->width(),
                     qPrintable(r->text()));
            QVERIFY2(QFontMetrics(r->font()).height() <= r->height(), qPrintable(r->text()));
        }
        QLabel* label = Find<QLabel>(dialog, "TSLabel");
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
        QLineEdit* step = Find<QLineEdit>(dialog, "TSText");
        QVERIFY(QFontMetrics(step->font()).horizontalAdvance("0.1") + 2 * pad <= step->width());
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) {
            QVERIFY2(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 4 * pad <= g->width(),
                     qPrintable(g->title()));
        }
    }

    // Up and down again: every size is as it was before the first zoom.
    void BackToDesign() {
        MainWindowFixture f;
        frmSettings& dialog = f.window->Settings();
        const QStringList mainBefore = Snapshot(*f.window);
        const QStringList settingsBefore = Snapshot(dialog);
        QSignalSpy zoomed(f.window.get(), &frmMain::ZoomChanged);
        for (const int percent : {200, 125, 150, 175, 100}) {
            f.window->SetZoom(percent);
        }
        QCOMPARE(zoomed.count(), 5);
        QCOMPARE(zoomed.last().value(0).toInt(), 100);
        QCOMPARE(Snapshot(*f.window), mainBefore);
        QCOMPARE(Snapshot(dialog), settingsBefore);
        // And again from there: the same sizes at the same step, whatever came before.
        f.window->SetZoom(150);
        const QStringList at150 = Snapshot(*f.window);
        f.window->SetZoom(200);
        f.window->SetZoom(150);
        QCOMPARE(Snapshot(*f.window), at150);
    }

    // The way the issue asks for, with the window's and the dialog's outer sizes.
    void RoundTrip() {
        MainWindowFixture f;
        const QStringList before = Snapshot(*f.window);
        const QSize outer = f.window->frameGeometry().size();
        f.window->SetZoom(200);
        QCOMPARE(f.window->frameGeometry().size(), QSize(1102, 840));
        f.window->SetZoom(125);
        QCOMPARE(f.window->frameGeometry().size(), QSize(689, 525));
        f.window->SetZoom(100);
        QCOMPARE(f.window->frameGeometry().size(), outer);
        QCOMPARE(Snapshot(*f.window), before);
    }

    // Values that are no step change nothing, nor does the step in force.
    void OtherValuesIgnored() {
        MainWindowFixture f;
        QSignalSpy zoomed(f.window.get(), &frmMain::ZoomChanged);
        const QStringList before = Snapshot(*f.window);
        for (const int percent : {100, 0, -100, 50, 99, 101, 130, 250, 1000}) {
            f.window->SetZoom(percent);
        }
        QCOMPARE(zoomed.count(), 0);
        QCOMPARE(f.window->Zoom(), 100);
        QCOMPARE(Snapshot(*f.window), before);
    }

    // A dialog made once the window is zoomed is born at that zoom.
    void SettingsMadeLater() {
        MainWindowFixture f;
        f.window->SetZoom(175);
        QVERIFY(!f.window->SettingsCreated());
        QCOMPARE(ZoomOf(&f.window->Settings()), 175);
        QCOMPARE(Find<QWidget>(f.window->Settings(), "OK")->geometry(),
                 Expected(QRect(4200, 3360, 1095, 495), 175));
    }

    // The commands work where the zoomed controls now are: the cell under the pointer, the
    // buttons, the noise box and its arrows, with the colours, texts and focus as at 100 %.
    void CommandsWhereTheControlsAre_data() { AddZoomSteps(); }
    void CommandsWhereTheControlsAre() {
        QFETCH(int, percent);
        MainWindowFixture f;
        f.window->SetZoom(percent);
        QCOMPARE(QApplication::focusWidget(), Button(*f.window, "learn"));
        // The overlap of cells 0, 1, 13 and 14 belongs to the later one, 14.
        const QPoint corner = f.CellAt(14)->geometry().topLeft();
        ClickAt(f.window.get(), corner);
        QCOMPARE(f.window->Grid().CellColour(14), OnColour);
        QCOMPARE(f.window->Grid().CellColour(0), OffColour);
        const QImage shot = f.window->grab().toImage();
        QCOMPARE(shot.pixelColor(f.CellAt(14)->geometry().center()), QColor(255, 0, 0));
        QCOMPARE(shot.pixelColor(f.CellAt(77)->geometry().center()), QColor(224, 224, 224));
        QCOMPARE(shot.pixelColor(ZoomedPixels(5, percent), ZoomedPixels(5, percent)),
                 QColor(255, 255, 128));
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        ClickArrow(f.Scroll(), true);
        ClickArrow(f.Scroll(), true);
        QCOMPARE(f.window->NoiseLevel(), 2);
        QCOMPARE(f.Box("Text3")->text(), QStringLiteral("2"));
        f.Press("Update");
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("1"));
        QVERIFY(f.CellsShowGrid());
    }

    // The main window's messages come at its zoom.
    void MessageBoxZoomed() {
        MainWindowFixture f;
        f.window->SetZoom(200);
        qreal points = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                points = Find<QLabel>(*box, "qt_msgbox_label")->font().pointSizeF();
                box->accept();
            }
        });
        ShowMessageBox(f.window.get(), QStringLiteral("Not a valid letter"));
        QCOMPARE(points, QApplication::font().pointSizeF() * 2);
    }

    // A window with a layout, as the inspector is: the fonts scale from their design sizes,
    // the layout follows, pictures are told; a widget made while zoomed keeps up.
    void LayoutWindow() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* plain = new QLabel(QStringLiteral("Energy"), &window);
        auto* big = new QLabel(QStringLiteral("Where it stands"), &window);
        QFont bigFont = big->font();
        bigFont.setPointSizeF(bigFont.pointSizeF() * 1.25);
        big->setFont(bigFont);
        // A font set bold alone takes its size from the window's: zoomed once, not twice.
        auto* bold = new QLabel(QStringLiteral("Recall: three letters stored"), &window);
        QFont boldFont = bold->font();
        boldFont.setBold(true);
        bold->setFont(boldFont);
        auto* picture = new Picture(&window);
        layout->addWidget(plain);
        layout->addWidget(big);
        layout->addWidget(bold);
        layout->addWidget(picture);
        const qreal base = window.font().pointSizeF();
        const qreal bigBase = big->font().pointSizeF();
        const QSize hintBefore = window.sizeHint();
        QCOMPARE(picture->size(), QSize(40, 30));

        ZoomWindow(&window, 100);  // never zoomed: nothing happens
        QVERIFY(picture->calls.isEmpty());
        QVERIFY(!window.testAttribute(Qt::WA_SetFont));

        ZoomWindow(&window, 150);
        QCOMPARE(ZoomOf(&window), 150);
        QCOMPARE(ZoomOf(picture), 150);
        QCOMPARE(window.font().pointSizeF(), base * 1.5);
        QCOMPARE(plain->font().pointSizeF(), base * 1.5);
        QCOMPARE(big->font().pointSizeF(), bigBase * 1.5);
        QCOMPARE(bold->font().pointSizeF(), base * 1.5);
        QVERIFY(bold->font().bold());
        QCOMPARE(picture->calls, QList<int>{150});
        QCOMPARE(picture->pointsSeen, QFontInfo(window.font()).pointSizeF());
        QCOMPARE(picture->size(), QSize(60, 45));
        QVERIFY(window.sizeHint().height() > hintBefore.height());

        // Made at 150 %: a label whose font comes from its parent's, and a picture.
        auto* later = new QLabel(QStringLiteral("pattern A"), &window);
        QFont laterFont = window.font();
        laterFont.setBold(true);
        later->setFont(laterFont);
        auto* laterPicture = new Picture(&window);
        layout->addWidget(later);
        layout->addWidget(laterPicture);
        QCOMPARE(laterPicture->size(), QSize(60, 45));
        // Brought in at the zoom in force: the style's lengths, and nothing else changes.
        QCOMPARE(later->style(), QApplication::style());
        ZoomWindow(&window, 150);
        const int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        QCOMPARE(later->style()->pixelMetric(QStyle::PM_DefaultFrameWidth),
                 ZoomedPixels(frame, 150));
        QCOMPARE(later->style(), plain->style());
        QCOMPARE(later->font().pointSizeF(), base * 1.5);
        QCOMPARE(big->font().pointSizeF(), bigBase * 1.5);
        QCOMPARE(picture->size(), QSize(60, 45));

        ZoomWindow(&window, 200);
        QCOMPARE(later->font().pointSizeF(), base * 2);
        QVERIFY(later->font().bold());
        QCOMPARE(big->font().pointSizeF(), bigBase * 2);
        QCOMPARE(laterPicture->size(), QSize(80, 60));
        QCOMPARE(picture->calls, (QList<int>{150, 150, 200}));

        ZoomWindow(&window, 100);
        QCOMPARE(later->style(), QApplication::style());
        QVERIFY(!later->testAttribute(Qt::WA_SetStyle));
        QCOMPARE(window.font().pointSizeF(), base);
        QCOMPARE(plain->font().pointSizeF(), base);
        QCOMPARE(big->font().pointSizeF(), bigBase);
        QCOMPARE(later->font().pointSizeF(), base);
        QCOMPARE(picture->size(), QSize(40, 30));
        layout->activate();
        QCOMPARE(ZoomOf(&window), 100);
        ZoomWindow(&window, 130);  // no step: nothing
        QCOMPARE(ZoomOf(&window), 100);
        QCOMPARE(ZoomOf(nullptr), 100);
    }

    // Widgets made after the window's zoomed style and given it outlive it when the window
    // goes: nothing of theirs is left pointing at it (the sanitizer build watches).
    void WidgetsMadeAfterTheStyle() {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("first"), window.get()));
        window->show();
        ZoomWindow(window.get(), 175);
        auto* box = new QLineEdit(QStringLiteral("later"), window.get());
        auto* bar = new QScrollBar(Qt::Vertical, window.get());
        layout->addWidget(box);
        layout->addWidget(bar);
        ZoomWindow(window.get(), 175);
        QCOMPARE(box->style(), bar->style());
        QVERIFY(box->style() != QApplication::style());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window.reset();
    }

    // A hook may rebuild what it shows: the objects it deletes are not called any more, and
    // those it makes are not called in that round.
    void HooksMayRebuild() {
        QWidget window;
        struct Rows : QWidget, Zoomable {
            using QWidget::QWidget;
            void Zoomed(int percent) override {
                qDeleteAll(findChildren<Picture*>());
                made = new Picture(this);
                seen << percent;
            }
            Picture* made = nullptr;
            QList<int> seen;
        };
        auto* rows = new Rows(&window);
        new Picture(rows);
        new Picture(rows);
        ZoomWindow(&window, 125);
        QCOMPARE(rows->seen, QList<int>{125});
        QVERIFY(rows->made->calls.isEmpty());
        QCOMPARE(rows->made->size(), QSize(50, 38));  // 37.5 rounded up
        ZoomWindow(&window, 100);
        QCOMPARE(rows->made->size(), QSize(40, 30));
    }

    // Windows of their own inside a window are left to themselves.
    void ChildWindowsLeftAlone() {
        QWidget window;
        auto* dialog = new QDialog(&window);
        auto* inDialog = new QLabel(QStringLiteral("x"), dialog);
        const qreal before = inDialog->font().pointSizeF();
        ZoomWindow(&window, 200);
        QCOMPARE(inDialog->font().pointSizeF(), before);
        QCOMPARE(ZoomOf(inDialog), 100);
    }
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
