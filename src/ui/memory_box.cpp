#include "memory_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "readout.h"
#include "session/dense_choice.h"
#include "session/lab_choices.h"
#include "ui/frm_main.h"

namespace mnemora::ui {
namespace {

struct RuleEntry {
    const char* caption;
    const char* tip;
};

// In the order of MemoryBox::Entry.
const RuleEntry RuleEntries[] = {
    {"Hebb",
     "Hebb's rule, the window's own: each stored pattern adds its outer product to the "
     "weights"},
    {"projection",
     "the projection rule: the weights project onto the span of the stored "
     "patterns, so that each is a fixed point while they are independent"},
    {"Storkey",
     "Storkey's rule (1997): Hebb's with a correction by the local fields, which "
     "holds more patterns"},
    {"Diederich\u2013Opper",
     "Diederich and Opper's rule (1987): the weights trained until every "
     "stored pattern is stable with the margin, within the sweeps"},
    {"dense polynomial",
     "a dense associative memory, F(x) = x\u207f of each overlap "
     "(Krotov & Hopfield 2016): its capacity grows as N\u207f\u207b\u00b9; "
     "n = 2 is Hebb's network"},
    {"dense exponential",
     "a dense memory with F(x) = e^(b x) (Demircigil et al. 2017): its "
     "capacity grows exponentially with N"},
    {"modern",
     "the modern Hopfield network, v \u2190 X\u1d40 softmax(\u03b2 X v) (Ramsauer et al. "
     "2020): the attention of transformers, the stored patterns as keys and values"},
};

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->setToolTip(buddy->toolTip());
    return label;
}

}  // namespace

