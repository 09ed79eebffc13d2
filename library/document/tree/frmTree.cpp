#include "library/document/tree/frmTree.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "interfaces/HubEvents.h"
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
#include <QMimeData>
#include <QPrinter>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <pugixml.hpp>

namespace keys = runfile::keys;

namespace document {
namespace {

QPointer<frmTree>& PaneInstance()
{
    static QPointer<frmTree> pane;
    return pane;
}

std::optional<std::vector<ConfigNode>>& ReportItems()
{
    static std::optional<std::vector<ConfigNode>> items;
    return items;
}

IMRUList*& SharedMruList()
{
    static IMRUList* list = nullptr;
    return list;
}

const QString kSourceLoad = QStringLiteral("frmTree::LoadRun");

void Log(const QString& source, const QString& message) { foundation::Logger::Log(source, message); }

QString Describe(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const MrvnError*>(&e))
        return QString::fromStdString(error->Source()) + QStringLiteral(" ") + QString::number(error->Number())
               + QStringLiteral(" ") + QString::fromStdString(error->Description());
    return QString::fromUtf8(e.what());
}

QStringList AttributesOf(const pugi::xml_node& node)
{
    QStringList attributes;
    for (const pugi::xml_attribute& a : node.attributes())
        attributes << QString::fromUtf8(a.value());
    return attributes;
}

bool IsTrue(const QStringList& attributes, int position)
{
    return attributes.value(position).toUpper() == QLatin1String("TRUE");
}

QIcon IconFor(const QString& key)
{
    QStyle* style = QApplication::style();
    if (!style)
        return {};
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
    if (!base)
        throw MrvnError(91, "frmTree", "Object variable not set: no run window");
    automation::Call(base, QLatin1String(member));
}

} // namespace

frmTree::frmTree(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("frmTree"));
    setWindowTitle(QStringLiteral("Runs"));
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
    m_tree->setDragDropMode(QAbstractItemView::DropOnly);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        try {
            tvTree_NodeClick(item);
        } catch (const std::exception& e) {
            Log(QStringLiteral("tvTree_NodeClick"), Describe(e));
        }
    });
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
    engine::UnloadCustomFitnessFunctionProvider();
    if (PaneInstance() == this)
        PaneInstance() = nullptr;
}

frmTree* frmTree::Pane() { return PaneInstance(); }

void frmTree::SetPane(frmTree* pane) { PaneInstance() = pane; }

std::optional<std::vector<ConfigNode>> frmTree::RunPageItems() { return ReportItems(); }

IMRUList* frmTree::MruList() { return SharedMruList(); }

long frmTree::hWnd() const { return static_cast<long>(winId() & 0x7fffffff); }

void frmTree::SetRedraw(bool value)
{
    m_redraw = value;
    m_tree->setUpdatesEnabled(value);
}

void frmTree::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tree->setGeometry(0, 0, width(), height());
}

bool frmTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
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
        } else if (event->type() == QEvent::MouseButtonPress && m_locked && IsAnyRunBusy()) {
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
    if (xmlText.isEmpty() && xmlPath.isEmpty())
        return;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = xmlText.isEmpty() ? document.load_file(QFile::encodeName(xmlPath).constData())
                                                            : document.load_string(xmlText.toUtf8().constData());
    if (!parsed)
        return;
    const pugi::xml_node rootElement = document.document_element();
    m_tree->clear();
    m_rootAttributes = AttributesOf(rootElement);
    QTreeWidgetItem* root =
        AddNode(nullptr, m_rootAttributes.value(0), m_rootAttributes.value(1), m_rootAttributes.value(2));
    ApplyNodeAttributes(root, m_rootAttributes);
    m_panelTemplates.clear();
    m_timeSeriesTemplates.clear();
    int position = 0;
    for (const pugi::xml_node& child : rootElement.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::vector<NodeTemplate>& panels = position == 0 ? m_panelTemplates : m_timeSeriesTemplates;
        if (position == 0)
            m_runTemplate.Attributes = AttributesOf(child);
        for (const pugi::xml_node& panel : child.children())
            if (panel.type() == pugi::node_element)
                panels.push_back({AttributesOf(panel)});
        if (++position == 2)
            break;
    }
    m_hasTemplates = position > 0;
}

QTreeWidgetItem* frmTree::AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                  const QString& image)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, text);
    node->setData(0, RunTreeHelper::KeyRole, key);
    SetImage(node, image);
    return node;
}

void frmTree::SetImage(QTreeWidgetItem* node, const QString& imageKey)
{
    node->setData(0, RunTreeHelper::ImageRole, imageKey);
    node->setIcon(0, IconFor(imageKey));
}

void frmTree::ApplyNodeAttributes(QTreeWidgetItem* node, const QStringList& attributes)
{
    if (IsTrue(attributes, 5))
        m_tree->setCurrentItem(node);
    if (IsTrue(attributes, 6))
        node->setExpanded(true);
    if (IsTrue(attributes, 7)) {
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            QFont font = (*it)->font(0);
            font.setBold(false);
            (*it)->setFont(0, font);
        }
        QFont font = node->font(0);
        font.setBold(true);
        node->setFont(0, font);
    }
    // Selected and expanded images have no separate look here; the image key
    // of attribute 2 stays the node's icon.
    node->setData(0, RunTreeHelper::TagRole, attributes.value(8));
}

