/*
 * Runs the tree pane of the open runs: it builds nodes from the configured templates, opens, saves
 * and closes runs, and answers hub events. An event enters through Handle, which drops repeated
 * sequence numbers, gets a route from the presenter and lets Dispatch carry it out. Clicks and key
 * moves enter through tvTree_NodeClick and leave as hub events that ask the run's document for a
 * view. The window handle of a run, as text, is its hash code and links tree node, store,
 * presenter entry and working copy. The configuration must be loaded before a run is opened, since
 * run nodes need the templates.
 */
#include "library/document/tree/frmTree.h"
#include "platform/shellbase/LockHolds.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "interfaces/HubEvents.h"
#include "interfaces/HubReplies.h"
#include "interfaces/CommandIds.h"
#include "interfaces/ProblemCategory.h"

#include "interfaces/IBaseDocument.h"
#include "interfaces/IClipboard.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "interfaces/IResources.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/IRunTreeStore.h"
#include "interfaces/MrvnError.h"
#include "library/document/pages/WebBrowserHelper.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "library/foundation/HelpAddress.h"
#include "library/document/runfile/RunLoadHelper.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/RunTreePresenter.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/frmID.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/automation/LateBinding.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/RunTreeStore.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <fcntl.h>
#include <functional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace keys = runfile::keys;

namespace document {
namespace {

// A QPointer, so the slot reads null once the pane is destroyed, whoever destroys it.
QPointer<frmTree>& PaneInstance()
{
    static QPointer<frmTree> pane;
    return pane;
}

// An empty optional means that no configuration was given yet, which differs from a configuration
// whose list has no items.
std::optional<std::vector<ConfigNode>>& ReportItems()
{
    static std::optional<std::vector<ConfigNode>> items;
    return items;
}

// This code stores the pointer and never deletes it, so the list must outlive its use here. While
// it is null, opening and saving simply skip the recent list.
IMRUList*& SharedMruList()
{
    static IMRUList* list = nullptr;
    return list;
}

const QString kSourceLoad = QStringLiteral("frmTree::LoadRun");

void Log(const QString& source, const QString& message) { foundation::Logger::Log(source, message); }

// Joins source, number and description of an MrvnError with blanks, for example
// "TreeRunCollection::Item 5 Invalid procedure call or argument". Other exceptions have only their
// what() text.
QString Describe(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const MrvnError*>(&e))
        return QString::fromStdString(error->Source()) + QStringLiteral(" ") + QString::number(error->Number())
               + QStringLiteral(" ") + QString::fromStdString(error->Description());
    return QString::fromUtf8(e.what());
}

// Whether a key may move the tree's selection: not Tab, which leaves the
// tree, nor a key with Ctrl or Alt, which belongs to the window.
bool WalksTheTree(const QKeyEvent& key)
{
    // Qt reports Shift+Tab as Key_Backtab, so both keys have to be named. Shift alone does not
    // exclude a key.
    return key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab
           && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The tree as the keyboard walks it: a key that moves the selection to
// another node (the arrows, Home, End, the page keys, a typed letter) is a
// click on the node it lands on.
class KeyedTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // May be empty; the keys then move the selection without showing a view.
    std::function<void(QTreeWidgetItem*)> Landed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The current item is read before and after the base class handles the key, so a key that
        // moves nothing, such as Up on the first node, does not ask for the same view again.
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(event);
        QTreeWidgetItem* after = currentItem();
        if (after && after != before && Landed) {
            Landed(after);
            // The view shows; the keys stay with the tree for the next node.
            setFocus(Qt::OtherFocusReason);
        }
    }
};

// Maps a template's image key to a standard icon of the application style. Keys must match in
// case, and an unknown key gives an empty icon, so its node shows text only.
QIcon IconFor(const QString& key)
{
    QStyle* style = QApplication::style();
    if (!style)
        return {};
    // The table holds enum values rather than icons, so it can be built once while each icon still
    // comes from the style in force at the call.
    static const std::map<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("DATA"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("SETTINGS"), QStyle::SP_FileDialogListView},
        {QStringLiteral("FUNCTIONSET"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("RESULTSOFF"), QStyle::SP_MediaStop},
        {QStringLiteral("RESULTSON"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("RUNNING"), QStyle::SP_MediaPlay},
        {QStringLiteral("HISTORY"), QStyle::SP_FileDialogBack},
        {QStringLiteral("RESULTS"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("CODE"), QStyle::SP_FileIcon},
        {QStringLiteral("OPEN_FOLDER"), QStyle::SP_DirOpenIcon},
        {QStringLiteral("CLOSED_FOLDER"), QStyle::SP_DirClosedIcon},
        {QStringLiteral("HOME"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("SCORING"), QStyle::SP_ArrowRight},
        {QStringLiteral("lt"), QStyle::SP_DriveHDIcon},
    };
    auto it = icons.find(key);
    return it == icons.end() ? QIcon() : style->standardIcon(it->second);
}

// Calls a member of a document control without arguments; the pane reaches
// the run documents by member name.
void CallBase(QObject* base, const char* member)
{
    // A missing document raises 91 with a text that names the cause. The calls come from Dispatch
    // and its helpers, so Handle logs the error and the command ends there.
    if (!base)
        throw MrvnError(91, "frmTree", "Object variable not set: no run window");
    automation::Call(base, QLatin1String(member));
}

} // namespace

frmTree::frmTree(QWidget* parent) : QWidget(parent), m_tree(new KeyedTree(this))
{
    setObjectName(QStringLiteral("frmTree"));
    setWindowTitle(QStringLiteral("Runs"));
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    // Qt delivers the mouse and drag events of an item view to its viewport but key events to the
    // view itself, so the pane's filter is installed on both.
    m_tree->viewport()->installEventFilter(this);
    m_tree->setDragDropMode(QAbstractItemView::DropOnly);
    // Mouse and keyboard share this function and so take the same path. It logs exceptions because
    // none may leave a Qt slot.
    const auto click = [this](QTreeWidgetItem* item) {
        try {
            tvTree_NodeClick(item);
        } catch (const std::exception& e) {
            Log(QStringLiteral("tvTree_NodeClick"), Describe(e));
        }
    };
    connect(m_tree, &QTreeWidget::itemClicked, this, [this, click](QTreeWidgetItem* item) {
        click(item);
        // The node clicked shows its view; the keys stay where the user
        // clicked, so that the arrows walk on from the node.
        m_tree->setFocus(Qt::MouseFocusReason);
    });
    // The member was created as a KeyedTree in the initializer list, so the cast holds. The class
    // lives in this file's unnamed namespace, which is why the member has the base type.
    static_cast<KeyedTree*>(m_tree)->Landed = click;
    m_tree->installEventFilter(this);
    setAcceptDrops(true);
    // The library's own error handler is the shell's wiring; the pane only
    // needs the services above. The custom fitness provider (the library's
    // script host, registered when the library loads) is switched on for the
    // engines while the pane lives, so that runs scored by a custom fitness
    // function evolve and test.
    engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider);
}

frmTree::~frmTree()
{
    // Undoes the load in the constructor. The shared pane is cleared only when it is this one, so
    // destroying an older pane leaves its successor registered.
    engine::UnloadCustomFitnessFunctionProvider();
    if (PaneInstance() == this)
        PaneInstance() = nullptr;
}

frmTree* frmTree::Pane() { return PaneInstance(); }

void frmTree::SetPane(frmTree* pane) { PaneInstance() = pane; }

std::optional<std::vector<ConfigNode>> frmTree::RunPageItems() { return ReportItems(); }

IMRUList* frmTree::MruList() { return SharedMruList(); }

// Keeps the low 31 bits of the window id, so the result is not negative and fits a 32-bit long:
// 0x80000001 becomes 1. It can therefore differ from winId().
long frmTree::hWnd() const { return static_cast<long>(winId() & 0x7fffffff); }

// There is no counter behind this: one call with true turns drawing on again, however many calls
// with false came before.
void frmTree::SetRedraw(bool value)
{
    m_redraw = value;
    m_tree->setUpdatesEnabled(value);
}

void frmTree::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The constructor sets no layout, so the tree has to be fitted to the pane by hand at each
    // change of size.
    m_tree->setGeometry(0, 0, width(), height());
}

