/*
 * Joins the two function lists, the functions with their DDFs and the static UDFs, to the run that
 * stores them. InitPanel or Restore takes a run and fills both lists from its function set. The
 * lists then raise their events here: the Before handlers answer whether a change may go ahead,
 * asking the user when models would be lost, and the others end in SaveFunctionSet, which writes
 * the lists back to the run. Imports and defaults use the same lists. A suspend count silences
 * most handlers while the code itself changes a list.
 */
#include "library/functions/FunctionsPresenter.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/ParamsSharedLib.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/StringHelpers.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/FunctionSet.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/RunFileReader.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameterType.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/shellbase/ScopeGuard.h"
#include "platform/wizard/TemplateFile.h"

#include <QFileInfo>

namespace functions {
namespace {

namespace k = runfile::keys;

// Largest arity of an imported DDF when the current set has no DDFs.
constexpr long kAnyArity = 100;
constexpr const char* kCrLf = "\r\n";

// Builds a message from separate lines, so a break in the box falls exactly where one list element
// ends and the next begins. The separator goes between elements only, so the text never ends in a
// line break.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList text;
    for (const char* line : lines)
        text << QString::fromUtf8(line);
    return text.join(QLatin1String(kCrLf));
}

// Reports a handler's failure to the library's error handler under its
// source; the failure goes no further.
void Report(const char* source, const std::exception& error)
{
    // Logged before the handler is looked up, so the failure is on record even when there is no
    // error handler or the handler throws in its turn.
    foundation::Logger::Log(QLatin1String(source), QString::fromUtf8(error.what()));
    if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler()) {
        bool keep = false;
        // The error handler may itself throw. Guarded calls this from inside its catch block, so a
        // second exception would travel up into the list that raised the event; it is logged here
        // instead.
        try {
            handler->HandleError(error, QLatin1String(source), 0, keep);
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("FunctionsPresenter::Report"));
        }
    }
}

// Runs a handler body; a failure is reported under the source and cleared.
template <class Body>
void Guarded(const char* source, Body&& body)
{
    // Stops exceptions derived from std::exception; anything else still reaches the caller. A
    // cancel flag the body had not set by then keeps the value it was raised with.
    try {
        body();
    } catch (const std::exception& e) {
        Report(source, e);
    }
}

} // namespace

// Hooks both lists to this object, so one set of handlers serves them and tells them apart by
// address (&list == &m_math). The UDF limit is set here once, while InitPanel sets that of the
// functions list.
FunctionsPresenter::FunctionsPresenter()
{
    m_math.SetEvents(this);
    m_udfs.SetEvents(this);
    m_udfs.SetWeightLimit(kUdfWeightLimit, UdfWeightLimitText());
}

// The lists hold a bare pointer to this object and, as members, are destroyed after this body has
// run. Clearing the pointers keeps them from raising an event on a presenter that is half gone.
FunctionsPresenter::~FunctionsPresenter()
{
    m_math.SetEvents(nullptr);
    m_udfs.SetEvents(nullptr);
}

// Texts -------------------------------------------------------------------------

QString FunctionsPresenter::RemoveUsedFunctionText()
{
    return Lines({"The function you are about to remove is part of the",
                  "current Function Set. If you remove it, all the Models", "in the Run History will be deleted.", "",
                  "Are you sure you want to remove this function?"});
}

// Used for unchecking a function of the largest arity: no valid model need use it, but the
// question still warns that the models go.
QString FunctionsPresenter::SmallerStructureText()
{
    return Lines({"The function you are about to remove will result in a smaller",
                  "chromosome structure. If you remove it, all the Models in", "the Run History will be deleted.", "",
                  "Are you sure you want to remove this function?"});
}

// The kind is used twice, the second time with an s added. For "DDF" the text starts "Removing
// this DDF will result in the reindexing of the remaining", and the next line starts "DDFs and all
// the Models".
QString FunctionsPresenter::ReindexingText(const QString& kind)
{
    return QStringLiteral("Removing this ") + kind + QStringLiteral(" will result in the reindexing of the remaining ")
           + QLatin1String(kCrLf) + kind + QStringLiteral("s and all the Models in the Run History will be deleted.")
           + QLatin1String(kCrLf) + QLatin1String(kCrLf)
           + QStringLiteral("Are you sure you want to remove this function?");
}

QString FunctionsPresenter::HigherArityText()
{
    return Lines({"The function you are about to add has an arity higher",
                  "than any other function in the current Function Set.",
                  "If you add it, all the Models in the Run History will", "be deleted.", "",
                  "Are you sure you want to add this function?"});
}

QString FunctionsPresenter::HigherArityDefaultsText()
{
    return Lines({"The defaults you are about to add have functions with an",
                  "arity higher than any other function in the current Function Set.",
                  "If you add them all the Models in the Run History will", "be deleted.", "",
                  "Are you sure you want to continue?"});
}

QString FunctionsPresenter::UdfWeightLimitText()
{
    return foundation::StringHelpers::Sprintf(QStringLiteral("You've exceeded the limit weight of %d for the UDFs."),
                                              QVariant::fromValue(static_cast<qlonglong>(kUdfWeightLimit)));
}

// Small services ----------------------------------------------------------------

IFunctionSet* FunctionsPresenter::Set() const { return m_run ? m_run->FunctionSet() : nullptr; }

// Having no run or no history counts as having no models, so callers need no null test of their
// own.
long FunctionsPresenter::ModelCount() const
{
    IModelHistory* history = m_run ? m_run->Models() : nullptr;
    return history ? history->Count() : 0;
}

void FunctionsPresenter::ShowInfo(const QString& text)
{
    if (m_view)
        m_view->Inform(text);
}

// Decides whether a change that costs the models may go ahead. With history protection off the
// answer is yes without a question. With protection on and no models it is also yes, unless
// askEvenWithoutModels is set. When a question is due but there is no view to put it, the answer
// is no, so nothing is lost unasked.
bool FunctionsPresenter::Confirm(const QString& text, bool askEvenWithoutModels)
{
    const bool protection = m_view ? m_view->HistoryProtection() : foundation::RegistryLib::IsMenuChecked();
    if (!protection)
        return true;
    if (!askEvenWithoutModels && ModelCount() <= 0)
        return true;
    return m_view && m_view->AskYesNo(text);
}