QString frmTree::Add(const QString& name, const QString& hashCode, long problemCategory)
{
    QTreeWidgetItem* root = RunTreeHelper::FindByKey(m_tree, QStringLiteral("ROOT"));
    if (!root || !m_hasTemplates)
        throw MrvnError(35601, "frmTree::Add", "Element not found: the run tree has no root");
    const QString runKey = hashCode + QStringLiteral(":") + m_runTemplate.Attributes.value(0);
    QTreeWidgetItem* runNode = AddNode(root, runKey, name, m_runTemplate.Attributes.value(2));
    ApplyNodeAttributes(runNode, m_runTemplate.Attributes);
    const auto& panels = problemCategory == categories::kTimeSeries ? m_timeSeriesTemplates : m_panelTemplates;
    for (const NodeTemplate& panel : panels) {
        QTreeWidgetItem* node = AddNode(runNode, runKey + QStringLiteral(":") + panel.Attributes.value(0),
                                        panel.Attributes.value(1), panel.Attributes.value(2));
        ApplyNodeAttributes(node, panel.Attributes);
    }
    return runKey;
}

QTreeWidgetItem* frmTree::AddActiveRunToTree(const std::shared_ptr<IRun>& run, long hwnd)
{
    const QString key = Add(run->Name(), QString::number(hwnd), run->ProblemCategory());
    SetRunIcon(run->HasModels() ? 0 : 1, key);
    return RunTreeHelper::FindByKey(m_tree, key);
}

void frmTree::SetRunIcon(int status, const QString& runKey)
{
    static const char* const icons[] = {"RESULTSON", "RESULTSOFF", "RUNNING"};
    if (status < 0 || status > 2)
        return;
    if (QTreeWidgetItem* node = RunTreeHelper::FindByKey(m_tree, runKey + QStringLiteral(":RUN")))
        SetImage(node, QLatin1String(icons[status]));
}

void frmTree::Remove(const QString& key) { delete RunTreeHelper::FindByKey(m_tree, key); }

void frmTree::RemoveRun(const QString& hashCode)
{
    TreeRun* entry = m_treeRuns.Find(hashCode);
    TreeRun* previous = entry ? m_treeRuns.GetPrevious(entry) : nullptr;
    const QString previousNode =
        previous ? (previous->LastSelectedNode().isEmpty() ? previous->RunNode() : previous->LastSelectedNode())
                 : QString();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (RunTreeHelper::Tag(*it) == hashCode) {
            delete *it;
            break;
        }
    m_treeRuns.Remove(hashCode);
    if (m_store)
        m_store->Remove(hashCode);
    if (!previousNode.isEmpty())
        if (QTreeWidgetItem* node = RunTreeHelper::FindByKey(m_tree, previousNode))
            m_tree->setCurrentItem(node);
    // With the last run gone, the status bar no longer speaks of it.
    if (m_treeRuns.Count() == 0)
        foundation::StateHelper::GetRunSummaryText(nullptr, 0);
}

void frmTree::DropFiles(const QStringList& files)
{
    long limit = 0;
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration())
        if (configuration->AppSettings().Contains(QStringLiteral("App.MaxDragDrop")))
            limit = configuration->AppSettings().Item(QStringLiteral("App.MaxDragDrop")).toLong();
    for (int i = 1; i <= files.size(); ++i) {
        const QString& file = files[i - 1];
        if (!file.endsWith(QLatin1String(".gep")))
            continue;
        if (IHub* hub = foundation::LibraryServices::Hub())
            SendEvent(hub->CreateArgs(hubevent::kOpenPath, QStringLiteral("tvTree_OLEDragDrop"), QStringLiteral("Path"),
                                      file));
        if (i >= limit)
            break;
    }
}

// --- opening ----------------------------------------------------------

long frmTree::LoadRun(const QString& path, const QString& caption)
{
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
    const auto cleanUp = [&] {
        progress->hide();
        delete progress;
        SetRedraw(true);
        m_loading = false;
    };
    try {
        std::shared_ptr<IRun> run = RunLoadHelper::LoadRunOffWindow(path, errorNumber, progress);
        if (!run) {
            if (errorNumber != core::errors::kCancelled)
                foundation::UserPromptLib::PromptInfo(RunLoadHelper::LoadFailureMessage(path, errorNumber));
            Log(kSourceLoad, QStringLiteral("Done"));
            cleanUp();
            return 0;
        }
        const QString workingCopy = run->Path();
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
        hub->SendEvent(this, *args);
        if (args->RetValueType() == QLatin1String("hwnd")) {
            const QString handle = args->RetValue().toString();
            run->SetHashCode(handle);
            if (!m_store)
                m_store = std::make_shared<core::RunTreeStore>();
            run = m_store->Add(run, handle);
            m_workingCopies[handle] = workingCopy;
            Log(kSourceLoad, QStringLiteral("New Run is Open. Draw the screen..."));
            QTreeWidgetItem* runNode = AddActiveRunToTree(run, handle.toLong());
            if (runNode)
                runNode->setData(0, RunTreeHelper::TagRole, handle);
            Log(kSourceLoad, QStringLiteral("Add to OpenRuns"));
            m_treeRuns.AddNew(run, RunTreeHelper::Key(SelectedNode()));
            result = handle.toLong();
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
            if (IRunParameters* parameters = run->Parameters())
                parameters->SetChanged(false);
            Log(kSourceLoad, QStringLiteral("SetParent"));
            if (QObject* base = GetBaseOfRun(run))
                automation::Call(base, QStringLiteral("SetMDIParent"), {QVariant::fromValue(m_mdiParent.data())});
            Log(kSourceLoad, QStringLiteral("OnChildReady"));
            SendEvent(hub->CreateArgs(hubevent::kChildReady, QStringLiteral("OnChildReady")));
            // The new window shows the view of the node the tree selected for
            // the run (its report when the run node is selected).
            if (RunTreeHelper::GetRunNode(SelectedNode()))
                RefreshView();
        } else {
            // No window took the run: it is not open anywhere, so it lets go of
            // its working copy now.
            DisposeRun(run);
        }
        Log(kSourceLoad, QStringLiteral("Done"));
    } catch (const std::exception& e) {
        cleanUp();
        Log(QStringLiteral("frmTree_LoadRun ERROR "), Describe(e));
        if (const auto* error = dynamic_cast<const MrvnError*>(&e); error && errorNumber == 0)
            errorNumber = error->Number();
        foundation::UserPromptLib::PromptInfo(RunLoadHelper::LoadFailureMessage(path, errorNumber));
        throw;
    }
    cleanUp();
    return result;
}