bool frmTree::eventFilter(QObject* watched, QEvent* event)
{
    // The cheap tests come first, because IsAnyRunBusy walks the whole store. A lock alone refuses
    // nothing: RefusesClick wants the lock and a busy run together.
    if (watched == m_tree && event->type() == QEvent::KeyPress && WalksTheTree(static_cast<QKeyEvent&>(*event))
        && m_presenter.RefusesClick(IsAnyRunBusy())) {
        // The keys that would show another node are refused as the clicks
        // are, while a run evolves; Tab still leaves the tree.
        if (IHub* hub = foundation::LibraryServices::Hub()) {
            auto args = hub->CreateArgs(hubevent::kStatusText, QStringLiteral("0"), QString(),
                                        QString::fromLatin1(kRunEvolvingText));
            SendEvent(args);
        }
        return true;
    }
    if (watched == m_tree->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Qt derives its drag-enter and drag-move events from QDropEvent, so one cast serves
            // both. Accepting them is what lets the later drop arrive.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // Only local files are collected; a dropped web address is left out. The drop is
            // accepted even when opening fails, because the failure is logged here and goes no
            // further.
            QStringList files;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
            try {
                DropFiles(files);
            } catch (const std::exception& e) {
                Log(QStringLiteral("tvTree_OLEDragDrop"), Describe(e));
            }
            drop->acceptProposedAction();
            return true;
        } else if (event->type() == QEvent::MouseButtonPress && m_presenter.RefusesClick(IsAnyRunBusy())) {
            // The tree is off while a run evolves: say why a click does
            // nothing, in the status bar.
            if (IHub* hub = foundation::LibraryServices::Hub()) {
                auto args = hub->CreateArgs(hubevent::kStatusText, QStringLiteral("0"), QString(),
                                            QString::fromLatin1(kRunEvolvingText));
                SendEvent(args);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- tree -------------------------------------------------------------

void frmTree::Init(const QString& xmlText, const QString& xmlPath)
{
    // A failed load returns before the tree is touched. A successful one clears the tree,
    // including nodes of open runs, so it belongs before the first opening.
    if (!m_presenter.Templates().Load(xmlText, xmlPath))
        return;
    m_tree->clear();
    AddNode(m_presenter.Templates().Root());
}

// Adds one node below the parent its spec names. The parent must already be in the tree, so specs
// have to arrive parents first.
QTreeWidgetItem* frmTree::AddNode(const TreeNodeSpec& spec)
{
    QTreeWidgetItem* parent = spec.ParentKey.isEmpty() ? nullptr : RunTreeHelper::FindByKey(m_tree, spec.ParentKey);
    // Checked before the item is created, so a failure inserts nothing. Only a spec with an empty
    // parent key may become a top-level node.
    if (!spec.ParentKey.isEmpty() && !parent)
        throw MrvnError(35601, "frmTree::Add", "Element not found: the run tree has no root");
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, spec.Text);
    node->setData(0, RunTreeHelper::KeyRole, spec.Key);
    SetImage(node, spec.Image);
    // Making an item current does not emit itemClicked, so building the tree asks for no view.
    if (spec.Selected)
        m_tree->setCurrentItem(node);
    if (spec.Expanded)
        node->setExpanded(true);
    if (spec.Bold)
        ShowBold(node);
    node->setData(0, RunTreeHelper::TagRole, spec.Tag);
    return node;
}

void frmTree::SetImage(QTreeWidgetItem* node, const QString& imageKey)
{
    // The key is kept on the node beside the icon, so the node still tells which image it was
    // given.
    node->setData(0, RunTreeHelper::ImageRole, imageKey);
    // Each key is looked up once, and unknown keys are cached as empty icons too. A cached icon
    // stays as it was made even when the application style changes later.
    auto icon = m_icons.find(imageKey);
    if (icon == m_icons.end())
        icon = m_icons.emplace(imageKey, IconFor(imageKey)).first;
    node->setIcon(0, icon->second);
}

// Sets the font of each node instead of tracking the previous bold one, so at most one node is
// bold whatever came before. Null would leave none bold.
void frmTree::ShowBold(QTreeWidgetItem* bold)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QFont font = (*it)->font(0);
        font.setBold(*it == bold);
        (*it)->setFont(0, font);
    }
}

QString frmTree::Add(const QString& name, const QString& hashCode, long problemCategory)
{
    // The run node comes first in the list, so it is in the tree before its panels need it as
    // their parent, and front() yields its key. Without a run template the call raises 35601
    // instead of returning an empty list.
    const std::vector<TreeNodeSpec> nodes = m_presenter.Templates().NodesForRun(name, hashCode, problemCategory);
    for (const TreeNodeSpec& node : nodes)
        AddNode(node);
    return nodes.front().Key;
}

QTreeWidgetItem* frmTree::AddActiveRunToTree(const std::shared_ptr<IRun>& run, long hwnd)
{
    // The window handle in decimal becomes the hash code from which the templates build the node
    // keys.
    const QString key = Add(run->Name(), QString::number(hwnd), run->ProblemCategory());
    SetRunIcon(run->HasModels() ? 0 : 1, key);
    return RunTreeHelper::FindByKey(m_tree, key);
}

// The icon goes on a child of the run node, not on the run node itself: the key "123:RUNMAIN"
// leads to "123:RUNMAIN:RUN". A status without an icon, or a key that is not in the tree, changes
// nothing.
void frmTree::SetRunIcon(int status, const QString& runKey)
{
    const QString icon = RunTreePresenter::IconOf(status);
    if (icon.isEmpty())
        return;
    if (QTreeWidgetItem* node = RunTreeHelper::FindByKey(m_tree, runKey + QStringLiteral(":RUN")))
        SetImage(node, icon);
}

// Deleting a QTreeWidgetItem takes it out of the tree together with its children. When no node has
// the key, the delete acts on null and does nothing.
void frmTree::Remove(const QString& key) { delete RunTreeHelper::FindByKey(m_tree, key); }

void frmTree::RemoveRun(const QString& hashCode)
{
    // The run node is recognised by its tag, into which ShowOpenedRun wrote the window handle. Its
    // panel nodes go with it.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (RunTreeHelper::Tag(*it) == hashCode) {
            delete *it;
            break;
        }
    // Comes after the node's removal, because the presenter now makes the previous run show its
    // last node, and the tree must no longer hold the closed one.
    m_presenter.RunRemoved(hashCode);
    if (m_store)
        m_store->Remove(hashCode);
    // With the last run gone, the status bar no longer speaks of it.
    if (m_presenter.Runs().Count() == 0)
        foundation::StateHelper::GetRunSummaryText(nullptr, 0);
}

void frmTree::DropFiles(const QStringList& files)
{
    // Stays 0 when the setting is absent or is not a number; FilesToOpen decides what that means.
    long limit = 0;
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration())
        if (configuration->AppSettings().Contains(QStringLiteral("App.MaxDragDrop")))
            limit = configuration->AppSettings().Item(QStringLiteral("App.MaxDragDrop")).toLong();
    // Each file travels as its own hub event instead of going straight to LoadRun, so a dropped
    // file is opened by whoever handles that event.
    for (const QString& file : RunTreePresenter::FilesToOpen(files, limit))
        if (IHub* hub = foundation::LibraryServices::Hub())
            SendEvent(hub->CreateArgs(hubevent::kOpenPath, QStringLiteral("tvTree_OLEDragDrop"), QStringLiteral("Path"),
                                      file));
}

// --- opening ----------------------------------------------------------

