#pragma once
#include <QObject>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QWidget;

namespace controls {

// The tabbed workspace of the MDI area: one tab per child window, a per-tab
// close button that can be switched off, tabs that can be disabled, and the
// paint settings the configuration gives.
class TabWorkspace final : public QObject {
    Q_OBJECT
public:
    TabWorkspace(QMdiArea* area, QObject* parent);

    QMdiArea* Area() const { return m_area; }

    // Puts a window into the workspace as a new tab; raises NewItem.
    QMdiSubWindow* AddWindow(QWidget* window);

    int Count() const;
    QMdiSubWindow* Item(int index) const; // 0-based, in tab order
    QMdiSubWindow* Selected() const;
    void Select(QMdiSubWindow* item);

    bool Closable(QMdiSubWindow* item) const;
    void SetClosable(QMdiSubWindow* item, bool closable);
    bool TabEnabled(QMdiSubWindow* item) const;
    void SetTabEnabled(QMdiSubWindow* item, bool enabled);

    // Paint settings, applied as the tab bar's look.
    void SetAppearance(int appearance);
    void SetColor(int color);
    void SetBoldSelected(bool bold);
    void SetDisableLunaColors(bool disable) { m_disableLuna = disable; }
    void SetOneNoteColors(bool oneNote);
    void SetShowIcons(bool show);
    void SetAutoTheme(bool on) { m_autoTheme = on; }
    int Appearance() const { return m_appearance; }
    bool BoldSelected() const { return m_bold; }

    QTabBar* TabBar() const;

    // The tab's caption for a window: its title as written ("&" is no
    // keyboard mark), with "[*]" shown as "*" while the window has unsaved
    // changes and left out otherwise.
    static QString TabText(const QWidget* window);

signals:
    void NewItem(QMdiSubWindow* item);
    // A click on a disabled tab, which does not bring its window forward.
    void DisabledTabClicked(QMdiSubWindow* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshTabTexts();

    void ApplyLook();
    void ReapplyFlags();

    QMdiArea* m_area;
    int m_appearance = 0;
    int m_color = 0;
    bool m_bold = false;
    bool m_disableLuna = false;
    bool m_oneNote = false;
    bool m_showIcons = true;
    bool m_autoTheme = true;
};

} // namespace controls
