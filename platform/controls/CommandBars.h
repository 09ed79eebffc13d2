#pragma once
#include <QObject>
#include <QString>
#include <vector>

class QMainWindow;
class QMdiArea;

namespace controls {

class CommandBar;
class CommandBarControl;
class StatusBar;
class TabWorkspace;

// The main window's menus and toolbars as one control: bars defined by a
// designer file, addressed by command id, with a layout that can be saved to
// and restored from text. Bar 1 is the menu bar (the active menu bar).
//
// Designer file (XML):
//   <commandbars>
//     <menubar title="Menu Bar">
//       <popup caption="&amp;File" barid="16777216">
//         <button id="57600" caption="&amp;New Run..." icon="1" begingroup="0"
//                 tooltip="…" description="…"/>
//         <popup caption="…">…</popup>
//       </popup>
//     </menubar>
//     <toolbar title="Standard" name="Standard" visible="1">…buttons…</toolbar>
//   </commandbars>
// The first popup of the menu bar gets the bar id 16777216 unless it names one.
class CommandBars final : public QObject {
    Q_OBJECT
public:
    static constexpr long kFilePopupBarId = 16777216;
    static constexpr int kFlagHideMdiControlBox1 = 4096;
    static constexpr int kFlagHideMdiControlBox2 = 512;
    static constexpr int kFlagHideMdiControlBox3 = 256;
    static constexpr int kFlagNoDocking = 4194304;

    explicit CommandBars(QMainWindow* host);
    ~CommandBars() override;

    QMainWindow* Host() const { return m_host; }

    // Replaces the bars by those of the file. Raises MrvnError when the file is
    // missing or is not a designer file.
    void LoadDesignerBars(const QString& path);
    void LoadDesignerXml(const QByteArray& xml, const QString& origin);

    int Count() const { return static_cast<int>(m_bars.size()); }
    // 1-based; nullptr outside the range.
    CommandBar* Item(int index) const;
    CommandBar* ActiveMenuBar() const;
    CommandBar* AddToolBar(const QString& title, const QString& name);

    QString VisualTheme() const { return m_theme; }
    void SetVisualTheme(const QString& theme) { m_theme = theme; }

    // Bar flags as the menu-bar options set them: the three MDI control box
    // flags hide the child window buttons, kFlagNoDocking keeps the menu bar
    // from moving.
    void SetFlags(CommandBar* bar, int flags, int clear);
    bool MdiControlBoxHidden() const;
    bool MenuBarDockable() const { return !m_menuBarFixed; }

    // Layout of the toolbars (visibility and dock area) and the status bar.
    QString SaveStateToString() const;
    void LoadStateFromString(const QString& state);

    StatusBar* GetStatusBar();
    TabWorkspace* ShowTabWorkspace(QMdiArea* area);
    TabWorkspace* Workspace() const { return m_workspace; }

    long NextPopupBarId();
    void WatchPopup(CommandBar* popup);

signals:
    // A button was picked.
    void Execute(controls::CommandBarControl* control);
    // A popup is about to open.
    void InitCommandsPopup(controls::CommandBar* popup);
    // Something may have changed the command states (the menu bar was
    // entered); carries no arguments.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear();

    QMainWindow* m_host;
    std::vector<CommandBar*> m_bars;
    QString m_theme;
    int m_mdiFlags = 0;
    bool m_menuBarFixed = false;
    long m_nextPopupBarId = kFilePopupBarId;
    StatusBar* m_statusBar = nullptr;
    TabWorkspace* m_workspace = nullptr;
};

} // namespace controls
