// The main window's furniture: command bars, checked menus, menu groups,
// status bar, docking panes, workspace and document types.
#include "shell/MainForm.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/DockingPane.h"
#include "platform/controls/DockingPaneManager.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabWorkspace.h"
#include "platform/controls/XTPHelper.h"
#include "shell/BaseChild.h"
#include "shell/BasePane.h"
#include "shell/DocumentType.h"
#include "shell/MenuGroup.h"
#include "shell/PipelineModule.h"
#include "shell/ShellContext.h"
#include "shell/UserSettings.h"
#include "shell/Utility.h"

#include <QMdiArea>
#include <algorithm>
#include <functional>
#include <QMdiSubWindow>

namespace shell {
namespace {

// Reads a whole decimal number from configuration text. Blanks around it are ignored, so " 12 "
// gives 12, while an empty text, "1.5" or "abc" throws error 13 with the name of the value in the
// message.
long ToLong(const QString& text, const QString& what)
{
    bool ok = false;
    const long value = text.trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, "MainForm", "Type mismatch: " + what.toStdString() + " '" + text.toStdString() + "'");
    return value;
}

} // namespace

// Builds the bars in a fixed order: the designed bars, the theme, the user's stored bar state,
// then the entries added in code. The first popup of the menu bar must exist, because the recent
// files and Exit are added to it; without it the method throws before the workspace is made.
void MainForm::LoadCommandBars()
{
    const QString appPath = m_context.AppPaths ? m_context.AppPaths->AppPath() : QString();
    m_mainBar->LoadDesignerBars(appPath + Setting(QStringLiteral("MainBar.LoadDesignerBars")));
    m_mainBar->SetVisualTheme(Setting(QStringLiteral("MainBar.DefaultVisualTheme")));
    if (m_context.Settings) {
        // "NULL" is the default handed to Get, so it marks a user with no stored state; the
        // designed layout then stays as loaded.
        const QString state = m_context.Settings->Get(QStringLiteral("Controls.State"), QStringLiteral("MainBar"),
                                                      QStringLiteral("NULL"));
        if (state != QLatin1String("NULL"))
            m_mainBar->LoadStateFromString(state);
    }

    const long count = SettingLong(QStringLiteral("MRU.MaxItems"));
    controls::CommandBar* menuBar = m_mainBar->ActiveMenuBar();
    controls::CommandBarControl* first = menuBar ? menuBar->Control(1) : nullptr;
    if (!first || !first->PopupBar())
        throw MrvnError(91, "MainForm::LoadCommandBars", "The menu bar has no first popup");
    controls::CommandBar* filePopup = first->PopupBar();
    // One hidden entry is made per possible recent file, with consecutive ids. With MRU.MaxItems
    // at 4 the ids run from kMruFirstId to kMruFirstId + 3. FillRecentFiles finds the entries by
    // their "MRU" tag and shows as many as there are files.
    for (long i = 0; i < count; ++i) {
        auto* mru = filePopup->Add(false, kMruFirstId + i, QStringLiteral("MRU") + QString::number(i));
        mru->SetTag(QStringLiteral("MRU"));
        // Just the first entry starts a group, so the recent files stand together under one
        // separator.
        mru->SetBeginGroup(i == 0);
        mru->SetVisible(false);
    }
    if (m_context.CreateMruList) {
        m_mruList = m_context.CreateMruList();
        if (m_mruList)
            m_mruList->SetCapacity(count);
        // The form owns the list through m_mruList; the context and the pipeline services get
        // plain pointers to it. Both must be set again if the list is ever replaced, and both
        // become null when the factory returns nothing.
        m_context.MruList = m_mruList.get();
        if (m_context.Pipeline)
            m_context.Pipeline->Services().MruList = m_mruList.get();
    }
    // Exit is added after the recent file entries. It has no "MRU" tag, which is also what stops
    // FillRecentFiles from running past them.
    auto* exit = filePopup->Add(false, cmd::kExit, ResourceText(QStringLiteral("EXIT")));
    exit->SetBeginGroup(true);
    // The desktop's usual key for leaving a program.
    exit->SetShortcut(QStringLiteral("Ctrl+Q"));

    LoadWorkspace();
    // The control box is hidden only when the setting says HIDE, in upper or lower case; another
    // value leaves the flags alone.
    if (Setting(QStringLiteral("MainBar.MDIControlBox")).compare(QLatin1String("HIDE"), Qt::CaseInsensitive) == 0) {
        m_mainBar->SetFlags(m_mainBar->Item(1), controls::CommandBars::kFlagHideMdiControlBox1, 0);
        m_mainBar->SetFlags(m_mainBar->Item(1), controls::CommandBars::kFlagHideMdiControlBox2, 0);
        m_mainBar->SetFlags(m_mainBar->Item(1), controls::CommandBars::kFlagHideMdiControlBox3, 0);
    }
    if (Setting(QStringLiteral("MainBar.ActiveMenuBar.Dock")).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        m_mainBar->SetFlags(menuBar, controls::CommandBars::kFlagNoDocking, 0);
}

// Sets each remembered check from two sources: the configured value first, then the user's stored
// choice, which wins when there is one. It must run before LoadStatusBar, which looks in
// m_checkedMenus for the status bar command.
void MainForm::LoadCheckedMenus()
{
    m_checkedMenus.clear();
    const long count = SettingLong(QStringLiteral("Menu.Check.Quantity"));
    for (long i = 1; i <= count; ++i) {
        const long id = SettingLong(QStringLiteral("Menu.Check.Index.") + QString::number(i));
        // An id without a control in the menu bar is left out of m_checkedMenus too, so
        // HandleMenuCheck does not treat it as a remembered check.
        auto* control = controls::XTPHelper::FindControl(id, m_mainBar->ActiveMenuBar());
        if (!control)
            continue;
        control->SetChecked(Setting(QStringLiteral("Menu.Check.Value.") + QString::number(i)).trimmed()
                            == QLatin1String("1"));
        if (m_context.Settings) {
            // "NONE" means that nothing is stored for this id. A stored "1" checks the entry, and
            // other stored text, such as the "0" HandleMenuCheck writes, clears it.
            const QString stored =
                m_context.Settings->Get(QStringLiteral("CheckedMenus"), QString::number(id), QStringLiteral("NONE"));
            if (stored != QLatin1String("NONE"))
                control->SetChecked(stored == QLatin1String("1"));
        }
        m_checkedMenus.push_back(id);
    }
}

// Builds the groups from numbered settings in two steps. If Menu.Group.ID.1 is 7, the group's own
// settings are Menu.Group.7.Quantity, Menu.Group.7.Default and Menu.Group.7.Index.1 onwards. The
// groups are cleared first, so a second call does not double them.
void MainForm::LoadMenuGroups()
{
    m_menuGroups.clear();
    const long groups = SettingLong(QStringLiteral("Menu.Groups.Quantity"));
    for (long k = 1; k <= groups; ++k) {
        const long id = SettingLong(QStringLiteral("Menu.Group.ID.") + QString::number(k));
        const QString prefix = QStringLiteral("Menu.Group.") + QString::number(id);
        const long count = SettingLong(prefix + QStringLiteral(".Quantity"));
        const long defaultIndex = SettingLong(prefix + QStringLiteral(".Default"));
        auto group = std::make_unique<MenuGroup>();
        group->Init(id, static_cast<int>(count), static_cast<int>(defaultIndex), m_mainBar->ActiveMenuBar());
        for (long j = 1; j <= count; ++j) {
            const QString key = prefix + QStringLiteral(".Index.") + QString::number(j);
            auto* control = controls::XTPHelper::FindControl(SettingLong(key), m_mainBar->ActiveMenuBar());
            if (!control)
                continue;
            // The default is a position counted from 1, not a command id. With a default of 2 the
            // second member is checked and the others are cleared; with 0 none is checked.
            control->SetChecked(j == defaultIndex);
            group->AddMenu(key, control);
        }
        m_menuGroups.push_back(std::move(group));
    }
}

// Updates the check marks for a chosen command and returns whether the id belongs to a remembered
// check or a group. The value is the state before the click: 1 means checked, so the entry is
// cleared and "0" is stored; otherwise it is checked and "1" is stored. A group selection is not
// stored here.
bool MainForm::HandleMenuCheck(IEventArgs& args, long value)
{
    const long id = args.EventId();
    if (std::find(m_checkedMenus.begin(), m_checkedMenus.end(), id) != m_checkedMenus.end()) {
        auto* control = controls::XTPHelper::FindControl(id, m_mainBar->ActiveMenuBar());
        if (!control)
            return false;
        control->SetChecked(value != 1);
        if (m_context.Settings)
            m_context.Settings->Save(QStringLiteral("CheckedMenus"), QString::number(id),
                                     value == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        return true;
    }
    // The search goes on after a match, so a command that belongs to several groups is selected in
    // each of them.
    bool found = false;
    for (auto& group : m_menuGroups)
        if (group->Contains(id)) {
            group->SelectMenu(id);
            found = true;
        }
    return found;
}

// Switches the command lock: state 1 releases it, and any other value sets it. Commands, tabs and
// close buttons are all brought into line here, so the steps after the flag is set depend on its
// new value.
void MainForm::EnableCommands(long state)
{
    const bool lock = state != 1;
    // The record is taken while m_commandLock still has its old value and before any control is
    // switched below.
    if (lock)
        RememberCommandsBeforeLock();
    // The flag must be set before ImposeCommandLock, which does nothing while it is off, and
    // before ShowTabsClosable, which reads it.
    m_commandLock = lock;
    if (controls::CommandBar* menuBar = m_mainBar->ActiveMenuBar())
        for (auto* control : menuBar->Controls())
            controls::XTPHelper::EnableControl(control->Id(), state, m_mainBar);
    if (lock) {
        // An evolution that began since the states were last applied: its
        // running state switches Stop on.
        BaseChild* child = ActiveChild();
        if (child && m_context.StateManager && child->CurrentStates().contains(QLatin1String(kRunningState)))
            m_context.StateManager->ApplyState(QLatin1String(kRunningState));
        // This comes after the running state is applied, so the lock decides last which commands
        // stay enabled.
        ImposeCommandLock();
    } else {
        ApplyStates();
        ResyncCommandStates();
    }
    // The selected tab is left as it is, while the other tabs are disabled with the lock and
    // enabled again on release. A click on a disabled tab ends in Workspace_DisabledTabClicked.
    if (m_workspace) {
        QMdiSubWindow* selected = m_workspace->Selected();
        for (int i = 0; i < m_workspace->Count(); ++i) {
            QMdiSubWindow* item = m_workspace->Item(i);
            if (item != selected)
                m_workspace->SetTabEnabled(item, state == 1);
        }
    }
    ShowTabsClosable();
}

// Gives the ids that stay usable under the lock: the commands the running state switches on, and
// the popups that lead to them in the menu bar. It is empty when there is no active child, no
// state manager or no running state on the child, and the lock then allows no command at all.
std::vector<long> MainForm::RunningReach() const
{
    BaseChild* child = ActiveChild();
    if (!child || !m_context.StateManager)
        return {};
    const QString running = QLatin1String(kRunningState);
    if (!child->CurrentStates().contains(running))
        return {};
    // Only commands the state sets to 1 count; those it sets to another value stay locked.
    std::vector<long> reach;
    for (const auto& [id, state] : m_context.StateManager->StateCommands(running))
        if (state == 1)
            reach.push_back(id);
    // The chain of popups from the menu bar down to the first entry with the
    // id, the entry last; empty when the menu bar has none.
    std::function<bool(controls::CommandBar*, long, std::vector<controls::CommandBarControl*>&)> pathTo =
        [&pathTo](controls::CommandBar* bar, long id, std::vector<controls::CommandBarControl*>& path) {
            // A control without a popup passes null in the recursion below, which ends the descent
            // there.
            if (!bar)
                return false;
            for (auto* control : bar->Controls()) {
                path.push_back(control);
                // On a match the path is left as it stands, so it still holds the whole chain when
                // the recursion unwinds.
                if (control->Id() == id || pathTo(control->PopupBar(), id, path))
                    return true;
                // A branch without the entry is taken off again; otherwise popups that do not lead
                // to the command would be kept enabled.
                path.pop_back();
            }
            return false;
        };
    // The loop walks a copy because it appends to reach, and growing a vector while iterating over
    // it would invalidate the iterators.
    const std::vector<long> kept = reach;
    for (long id : kept) {
        // For a command two levels down the path is outer popup, inner popup, entry. The ids of
        // both popups are added, since a disabled popup could not be opened to get to the entry. A
        // command found outside the menu bar keeps its own id in the list and adds no popups.
        std::vector<controls::CommandBarControl*> path;
        if (pathTo(m_mainBar->ActiveMenuBar(), id, path))
            for (auto* control : path)
                if (control->PopupBar())
                    reach.push_back(control->Id());
    }
    return reach;
}

// Execute asks this before it runs anything. The reach is worked out afresh on each call, so the
// answer follows the active child's current states.
bool MainForm::LockAllows(long id) const
{
    if (!m_commandLock)
        return true;
    const std::vector<long> reach = RunningReach();
    return std::find(reach.begin(), reach.end(), id) != reach.end();
}

// Sets the enabled state in both directions: commands in reach are switched on and the others off.
// Without a lock it returns at once, so callers such as InitCommandsPopup can call it
// unconditionally.
void MainForm::ImposeCommandLock()
{
    if (!m_commandLock)
        return;
    const std::vector<long> reach = RunningReach();
    ForEachCommand([&reach](controls::CommandBarControl* control) {
        const bool kept = std::find(reach.begin(), reach.end(), control->Id()) != reach.end();
        // Controls that already have the right state are not touched.
        if (control->Enabled() != kept)
            control->SetEnabled(kept);
    });
}

// A tab can be closed only when its document type allows it and no lock is set. Tabs whose widget
// is not a BaseChild, or has no document type, count as not closable.
void MainForm::ShowTabsClosable()
{
    if (!m_workspace)
        return;
    for (int i = 0; i < m_workspace->Count(); ++i) {
        QMdiSubWindow* item = m_workspace->Item(i);
        auto* child = item ? qobject_cast<BaseChild*>(item->widget()) : nullptr;
        const bool closable = child && child->DocType() && child->DocType()->CanClose();
        if (m_workspace->Closable(item) != (closable && !m_commandLock))
            m_workspace->SetClosable(item, closable && !m_commandLock);
    }
}

// Sets up the bar from the configuration, then creates the panes, and only then calls
// ResetStatusPanes, which addresses the panes by id. An unreadable number throws in ToLong and
// ends the setup at that point.
void MainForm::LoadStatusBar()
{
    try {
        controls::StatusBar* bar = m_mainBar->GetStatusBar();
        const auto values =
            m_context.Configuration->SelectNodes(QStringLiteral("//configuration/MainForm/StatusBar/add"));
        if (values.Contains(QStringLiteral("IdleText")))
            bar->SetIdleText(values.Item(QStringLiteral("IdleText")));
        if (values.Contains(QStringLiteral("Visible")))
            bar->SetVisible(Utility::IsTrue(values.Item(QStringLiteral("Visible"))));
        // When View > Status Bar is a remembered check, the user's last
        // choice wins over the configured default, and menu and bar agree.
        if (std::find(m_checkedMenus.begin(), m_checkedMenus.end(), kStatusBarCommand) != m_checkedMenus.end())
            if (auto* toggle = controls::XTPHelper::FindControl(kStatusBarCommand, m_mainBar->ActiveMenuBar()))
                bar->SetVisible(toggle->Checked());
        for (const auto& pane :
             m_context.Configuration->NodeItems(QStringLiteral("//configuration/MainForm/StatusBar/Panes/Pane")))
            bar->AddPane(ToLong(pane.Item(QStringLiteral("Id")), QStringLiteral("Id")));
        ResetStatusPanes();
    } catch (const std::exception&) {
        // The status bar keeps what was set; the rest is skipped.
    }
}

// Puts the panes back to their configured width, style and text. It is used at startup and again
// whenever SetStatusText gets "DEFAULT".
void MainForm::ResetStatusPanes()
{
    controls::StatusBar* bar = m_mainBar->GetStatusBar();
    for (const auto& pane :
         m_context.Configuration->NodeItems(QStringLiteral("//configuration/MainForm/StatusBar/Panes/Pane"))) {
        const long id = ToLong(pane.Item(QStringLiteral("Id")), QStringLiteral("Id"));
        const long width = ToLong(pane.Item(QStringLiteral("Width")), QStringLiteral("Width"));
        const long style = ToLong(pane.Item(QStringLiteral("Style")), QStringLiteral("Style"));
        // A negative width or style means that the pane keeps what it has; 0 is a real value and
        // is applied.
        if (width >= 0)
            bar->SetPaneWidth(id, static_cast<int>(width));
        if (style >= 0)
            bar->SetPaneStyle(id, static_cast<int>(style));
        bar->SetPaneText(id, pane.Item(QStringLiteral("Text")));
    }
}

// The event name carries the pane id as text and the value carries the new text. The string
// "DEFAULT" resets all configured panes instead and needs no id. An event name that is not a
// number throws in ToLong.
void MainForm::SetStatusText(IEventArgs& args)
{
    if (args.Value().typeId() == QMetaType::QString && args.Value().toString() == QLatin1String("DEFAULT")) {
        ResetStatusPanes();
        return;
    }
    m_mainBar->GetStatusBar()->SetPaneText(ToLong(args.EventName(), QStringLiteral("pane id")),
                                           args.Value().toString());
}

// Creates the panes one by one from the configuration and wraps each in a BasePane that hosts its
// form. The user's layout is applied after the loop, when the panes it arranges exist.
void MainForm::LoadDockingPanes()
{
    m_paneManager->SetCommandBars(m_mainBar);
    const QString layout = m_context.Settings
                               ? m_context.Settings->Get(QStringLiteral("Controls.State"),
                                                         QStringLiteral("DockingPaneManager"), QStringLiteral("NULL"))
                               : QStringLiteral("NULL");
    m_paneManager->SetAlphaDockingContext(true);
    for (const auto& node :
         m_context.Configuration->NodeItems(QStringLiteral("//configuration/MainForm/DockingPaneManager/Panes/Pane"))) {
        controls::DockingPane* neighbour = nullptr;
        // 0 means no neighbour. Other numbers are positions in m_panes, which this loop fills as
        // it goes, so a pane can only name a neighbour that stands before it in the configuration.
        const long neighbourPosition = ToLong(node.Item(QStringLiteral("Neighbour")), QStringLiteral("Neighbour"));
        if (neighbourPosition != 0)
            neighbour = m_panes.Item(static_cast<int>(neighbourPosition))->Pane();
        auto* pane = m_paneManager->CreatePane(
            ToLong(node.Item(QStringLiteral("Id")), QStringLiteral("Id")),
            static_cast<int>(ToLong(node.Item(QStringLiteral("Cx")), "Cx")),
            static_cast<int>(ToLong(node.Item(QStringLiteral("Cy")), "Cy")),
            static_cast<int>(ToLong(node.Item(QStringLiteral("Direction")), "Direction")), neighbour);
        pane->SetTitle(node.Item(QStringLiteral("Title")));
        pane->SetOptions(static_cast<int>(ToLong(node.Item(QStringLiteral("Options")), QStringLiteral("Options"))));
        auto basePane = std::make_unique<BasePane>();
        // The collection takes ownership, and Init then works through the pointer it returns.
        BasePane* added = m_panes.Add(std::move(basePane));
        added->Init(pane, node.Item(QStringLiteral("Form")), node.Item(QStringLiteral("LoaderClass")), this,
                    m_context.Pipeline);
        AddForm(added->Form());
    }
    if (layout != QLatin1String("NULL"))
        m_paneManager->LoadStateFromString(layout);
    m_paneManager->SetVisualTheme(Setting(QStringLiteral("DockingPaneManager.DefaultVisualTheme")));
}

// Runs as part of LoadCommandBars and gives m_workspace its value. EnableCommands,
// ShowTabsClosable and Workspace_NewItem all check that pointer, so they can be called earlier
// without effect on the tabs.
void MainForm::LoadWorkspace()
{
    m_workspace = m_mainBar->ShowTabWorkspace(m_mdiArea);
    m_workspace->SetAutoTheme(false);
    // The unique connection keeps a second call on the same workspace from running the slots twice
    // per signal.
    connect(m_workspace, &controls::TabWorkspace::NewItem, this, &MainForm::Workspace_NewItem, Qt::UniqueConnection);
    connect(m_workspace, &controls::TabWorkspace::DisabledTabClicked, this, &MainForm::Workspace_DisabledTabClicked,
            Qt::UniqueConnection);
    m_workspace->SetAppearance(static_cast<int>(SettingLong(QStringLiteral("Workspace.Appearance"))));
    m_workspace->SetColor(static_cast<int>(SettingLong(QStringLiteral("Workspace.Color"))));
    m_workspace->SetBoldSelected(Utility::IsTrue(Setting(QStringLiteral("Workspace.BoldSelected"))));
    m_workspace->SetDisableLunaColors(Utility::IsTrue(Setting(QStringLiteral("Workspace.DisableLunaColors"))));
    m_workspace->SetOneNoteColors(Utility::IsTrue(Setting(QStringLiteral("Workspace.OneNoteColors"))));
    m_workspace->SetShowIcons(Utility::IsTrue(Setting(QStringLiteral("Workspace.ShowIcons"))));
}

// Starts from an empty collection and adds one shared type per configured document. A malformed
// MenuNew.Id throws and ends the loading.
void MainForm::LoadDocumentTypes()
{
    m_types = DocumentTypeCollection();
    for (const auto& node :
         m_context.Configuration->NodeItems(QStringLiteral("//configuration/MainForm/Documents/Document"))) {
        auto type = std::make_shared<DocumentType>();
        type->Init(node.Item(QStringLiteral("Name")), node.Item(QStringLiteral("Control")),
                   ToLong(node.Item(QStringLiteral("MenuNew.Id")), QStringLiteral("MenuNew.Id")),
                   node.Item(QStringLiteral("LoaderClass")), node.Item(QStringLiteral("InitMethod")),
                   node.Item(QStringLiteral("Extension")));
        // This must be set before CreateChild, because Workspace_NewItem copies CanClose from the
        // type to the new tab.
        if (Utility::IsTrue(node.Value(QStringLiteral("CanClose"))))
            type->SetCanClose(true);
        if (Utility::IsTrue(node.Value(QStringLiteral("LoadAtStartup"))))
            CreateChild(type);
        // A type that is already in the collection at this point, after CreateChild has run, is
        // not added twice.
        if (!m_types.Contains(type.get()))
            m_types.Add(type);
    }
}

} // namespace shell
