#pragma once
#include <QDockWidget>

namespace controls {

// One docking pane: a dock widget with the id, options and initial size the
// configuration gives; it shows the window of a form loaded from elsewhere.
class DockingPane final : public QDockWidget {
    Q_OBJECT
public:
    DockingPane(long id, int cx, int cy, QWidget* parent);

    long Id() const { return m_id; }
    QString Title() const { return windowTitle(); }
    void SetTitle(const QString& title) { setWindowTitle(title); }
    // Option bits as the pane manager's: 1 no close, 2 no hide, 4 no float.
    int Options() const { return m_options; }
    void SetOptions(int options);
    // Puts the form's window into the pane.
    void SetHandle(QWidget* form);
    QWidget* Handle() const { return widget(); }

    // The size the configuration gives the pane.
    int Cx() const { return m_cx; }
    int Cy() const { return m_cy; }

    QSize sizeHint() const override;

private:
    long m_id;
    int m_cx;
    int m_cy;
    int m_options = 0;
};

} // namespace controls
