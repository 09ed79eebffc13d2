#pragma once
#include "library/functions/CustomFitnessForm.h"

#include <QDialog>

class IRun;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace controls {
class CodeEdit;
} // namespace controls
namespace foundation {
class HelpControl;
} // namespace foundation

namespace functions {

// "Custom Fitness Function": the modal dialog in which the user writes the
// run's custom fitness function, sets its maximum training and validation
// fitness and its time-out, and tests the code on the training data. The
// rules live in CustomFitnessForm; the settings panel opens it and stores
// what it answers after Save.
class frmCustomFitnessFunction final : public QDialog, private ICustomFitnessView {
    Q_OBJECT
public:
    explicit frmCustomFitnessFunction(QWidget* parent = nullptr);
    ~frmCustomFitnessFunction() override;

    void Init(IRun* run);
    bool OKPressed() const { return m_form.OKPressed(); }
    QString CustomFitness() const;
    double TrainingMaxFitness() const { return m_form.TrainingMaxFitness(); }
    double TestingMaxFitness() const { return m_form.TestingMaxFitness(); }
    long TimeOut() const { return m_form.TimeOut(); }
    int LibraryIndex() const { return m_form.LibraryIndex(); }
    QString Library() const { return m_form.Library(); }

    CustomFitnessForm& Form() { return m_form; }
    controls::CodeEdit* Editor() const { return m_code; }
    QLineEdit* Box(int box) const;
    QPlainTextEdit* Messages() const { return m_errors; }
    QPushButton* CommandButton(int index) const;

protected:
    void reject() override;

private:
    // ICustomFitnessView
    void ReportError(long number, const QString& source, const QString& description) override;
    void ClickButton(int index);
    void ShowBoxes();
    void BoxEdited(int box);

    CustomFitnessForm m_form;
    controls::CodeEdit* m_code = nullptr;
    QLineEdit* m_train = nullptr;
    QLineEdit* m_test = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLabel* m_testLabel = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_library = nullptr;
    QPlainTextEdit* m_errors = nullptr;
    QPushButton* m_buttons[4] = {};
    foundation::HelpControl* m_help = nullptr;
    bool m_showing = false;
};

} // namespace functions