void frmTree::OnFileOpen(IEventArgs& args)
{
    if (args.ValueType() != QLatin1String("PATH"))
        return;
    foundation::Hourglass wait;
    const long handle = LoadRun(args.Value().toString(), QStringLiteral("Loading run. Please wait..."));
    args.SetRetValue(QVariant::fromValue(static_cast<long long>(handle)));
    if (handle <= 0)
        return;
    args.SetRetValueType(QStringLiteral("HWND"));
    // The recent-runs list keeps the run's problem category for the home
    // screen; the shell adds the entry's name and path after this reply.
    if (TreeRun* entry = m_treeRuns.Find(QString::number(handle)))
        if (std::shared_ptr<IRun> run = entry->RunObject(); run && SharedMruList())
            SharedMruList()->Add(run->Name(), run->OriginalPath(), QVariant::fromValue(run->ProblemCategory()));
}

// --- lookups ----------------------------------------------------------

QTreeWidgetItem* frmTree::SelectedNode() const { return m_tree->currentItem(); }

std::shared_ptr<IRun> frmTree::StoreItem(const QVariant& hashCode) const
{
    return m_store ? m_store->Item(hashCode.toString()) : nullptr;
}

std::shared_ptr<IRun> frmTree::GetActiveRun() const
{
    try {
        int count = 0;
        QTreeWidgetItem* last = nullptr;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            ++count;
            last = *it;
        }
        if (count <= 1 || !m_store)
            return nullptr;
        QTreeWidgetItem* node = SelectedNode() ? SelectedNode() : last;
        const QString key = RunTreeHelper::GetRunKey(RunTreeHelper::Key(node));
        return key.isEmpty() ? nullptr : m_store->Item(key);
    } catch (const std::exception&) {
        return nullptr;
    }
}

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
        const long handle = run->HashCode().toLong();
        const QVariantList forms = automation::Get(m_mdiParent, QStringLiteral("ChildForms")).toList();
        for (const QVariant& v : forms) {
            QObject* form = v.value<QObject*>();
            if (!form || !automation::HasProperty(form, QStringLiteral("hWnd")))
                continue;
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
    if (!runNode || position < 1 || position > runNode->childCount())
        return nullptr;
    return runNode->child(position - 1);
}

// --- hub --------------------------------------------------------------

void frmTree::SetHub(IHub* hub) { foundation::LibraryServices::SetHub(hub); }

void frmTree::Init(IMRUList* list) { SharedMruList() = list; }

void frmTree::Init(IConfiguration* configuration)
{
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
    if (IHub* hub = foundation::LibraryServices::Hub())
        hub->SendEvent(this, *args);
}

QString frmTree::ResourceText(const QString& key, const QString& fallback) const
{
    try {
        if (IResources* resources = foundation::LibraryServices::Resources())
            return resources->Text(key);
    } catch (const std::exception&) {
    }
    return fallback;
}

void frmTree::CallOnActiveBase(const char* member) { CallBase(GetBaseOfRun(GetActiveRun()), member); }

