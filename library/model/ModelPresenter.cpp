/*
 * Keeps the state behind a panel that shows a run's current model as an expression tree, as Karva
 * or as generated code, and leaves the drawing to a view object. Restore takes the run, fills the
 * choice lists and loads the settings stored in it. After that the Clicked handlers change one
 * choice each and go on to ShowCode, which fills m_tree, m_html or m_text and sets m_viewKind to
 * tell the view which one counts; CommitSettings then writes the choices back into the run. The
 * types list follows from the language, so InitializeTypes has to run between a change of language
 * and ShowCode. While events are suspended, the Clicked handlers and CommitSettings do nothing.
 */
#include "library/model/ModelPresenter.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/shFolderWrapper.h"
#include "library/model/ScoringHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/codegen/CodeGenerator.h"
#include "interfaces/RunParameterType.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace model {

namespace keys = runfile::keys;
using foundation::Logger;
using foundation::RunHelper;

namespace {

// These two captions head the language list, and Restore compares a requested view name with them,
// so a change of wording also changes which names a caller can pass.
const QString kExpressionTreeCaption = QStringLiteral("Expression Tree");
const QString kKarvaCaption = QStringLiteral("Karva");
const QString kGatesGrammar = QStringLiteral("All Gates");

QString Key(const char* key) { return QLatin1String(key); }

// One section for each problem category, so the output type last picked for one kind of problem
// does not become the default of another: category 3 gives "Code_3".
QString OutputTypeSection(long category) { return QStringLiteral("Code_") + QString::number(category); }

const QString kOutputTypeSettingKey = QStringLiteral("cmbOutputType.ListIndex");

// Reads a number as the user's locale writes it and, failing that, in the C form. With a decimal
// comma in the locale, "12,5" passes at the first try, while a form the locale refuses still gets
// the second. Infinity and NaN count as unreadable, so callers can round the value without testing
// for them; on false the value is not to be used.
bool ParseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

// The view may be null: the methods here test it before each call, and ShowCode has a way to save
// the run without it.
ModelPresenter::ModelPresenter(IModelView* view) : m_view(view)
{
    m_fakeVisible = false;
    m_grammars.Enabled = false;
}

ModelPresenter::~ModelPresenter() = default;

// Suspensions nest: Restore holds one while it calls Init, InitializeTypes and ShowCode, which
// each take and release their own. Every true therefore needs exactly one matching false, which is
// why most callers leave the release to a scope guard.
void ModelPresenter::SetSuspendEvents(bool value) { foundation::InterfaceHelpers::StepLockCount(value, m_suspend); }

void ModelPresenter::Raise(int event, QVariantList arguments)
{
    if (m_view)
        m_view->Raise(event, arguments);
}

// Without a run the category is function finding, so the lists and enabling rules still have a
// category to work with.
long ModelPresenter::Category() const { return m_run ? m_run->ProblemCategory() : categories::kFunctionFinding; }

// Null when there is no run, no history or an empty history; callers have to test the result
// before using it.
std::shared_ptr<IModel> ModelPresenter::CurrentModel() const
{
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    return models && models->Count() > 0 ? models->CurrentModel() : nullptr;
}

int ModelPresenter::SelectedLanguage() const { return m_languages.Selected; }

QString ModelPresenter::GrammarName() const { return m_grammars.SelectedText(); }

// The position in the output type list doubles as the code handed to the generator; no selection
// counts as raw output.
int ModelPresenter::OutputTypeCode() const
{
    return m_outputTypes.Selected < 0 ? outputtype::kRaw : m_outputTypes.Selected;
}

// False when there is no model, so the choice of types stays disabled until one exists.
bool ModelPresenter::IsModelKindFourOrMore() const
{
    const auto model = CurrentModel();
    return model && model->ModelKind() >= 4;
}

// --- Initialisation --------------------------------------------------------

bool ModelPresenter::Init(const std::shared_ptr<IRun>& run, const QString& language)
{
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    m_zoom = 100;
    // The run must be in place before InitLanguages and the output type rules below, since both
    // ask Category(), which reads it.
    m_run = run;
    Clear();
    InitLanguages(language);
    m_outputTypes.Items = ScoringHelpers::OutputTypeCaptions();
    m_outputTypes.Selected = outputtype::kRaw;
    UpdateOutputTypeState();
    const long category = Category();
    if (RunHelper::IsRegressionLikeCategory(category) || category == categories::kLogicSynthesis) {
        // These categories always start with raw output, and the stored setting is not read for
        // them.
        m_outputTypes.Selected = outputtype::kRaw;
    } else {
        // For the remaining categories the last pick comes from the settings that
        // OutputTypeClicked writes. A value that is no number, is negative or lies past the end of
        // the captions gives way to the fallback: the most likely class for classification,
        // otherwise the probability. LoadSettings may replace the result later with the run's own
        // choice.
        const int fallback =
            category == categories::kClassification ? outputtype::kMostLikelyClass : outputtype::kProbability;
        bool ok = false;
        const int stored = foundation::RegistryLib::GetSettingValue(OutputTypeSection(category), kOutputTypeSettingKey,
                                                                    QString::number(fallback))
                               .toInt(&ok);
        m_outputTypes.Selected = ok && stored >= 0 && stored < m_outputTypes.Items.size() ? stored : fallback;
    }
    UpdateControlStates();
    m_initialized = true;
    return true;
}

// Builds the language list with the two built-in views first and the generator's languages for
// this category after them. SelectedLanguage() is a position in this list and is compared with the
// codelanguage constants, so the order must not change.
void ModelPresenter::InitLanguages(const QString& name)
{
    m_languages.Items = {kExpressionTreeCaption, kKarvaCaption};
    m_languages.Selected = -1;
    m_generator = std::make_unique<codegen::CodeGenerator>();
    QVariantList arguments{ObjectToVariant<IRun>(m_run), ScoringHelpers::GrammarsFolder()};
    if (!m_generator->Init(arguments)) {
        Logger::Log(QStringLiteral("InitLanguages"),
                    QStringLiteral("No grammar could be read from ") + ScoringHelpers::GrammarsFolder());
        // Without grammars only the two built-in views remain and nothing is selected. The null
        // generator is what the code methods test before they throw.
        m_generator.reset();
        return;
    }
    // A name that matches none of the generated languages leaves the expression tree selected. The
    // first generated language is the third item, so a match there gives 3 - 1 = 2.
    int matched = codelanguage::kExpressionTree;
    for (const QString& language : m_generator->Languages(Category())) {
        m_languages.Items << language;
        if (language == name)
            matched = int(m_languages.Items.size()) - 1;
    }
    m_languages.Selected = matched;
}

// Fills the types list for the language already selected; the name goes only to the log. Callers
// must therefore set m_languages.Selected first. The selected type comes from the index remembered
// for Karva or for the generated languages, not from the list's previous selection.
void ModelPresenter::InitializeTypes(const QString& name)
{
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    Logger::Log(QStringLiteral("InitializeTypes"), name);
    m_fakeVisible = false;
    const int language = SelectedLanguage();
    if (language == codelanguage::kExpressionTree) {
        m_grammars.Items.clear();
        m_grammars.Selected = -1;
        m_grammars.Enabled = false;
    } else if (language == codelanguage::kKarva) {
        m_grammars.Items = {QStringLiteral("Genes"), QStringLiteral("K-expressions")};
        m_grammars.Selected =
            m_karvaGrammarIndex < 0 || m_karvaGrammarIndex > 1 ? karvaform::kGenes : m_karvaGrammarIndex;
        // The form is a choice for Boolean models only (kind 4 or more);
        // the enabling below says the same, and it has the last word.
        m_grammars.Enabled = IsModelKindFourOrMore();
    } else if (language < 0) {
        m_grammars.Items.clear();
        m_grammars.Selected = -1;
        m_grammars.Enabled = false;
    } else {
        m_grammars.Items = m_generator ? m_generator->Types(Category(), m_languages.SelectedText()) : QStringList();
        m_grammars.Enabled = m_grammars.Items.size() >= 2 && IsModelKindFourOrMore();
        // With nothing remembered the first type is taken. A remembered index that the new list is
        // too short for gives no selection: index 2 in a list of two types becomes -1, and so does
        // 0 in an empty list.
        const int position = m_generatorGrammarIndex < 0 ? 0 : m_generatorGrammarIndex;
        m_grammars.Selected = position < m_grammars.Items.size() ? position : -1;
    }
}

// --- Enabling ----------------------------------------------------------------

void ModelPresenter::UpdateControlStates()
{
    // Sets the enabled state of each control from the data, the language and the category.
    // ShowCode switches the controls off while it works and relies on this method to bring them
    // back, on its error path as well.
    IDataSet* training = nullptr;
    std::shared_ptr<IDataSet> data;
    try {
        data = m_run ? m_run->GetDataset(IRun::kTraining) : nullptr;
        training = data.get();
    } catch (const std::exception&) {
        // A training set that cannot be read is treated like one without labels, so the other
        // controls still get their state.
        training = nullptr;
    }
    if (training && training->HasLabels()) {
        m_useLabels.Enabled = true;
    } else {
        // The tick goes as well as the enabling, because the generator is handed Checked whether
        // or not the box is enabled.
        m_useLabels.Checked = false;
        m_useLabels.Enabled = false;
    }
    const int language = SelectedLanguage();
    // These branches come after the label test and override it: neither the tree nor Karva offers
    // labels, even if the data has them. With no language selected none of them applies, and the
    // types and text-only states stay as they were.
    if (language == codelanguage::kExpressionTree) {
        m_grammars.Enabled = false;
        m_useLabels.Enabled = false;
        m_textOnly.Enabled = false;
    } else if (language == codelanguage::kKarva) {
        m_grammars.Enabled = IsModelKindFourOrMore();
        m_textOnly.Enabled = true;
        m_useLabels.Checked = false;
        m_useLabels.Enabled = false;
    } else if (language >= codelanguage::kFirstGenerated && Category() == categories::kLogicSynthesis) {
        m_grammars.Enabled = m_grammars.Items.size() >= 2 && IsModelKindFourOrMore();
        m_textOnly.Enabled = true;
    } else if (language >= codelanguage::kFirstGenerated) {
        m_grammars.Enabled = false;
        m_textOnly.Enabled = true;
    }
    m_languageEnabled = true;
    UpdateOutputTypeState();
}

void ModelPresenter::UpdateOutputTypeState()
{
    const long category = Category();
    const bool classes = category == categories::kClassification || category == categories::kLogisticRegression;
    // The output type is a choice only for the two class categories and only in generated code;
    // the tree and Karva do not use it.
    m_outputTypes.Enabled = classes && SelectedLanguage() >= codelanguage::kFirstGenerated;
}

// --- Views -------------------------------------------------------------------

QString ModelPresenter::WrapHtml(const QString& fragment)
{
    // The body attribute suppresses the browser's own context menu over the code.
    return QStringLiteral("<html><body oncontextmenu='return false' nowrap>") + fragment
           + QStringLiteral("</body></html>");
}

// Chooses the message by error number. Only kModelMismatch gets the text about the function set;
// any other number, including the 0 that ShowCode passes for an exception without one, gets the
// general text. The second sentence carries the closing font tag for the one opened in the return
// statement.
QString ModelPresenter::ErrorPage(long errorNumber)
{
    QString first, second;
    if (errorNumber == kModelMismatch) {
        first = QStringLiteral("The last evolved model and the current function set do not match.");
        second = QStringLiteral("Evolve a new model or restore the previous function set.</font>");
    } else {
        first = QStringLiteral("Error drawing tree. Either the last evolved model and the current settings do not "
                               "match or there was an unknown error.");
        second = QStringLiteral("Evolve a new model or restore the previous settings.</font>");
    }
    return QStringLiteral("<html><body oncontextmenu='return false'><font color='Red' face='Arial' size='2'>") + first
           + QStringLiteral("\r\n") + second + QStringLiteral("</body></html>");
}

QString ModelPresenter::StoppedPage()
{
    return QStringLiteral("<html><body oncontextmenu='return false'><font face='Arial' size='2'>The view was not "
                          "made: the save of the run was stopped. Choose the view again to make it.</font>"
                          "</body></html>");
}

// Plain text of the current model in the form picked in the types list, or an empty string when
// there is no model. Copy and SaveCode use it, so their text does not depend on what is on screen.
QString ModelPresenter::KarvaText() const
{
    const auto model = CurrentModel();
    if (!model)
        return QString();
    return model->CodeText(m_grammars.Selected == karvaform::kKExpressions ? codetext::kKExpressions
                                                                           : codetext::kGenes);
}

// Generates the code as plain text, whatever the text-only box says; the 0 in the call asks for
// text where ShowGeneratedCode passes 1 for markup. Throws when the generator or the run is
// missing, so callers need a handler.
QString ModelPresenter::GeneratedCodeText()
{
    if (!m_generator || !m_run)
        throw MrvnError(91, "ctlCode", "The code generator is not ready.");
    return m_generator->GenerateCode(m_languages.SelectedText(), m_useLabels.Checked, *m_run, 0, OutputTypeCode(),
                                     GrammarName());
}

// Fills either m_text or m_html and leaves the other with its old content, so readers must go by
// m_viewKind. The kind is set after the generator returns: if that throws, it still describes the
// earlier view until ShowCode puts up the error page.
void ModelPresenter::ShowGeneratedCode()
{
    if (!m_generator || !m_run)
        throw MrvnError(91, "ctlCode", "The code generator is not ready.");
    if (m_textOnly.Checked) {
        m_text = GeneratedCodeText();
        m_viewKind = CodeView::kText;
    } else {
        m_html = WrapHtml(m_generator->GenerateCode(m_languages.SelectedText(), m_useLabels.Checked, *m_run, 1,
                                                    OutputTypeCode(), GrammarName()));
        m_viewKind = CodeView::kHtml;
    }
}

// Lays the tree out at zoom / 100, so 150 gives a scale of 1.5. A failure is logged and not passed
// on; the test for an empty tree then turns it into a message for the view. ShowCode therefore
// stays in the tree view when drawing fails and does not show its error page.
void ModelPresenter::DrawExpressionTree(long zoom)
{
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    m_treeMessage.clear();
    try {
        m_tree.Init(float(zoom) / 100.0f);
        m_tree.DrawTree(m_run);
    } catch (const std::exception& e) {
        Logger::Log(QStringLiteral("DrawExpressionTree"), QString::fromUtf8(e.what()));
    }
    if (m_tree.IsEmpty())
        m_treeMessage = QStringLiteral("The expression tree of this model cannot be drawn: the model does not fit "
                                       "the run's current settings.");
}

// Makes the view for the selected language and type. Nothing happens without a run. With a run but
// no valid model or no language, the earlier content stays, while the controls are still updated
// and both parsing events raised.
void ModelPresenter::ShowCode()
{
    if (!m_run)
        return;
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    m_languageEnabled = false;
    m_grammars.Enabled = false;
    m_useLabels.Enabled = false;
    m_textOnly.Enabled = false;
    // Listeners get this event paired with kAfterParsing on every way out from here: the normal
    // end, the stopped save and the error page.
    Raise(codeevent::kBeforeParsing);
    try {
        const auto model = CurrentModel();
        if (SelectedLanguage() >= 0 && model && model->IsValid()) {
            // The generator and the tree layout read the working file: it
            // must hold what the run holds. A failed save stops the view. The
            // write of a large run takes seconds: the window turns meanwhile
            // (the shell is locked while the panel fills).
            if (m_run->Changed()) {
                auto* persist = dynamic_cast<IRunPersist*>(m_run.get());
                if (!persist)
                    throw MrvnError(75, "ShowCode", "The run could not be saved to its working file.");
                // With a view the save runs behind its wait form; without one the helper does the
                // same work directly. False means that the save was stopped, while a failure is
                // expected as an exception and ends at the error page.
                const bool saved = m_view ? m_view->SaveRunBehindWait(*persist, m_run->Path())
                                          : foundation::WaitHelpers::SaveRunOffWindow(persist, m_run->Path(), 0);
                if (!saved) {
                    // Stopped: the view waits for the user's next choice.
                    m_html = StoppedPage();
                    // This early return has to repeat the closing steps of the method, or the
                    // controls switched off above would stay off and listeners would miss the end
                    // of parsing.
                    m_viewKind = CodeView::kHtml;
                    UpdateControlStates();
                    Raise(codeevent::kAfterParsing);
                    if (m_view)
                        m_view->StateChanged();
                    return;
                }
            }
            const int language = SelectedLanguage();
            if (language == codelanguage::kExpressionTree) {
                m_textOnly.Enabled = false;
                m_saveEnabled = true;
                m_zoomEnabled = true;
                (void)model->Expression();
                DrawExpressionTree(GetZoom(m_zoomText));
                // Records the zoom actually drawn, which ZoomPicked compares with the next choice
                // to decide whether to draw again.
                m_zoom = GetZoom(m_zoomText);
                m_viewKind = CodeView::kTree;
                m_saveCaption = QStringLiteral("Save Image");
                // m_fakeVisible and m_grammars.Visible are set as opposites in each of the three
                // language branches, so one of the two shows at a time. A new branch has to set
                // both.
                m_fakeVisible = true;
                m_grammars.Visible = false;
            } else if (language == codelanguage::kKarva) {
                m_saveEnabled = true;
                m_zoomEnabled = false;
                const bool kExpressions = m_grammars.Selected == karvaform::kKExpressions;
                if (!m_textOnly.Checked) {
                    m_html = WrapHtml(kExpressions ? model->ExpressionHtml() : model->Expression());
                    m_viewKind = CodeView::kHtml;
                } else {
                    m_text = model->CodeText(kExpressions ? codetext::kKExpressions : codetext::kGenes);
                    m_viewKind = CodeView::kText;
                }
                m_saveCaption = QStringLiteral("Save Code");
                m_fakeVisible = false;
                m_grammars.Visible = true;
            } else {
                m_saveEnabled = true;
                m_zoomEnabled = false;
                ShowGeneratedCode();
                m_saveCaption = QStringLiteral("Save Code");
                const bool gates = Category() == categories::kLogicSynthesis;
                m_fakeVisible = !gates;
                m_grammars.Visible = gates;
            }
        }
        UpdateControlStates();
    } catch (const std::exception& e) {
        // The exception may have come before the update at the end of the try block, so the
        // controls are brought back here before the error page is set.
        UpdateControlStates();
        const auto* error = dynamic_cast<const MrvnError*>(&e);
        Logger::Log(QStringLiteral("ShowCode"), QString::fromUtf8(e.what()));
        m_html = ErrorPage(error ? error->Number() : 0);
        m_viewKind = CodeView::kHtml;
    }
    Raise(codeevent::kAfterParsing);
    if (m_view)
        m_view->StateChanged();
}

// --- Settings ------------------------------------------------------------------

bool ModelPresenter::SaveSettings()
{
    // Writes the panel's choices into the run's parameters and returns whether any of them
    // differed from what was stored. CommitSettings needs that answer to avoid marking an
    // untouched run as changed.
    IRun* run = m_run.get();
    if (!run || !run->Parameters())
        return false;
    bool changed = false;
    const auto store = [&](const char* key, const QVariant& value, long type) {
        // Values are compared as booleans or whole numbers and not as variants, so a stored text
        // "100" equals the number 100 and is not written again. A parameter that is not there yet
        // counts as different and gets stored.
        const QVariant old = RunHelper::GetParam(Key(key), run, QVariant());
        const bool same =
            old.isValid()
            && (type == kParamBoolean ? old.toBool() == value.toBool() : old.toLongLong() == value.toLongLong());
        if (!same) {
            RunHelper::StoreParam(Key(key), value, type, run);
            changed = true;
        }
    };
    store(keys::kCodeLanguage, qlonglong(m_languages.Selected), kParamLong);
    store(keys::kCodeGrammarType, qlonglong(m_grammars.Selected), kParamLong);
    store(keys::kCodeOutputType, qlonglong(m_outputTypes.Selected), kParamLong);
    store(keys::kCodeUseFieldNames, m_useLabels.Checked, kParamBoolean);
    store(keys::kCodeTextOnly, m_textOnly.Checked, kParamBoolean);
    // The zoom is stored as a bare number: "150%" goes in as 150.
    store(keys::kCodeTreeZoom, qlonglong(GetZoom(m_zoomText)), kParamLong);
    return changed;
}

void ModelPresenter::LoadSettings()
{
    // Takes over the choices stored in the run. A missing or unusable value leaves the current
    // choice alone, so whatever Init set serves as the default.
    IRun* run = m_run.get();
    if (!run || !run->Parameters())
        return;
    const auto select = [&](const char* key, ChoiceList& list) {
        const QVariant value = RunHelper::GetParam(Key(key), run, QVariant());
        if (!value.isValid())
            return;
        bool ok = false;
        const long long stored = value.toLongLong(&ok);
        if (!ok)
            return;
        // -1 is a valid stored value and means no selection. Other values must fit the list as it
        // is filled now, so the types list has to belong to the right language before its index
        // can be accepted.
        if (stored == -1)
            list.Selected = -1;
        else if (stored >= 0 && stored < list.Items.size())
            list.Selected = int(stored);
    };
    select(keys::kCodeLanguage, m_languages);
    select(keys::kCodeGrammarType, m_grammars);
    select(keys::kCodeOutputType, m_outputTypes);
    const QVariant labels = RunHelper::GetParam(Key(keys::kCodeUseFieldNames), run, QVariant());
    if (labels.isValid())
        m_useLabels.Checked = labels.toBool();
    const QVariant textOnly = RunHelper::GetParam(Key(keys::kCodeTextOnly), run, QVariant());
    if (textOnly.isValid())
        m_textOnly.Checked = textOnly.toBool();
    // Accepts the zoom with or without a percent sign, and only above zero. It is rounded half to
    // even and capped at kMaxZoom, so 112.5 becomes "112%".
    const QVariant zoom = RunHelper::GetParam(Key(keys::kCodeTreeZoom), run, QVariant());
    double value = 0;
    if (zoom.isValid() && ParseNumber(zoom.toString().remove(QLatin1Char('%')), value) && value > 0)
        m_zoomText =
            QString::number(std::min<long>(kMaxZoom, long(automation::NumberText::RoundHalfEvenToInteger(value))))
            + QLatin1Char('%');
}

void ModelPresenter::CommitSettings()
{
    // Callers must have released their own suspension first, or nothing is stored and no event is
    // raised.
    if (SuspendEvents())
        return;
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    bool changed = false;
    try {
        changed = SaveSettings();
    } catch (const std::exception& e) {
        Logger::Log(QStringLiteral("CommitSettings"), QString::fromUtf8(e.what()));
    }
    // Both events go out even if no setting differed or the save failed; only the changed mark on
    // the run depends on the comparison.
    Raise(codeevent::kCodeChanged);
    Raise(codeevent::kLanguageChanged, {m_languages.Selected});
    // Only a choice that differs from the stored one makes the run unsaved.
    if (changed && m_run)
        m_run->SetChanged(true);
}

// --- Restore -----------------------------------------------------------------------

void ModelPresenter::Restore(const std::shared_ptr<IRun>& run, QString& view)
{
    SetSuspendEvents(true);
    // Tells the guard that the suspension was already released by hand further down; a second
    // release would upset the count of an outer caller.
    bool resumed = false;
    shellbase::ScopeGuard resume([] {},
                                 [&] {
                                     if (!resumed)
                                         SetSuspendEvents(false);
                                 });
    if (!m_initialized) {
        try {
            Init(run, view);
            const long stored = RunHelper::GetParamWhole(Key(keys::kCodeLanguage), run.get(), 0);
            // The view string is also an output: a caller that names no view gets back the caption
            // of the language stored in the run, and the code below then selects it like a
            // requested one.
            if (view.isEmpty()) {
                if (stored >= 0 && stored < m_languages.Items.size())
                    view = m_languages.Items[int(stored)];
            }
            // Two rounds are needed because the stored type can only be checked against the types
            // of the stored language. Say Init selected the tree and the run holds language 3 with
            // type 1: the first round finds an empty types list, refuses the 1 and selects
            // language 3; the second fills that language's types and can accept the 1.
            for (int round = 0; round < 2; ++round) {
                InitializeTypes(view);
                LoadSettings();
            }
        } catch (const std::exception& e) {
            Logger::Log(QStringLiteral("Varnholt_ctlCode_Init"), QString::fromUtf8(e.what()));
        }
    }
    // "0" and "1" stand for the tree and Karva; anything else is taken as a caption.
    if (!view.isEmpty()) {
        if (view == QLatin1String("0")) {
            m_languages.Selected = codelanguage::kExpressionTree;
            InitializeTypes(view);
        } else if (view == QLatin1String("1")) {
            m_languages.Selected = codelanguage::kKarva;
            // Asking for Karva by its number always starts with the genes, whatever form was
            // picked before.
            m_karvaGrammarIndex = karvaform::kGenes;
            InitializeTypes(view);
        } else {
            // Captions may arrive with the menu's ampersand marks, which the list does not have. A
            // name found nowhere in the list keeps the current language.
            view.remove(QLatin1Char('&'));
            for (int i = 0; i < m_languages.Items.size(); ++i)
                if (m_languages.Items[i].compare(view, Qt::CaseInsensitive) == 0) {
                    m_languages.Selected = i;
                    break;
                }
            InitializeTypes(view);
            if (Category() == categories::kLogicSynthesis && m_grammars.Selected < 0 && !m_grammars.Items.isEmpty())
                m_grammars.Selected = 0;
        }
    }
    if (m_languages.Selected >= 0 && m_initialized && RunHelper::ValidateSettings(run.get())) {
        // ShowCode and CommitSettings work on m_run, so the run has to be taken over before either
        // of them.
        m_run = run;
        ShowCode();
        // Released by hand and not by the guard, because CommitSettings returns at once while
        // events are suspended.
        SetSuspendEvents(false);
        resumed = true;
        CommitSettings();
    } else {
        // With no language, a failed first initialisation or settings that do not validate, the
        // run is still taken over and the controls updated, but no view is made and nothing is
        // written to the run.
        m_run = run;
        UpdateControlStates();
    }
    if (m_view)
        m_view->StateChanged();
}

// Empties the shown content and goes back to the first language and no labels. The run, the types,
// the text-only choice and the zoom are kept.
void ModelPresenter::Clear()
{
    SetSuspendEvents(true);
    shellbase::ScopeGuard resume([] {}, [this] { SetSuspendEvents(false); });
    m_tree.ClearAll();
    m_text.clear();
    m_html.clear();
    m_treeMessage.clear();
    m_viewKind = CodeView::kNone;
    if (!m_languages.Items.isEmpty())
        m_languages.Selected = 0;
    m_useLabels.Checked = false;
}

// Only the tree gives up its hold on the run; the presenter keeps m_run, so ShowCode can still
// make the view again.
void ModelPresenter::Hide() { m_tree.ReleaseRun(); }

// Both commands make the view anew from the current model without storing settings; other ids are
// ignored.
void ModelPresenter::ProcessCommand(long id)
{
    if (id == cmd::kAddNeutralGene || id == cmd::kAddNeutralGenesToModel)
        ShowCode();
}

// --- Handlers ------------------------------------------------------------------------

void ModelPresenter::RunLanguageSteps()
{
    // The common path of the language, output type, label and model changes. The types come first
    // because ShowCode reads the selected one, and the settings are stored last so that they hold
    // the final selections.
    if (SelectedLanguage() < 0)
        return;
    m_languageEnabled = false;
    m_outputTypes.Enabled = false;
    try {
        InitializeTypes(m_languages.SelectedText());
        ShowCode();
        CommitSettings();
    } catch (const std::exception& e) {
        Logger::Log(QStringLiteral("Varnholt_ctlCode_cmbLang_Click"), QString::fromUtf8(e.what()));
    }
    // Placed after the handler so that the language list comes back even when one of the steps
    // threw.
    m_languageEnabled = true;
    if (m_view)
        m_view->StateChanged();
}

// Ignores positions outside the list and clicks that arrive while events are suspended, so a
// selection set by the presenter's own steps does not start another round.
void ModelPresenter::LanguageClicked(int position)
{
    if (SuspendEvents() || position < 0 || position >= m_languages.Items.size())
        return;
    m_languages.Selected = position;
    RunLanguageSteps();
}

// Goes straight to ShowCode, because InitializeTypes would put back the remembered type over the
// one just picked.
void ModelPresenter::GrammarClicked(int position)
{
    if (SuspendEvents() || SelectedLanguage() < 0 || position < 0 || position >= m_grammars.Items.size())
        return;
    m_grammars.Selected = position;
    ShowCode();
    // Karva and the generated languages each remember their own index. With K-expressions picked
    // in Karva, a switch to a generated language and its first type leaves 1 in
    // m_karvaGrammarIndex, and a return to Karva selects K-expressions again. All generated
    // languages share the other index.
    if (SelectedLanguage() == codelanguage::kKarva)
        m_karvaGrammarIndex = position;
    else
        m_generatorGrammarIndex = position;
    CommitSettings();
    m_languageEnabled = true;
    if (m_view)
        m_view->StateChanged();
}

void ModelPresenter::OutputTypeClicked(int position)
{
    if (SuspendEvents() || position < 0 || position >= m_outputTypes.Items.size())
        return;
    m_outputTypes.Selected = position;
    RunLanguageSteps();
    // Kept outside the run as well, as the default that Init reads for the next run of this
    // category.
    foundation::RegistryLib::SaveSettingValue(OutputTypeSection(Category()), kOutputTypeSettingKey,
                                              QString::number(position));
}

void ModelPresenter::UseLabelsClicked(bool checked)
{
    if (SuspendEvents())
        return;
    // With no language selected only the flag changes, since RunLanguageSteps returns at once.
    m_useLabels.Checked = checked;
    RunLanguageSteps();
}

void ModelPresenter::TextOnlyClicked(bool checked)
{
    if (SuspendEvents())
        return;
    // The text-only choice does not affect the types list, so the view is made again without
    // InitializeTypes.
    m_textOnly.Checked = checked;
    ShowCode();
    CommitSettings();
}

// Draws only when the zoom differs from the one last drawn, then rewrites the text from the
// number, so the box shows a clean percentage. From 100, the entry "150" draws at 1.5 and leaves
// "150%"; an unreadable entry counts as 100 and leaves "100%" with no new drawing.
void ModelPresenter::ZoomPicked(const QString& text)
{
    const long z = GetZoom(text);
    if (z != m_zoom) {
        m_zoomText = text;
        DrawExpressionTree(z);
        m_zoom = z;
    }
    m_zoomText = QString::number(m_zoom) + QLatin1Char('%');
    CommitSettings();
    if (m_view)
        m_view->StateChanged();
}

// Typed text is corrected before it is used: "0" becomes "1" and ends as "1%", while "-5" becomes
// "100".
void ModelPresenter::ZoomEntered(const QString& text) { ZoomPicked(ConfirmZoomEntry(text)); }

void ModelPresenter::ModelSelectorChanged()
{
    try {
        RunLanguageSteps();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("ModelPresenter::ModelSelectorChanged"));
    }
    // Raised even if the new view could not be made, since the current model has changed either
    // way.
    Raise(codeevent::kCurrentModelChanged);
}