// Deletes nothing itself: it raises an event with the run as its argument and leaves the clearing
// to the host. Without a view the request is dropped.
void FunctionsPresenter::RequestHistoryClear()
{
    if (!m_view)
        return;
    QVariantList arguments{ObjectToVariant<IRun>(m_run)};
    m_view->Raise(HistoryClearRequested, arguments);
}

void FunctionsPresenter::NotifyCopyStatus()
{
    if (m_view)
        m_view->CopyStatusChanged();
}

void FunctionsPresenter::NotifyView()
{
    if (m_view)
        m_view->Refreshed();
}

// The suspension is kept as a count and not as a flag, so that a nested suspend and resume leaves
// an outer suspension in force. Each suspend must be paired with a resume, which is why callers
// use a scope guard.
void FunctionsPresenter::SetEventsSuspended(bool suspend)
{
    std::int32_t counter = m_suspend;
    foundation::InterfaceHelpers::StepLockCount(suspend, counter);
    m_suspend = counter;
}

// Set-up ----------------------------------------------------------------------------

void FunctionsPresenter::InitPanel(const std::shared_ptr<IRun>& run, long tab)
{
    // m_parameters is a bare pointer into the run, and m_run is what keeps it alive. The two must
    // be set and cleared together, as Dispose does.
    m_run = run;
    m_parameters = run ? run->Parameters() : nullptr;
    // Events resume on every way out, also when a step fails.
    shellbase::ScopeGuard resume([this] { SetEventsSuspended(true); },
                                 [this] {
                                     SetEventsSuspended(false);
                                     NotifyView();
                                 });
    try {
        // Clears the rows and drops both use flags first. LoadFromRun sets a flag only if the run
        // has its parameter, so without this step a value from the previous run could remain.
        ResetAll();
        const bool logic = run && run->ProblemCategory() == categories::kLogicSynthesis;
        const KeyedTextCollection* settings = foundation::LibraryServices::Configuration()
                                                  ? &foundation::LibraryServices::Configuration()->AppSettings()
                                                  : nullptr;
        // Settings come before Init and before the selector values below, because they carry the
        // maxima to which those values are clamped. Without a configuration the pointer is null.
        for (FunctionList* list : {&m_math, &m_udfs}) {
            list->LoadSettings(settings);
            list->TemplatesFolder = wizard::TemplateFile::DefaultFolder();
        }
        m_math.SetWeightLimit(kFunctionWeightLimit, FunctionWeightLimitMessage());
        m_math.EditFrameCaption = QStringLiteral("Dynamic UDFs");
        // A logic synthesis run gets the logic list and leaves out the other default Show choices,
        // which the last argument turns on for other runs.
        if (logic)
            m_math.Init(LogicList, QStringLiteral("DDFs"), true, true, false);
        else
            m_math.Init(BuiltInList, QStringLiteral("DDFs"), true, true, true);
        m_udfs.EditFrameCaption = QStringLiteral("Static UDFs");
        m_udfs.Init(UdfList);
        // Must follow Init, which fixes the kind of each list, and come before the Enable calls,
        // which use the flags it reads from the run.
        LoadFromRun();
        m_math.Enable(m_useMath);
        m_udfs.Enable(m_useUdfs);
        // The selector numbers are stored as run parameters, and WriteFunctionSet writes the same
        // four keys back. The list clamps what it is given, except for -999999, which leaves the
        // box as it stands.
        m_math.SetSelectorMaxArity(foundation::RunHelper::GetParamLong(QLatin1String(k::kSelectorMaxArity), run.get()));
        m_math.SetSelectorFunctions(
            foundation::RunHelper::GetParamLong(QLatin1String(k::kSelectorFunctions), run.get()));
        m_udfs.SetSelectorMaxArity(
            foundation::RunHelper::GetParamLong(QLatin1String(k::kUdfSelectorMaxArity), run.get()));
        m_udfs.SetSelectorFunctions(
            foundation::RunHelper::GetParamLong(QLatin1String(k::kUdfSelectorFunctions), run.get()));
        SelectTab(tab);
        m_math.CanImportFunctions = true;
        m_udfs.CanImportFunctions = true;
        m_udfs.ImportFunctionsLabel = QStringLiteral("Import UDFs...");
        // Set as the last step. If a first set-up fails, the flag stays false and the next Restore
        // goes through InitPanel again instead of updating lists that were only partly filled.
        m_initialized = true;
    } catch (const std::exception& e) {
        Report("Varnholt_ctlFunctions_Init", e);
        // Unlike the event handlers, set-up passes its failure on after reporting it, so the
        // caller knows that the panel is not ready. Restore catches and logs it.
        throw;
    }
}

void FunctionsPresenter::Dispose()
{
    m_run.reset();
    m_parameters = nullptr;
}

// Sets the tab from code: any number other than UdfsTab gives the functions tab, and no
// StatusChanged event is raised. TabSwitched is the counterpart that tells the host.
void FunctionsPresenter::SelectTab(long tab)
{
    m_selectedTab = tab == UdfsTab ? UdfsTab : FunctionsTab;
    NotifyView();
}

void FunctionsPresenter::TabSwitched(long tab)
{
    // During a suspension the new tab is recorded but not announced, and m_currentType keeps its
    // value.
    if (Suspended()) {
        m_selectedTab = tab;
        return;
    }
    Guarded("Varnholt_ctlFunctions_sstFunctionSetType_Click", [&] {
        m_selectedTab = tab;
        m_currentType = tab;
        QVariantList arguments{QVariant::fromValue(static_cast<int>(tab))};
        if (m_view)
            m_view->Raise(StatusChanged, arguments);
        NotifyCopyStatus();
    });
}

void FunctionsPresenter::ResetAll()
{
    Reset(FunctionsTab);
    Reset(UdfsTab);
}

