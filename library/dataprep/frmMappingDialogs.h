#pragma once
#include "library/dataprep/MappingPresenters.h"

#include <QDialog>
#include <QSpinBox>
#include <memory>

class IRun;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace foundation {
class HelpControl;
} // namespace foundation

namespace dataprep {

// The variable selector of the mapping dialogs: a typed number above the
// last position gives the last position, a typed text that is no number the
// first one.
class VariableSpinBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
};

// "Category Mapping": the thin dialog over CategoryMappingPresenter. After
// Init, CancelPressed is true when there was nothing to map (the user has
// been told); the caller then does not show it.
class frmCategoryMapping final : public QDialog {
    Q_OBJECT
public:
    explicit frmCategoryMapping(QWidget* parent = nullptr);
    ~frmCategoryMapping() override;
    void Init(IRun* run);
    void PressOk();
    void CopyTable();
    void PasteMapping();
    bool OKPressed = false;
    bool CancelPressed = false;
    CategoryMappingPresenter* Presenter() const { return m_presenter.get(); }

protected:
    void reject() override;

private:
    void Show();

    std::unique_ptr<CategoryMappingPresenter> m_presenter;
    bool m_loading = false;
    // OK's work runs: the dialog neither closes nor takes input.
    bool m_busy = false;
    QLabel* m_records;
    QLabel* m_variables;
    QLabel* m_categorical;
    QSpinBox* m_variable;
    QLabel* m_categories;
    QLabel* m_name;
    QTableWidget* m_table;
    foundation::HelpControl* m_help;
};

// "Missing Values Mapping": the thin dialog over MissingMappingPresenter.
class frmMissingMapping final : public QDialog {
    Q_OBJECT
public:
    explicit frmMissingMapping(QWidget* parent = nullptr);
    ~frmMissingMapping() override;
    void Init(IRun* run);
    void PressOk();
    void CopyTable();
    void CopyStatistics();
    void PasteMapping();
    bool OKPressed = false;
    bool CancelPressed = false;
    MissingMappingPresenter* Presenter() const { return m_presenter.get(); }

protected:
    void reject() override;

private:
    void Show();

    std::unique_ptr<MissingMappingPresenter> m_presenter;
    bool m_loading = false;
    // OK's work runs: the dialog neither closes nor takes input.
    bool m_busy = false;
    QLabel* m_records;
    QLabel* m_variables;
    QLabel* m_affected;
    QSpinBox* m_variable;
    QLabel* m_missingValues;
    QLabel* m_missingCategories;
    QTableWidget* m_table;
    QTreeWidget* m_statistics;
    QPushButton* m_ok;
    QPushButton* m_default;
    QPushButton* m_update;
    foundation::HelpControl* m_help;
};

} // namespace dataprep
