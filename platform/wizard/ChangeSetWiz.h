#pragma once
#include <QObject>
#include <QString>

class QWidget;

namespace wizard {

// "MRVN5RunWizard.ChangeSetWiz": replaces or adds a data set of a run from a
// text file or another run file, with the variables, codes and replacements
// of the run.
class ChangeSetWiz final : public QObject {
    Q_OBJECT
public:
    explicit ChangeSetWiz(QObject* parent = nullptr);

    // Changes the data set whatDataSet (1 training, 2 validation, 100 the
    // original data) of the run file at runPath, asking the user for the
    // source of kind dataSourceType (0 text file, 1 workbook or database,
    // 2 run file). True when the data changed; discardModels comes back
    // true when the run's models no longer fit its variables. The caller
    // reloads the run's data sets afterwards.
    Q_INVOKABLE bool ChangeSetFile(const QString& runPath, int whatDataSet, int dataSourceType, bool* discardModels);

    void SetOwner(QWidget* owner) { m_owner = owner; }

signals:
    // Emitted with the dialog before it is shown modally.
    void DialogShown(QWidget* dialog);

private:
    QWidget* m_owner = nullptr;
};

} // namespace wizard
