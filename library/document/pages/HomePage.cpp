#include "library/document/pages/HomePage.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IMRUList.h"
#include "interfaces/MrvnError.h"
#include "library/document/pages/HomeTemplates.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

#include <utility>

namespace document {
namespace {

const QString kSource = QStringLiteral("Varnholt_HomePage");
constexpr int kHandCursor = 32649;
constexpr int kArrowCursor = 32512;

// The screen's images by number, read from the files registered for them.
class HomeImages final : public QQuickImageProvider {
public:
    explicit HomeImages(QString folder) : QQuickImageProvider(QQuickImageProvider::Image), m_folder(std::move(folder))
    {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        QImage image;
        bool ok = false;
        const int number = id.toInt(&ok);
        for (const auto& entry : HomeTemplates::ScreenImages())
            if (ok && entry.Number == number)
                image.load(m_folder + entry.File);
        if (size)
            *size = image.size();
        if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }

private:
    QString m_folder;
};

// The screen is simple enough for the software renderer, which also works
// where no OpenGL is available (remote desktops, headless tests). It must be
// chosen before the first Qt Quick window exists; an explicit choice in the
// environment is left alone.
void ChooseRenderer()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)chosen;
}

// The cursor numbers of the markup: 32649 the hand, 32512 the arrow.
int CursorShape(int number) { return number == kHandCursor ? Qt::PointingHandCursor : Qt::ArrowCursor; }

QString TagOf(QObject* sender) { return sender ? sender->property("tag").toString() : QString(); }

} // namespace

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
    , m_view((ChooseRenderer(), new QQuickWidget(this)))
    , m_message(new QLabel(this))
    , m_requests(this)
{
    m_view->setObjectName(QStringLiteral("MarkupLabel"));
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view->move(0, 0);
    m_view->installEventFilter(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMargin(20);
    m_message->hide();
    // The templates are read while the window is being made, off its
    // thread: a busy disk holds no one.
    try {
        m_reading = std::async(std::launch::async, &HomePage::ReadTemplates, HomeTemplates::Folder());
    } catch (const std::exception& e) {
        foundation::Logger::Log(kSource, QString::fromUtf8(e.what())); // read when first shown
    }
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] {
        // A screen behind a run window shows the runs opened meanwhile when
        // it comes to the front: nothing of it is done while a run opens.
        if (m_behind)
            m_stale = true;
        else if (m_screenCalls > 0)
            m_rebuildAfterCalls = true;
        else
            RefreshQuietly(false);
    });
}

HomePage::ScreenCall::ScreenCall(HomePage& page) : Page(page) { ++Page.m_screenCalls; }

HomePage::ScreenCall::~ScreenCall()
{
    if (--Page.m_screenCalls == 0 && Page.m_rebuildAfterCalls) {
        Page.m_rebuildAfterCalls = false;
        Page.m_rebuild.start();
    }
}

HomePage::~HomePage()
{
    // The screens go before the object their elements call.
    for (MadeScreen& screen : m_screens) {
        delete screen.Item;
        screen.Component.reset();
    }
    delete m_view;
    if (m_reading.valid())
        m_reading.wait();
}

// The view draws its whole screen again, into a new image, at each new size.
// When a run window comes to the front, maximized, the home window is given
// its restored size, and back in front its maximized one again: the view
// keeps its size while a maximized window lies over it, so that switching
// windows draws nothing twice. Whether one does is known only once the
// windows have settled, on the next turn of the event loop.
void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_message->setGeometry(rect());
    const QMdiSubWindow* own = OwnWindow();
    if (!own || own->isMaximized())
        FitView();
    else
        FitViewLater();
}

bool HomePage::eventFilter(QObject* watched, QEvent* event)
{
    // Uncovered without being resized (the window over it restored or
    // minimized): the view is fitted as soon as any of it is drawn.
    if (watched == m_view && event->type() == QEvent::Paint && m_view->geometry() != rect())
        FitViewLater();
    return QWidget::eventFilter(watched, event);
}

QMdiSubWindow* HomePage::OwnWindow() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(widget))
            return window;
    return nullptr;
}

bool HomePage::Covered() const
{
    const QMdiSubWindow* own = OwnWindow();
    if (!own || !own->mdiArea() || own->isMaximized())
        return false;
    const QList<QMdiSubWindow*> stack = own->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = stack.indexOf(own) + 1; i > 0 && i < stack.size(); ++i)
        if (stack[i]->isVisible() && stack[i]->isMaximized())
            return true;
    return false;
}

void HomePage::FitView()
{
    if (m_view->geometry() != rect())
        m_view->setGeometry(rect());
}