// Clears the rows shown and the use flag of one tab. The list's table is not replaced here; that
// happens when LoadFromRun gives the list a new text.
void FunctionsPresenter::Reset(long type)
{
    // Checked before ListOf is called, so a wrong tab number throws and leaves both lists and
    // flags untouched.
    if (type != FunctionsTab && type != UdfsTab)
        throw MrvnError(9, "Varnholt_ctlFunctions_Reset", "Subscript out of range");
    ListOf(type).ClearRows();
    if (type == FunctionsTab)
        m_useMath = false;
    else
        m_useUdfs = false;
}

// Any type other than the two tabs gives a pair of empty strings, not an exception as in Reset.
std::pair<QString, QString> FunctionsPresenter::FunctionSetKey(long type)
{
    if (type == FunctionsTab)
        return {QStringLiteral("FF"), QStringLiteral("FunctionSet")};
    if (type == UdfsTab)
        return {QStringLiteral("UDF"), QStringLiteral("FunctionSet")};
    return {};
}

void FunctionsPresenter::ClickUseMathFunctions(bool checked)
{
    // The flag follows the check box even while events are suspended; enabling the list and saving
    // wait for a real user click.
    m_useMath = checked;
    if (Suspended())
        return;
    Guarded("Varnholt_ctlFunctions_chkUseMathFunctions_Click", [&] {
        m_math.Enable(checked);
        SaveFunctionSet();
    });
    NotifyView();
}

void FunctionsPresenter::ClickUseUdfs(bool checked)
{
    // Set before the list is touched. An ItemUnchecked raised while UncheckAll runs then finds
    // m_useUdfs already false and does not call this method again.
    m_useUdfs = checked;
    if (Suspended())
        return;
    Guarded("Varnholt_ctlFunctions_chkUseUdfFunctions_Click", [&] {
        m_udfs.Enable(checked);
        m_udfs.Refresh();
        if (!checked) {
            bool refused = false;
            // Switching the UDFs off also unchecks them all, and that can be refused, for example
            // when the user wants to keep models that use one of them. A refusal switches the UDFs
            // back on, so the check box and the list agree again.
            m_udfs.UncheckAll(refused);
            if (refused) {
                SetEventsSuspended(true);
                // The guard has to end with this block. SaveFunctionSet below skips writing while
                // events are suspended, so a longer suspension would leave the run with its old
                // function set.
                shellbase::ScopeGuard resume([this] { SetEventsSuspended(false); });
                m_useUdfs = true;
                m_udfs.Enable(true);
            }
        }
        SaveFunctionSet();
        NotifyCopyStatus();
    });
    NotifyView();
}

// Storage ------------------------------------------------------------------------------

void FunctionsPresenter::LoadFromRun()
{
    if (m_parameters) {
        const QString mathKey = QLatin1String(k::kUseMathFunctions);
        const QString udfKey = QLatin1String(k::kUseUDFs);
        // A parameter the run does not have leaves its flag as it was, which after ResetAll is
        // false.
        if (m_parameters->Exists(mathKey))
            m_useMath = m_parameters->ItemByKey(mathKey).Value.toBool();
        if (m_parameters->Exists(udfKey))
            m_useUdfs = m_parameters->ItemByKey(udfKey).Value.toBool();
    }
    if (IFunctionSet* set = Set()) {
        m_math.SetValue(set->FunctionsXml());
        m_udfs.SetValue(set->UdfsXml());
    }
}

void FunctionsPresenter::WriteFunctionSet()
{
    // Without parameters nothing at all is written, the functions included. InitPanel sets the
    // pointer from the run, and Dispose clears it.
    if (!m_parameters)
        return;
    using foundation::ParamsSharedLib;
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kUseMathFunctions), m_useMath, kParamBoolean, m_parameters);
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kUseUDFs), m_useUdfs, kParamBoolean, m_parameters);
    const auto asLong = [](long value) { return QVariant::fromValue(static_cast<qlonglong>(value)); };
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kSelectorMaxArity), asLong(m_math.SelectorMaxArity()), kParamLong,
                                    m_parameters);
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kSelectorFunctions), asLong(m_math.SelectorFunctions()),
                                    kParamLong, m_parameters);
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kUdfSelectorMaxArity), asLong(m_udfs.SelectorMaxArity()),
                                    kParamLong, m_parameters);
    ParamsSharedLib::AddUpdateParam(QLatin1String(k::kUdfSelectorFunctions), asLong(m_udfs.SelectorFunctions()),
                                    kParamLong, m_parameters);
    IFunctionSet* set = Set();
    if (!set)
        return;
    bool found = false;
    // Brings the set into line with the functions list, slot by slot. A checked or editable
    // function is updated or added, and an unchecked built-in one is taken out. An unchecked DDF
    // therefore stays in the set with its definition, while an unchecked built-in function
    // disappears from it.
    for (const FunctionItem& item : m_math.GetFunctions()) {
        if (item.name.isEmpty()) {
            // A slot without a name that is still marked editable stands for a user function that
            // was emptied, so its index must not live on in the set.
            if (item.editable && set->Contains(item.index, found))
                set->RemoveFunction(item.index);
            continue;
        }
        if (set->Contains(item.index, found)) {
            if (item.selected || item.editable)
                set->SelectFunction(item);
            else
                set->RemoveFunction(item.index);
        } else if (item.editable) {
            // The second argument is the item type: 1 files the function as a DDF, 0 below as a
            // built-in function. The editable test comes first, so a checked DDF is not filed as
            // built-in.
            set->AddFunction(item, 1);
        } else if (item.selected) {
            set->AddFunction(item, 0);
        }
    }
    // Every static UDF of the set is written again from the list, whatever
    // indexes the set gave them.
    for (const FunctionItem& item : set->GetFunctions())
        if (item.itemtype == StaticUdf)
            set->RemoveFunction(item.index);
    // Unchecked UDFs are written too, as long as they are editable; otherwise switching a UDF off
    // would lose its script.
    for (const FunctionItem& item : m_udfs.GetFunctions())
        if (!item.name.isEmpty() && (item.selected || item.editable))
            set->UpdateFunction(item, StaticUdf);
}