void frmTree::Handle(QObject* sender, IEventArgs& args)
{
    if (args.Sequence() == m_lastSequence)
        return;
    m_lastSequence = args.Sequence();
    std::shared_ptr<IRun> activeRun;
    try {
        activeRun = GetActiveRun();
        const long id = args.EventId();
        switch (id) {
        case cmd::kOpen:
            OnFileOpen(args);
            foundation::StateHelper::UpdateClipboardStates(GetActivePanel());
            break;
        case cmd::kClose:
            CloseRun(args, StoreItem(args.Value()), args.EventName() == QLatin1String("CloseRunFromCloseAll"));
            break;
        case cmd::kSave:
            if (args.EventName() == QLatin1String("SaveRunFromCloseAll")) {
                SaveRun(StoreItem(args.Value()));
            } else {
                if (!activeRun)
                    throw MrvnError(91, "frmTree", "Object variable not set: no run is open");
                if (activeRun->Converted()) {
                    if (foundation::UserPromptLib::PromptShow(ResourceText(QStringLiteral("CONVERTED_DOCUMENT_QUERY"),
                                                                           QStringLiteral("Save the converted run?")),
                                                              35)
                        == 6)
                        SaveActiveRun();
                } else {
                    SaveActiveRun();
                }
            }
            break;
        case cmd::kSaveAs: SaveActiveRunAs(args); break;
        case cmd::kPrint:
            if (auto* printable = dynamic_cast<IPrintable*>(GetActivePanel()); printable && printable->CanPrint()) {
                printable->PrintContents(args.Value().value<QPrinter*>());
                args.SetHandled(true);
            }
            break;
        case cmd::kCopy:
            if (auto* clipboard = dynamic_cast<IClipboard*>(GetActivePanel())) {
                clipboard->Copy();
                args.SetHandled(true);
            }
            break;
        case hubevent::kChangeRunIcon: {
            const QString value = args.Value().toString();
            const int status = value == QLatin1String("RESULTSON")    ? 0
                               : value == QLatin1String("RESULTSOFF") ? 1
                               : value == QLatin1String("RUNNING")    ? 2
                                                                      : -1;
            if (auto run = VariantToObject<IRun>(args.RefValue()); run && status >= 0)
                SetRunIcon(status, run->HashCode() + QStringLiteral(":RUNMAIN"));
            args.SetHandled(true);
            break;
        }
        case cmd::kRunIdentification: EditRunIdentification(); break;
        case cmd::kHelpTopics: ShowHelp(); break;
        case cmd::kCloseAll: {
            SetRedraw(false);
            CloseRunWithoutQuestion(args, StoreItem(args.Value()),
                                    args.EventName() == QLatin1String("CloseAllAndSave"));
            if (!m_store || m_store->Count() == 0)
                SetRedraw(true);
            break;
        }
        case cmd::kSaveAll:
            if (auto run = StoreItem(args.Value()); run && WriteRun(run))
                run->SetChanged(false);
            break;
        case cmd::kDeploySelectedModel: CallOnActiveBase("DeploySelectedModelToExcel"); break;
        case cmd::kDeploySelectedEnsemble: CallOnActiveBase("DeploySelectedEnsembleToExcel"); break;
        case cmd::kShowHistory:
        case cmd::kRestoreHistory: ProcessHistoryCommand(id); break;
        case cmd::kPartitionDataSets: CallOnActiveBase("ShowDataSetPartition"); break;
        case cmd::kMapCategories: CallOnActiveBase("ShowCategoryMapping"); break;
        case cmd::kMapMissingValues: CallOnActiveBase("ShowMissingMapping"); break;
        case cmd::kMergeClasses: CallOnActiveBase("ShowClassMerging"); break;
        case cmd::kNormalize: CallOnActiveBase("ShowNormalization"); break;
        case cmd::kChangeDataSet: CallOnActiveBase("ChangeDataSet"); break;
        case cmd::kDeleteValidationSet: CallOnActiveBase("DeleteValidationSet"); break;
        case cmd::kDeleteRecords: {
            // The records belong to the run whose panel asked, which need not
            // be the active window's run.
            QObject* base = nullptr;
            for (QObject* o = sender; o && !base; o = o->parent()) {
                if (o->metaObject()->indexOfMethod("DeleteRecordIds(QList<long>)") >= 0)
                    base = o;
            }
            CallBase(base ? base : GetBaseOfRun(activeRun), "DeleteRecords");
            break;
        }
        case cmd::kClearHistory: ClearHistory(activeRun); break;
        case cmd::kChangeSeedModel:
        case cmd::kChangeSeedModelWithConstants: ChangeSeed(); break;
        case cmd::kAddNeutralGene:
        case cmd::kAddNeutralGenesToModel: AddNeutralGene(); break;
        case hubevent::kChangeRunView: // and the other named requests of -1: for the documents
            break;
        case hubevent::kQueryPrintStatus:
            if (auto* printable = dynamic_cast<IPrintable*>(GetActivePanel())) {
                args.SetRetValueType(QStringLiteral("BM_QUERY_PRINT_STATUS"));
                args.SetRetValue(printable->CanPrint());
                args.SetHandled(true);
            }
            break;
        case hubevent::kQueryPrintCaption:
            if (auto* printable = dynamic_cast<IPrintable*>(GetActivePanel())) {
                args.SetRetValueType(QStringLiteral("BM_QUERY_PRINT_CAPTION"));
                args.SetRetValue(printable->PrintCaption());
                args.SetHandled(true);
            }
            break;
        case hubevent::kChildActivated: SelectRunOfWindow(args.Value().toLongLong()); break;
        case hubevent::kFileNewCancelled:
            foundation::StateHelper::UpdateRunStates(activeRun.get());
            foundation::StateHelper::GetRunSummaryText(activeRun.get(), 1);
            break;
        case hubevent::kQueryCopyStatus:
            if (IPanel* panel = GetActivePanel()) {
                auto* clipboard = dynamic_cast<IClipboard*>(panel);
                args.SetRetValueType(QStringLiteral("BM_QUERY_COPY_STATUS"));
                args.SetRetValue(
                    QVariant::fromValue(static_cast<long long>(clipboard && clipboard->Supports(1) ? 1 : 0)));
                args.SetHandled(true);
            }
            break;
        case hubevent::kQueryAnyRunBusy:
            args.SetRetValue(IsAnyRunBusy());
            args.SetHandled(true);
            break;
        case hubevent::kQueryCheckboxGroupStatus: SendEventToAllPanels(args); break;
        case hubevent::kLockStatusChanged: m_tree->setEnabled(!args.Value().toBool()); break;
        case hubevent::kLockAll:
            // The tree alone: the run document keeps its panels, which lock
            // what they must themselves (the Run panel keeps STOP).
            SetRedraw(false);
            m_tree->setEnabled(false);
            m_locked = true;
            break;
        case hubevent::kUnlock:
            SetRedraw(true);
            m_tree->setEnabled(true);
            m_locked = false;
            break;
        case hubevent::kSaveSession: SaveSession(); break;
        case hubevent::kSetRunNodeBold: SelectRunPanelNode(); break;
        case hubevent::kRepeatNodeClick: RefreshView(); break;
        default:
            if (!m_locked)
                DispatchDefault(args, activeRun);
            else if (args.EventId() == cmd::kStop)
                SendPanelEvent(cmd::kStop); // the one command a running evolution takes
            break;
        }
    } catch (const std::exception& e) {
        Log(QStringLiteral("IEventSink_Handle"), Describe(e));
    }
}