MemoryBox::MemoryBox(frmMain& main, QWidget* parent) : QWidget(parent), main_(main) {
    setObjectName(QStringLiteral("MemoryBox"));
    rule_ = new QComboBox(this);
    rule_->setObjectName(QStringLiteral("MemoryRule"));
    rule_->setAccessibleName(QStringLiteral("memory rule"));
    for (int k = 0; k < Entries; ++k) {
        rule_->addItem(QString::fromUtf8(RuleEntries[k].caption));
        rule_->setItemData(k, QString::fromUtf8(RuleEntries[k].tip), Qt::ToolTipRole);
    }
    rule_->setToolTip(QString::fromUtf8(RuleEntries[Hebb].tip));

    degree_ = new QSpinBox(this);
    degree_->setObjectName(QStringLiteral("MemoryDegree"));
    degree_->setAccessibleName(QStringLiteral("degree n"));
    degree_->setRange(MinDenseDegree, MaxDenseDegree);
    degree_->setValue(session::DefaultDenseDegree);
    degree_->setToolTip(QStringLiteral("n, the power of each overlap: 2 to 40"));
    rectified_ = new QCheckBox(QStringLiteral("rectified"), this);
    rectified_->setObjectName(QStringLiteral("MemoryRectified"));
    rectified_->setToolTip(
        QStringLiteral("F(x) = max(x, 0)\u207f: overlaps below 0 count nothing"));
    sharpness_ = new QDoubleSpinBox(this);
    sharpness_->setObjectName(QStringLiteral("MemorySharpness"));
    sharpness_->setAccessibleName(QStringLiteral("sharpness"));
    sharpness_->setDecimals(3);
    sharpness_->setRange(0.001, MaxDenseSharpness);
    sharpness_->setSingleStep(0.1);
    sharpness_->setValue(session::DefaultDenseSharpness);
    sharpness_->setToolTip(QStringLiteral(
        "b of the exponential, \u03b2 of the modern memory: above 0, at most 300; the larger, "
        "the more the nearest pattern alone decides"));
    oneStep_ = new QCheckBox(QStringLiteral("one step"), this);
    oneStep_->setObjectName(QStringLiteral("MemoryOneStep"));
    oneStep_->setToolTip(QStringLiteral(
        "one step of v \u2190 X\u1d40 softmax(\u03b2 X v) per Update; otherwise steps until "
        "no v\u1d62 changes by 1e-9"));
    margin_ = new QDoubleSpinBox(this);
    margin_->setObjectName(QStringLiteral("MemoryMargin"));
    margin_->setAccessibleName(QStringLiteral("margin"));
    margin_->setDecimals(3);
    margin_->setRange(0.001, session::MostMargin);
    margin_->setValue(PerceptronSettings{}.Margin);
    margin_->setToolTip(
        QStringLiteral("\u03ba: every stored pattern's field times its state "
                       "must reach it at every neuron"));
    sweeps_ = new QSpinBox(this);
    sweeps_->setObjectName(QStringLiteral("MemorySweeps"));
    sweeps_->setAccessibleName(QStringLiteral("sweeps"));
    sweeps_->setRange(1, session::MostSweeps);
    sweeps_->setValue(PerceptronSettings{}.SweepLimit);
    sweeps_->setToolTip(QStringLiteral("the most sweeps over the stored patterns"));
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("MemoryField"));
    field_->setAccessibleName(QStringLiteral("field"));
    field_->addItem(QStringLiteral("rounded"));
    field_->addItem(QStringLiteral("exact"));
    field_->setItemData(0,
                        QStringLiteral("rounded to a whole number after every term, as the "
                                       "window does"),
                        Qt::ToolTipRole);
    field_->setItemData(1, QStringLiteral("every term added exactly, never rounded"),
                        Qt::ToolTipRole);
    field_->setToolTip(QStringLiteral(
        "how an Update forms each neuron's input: rounded to a whole number after every term (the "
        "window's), or exactly"));
    for (QAbstractSpinBox* box :
         {static_cast<QAbstractSpinBox*>(degree_), static_cast<QAbstractSpinBox*>(sharpness_),
          static_cast<QAbstractSpinBox*>(margin_), static_cast<QAbstractSpinBox*>(sweeps_)}) {
        // A number takes effect once typed (Enter, or the focus moving on), or at an arrow.
        box->setKeyboardTracking(false);
        box->setContextMenuPolicy(Qt::NoContextMenu);
    }
    note_ = new WrappedLabel(QString(), 1, this);
    note_->setObjectName(QStringLiteral("MemoryNote"));
    note_->setWordWrap(true);
    note_->hide();

    auto* ruleLabel = Caption(QStringLiteral("Memory:"), rule_, this);
    degreeLabel_ = Caption(QStringLiteral("n:"), degree_, this);
    sharpnessLabel_ = Caption(QStringLiteral("b:"), sharpness_, this);
    marginLabel_ = Caption(QStringLiteral("margin:"), margin_, this);
    sweepsLabel_ = Caption(QStringLiteral("sweeps:"), sweeps_, this);
    fieldLabel_ = Caption(QStringLiteral("Field:"), field_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto row = [&](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) {
            line->addWidget(w);
        }
        line->addStretch(1);
        layout->addLayout(line);
    };
    row({ruleLabel, rule_});
    row({degreeLabel_, degree_, rectified_, sharpnessLabel_, sharpness_, oneStep_, marginLabel_,
         margin_, sweepsLabel_, sweeps_});
    row({fieldLabel_, field_});
    layout->addWidget(note_);

    setTabOrder(rule_, degree_);
    setTabOrder(degree_, rectified_);
    setTabOrder(rectified_, sharpness_);
    setTabOrder(sharpness_, oneStep_);
    setTabOrder(oneStep_, margin_);
    setTabOrder(margin_, sweeps_);
    setTabOrder(sweeps_, field_);

    connect(rule_, &QComboBox::activated, this, [this](int entry) {
        rule_->setToolTip(QString::fromUtf8(RuleEntries[entry].tip));
        ShowParameters(entry);
        Choose();
    });
    connect(field_, &QComboBox::activated, this, &MemoryBox::Choose);
    connect(degree_, &QSpinBox::valueChanged, this, &MemoryBox::Choose);
    connect(sweeps_, &QSpinBox::valueChanged, this, &MemoryBox::Choose);
    connect(sharpness_, &QDoubleSpinBox::valueChanged, this, &MemoryBox::Choose);
    connect(margin_, &QDoubleSpinBox::valueChanged, this, &MemoryBox::Choose);
    connect(rectified_, &QCheckBox::toggled, this, &MemoryBox::Choose);
    connect(oneStep_, &QCheckBox::toggled, this, &MemoryBox::Choose);
    ShowChoice();
}

QWidget* MemoryBox::FirstInOrder() const {
    return rule_;
}

QWidget* MemoryBox::LastInOrder() const {
    return field_;
}

QString MemoryBox::Note() const {
    return note_->text();
}

void MemoryBox::ShowParameters(int entry) {
    const bool polynomial = entry == DensePolynomial;
    const bool sharp = entry == DenseExponential || entry == Modern;
    const bool perceptron = entry == DiederichOpper;
    const bool classical = entry <= DiederichOpper;
    degreeLabel_->setVisible(polynomial);
    degree_->setVisible(polynomial);
    rectified_->setVisible(polynomial);
    sharpnessLabel_->setVisible(sharp);
    sharpnessLabel_->setText(entry == Modern ? QStringLiteral("\u03b2:") : QStringLiteral("b:"));
    sharpness_->setVisible(sharp);
    oneStep_->setVisible(entry == Modern);
    marginLabel_->setVisible(perceptron);
    margin_->setVisible(perceptron);
    sweepsLabel_->setVisible(perceptron);
    sweeps_->setVisible(perceptron);
    fieldLabel_->setVisible(classical);
    field_->setVisible(classical);
}

