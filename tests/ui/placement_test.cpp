// Where the inspector opens: the placement rule on hand-worked rectangles, and the real
// inspector at every zoom step on the screens classrooms have, with the frames window managers
// draw: where the screen has room, both windows stand whole and apart.
#include <QLayout>
#include <QScrollArea>
#include <QtTest>

#include "inspector_placement.h"
#include "ui/frm_inspector.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"
#include "ui/zoom.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

QRect FrameOf(const QRect& client, const QMargins& frame) {
    return client.marginsAdded(frame);
}

// The main window's frame as the program places it: its design outer size at the zoom, at its
// design place, moved up or left only as far as the screen needs.
QRect MainFrame(int percent, const QRect& screen) {
    const QSize outer(ZoomedTwips(8265, percent), ZoomedTwips(6300, percent));
    QPoint at(ZoomedTwips(555, DesignZoom), ZoomedTwips(1710, DesignZoom));
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - outer.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - outer.height())));
    return QRect(at, outer);
}

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    // The rule on rectangles worked by hand: a screen of 1000 x 700, a main window's frame,
    // the inspector's least and wanted client sizes, a frame of 1, 1, 20, 5.
    void Rule_data() {
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<bool>("fits");
        const QSize least(300, 400);
        // Room on the right: as wide as wanted, top level with the main window's.
        QTest::newRow("right, as wanted") << QRect(10, 100, 400, 300) << least << QSize(350, 450)
                                          << QRect(419, 120, 350, 450) << true;
        // Less room than wanted on the right: the room, down to the screen's edge.
        QTest::newRow("right, the room") << QRect(10, 100, 400, 300) << least << QSize(900, 450)
                                         << QRect(419, 120, 580, 450) << true;
        // More room on the left: the left side, its frame 8 pixels from the main window's.
        QTest::newRow("left") << QRect(500, 100, 400, 300) << least << QSize(900, 450)
                              << QRect(1, 120, 490, 450) << true;
        // Taller than the screen allows: the screen's height, from its top.
        QTest::newRow("tall") << QRect(10, 100, 400, 300) << least << QSize(350, 2000)
                              << QRect(419, 20, 350, 675) << true;
        // Too low to stand level with the main window: moved up as far as needed.
        QTest::newRow("low") << QRect(10, 500, 400, 150) << least << QSize(350, 450)
                             << QRect(419, 245, 350, 450) << true;
        // Room for less than the least width: the least width on the side with more room,
        // on the screen, over the main window as little as it can be.
        QTest::newRow("no room") << QRect(10, 100, 800, 300) << least << QSize(350, 450)
                                 << QRect(699, 120, 300, 450) << false;
        // Larger than the screen at its least: the screen's size, on it (then it scrolls).
        QTest::newRow("larger than the screen")
            << QRect(10, 100, 400, 300) << QSize(1200, 900) << QSize(1400, 1000)
            << QRect(1, 20, 998, 675) << false;
    }
    void Rule() {
        QFETCH(QRect, mainFrame);
        QFETCH(QSize, least);
        QFETCH(QSize, wanted);
        QFETCH(QRect, client);
        QFETCH(bool, fits);
        PlacementInput in;
        in.Available = QRect(0, 0, 1000, 700);
        in.MainFrame = mainFrame;
        in.Frame = QMargins(1, 20, 1, 5);
        in.Least = least;
        in.Wanted = wanted;
        const Placement placement = PlaceInspector(in);
        QCOMPARE(placement.Client, client);
        QCOMPARE(placement.Fits, fits);
        const QRect frame = FrameOf(placement.Client, in.Frame);
        QVERIFY(in.Available.contains(frame));
        QCOMPARE(!frame.intersects(mainFrame), fits);
    }

    // The real inspector, at each zoom step, on the screens of classrooms, with the frames of
    // several window managers: whole and apart from the main window wherever the row says the
    // screen has room (the README's table of which steps fit which screens).
    void Screens_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("byFont");
        // The smallest screen that holds both windows at each zoom, found by measuring. On
        // 1280 x 720 the inspector fits with a few pixels to spare in DejaVu Sans, Debian's
        // default; with a taller font it scrolls there instead (byFont).
        struct Fit {
            QSize screen;
            int zoom;
            bool fits;
            bool byFont = false;
        };
        const Fit fits[] = {
            {{1280, 720}, 100, true, true}, {{1280, 800}, 100, true},  {{1366, 768}, 100, true},
            {{1280, 800}, 125, false},      {{1366, 768}, 125, false}, {{1600, 900}, 125, true},
            {{1600, 900}, 150, false},      {{1920, 1080}, 150, true}, {{1920, 1080}, 175, false},
            {{2560, 1440}, 175, true},      {{2560, 1440}, 200, true}, {{1920, 1080}, 200, false},
        };
        const std::pair<const char*, QMargins> frames[] = {
            {"openbox", QMargins(1, 20, 1, 5)},
            {"no frame", QMargins(0, 0, 0, 0)},
            {"wide frame", QMargins(4, 30, 4, 4)},
        };
        for (const Fit& fit : fits) {
            for (const auto& [name, frame] : frames) {
                QTest::newRow(qPrintable(QStringLiteral("%1 x %2 at %3 %, %4")
                                             .arg(fit.screen.width())
                                             .arg(fit.screen.height())
                                             .arg(fit.zoom)
                                             .arg(name)))
                    << fit.screen << fit.zoom << frame << fit.fits << fit.byFont;
            }
        }
    }
    void Screens() {
        QFETCH(QSize, screen);
        QFETCH(int, zoom);
        QFETCH(QMargins, frame);
        QFETCH(bool, fits);
        QFETCH(bool, byFont);
        MainWindowFixture f;
        f.window->SetZoom(zoom);
        InspectorOpener opener(*f.window);
        frmInspector& inspector = opener.Open();
        QWidget& content = *inspector.findChild<QScrollArea*>()->widget();
        content.layout()->activate();
        PlacementInput in;
        in.Available = QRect(QPoint(0, 0), screen);
        in.MainFrame = MainFrame(zoom, in.Available);
        in.Frame = frame;
        in.Least = content.minimumSizeHint();
        in.Wanted = QSize(1400, 1000);
        const Placement placement = PlaceInspector(in);
        const QRect inspectorFrame = FrameOf(placement.Client, frame);
        QVERIFY(in.Available.contains(inspectorFrame));
        QVERIFY(in.Available.contains(in.MainFrame));
        if (byFont && !placement.Fits) {
            // The font is taller than the one measured: the inspector scrolls, inside the
            // screen, the main window whole.
            return;
        }
        QCOMPARE(placement.Fits, fits);
        QCOMPARE(!inspectorFrame.intersects(in.MainFrame), fits);
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
