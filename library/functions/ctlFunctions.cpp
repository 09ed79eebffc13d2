/*
 * Builds the two-tab panel and carries the traffic between its widgets and the presenter. Clicks
 * and tab changes go to m_presenter, and Render then copies the presenter's tab and check marks
 * back into the widgets; the rows are shown by the two ctlFunctionList faces. In the other
 * direction the presenter calls back for prompts, the script editor, the import dialog and events
 * for the host. Init or Restore hands over the run. The class registers itself by name at
 * start-up, so it can be created without its type being known.
 */
#include "library/functions/ctlFunctions.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/functions/IScriptEditor.h"
#include "library/functions/ctlFunctionList.h"
#include "platform/automation/ClassRegistry.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QStyle>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace functions {
namespace {

constexpr long kCopyOperation = 1;

// The pattern is asked for at each import and not kept here. Without a configuration service the
// result is a null string.
QString ImportFilter()
{
    IConfiguration* configuration = foundation::LibraryServices::Configuration();
    return configuration ? configuration->AppSettings().Value(QStringLiteral("FileOpen.Pattern")) : QString();
}

} // namespace

// Both lists take references into m_presenter, which is declared before them and so already built.
// The lists and check boxes start without a parent; the page layouts adopt them, so they all end
// up below m_tabs.
ctlFunctions::ctlFunctions(QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
    , m_mathFuncs(new ctlFunctionList(m_presenter.MathFuncs()))
    , m_udfFuncs(new ctlFunctionList(m_presenter.UdfFuncs()))
    , m_useMath(new QCheckBox(QStringLiteral("Use Math Functions")))
    , m_useUdfs(new QCheckBox(QStringLiteral("Use UDFs")))
{
    setObjectName(QStringLiteral("ctlFunctions"));
    m_tabs->setObjectName(QStringLiteral("tcFunctionSetType"));
    m_mathFuncs->setObjectName(QStringLiteral("ctlMathFuncs"));
    m_udfFuncs->setObjectName(QStringLiteral("ctlUdfFuncs"));
    m_useMath->setObjectName(QStringLiteral("chkUseMathFunctions"));
    m_useUdfs->setObjectName(QStringLiteral("chkUseUdfFunctions"));

    auto* mathPage = new QWidget;
    mathPage->setObjectName(QStringLiteral("picMathFunctions"));
    auto* mathLayout = new QVBoxLayout(mathPage);
    mathLayout->addWidget(m_useMath);
    mathLayout->addWidget(m_mathFuncs, 1);
    // The switch of the math functions stays on and out of sight.
    m_useMath->setVisible(false);
    m_useMath->setChecked(true);

    auto* udfPage = new QWidget;
    udfPage->setObjectName(QStringLiteral("picUDFs"));
    auto* udfLayout = new QVBoxLayout(udfPage);
    udfLayout->addWidget(m_useUdfs);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    udfLayout->addWidget(line);
    udfLayout->addWidget(m_udfFuncs, 1);

    // A page lower or narrower than its list's buttons and a few rows
    // scrolls, rather than draw the buttons over each other.
    const auto scrolled = [](QWidget* page) {
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("scr") + page->objectName());
        area->setFrameShape(QFrame::NoFrame);
        // Lets the page grow with the tab; scroll bars appear only once the area is smaller than
        // the page's minimum size.
        area->setWidgetResizable(true);
        area->setWidget(page);
        return area;
    };
    // The order of the tabs matters: Render casts the presenter's SelectedTab to an index and
    // TabSwitched receives one, with 0 for "Functions" and 1 for "Static UDFs".
    m_tabs->addTab(scrolled(mathPage), QStringLiteral("Functions"));
    m_tabs->addTab(scrolled(udfPage), QStringLiteral("Static UDFs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tabs);

    // Connected after addTab, because adding the first tab already emits currentChanged. Render's
    // setCurrentIndex emits it too, and the m_rendering check keeps that from reaching the
    // presenter as a user's switch.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_rendering)
            return;
        m_presenter.TabSwitched(index);
    });
    // The clicked signal, unlike toggled, is not emitted by setChecked, so Render can set the box
    // without starting another round. If the presenter kept its old value, Render puts the box
    // back to it.
    connect(m_useMath, &QCheckBox::clicked, this, [this](bool checked) {
        m_presenter.ClickUseMathFunctions(checked);
        Render();
    });
    connect(m_useUdfs, &QCheckBox::clicked, this, [this](bool checked) {
        m_presenter.ClickUseUdfs(checked);
        Render();
    });

    m_presenter.SetView(this);
    Render();
}

ctlFunctions::~ctlFunctions()
{
    // The faces of the lists go before the lists they show.
    m_presenter.SetView(nullptr);
    m_presenter.MathFuncs().SetView(nullptr);
    m_presenter.UdfFuncs().SetView(nullptr);
    // Left to the QWidget base destructor, the tabs would outlive m_presenter and the lists in it.
    // Deleting them here takes the pages and both faces along while the lists still exist, and
    // also removes m_tabs from this widget's children, so it is not deleted twice.
    delete m_tabs;
}