// Writes the lists to the run, saves the run's working file and tells the host, in that order, so
// that the file and the listeners get the new set. Each step catches its own failure: if the write
// fails, the save and the event still follow and the log names the step. While events are
// suspended these three are skipped, but the summary, the length limit and the changed mark are
// still brought up to date.
void FunctionsPresenter::SaveFunctionSet()
{
    const auto step = [](const char* what, const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("ctlFunctions_SaveFunctionSet"),
                                    QLatin1String(what) + QStringLiteral(" - ") + QString::fromUtf8(e.what()));
        }
    };
    if (!Suspended()) {
        step("write", [this] { WriteFunctionSet(); });
        step("save", [this] {
            // The cast gives null for a missing run as well as for one that cannot be saved, and
            // both are passed over without a message.
            auto* persist = dynamic_cast<IRunPersist*>(m_run.get());
            if (!persist)
                return;
            if (!foundation::InterfaceHelpers::SaveRun(persist, m_run->Path(),
                                                       foundation::InterfaceHelpers::SaveFunctionSet))
                ShowInfo(QStringLiteral("The function set could not be saved in the run's working file."));
        });
        step("event", [this] {
            QVariantList arguments{ObjectToVariant<IRun>(m_run)};
            if (m_view)
                m_view->Raise(FunctionSetChanged, arguments);
        });
    }
    if (!m_run)
        return;
    step("status", [this] { foundation::StateHelper::GetRunSummaryText(m_run.get(), 2); });
    // Comes after the write, since the limit has to be worked out from the functions the run now
    // holds.
    step("limit", [this] { foundation::RunHelper::LimitChromosomeLength(m_run.get(), true); });
    step("changed", [this] { m_run->SetChanged(true); });
}

// Gives the DDFs consecutive indexes, names and symbols in the set, in the order of the list. If
// the DDFs 1000 and 1002 are left, they become 1000 and 1001, with the symbols DDF0 and DDF1. The
// items are copies, so the list's own table is not changed here.
void FunctionsPresenter::ReindexDdfs()
{
    IFunctionSet* set = Set();
    if (!set)
        return;
    long k = 0;
    for (FunctionItem item : m_math.GetFunctions()) {
        // The first slot without a name ends the pass, so the functions must stand in the table
        // without gaps.
        if (item.name.isEmpty())
            break;
        if (item.itemtype != DynamicUdf)
            continue;
        item.index = kDynamicIndexBase + k;
        item.name = QStringLiteral("Dynamic UDF") + QString::number(k);
        item.symbol = QStringLiteral("DDF") + QString::number(k);
        set->SetFunctionAt(static_cast<int>(k), item);
        ++k;
    }
}

// Tests on models and arities -------------------------------------------------------------

bool FunctionsPresenter::IsFunctionUnused(long index)
{
    IModelHistory* history = m_run ? m_run->Models() : nullptr;
    return !history || !HistoryUsesFunction(*history, index, true);
}

// Tells whether a function of this arity can join without costing the models. Without models,
// without a valid current model or without a set there is nothing to protect, and every arity
// fits.
bool FunctionsPresenter::ArityFits(long arity)
{
    IModelHistory* history = m_run ? m_run->Models() : nullptr;
    if (!history || history->Count() <= 0)
        return true;
    const auto current = history->CurrentModel();
    if (!current || !current->IsValid())
        return true;
    IFunctionSet* set = Set();
    if (!set)
        return true;
    if (arity > set->MaxArity())
        return false;
    // The set's maximum alone is not enough; a checked function must reach the arity too. With a
    // maximum of 4 but checked functions of arity 2 at most, a function of arity 3 passes the test
    // above and fails here, as 2 is less than 3.
    long largest = 0;
    for (const FunctionItem& item : set->GetFunctions())
        if (item.selected)
            largest = std::max(largest, item.arity);
    return largest >= arity;
}

bool FunctionsPresenter::IsMaxArityFunction(long index)
{
    IFunctionSet* set = Set();
    // Arity counts only in arity mode 1. In any other mode this is false, and BeforeItemUncheck
    // does not ask about the chromosome structure.
    if (!set || set->ArityMode() != 1)
        return false;
    return set->GetFunction(index).arity == set->MaxArity();
}

// Script functions --------------------------------------------------------------------------

long FunctionsPresenter::AddScriptFunction(FunctionList& list, FunctionItem& item)
{
    const bool dynamic = &list == &m_math;
    const QString prefix = dynamic ? QStringLiteral("DDF") : QStringLiteral("UDF");
    // The number comes from the list, so the editor opens with a name such as DDF3. The user may
    // change it there, which is why the symbol is set from the name once more afterwards.
    item.name = prefix + QString::number(list.NextDFSymbolNumber());
    item.symbol = item.name;
    // A function written on the functions tab is a DDF from the start, so it
    // is numbered among the DDFs whatever the editor reports.
    item.itemtype = dynamic ? DynamicUdf : StaticUdf;
    if (!m_view || !m_view->EditScript(dynamic ? DynamicUdfEditor : StaticUdfEditor, item, true))
        return Cancel;
    item.itemtype = dynamic ? DynamicUdf : StaticUdf;
    // The new function is weighed against its own list's limit.
    const bool overLimit =
        dynamic ? list.TotalWeight() + 1 > kFunctionWeightLimit : list.TotalWeight() + 1 > kUdfWeightLimit;
    // A function that no longer fits is still added, but unchecked and with weight 0, so the
    // script is not lost. This happens in the UDF list when its total is exactly at the limit,
    // which AddItem lets through: one more would exceed it.
    if (overLimit) {
        item.weight = 0;
        item.selected = false;
        ShowInfo(dynamic ? FunctionWeightLimitMessage() : UdfWeightLimitText());
    } else {
        item.weight = 1;
        item.selected = true;
    }
    item.editable = true;
    item.symbol = item.name;
    // The question of arity arises for DDFs alone, and only when the run has models. It comes
    // after the editor because the arity is not known before.
    if (!dynamic || !m_run || !m_run->HasModels() || ArityFits(item.arity))
        return Accept;
    if (!Confirm(HigherArityText(), true))
        return Refused;
    RequestHistoryClear();
    return Accept;
}

