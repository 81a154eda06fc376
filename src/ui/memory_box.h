// The inspector's memory box: the rule the run's memory stores by (Hebb, the window's own; the
// projection, Storkey's and Diederich and Opper's rules; the dense polynomial, exponential and
// modern memories) with its parameters, and for the classical rules the field the Updates
// form. Choosing rebuilds the memory from the stored patterns (session::ChooseMemory); what
// the stored patterns cannot take is said in the box, which then shows the memory that holds.
// Compact, for it stands under the readouts: the rule in one row, then only what the rule
// reads (its parameters, or the field of a classical rule), and a line of what was said only
// while there is something to say.
#pragma once

#include <QWidget>

#include "session/memory_choice.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace mnemora::ui {

class frmMain;
class WrappedLabel;

class MemoryBox : public QWidget {
    Q_OBJECT
  public:
    /// The places of the rule box's entries.
    enum Entry {
        Hebb,
        Projection,
        Storkey,
        DiederichOpper,
        DensePolynomial,
        DenseExponential,
        Modern,
        Entries
    };

    /// A box that chooses the memory of `main`'s run.
    MemoryBox(frmMain& main, QWidget* parent);

    /// Shows the memory the run holds now (after a script, an opened memory or a clean start):
    /// reads main's choices, changes nothing of them.
    void ShowChoice();
    /// The choice the box's controls stand at.
    session::MemoryChoice Wanted() const;
    /// What the last choice said ("" when it went through without a word).
    QString Note() const;

    /// The first and last controls in the Tab order.
    QWidget* FirstInOrder() const;
    QWidget* LastInOrder() const;

  signals:
    /// The run's memory has changed through the box.
    void Chosen();

  private:
    void Choose();
    void ShowParameters(int entry);

    frmMain& main_;
    QComboBox* rule_;
    QLabel* degreeLabel_;
    QSpinBox* degree_;
    QCheckBox* rectified_;
    QLabel* sharpnessLabel_;
    QDoubleSpinBox* sharpness_;
    QCheckBox* oneStep_;
    QLabel* marginLabel_;
    QDoubleSpinBox* margin_;
    QLabel* sweepsLabel_;
    QSpinBox* sweeps_;
    QLabel* fieldLabel_;
    QComboBox* field_;
    WrappedLabel* note_;
};

}  // namespace mnemora::ui