session::MemoryChoice MemoryBox::Wanted() const {
    session::MemoryChoice wanted;
    const int entry = rule_->currentIndex();
    switch (entry) {
        case Projection:
            wanted.Rule = LearningRule::Projection;
            break;
        case Storkey:
            wanted.Rule = LearningRule::Storkey;
            break;
        case DiederichOpper:
            wanted.Rule = LearningRule::DiederichOpper;
            wanted.Perceptron = {margin_->value(), sweeps_->value()};
            break;
        case DensePolynomial:
        case DenseExponential:
        case Modern: {
            DenseSettings dense;
            dense.Function = entry == DenseExponential ? DenseFunction::Exponential
                             : entry == Modern         ? DenseFunction::Modern
                             : rectified_->isChecked() ? DenseFunction::RectifiedPolynomial
                                                       : DenseFunction::Polynomial;
            // The parameter the memory does not read stays at its default, as a rule line
            // without it leaves it.
            dense.Degree =
                entry == DensePolynomial ? degree_->value() : session::DefaultDenseDegree;
            dense.Sharpness =
                entry == DensePolynomial ? session::DefaultDenseSharpness : sharpness_->value();
            dense.OneStep = entry == Modern && oneStep_->isChecked();
            wanted.Dense = dense;
            break;
        }
        default:
            break;
    }
    if (!wanted.Dense) {
        wanted.Field = field_->currentIndex() == 1 ? FieldRule::Exact : FieldRule::Rounded;
    }
    return wanted;
}

void MemoryBox::Choose() {
    session::MemoryChoice wanted = Wanted();
    const session::MemoryChoice held = session::ChoiceOf(main_.Choices());
    if (wanted.Dense) {
        // What a dense memory keeps of the classical choice.
        wanted.Rule = held.Rule;
        wanted.Perceptron = held.Perceptron;
        wanted.Field = held.Field;
    }
    if (wanted == held) {
        return;
    }
    session::Session run = main_.SessionNow();
    const session::MemoryChoiceOutcome outcome = session::ChooseMemory(run, wanted);
    ShowChoice();
    note_->setText(QString::fromStdString(outcome.Said));
    note_->setVisible(!outcome.Said.empty());
    main_.Refresh();
    emit Chosen();
}

void MemoryBox::ShowChoice() {
    const session::LabChoices& held = main_.Choices();
    const QSignalBlocker quiet[] = {QSignalBlocker(rule_),      QSignalBlocker(degree_),
                                    QSignalBlocker(rectified_), QSignalBlocker(sharpness_),
                                    QSignalBlocker(oneStep_),   QSignalBlocker(margin_),
                                    QSignalBlocker(sweeps_),    QSignalBlocker(field_)};
    int entry = Hebb;
    if (held.Dense) {
        const DenseSettings& dense = *held.Dense;
        switch (dense.Function) {
            case DenseFunction::Polynomial:
            case DenseFunction::RectifiedPolynomial:
                entry = DensePolynomial;
                degree_->setValue(dense.Degree);
                rectified_->setChecked(dense.Function == DenseFunction::RectifiedPolynomial);
                break;
            case DenseFunction::Exponential:
            case DenseFunction::Modern:
                entry = dense.Function == DenseFunction::Modern ? Modern : DenseExponential;
                sharpness_->setValue(dense.Sharpness);
                oneStep_->setChecked(dense.OneStep);
                break;
        }
    } else {
        switch (held.Rule) {
            case LearningRule::Hebb:
                entry = Hebb;
                break;
            case LearningRule::Projection:
                entry = Projection;
                break;
            case LearningRule::Storkey:
                entry = Storkey;
                break;
            case LearningRule::DiederichOpper:
                entry = DiederichOpper;
                margin_->setValue(held.Perceptron.Margin);
                sweeps_->setValue(held.Perceptron.SweepLimit);
                break;
        }
        field_->setCurrentIndex(held.Field == FieldRule::Exact ? 1 : 0);
    }
    if (rule_->currentIndex() != entry) {
        rule_->setCurrentIndex(entry);
        rule_->setToolTip(QString::fromUtf8(RuleEntries[entry].tip));
        note_->clear();
        note_->hide();
    }
    ShowParameters(entry);
}

}  // namespace mnemora::ui
