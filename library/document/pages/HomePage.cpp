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
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMargin(20);
    m_message->hide();
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, [this] {
        // A screen behind a run window is made again when it comes to the
        // front: making it waits for Qt Quick to compile it, which would
        // hold the window while a run opens.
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
    // The screen goes before the object its elements call.
    delete m_page;
    m_component.reset();
    delete m_view;
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(0, 0, width(), height());
    m_message->setGeometry(0, 0, width(), height());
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

bool HomePage::HasRecentRuns() const
{
    if (!m_list)
        return false;
    m_list->Reset();
    QString name;
    QString path;
    QVariant extra;
    return m_list->NextItem(name, path, extra);
}

void HomePage::RefreshScreen(bool applyDefault)
{
    m_rebuild.stop(); // this rebuild is the one asked for
    m_stale = false;
    if (applyDefault)
        ApplyHomeDefaultState();
    RegisterOnce();
    const QString folder = HomeTemplates::Folder();
    using foundation::FileHelpers;
    QString recent;
    QString page;
    if (HasRecentRuns()) {
        page = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageTemplate.qml"));
        recent = HomeTemplates::RecentRunsMarkup(
            FileHelpers::ReadAllText(folder + QStringLiteral("HomepageMruItemTemplate.qml")),
            HomeTemplates::ReadRecentRuns(m_list));
    } else {
        page = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageTemplateNoRecent.qml"));
    }
    const QString samples = FileHelpers::ReadAllText(folder + QStringLiteral("HomepageSampleRunsTemplate.qml"));
    SetCaption(HomeTemplates::FillScreen(page, recent, samples, HomeTemplates::SamplesFolder(), &HomeSetting));
    emit ScreenChanged();
}

void HomePage::SetCaption(const QString& markup)
{
    // The screen shown is made of this very markup: making it again would
    // only wait for Qt Quick to compile what it has (a save names the run
    // the list already leads with).
    if (m_page && m_errors.isEmpty() && markup == m_caption)
        return;
    m_caption = markup;
    m_errors.clear();
    // The element that called in may be part of the old screen: it goes once
    // the call has returned.
    if (m_page) {
        m_page->setVisible(false);
        m_page->setParentItem(nullptr);
        m_page->deleteLater();
        m_page = nullptr;
    }
    m_message->hide();
    if (markup.trimmed().isEmpty())
        return;
    m_component = std::make_unique<QQmlComponent>(m_view->engine());
    m_component->setData(markup.toUtf8(), QUrl::fromLocalFile(HomeTemplates::Folder() + QStringLiteral("Home.qml")));
    QObject* created = m_component->isReady() ? m_component->create() : nullptr;
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        delete created;
        m_errors = m_component->errorString();
        foundation::Logger::Log(kSource + QStringLiteral("_RefreshScreen"), m_errors);
        m_message->setText(QStringLiteral("The home screen could not be shown.\n") + m_errors);
        m_message->show();
        m_message->raise();
        return;
    }
    m_page = item;
    item->setParentItem(m_view->rootObject());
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
    HomeRequests::DeleteRecent(m_list, TagOf(sender));
    RefreshQuietly(true);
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
