#pragma once
#include <QObject>
#include <QString>
#include <vector>

class QEvent;
class QMainWindow;

namespace controls {

class CommandBars;
class DockingPane;

// The docking panes of the main window over QDockWidget. Directions are the
// pane manager's codes: 0 left, 1 right, 2 top, 3 bottom. A pane given a
// neighbour is docked beside it, splitting the neighbour's place.
class DockingPaneManager final : public QObject {
    Q_OBJECT
public:
    explicit DockingPaneManager(QMainWindow* host);

    void SetCommandBars(CommandBars* bars) { m_bars = bars; }
    CommandBars* Bars() const { return m_bars; }

    DockingPane* CreatePane(long id, int cx, int cy, int direction, DockingPane* neighbour);
    int Count() const { return static_cast<int>(m_panes.size()); }
    DockingPane* FindPane(long id) const;
    const std::vector<DockingPane*>& Panes() const { return m_panes; }

    // Layout of every pane (and of the window's toolbars) as text.
    QString SaveStateToString() const;
    // Returns false and changes nothing when the text is not a layout.
    bool LoadStateFromString(const QString& state);

    QString VisualTheme() const { return m_theme; }
    void SetVisualTheme(const QString& theme) { m_theme = theme; }
    // The one option the main window switches on before it creates panes:
    // panes may be nested side by side inside one dock area.
    void SetAlphaDockingContext(bool on);
    bool AlphaDockingContext() const { return m_alphaContext; }

    // Gives every docked pane the width (side panes) or height (top and
    // bottom panes) it was created with, or only those that have shrunk
    // below half of it. Done by itself when the window is first shown.
    void FitPanes(bool onlyShrunk);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_fitted = false;
    // A remembered layout is kept, except panes that shrank to nothing.
    bool m_restored = false;
    QMainWindow* m_host;
    CommandBars* m_bars = nullptr;
    std::vector<DockingPane*> m_panes;
    QString m_theme;
    bool m_alphaContext = false;
};

} // namespace controls
