#pragma once
#include <QObject>
#include <QString>
#include <map>

class QLabel;
class QStatusBar;

namespace controls {

// The status bar of the command bars: text panes addressed by id, an idle text
// shown while no pane or message covers it.
class StatusBar final : public QObject {
    Q_OBJECT
public:
    StatusBar(QStatusBar* bar, QObject* parent);

    QStatusBar* Widget() const { return m_bar; }

    bool Visible() const;
    void SetVisible(bool visible);
    QString IdleText() const { return m_idleText; }
    void SetIdleText(const QString& text);

    // Adds a pane at the end; an existing id keeps its pane.
    void AddPane(long id);
    bool HasPane(long id) const { return m_panes.count(id) != 0; }
    int PaneCount() const { return static_cast<int>(m_panes.size()); }

    // Raise MrvnError for an id without a pane.
    QString PaneText(long id) const;
    // What the pane shows of its text: all of it, or, when the bar has too
    // little room, its first words and "\u2026" (the whole text is then the
    // pane's tooltip).
    QString PaneShownText(long id) const;
    void SetPaneText(long id, const QString& text);
    int PaneWidth(long id) const;
    void SetPaneWidth(long id, int width);
    void SetPaneStyle(long id, int style);

private:
    struct Pane {
        QLabel* Label = nullptr;
        int Width = -1;
        int Style = 0;
    };
    const Pane& Find(long id) const;
    Pane& Find(long id);

    QStatusBar* m_bar;
    QLabel* m_idle;
    QString m_idleText;
    std::map<long, Pane> m_panes;
};

} // namespace controls
