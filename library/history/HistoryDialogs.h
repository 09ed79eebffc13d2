#pragma once
#include "library/history/ImportPresenter.h"
#include "library/history/SimpleModelsPresenter.h"

#include <QDialog>

#include <functional>
#include <memory>

class IRun;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace history {

// "Set Favorite Statistic": the statistics of the run's category.
class frmWorkingStatistic final : public QDialog {
    Q_OBJECT
public:
    explicit frmWorkingStatistic(QWidget* owner = nullptr);
    void Init(IRun& run);
    // The code of the highlighted row; 0 when none is highlighted.
    long SelectedStatistic() const;
    void SetSelectedStatistic(long code);
    void DefaultClicked();
    void OKClicked();
    void CancelClicked();
    QString Context() const;
    QListWidget* List() const { return m_list; }

    bool OKPressed = false;
    bool CancelPressed = false;

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    long m_category = 0;
};

// "Import Models": the other run's structure against the current one, its
// models, and the import buttons.
class frmImportModels final : public QDialog, public IImportView {
    Q_OBJECT
public:
    frmImportModels(std::shared_ptr<IRun> currentRun, QWidget* owner = nullptr);
    bool Init(const QString& path);
    ImportPresenter& Presenter() { return m_presenter; }
    void ImportSelected();
    void ImportAll();
    // "...": another file (asked with AskFile).
    void ChooseFile();
    std::function<QString()> AskFile;
    QTreeWidget* List() const { return m_list; }
    QLabel* StructureLabel(int row, int column) const { return m_structure[row][column]; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* ResultLabel() const { return m_resultLabel; }
    QPushButton* ImportSelectedButton() const { return m_importSelected; }
    QPushButton* ImportAllButton() const { return m_importAll; }
    QPushButton* CloseButton() const { return m_close; }
    QPushButton* FileButton() const { return m_file; }

    void PromptInfo(const QString& message) override;
    // The opening of the other file behind the wait form, owned by the
    // dialog once it shows, by its owner before.
    bool OpenBehindWait(const std::function<void(const work::ContinueCallback& goOn)>& open) override;
    // Messages shown, for tests (also shown to the user).
    QStringList Prompts;
    bool Quiet = false;

private:
    void Show();
    std::vector<long> SelectedRows() const;
    ImportPresenter m_presenter;
    QTreeWidget* m_list = nullptr;
    QLabel* m_structure[2][structurecol::kCount] = {};
    QLabel* m_message = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_importSelected = nullptr;
    QPushButton* m_importAll = nullptr;
    QPushButton* m_file = nullptr;
    QPushButton* m_close = nullptr;
};

// "Add Simple Models": one model per chosen variable.
class frmAddSimpleModels final : public QDialog {
    Q_OBJECT
public:
    explicit frmAddSimpleModels(std::shared_ptr<IRun> run, QWidget* owner = nullptr);
    bool Init();
    SimpleModelsPresenter& Presenter() { return m_presenter; }
    void ChooseSource(int index);
    void AddSelected();
    void AddAll();
    QTreeWidget* List() const { return m_list; }
    QRadioButton* SourceButton(int index) const { return m_sources[index]; }
    QPushButton* AddSelectedButton() const { return m_addSelected; }
    QLabel* ResultLabel() const { return m_result; }

private:
    void Show();
    void UpdateButtons();
    SimpleModelsPresenter m_presenter;
    QTreeWidget* m_list = nullptr;
    QRadioButton* m_sources[2] = {};
    QPushButton* m_addSelected = nullptr;
    QPushButton* m_addAll = nullptr;
    QLabel* m_result = nullptr;
};

} // namespace history