long frmTree::LoadRun(const QString& path, const QString& caption)
{
    // Events keep running while the wait form is up, so a second opening can arrive in the middle
    // of the first. It gets 0, the same answer as an opening that failed.
    if (m_loading)
        return 0;
    m_loading = true;
    // The file is copied and read off the window's thread; the form's
    // Cancel stops the opening. It keeps the rest of the program out of the
    // way meanwhile.
    auto* progress = new foundation::frmWait(qobject_cast<QWidget*>(m_mdiParent.data()));
    progress->MinValue(0);
    progress->MaxValue(100);
    progress->SetMessage(caption);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    SetRedraw(false);
    long result = 0;
    long errorNumber = 0;
    // Shared by the normal end and the error path, so that the wait form, drawing and the loading
    // flag are restored on both.
    const auto cleanUp = [&] {
        progress->hide();
        delete progress;
        SetRedraw(true);
        m_loading = false;
    };
    try {
        // The loader reports a failure as a null run with errorNumber set, or as an exception. A
        // cancelled opening was the user's own choice and gets no message.
        if (std::shared_ptr<IRun> run = RunLoadHelper::LoadRunOffWindow(path, errorNumber, progress))
            result = OpenInWindow(run, path);
        else if (errorNumber != core::errors::kCancelled)
            foundation::UserPromptLib::PromptInfo(RunLoadHelper::LoadFailureMessage(path, errorNumber));
        Log(kSourceLoad, QStringLiteral("Done"));
    } catch (const std::exception& e) {
        // Must run before the rethrow below, or the wait form would stay up and m_loading would
        // refuse every later opening.
        cleanUp();
        Log(QStringLiteral("frmTree_LoadRun ERROR "), Describe(e));
        // A number the loader has already set wins. The exception's own number is used only while
        // errorNumber is still 0.
        if (const auto* error = dynamic_cast<const MrvnError*>(&e); error && errorNumber == 0)
            errorNumber = error->Number();
        foundation::UserPromptLib::PromptInfo(RunLoadHelper::LoadFailureMessage(path, errorNumber));
        throw;
    }
    cleanUp();
    return result;
}

long frmTree::OpenInWindow(std::shared_ptr<IRun> run, const QString& path)
{
    // The path is kept from the start because Path() can change later, for instance through
    // SetPath in Save, while DeleteWorkingCopy needs the copy made at opening.
    const QString workingCopy = run->Path();
    // Every run opens with the library's own custom fitness provider.
    foundation::RunHelper::AddParamLong(keys::kCFFLibraryIndex, 0, run.get());
    foundation::RunHelper::AddParamString(keys::kCFFLibrary, QStringLiteral("MRVNCustomFitnessJS.dll"), run.get());
    foundation::RunHelper::SetParam(keys::kCFFLibraryIndex, QVariant::fromValue(0L), run.get());
    foundation::RunHelper::SetParam(keys::kCFFLibrary, QStringLiteral("MRVNCustomFitnessJS.dll"), run.get());
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("Folders"), QStringLiteral("LASTPATH"), path);

    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub)
        throw MrvnError(91, "frmTree::LoadRun", "Object variable not set: no hub");
    auto args = hub->CreateArgs(hubevent::kCreateDocumentWindow, run->Name(), QStringLiteral("MRVN5Control.Base"),
                                QVariant(), ObjectToVariant<IRun>(run));
    // The reply is read from the same args straight after the call, so the window must be created
    // during it. Success is the reply type "hwnd" with the handle as value.
    hub->SendEvent(this, *args);
    if (args->RetValueType() != QLatin1String("hwnd")) {
        // No window took the run: it is not open anywhere, so it lets go of
        // its working copy now.
        DisposeRun(run);
        return 0;
    }
    const QString handle = args->RetValue().toString();
    // The hash code has to be the handle before the store and the presenter file the run, since
    // later lookups go by the handle's text.
    run->SetHashCode(handle);
    if (!m_store)
        m_store = std::make_shared<core::RunTreeStore>();
    // The pointer is replaced by the one the store returns, so that the tree, the presenter and
    // the store speak of the same object.
    run = m_store->Add(run, handle);
    m_workingCopies[handle] = workingCopy;
    ShowOpenedRun(run, handle);
    return handle.toLong();
}

void frmTree::ShowOpenedRun(const std::shared_ptr<IRun>& run, const QString& handle)
{
    Log(kSourceLoad, QStringLiteral("New Run is Open. Draw the screen..."));
    // Overwrites the tag from the template with the window handle, by which RemoveRun later finds
    // the node.
    if (QTreeWidgetItem* runNode = AddActiveRunToTree(run, handle.toLong()))
        runNode->setData(0, RunTreeHelper::TagRole, handle);
    Log(kSourceLoad, QStringLiteral("Add to OpenRuns"));
    // AddNode may just have made one of the new nodes current. That node becomes the first one
    // remembered for the run.
    m_presenter.RunOpened(run, RunTreeHelper::Key(SelectedNode()));
    Log(kSourceLoad, QStringLiteral("SetState"));
    foundation::StateHelper::UpdateRunStates(run.get());
    Log(kSourceLoad, QStringLiteral("Actions"));
    foundation::StateHelper::UpdateRunKindStates(this, run.get());
    Log(kSourceLoad, QStringLiteral("SetState 2"));
    foundation::StateHelper::UpdateRunStates(run.get());
    Log(kSourceLoad, QStringLiteral("StatusBar"));
    foundation::StateHelper::GetRunSummaryText(run.get(), 1);
    // A run converted from an old database is new: it asks to be saved.
    run->SetChanged(run->Converted());
    // OpenInWindow has just written the custom fitness library into the parameters. Clearing the
    // flag keeps that from counting as a change by the user.
    if (IRunParameters* parameters = run->Parameters())
        parameters->SetChanged(false);
    Log(kSourceLoad, QStringLiteral("SetParent"));
    if (QObject* base = GetBaseOfRun(run))
        automation::Call(base, QStringLiteral("SetMDIParent"), {QVariant::fromValue(m_mdiParent.data())});
    Log(kSourceLoad, QStringLiteral("OnChildReady"));
    if (IHub* hub = foundation::LibraryServices::Hub())
        SendEvent(hub->CreateArgs(hubevent::kChildReady, QStringLiteral("OnChildReady")));
    // The new window shows the view of the node the tree selected for the
    // run (its report when the run node is selected).
    if (RunTreeHelper::GetRunNode(SelectedNode()))
        RefreshView();
    // The Run panel when no view was shown.
    if (QObject* base = GetBaseOfRun(run))
        automation::Call(base, QStringLiteral("ShowFirstView"));
}

void frmTree::OnFileOpen(IEventArgs& args)
{
    if (args.ValueType() != QLatin1String("PATH"))
        return;
    foundation::Hourglass wait;
    const long handle = LoadRun(args.Value().toString(), QStringLiteral("Loading run. Please wait..."));
    // The value is set for a failed opening as well, as 0, but the type "HWND" only for a positive
    // handle. A sender can therefore tell the two apart by either.
    args.SetRetValue(QVariant::fromValue(static_cast<long long>(handle)));
    if (handle <= 0)
        return;
    args.SetRetValueType(QStringLiteral("HWND"));
    // The recent-runs list keeps the run's problem category for the home
    // screen; the shell adds the entry's name and path after this reply.
    if (TreeRun* entry = m_presenter.Runs().Find(QString::number(handle)))
        if (std::shared_ptr<IRun> run = entry->RunObject(); run && SharedMruList())
            SharedMruList()->Add(run->Name(), run->OriginalPath(), QVariant::fromValue(run->ProblemCategory()));
}

// --- lookups ----------------------------------------------------------

QTreeWidgetItem* frmTree::SelectedNode() const { return m_tree->currentItem(); }

std::shared_ptr<IRun> frmTree::StoreItem(const QVariant& hashCode) const
{
    // The store is created by the first successful opening, so until then each lookup gives null.
    return m_store ? m_store->Item(hashCode.toString()) : nullptr;
}

std::shared_ptr<IRun> frmTree::GetActiveRun() const
{
    try {
        // The count tells a tree that holds just the root from one with runs: with one node or
        // none there is no run to return.
        int count = 0;
        QTreeWidgetItem* last = nullptr;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            ++count;
            last = *it;
        }
        if (count <= 1 || !m_store)
            return nullptr;
        // With nothing selected, the last node in tree order stands in for the selection. Runs are
        // appended, so that node belongs to the run added last.
        QTreeWidgetItem* node = SelectedNode() ? SelectedNode() : last;
        const QString key = RunTreeHelper::GetRunKey(RunTreeHelper::Key(node));
        return key.isEmpty() ? nullptr : m_store->Item(key);
    } catch (const std::exception&) {
        // Callers take null as "no run", so an error in the lookup is turned into the same answer.
        return nullptr;
    }
}

