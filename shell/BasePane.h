#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

namespace controls {
class DockingPane;
} // namespace controls

namespace shell {

class PipelineModule;

// One docking pane of the main window and the form it shows, loaded through
// the form loader class the configuration names.
class BasePane final {
public:
    // Loads the form (main window as parent, not shown), puts it into the pane
    // and wires it. Raises when the loader cannot be created or gives no form.
    void Init(controls::DockingPane* pane, const QString& formClass, const QString& loaderClass, QWidget* mainWindow,
              PipelineModule* pipeline);

    QWidget* Form() const { return m_form; }
    controls::DockingPane* Pane() const { return m_pane; }
    QString FormClass() const { return m_formClass; }
    QString LoaderClass() const { return m_loaderClass; }

private:
    QString m_formClass;
    QString m_loaderClass;
    controls::DockingPane* m_pane = nullptr;
    QPointer<QWidget> m_form;
};

} // namespace shell