long FunctionsPresenter::EditScriptFunction(FunctionList& list, FunctionItem& item)
{
    const bool dynamic = &list == &m_math;
    // The editor works on a copy, so a cancelled edit leaves the list's item as it was, whatever
    // had been typed.
    FunctionItem edited = item;
    if (!m_view || !m_view->EditScript(dynamic ? DynamicUdfEditor : StaticUdfEditor, edited, false))
        return Cancel;
    item = edited;
    return Accept;
}

// Handlers of the lists' events ------------------------------------------------------------------

void FunctionsPresenter::AddItem(FunctionList& list, FunctionItem& item, long& answer)
{
    // In this and the other handlers that ask, a suspension leaves the answer at the 0 it was
    // raised with, so changes made by the code itself go through without a question.
    if (Suspended())
        return;
    if (&list == &m_math) {
        Guarded("Varnholt_ctlFunctions_ctlMathFuncs_AddItem", [&] {
            // Tested before the editor opens, so the user does not write a function that cannot be
            // taken. A total of 1023 still leaves room for one of weight 1; at 1024 the list is
            // full.
            if (m_math.TotalWeight() >= kFunctionWeightLimit) {
                ShowInfo(FunctionWeightLimitMessage());
                answer = Cancel;
                return;
            }
            answer = AddScriptFunction(list, item);
            SaveFunctionSet();
        });
        return;
    }
    Guarded("Varnholt_ctlFunctions_ctlUDFFuncs_AddItem", [&] {
        if (m_udfs.TotalWeight() <= kUdfWeightLimit) {
            answer = AddScriptFunction(list, item);
            SaveFunctionSet();
        } else {
            ShowUdfWeightLimit();
            answer = Cancel;
        }
    });
}

void FunctionsPresenter::EditItem(FunctionList& list, FunctionItem& item, long& answer)
{
    if (Suspended())
        return;
    Guarded(&list == &m_math ? "Varnholt_ctlFunctions_ctlMathFuncs_EditItem"
                             : "Varnholt_ctlFunctions_ctlUDFFuncs_EditItem",
            [&] {
                answer = EditScriptFunction(list, item);
                SaveFunctionSet();
            });
}

// Static UDFs need no step here, because WriteFunctionSet takes them all out of the set and writes
// them again from the list.
void FunctionsPresenter::DeleteItem(FunctionList& list, const FunctionItem& item)
{
    if (Suspended() || &list != &m_math)
        return;
    Guarded("Varnholt_ctlFunctions_ctlMathFuncs_DeleteItem", [&] {
        if (item.itemtype == DynamicUdf) {
            IFunctionSet* set = Set();
            bool found = false;
            if (set && set->Contains(item.index, found))
                set->RemoveFunction(item.index);
            // The set must lose the removed function before the rest are renumbered, or its index
            // could clash with one that is given out again.
            ReindexDdfs();
        }
        SaveFunctionSet();
    });
}

void FunctionsPresenter::BeforeItemRemoval(FunctionList& list, long index, bool last, long& answer)
{
    if (Suspended())
        return;
    const bool math = &list == &m_math;
    Guarded(math ? "Varnholt_ctlFunctions_ctlMathFuncs_BeforeItemRemoval"
                 : "Varnholt_ctlFunctions_ctlUDFFuncs_BeforeItemRemoval",
            [&] {
                // Removing the last function leaves the other indexes alone, so models matter only
                // if they use this very function. Removing an earlier one shifts those behind it,
                // and models refer to functions by index, so then the whole history has to go.
                if (last) {
                    if (IsFunctionUnused(index)) {
                        answer = Accept;
                    } else if (Confirm(RemoveUsedFunctionText(), false)) {
                        answer = Accept;
                        RequestHistoryClear();
                    } else {
                        answer = Refused;
                    }
                    return;
                }
                if (Confirm(ReindexingText(math ? QStringLiteral("DDF") : QStringLiteral("UDF")), false)) {
                    answer = Accept;
                    // Raised after every yes, also when Confirm gave it without asking because
                    // protection is off or there are no models.
                    RequestHistoryClear();
                } else {
                    answer = Refused;
                }
            });
}

void FunctionsPresenter::BeforeItemUncheck(FunctionList& list, long index, long& answer)
{
    if (Suspended())
        return;
    const bool math = &list == &m_math;
    Guarded(math ? "Varnholt_ctlFunctions_ctlMathFuncs_BeforeItemUncheck"
                 : "Varnholt_ctlFunctions_ctlUDFFuncs_BeforeItemUncheck",
            [&] {
                const auto confirmed = [&](const QString& text) {
                    if (!Confirm(text, false)) {
                        answer = Refused;
                        return;
                    }
                    answer = Accept;
                    RequestHistoryClear();
                    SaveFunctionSet();
                };
                // Use by a model is tested before arity, so a function that is both used and of
                // the largest arity brings up one question and not two.
                if (!IsFunctionUnused(index)) {
                    confirmed(RemoveUsedFunctionText());
                    return;
                }
                if (math && IsMaxArityFunction(index)) {
                    confirmed(SmallerStructureText());
                    return;
                }
                answer = Accept;
            });
}

void FunctionsPresenter::BeforeItemCheck(FunctionList& list, FunctionItem& item, long& answer)
{
    if (Suspended())
        return;
    if (&list == &m_math) {
        Guarded("Varnholt_ctlFunctions_ctlMathFuncs_BeforeItemCheck", [&] {
            if (m_math.TotalWeight() >= kFunctionWeightLimit) {
                ShowInfo(FunctionWeightLimitMessage());
                answer = Cancel;
            } else if (ArityFits(item.arity)) {
                answer = Accept;
            } else if (Confirm(HigherArityText(), true)) {
                answer = Accept;
                RequestHistoryClear();
            } else {
                answer = Refused;
            }
        });
        return;
    }
    Guarded("Varnholt_ctlFunctions_ctlUdfFuncs_BeforeItemCheck", [&] {
        // The UDF's own weight counts. With 2 left below the limit, a UDF of weight 2 is accepted
        // and one of weight 3 is turned down.
        if (m_udfs.TotalWeight() + item.weight <= kUdfWeightLimit) {
            answer = Accept;
        } else {
            ShowUdfWeightLimit();
            answer = Cancel;
        }
    });
}