// --- Rules ---------------------------------------------------------------------

long ModelPresenter::GetZoom(const QString& text)
{
    // Turns the zoom text into a whole percentage: 100 if it cannot be read, otherwise rounded
    // half to even, so 112.5 gives 112 and 113.5 gives 114. There is no lower limit here;
    // ConfirmZoomEntry takes care of zero and negative entries.
    QString t = text;
    t.remove(QLatin1Char('%'));
    double value = 0;
    if (!ParseNumber(t, value))
        return 100;
    const double rounded = automation::NumberText::RoundHalfEven(value);
    // The cap is tested on the floating-point value, before the conversion, so a huge entry cannot
    // overflow the whole number.
    return rounded > kMaxZoom ? kMaxZoom : long(rounded);
}

QString ModelPresenter::ConfirmZoomEntry(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('%'));
    double value = 0;
    if (!ParseNumber(t, value))
        return QStringLiteral("100");
    // The rounded value only decides whether the entry is acceptable. A good entry goes back as
    // typed, without the percent sign, and GetZoom does its rounding; 0.5 rounds to 0 and so
    // becomes "1".
    const long whole = long(automation::NumberText::RoundHalfEvenToInteger(value));
    if (whole == 0)
        return QStringLiteral("1");
    if (whole < 0)
        return QStringLiteral("100");
    return t.trimmed();
}

