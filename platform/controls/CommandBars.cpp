/*
 * Builds the window's menus and toolbars from designer XML and keeps the list of top-level bars.
 * LoadDesignerBars reads the file and passes the bytes to LoadDesignerXml, which checks them,
 * clears the old bars and fills the new ones through LoadControls. The toolbar layout is saved and
 * restored as text keyed by each toolbar's object name, so the bars must be loaded before
 * LoadStateFromString can find them. The status bar and the tab workspace are created on first use
 * and survive a reload.
 */
#include "platform/controls/CommandBars.h"

#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabWorkspace.h"

#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <pugixml.hpp>

namespace controls {
namespace {

constexpr long kDesignerError = 31001;

bool AttrTrue(const pugi::xml_node& node, const char* name)
{
    // A missing attribute reads as empty text and so counts as false; " TRUE " counts as true,
    // "yes" does not.
    const QString value = QString::fromUtf8(node.attribute(name).value()).trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Walks the XML depth first: each popup is added to its parent bar and then filled by a call on
// its own PopupBar. Elements other than popup and button are skipped along with their children.
void LoadControls(CommandBar* bar, const pugi::xml_node& node)
{
    for (pugi::xml_node child : node.children()) {
        const QString name = QString::fromUtf8(child.name());
        const bool popup = name == QLatin1String("popup");
        if (!popup && name != QLatin1String("button"))
            continue;
        auto* control =
            bar->Add(popup, child.attribute("id").as_llong(0), QString::fromUtf8(child.attribute("caption").value()),
                     -1, static_cast<long>(child.attribute("barid").as_llong(0)));
        control->SetIconId(child.attribute("icon").as_int(0));
        control->SetToolTip(QString::fromUtf8(child.attribute("tooltip").value()));
        control->SetDescription(QString::fromUtf8(child.attribute("description").value()));
        // Has to follow Add, because the separator depends on the control's position in the bar.
        control->SetBeginGroup(AttrTrue(child, "begingroup"));
        if (child.attribute("shortcut"))
            control->SetShortcut(QString::fromUtf8(child.attribute("shortcut").value()));
        if (popup)
            LoadControls(control->PopupBar(), child);
    }
}

} // namespace

CommandBars::CommandBars(QMainWindow* host) : QObject(host), m_host(host) {}

CommandBars::~CommandBars() = default;

CommandBar* CommandBars::Item(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_bars[static_cast<std::size_t>(index - 1)];
}

CommandBar* CommandBars::ActiveMenuBar() const
{
    for (auto* bar : m_bars)
        if (bar->BarKind() == CommandBar::Kind::MenuBar)
            return bar;
    return nullptr;
}

void CommandBars::Clear()
{
    for (auto* bar : m_bars) {
        if (auto* tb = bar->ToolBar()) {
            // Taken out of the window at once, since deleteLater only frees the toolbar when
            // control returns to the event loop. The menu bar widget belongs to the window and
            // stays; LoadDesignerXml empties it for reuse.
            m_host->removeToolBar(tb);
            tb->deleteLater();
        }
        bar->deleteLater();
    }
    m_bars.clear();
    // Restarts the popup ids, so a reloaded file gets the same automatic ids as the first time.
    m_nextPopupBarId = kFilePopupBarId;
}

void CommandBars::LoadDesignerBars(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MrvnError(kDesignerError, "CommandBars::LoadDesignerBars",
                        ("Cannot read the command bars file " + path + ": " + file.errorString()).toStdString());
    LoadDesignerXml(file.readAll(), path);
}

void CommandBars::LoadDesignerXml(const QByteArray& xml, const QString& origin)
{
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(xml.constData(), static_cast<std::size_t>(xml.size()));
    pugi::xml_node root = doc.child("commandbars");
    // Both tests are needed: pugixml keeps what it parsed before an error, so a broken file can
    // still have a root. Throwing before Clear leaves the present bars untouched when the input is
    // bad.
    if (!parsed || !root)
        throw MrvnError(kDesignerError, "CommandBars::LoadDesignerBars",
                        ("Not a command bars file: " + origin + " (" + QString::fromUtf8(parsed.description()) + ")")
                            .toStdString());
    Clear();
    for (pugi::xml_node node : root.children()) {
        const QString kind = QString::fromUtf8(node.name());
        const QString title = QString::fromUtf8(node.attribute("title").value());
        if (kind == QLatin1String("menubar")) {
            QMenuBar* menuBar = m_host->menuBar();
            menuBar->clear();
            // Lets eventFilter see the mouse on the menu bar. Qt keeps one entry per filter
            // object, so installing it again on a reload does not double the Update signal.
            menuBar->installEventFilter(this);
            auto* bar = new CommandBar(CommandBar::Kind::MenuBar, 0, title, this, menuBar);
            // Goes to the front so that Item(1) is the menu bar even if the file lists toolbars
            // before it.
            m_bars.insert(m_bars.begin(), bar);
            LoadControls(bar, node);
        } else if (kind == QLatin1String("toolbar")) {
            QString name = QString::fromUtf8(node.attribute("name").value());
            if (name.isEmpty())
                name = title;
            CommandBar* bar = AddToolBar(title, name);
            LoadControls(bar, node);
            // A toolbar without the attribute stays shown; only a value that is present and not
            // true hides it.
            if (node.attribute("visible") && !AttrTrue(node, "visible"))
                bar->SetVisible(false);
        }
    }
}

CommandBar* CommandBars::AddToolBar(const QString& title, const QString& name)
{
    auto* toolBar = new QToolBar(title, m_host);
    // This name is the toolbar's key in the saved layout. It should be unique and free of ";" and
    // "=", which separate the entries and their values there.
    toolBar->setObjectName(QStringLiteral("ToolBar.") + name);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_host->addToolBar(Qt::TopToolBarArea, toolBar);
    auto* bar = new CommandBar(CommandBar::Kind::ToolBar, 0, title, this, toolBar);
    m_bars.push_back(bar);
    return bar;
}

void CommandBars::SetFlags(CommandBar* bar, int flags, int clear)
{
    if (!bar)
        return;
    if (bar->BarKind() == CommandBar::Kind::MenuBar) {
        // Flags add up over calls, and a bit given in both flags and clear ends up cleared.
        m_mdiFlags = (m_mdiFlags | flags) & ~clear;
        if (flags & kFlagNoDocking)
            m_menuBarFixed = true;
        if (clear & kFlagNoDocking)
            m_menuBarFixed = false;
    } else if (auto* tb = bar->ToolBar()) {
        if (flags & kFlagNoDocking)
            tb->setMovable(false);
    }
}

bool CommandBars::MdiControlBoxHidden() const
{
    const int all = kFlagHideMdiControlBox1 | kFlagHideMdiControlBox2 | kFlagHideMdiControlBox3;
    // All three bits must be set: 4096 + 512 + 256 = 4864 hides the buttons, 4096 + 512 = 4608
    // does not.
    return (m_mdiFlags & all) == all;
}

QString CommandBars::SaveStateToString() const
{
    // One entry per toolbar, "name=visible:area", then the status bar; plain
    // text so that a damaged value only loses the layout, never the program.
    QStringList parts;
    // The leading mark is what LoadStateFromString checks before it reads anything. A whole state
    // looks like "MainBar1;ToolBar.Standard=1:4;StatusBar=1", where 4 is Qt's value for the top
    // area.
    parts << QStringLiteral("MainBar1");
    for (auto* bar : m_bars) {
        // isHidden looks at the toolbar itself, so toolbars in a window that is itself hidden are
        // still saved as shown.
        if (auto* tb = bar->ToolBar())
            parts << QStringLiteral("%1=%2:%3")
                         .arg(tb->objectName())
                         .arg(tb->isHidden() ? 0 : 1)
                         .arg(static_cast<int>(m_host->toolBarArea(tb)));
    }
    if (m_statusBar)
        parts << QStringLiteral("StatusBar=%1").arg(m_statusBar->Visible() ? 1 : 0);
    return parts.join(QLatin1Char(';'));
}

void CommandBars::LoadStateFromString(const QString& state)
{
    const QStringList parts = state.split(QLatin1Char(';'));
    if (parts.isEmpty() || parts.front() != QLatin1String("MainBar1"))
        return;
    for (const QString& part : parts.mid(1)) {
        const QString name = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (name == QLatin1String("StatusBar")) {
            GetStatusBar()->SetVisible(value == QLatin1String("1"));
            continue;
        }
        // Entries that match no present toolbar are ignored, and toolbars without an entry keep
        // their place.
        for (auto* bar : m_bars) {
            auto* tb = bar->ToolBar();
            if (!tb || tb->objectName() != name)
                continue;
            bool ok = false;
            const int area = value.section(QLatin1Char(':'), 1, 1).toInt(&ok);
            const Qt::ToolBarArea areas[] = {Qt::LeftToolBarArea, Qt::RightToolBarArea, Qt::TopToolBarArea,
                                             Qt::BottomToolBarArea};
            // The number is compared with the four real areas instead of being cast. "1:4" docks
            // at the top; "1:3" or "1:x" matches none, so the toolbar stays where it is and only
            // its visibility is applied. A toolbar already in the right area is not added again,
            // which would change its order there.
            for (auto a : areas)
                if (ok && area == static_cast<int>(a) && m_host->toolBarArea(tb) != a)
                    m_host->addToolBar(a, tb);
            tb->setVisible(value.section(QLatin1Char(':'), 0, 0) == QLatin1String("1"));
        }
    }
}

StatusBar* CommandBars::GetStatusBar()
{
    if (!m_statusBar)
        m_statusBar = new StatusBar(m_host->statusBar(), this);
    return m_statusBar;
}

TabWorkspace* CommandBars::ShowTabWorkspace(QMdiArea* area)
{
    // The area counts only on the first call; later calls return the same workspace.
    if (!m_workspace)
        m_workspace = new TabWorkspace(area, this);
    return m_workspace;
}

// Returns the value before counting up: 16777216 first, then 16777217.
long CommandBars::NextPopupBarId() { return m_nextPopupBarId++; }

void CommandBars::WatchPopup(CommandBar* popup)
{
    // The popup must already have its menu. Call this once per popup, as a second connection would
    // emit InitCommandsPopup twice for each opening.
    connect(popup->Menu(), &QMenu::aboutToShow, this, [this, popup] { emit InitCommandsPopup(popup); });
}

bool CommandBars::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Enter)
        emit Update();
    // The base class returns false, so the menu bar still handles the event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace controls
