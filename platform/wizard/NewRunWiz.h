#pragma once
#include "interfaces/IDocumentCreator.h"

#include <QObject>
#include <QString>

class QWidget;

namespace wizard {

// "MRVN5RunWizard.NewRunWiz": the document creator of run files. Run shows the
// new-run wizard; when the user finishes it, the new run file waits in a
// folder of its own under the temporary folder until the shell saves it
// where the user wants it. That folder goes when the creator goes (the shell
// keeps the creator until it has moved the file out) or at the next Run.
class NewRunWiz final : public QObject, public IDocumentCreator {
    Q_OBJECT
public:
    explicit NewRunWiz(QObject* parent = nullptr);
    ~NewRunWiz() override;

    // True when the user completed the creation.
    Q_INVOKABLE bool Run(QWidget* owner) override;
    // Full path of the new run file; empty until Run succeeded.
    Q_INVOKABLE QString Path() const override { return m_path; }
    // The run's name without extension.
    Q_INVOKABLE QString Name() const override { return m_name; }

    // Where new run files are made (tests point it elsewhere).
    void SetOutputFolder(const QString& folder) { m_outputFolder = folder; }

    // Removes, with what they hold, the folders of new runs that crashed or
    // killed sessions of this user left in folder (empty: the temporary
    // folder): a Create stopped half way leaves its ".part" file and its
    // journal there. The folders of running sessions stay. The shell calls
    // it at start-up.
    static void RemoveStaleFolders(const QString& folder = {});

signals:
    // Emitted with the wizard window before it is shown modally.
    void WizardShown(QWidget* wizard);

private:
    void RemoveTemporaryFolder();

    QString m_outputFolder;
    QString m_temporaryFolder; // made by Run when no output folder was set
    QString m_path;
    QString m_name;
};

} // namespace wizard
