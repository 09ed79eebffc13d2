#pragma once
#include "platform/wizard/NewRunBuilder.h"

#include <QWizard>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace wizard {

// The new-run wizard's window: data file, problem, validation set, run name.
// The pages only show and collect; NewRunBuilder checks and writes. A page
// that finds a fault shows its message in red and stays.
class frmNewRun final : public QWizard {
    Q_OBJECT
public:
    enum PageId {
        DataPage,
        ProblemPage,
        ValidationPage,
        NamePage
    };

    explicit frmNewRun(const QString& outputFolder, QWidget* parent = nullptr);
    ~frmNewRun() override;

    // The run file written when the wizard was finished; empty before.
    QString CreatedPath() const { return m_createdPath; }
    QString RunName() const;
    // The folder the run file is written to.
    QString OutputFolder() const { return m_outputFolder; }

    // The controls, for the pages' own use and for tests that drive them.
    QLineEdit* FileEdit() const { return m_fileEdit; }
    QComboBox* SeparatorCombo() const { return m_separator; }
    QComboBox* DecimalCombo() const { return m_decimal; }
    QCheckBox* HeaderCheck() const { return m_header; }
    QTableWidget* Preview() const { return m_preview; }
    QComboBox* CategoryCombo() const { return m_category; }
    QComboBox* ResponseCombo() const { return m_response; }
    QListWidget* InputsList() const { return m_inputs; }
    QSpinBox* EmbeddingSpin() const { return m_embedding; }
    QSpinBox* DelaySpin() const { return m_delay; }
    // What the problem page says about the time-series window.
    QString WindowNote() const;
    QRadioButton* NoValidationOption() const { return m_noValidation; }
    QRadioButton* FileValidationOption() const { return m_fileValidation; }
    QRadioButton* ShareValidationOption() const { return m_shareValidation; }
    QLineEdit* ValidationFileEdit() const { return m_validationFile; }
    QDoubleSpinBox* ShareSpin() const { return m_share; }
    QLineEdit* NameEdit() const { return m_name; }
    // The message shown on the current page ("" when all is well).
    QString Message() const;
    // What the data page says about the file (missing and text values).
    QString DataNote() const;

    // Reads the file named in the file box with the chosen reading options.
    bool LoadData();

    bool validateCurrentPage() override;

    // When set, called on the work's thread with each share the reading of
    // the file or the writing of the run tells, before the progress dialog
    // hears of it: tests hold the work there to press Cancel while it runs.
    static std::function<void(double)>& WorkProbe();

private:
    QWizardPage* MakeDataPage();
    QWizardPage* MakeProblemPage();
    QWizardPage* MakeValidationPage();
    QWizardPage* MakeNamePage();
    void ShowMessage(int page, const QString& text);
    void FillColumns();
    void SyncProblem();
    // Sets the problem category to the one the response suggests
    // (DataImporter::ProposedCategory) until the user chooses one.
    void ProposeCategory();
    void ShowWindow();
    void CollectChoices();
    bool CheckProblem();
    bool CheckValidation();
    bool CreateRun();

    NewRunBuilder m_builder;
    QString m_outputFolder;
    QString m_createdPath;
    QLabel* m_messages[4] = {};
    QLabel* m_dataNote = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QComboBox* m_separator = nullptr;
    QComboBox* m_decimal = nullptr;
    QCheckBox* m_header = nullptr;
    QTableWidget* m_preview = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_response = nullptr;
    QListWidget* m_inputs = nullptr;
    QLabel* m_embeddingLabel = nullptr;
    QSpinBox* m_embedding = nullptr;
    QLabel* m_delayLabel = nullptr;
    QSpinBox* m_delay = nullptr;
    QLabel* m_windowNote = nullptr;
    int m_responseShown = -1; // the response the inputs list was last set for
    bool m_categoryChosen = false; // the user chose the problem category
    bool m_proposing = false;      // the category is being set to the proposal
    QRadioButton* m_noValidation = nullptr;
    QRadioButton* m_fileValidation = nullptr;
    QRadioButton* m_shareValidation = nullptr;
    QLineEdit* m_validationFile = nullptr;
    QDoubleSpinBox* m_share = nullptr;
    QLineEdit* m_name = nullptr;
    bool m_headerChosen = false;
    QString m_loadedKey; // the file and reading options of the data read
    bool m_reading = false;
    bool m_noInputs = false;
};

} // namespace wizard