void frmTree::DispatchDefault(IEventArgs& args, const std::shared_ptr<IRun>& activeRun)
{
    using foundation::RunHelper;
    ChangeRunView(args);
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    const long id = args.EventId();
    if (RunHelper::IsHistoryCommand(id) || RunHelper::IsRunPanelCommand(id) || RunHelper::IsSettingsCommand(id)) {
        const bool hadModels = run->HasModels();
        SendPanelEvent(id);
        if (hadModels && !run->HasModels() && IsModelPanel(GetActivePanel()))
            CallBase(GetBaseOfRun(run), "GotoRunPanel");
    } else if (activeRun) {
        if (TreeRun* entry = m_treeRuns.Find(activeRun->HashCode()))
            entry->SetLastSelectedNode(RunTreeHelper::Key(SelectedNode()));
    }
}

// --- clicks and selection ---------------------------------------------

void frmTree::tvTree_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    SetBoldNode(node);
    IHub* hub = foundation::LibraryServices::Hub();
    if (!RunTreeHelper::Tag(node).isEmpty()) {
        std::shared_ptr<IRun> run = GetActiveRun();
        if (!run)
            return;
        if (TreeRun* entry = m_treeRuns.Find(run->HashCode()))
            entry->SetLastSelectedNode(RunTreeHelper::Key(node));
        if (hub)
            SendEvent(hub->CreateArgs(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("HWND"),
                                      run->HashCode()));
        foundation::StateHelper::UpdateRunKindStates(this, run.get());
        foundation::StateHelper::GetRunSummaryText(run.get(), 1);
        if (hub) {
            auto view =
                hub->CreateArgs(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"),
                                QStringLiteral("View_Name"), RunTreeHelper::Tag(node), ObjectToVariant<IRun>(run));
            hub->SendEvent(this, *view);
            if (view->RetValue().toString() == QLatin1String("RUN_FAILED"))
                ShowRunPanelNode(node);
        }
    } else {
        if (hub)
            SendEvent(hub->CreateArgs(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                                      QStringLiteral("Home")));
        foundation::StateHelper::GetRunSummaryText(nullptr, 0);
    }
    foundation::StateHelper::UpdateClipboardStates(GetActivePanel());
}

void frmTree::SetBoldNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    QTreeWidgetItem* bold = node;
    if (RunTreeHelper::Key(node) != QLatin1String("ROOT") && !RunTreeHelper::IsRunMainNode(node) && node->parent())
        bold = node->parent();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QFont font = (*it)->font(0);
        font.setBold(*it == bold);
        (*it)->setFont(0, font);
    }
}

void frmTree::ShowRunPanelNode(QTreeWidgetItem* node)
{
    try {
        if (QTreeWidgetItem* runPanel = PanelNode(RunTreeHelper::GetRunNode(node), 4)) {
            m_tree->setCurrentItem(runPanel);
            tvTree_NodeClick(runPanel);
        }
    } catch (const std::exception& e) {
        Log(QStringLiteral("frmTree::ShowRunPanelNode"), Describe(e));
    }
}

void frmTree::SelectRunPanelNode()
{
    if (QTreeWidgetItem* runPanel = PanelNode(RunTreeHelper::GetRunNode(SelectedNode()), 4))
        m_tree->setCurrentItem(runPanel);
}

void frmTree::RefreshView()
{
    if (QTreeWidgetItem* node = SelectedNode())
        tvTree_NodeClick(node);
}

void frmTree::SelectRunOfWindow(long runNumber)
{
    QTreeWidgetItem* previous = SelectedNode();
    try {
        QTreeWidgetItem* node = nullptr;
        if (TreeRun* entry = m_treeRuns.Find(QString::number(runNumber)))
            node = RunTreeHelper::FindByKey(m_tree, entry->LastSelectedNode());
        else
            node = m_tree->topLevelItem(0);
        if (node) {
            m_tree->setCurrentItem(node);
            SetBoldNode(node);
        }
    } catch (const std::exception&) {
        m_tree->setCurrentItem(previous);
    }
}

void frmTree::ClearHistory(const std::shared_ptr<IRun>& run)
{
    QObject* base = GetBaseOfRun(run);
    if (!base)
        throw MrvnError(91, "frmTree::ClearHistory", "Object variable not set: no run window");
    IPanel* active = dynamic_cast<IPanel*>(automation::Call(base, QStringLiteral("GetActivePanel")).value<QObject*>());
    const QString feature = active ? active->FeatureName() : QString();
    static const QStringList toRun = {QStringLiteral("Run"),     QStringLiteral("History"),
                                      QStringLiteral("Results"), QStringLiteral("Model"),
                                      QStringLiteral("Scoring"), QStringLiteral("Predictions")};
    const bool gotoRun = toRun.contains(feature);
    automation::Call(base, QStringLiteral("ClearHistory"), {gotoRun});
    if (feature == QLatin1String("Data") && active) {
        QString empty;
        active->Restore(run->Parameters(), run, empty);
    }
}