// The new weight that comes as the last argument is not read; the test is on the list's total at
// the time of the event.
void FunctionsPresenter::BeforeLabelEdit(FunctionList& list, long& answer, long)
{
    if (Suspended())
        return;
    if (&list == &m_math) {
        Guarded("Varnholt_ctlMathFuncs_BeforeLabelEdit", [&] {
            if (m_math.TotalWeight() > kFunctionWeightLimit) {
                ShowInfo(FunctionWeightLimitMessage());
                answer = Cancel;
            } else {
                answer = Accept;
            }
        });
        return;
    }
    Guarded("Varnholt_ctlUdfFuncs_BeforeLabelEdit", [&] {
        if (m_udfs.TotalWeight() <= kUdfWeightLimit) {
            answer = Accept;
        } else {
            ShowUdfWeightLimit();
            answer = Cancel;
        }
    });
}

void FunctionsPresenter::AfterLabelEdit(FunctionList& list, const FunctionItem&)
{
    if (Suspended())
        return;
    Guarded(&list == &m_math ? "Varnholt_ctlMathFuncs_AfterLabelEdit" : "Varnholt_ctlUdfFuncs_AfterLabelEdit",
            [&] { SaveFunctionSet(); });
}

void FunctionsPresenter::Change(FunctionList& list)
{
    if (Suspended())
        return;
    // For the functions list a change means a save and nothing more; what follows concerns the
    // UDFs and their check box.
    if (&list == &m_math) {
        Guarded("Varnholt_ctlFunctions_ctlMathFuncs_Change", [&] { SaveFunctionSet(); });
        return;
    }
    Guarded("Varnholt_ctlFunctions_ctlUDFFuncs_Change", [&] {
        // A list without any UDF left switches the UDFs off; a filter that
        // shows none of them does not.
        if (m_udfs.Functions() == 0) {
            // Events are held back while the list is disabled, so that it cannot lead back into
            // this handler. They resume at the end of the block, in time for SaveFunctionSet to
            // write the set.
            SetEventsSuspended(true);
            shellbase::ScopeGuard resume([this] { SetEventsSuspended(false); });
            m_useUdfs = false;
            m_udfs.Enable(false);
        }
        SaveFunctionSet();
        QVariantList none;
        if (m_view)
            m_view->Raise(UdfsChanged, none);
        NotifyCopyStatus();
        NotifyView();
    });
}

void FunctionsPresenter::ItemChecked(FunctionList&, const FunctionItem&)
{
    if (Suspended())
        return;
    // Needs no Guarded around it, since SaveFunctionSet catches the failure of each of its steps.
    SaveFunctionSet();
}

void FunctionsPresenter::ItemUnchecked(FunctionList& list, const FunctionItem&)
{
    if (Suspended())
        return;
    SaveFunctionSet();
    // Clearing the last checked UDF switches the UDFs off as a whole. The test of m_useUdfs ends
    // the chain, as ClickUseUdfs lowers the flag before it unchecks anything.
    if (&list == &m_udfs && m_udfs.SelectedCount() == 0 && m_useUdfs)
        ClickUseUdfs(false);
}

void FunctionsPresenter::GetDefaults(FunctionList& list)
{
    if (&list != &m_math)
        return;
    Guarded("Varnholt_ctlFunctions_ctlMathFuncs_GetDefaults", [&] { ApplyDefaults(); });
}

void FunctionsPresenter::ApplyDefaults()
{
    if (!m_run)
        return;
    // The default functions depend on the number of terminals and the problem category. A run
    // without training data looks up the template for 0 terminals; if no such file exists, the
    // list is left alone without a message.
    const auto training = m_run->GetDataset(IRun::kTraining);
    const int terminals = training ? training->TerminalCount() : 0;
    const QString path = wizard::TemplateFile().GetTemplatePath(terminals, static_cast<int>(m_run->ProblemCategory()));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    core::FunctionSet defaults;
    {
        // The reader lives in a block of its own, so it is gone before the user is asked anything.
        runfile::RunFileReader reader(path.toStdString());
        defaults.LoadRows(reader.ReadFunctionSet());
    }
    // The largest arity of the defaults stands for them all: if that one fits, the others do too.
    // A no leaves the list unchanged.
    if (m_run->HasModels() && !ArityFits(defaults.MaxArity())) {
        if (!Confirm(HigherArityDefaultsText(), true))
            return;
        RequestHistoryClear();
    }
    m_math.SetValue(defaults.FunctionsXml());
}

std::shared_ptr<IModel> FunctionsPresenter::GetCurrentModel(FunctionList&)
{
    // HasModels is tested first because the history is used below without a null test.
    if (!m_run || !m_run->HasModels())
        return nullptr;
    return m_run->Models()->CurrentModel();
}

IModelHistory* FunctionsPresenter::GetAllModels(FunctionList&)
{
    if (!m_run || !m_run->HasModels())
        return nullptr;
    return m_run->Models();
}

void FunctionsPresenter::BeforeAddWeight(FunctionList& list, long& answer)
{
    // Answers for the UDF list alone. The functions list keeps to the limit that InitPanel gave
    // it, and its answer stays at 0.
    if (&list == &m_udfs)
        answer = m_udfs.TotalWeight() >= kUdfWeightLimit ? 1 : 0;
}

void FunctionsPresenter::ImportFunctionSet(FunctionList& list)
{
    if (Suspended())
        return;
    if (&list == &m_math)
        ImportFunctionSetCommand();
    else
        ImportUdfsCommand();
}

// Imports ---------------------------------------------------------------------------------

void FunctionsPresenter::ImportFunctionSetCommand()
{
    const QString path = m_view ? m_view->ChooseImportFile(QStringLiteral("Import Function Set")) : QString();
    if (!path.isEmpty())
        ImportFunctionSetFromFile(path);
    // Runs after a cancelled choice as well. After a failed import it writes the lists that
    // DoImport has put back.
    SaveFunctionSet();
}

void FunctionsPresenter::ImportUdfsCommand()
{
    const QString path = m_view ? m_view->ChooseImportFile(QStringLiteral("Import Derived Variables")) : QString();
    if (!path.isEmpty())
        ImportUDFs(path);
    SaveFunctionSet();
}

