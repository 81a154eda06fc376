// The inspector's memory box on the real widgets: every rule chosen as a user chooses it (the
// keyboard on the box, on the letters stored in the main window), with the recall the main
// window's Updates then give, the same as mnemora-lab's for the same actions; the window's own
// weights again after Hebb is chosen back; the refusals; the readouts and plots that follow.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QtTest>
#include <cstring>
#include <functional>
#include <sstream>

#include "inspector_plots.h"
#include "memory_box.h"
#include "session/script.h"
#include "session/session.h"
#include "ui/frm_inspector.h"
#include "ui/frm_settings.h"
#include "ui/inspector_opener.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

struct BoxFixture : MainWindowFixture {
    std::unique_ptr<InspectorOpener> opener = std::make_unique<InspectorOpener>(*window);
    ~BoxFixture() { opener.reset(); }

    frmInspector& Inspector() { return opener->Open(); }
    template <typename T>
    T* InBox(const char* name) {
        return Find<T>(Inspector(), QString::fromLatin1(name));
    }
    // Types `letter` in the letter box and presses Enter.
    void Letter(const char* letter) const {
        QLineEdit* box = Box("Text1");
        box->selectAll();
        QTest::keyClicks(box, letter);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void Noise(const char* percent) const {
        QLineEdit* box = Box("Text3");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, percent);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The rule box's entry `entry`, reached with the arrow keys from where it stands (each
    // entry on the way is chosen in turn, as the keys choose it).
    void ChooseRule(int entry) {
        auto* rule = InBox<QComboBox>("MemoryRule");
        rule->setFocus();
        const int from = rule->currentIndex();
        for (int k = from; k < entry; ++k) {
            QTest::keyClick(rule, Qt::Key_Down);
        }
        for (int k = from; k > entry; --k) {
            QTest::keyClick(rule, Qt::Key_Up);
        }
    }
    // A number typed into the spin box `name`, then Enter.
    void Type(const char* name, const char* number) {
        auto* box = InBox<QAbstractSpinBox>(name);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, number);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void StoreThreeLetters() {
        for (const char* letter : {"A", "B", "C"}) {
            Letter(letter);
            Press("learn");
        }
    }
};

// What mnemora-lab's session holds after `script`.
std::unique_ptr<session::SessionRecords> Lab(const std::string& script) {
    auto records = std::make_unique<session::SessionRecords>();
    session::StartSession(*records, ShippedPatternFile());
    session::Session session = records->Refs();
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    if (session::RunScript(in, out, err, session) != 0) {
        qWarning("the lab refused: %s", err.str().c_str());
    }
    return records;
}

using Parameters = std::function<void(BoxFixture&)>;

}  // namespace

Q_DECLARE_METATYPE(Parameters)

class MemoryBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void EveryRuleOnTheTypicalRoad_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<Parameters>("parameters");
        QTest::addColumn<QString>("rule");  // the same choice as a script's lines
        QTest::addColumn<QString>("shown");
        const Parameters none = [](BoxFixture&) {};
        QTest::newRow("Hebb") << int(MemoryBox::Hebb) << none << "rule hebb"
                              << "Hebb";
        QTest::newRow("Hebb, exact field") << int(MemoryBox::Hebb) << Parameters([](BoxFixture& f) {
            auto* field = f.InBox<QComboBox>("MemoryField");
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Down);
        }) << "field exact"
                                           << "Hebb";
        QTest::newRow("projection") << int(MemoryBox::Projection) << none << "rule projection"
                                    << "projection";
        QTest::newRow("Storkey") << int(MemoryBox::Storkey) << none << "rule storkey"
                                 << "Storkey";
        QTest::newRow("Diederich-Opper, margin 2")
            << int(MemoryBox::DiederichOpper)
            << Parameters([](BoxFixture& f) { f.Type("MemoryMargin", "2"); })
            << "rule diederich-opper margin 2 sweeps 100"
            << "Diederich\u2013Opper";
        QTest::newRow("dense polynomial")
            << int(MemoryBox::DensePolynomial) << none << "rule dense-poly 3"
            << "dense polynomial";
        QTest::newRow("dense polynomial, n 4 rectified")
            << int(MemoryBox::DensePolynomial) << Parameters([](BoxFixture& f) {
                   f.Type("MemoryDegree", "4");
                   Click(f.InBox<QCheckBox>("MemoryRectified"));
               })
            << "rule dense-rpoly 4"
            << "dense polynomial";
        QTest::newRow("dense exponential")
            << int(MemoryBox::DenseExponential) << none << "rule dense-exp 1"
            << "dense exponential";
        QTest::newRow("dense exponential, b 0.2")
            << int(MemoryBox::DenseExponential)
            << Parameters([](BoxFixture& f) { f.Type("MemorySharpness", "0.2"); })
            << "rule dense-exp 0.2"
            << "dense exponential";
        QTest::newRow("modern") << int(MemoryBox::Modern) << none << "rule modern 1"
                                << "modern";
        QTest::newRow("modern, one step")
            << int(MemoryBox::Modern)
            << Parameters([](BoxFixture& f) { Click(f.InBox<QCheckBox>("MemoryOneStep")); })
            << "rule modern 1 one-step"
            << "modern";
    }
    // Letters A, B and C stored in the main window, the rule chosen in the box, A with 30 %
    // noise, four Updates: the grid shows what mnemora-lab gives for the same actions.
    void EveryRuleOnTheTypicalRoad() {
        QFETCH(int, entry);
        QFETCH(Parameters, parameters);
        QFETCH(QString, rule);
        QFETCH(QString, shown);
        BoxFixture f;
        f.Inspector();
        f.StoreThreeLetters();
        f.ChooseRule(entry);
        parameters(f);
        f.Letter("A");
        f.Noise("30");
        for (int k = 0; k < 4; ++k) {
            f.Press("Update");
        }
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join("; ")));
        QCOMPARE(f.InBox<QComboBox>("MemoryRule")->currentText(), shown);
        const auto lab = Lab("letter A\nlearn\nletter B\nlearn\nletter C\nlearn\n" +
                             rule.toStdString() + "\nletter A\nnoise 30\nupdate 4\n");
        QCOMPARE(session::ChoiceOf(f.window->Choices()), session::ChoiceOf(lab->Lab));
        QVERIFY(f.window->Grid() == lab->Main.Grid);
        QVERIFY(f.CellsShowGrid());
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("4"));
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("3"));
    }

    // Hebb and the rounded field chosen again after other rules: the weights the learn
    // command stored, bit for bit, and the letter comes back as it does in a window that never
    // chose.
    void HebbChosenAgainIsTheWindowsOwn() {
        BoxFixture chose;
        BoxFixture never;
        for (BoxFixture* f : {&chose, &never}) {
            f->Inspector();
            f->StoreThreeLetters();
        }
        chose.ChooseRule(MemoryBox::DenseExponential);
        chose.ChooseRule(MemoryBox::Projection);
        auto* field = chose.InBox<QComboBox>("MemoryField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
        chose.ChooseRule(MemoryBox::Hebb);
        QTest::keyClick(field, Qt::Key_Up);
        QVERIFY(chose.window->Choices().AreTheWindows());
        QCOMPARE(std::memcmp(chose.net->Weights.data(), never.net->Weights.data(),
                             sizeof(never.net->Weights)),
                 0);
        for (BoxFixture* f : {&chose, &never}) {
            f->Letter("A");
            f->Noise("30");
            f->Press("Update");
            f->Press("learn");  // a fourth pattern, the recalled state
        }
        QCOMPARE(std::memcmp(chose.net->Weights.data(), never.net->Weights.data(),
                             sizeof(never.net->Weights)),
                 0);
        QVERIFY(chose.window->Grid() == never.window->Grid());
    }

    // A choice the stored patterns cannot take is said in the box, which falls back.
    void ARefusalFallsBack() {
        BoxFixture f;
        f.Inspector();
        f.Letter("A");
        f.Press("learn");
        f.Press("learn");  // A twice: the projection cannot take it
        f.ChooseRule(MemoryBox::Projection);
        QCOMPARE(f.InBox<QComboBox>("MemoryRule")->currentText(), QStringLiteral("Hebb"));
        QLabel* note = f.InBox<QLabel>("MemoryNote");
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains("adds nothing to the projection"), qPrintable(note->text()));
        QVERIFY(f.window->Choices().AreTheWindows());
    }

    // The continuous mode under a dense memory: Update says why it cannot run and changes
    // nothing; Run to rest does not start.
    void TheContinuousModeIsRefusedUnderADenseMemory() {
        BoxFixture f;
        frmInspector& inspector = f.Inspector();
        f.StoreThreeLetters();
        f.ChooseRule(MemoryBox::DensePolynomial);
        f.Press("Settings");
        Click(Find<QRadioButton>(f.window->Settings(), "OptionContinous"));
        Click(Button(f.window->Settings(), "OK"));
        const CellGrid before = f.window->Grid();
        f.Press("Update");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.front().contains("discrete"), qPrintable(f.messages.front()));
        QVERIFY(f.window->Grid() == before);
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("0"));
        Click(Button(inspector, "Run to rest"));
        QVERIFY(!inspector.Running());
        QVERIFY(inspector.RunText().contains("discrete"));
        QCOMPARE(f.messages.size(), 1);
    }

    // Under the exponential memory the energy readout says its scale, and the plot shows the
    // shares each pattern takes, which sum to 1, the recalled letter's growing to nearly all.
    void TheReadoutsFollowTheExponentialMemory() {
        BoxFixture f;
        frmInspector& inspector = f.Inspector();
        f.StoreThreeLetters();
        f.ChooseRule(MemoryBox::DenseExponential);
        f.Type("MemorySharpness", "0.1");
        f.Letter("A");
        f.Noise("30");
        f.Press("Update");
        f.Press("Update");
        QTest::qWait(250);  // the plots follow within a tenth of a second
        auto* energy = Find<QLineEdit>(inspector, "energy");
        QLabel* caption = nullptr;
        for (QLabel* label : inspector.findChildren<QLabel*>()) {
            if (label->buddy() == energy) {
                caption = label;
            }
        }
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->text(), QStringLiteral("ln(\u2212E):"));
        InspectorPlots& plots = inspector.Plots();
        QVERIFY(plots.SharesSwitch().isEnabled());
        QVERIFY(!plots.SharesShown());
        plots.SharesSwitch().setFocus();
        QTest::keyClick(&plots.SharesSwitch(), Qt::Key_Space);
        QVERIFY(plots.SharesShown());
        QVERIFY(plots.OverlapTitle().startsWith("Share in the update"));
        QCOMPARE(plots.PatternsShown(), 3);
        double sum = 0.0;
        for (int n = 0; n < plots.PatternsShown(); ++n) {
            const QList<QPointF> points = plots.OverlapMarks(n).points();
            QCOMPARE(points.size(), 3);  // the noise, and two Updates
            sum += points.back().y();
        }
        QVERIFY(std::abs(sum - 1.0) < 1e-12);
        QVERIFY(plots.OverlapMarks(0).points().back().y() > 0.99);
        QVERIFY(plots.EnergyTitle().startsWith("ln("));
        // Hebb's memory again: no shares, the energy of the weights.
        f.ChooseRule(MemoryBox::Hebb);
        QTest::qWait(250);
        QVERIFY(!plots.SharesSwitch().isEnabled());
        QVERIFY(!plots.SharesShown());
        QCOMPARE(caption->text(), QStringLiteral("Energy:"));
    }

    // Tab reaches the box after the Zoom box, and its controls in turn.
    void TheKeyboardReachesTheBox() {
        BoxFixture f;
        frmInspector& inspector = f.Inspector();
        inspector.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&inspector));
        Find<QComboBox>(inspector, "Zoom")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("MemoryRule"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("MemoryField"));
    }
};

QTEST_MAIN(MemoryBoxTest)
#include "memory_box_test.moc"