void frmTree::ProcessHistoryCommand(long id)
{
    std::shared_ptr<IRun> run = GetActiveRun();
    IPanel* history = GetBasePanel(run, "GetHistoryPanel");
    if (!history)
        return;
    CallBase(GetBaseOfRun(run), "ShowHistoryPanel");
    QString empty;
    history->Restore(run->Parameters(), run, empty);
    history->ProcessCommand(PanelSender(this), id, empty);
}

void frmTree::SendPanelEvent(long id)
{
    std::shared_ptr<IRun> run = GetActiveRun();
    if (IHub* hub = foundation::LibraryServices::Hub(); hub && run)
        SendEvent(hub->CreateArgs(id, QStringLiteral("IPanelEvent"), QStringLiteral("String"), run->HashCode()));
}

void frmTree::SendEventToAllPanels(IEventArgs& args)
{
    try {
        if (auto* base = dynamic_cast<IBaseDocument*>(GetActiveBase()))
            base->SendEventToAllPanels(args);
    } catch (const std::exception& e) {
        Log(QStringLiteral("frmTree::SendEventToAllPanels"), Describe(e));
    }
}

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
    QString type = object->property("TypeName").toString();
    if (type.isEmpty())
        type = QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
    return type == QLatin1String("ctlCode") || type == QLatin1String("ctlResults")
           || type == QLatin1String("ctlHistory") || type == QLatin1String("ctlScoring");
}

bool frmTree::ProcessRunKindCommand(long id, IEventArgs& args)
{
    // Problem-category, class-representation and logistic-regression
    // commands of the active run (frmTreeRunKind.cpp), under the wait
    // pointer and with the tree off, so that no other run is chosen while
    // they work. True when the id was one of them.
    const bool analysisView = id >= cmd::kQuantileTable && id <= cmd::kLogisticStatistics;
    switch (id) {
    case hubevent::kBeforeConversion:
    case cmd::kConvertToLogisticRegression:
    case cmd::kConvertToClassification:
    case cmd::kClassRepresentation:
    case cmd::kLogisticAnalysis: break;
    default:
        if (!analysisView)
            return false;
        break;
    }
    foundation::Hourglass wait;
    m_tree->setEnabled(false);
    struct Enable {
        QTreeWidget* Tree;
        ~Enable() { Tree->setEnabled(true); }
    } enable{m_tree};
    const bool withPath = args.ValueType() == QLatin1String("NEWPATH");
    switch (id) {
    case hubevent::kBeforeConversion:
        args.SetRetValue(ConfirmProblemCategoryChange(args.Value().toLongLong()));
        args.SetHandled(true);
        break;
    case cmd::kConvertToLogisticRegression:
        if (withPath) {
            ConvertToLogisticRegression(id, args);
            RefreshView();
        }
        break;
    case cmd::kConvertToClassification:
        if (withPath) {
            ConvertToClassification(id, args);
            RefreshView();
        }
        break;
    case cmd::kClassRepresentation:
        ChangeClassRepresentation();
        RefreshView();
        break;
    case cmd::kLogisticAnalysis: ShowLogisticRegressionAnalysis(-1); break;
    default: ShowLogisticRegressionAnalysis(id); break;
    }
    return true;
}

// --- views, help and sessions -----------------------------------------