// Stricter than GetActiveRun: it has no last node to fall back on and lets errors of the store
// through. The persistence methods at the end use it, since they must not act on a run that nobody
// selected.
std::shared_ptr<IRun> frmTree::RunOfSelectedNode() const
{
    const QString key = RunTreeHelper::GetRunKey(RunTreeHelper::Key(SelectedNode()));
    return key.isEmpty() || !m_store ? nullptr : m_store->Item(key);
}

QObject* frmTree::GetActiveBase() const
{
    try {
        if (!m_mdiParent)
            return nullptr;
        // The window frame is reached by property name. A child window without a DataSource is no
        // run document and counts as none.
        QObject* child = automation::Get(m_mdiParent, QStringLiteral("ActiveForm")).value<QObject*>();
        if (!child || !automation::HasProperty(child, QStringLiteral("DataSource")))
            return nullptr;
        return automation::Get(child, QStringLiteral("DataSource")).value<QObject*>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

IPanel* frmTree::GetActivePanel() const
{
    try {
        QObject* base = GetActiveBase();
        if (!base)
            return nullptr;
        // A cast across from QObject to the interface. It gives null when the object does not
        // implement IPanel or when the document returned no panel.
        return dynamic_cast<IPanel*>(automation::Call(base, QStringLiteral("GetActivePanel")).value<QObject*>());
    } catch (const std::exception&) {
        return nullptr;
    }
}

QObject* frmTree::GetBaseOfRun(const std::shared_ptr<IRun>& run) const
{
    try {
        if (!run || !m_mdiParent)
            return nullptr;
        // The hash code is the window handle as text, so the number is compared with the hWnd of
        // each child window. Text that is no number would become 0.
        const long handle = run->HashCode().toLong();
        const QVariantList forms = automation::Get(m_mdiParent, QStringLiteral("ChildForms")).toList();
        for (const QVariant& v : forms) {
            QObject* form = v.value<QObject*>();
            if (!form || !automation::HasProperty(form, QStringLiteral("hWnd")))
                continue;
            // The first window with this handle ends the search, even when it has no DataSource
            // and the answer is null.
            if (automation::Get(form, QStringLiteral("hWnd")).toLongLong() == handle)
                return automation::HasProperty(form, QStringLiteral("DataSource"))
                           ? automation::Get(form, QStringLiteral("DataSource")).value<QObject*>()
                           : nullptr;
        }
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The accessor is the name of a document member that returns a panel, such as "GetHistoryPanel". A
// null run, a missing window and a failing member all give null.
IPanel* frmTree::GetBasePanel(const std::shared_ptr<IRun>& run, const char* accessor) const
{
    try {
        QObject* base = GetBaseOfRun(run);
        if (!base)
            return nullptr;
        return dynamic_cast<IPanel*>(automation::Call(base, QLatin1String(accessor)).value<QObject*>());
    } catch (const std::exception&) {
        return nullptr;
    }
}

QTreeWidgetItem* frmTree::PanelNode(QTreeWidgetItem* runNode, int position) const
{
    // Positions count the run node as 0, so the panels start at 1: treenode::kRun, 4, is child 3.
    // The range test turns kRunNode (0) and kNone (-1) into null. The result is right only while
    // the children keep the order of the templates.
    if (!runNode || position < 1 || position > runNode->childCount())
        return nullptr;
    return runNode->child(position - 1);
}

// --- hub --------------------------------------------------------------

void frmTree::SetHub(IHub* hub) { foundation::LibraryServices::SetHub(hub); }

void frmTree::Init(IMRUList* list) { SharedMruList() = list; }

void frmTree::Init(IConfiguration* configuration)
{
    // Passed on before the null test, so a null configuration reaches the services too, while the
    // tree and the report items stay as they are.
    foundation::LibraryServices::SetConfiguration(configuration);
    if (!configuration)
        return;
    Init(configuration->SelectXml(QStringLiteral("//configuration/ZEB/Tree/root")), QString());
    ReportItems() =
        configuration->SelectElements(QStringLiteral("//configuration/ZEB/RunPage/zebSetting[@id='0']/item"));
}

void frmTree::SetResources(IResources* resources) { foundation::LibraryServices::SetResources(resources); }

void frmTree::Init(IStateManager* stateManager) { foundation::LibraryServices::SetStateManager(stateManager); }

void frmTree::SendEvent(const std::shared_ptr<IEventArgs>& args)
{
    // Without a hub the event is dropped silently. Code that needs the reply keeps its own pointer
    // to the args and reads it after the call.
    if (IHub* hub = foundation::LibraryServices::Hub())
        hub->SendEvent(this, *args);
}

// The fallback serves when no resources are set or the lookup throws. An empty resource text is
// returned as it is.
QString frmTree::ResourceText(const QString& key, const QString& fallback) const
{
    try {
        if (IResources* resources = foundation::LibraryServices::Resources())
            return resources->Text(key);
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("frmTree::ResourceText"));
    }
    return fallback;
}

void frmTree::Handle(QObject* sender, IEventArgs& args)
{
    // The event is accepted before its work starts, so one that failed is not tried again when it
    // arrives a second time.
    if (!m_presenter.Accept(args.Sequence()))
        return;
    try {
        // The active run is read once, before the route can move the selection. Routes that change
        // the selection and need the run afterwards must ask again, as DispatchDefault does.
        Dispatch(m_presenter.RouteOf(args.EventId()), sender, args, GetActiveRun());
    } catch (const std::exception& e) {
        // Errors of all routes end here as a log entry, so none reaches the hub that delivered the
        // event.
        Log(QStringLiteral("IEventSink_Handle"), Describe(e));
    }
}

void frmTree::Dispatch(TreeRoute route, QObject* sender, IEventArgs& args, const std::shared_ptr<IRun>& activeRun)
{
    const long id = args.EventId();
    switch (route) {
    case TreeRoute::FileOpen:
        OnFileOpen(args);
        ApplyStates(TreeChange::ViewShown, nullptr);
        break;
    case TreeRoute::Close:
        CloseRun(args, StoreItem(args.Value()), args.EventName() == QLatin1String("CloseRunFromCloseAll"));
        break;
    case TreeRoute::Save: SaveCommand(args, activeRun); break;
    case TreeRoute::SaveAs: SaveActiveRunAs(args); break;
    case TreeRoute::CloseAll: CloseAll(args); break;
    case TreeRoute::SaveAll:
        // Calls WriteRun and not SaveRun, so the converted flag and the status text stay as they
        // are.
        if (auto run = StoreItem(args.Value()); run && WriteRun(run))
            run->SetChanged(false);
        break;
    case TreeRoute::ChangeRunIcon: ChangeRunIcon(args); break;
    case TreeRoute::RunIdentification: EditRunIdentification(); break;
    case TreeRoute::Help: ShowHelp(); break;
    case TreeRoute::DocumentCommand: CallBase(GetBaseOfRun(activeRun), RunTreePresenter::DocumentMemberOf(id)); break;
    case TreeRoute::DeleteRecords:
        CallBase(AskingDocument(sender, activeRun), RunTreePresenter::DocumentMemberOf(id));
        break;
    case TreeRoute::HistoryCommand: ProcessHistoryCommand(id); break;
    case TreeRoute::ClearHistory: ClearHistory(activeRun); break;
    case TreeRoute::ChangeSeed: ChangeSeed(); break;
    case TreeRoute::AddNeutralGene: AddNeutralGene(); break;
    case TreeRoute::ChildActivated: SelectRunOfWindow(args.Value().toLongLong()); break;
    case TreeRoute::FileNewCancelled: ApplyStates(TreeChange::NewFileCancelled, activeRun.get()); break;
    case TreeRoute::LockStatusChanged: {
        // A hold that is still in force outweighs the event: the value false with a lock held
        // still counts as locked.
        m_presenter.LockStatusChanged(args.Value().toBool() || shellbase::LockHolds::Program().Held());
        break;
    }
    case TreeRoute::LockAll: m_presenter.LockAll(); break;
    case TreeRoute::Unlock: {
        m_presenter.Unlock(shellbase::LockHolds::Program().Held());
        break;
    }
    case TreeRoute::SaveSession: SaveSession(); break;
    case TreeRoute::SetRunNodeBold: SelectRunPanelNode(); break;
    case TreeRoute::RepeatNodeClick: RefreshView(); break;
    case TreeRoute::Default: DispatchDefault(args, activeRun); break;
    case TreeRoute::StopRun: SendPanelEvent(cmd::kStop); break;
    case TreeRoute::Ignore: break;
    // The routes left over, such as Print, Copy and the queries, depend on the active panel, which
    // AnswerQuery looks up once for them.
    default: AnswerQuery(route, args); break;
    }
}

void frmTree::AnswerQuery(TreeRoute route, IEventArgs& args)
{
    // Printing and copying are optional interfaces of a panel. Casting null gives null, so no
    // panel and a panel without the interface look alike, and the request then stays unhandled.
    IPanel* panel = GetActivePanel();
    auto* printable = dynamic_cast<IPrintable*>(panel);
    auto* clipboard = dynamic_cast<IClipboard*>(panel);
    switch (route) {
    case TreeRoute::Print:
        if (printable && printable->CanPrint()) {
            printable->PrintContents(args.Value().value<QPrinter*>());
            args.SetHandled(true);
        }
        break;
    case TreeRoute::Copy:
        if (clipboard) {
            clipboard->Copy();
            args.SetHandled(true);
        }
        break;
    case TreeRoute::QueryPrintStatus:
        if (printable)
            Answer(args, QStringLiteral("BM_QUERY_PRINT_STATUS"), printable->CanPrint());
        break;
    case TreeRoute::QueryPrintCaption:
        if (printable)
            Answer(args, QStringLiteral("BM_QUERY_PRINT_CAPTION"), printable->PrintCaption());
        break;
    case TreeRoute::QueryCopyStatus:
        // Any active panel gives an answer, 0 when it has no clipboard. Without a panel the query
        // stays unanswered.
        if (panel)
            Answer(args, QStringLiteral("BM_QUERY_COPY_STATUS"),
                   QVariant::fromValue(static_cast<long long>(clipboard && clipboard->Supports(1) ? 1 : 0)));
        break;
    case TreeRoute::QueryAnyRunBusy:
        args.SetRetValue(IsAnyRunBusy());
        args.SetHandled(true);
        break;
    case TreeRoute::QueryCheckboxGroup: SendEventToAllPanels(args); break;
    default: break;
    }
}

void frmTree::Answer(IEventArgs& args, const QString& type, const QVariant& value)
{
    args.SetRetValueType(type);
    args.SetRetValue(value);
    args.SetHandled(true);
}

void frmTree::SaveCommand(IEventArgs& args, const std::shared_ptr<IRun>& activeRun)
{
    namespace prompt = foundation::UserPromptLib;
    // This event names its run by handle, and that need not be the active one. It is saved without
    // the question asked below for converted runs.
    if (args.EventName() == QLatin1String("SaveRunFromCloseAll")) {
        SaveRun(StoreItem(args.Value()));
        return;
    }
    if (!activeRun)
        throw MrvnError(91, "frmTree", "Object variable not set: no run is open");
    // A run converted from an old database is saved in the new format only
    // when the user agrees.
    if (!activeRun->Converted()
        || prompt::PromptShow(
               ResourceText(QStringLiteral("CONVERTED_DOCUMENT_QUERY"), QStringLiteral("Save the converted run?")),
               prompt::YesNoCancel + prompt::Question)
               == prompt::AnswerYes)
        SaveActiveRun();
}

void frmTree::CloseAll(IEventArgs& args)
{
    // Each event closes one run. Drawing comes back only when the store is empty, so the tree does
    // not repaint between the closings.
    SetRedraw(false);
    CloseRunWithoutQuestion(args, StoreItem(args.Value()), args.EventName() == QLatin1String("CloseAllAndSave"));
    if (!m_store || m_store->Count() == 0)
        SetRedraw(true);
}

void frmTree::ChangeRunIcon(IEventArgs& args)
{
    // The run comes along as an object, so a run behind the active window gets its icon as well. A
    // value with the status -1 leaves the icon alone but still counts as handled.
    const int status = RunTreePresenter::IconStatusOf(args.Value().toString());
    if (auto run = VariantToObject<IRun>(args.RefValue()); run && status >= 0)
        SetRunIcon(status, run->HashCode() + QStringLiteral(":RUNMAIN"));
    args.SetHandled(true);
}

// Climbs the QObject parents of the sender to the first one with the invokable member.
// indexOfMethod compares normalised signatures, so the text must match the declared parameter
// types exactly and stay without blanks. When no parent fits, the document of the active run is
// used.
QObject* frmTree::AskingDocument(QObject* sender, const std::shared_ptr<IRun>& activeRun) const
{
    // The records belong to the run whose panel asked, which need not be the
    // active window's run.
    for (QObject* o = sender; o; o = o->parent())
        if (o->metaObject()->indexOfMethod("DeleteRecordIds(QList<long>)") >= 0)
            return o;
    return GetBaseOfRun(activeRun);
}

// The presenter decides which updates a change needs and in what order. A null run is handed on as
// it is, which the callers use when no single run is meant.
void frmTree::ApplyStates(TreeChange change, IRun* run)
{
    using states = foundation::StateHelper;
    for (const StateUpdate update : RunTreePresenter::StatesAfter(change)) {
        switch (update) {
        case StateUpdate::RunStates: states::UpdateRunStates(run); break;
        case StateUpdate::RunKindStates: states::UpdateRunKindStates(this, run); break;
        case StateUpdate::RunSummary: states::GetRunSummaryText(run, 1); break;
        case StateUpdate::NoRunSummary: states::GetRunSummaryText(nullptr, 0); break;
        case StateUpdate::ClipboardStates: states::UpdateClipboardStates(GetActivePanel()); break;
        }
    }
}

void frmTree::DispatchDefault(IEventArgs& args, const std::shared_ptr<IRun>& activeRun)
{
    ChangeRunView(args);
    // Read again because ChangeRunView may have moved the selection. The parameter still holds the
    // run that was active when the event arrived.
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    const long id = args.EventId();
    if (RunTreePresenter::IsPanelCommand(id)) {
        // Must be read before the command is sent, which may remove the last model. The two values
        // together tell a run that has just lost its models from one that had none.
        const bool hadModels = run->HasModels();
        SendPanelEvent(id);
        if (RunTreePresenter::LeavesModelPanel(hadModels, run->HasModels(), IsModelPanel(GetActivePanel())))
            CallBase(GetBaseOfRun(run), "GotoRunPanel");
    } else if (activeRun) {
        // The panel commands above skip this, so only a change of view updates the node to which
        // the run returns when its window comes to the front.
        m_presenter.NodeShown(activeRun->HashCode(), RunTreeHelper::Key(SelectedNode()));
    }
}

// --- clicks and selection ---------------------------------------------

void frmTree::tvTree_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    SetBoldNode(node);
    // An empty tag marks the root. For other nodes the run comes from the tree's current item and
    // not from the parameter, so a caller must make the node current first, as ShowRunPanelNode
    // does.
    if (RunTreeHelper::Tag(node).isEmpty())
        ShowHome();
    else if (std::shared_ptr<IRun> run = GetActiveRun())
        ShowRunNode(run, node);
    else
        return;
    ApplyStates(TreeChange::ViewShown, nullptr);
}

void frmTree::ShowHome()
{
    // The home window is asked for by its caption, while ShowRunNode asks for a run's window by
    // its handle.
    if (IHub* hub = foundation::LibraryServices::Hub())
        SendEvent(hub->CreateArgs(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                                  QStringLiteral("Home")));
    ApplyStates(TreeChange::RootClicked, nullptr);
}

void frmTree::ShowRunNode(const std::shared_ptr<IRun>& run, QTreeWidgetItem* node)
{
    // Recorded before the window is brought to the front. That may come back as a window
    // activation, which selects the run's remembered node; with the old one still stored, the
    // selection would jump back.
    m_presenter.NodeShown(run->HashCode(), RunTreeHelper::Key(node));
    if (IHub* hub = foundation::LibraryServices::Hub())
        SendEvent(hub->CreateArgs(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("HWND"),
                                  run->HashCode()));
    ApplyStates(TreeChange::RunClicked, run.get());
    if (!SendRunView(run, RunTreeHelper::Tag(node)))
        ShowRunPanelNode(node);
}

bool frmTree::SendRunView(const std::shared_ptr<IRun>& run, const QString& view)
{
    // The run's document answers "RUN_FAILED" when it could not show the
    // view; the Run panel shows then.
    IHub* hub = foundation::LibraryServices::Hub();
    // Without a hub nothing was refused, so the answer is true and the caller does not fall back
    // to the Run panel.
    if (!hub)
        return true;
    auto event = hub->CreateArgs(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"),
                                 QStringLiteral("View_Name"), view, ObjectToVariant<IRun>(run));
    hub->SendEvent(this, *event);
    return event->RetValue().toString() != QLatin1String("RUN_FAILED");
}

void frmTree::SetBoldNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A panel node passes the bold font on to its run node, so the tree shows which run is active.
    // The root and the run nodes become bold themselves, as does a node without a parent.
    ShowBold(RunTreePresenter::BoldsParent(RunTreeHelper::Key(node)) && node->parent() ? node->parent() : node);
}

void frmTree::ShowRunPanelNode(QTreeWidgetItem* node)
{
    try {
        if (QTreeWidgetItem* runPanel = PanelNode(RunTreeHelper::GetRunNode(node), treenode::kRun)) {
            // The node must be current before the click is carried out, because the click finds
            // its run through the current item.
            m_tree->setCurrentItem(runPanel);
            tvTree_NodeClick(runPanel);
        }
    } catch (const std::exception& e) {
        Log(QStringLiteral("frmTree::ShowRunPanelNode"), Describe(e));
    }
}

void frmTree::SelectRunPanelNode()
{
    // Moves only the selection. No click follows, so neither the bold node nor the view changes.
    if (QTreeWidgetItem* runPanel = PanelNode(RunTreeHelper::GetRunNode(SelectedNode()), treenode::kRun))
        m_tree->setCurrentItem(runPanel);
}

// Repeats the click on the selected node, which sends the view event again although the selection
// has not moved. Code that changed what a view shows uses this to refresh it.
void frmTree::RefreshView()
{
    if (QTreeWidgetItem* node = SelectedNode())
        tvTree_NodeClick(node);
}

void frmTree::SelectRunOfWindow(long runNumber) { m_presenter.WindowActivated(runNumber); }

void frmTree::ShowTreeEnabled(bool enabled) { m_tree->setEnabled(enabled); }

void frmTree::ShowRedraw(bool redraw) { SetRedraw(redraw); }

void frmTree::SelectNode(const QString& key, bool bold)
{
    QTreeWidgetItem* node = RunTreeHelper::FindByKey(m_tree, key);
    if (!node)
        return;
    m_tree->setCurrentItem(node);
    if (bold)
        SetBoldNode(node);
}

void frmTree::ClearHistory(const std::shared_ptr<IRun>& run)
{
    QObject* base = GetBaseOfRun(run);
    if (!base)
        throw MrvnError(91, "frmTree::ClearHistory", "Object variable not set: no run window");
    IPanel* active = dynamic_cast<IPanel*>(automation::Call(base, QStringLiteral("GetActivePanel")).value<QObject*>());
    // The name is read before the history is cleared, since clearing may bring another panel to
    // the front. Both decisions below rest on the panel the user was looking at.
    const QString feature = active ? active->FeatureName() : QString();
    automation::Call(base, QStringLiteral("ClearHistory"), {RunTreePresenter::ClearHistoryShowsRun(feature)});
    // The run needs no test of its own: GetBaseOfRun gives null for a null run, and that was
    // raised as an error above.
    if (active && RunTreePresenter::ClearHistoryRestoresPanel(feature)) {
        QString empty;
        active->Restore(run->Parameters(), run, empty);
    }
}

void frmTree::ProcessHistoryCommand(long id)
{
    std::shared_ptr<IRun> run = GetActiveRun();
    IPanel* history = GetBasePanel(run, "GetHistoryPanel");
    // GetBasePanel gives null without a run or a window, so this test also covers the run and the
    // document used below.
    if (!history)
        return;
    // The panel is shown and filled from the run first, so that the command acts on the run's
    // current history and the user sees the result.
    CallBase(GetBaseOfRun(run), "ShowHistoryPanel");
    QString empty;
    history->Restore(run->Parameters(), run, empty);
    history->ProcessCommand(PanelSender(this), id, empty);
}

void frmTree::SendPanelEvent(long id)
{
    std::shared_ptr<IRun> run = GetActiveRun();
    // The command id itself becomes the event id, and the hash code in the value tells the
    // receivers which run is meant.
    if (IHub* hub = foundation::LibraryServices::Hub(); hub && run)
        SendEvent(hub->CreateArgs(id, QStringLiteral("IPanelEvent"), QStringLiteral("String"), run->HashCode()));
}

void frmTree::SendEventToAllPanels(IEventArgs& args)
{
    try {
        // Reaches the panels of the active window's document only. When there is no such document
        // the args go back untouched.
        if (auto* base = dynamic_cast<IBaseDocument*>(GetActiveBase()))
            base->SendEventToAllPanels(args);
    } catch (const std::exception& e) {
        Log(QStringLiteral("frmTree::SendEventToAllPanels"), Describe(e));
    }
}

// Looks at all runs in the store, because a run that evolves behind another window keeps the tree
// refusing clicks as well.
bool frmTree::IsAnyRunBusy() const
{
    if (!m_store)
        return false;
    for (const auto& run : m_store->Items())
        if (run && run->IsBusy())
            return true;
    return false;
}

bool frmTree::IsModelPanel(IPanel* panel)
{
    auto* object = dynamic_cast<QObject*>(panel);
    if (!object)
        return false;
    // A panel may name its type through a property. Otherwise the class name without its
    // namespaces is used, so "document::SomePanel" gives "SomePanel".
    QString type = object->property("TypeName").toString();
    if (type.isEmpty())
        type = QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
    return RunTreePresenter::IsModelPanelType(type);
}

bool frmTree::ProcessRunKindCommand(long id, IEventArgs& args)
{
    // Problem-category, class-representation and logistic-regression
    // commands of the active run (frmTreeRunKind.cpp), under the wait
    // pointer and with the tree off, so that no other run is chosen while
    // they work. True when the id was one of them.
    const RunKindStep step = RunTreePresenter::RunKindFor(id, args.ValueType());
    if (!step.Taken)
        return false;
    foundation::Hourglass wait;
    m_presenter.BeginRunKindWork();
    // The destructor turns the tree on again at every exit. Without it, an exception from a
    // conversion, which Handle only logs, would leave the tree off.
    struct Enable {
        RunTreePresenter& Presenter;
        ~Enable() { Presenter.EndRunKindWork(); }
    } enable{m_presenter};
    switch (step.Action) {
    case RunKindAction::ConfirmConversion:
        args.SetRetValue(ConfirmProblemCategoryChange(args.Value().toLongLong()));
        args.SetHandled(true);
        break;
    case RunKindAction::ToLogisticRegression: ConvertToLogisticRegression(id, args); break;
    case RunKindAction::ToClassification: ConvertToClassification(id, args); break;
    case RunKindAction::ClassRepresentation: ChangeClassRepresentation(); break;
    case RunKindAction::LogisticAnalysis: ShowLogisticRegressionAnalysis(step.AnalysisView); break;
    case RunKindAction::None: break;
    }
    // The guard above is still alive here, so the view is refreshed before the tree is turned on
    // again.
    if (step.RefreshAfter)
        RefreshView();
    return true;
}

// --- views, help and sessions -----------------------------------------

bool frmTree::ChangeRunView(IEventArgs& args)
{
    const long id = args.EventId();
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return false;
    QTreeWidgetItem* runNode = RunTreeHelper::GetRunNode(SelectedNode());
    // The active panel is looked up for this one id only; for other ids ViewFor gets an empty
    // feature name.
    IPanel* active = id == cmd::kRefreshReport ? GetActivePanel() : nullptr;
    const RunViewChange change = RunTreePresenter::ViewFor(id, run->ProblemCategory(), args.EventName(),
                                                           active ? active->FeatureName() : QString());
    // An id from the view table never reaches the run-kind commands, since the test stops at
    // InTable.
    const bool runKind = !change.InTable && ProcessRunKindCommand(id, args);
    // Gives false only for a run-kind command that is neither in the table nor a Run-panel
    // command. Every other combination gives true.
    args.SetHandled(change.InTable || change.RunPanel || !runKind);
    // The run node is chosen here because PanelNode refuses position 0. With kNone the result is
    // null and the selection stays.
    if (QTreeWidgetItem* node = change.Node == treenode::kRunNode ? runNode : PanelNode(runNode, change.Node))
        m_tree->setCurrentItem(node);
    if (change.RunViewOnly)
        return true;
    if (change.View.isEmpty() || !foundation::LibraryServices::Hub())
        return false;
    // The selection may have moved just above, so the fallback starts from the node selected now.
    if (!SendRunView(run, change.View))
        ShowRunPanelNode(SelectedNode());
    return true;
}

QString frmTree::HelpLink() const
{
    // Stays empty when the setting is absent, and the result is then the bare help query.
    QString address;
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration())
        if (configuration->AppSettings().Contains(QStringLiteral("App.Help")))
            address = configuration->AppSettings().Item(QStringLiteral("App.Help"));
    return address + HelpContext();
}

