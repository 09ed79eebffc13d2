#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

namespace wizard {

// Asks for the file that replaces a data set of a run and makes the change
// when OK is pressed; a file that does not fit shows its message and the
// dialog stays open with the run unchanged.
class frmChangeSet final : public QDialog {
    Q_OBJECT
public:
    frmChangeSet(const QString& runPath, int whatDataSet, int dataSourceType, QWidget* parent = nullptr);

    QLineEdit* FileEdit() const { return m_file; }
    QString Message() const;
    // Whether the run's models must be discarded; valid after acceptance.
    bool DiscardModels() const { return m_discardModels; }

    void accept() override;

private:
    QString m_runPath;
    int m_whatDataSet;
    int m_dataSourceType;
    QLineEdit* m_file = nullptr;
    QLabel* m_message = nullptr;
    bool m_discardModels = false;
    bool m_working = false;
};

} // namespace wizard