bool frmTree::ChangeRunView(IEventArgs& args)
{
    using foundation::RunHelper;
    const long id = args.EventId();
    std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return false;
    QTreeWidgetItem* runNode = RunTreeHelper::GetRunNode(SelectedNode());
    QString view;
    int child = -1; // 0: the run node itself
    const QString number = QString::number(id);
    switch (id) {
    case cmd::kChangeTrainingData:
        view = QStringLiteral("Data:1@CHANGE");
        child = 1;
        break;
    case cmd::kChangeTestingData:
        view = QStringLiteral("Data:2@CHANGE");
        child = 1;
        break;
    case cmd::kTrainingData:
        view = QStringLiteral("Data:1");
        child = 1;
        break;
    case cmd::kTestingData:
    case cmd::kValidationData:
        view = QStringLiteral("Data:2");
        child = 1;
        break;
    case cmd::kCurrentDataSet:
        view = QStringLiteral("Data:Current");
        child = 1;
        break;
    case cmd::kGeneralSettings:
        view = QStringLiteral("Settings:0");
        child = 2;
        break;
    case cmd::kFitnessFunction:
        view = QStringLiteral("Settings:1");
        child = 2;
        break;
    case cmd::kGeneticOperators:
        view = QStringLiteral("Settings:2");
        child = 2;
        break;
    case cmd::kNumericalConstants:
        view = QStringLiteral("Settings:3");
        child = 2;
        break;
    case cmd::kTimeSeriesSettings:
    case cmd::kLinkingFunction:
        view = QStringLiteral("Settings:11");
        child = 2;
        break;
    case cmd::kBuiltInFunctions:
        view = QStringLiteral("Functions:0");
        child = 3;
        break;
    case cmd::kUserFunctions:
        view = QStringLiteral("Functions:1");
        child = 3;
        break;
    case cmd::kNewDynamicFunction:
    case cmd::kNewStaticFunction:
    case cmd::kImportFunctionSet:
    case cmd::kImportUDFs:
        view = QStringLiteral("Functions:") + number;
        child = 3;
        break;
    case cmd::kHistory:
        view = QStringLiteral("History");
        child = 5;
        break;
    case cmd::kTrainingResults:
    case cmd::kTestingResults:
    case cmd::kCurveFitting:
    case cmd::kResultsStatistics:
        view = (run->ProblemCategory() == categories::kTimeSeries ? QStringLiteral("Predictions:")
                                                                  : QStringLiteral("Results:"))
               + number;
        child = 6;
        break;
    case cmd::kModelTrees:
        view = QStringLiteral("Model:0");
        child = 7;
        break;
    case cmd::kModelKarvaGenes:
        view = QStringLiteral("Model:1");
        child = 7;
        break;
    case cmd::kModel:
        view = QStringLiteral("Model");
        child = 7;
        break;
    case cmd::kScoring:
        view = QStringLiteral("Scoring");
        child = 8;
        break;
    case cmd::kScoreDataSet:
        view = QStringLiteral("Scoring:0");
        child = 8;
        break;
    case cmd::kScoreDatabase:
        view = QStringLiteral("Scoring:1");
        child = 8;
        break;
    case cmd::kRunReport:
        view = QStringLiteral("RunReport");
        child = 0;
        break;
    case cmd::kRefreshReport: {
        IPanel* active = GetActivePanel();
        if (active && active->FeatureName() == QLatin1String("RunReport")) {
            view = QStringLiteral("RunReport");
            child = 0;
        }
        break;
    }
    default:
        if (cmd::IsCodeLanguageCommand(id)) {
            view = QStringLiteral("Model:") + args.EventName();
            child = 7;
        }
        break;
    }
    const bool inTable = child >= 0 || id == cmd::kRefreshReport;
    bool handled = inTable;
    if (!inTable)
        handled = !ProcessRunKindCommand(id, args);
    if (child == 0 && runNode)
        m_tree->setCurrentItem(runNode);
    else if (QTreeWidgetItem* node = PanelNode(runNode, child))
        m_tree->setCurrentItem(node);

    if (RunHelper::IsRunPanelCommand(id)) {
        view = QStringLiteral("Run");
        if (QTreeWidgetItem* node = PanelNode(runNode, 4))
            m_tree->setCurrentItem(node);
        args.SetHandled(true);
        if (RunHelper::IsRunViewCommand(id))
            return true;
    } else {
        args.SetHandled(handled);
    }
    if (view.isEmpty())
        return false;
    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub)
        return false;
    auto event = hub->CreateArgs(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"),
                                 QStringLiteral("View_Name"), view, ObjectToVariant<IRun>(run));
    hub->SendEvent(this, *event);
    if (event->RetValue().toString() == QLatin1String("RUN_FAILED"))
        ShowRunPanelNode(SelectedNode());
    return true;
}

QString frmTree::HelpLink() const
{
    QString address;
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration())
        if (configuration->AppSettings().Contains(QStringLiteral("App.Help")))
            address = configuration->AppSettings().Item(QStringLiteral("App.Help"));
    return address + HelpContext();
}