QString frmTree::HelpContext() const
{
    HelpFacts facts;
    facts.HasStore = m_store != nullptr;
    facts.RunCount = m_store ? m_store->Count() : 0;
    // With no run open the query is built from the counts alone, and neither run nor panel is
    // looked up.
    if (facts.RunCount == 0)
        return RunTreePresenter::HelpQuery(facts);
    try {
        std::shared_ptr<IRun> run = GetActiveRun();
        IPanel* panel = GetActivePanel();
        auto* help = dynamic_cast<IContextHelp*>(panel);
        auto training = run ? run->GetDataset(1) : nullptr;
        // All four are needed for a complete answer. Data set 1 is read as the training data, and
        // 2 as the testing data only when the run says it has one.
        if (run && panel && help && training) {
            facts.Feature = panel->FeatureName();
            facts.Category = run->ProblemCategory();
            facts.Variables = training->TerminalCount();
            facts.TrainingRows = training->Rows();
            if (run->HasTestingSet())
                if (auto testing = run->GetDataset(2))
                    facts.TestingRows = testing->Rows();
            facts.Context = help->Context();
            // Set last, so an exception halfway leaves the facts marked incomplete and the query
            // does not rely on half-filled values.
            facts.Complete = true;
        }
    } catch (const std::exception&) {
        facts.Complete = false;
    }
    return RunTreePresenter::HelpQuery(facts);
}

