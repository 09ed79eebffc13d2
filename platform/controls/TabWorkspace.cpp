/*
 * Keeps a tabbed QMdiArea in step with switches stored as dynamic properties on its sub windows.
 * The tab bar is the area's own and its buttons get rebuilt, so nothing lasting is kept on it:
 * ReapplyFlags and RefreshTabTexts copy the state back whenever a window is added or activated.
 * Both pair tab i with entry i of the sub window list in creation order, as do Item and the event
 * filter, so these must keep using the same order. The event filter watches the sub windows for
 * title changes and the bar for clicks on disabled tabs.
 */
#include "platform/controls/TabWorkspace.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTabBar>

namespace controls {
namespace {
// Property names under which each sub window carries its own switches. A property that was never
// set reads as false.
const char* kClosable = "mrvnClosable";
const char* kTabEnabled = "mrvnTabEnabled";
} // namespace

TabWorkspace::TabWorkspace(QMdiArea* area, QObject* parent) : QObject(parent), m_area(area)
{
    m_area->setViewMode(QMdiArea::TabbedView);
    m_area->setTabsClosable(true);
    m_area->setTabsMovable(true);
    m_area->setDocumentMode(true);
    // The tab bar rebuilds its buttons when tabs come and go; put the
    // per-window switches back each time.
    connect(m_area, &QMdiArea::subWindowActivated, this, [this] {
        ReapplyFlags();
        RefreshTabTexts();
    });
}

// Looked up afresh on each call and null while the area has no tab bar, so callers test the
// result.
QTabBar* TabWorkspace::TabBar() const { return m_area->findChild<QTabBar*>(); }

QMdiSubWindow* TabWorkspace::AddWindow(QWidget* window)
{
    QMdiSubWindow* item = m_area->addSubWindow(window);
    item->installEventFilter(this);
    // Both switches must be set before ReapplyFlags runs; unset they would read as false, leaving
    // the tab disabled and without its close button.
    item->setProperty(kClosable, true);
    item->setProperty(kTabEnabled, true);
    // Raised before the flags are applied, so switches a directly connected handler changes are
    // already in the properties when ReapplyFlags reads them.
    emit NewItem(item);
    ReapplyFlags();
    RefreshTabTexts();
    return item;
}

QString TabWorkspace::TabText(const QWidget* window)
{
    QString title = window ? window->windowTitle() : QString();
    // The mark is resolved before ampersands are doubled: "R&D[*]" becomes "R&&D*" while modified
    // and "R&&D" otherwise. A null window gives an empty caption.
    title.replace(QStringLiteral("[*]"), window && window->isWindowModified() ? QStringLiteral("*") : QString());
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool TabWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        QTabBar* bar = TabBar();
        if (bar && watched == bar) {
            const int index = bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            const auto list = m_area->subWindowList(QMdiArea::CreationOrder);
            if (index >= 0 && index < list.size() && !bar->isTabEnabled(index)) {
                emit DisabledTabClicked(list[index]);
                // Returning true swallows the press, so the bar never handles it.
                return true;
            }
        }
    }
    // The area writes the tab's text itself when a title or the modified
    // mark changes; ours follows once it has.
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange)
        QMetaObject::invokeMethod(this, &TabWorkspace::RefreshTabTexts, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void TabWorkspace::RefreshTabTexts()
{
    QTabBar* bar = TabBar();
    if (!bar)
        return;
    const auto list = m_area->subWindowList(QMdiArea::CreationOrder);
    // Stops at the shorter of the two, in case the bar and the window list differ in length.
    for (int i = 0; i < list.size() && i < bar->count(); ++i) {
        const QString text = TabText(list[i]);
        if (bar->tabText(i) != text)
            bar->setTabText(i, text);
    }
}

int TabWorkspace::Count() const { return static_cast<int>(m_area->subWindowList().size()); }

QMdiSubWindow* TabWorkspace::Item(int index) const
{
    const auto list = m_area->subWindowList(QMdiArea::CreationOrder);
    if (index < 0 || index >= list.size())
        return nullptr;
    return list[index];
}

QMdiSubWindow* TabWorkspace::Selected() const { return m_area->currentSubWindow(); }

void TabWorkspace::Select(QMdiSubWindow* item)
{
    // Null is ignored here because setActiveSubWindow(nullptr) would deactivate the current
    // window.
    if (item)
        m_area->setActiveSubWindow(item);
}

bool TabWorkspace::Closable(QMdiSubWindow* item) const { return item && item->property(kClosable).toBool(); }

void TabWorkspace::SetClosable(QMdiSubWindow* item, bool closable)
{
    if (!item)
        return;
    item->setProperty(kClosable, closable);
    ReapplyFlags();
}

bool TabWorkspace::TabEnabled(QMdiSubWindow* item) const { return item && item->property(kTabEnabled).toBool(); }

void TabWorkspace::SetTabEnabled(QMdiSubWindow* item, bool enabled)
{
    if (!item)
        return;
    item->setProperty(kTabEnabled, enabled);
    ReapplyFlags();
}

void TabWorkspace::ReapplyFlags()
{
    QTabBar* bar = TabBar();
    if (!bar)
        return;
    // Clicks on disabled tabs are told (the same filter twice acts once).
    bar->installEventFilter(this);
    // ApplyLook leaves its sheet in this property, so a bar that did not exist at that time still
    // gets the look.
    bar->setStyleSheet(m_area->property("mrvnTabSheet").toString());
    const auto list = m_area->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < list.size() && i < bar->count(); ++i) {
        bar->setTabEnabled(i, list[i]->property(kTabEnabled).toBool());
        // The style decides on which side the close button sits, so both are tried.
        for (auto side : {QTabBar::RightSide, QTabBar::LeftSide})
            if (QWidget* button = bar->tabButton(i, side))
                button->setVisible(list[i]->property(kClosable).toBool());
    }
}

void TabWorkspace::SetAppearance(int appearance)
{
    m_appearance = appearance;
    ApplyLook();
}

void TabWorkspace::SetColor(int color)
{
    m_color = color;
    ApplyLook();
}

void TabWorkspace::SetBoldSelected(bool bold)
{
    m_bold = bold;
    ApplyLook();
}

void TabWorkspace::SetOneNoteColors(bool oneNote)
{
    m_oneNote = oneNote;
    ApplyLook();
}

void TabWorkspace::SetShowIcons(bool show)
{
    m_showIcons = show;
    if (QTabBar* bar = TabBar())
        bar->setIconSize(show ? QSize(16, 16) : QSize(0, 0));
}

void TabWorkspace::ApplyLook()
{
    // Appearance 0 and 1 are the flat and the rounded look; the others keep
    // the platform's own tabs.
    m_area->setTabShape(m_appearance == 1 ? QTabWidget::Triangular : QTabWidget::Rounded);
    QString sheet;
    if (m_bold)
        sheet += QStringLiteral("QTabBar::tab:selected { font-weight: bold; }");
    if (QTabBar* bar = TabBar())
        bar->setStyleSheet(sheet);
    // Stored even without a tab bar; ReapplyFlags reads it back later.
    m_area->setProperty("mrvnTabSheet", sheet);
}

} // namespace controls