bool FunctionsPresenter::ConfirmArityImport(long otherMaxArity)
{
    IFunctionSet* set = Set();
    // Equal largest arities need no question. Otherwise a yes lets the import go on with the
    // compatible functions, and a no, or the lack of a view, ends it.
    if (set && set->MaxArity() == otherMaxArity)
        return true;
    const QString text = QStringLiteral("The external function set contains functions with arities higher than the "
                                        "current one.")
                         + QLatin1String(kCrLf) + QLatin1String(kCrLf)
                         + QStringLiteral("Do you want to import only the functions with compatible arities?");
    return m_view && m_view->AskYesNo(text);
}

// Adds the other run's DDFs up to the arity limit to the list and not to the set; they reach the
// set with the next WriteFunctionSet.
void FunctionsPresenter::ImportDDFs(IRun& other, long arityLimit)
{
    try {
        for (const FunctionItem& item : other.FunctionSet()->GetFunctions()) {
            if (item.itemtype != DynamicUdf || item.arity > arityLimit)
                continue;
            // Worked out anew for each DDF, as every one added checked raises the total. Once the
            // total reaches 1024, the remaining DDFs come in unchecked.
            const bool selected = m_math.TotalWeight() < kFunctionWeightLimit;
            m_math.AddDDF(selected, item.weight, item.arity, item.paramlst, item.shortdef, item.definition);
        }
    } catch (const MrvnError& e) {
        foundation::Logger::Log(QStringLiteral("ImportDDFs"), QString::fromStdString(e.Source()) + QStringLiteral(" - ")
                                                                  + QString::fromStdString(e.Description()));
        // Thrown again so that DoImport puts the functions back; swallowing it here would leave
        // part of the DDFs in the list.
        throw;
    }
}

void FunctionsPresenter::ReportImportFailure(const std::exception& error, bool udfs)
{
    const auto* mrvn = dynamic_cast<const MrvnError*>(&error);
    // An exception that is not a MrvnError has no number. It gets 0 and falls through to the
    // general message with its own text.
    const long number = mrvn ? mrvn->Number() : 0;
    if (number == core::errors::kOldDatabase) {
        if (udfs)
            ShowInfo(QStringLiteral("Unable to import UDFs directly from version 3.0 or earlier.")
                     + QLatin1String(kCrLf) + QLatin1String(kCrLf)
                     + QStringLiteral("Please convert the old file to the new format before importing UDFs."));
        else
            ShowInfo(QStringLiteral("Unable to import function sets directly from version 3.0 or earlier.")
                     + QLatin1String(kCrLf) + QLatin1String(kCrLf)
                     + QStringLiteral("Please convert the old file to the new format before importing the function "
                                      "set."));
        return;
    }
    if (number == core::errors::kNewerVersion) {
        ShowInfo(QStringLiteral("This file was created with a newer version of Morvane and therefore cannot be "
                                "opened."));
        return;
    }
    // Other failures are told too: the function set is as it was before.
    const QString what = mrvn ? QString::fromStdString(mrvn->Description()) : QString::fromUtf8(error.what());
    ShowInfo((udfs ? QStringLiteral("The UDFs could not be imported: ")
                   : QStringLiteral("The function set could not be imported: "))
             + what);
}

void FunctionsPresenter::ImportFunctionSetFromFile(const QString& path) { DoImport(false, path); }

void FunctionsPresenter::ImportUDFs(const QString& path) { DoImport(true, path); }

// Reads another run's file and merges its functions into this run, either the static UDFs or the
// built-in functions and DDFs. The refusals all return before the first change, so they need
// nothing put back. A failure after that point restores the set and both lists from the copies
// taken at the start.
void FunctionsPresenter::DoImport(bool udfs, const QString& path)
{
    IFunctionSet* set = Set();
    if (!set)
        return;
    // What the import may change, to put back when it fails half way.
    const QString savedFunctions = set->FunctionsXml();
    const QString savedUdfs = set->UdfsXml();
    const std::vector<FunctionItem> savedMath = m_math.GetFunctions();
    const std::vector<FunctionItem> savedUdfList = m_udfs.GetFunctions();
    // The file is opened as a separate run that lives only for this call, so the panel's own run
    // is never replaced.
    auto other = std::make_unique<core::Run>();
    try {
        other->OpenFile(path);
        const long current = m_run->ProblemCategory();
        const long theirs = other->ProblemCategory();
        if (!udfs && !foundation::RunHelper::IsCurrentVersion(other.get())) {
            ShowInfo(QStringLiteral("This file was created with a newer version of Morvane and therefore cannot be "
                                    "opened."));
            return;
        }
        // Boolean and mathematical functions cannot be mixed. The tests in both directions stand
        // before the UDF branch and so hold for both kinds of import.
        if (current != categories::kLogicSynthesis && theirs == categories::kLogicSynthesis) {
            ShowInfo(QStringLiteral("Unable to import Boolean functions."));
            return;
        }
        if (current == categories::kLogicSynthesis && theirs != categories::kLogicSynthesis) {
            ShowInfo(QStringLiteral("Unable to import mathematical functions."));
            return;
        }
        IFunctionSet* theirSet = other->FunctionSet();
        const std::vector<FunctionItem> items = theirSet->GetFunctions();
        if (udfs) {
            for (const FunctionItem& item : items) {
                if (item.itemtype != StaticUdf)
                    continue;
                const bool selected = m_udfs.TotalWeight() < kUdfWeightLimit;
                m_udfs.AddUDF(selected, item.weight, item.arity, item.paramlst, item.shortdef, item.definition);
            }
            m_udfs.Refresh();
            return;
        }
        const long theirMax = theirSet->MaxArity();
        // Read before anything is merged, since it is the arity limit for the DDFs further down
        // and must describe the set as the models know it.
        const long currentMax = set->MaxArity();
        // Compares the sum of both selected counts with the limit: 600 and 423 give 1023 and pass,
        // 600 and 424 give 1024 and are refused.
        if (set->SelectedCount() + theirSet->SelectedCount() >= kFunctionWeightLimit) {
            ShowInfo(FunctionWeightLimitMessage());
            return;
        }
        if (set->HasDdfs()) {
            const bool hasModels = m_run->HasModels();
            if (hasModels && !ConfirmArityImport(theirMax))
                return;
            for (int i = 0; i < theirSet->FunctionCount(); ++i) {
                FunctionItem item = items[static_cast<std::size_t>(i)];
                // With models, functions above the current largest arity are skipped, which is
                // what the user agreed to in ConfirmArityImport. Without models every built-in
                // function is taken.
                if (item.itemtype != BuiltInFunction || (hasModels && item.arity > currentMax))
                    continue;
                if (set->ContainsName(item.symbol)) {
                    // A function in both sets keeps one entry with the weights added: 2 here and 3
                    // in the file give 5. It ends up checked even if it was not before.
                    item.weight += set->GetFunctionByName(item.symbol).weight;
                    item.selected = true;
                    set->SelectFunction(item);
                } else {
                    set->AddFunction(item, BuiltInFunction);
                }
            }
            // The built-in functions were merged in the set and the list has to follow. This must
            // come before ImportDDFs, which goes by the list's total weight when it decides
            // whether a DDF can still be checked.
            m_math.UpdateNativeList(set->FunctionsXml());
            ImportDDFs(*other, currentMax);
        } else {
            for (int i = 0; i < theirSet->FunctionCount(); ++i) {
                const FunctionItem& item = items[static_cast<std::size_t>(i)];
                if (item.itemtype == BuiltInFunction)
                    set->AddFunction(item, BuiltInFunction);
            }
            m_math.UpdateNativeList(set->FunctionsXml());
            ImportDDFs(*other, kAnyArity);
        }
        m_math.ResetFilter();
        m_math.Refresh();
    } catch (const std::exception& e) {
        // A failed import leaves the run's functions as they were.
        try {
            // The set and the lists both have to go back. The set may hold merged built-in
            // functions and the lists new DDFs or UDFs, and the save that follows an import
            // command would write to the run whatever the lists still hold.
            set->SetFunctionsXml(savedFunctions);
            set->SetUdfsXml(savedUdfs);
            m_math.RestoreTable(savedMath);
            m_udfs.RestoreTable(savedUdfList);
        } catch (const std::exception& restore) {
            foundation::Logger::Log(QStringLiteral("ctlFunctions_Import"), QString::fromUtf8(restore.what()));
        }
        ReportImportFailure(e, udfs);
    }
}