void frmTree::ShowHelp()
{
    // The help shipped with the program, or the configured web address.
    if (!foundation::HelpAddress::Open(HelpContext()))
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The help pages could not be found. They are installed in the folder help beside the "
                           "program; the setting App.Help names the start page."));
}

void frmTree::SaveSession()
{
    // With no run open nothing is written, so the session stored before is kept.
    if (!m_store || m_store->Count() == 0)
        return;
    QStringList paths;
    // The store counts from 1, so the loop runs up to and including Count().
    for (long i = 1; i <= m_store->Count(); ++i)
        paths << m_store->ItemAt(i)->OriginalPath();
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last"),
                                              RunTreePresenter::SessionText(paths));
}

// --- closing and saving -----------------------------------------------

void frmTree::DisposeRun(const std::shared_ptr<IRun>& run)
{
    // A run that can dispose of itself does so; only otherwise is its database closed. A null run
    // fails both casts and nothing happens.
    if (auto* disposable = dynamic_cast<IDisposable*>(run.get()))
        disposable->Dispose(true);
    else if (auto* database = dynamic_cast<IRunDatabase*>(run.get()))
        database->Close(0);
}

void frmTree::DeleteWorkingCopy(const QString& hashCode, const QString& workingPath)
{
    // Only the copy this pane made at opening is the run's own; a path that a
    // document save pointed the run to is a file the user chose.
    auto it = m_workingCopies.find(hashCode);
    if (it == m_workingCopies.end())
        return;
    const QString own = it->second;
    // The entry is forgotten before the file is touched, so a second call for the same run finds
    // nothing to delete.
    m_workingCopies.erase(it);
    if (own != workingPath)
        Log(QStringLiteral("frmTree::CloseRun"),
            QStringLiteral("The run was saved to ") + workingPath + QStringLiteral("; that file is kept."));
    if (!QFile::exists(own))
        return;
    // Removing a large file makes the kernel free its pages, tens of ms for
    // a million-record run: the name goes here while a descriptor held
    // open keeps the file, and the last close frees it on a thread of its own.
    const int held = ::open(QFile::encodeName(own).constData(), O_RDONLY | O_CLOEXEC);
    QFile::remove(own);
    if (held >= 0) {
        // If the system cannot start a thread, the constructor throws and the descriptor is closed
        // here, so it does not leak.
        try {
            std::thread([held] { ::close(held); }).detach();
        } catch (const std::system_error&) {
            ::close(held);
        }
    }
}