void HomePage::FitViewLater()
{
    if (std::exchange(m_fitQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitQueued = false;
            if (!Covered())
                FitView();
        },
        Qt::QueuedConnection);
}

bool HomePage::HasLastSession() const
{
    return !foundation::RegistryLib::GetSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last")).isEmpty();
}

void HomePage::RegisterOnce()
{
    if (m_registered)
        return;
    QQmlEngine* engine = m_view->engine();
    engine->addImageProvider(QStringLiteral("home"), new HomeImages(HomeTemplates::Folder()));
    engine->rootContext()->setContextProperty(QStringLiteral("home"), this);
    QQmlComponent host(engine);
    host.setData("import QtQuick\nItem {}\n", QUrl());
    auto* root = qobject_cast<QQuickItem*>(host.create());
    if (!root)
        throw MrvnError(5, "HomePage::RegisterOnce", "Qt Quick is not available: " + host.errorString().toStdString());
    m_view->setContent(QUrl(), nullptr, root);
    m_registered = true;
}

std::shared_ptr<const HomePage::Templates> HomePage::ReadTemplates(const QString& folder)
{
    using foundation::FileHelpers;
    auto templates = std::make_shared<Templates>();
    templates->Folder = folder;
    templates->Page = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageTemplate.qml"));
    templates->PageNoRecent = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageTemplateNoRecent.qml"));
    templates->Item = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageMruItemTemplate.qml"));
    templates->Samples = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageSampleRunsTemplate.qml"));
    return templates;
}

const HomePage::Templates& HomePage::TemplatesOnce()
{
    const QString folder = HomeTemplates::Folder();
    if (m_templates && m_templates->Folder == folder)
        return *m_templates;
    std::shared_ptr<const Templates> read;
    if (m_reading.valid()) {
        // Waits only when the screen is wanted before the read is done;
        // a read that failed is made again below, and raises there.
        try {
            read = m_reading.get();
        } catch (const std::exception& e) {
            foundation::Logger::Log(kSource, QString::fromUtf8(e.what()));
        }
    }
    if (!read || read->Folder != folder)
        read = ReadTemplates(folder);
    m_templates = read;
    m_runsPlace = HomeTemplates::RecentRunsRepeater(read->Item);
    for (MadeScreen& screen : m_screens)
        screen.Made = false;
    return *m_templates;
}

QString HomePage::ScreenMarkup(ScreenKind kind, const std::vector<HomeTemplates::RecentRun>& runs) const
{
    const Templates& templates = *m_templates;
    if (kind == NoRecentRuns)
        return HomeTemplates::FillScreen(templates.PageNoRecent, QString(), templates.Samples,
                                         HomeTemplates::SamplesFolder(), &HomeSetting);
    const QString place = m_runsPlace ? *m_runsPlace : HomeTemplates::RecentRunsMarkup(templates.Item, runs);
    return HomeTemplates::FillScreen(templates.Page, place, templates.Samples, HomeTemplates::SamplesFolder(),
                                     &HomeSetting);
}

void HomePage::SetRecentRuns(const QVariantList& runs)
{
    if (runs == m_recentRuns)
        return;
    m_recentRuns = runs;
    emit RecentRunsChanged();
}

void HomePage::RefreshScreen(bool applyDefault)
{
    m_rebuild.stop(); // this rebuild is the one asked for
    m_stale = false;
    if (applyDefault)
        ApplyHomeDefaultState();
    RegisterOnce();
    TemplatesOnce();
    const std::vector<HomeTemplates::RecentRun> runs = HomeTemplates::ReadRecentRuns(m_list);
    const ScreenKind kind = runs.empty() ? NoRecentRuns : WithRecentRuns;
    SetRecentRuns(HomeTemplates::RecentRunsData(runs));
    MakeScreen(kind, ScreenMarkup(kind, runs));
    // The other screen is made with this one, while the window is made:
    // the first run opened, or the last recent run removed, then only
    // changes the screen shown.
    const ScreenKind other = kind == NoRecentRuns ? WithRecentRuns : NoRecentRuns;
    if (m_runsPlace && !m_screens[other].Made)
        MakeScreen(other, ScreenMarkup(other, runs));
    ShowScreen(kind);
    emit ScreenChanged();
}

