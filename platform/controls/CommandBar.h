#pragma once
#include <QIcon>
#include <QObject>
#include <QString>
#include <vector>

class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace controls {

class CommandBarControl;
class CommandBars;

// One bar of the command bars: the menu bar, a toolbar, or the bar of a popup
// menu. Holds its controls in order; the Qt widget only shows them.
class CommandBar final : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        MenuBar,
        ToolBar,
        Popup
    };

    CommandBar(Kind kind, long barId, const QString& title, CommandBars* owner, QWidget* widget);

    Kind BarKind() const { return m_kind; }
    long BarId() const { return m_barId; }
    QString Title() const { return m_title; }
    CommandBars* Owner() const { return m_owner; }

    QMenuBar* MenuBar() const;
    QToolBar* ToolBar() const;
    QMenu* Menu() const;
    QWidget* Widget() const { return m_widget; }

    const std::vector<CommandBarControl*>& Controls() const { return m_controls; }
    int Count() const { return static_cast<int>(m_controls.size()); }
    // 1-based; nullptr outside the range.
    CommandBarControl* Control(int index) const;

    // Adds a control; before is a 1-based position, or -1 to append. A popup
    // gets its own bar (CommandBarControl::PopupBar) with the given bar id.
    CommandBarControl* Add(bool popup, long id, const QString& caption, int before = -1, long popupBarId = 0);
    void Remove(CommandBarControl* control);

    // The first control with the id, in this bar or, when recursive, in the
    // bars of its popups (depth first, in order).
    CommandBarControl* Find(long id, bool recursive = true) const;

    bool Visible() const;
    void SetVisible(bool visible);

    void ApplyIcon(CommandBarControl* control);
    // The picture of icon 5 (help): a blue disc with a white question mark.
    static QIcon HelpIcon();

private:
    Kind m_kind;
    long m_barId;
    QString m_title;
    CommandBars* m_owner;
    QWidget* m_widget;
    std::vector<CommandBarControl*> m_controls;
};

} // namespace controls