void frmTree::CloseRun(IEventArgs& args, const std::shared_ptr<IRun>& run, bool fromCloseAll)
{
    foundation::Hourglass wait;
    // The value is the window handle. A handle below 1 or a run the store does not know ends the
    // command without a reply.
    if (args.Value().toLongLong() < 1 || !run)
        return;
    const long decision = AskToSaveOnClose(*run, fromCloseAll);
    if (decision == foundation::UserPromptLib::AnswerCancel) {
        args.SetRetValue(QStringLiteral("CANCELLED"));
        return;
    }
    // Has to be found before the close, which deletes the node and with it its place among its
    // siblings. It is kept as a key, so no pointer into the tree has to survive the removal.
    const QString neighbour = SelectedNode() ? NeighbourKey(args.Value().toLongLong()) : QString();
    if (FinishClose(args, run, decision == foundation::UserPromptLib::AnswerYes) && !neighbour.isEmpty())
        ShowNeighbour(neighbour);
}

long frmTree::AskToSaveOnClose(IRun& run, bool fromCloseAll)
{
    namespace prompt = foundation::UserPromptLib;
    // An unchanged run, and any run closed by a close-all, keeps this answer and is closed without
    // a question and without saving.
    long decision = prompt::AnswerNo;
    if (run.Changed() && !fromCloseAll) {
        const QString name = run.Name().isEmpty() ? QStringLiteral("the run") : run.Name();
        QString question = QStringLiteral("Do you want to save the changes to ") + name + QStringLiteral("?");
        try {
            if (IResources* resources = foundation::LibraryServices::Resources())
                question = resources->Format(QStringLiteral("CLOSE_DOCUMENT_QUERY"), {name});
        } catch (const std::exception&) {
            // A resource text that does not format leaves the plain question.
        }
        decision = prompt::PromptShow(question, prompt::YesNoCancel + prompt::Question);
    }
    // The second question follows only a Yes to the first and offers no Cancel. Answering No here
    // closes the run without saving it.
    if (run.Converted() && decision == prompt::AnswerYes)
        decision = prompt::PromptShow(
            ResourceText(QStringLiteral("CONVERTED_DOCUMENT_QUERY"), QStringLiteral("Save the converted run?")),
            prompt::YesNo + prompt::Question);
    return decision;
}

QString frmTree::NeighbourKey(long runNumber) const
{
    QTreeWidgetItem* node = RunTreeHelper::FindRunNode(m_tree, runNumber);
    QTreeWidgetItem* parent = node ? node->parent() : nullptr;
    if (!parent)
        return QString();
    // A negative index means that no sibling is left, which becomes an empty key.
    const int neighbour = RunTreePresenter::NeighbourOf(parent->indexOfChild(node), parent->childCount());
    return neighbour >= 0 ? RunTreeHelper::Key(parent->child(neighbour)) : QString();
}