// Adds the extension unless the name already ends with it. The comparison is case-sensitive:
// "tree.BMP" with "bmp" becomes "tree.BMP.bmp". An empty extension leaves the name as chosen.
QString ModelPresenter::SavePath(const QString& chosen, const QString& extension)
{
    if (extension.isEmpty())
        return chosen;
    const QString tail = QLatin1Char('.') + extension;
    return chosen.endsWith(tail, Qt::CaseSensitive) ? chosen : chosen + tail;
}

// --- Clipboard, save, help ------------------------------------------------------------

bool ModelPresenter::SupportsCopy() const { return m_run != nullptr; }

// Empty when no language is selected, as there is then nothing to name.
QString ModelPresenter::CopyCaption() const
{
    if (SelectedLanguage() == codelanguage::kExpressionTree)
        return QStringLiteral("&Copy Tree");
    return SelectedLanguage() >= codelanguage::kKarva ? QStringLiteral("&Copy Model") : QString();
}

void ModelPresenter::Copy()
{
    if (!SupportsCopy() || !m_view)
        return;
    const int language = SelectedLanguage();
    if (language == codelanguage::kExpressionTree) {
        m_view->CopyTreeImage();
        return;
    }
    try {
        // Last resort when the view offers no text: the whole model is made afresh for the
        // clipboard. This can throw for a missing generator, which the handler below turns into a
        // message.
        const auto whole = [&]() { return language == codelanguage::kKarva ? KarvaText() : GeneratedCodeText(); };
        QString text;
        if (m_textOnly.Checked) {
            text = m_view->SelectedText();
            if (text.isEmpty())
                text = whole();
        } else {
            // The formatted view prefers the selection, then the text of the document as shown.
            // The text-only branch skips the middle step, since its whole text is the plain code
            // itself.
            text = m_view->SelectedText();
            if (text.isEmpty())
                text = m_view->DocumentText();
            if (text.isEmpty())
                text = whole();
        }
        m_view->SetClipboardText(text);
    } catch (const std::exception& e) {
        m_view->PromptInfo(QStringLiteral("The model could not be copied: ") + QString::fromUtf8(e.what()));
    }
}