QString frmTree::HelpContext() const
{
    QString query;
    if (!m_store) {
        query = QStringLiteral("location=main");
    } else if (m_store->Count() > 0) {
        try {
            std::shared_ptr<IRun> run = GetActiveRun();
            IPanel* panel = GetActivePanel();
            auto* help = dynamic_cast<IContextHelp*>(panel);
            auto training = run ? run->GetDataset(1) : nullptr;
            if (!run || !panel || !help || !training)
                throw MrvnError(91, "frmTree::ShowHelp", "Object variable not set");
            query = QStringLiteral("location=") + panel->FeatureName() + QStringLiteral("&rcat=")
                    + QString::number(run->ProblemCategory()) + QStringLiteral("&rvar=")
                    + QString::number(training->TerminalCount()) + QStringLiteral("&rtr=")
                    + QString::number(training->Rows());
            if (run->HasTestingSet())
                if (auto testing = run->GetDataset(2))
                    query += QStringLiteral("&rts=") + QString::number(testing->Rows());
            query += QStringLiteral("&") + help->Context();
        } catch (const std::exception&) {
            query = QStringLiteral("location=main");
        }
    }
    return query;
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
    if (!m_store || m_store->Count() == 0)
        return;
    QStringList paths;
    for (long i = 1; i <= m_store->Count(); ++i)
        paths << m_store->ItemAt(i)->OriginalPath();
    QString text = paths.join(QLatin1Char('\t'));
    while (text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last"), text);
}

// --- closing and saving -----------------------------------------------

void frmTree::DisposeRun(const std::shared_ptr<IRun>& run)
{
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
    m_workingCopies.erase(it);
    if (own != workingPath)
        Log(QStringLiteral("frmTree::CloseRun"),
            QStringLiteral("The run was saved to ") + workingPath + QStringLiteral("; that file is kept."));
    if (QFile::exists(own))
        QFile::remove(own);
}

void frmTree::CloseRun(IEventArgs& args, const std::shared_ptr<IRun>& run, bool fromCloseAll)
{
    foundation::Hourglass wait;
    if (args.Value().toLongLong() < 1 || !run)
        return;
    namespace prompt = foundation::UserPromptLib;
    long decision = prompt::AnswerNo;
    if (run->Changed()) {
        QString question;
        const QString name = run->Name().isEmpty() ? QStringLiteral("the run") : run->Name();
        try {
            IResources* resources = foundation::LibraryServices::Resources();
            question = resources ? resources->Format(QStringLiteral("CLOSE_DOCUMENT_QUERY"), {name})
                                 : QStringLiteral("Do you want to save the changes to ") + name + QStringLiteral("?");
        } catch (const std::exception&) {
            question = QStringLiteral("Do you want to save the changes to ") + name + QStringLiteral("?");
        }
        if (!fromCloseAll)
            decision = prompt::PromptShow(question, prompt::YesNoCancel + prompt::Question);
    }
    if (decision == prompt::AnswerCancel) {
        args.SetRetValue(QStringLiteral("CANCELLED"));
        return;
    }
    if (run->Converted() && decision == prompt::AnswerYes)
        decision = prompt::PromptShow(
            ResourceText(QStringLiteral("CONVERTED_DOCUMENT_QUERY"), QStringLiteral("Save the converted run?")),
            prompt::YesNo + prompt::Question);
    const QString workingPath = run->Path();
    const QString hashCode = run->HashCode();

    QTreeWidgetItem* neighbour = nullptr;
    if (SelectedNode()) {
        if (QTreeWidgetItem* node = RunTreeHelper::FindRunNode(m_tree, args.Value().toLongLong())) {
            QTreeWidgetItem* parent = node->parent();
            const int index = parent ? parent->indexOfChild(node) : -1;
            if (parent && index > 0)
                neighbour = parent->child(index - 1);
            else if (parent && index + 1 < parent->childCount())
                neighbour = parent->child(index + 1);
        }
    }
    const QString neighbourKey = RunTreeHelper::Key(neighbour);

    if (decision == prompt::AnswerYes) {
        // A run whose save failed stays open: its window and working copy are
        // all the user has of the changes. The save error already said why.
        if (!SaveRun(run)) {
            args.SetRetValue(QStringLiteral("CANCELLED"));
            return;
        }
    }
    args.SetRetValue(QStringLiteral("DOCUMENT_CLOSED"));
    DisposeRun(run);
    RemoveRun(hashCode);
    if (decision == prompt::AnswerYes)
        QCoreApplication::processEvents();
    DeleteWorkingCopy(hashCode, workingPath);
    args.SetHandled(true);

    if (!neighbourKey.isEmpty()) {
        try {
            if (std::shared_ptr<IRun> active = GetActiveRun()) {
                SetBoldNode(RunTreeHelper::FindByKey(m_tree, neighbourKey));
                foundation::StateHelper::UpdateRunKindStates(this, active.get());
                foundation::StateHelper::UpdateRunStates(active.get());
                foundation::StateHelper::UpdateRunKindStates(this, active.get());
                foundation::StateHelper::GetRunSummaryText(active.get(), 1);
            }
        } catch (const std::exception& e) {
            Log(QStringLiteral("frmTree::CloseRun"), Describe(e));
        }
    }
}

void frmTree::CloseRunWithoutQuestion(IEventArgs& args, const std::shared_ptr<IRun>& run, bool saveFirst)
{
    foundation::Hourglass wait;
    if (args.Value().toLongLong() <= 0 || !run)
        return;
    const QString workingPath = run->Path();
    const QString hashCode = run->HashCode();
    if (saveFirst && !SaveRun(run)) {
        args.SetRetValue(QStringLiteral("CANCELLED"));
        return;
    }
    args.SetRetValue(QStringLiteral("DOCUMENT_CLOSED"));
    DisposeRun(run);
    RemoveRun(hashCode);
    if (saveFirst)
        QCoreApplication::processEvents();
    DeleteWorkingCopy(hashCode, workingPath);
    args.SetHandled(true);
}

bool frmTree::WriteRun(const std::shared_ptr<IRun>& run)
{
    try {
        // The write and the copy run off the window's thread: at a million
        // records the copy alone takes a second.
        if (!foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(run.get()), run->Path(),
                                                       foundation::InterfaceHelpers::SaveBeforeChange))
            throw MrvnError(2600, "frmTree::WriteRun", "The run could not be written to its working file.");
        run->AfterSave();
        RunLoadHelper::CopyOffWindow(*run, run->OriginalPath());
    } catch (const std::exception& e) {
        const QString description = dynamic_cast<const MrvnError*>(&e)
                                        ? QString::fromStdString(static_cast<const MrvnError&>(e).Description())
                                        : QString::fromUtf8(e.what());
        foundation::UserPromptLib::PromptInfo(
            ResourceText(QStringLiteral("SAVE_ERROR"), QStringLiteral("The run could not be saved."))
            + QStringLiteral("\n\n") + description);
        run->SetChanged(true);
        return false;
    }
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
    run->SetOriginalPath(args.Value().toString());
    if (WriteRun(run)) {
        run->SetConverted(false);
        run->SetChanged(false);
    } else {
        run->SetChanged(true);
    }
    if (m_mdiParent) {
        if (auto* active = automation::Get(m_mdiParent, QStringLiteral("ActiveForm")).value<QObject*>())
            if (auto* window = qobject_cast<QWidget*>(active)) {
                // "[*]": the tab marks unsaved changes of the run.
                window->setWindowTitle(run->Name() + QStringLiteral("[*]"));
                if (window->parentWidget())
                    window->parentWidget()->setWindowTitle(run->Name() + QStringLiteral("[*]"));
            }
    }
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
    auto* persist = dynamic_cast<IRunPersist*>(run.get());
    if (!persist)
        return false;
    const QString target = path.toString();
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