void frmTree::ShowNeighbour(const QString& key)
{
    // The run is already closed at this point, so an error in showing the next one is only logged
    // and does not undo the reply.
    try {
        if (std::shared_ptr<IRun> active = GetActiveRun()) {
            SetBoldNode(RunTreeHelper::FindByKey(m_tree, key));
            ApplyStates(TreeChange::RunClosed, active.get());
        }
    } catch (const std::exception& e) {
        Log(QStringLiteral("frmTree::CloseRun"), Describe(e));
    }
}

bool frmTree::FinishClose(IEventArgs& args, const std::shared_ptr<IRun>& run, bool saveFirst)
{
    // Path and hash code are read while the run is still open, because RemoveRun and
    // DeleteWorkingCopy need them after it was disposed of.
    const QString workingPath = run->Path();
    const QString hashCode = run->HashCode();
    // A run whose save failed stays open: its window and working copy are
    // all the user has of the changes. The save error already said why.
    if (saveFirst && !SaveRun(run)) {
        args.SetRetValue(QStringLiteral("CANCELLED"));
        return false;
    }
    args.SetRetValue(QStringLiteral("DOCUMENT_CLOSED"));
    // The run lets go of its file first, then its node and entries go, and the working copy is
    // deleted last.
    DisposeRun(run);
    RemoveRun(hashCode);
    if (saveFirst)
        QCoreApplication::processEvents();
    DeleteWorkingCopy(hashCode, workingPath);
    args.SetHandled(true);
    return true;
}

void frmTree::CloseRunWithoutQuestion(IEventArgs& args, const std::shared_ptr<IRun>& run, bool saveFirst)
{
    foundation::Hourglass wait;
    if (args.Value().toLongLong() <= 0 || !run)
        return;
    // No sibling is shown afterwards, unlike in CloseRun, since the other runs are expected to
    // close as well.
    FinishClose(args, run, saveFirst);
}

// Writes to the original path, the file the user knows, and not to Path(), which is the working
// copy while the run is open.
bool frmTree::WriteRun(const std::shared_ptr<IRun>& run) { return run && WriteRunTo(run, run->OriginalPath()); }

// A stop or an error marks the run as changed and gives false. On success the changed and
// converted flags are left to the callers, who clear them in their own ways.
bool frmTree::WriteRunTo(const std::shared_ptr<IRun>& run, const QString& target)
{
    try {
        // The write and the copy run off the window's thread: at a million
        // records the copy alone takes seconds. The wait form shows when
        // the save takes a while, and its Cancel leaves the file as it was.
        const RunLoadHelper::SaveEnd end = RunLoadHelper::SaveToFile(
            *run, target, foundation::InterfaceHelpers::SaveBeforeChange, qobject_cast<QWidget*>(m_mdiParent.data()));
        if (end == RunLoadHelper::SaveEnd::Stopped) {
            // The file was not written: the run has changes it lacks.
            run->SetChanged(true);
            return false;
        }
        run->AfterSave();
    } catch (const std::exception& e) {
        // The user sees only the description; source and number, which Describe would put in
        // front, are left out.
        const QString description = dynamic_cast<const MrvnError*>(&e)
                                        ? QString::fromStdString(static_cast<const MrvnError&>(e).Description())
                                        : QString::fromUtf8(e.what());
        foundation::UserPromptLib::PromptInfo(
            ResourceText(QStringLiteral("SAVE_ERROR"), QStringLiteral("The run could not be saved."))
            + QStringLiteral("\n\n") + description);
        run->SetChanged(true);
        return false;
    }
    // Saved as another file, the run is that file's from now on.
    if (target != run->OriginalPath())
        run->SetOriginalPath(target);
    // Reached only after a successful write and with the new path in place, so the recent list
    // names a file that exists.
    if (IMRUList* mru = SharedMruList())
        mru->Add(run->Name(), run->OriginalPath(), QVariant::fromValue(run->ProblemCategory()));
    if (IHub* hub = foundation::LibraryServices::Hub())
        SendEvent(hub->CreateArgs(hubevent::kMruChanged, QStringLiteral("MRU")));
    return true;
}

bool frmTree::SaveRun(const std::shared_ptr<IRun>& run)
{
    foundation::Hourglass wait;
    if (!run)
        return false;
    const bool ok = WriteRun(run);
    if (ok) {
        // The run has now been written in the new format, so later saves need not ask about the
        // conversion again.
        run->SetConverted(false);
        run->SetChanged(false);
    } else {
        run->SetChanged(true);
    }
    foundation::StateHelper::GetRunSummaryText(run.get(), 1);
    return ok;
}

void frmTree::SaveActiveRun()
{
    if (std::shared_ptr<IRun> run = GetActiveRun())
        SaveRun(run);
}

void frmTree::SaveActiveRunAs(IEventArgs& args)
{
    foundation::Hourglass wait;
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    // A save stopped or failed leaves the run on its old file; the shell's
    // window takes the new one when told.
    if (WriteRunTo(run, args.Value().toString())) {
        run->SetConverted(false);
        run->SetChanged(false);
        args.SetRetValue(QLatin1String(hubreply::kDocumentSaved));
    } else {
        run->SetChanged(true);
    }
    // The titles below are set after a failed save too; they then repeat the name the run still
    // has.
    if (m_mdiParent) {
        if (auto* active = automation::Get(m_mdiParent, QStringLiteral("ActiveForm")).value<QObject*>())
            if (auto* window = qobject_cast<QWidget*>(active)) {
                // "[*]": the tab marks unsaved changes of the run.
                window->setWindowTitle(run->Name() + QStringLiteral("[*]"));
                // A document window may sit in a frame with a title of its own, so the frame gets
                // the same text.
                if (window->parentWidget())
                    window->parentWidget()->setWindowTitle(run->Name() + QStringLiteral("[*]"));
            }
    }
    // Only the text changes. The key stays, so lookups by key still find the node.
    if (QTreeWidgetItem* runNode = RunTreeHelper::GetRunNode(SelectedNode()))
        runNode->setText(0, run->Name());
    // The status bar names the run by its new name.
    foundation::StateHelper::GetRunSummaryText(run.get(), 1);
}

void frmTree::EditRunIdentification()
{
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    foundation::frmID dialog(qobject_cast<QWidget*>(m_mdiParent.data()));
    dialog.SetAuthor(run->Author());
    dialog.SetComments(run->Comments());
    dialog.exec();
    // Author and comments are copied back only after OK, and the run then counts as changed even
    // when the texts are the same as before.
    if (dialog.OKPressed()) {
        run->SetAuthor(dialog.Author());
        run->SetComments(dialog.Comments());
        run->SetChanged(true);
        RefreshView();
    }
}

// --- document persistence ---------------------------------------------

bool frmTree::Load(const QString& path) { return LoadRun(path, QStringLiteral("Opening run. Please wait...")) > 0; }

bool frmTree::Save(const QVariant& path)
{
    std::shared_ptr<IRun> run = RunOfSelectedNode();
    if (!run)
        return false;
    // Saving is an optional interface of a run; one without it gives false, as does an empty
    // selection.
    auto* persist = dynamic_cast<IRunPersist*>(run.get());
    if (!persist)
        return false;
    const QString target = path.toString();
    // An empty target writes to the path the run already has and leaves that path alone.
    if (target.isEmpty())
        return persist->Save(run->Path(), 0);
    // Written before the run takes the path: saving to its own path would
    // only write the file the run already has open.
    const bool saved = persist->Save(target, 0);
    run->SetPath(target);
    return saved;
}

bool frmTree::Changed() const
{
    std::shared_ptr<IRun> run = RunOfSelectedNode();
    // Raises instead of answering false, since false would tell the caller that nothing needs
    // saving. Path, by contrast, gives an empty text when no run is selected.
    if (!run)
        throw MrvnError(91, "frmTree::Changed", "Object variable not set: no run is selected");
    return run->Changed();
}

QString frmTree::Path() const
{
    std::shared_ptr<IRun> run = RunOfSelectedNode();
    return run ? run->Path() : QString();
}

} // namespace document