void HomePage::MakeScreen(ScreenKind kind, const QString& markup)
{
    MadeScreen& screen = m_screens[kind];
    if (screen.Made && screen.Markup == markup)
        return;
    // The element that called in may be part of the old screen: it goes once
    // the call has returned.
    if (screen.Item) {
        screen.Item->setVisible(false);
        screen.Item->setParentItem(nullptr);
        screen.Item->deleteLater();
    }
    screen.Item = nullptr;
    screen.Markup = markup;
    screen.Errors.clear();
    screen.Made = true;
    if (markup.trimmed().isEmpty())
        return;
    auto component = std::make_unique<QQmlComponent>(m_view->engine());
    component->setData(markup.toUtf8(), QUrl::fromLocalFile(HomeTemplates::Folder() + QStringLiteral("Home.qml")));
    QObject* created = component->isReady() ? component->create() : nullptr;
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        delete created;
        screen.Errors = component->errorString();
        foundation::Logger::Log(kSource + QStringLiteral("_RefreshScreen"), screen.Errors);
        return;
    }
    item->setVisible(false);
    item->setParentItem(m_view->rootObject());
    screen.Item = item;
    screen.Component = std::move(component);
}

void HomePage::ShowScreen(ScreenKind kind)
{
    for (MadeScreen& screen : m_screens)
        if (screen.Item)
            screen.Item->setVisible(&screen == &m_screens[kind]);
    const MadeScreen& shown = m_screens[kind];
    m_page = shown.Item;
    m_caption = shown.Markup;
    m_errors = shown.Errors;
    if (m_errors.isEmpty()) {
        m_message->hide();
    } else {
        m_message->setText(QStringLiteral("The home screen could not be shown.\n") + m_errors);
        m_message->show();
        m_message->raise();
    }
}

void HomePage::RefreshQuietly(bool applyDefault)
{
    try {
        RefreshScreen(applyDefault);
    } catch (const std::exception& e) {
        m_errors = QString::fromUtf8(e.what());
        foundation::Logger::Log(kSource + QStringLiteral("_RefreshScreen"), m_errors);
    }
}

void HomePage::ShowHome() { RefreshScreen(true); }

void HomePage::Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString&)
{
    m_enabled = true;
    RefreshQuietly(true);
}

void HomePage::Init(IMRUList* list)
{
    m_list = list;
    RefreshQuietly(true);
}

void HomePage::Update() { RefreshQuietly(true); }

void HomePage::OnNewRun(QObject*)
{
    ScreenCall call(*this);
    m_requests.NewRun(kSource + QStringLiteral("_OnNewRun"));
}

void HomePage::OnOpenRun(QObject*)
{
    ScreenCall call(*this);
    m_requests.OpenRun(kSource + QStringLiteral("_OnOpenRun"));
}

void HomePage::OnRecentRunMouseUp(QObject* sender)
{
    ScreenCall call(*this);
    m_requests.OpenPath(TagOf(sender), kSource + QStringLiteral("_OnRecentRunMouseUp"));
}

void HomePage::OpenRunFromPathInTag(QObject* sender)
{
    ScreenCall call(*this);
    m_requests.OpenPath(TagOf(sender), kSource + QStringLiteral("_OpenRunFromPathInTag"));
}

void HomePage::OnOpenLastSession(QObject*)
{
    ScreenCall call(*this);
    m_requests.OpenLastSession(kSource + QStringLiteral("_OnOpenLastSession"));
}

void HomePage::DeleteMru(QObject* sender)
{
    // The screen shows the shorter list once the element that called has
    // returned: its own run's element goes with it.
    ScreenCall call(*this);
    HomeRequests::DeleteRecent(m_list, TagOf(sender));
    ApplyHomeDefaultState();
    m_rebuildAfterCalls = true;
}

void HomePage::OpenLink(QObject* sender)
{
    m_requests.OpenLink(HomeSetting(QStringLiteral("App.Links")), TagOf(sender));
}

void HomePage::OnMouseEnter(QObject* sender)
{
    if (sender)
        sender->setProperty("cursorShape", CursorShape(kHandCursor));
}

void HomePage::OnMouseLeave(QObject* sender)
{
    if (sender)
        sender->setProperty("cursorShape", CursorShape(kArrowCursor));
}

void HomePage::Handle(QObject*, IEventArgs& args)
{
    try {
        switch (m_requests.Handle(args.EventId(), args.Value(), HomeWindowHandle(this))) {
        case HomeRequests::Reaction::Rebuild:
            if (m_behind)
                m_stale = true;
            else
                m_rebuild.start();
            break;
        case HomeRequests::Reaction::ApplyDefault:
            ApplyHomeDefaultState();
            m_behind = false;
            if (std::exchange(m_stale, false))
                m_rebuild.start();
            break;
        case HomeRequests::Reaction::Behind: m_behind = true; break;
        case HomeRequests::Reaction::None: break;
        }
    } catch (const std::exception& e) {
        foundation::Logger::Log(kSource + QStringLiteral("_Handle"), QString::fromUtf8(e.what()));
    }
}

} // namespace document