// Restore and panel services ----------------------------------------------------------------------

void FunctionsPresenter::Restore(const std::shared_ptr<IRun>& run, QString& status)
{
    long command = 0;
    if (status.isEmpty()) {
        status = QStringLiteral("0");
    } else {
        bool ok = false;
        command = status.toLong(&ok);
        if (!ok)
            command = 0;
        if (command == cmd::kNewDynamicFunction || command == cmd::kImportFunctionSet)
            status = QStringLiteral("0");
        else if (command == cmd::kNewStaticFunction || command == cmd::kImportUDFs)
            status = QStringLiteral("1");
        else
            command = 0;
    }
    bool numeric = false;
    const long tab = status.toLong(&numeric);
    const auto step = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("ctlFunctions_Restore"), QString::fromUtf8(e.what()));
        }
    };
    // A panel that is already set up keeps its run and only updates the lists from it; the run
    // passed in is taken up by InitPanel in the other branch.
    if (m_initialized) {
        step([&] {
            if (IFunctionSet* set = Set()) {
                m_math.UpdateList(set->FunctionsXml());
                m_udfs.UpdateList(set->UdfsXml());
            }
        });
        step([&] { m_math.Refresh(); });
        step([&] {
            // A status that is not a number leaves the tab as it is here, while a first set-up
            // falls back to tab 0.
            if (numeric && m_selectedTab != tab)
                TabSwitched(tab);
        });
    } else {
        step([&] { InitPanel(run, numeric ? tab : 0); });
    }
    // Commands wait until the lists are filled and the tab is chosen, because they open an editor
    // or an import on those lists.
    step([&] {
        switch (command) {
        case cmd::kNewDynamicFunction: m_math.AddCustomFunction(); break;
        case cmd::kImportFunctionSet: ImportFunctionSetCommand(); break;
        case cmd::kImportUDFs: ImportUdfsCommand(); break;
        case cmd::kNewStaticFunction:
            // The UDFs are switched on first, so that the new one is added to an enabled list.
            if (!m_useUdfs)
                ClickUseUdfs(true);
            m_udfs.AddCustomFunction();
            break;
        default: break;
        }
    });
    step([&] { foundation::StateHelper::GetRunSummaryText(m_run.get(), 2); });
    NotifyView();
}

// Describes the current tab as a query string for the help, for example ft=0&fnum=5&arity=4&ddf=2
// on the functions tab. The UDF tab also reports whether the UDFs are in use.
QString FunctionsPresenter::HelpContext() const
{
    const auto number = [](long value) { return QString::number(value); };
    if (m_selectedTab == FunctionsTab)
        return QStringLiteral("ft=0&fnum=") + number(m_math.SelectedCount()) + QStringLiteral("&arity=")
               + number(m_math.SelectorMaxArity()) + QStringLiteral("&ddf=") + number(m_math.NextDFSymbolNumber());
    return QStringLiteral("ft=1&useudf=") + number(m_useUdfs ? 1 : 0) + QStringLiteral("&fnum=")
           + number(m_udfs.SelectedCount()) + QStringLiteral("&arity=") + number(m_udfs.SelectorMaxArity())
           + QStringLiteral("&ddf=") + number(m_udfs.NextDFSymbolNumber());
}

// The UDF list can be copied only while it shows at least one row; the functions tab always offers
// the copy.
bool FunctionsPresenter::SupportsCopy() const { return m_selectedTab == FunctionsTab || m_udfs.Count() > 0; }

QString FunctionsPresenter::CopyText() const
{
    return m_selectedTab == FunctionsTab ? m_math.CopyText() : m_udfs.CopyText();
}

// Gives the tab number in the form Restore accepts, so a saved status leads back to the same tab.
QString FunctionsPresenter::Status() const { return QString::number(m_selectedTab); }

} // namespace functions