// True only after a file was written; a cancelled dialog, nothing to save and a failure all give
// false, and failures are also shown to the user.
bool ModelPresenter::SaveCode()
{
    if (SuspendEvents() || !m_run || !m_view)
        return false;
    const QString folder =
        foundation::FileHelpers::GetDirectory(foundation::shFolderWrapper::GetDefaultFolder(QStringLiteral("*.*")));
    const int language = SelectedLanguage();
    QString error;
    try {
        // The kind of view on screen decides between image and text. The language only picks the
        // text to write.
        if (m_viewKind == CodeView::kTree) {
            const QString chosen = m_view->AskSavePath(m_run->Name() + QStringLiteral(".bmp"), folder);
            if (chosen.isEmpty())
                return false;
            const QString path = SavePath(chosen, QStringLiteral("bmp"));
            if (m_view->SaveTreeImage(path, error))
                return true;
            m_view->PromptInfo(QStringLiteral("The expression tree could not be saved to %1: %2").arg(path, error));
            return false;
        }
        if (m_viewKind != CodeView::kHtml && m_viewKind != CodeView::kText)
            return false;
        QString text, extension;
        if (language == codelanguage::kKarva) {
            text = KarvaText();
            extension = QStringLiteral("txt");
        } else if (language >= codelanguage::kFirstGenerated) {
            // The file gets freshly made plain text even when the screen shows the formatted view.
            // This call throws when there is no generator, so the next line can use m_generator
            // without a test.
            text = GeneratedCodeText();
            extension = m_generator->GetFileExtension(m_languages.SelectedText(), *m_run, GrammarName());
        } else {
            return false;
        }
        const QString proposed = extension.isEmpty() ? m_run->Name() : m_run->Name() + QLatin1Char('.') + extension;
        const QString chosen = m_view->AskSavePath(proposed, folder);
        if (chosen.isEmpty())
            return false;
        // The proposed name already ends with the extension; this puts it back if the user typed a
        // name without it.
        const QString path = SavePath(chosen, extension);
        if (foundation::FileHelpers::SaveTextFile(path, text, error))
            return true;
        m_view->PromptInfo(QStringLiteral("The code could not be saved to %1: %2").arg(path, error));
    } catch (const std::exception& e) {
        Logger::Log(QStringLiteral("Varnholt_ctlCode_cmdSaveCode_Click"), QString::fromUtf8(e.what()));
        m_view->PromptInfo(QStringLiteral("The code could not be saved: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

// Describes the panel's choices as a query string for the help. Missing selections are given as 0
// and the zoom loses its percent sign: language 1 with no type or output type, zoom "100%", no
// labels and text only gives lg=1&lgo=0&ot=0&z=100&lbl=0&txt=1.
QString ModelPresenter::Context() const
{
    const int lg = m_languages.Selected < 0 ? 0 : m_languages.Selected;
    const int lgo = m_grammars.Selected < 0 ? 0 : m_grammars.Selected;
    const int ot = m_outputTypes.Selected < 0 ? 0 : m_outputTypes.Selected;
    QString zoom = m_zoomText;
    zoom.remove(QLatin1Char('%'));
    return QStringLiteral("lg=%1&lgo=%2&ot=%3&z=%4&lbl=%5&txt=%6")
        .arg(lg)
        .arg(lgo)
        .arg(ot)
        .arg(zoom)
        .arg(m_useLabels.Checked ? 1 : 0)
        .arg(m_textOnly.Checked ? 1 : 0);
}

} // namespace model
