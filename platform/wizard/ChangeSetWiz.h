#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class IRun;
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
    bool ChangeSetFile(const QString& runPath, int whatDataSet, int dataSourceType, bool* discardModels);

    // The run document's call: the same for an open run, whose data sets are
    // reloaded from its working file afterwards. The run object stays the
    // one given.
    bool ChangeSet(std::shared_ptr<IRun>& run, long whatDataSet, long dataSourceType, bool& discardModels);

    // The window that owns the dialog; the active window when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }

signals:
    // Emitted with the dialog before it is shown modally.
    void DialogShown(QWidget* dialog);

private:
    QPointer<QWidget> m_owner;
};

} // namespace wizard