// Runs the editor modally and returns true only if the user saved; item is assigned only then. A
// missing class and one of the wrong type both end in the same message and false.
bool ctlFunctions::EditScript(long mode, FunctionItem& item, bool isNew)
{
    auto& registry = automation::ClassRegistry::Instance();
    const QString className = QLatin1String(kScriptEditorClass);
    if (!registry.Contains(className)) {
        Inform(QStringLiteral("The script editor is not available."));
        return false;
    }
    QObject* created = registry.Create(className, this);
    auto* dialog = qobject_cast<QDialog*>(created);
    // IScriptEditor is reached with dynamic_cast, as the object is known only as a QObject. Both
    // casts must succeed; otherwise the object is deleted here, since no owner holds it yet.
    auto* editor = dynamic_cast<IScriptEditor*>(created);
    if (!dialog || !editor) {
        delete created;
        Inform(QStringLiteral("The script editor is not available."));
        return false;
    }
    // Ends the dialog on every way out; without it each edited script would leave a hidden child
    // on the panel until the panel goes.
    std::unique_ptr<QDialog> owner(dialog);
    // setParent with flags replaces the window flags, so the old ones are passed along, with
    // Qt::Dialog keeping it a window of its own rather than a widget inside the panel.
    dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowIcon(style()->standardIcon(mode == IScriptEditor::DynamicUdf ? QStyle::SP_FileDialogDetailedView
                                                                                  : QStyle::SP_FileDialogListView));
    editor->Init(mode, m_presenter.Run(), item, isNew);
    dialog->exec();
    if (!editor->SavePressed())
        return false;
    item = editor->FunctionItm();
    return true;
}

void ctlFunctions::CopyStatusChanged()
{
    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub)
        return;
    auto args = hub->CreateArgs(hubevent::kCopyStatusChanged, QStringLiteral("CopyStatusChanged"));
    hub->SendEvent(this, *args);
}

// A prompt that throws is logged and counts as "no", so the command behind the question does not
// go ahead.
bool ctlFunctions::AskYesNo(const QString& text)
{
    // A question or a message is about the tab the command works on: show it first.
    Render();
    try {
        return foundation::UserPromptLib::PromptShow(text, foundation::UserPromptLib::YesNo
                                                               | foundation::UserPromptLib::Question)
               == foundation::UserPromptLib::AnswerYes;
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlFunctions_Prompt"), QString::fromUtf8(e.what()));
        return false;
    }
}

void ctlFunctions::Inform(const QString& text)
{
    Render();
    try {
        foundation::UserPromptLib::PromptInfo(text);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlFunctions_Prompt"), QString::fromUtf8(e.what()));
    }
}

// Cancelling the file dialog gives a null string, which goes back to the presenter as it is.
QString ctlFunctions::ChooseImportFile(const QString& title)
{
    Render();
    return QFileDialog::getOpenFileName(this, title, QString(), ImportFilter());
}

bool ctlFunctions::HistoryProtection() { return foundation::RegistryLib::IsMenuChecked(); }

void ctlFunctions::Render()
{
    m_rendering = true;
    const int tab = static_cast<int>(m_presenter.SelectedTab());
    if (m_tabs->currentIndex() != tab)
        m_tabs->setCurrentIndex(tab);
    m_useMath->setChecked(m_presenter.UseMathFunctions());
    m_useUdfs->setChecked(m_presenter.UseUdfs());
    m_rendering = false;
}

// Without a host above this widget the event is dropped and the arguments stay unchanged.
void ctlFunctions::Raise(int event, QVariantList& arguments)
{
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

// A std::exception from the presenter is logged and goes no further, and Render still runs, so the
// widgets match whatever state the presenter reached.
void ctlFunctions::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    foundation::Hourglass wait;
    try {
        m_presenter.Restore(run, status);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlFunctions_Restore"), QString::fromUtf8(e.what()));
    }
    Render();
}

// Reacts only to the activation of the run's window and brings the shared run states and summary
// up to date; hideEvent calls the summary again with no run.
void ctlFunctions::ProcessCommand(PanelSender, long id, QString&)
{
    if (id != hubevent::kChildActivated)
        return;
    IRun* run = m_presenter.Run().get();
    foundation::StateHelper::UpdateRunStates(run);
    foundation::StateHelper::GetRunSummaryText(run, 1);
    foundation::StateHelper::UpdateRunKindStates(this, run);
}

// Expects the run first and a number second; further arguments are ignored. With fewer than two it
// throws before anything changes. The number is read through text: "3" gives 3, and text that is
// no number gives 0.
bool ctlFunctions::Init(QVariantList& arguments)
{
    if (arguments.size() < 2)
        throw MrvnError(9, "ctlFunctions", "Subscript out of range");
    foundation::Hourglass wait;
    auto run = VariantToObject<IRun>(arguments.value(0));
    m_presenter.InitPanel(run, arguments.value(1).toString().toLong());
    Render();
    return true;
}

void ctlFunctions::Copy() { foundation::ClipBoardHelpers::SetClipboardText(m_presenter.CopyText()); }

bool ctlFunctions::Supports(long operation) { return operation == kCopyOperation && m_presenter.SupportsCopy(); }

void ctlFunctions::Dispose(bool) { m_presenter.Dispose(); }

void ctlFunctions::HistoryChanged() { m_presenter.HistoryChanged(); }

void ctlFunctions::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    foundation::StateHelper::GetRunSummaryText(nullptr, 0);
}

namespace {
// The constant exists for its initialiser, which registers the class during static initialisation.
// A parent that is null or no widget makes the cast null, and the panel is then created without a
// parent.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlFunctions"),
        [](QObject* parent) -> QObject* { return new ctlFunctions(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace functions
