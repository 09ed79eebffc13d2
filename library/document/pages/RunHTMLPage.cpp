/*
 * Builds the HTML report of a run by replacing placeholders in a template picked by the problem
 * category. Init has to come first: it keeps the run and copies the template text from a store
 * shared under a mutex, which ReadTemplate can fill beforehand. GetHTML then fills the run's own
 * fields, the configured report items, the function set, the variables and the model tables, in
 * that order. The steps edit the same m_page, so a placeholder filled early is gone for later
 * steps, and this is how special cases take precedence over the general items.
 */
#include "library/document/pages/RunHTMLPage.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/keys/Status.h"
#include "interfaces/ProblemCategory.h"

#include "interfaces/FunctionItem.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/RunHelpersLib.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/history/HistoryHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "interfaces/IAppPaths.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>

namespace keys = runfile::keys;
namespace fitness = runfile::fitness;

namespace document {
namespace {

using foundation::RunHelper;

// The report's fragments are set in the report's own small type: Tahoma at
// 10 pixels (font size 1), model expressions in Courier.
const QString kFont = QStringLiteral("<font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1'>");
const QString kCodeFont = QStringLiteral("<font style='FONT-SIZE: 10px' face='Courier,monospace' size='1'>");
// The fitness settings rows write the size in lower case.
const QString kSettingsRowFont = QStringLiteral("<font style='font-size: 10px' face='Tahoma,sans-serif' size='1'>");
// The two red "ne" cells of an untested model and the note above the tables.
const QString kUntestedFitnessCell =
    QStringLiteral("<td><font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' color='Red' size='1'>ne</font></td>");
const QString kUntestedStatisticCell =
    QStringLiteral("<td><font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1' color='Red'>ne</font></td>");
const QString kUntestedNoteFont =
    QStringLiteral("<font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1' color='#ff0000'>");
// A label and its value share a settings row half and half, the value to
// the right.
const QString kLabelCell = QStringLiteral("<td width='50%'>");
const QString kValueCell = QStringLiteral("<td width='50%' align='right'>");

// The templates read so far, by file, and the folder tests point to. A run's
// opening reads its category's template on its worker (a read on the
// window's thread can wait for a busy disk); the window's thread then builds
// the report from the text held here.
struct Templates {
    // Guards both members below, which are reached from more than one thread.
    QMutex Lock;
    // Empty means that the application's own "config" folder is used.
    QString FolderOverride;
    // The key is the full path, so the same template name in another folder is a separate entry.
    // Nothing here removes entries; a file changed on disk is taken up by the next ReadTemplate.
    QHash<QString, QString> Held;
};

// One store serves all report pages of the program and is created on first use.
Templates& TemplateStore()
{
    static Templates templates;
    return templates;
}

QString TemplatePath(long problemCategory)
{
    // TemplateFolder takes the store's lock, and a QMutex is not recursive by default, so this
    // must be called without holding that lock.
    QString folder = RunHTMLPage::TemplateFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + RunHTMLPage::TemplateName(problemCategory);
}

// Reads the template file and holds its text; raises 53 when it cannot be
// read.
QString ReadAndHold(const QString& path)
{
    QFile file(path);
    // A failed read raises the error before the store is touched, so a text held earlier for this
    // path stays.
    if (!file.open(QIODevice::ReadOnly))
        throw MrvnError(53, "RunHTMLPage::Init", "File not found: " + file.fileName().toStdString());
    QString text = QString::fromUtf8(file.readAll());
    Templates& store = TemplateStore();
    // The lock is taken only after the file has been read, so a slow disk does not keep other
    // threads waiting for the store.
    const QMutexLocker lock(&store.Lock);
    store.Held.insert(path, text);
    return text;
}

// A parameter value as the report shows it: numbers in the user's locale,
// anything else as escaped text.
QString ValueText(const QVariant& value)
{
    bool numeric = false;
    const double x = value.toDouble(&numeric);
    // A string such as "0.5" converts to a number as well; the type check keeps it as the text it
    // was stored as, while a real number 0.5 is written in the user's format.
    if (numeric && value.typeId() != QMetaType::QString)
        return automation::NumberText::FormatUser(x);
    return value.toString().toHtmlEscaped();
}

// These are the items that ItemText shows as percentages.
bool IsUpDownKey(const QString& key)
{
    return key == QLatin1String(keys::kTrainUpDownAccuracy) || key == QLatin1String(keys::kTrainUpDownError)
           || key == QLatin1String(keys::kTestUpDownAccuracy) || key == QLatin1String(keys::kTestUpDownError);
}

// One row of the fitness settings; value is HTML already.
QString SettingsRowText(const QString& id, const QString& label, const QString& value)
{
    return QStringLiteral("<tr id='") + id + QStringLiteral("'>   ") + kLabelCell + kSettingsRowFont + label
           + QStringLiteral("</font></td>   ") + kValueCell + kSettingsRowFont + value
           + QStringLiteral("</font></td></tr>");
}

// The model holds figures for the validation (time series: testing) set:
// computed in this session, or stored with the model by an earlier test
// and shown by the History panel. A model that was never tested on that set
// has no maximum fitness for it.
bool HasTestingFigures(IModel& model)
{
    // The cast gives null when the model offers no IModelStats; the stored figures then decide
    // alone.
    auto* stats = dynamic_cast<IModelStats*>(&model);
    if (stats && stats->StatsCalculated(2))
        return true;
    // A fitness of 0 is a valid result and passes, whereas a maximum of 0 means the model was not
    // tested.
    const double fitness = model.TestingFitness();
    const double maximum = model.TestingMaxFitness();
    return std::isfinite(fitness) && !RunHelper::IsMissingStat(fitness) && std::isfinite(maximum)
           && !RunHelper::IsMissingStat(maximum) && maximum > 0;
}

// A computed figure (R-square, a correlation) as the report shows it.
QString Figure(double value) { return RunHelper::FormatStat(value); }

// The value is put in as HTML, so callers pass numbers or text that is escaped already.
QString Cell(const QString& value, bool space = true)
{
    return QStringLiteral("<td>") + kFont + value + (space ? QStringLiteral("&nbsp;") : QString())
           + QStringLiteral("</font></td>");
}

} // namespace

QString RunHTMLPage::TemplateName(long problemCategory)
{
    // Classification and logistic regression, 1 and 4, share a template. Category 0 and unknown
    // ones get the function finding page.
    switch (problemCategory) {
    case 1:
    case 4: return QStringLiteral("RunCL.htm");
    case 3: return QStringLiteral("RunLS.htm");
    case 2: return QStringLiteral("RunTS.htm");
    default: return QStringLiteral("RunFF.htm");
    }
}

QString RunHTMLPage::TemplateFolder()
{
    {
        // The inner block gives the lock back before the application paths are asked.
        Templates& store = TemplateStore();
        const QMutexLocker lock(&store.Lock);
        if (!store.FolderOverride.isEmpty())
            return store.FolderOverride;
    }
    return foundation::FileHelpers::GetAppPaths().FolderPath(QStringLiteral("config"));
}

void RunHTMLPage::SetTemplateFolder(const QString& folder)
{
    Templates& store = TemplateStore();
    const QMutexLocker lock(&store.Lock);
    // Texts already held stay in the store, but they are keyed by path and so are not used for the
    // new folder. An empty folder brings back the default.
    store.FolderOverride = folder;
}

// Reads the file even when its text is held already and replaces that text. The result is not
// needed here; filling the store is the purpose.
void RunHTMLPage::ReadTemplate(long problemCategory) { ReadAndHold(TemplatePath(problemCategory)); }

void RunHTMLPage::Init(std::shared_ptr<IRun> run, void*)
{
    // Without a run nothing is changed, and GetHTML raises its error if no earlier Init succeeded.
    if (!run)
        return;
    m_run = std::move(run);
    m_hasRndConstants = RunHelper::GetParamWhole(keys::kNCuse, m_run.get(), 0) == 1;
    const QString path = TemplatePath(m_run->ProblemCategory());
    std::optional<QString> held;
    {
        // The text is copied out under the lock, and the lock is released at the end of this
        // block. ReadAndHold takes the same lock, so calling it from inside would block for good.
        Templates& store = TemplateStore();
        const QMutexLocker lock(&store.Lock);
        if (const auto found = store.Held.constFind(path); found != store.Held.constEnd())
            held = *found;
    }
    // m_page is a working copy: filling it leaves the held template with its placeholders for the
    // next report.
    m_page = held ? *held : ReadAndHold(path);
    // Set last, so a template that cannot be read does not mark the page as ready.
    m_initialised = true;
}

// Replaces each occurrence, matched by case, and does nothing when the placeholder is absent. The
// inserted text becomes part of the page and is searched by later calls.
void RunHTMLPage::Replace(const QString& placeholder, const QString& text) { m_page.replace(placeholder, text); }

// Also false when the run has no parameters object. m_run must be set, which Init sees to.
bool RunHTMLPage::HasParam(const QString& key) const
{
    IRunParameters* parameters = m_run->Parameters();
    return parameters && parameters->Exists(key);
}

QString RunHTMLPage::ParamText(const QString& key) const { return ValueText(RunHelper::GetParam(key, m_run.get(), 0)); }

QString RunHTMLPage::GetHTML(bool showFullReport, QStringList* modelTables)
{
    if (!m_initialised)
        throw MrvnError(40101, "Varnholt_RunHTMLPage_GetHTML", "Object uninitialised");
    // Runs before the report items, because the item list can hold some of the same keys with a
    // plainer value.
    FillRunFields();
    const long category = m_run->ProblemCategory();
    // For a time series a setting decides whether there is a testing set; in the other categories
    // it is the presence of data set 2.
    const bool testing = category == categories::kTimeSeries
                             ? RunHelper::GetParamWhole(keys::kTsIsTesting, m_run.get(), 0) == 1
                             : m_run->GetDataset(2) != nullptr;
    const auto items = frmTree::RunPageItems();
    // Without the item list an empty string is returned instead of a half-filled page.
    if (!items)
        return QString();
    for (const ConfigNode& item : *items) {
        const QString key = item.Text.trimmed();
        // An empty key has to be skipped: QString::replace with an empty search text would insert
        // the value around each character of the page.
        if (key.isEmpty())
            continue;
        // The first attribute's value alone marks an item as a statistic; its name is not looked
        // at.
        const bool statistic = !item.Attributes.empty() && item.Attributes.front().second == QLatin1String("1");
        // Items are replaced in list order, so a key that is the beginning of a longer key also
        // hits the longer one if it comes first.
        Replace(key, ItemText(key, statistic));
    }
    Replace(QStringLiteral("Run/GeneticOperators/Strategy"),
            RunHelper::GetStrategyName(RunHelper::GetParamWhole(keys::kStrategies, m_run.get(), 0)));
    FillFunctionSet();
    Replace(QStringLiteral("<Variables/>"), VariablesSection());
    IModelHistory* models = m_run->Models();
    QStringList tables;
    // ModelHistory uses the history without a check of its own, so it is called only when there is
    // one with models.
    if (models && models->Count() > 0)
        tables = ModelHistory(showFullReport, testing);
    // A caller that passes a list gets the tables one by one, and their place in the page is
    // emptied; otherwise they are joined into the page.
    if (modelTables) {
        Replace(QStringLiteral("<ModelHistory/>"), QString());
        *modelTables = std::move(tables);
    } else {
        Replace(QStringLiteral("<ModelHistory/>"), tables.join(QString()));
    }
    // m_page stays filled after this, so a fresh report needs Init again to bring back the
    // placeholders.
    return m_page;
}

QString RunHTMLPage::ItemText(const QString& key, bool statistic) const
{
    IRunParameters* parameters = m_run->Parameters();
    // A missing parameter gives "--", so its key does not remain visible in the report.
    if (!parameters || !parameters->Exists(key))
        return QStringLiteral("--");
    const QVariant value = parameters->ItemByKey(key).Value;
    QString text;
    bool numeric = false;
    // The value is converted by way of its text, so a number stored as a string counts as a number
    // here, unlike in ValueText.
    const double x = value.toString().toDouble(&numeric);
    if (numeric) {
        text = automation::NumberText::FormatUser(x);
        // The two markers are themselves numbers and have to be caught before any rounding or
        // percentage is applied; for an item that is no statistic they print as plain numbers.
        if (statistic && RunHelper::IsUndefinedStat(x)) {
            text = QStringLiteral("UNDEFINED");
        } else if (statistic && RunHelper::IsMissingStat(x)) {
            text = QStringLiteral("--");
        } else {
            // The rounded value serves only to recognise 0, 1 and -1: 0.9999999999999999 rounds to
            // 1 at fifteen decimals and is shown as "1", while 0.25 keeps the text formatted
            // above.
            const double rounded = std::round(x * 1e15) / 1e15;
            if (rounded == 0)
                text = QStringLiteral("0");
            else if (rounded == 1)
                text = QStringLiteral("1");
            else if (rounded == -1)
                text = QStringLiteral("-1");
            // Comes after the whole-number cases, so a percentage item with the value 1 still gets
            // its percent form.
            if (IsUpDownKey(key))
                text = RunHelper::FormatPercent(x);
        }
    } else {
        text = value.toString();
        // "-1.#IND" and "1.#INF" are how older Microsoft runtimes printed undefined and infinite
        // numbers; they do not convert to a number and so arrive here as text.
        if (text.startsWith(QLatin1String("-1.#IN")) || text.startsWith(QLatin1String("1.#IN"))
            || text == QLatin1String("-100%"))
            text = QStringLiteral("UNDEFINED");
        // Escaping follows the comparisons, which need the raw text.
        text = text.toHtmlEscaped();
    }
    // A parameter that exists but holds an empty text is shown like a missing one.
    return text.isEmpty() ? QStringLiteral("--") : text;
}

void RunHTMLPage::FillRunFields()
{
    IRun& run = *m_run;
    Replace(QStringLiteral("<HashCode/>"), run.Name().toHtmlEscaped());
    // A setting the run lacks shows as missing, never as its key: the
    // report items replaced later would fill parts of it ("set_ff#Threshold"
    // within "set_ff#ThresholdType").
    const QString missing = QStringLiteral("--");
    if (HasParam(keys::kComments)) {
        QString comments = RunHelper::GetParam(keys::kComments, m_run.get(), QString()).toString();
        // Escaping has to come before the line breaks are turned into tags, or the "<br>" would be
        // escaped too.
        comments = comments.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        Replace(keys::kComments, comments);
    } else {
        Replace(keys::kComments, missing);
    }
    // Only the case without a testing set is settled here; otherwise the key stays in the page for
    // the report items to fill.
    if (!run.HasTestingSet())
        Replace(keys::kTestSamples, QString());
    // Can be null; the linking function is then shown as missing and the largest arity below is
    // taken as 0.
    IFunctionSet* functions = run.FunctionSet();
    Replace(keys::kLinkingFunction,
            HasParam(keys::kLinkingFunction) && functions
                ? functions->LinkingFunctionName(RunHelper::GetParamWhole(keys::kLinkingFunction, m_run.get(), 0))
                      .toHtmlEscaped()
                : missing);
    QString constantsType = missing;
    // The value 1 means floating-point and any other value integer.
    if (HasParam(keys::kNCtype))
        constantsType = RunHelper::GetParamWhole(keys::kNCtype, m_run.get(), 0) == 1 ? QStringLiteral("Floating-Point")
                                                                                     : QStringLiteral("Integer");
    Replace(keys::kNCtype, constantsType);
    const long fitnessId = run.FitnessFunction();
    Replace(keys::kErrorType, foundation::RunHelpersLib::GetFitnessFunctionName(fitnessId, false).toHtmlEscaped());
    // The two hits functions lose only their selection range. An id outside the span from
    // kRelativeErrorWithSR to kAbsoluteErrorHits has none of the four settings and loses them all.
    // What is not replaced here is left to the report items.
    if (fitnessId == fitness::kRelativeErrorHits || fitnessId == fitness::kAbsoluteErrorHits) {
        Replace(keys::kSelectionRange, QStringLiteral("--"));
    } else if (fitnessId < fitness::kRelativeErrorWithSR || fitnessId > fitness::kAbsoluteErrorHits) {
        for (const char* key : {keys::kSelectionRange, keys::kPrecision, keys::kTrainOutliers, keys::kTestOutliers})
            Replace(QLatin1String(key), QStringLiteral("--"));
    }
    if (HasParam(keys::kThresholdType)) {
        Replace(keys::kThresholdType,
                foundation::RunHelpersLib::GetRoundingThresholdName(run.ThresholdType()).toHtmlEscaped());
        const long category = run.ProblemCategory();
        // The row with the number of bins appears for a logistic threshold in the two class-like
        // categories; elsewhere the placeholder is emptied.
        Replace(QStringLiteral("Run/RoundingThreshold/SpecificSettings"),
                (category == categories::kClassification || category == categories::kLogisticRegression)
                        && run.ThresholdType() == runfile::thresholdtype::kLogistic
                    ? LogisticBinsRow()
                    : QString());
    } else {
        // Without a threshold type both placeholders still have to go, or their names would show
        // in the report.
        Replace(keys::kThresholdType, missing);
        Replace(QStringLiteral("Run/RoundingThreshold/SpecificSettings"), QString());
    }
    Replace(QStringLiteral("gepfile/Path"), run.OriginalPath().toHtmlEscaped());
    const long head = RunHelper::GetParamWhole(keys::kHead, m_run.get(), 0);
    const long maxArity = functions ? functions->MaxArity() : 0;
    const long kind = run.EngineKind();
    const long tail = RunHelper::GetTailLength(head, maxArity);
    // A head the run holds as no whole number ('abc', NULL) has no gene:
    // the report shows the head as it stands and sizes nothing from it, as
    // the run and the check before a run do.
    const bool sized =
        !HasParam(keys::kHead) || RunHelper::GetParamLong(keys::kHead, m_run.get()) != RunHelper::MissingLong;
    const QString none = QStringLiteral("--");
    Replace(QStringLiteral("Run/GeneSize"),
            sized ? QString::number(RunHelper::GetGeneLength(head, maxArity, kind)) : none);
    Replace(QStringLiteral("Run/TailSize"), sized ? QString::number(tail) : none);
    // For engine kinds 0 and 1 this size is shown as "--"; for the others it equals the tail
    // length.
    Replace(QStringLiteral("Run/DcSize"), sized && kind != 0 && kind != 1 ? QString::number(tail) : none);
    // Has to run before FillCategoryRows: after calculation errors it fills some of the same
    // placeholders with "--", and the later replacement then finds nothing to change.
    FillModelStatistics();
    FillCategoryRows();
    Replace(QStringLiteral("Run/FitnessFunction/SpecificSettings"), FitnessSettingsRows());
}

void RunHTMLPage::FillModelStatistics()
{
    // The maximum fitness comes from the run's settings, not from the model, so it is shown even
    // when there is no model.
    const QString trainMax = ValueText(RunHelper::GetParamNumber(keys::kTrainMaxFitness, m_run.get(), 0));
    const QString testMax = ValueText(RunHelper::GetParamNumber(keys::kTestMaxFitness, m_run.get(), 0));
    IModelHistory* models = m_run->Models();
    // The count is checked first, so an empty history is never asked for its current model.
    std::shared_ptr<IModel> model = models && models->Count() > 0 ? models->CurrentModel() : nullptr;
    if (!model) {
        Replace(QStringLiteral("Model/Settings/TrainFit"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/TrainRS"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/TrainMaxFit"), trainMax);
        Replace(QStringLiteral("Model/Settings/TestFit"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/TestRS"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/TestMaxFit"), testMax);
        return;
    }
    // Where a set had calculation errors its figures are blanked before the real ones are written.
    // With results_status#train_CalcErrors at 3, "Model/Settings/TrainFit" becomes "--" here and
    // the replacement further down has no effect.
    for (const char* prefix : {"train", "test"}) {
        const QString set = QLatin1String(prefix);
        const QString key = QStringLiteral("results_status#") + set + QStringLiteral("_CalcErrors");
        if (HasParam(key) && RunHelper::GetParam(key, m_run.get(), 0).toDouble() > 0) {
            const QString t = set == QLatin1String("train") ? QStringLiteral("Train") : QStringLiteral("Test");
            for (const QString& placeholder :
                 {QStringLiteral("Model/Settings/") + t + QStringLiteral("Fit"),
                  QStringLiteral("Model/Settings/") + t + QStringLiteral("RS"),
                  QStringLiteral("Model/Result/") + t + QStringLiteral("ClassificationError"),
                  QStringLiteral("Model/Settings/Force") + t + QStringLiteral("RS"),
                  QStringLiteral("Model/Settings/Force") + t + QStringLiteral("CC")})
                Replace(placeholder, QStringLiteral("--"));
        }
    }
    Replace(QStringLiteral("Model/Settings/TrainFit"), FitnessText(*model, 1));
    Replace(QStringLiteral("Model/Settings/TrainRS"), FitText(*model, 1));
    Replace(QStringLiteral("Model/Settings/TrainMaxFit"), trainMax);
    // Negative sizes are shown as 0, and the same goes for the literals.
    Replace(QStringLiteral("Model/Settings/ProgramSize"), QString::number(std::max(0L, model->ProgramSize())));
    Replace(QStringLiteral("Model/Settings/Literals"), QString::number(std::max(0L, model->NoLiterals())));
    Replace(QStringLiteral("Model/Settings/Usage"), VariableUsageText(*model));
    const bool hasTestingData = m_run->ProblemCategory() == categories::kTimeSeries
                                    ? foundation::TimeSeriesHelpers::IsTimeSeriesTesting(m_run.get())
                                    : m_run->GetDataset(2) != nullptr;
    // Both conditions are needed: a model can carry stored testing figures although the run now
    // has no testing data, and the reverse.
    if (HasTestingFigures(*model) && hasTestingData) {
        Replace(QStringLiteral("Model/Settings/TestFit"), FitnessText(*model, 2));
        Replace(QStringLiteral("Model/Settings/TestRS"), FitText(*model, 2));
    } else {
        Replace(QStringLiteral("Model/Settings/TestFit"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/TestRS"), QStringLiteral("--"));
    }
    Replace(QStringLiteral("Model/Settings/TestMaxFit"), testMax);
}

void RunHTMLPage::FillCategoryRows()
{
    const long category = m_run->ProblemCategory();
    // Function finding and time series are finished inside their own branches. The code after them
    // serves the remaining categories, whose reports show a classification error.
    if (category == categories::kFunctionFinding) {
        Replace(keys::kThreshold, QStringLiteral("--"));
        if (m_run->HasTestingSet())
            Replace(QStringLiteral("<TestSamplesTitle/>"), QStringLiteral("Validation Records:"));
        return;
    }
    if (category == categories::kTimeSeries) {
        // A time series gets this title whether or not there is a testing set.
        Replace(QStringLiteral("<TestSamplesTitle/>"), QStringLiteral("Records in Time Series:"));
        Replace(QStringLiteral("<PredictionMode/>"),
                RunHelper::GetParamWhole(keys::kTsIsTesting, m_run.get(), 0) == 1
                    ? QStringLiteral("Testing")
                    : QStringLiteral("Prediction"));
        return;
    }
    if (m_run->HasTestingSet())
        Replace(QStringLiteral("<TestSamplesTitle/>"), QStringLiteral("Validation Records:"));
    IModelHistory* models = m_run->Models();
    // HasCurrentModel is asked first, so a history without a current model leads to the "--"
    // branch.
    std::shared_ptr<IModel> current = models && models->HasCurrentModel() ? models->CurrentModel() : nullptr;
    if (!current) {
        for (const char* key : {"Model/Settings/ForceTrainRS", "Model/Settings/ForceTrainCC",
                                "Model/Settings/ForceTestRS", "Model/Settings/ForceTestCC"})
            Replace(QLatin1String(key), QStringLiteral("--"));
        return;
    }
    const QString staleText = foundation::StaleStats::Text();
    // The state is worked out once for the three training figures, so they either all show values
    // or all show the stale text.
    const bool staleTraining = Stale(*current, 1);
    Replace(QStringLiteral("Model/Settings/ForceTrainRS"),
            staleTraining ? staleText : Figure(current->TrainingRSquare()));
    Replace(QStringLiteral("Model/Settings/ForceTrainCC"),
            staleTraining ? staleText : Figure(current->TrainingCorrelationCoefficient()));
    // The error is what the accuracy leaves of 100: an accuracy of 87.5 gives an error of 12.5.
    Replace(QStringLiteral("Model/Result/TrainClassificationError"),
            staleTraining ? staleText : RunHelper::FormatPercent(100 - current->TrainingAccuracy()));
    // Without data set 2 there is nothing to compare with, so the testing figures stop here.
    if (!m_run->HasDataSet(2)) {
        Replace(QStringLiteral("Model/Settings/ForceTestRS"), QStringLiteral("--"));
        Replace(QStringLiteral("Model/Settings/ForceTestCC"), QStringLiteral("--"));
        return;
    }
    const bool staleTesting = Stale(*current, 2);
    Replace(QStringLiteral("Model/Settings/ForceTestRS"), staleTesting ? staleText : Figure(current->TestingRSquare()));
    Replace(QStringLiteral("Model/Settings/ForceTestCC"),
            staleTesting ? staleText : Figure(current->TestingCorrelationCoefficient()));
    // Staleness is checked first. An accuracy of -3 is shown as "--", since the subtraction would
    // otherwise report an error of 103.
    Replace(QStringLiteral("Model/Result/TestClassificationError"),
            staleTesting ? staleText
            : HasTestingFigures(*current) && current->TestingAccuracy() != -3
                ? RunHelper::FormatPercent(100 - current->TestingAccuracy())
                : QStringLiteral("--"));
}

// The data set is 1 for training and 2 for validation or testing, as in the other methods that
// take one.
bool RunHTMLPage::Stale(const IModel& model, int dataSet) const
{
    return foundation::StaleStats::IsStale(m_run.get(), model, dataSet);
}

QString RunHTMLPage::FitnessText(IModel& model, int dataSet) const
{
    // A stale figure is replaced by a notice instead of being shown as if it were current.
    if (Stale(model, dataSet))
        return foundation::StaleStats::Text();
    // The number is formatted for the user first, and FormatStatText then works on that text.
    return RunHelper::FormatStatText(
        automation::NumberText::FormatUser(dataSet == 1 ? model.TrainingFitness() : model.TestingFitness()));
}

QString RunHTMLPage::FitText(IModel& model, int dataSet) const
{
    if (Stale(model, dataSet))
        return foundation::StaleStats::Text();
    // The same column shows R-square for regression-like runs and the accuracy as a percentage for
    // the others.
    if (RunHelper::IsRegressionLike(m_run.get()))
        return Figure(dataSet == 1 ? model.TrainingRSquare() : model.TestingRSquare());
    return RunHelper::FormatPercentValue(dataSet == 1 ? model.TrainingAccuracy() : model.TestingAccuracy());
}

// The label goes in as it stands, while ParamText escapes a text value and formats a number.
QString RunHTMLPage::SettingsRow(const QString& id, const QString& label, const QString& parameter) const
{
    return SettingsRowText(id, label, ParamText(parameter));
}

QString RunHTMLPage::FitnessSettingsRows() const
{
    const long id = m_run->FitnessFunction();
    QString rows;
    // This check and the two after it are independent, so one fitness function can collect cost,
    // bounds and simple model rows together.
    if (m_run->UsesCostGainMatrix(id)) {
        rows += SettingsRow(QStringLiteral("costgainmatrixtp"), QStringLiteral("TP Cost:"), keys::kCostGainTP);
        rows += SettingsRow(QStringLiteral("costgainmatrixtn"), QStringLiteral("TN Cost:"), keys::kCostGainTN);
        rows += SettingsRow(QStringLiteral("costgainmatrixfp"), QStringLiteral("FP Cost:"), keys::kCostGainFP);
        rows += SettingsRow(QStringLiteral("costgainmatrixfn"), QStringLiteral("FN Cost:"), keys::kCostGainFN);
    }
    if (m_run->UsesBounds(id)) {
        rows += SettingsRow(QStringLiteral("lowerbound"), QStringLiteral("Lower Bound:"), keys::kLowerBound);
        rows += SettingsRow(QStringLiteral("upperbound"), QStringLiteral("Upper Bound:"), keys::kUpperBound);
    }
    if (m_run->UsesRelativeSimpleModel(id)) {
        const long simple = RunHelper::GetParamWhole(keys::kRelativeSimpleModel, m_run.get(), 0);
        QString value = foundation::RunHelpersLib::GetReferenceModelName(simple, -1).toHtmlEscaped();
        // Reference model 3 is tied to one input variable, so its index is added: index 2 gives "
        // d2" after the name.
        if (simple == 3)
            value += QStringLiteral(" d") + ParamText(keys::kPredictorVariableIndex);
        rows += SettingsRowText(QStringLiteral("simplemodel"), QStringLiteral("Simple Model:"), value);
    }
    const auto in = [id](std::initializer_list<long> ids) {
        for (long v : ids)
            if (v == id)
                return true;
        return false;
    };
    // From here on the branches exclude each other: the first that fits the id decides which
    // further rows appear.
    if (in({fitness::kRelativeErrorWithSR, fitness::kAbsoluteErrorWithSR})) {
        rows += SettingsRow(QStringLiteral("selrange"), QStringLiteral("Selection Range:"), keys::kSelectionRange);
        rows += SettingsRow(QStringLiteral("precision"), QStringLiteral("Precision:"), keys::kPrecision);
    } else if (in({fitness::kRelativeErrorHits, fitness::kAbsoluteErrorHits})
               || (id >= fitness::kFirstHitsWithReference && id <= fitness::kLastHitsWithReference)) {
        rows += SettingsRow(QStringLiteral("rewardpunishprecision"), QStringLiteral("Reward:"), keys::kReward);
        rows += SettingsRow(QStringLiteral("punishment"), QStringLiteral("Punishment:"), keys::kPunishment);
        rows += SettingsRow(QStringLiteral("precision"), QStringLiteral("Precision:"), keys::kPrecision);
    } else if (in({fitness::kClassHitsWithPunishment, fitness::kLogicHitsWithPunishment, fitness::kTrendsWithPunishment,
                   fitness::kBoundedTrends})) {
        // The same settings as in the branch above, but without a precision.
        rows += SettingsRow(QStringLiteral("reward"), QStringLiteral("Reward:"), keys::kReward);
        rows += SettingsRow(QStringLiteral("punishment"), QStringLiteral("Punishment:"), keys::kPunishment);
    } else if (id == fitness::kClassDualMargin) {
        rows += SettingsRow(QStringLiteral("innermargin"), QStringLiteral("Inner Margin:"), keys::kInnerMargin);
        rows += SettingsRow(QStringLiteral("outermargin"), QStringLiteral("Outer Margin:"), keys::kOuterMargin);
    } else if (id == fitness::kClassMarginWithPenalty) {
        // The single margin is kept under the inner margin's key, so both functions share one
        // stored value.
        rows += SettingsRow(QStringLiteral("singlemargin"), QStringLiteral("Margin:"), keys::kInnerMargin);
    } else if (fitness::UsesIncrement(id)) {
        rows += SettingsRow(QStringLiteral("increment"), QStringLiteral("Increment:"), keys::kIncrement);
    } else if (in({fitness::kClassFMeasure, fitness::kLogicFMeasure})) {
        rows = SettingsRow(QStringLiteral("fmeasure"), QStringLiteral("Beta:"), keys::kBetaFMeasure);
    }
    return rows;
}

QString RunHTMLPage::LogisticBinsRow() const
{
    return QStringLiteral("<tr>") + kLabelCell + kFont + QStringLiteral("Bins:</font></td>") + kValueCell + kFont
           + ParamText(keys::kBuckets) + QStringLiteral("</font></td></tr>");
}

QString RunHTMLPage::VariablesSection() const
{
    // The response is the training data's last column; the inputs are the
    // columns before it, named d0, d1, ... in the models.
    std::shared_ptr<IDataSet> training;
    // Fetching the data can raise an error, for instance when its source is gone; the report is
    // then made without this section.
    try {
        training = m_run->GetDataset(1);
    } catch (const std::exception&) {
        return QString();
    }
    if (!training || training->Columns() < 1)
        return QString();
    // The response column is never listed among the inputs: with five columns and a terminal count
    // of 5, the inputs are d0 to d3.
    const int inputs = std::min(training->TerminalCount(), training->Columns() - 1);
    QStringList names;
    // Gives entries such as "Age (d0)", which tie the label to the name used in the model
    // expressions.
    for (int i = 0; i < inputs; ++i)
        names << training->GetLabel(i).toHtmlEscaped() + QStringLiteral(" (d") + QString::number(i) + QLatin1Char(')');
    const QString response = training->GetLabel(training->Columns() - 1).toHtmlEscaped();
    // The list of inputs can be long: it reads from the left and wraps.
    const QString value = QStringLiteral("<td valign='top'>") + kFont;
    return QStringLiteral("<div id='Variables'><h4>Variables</h4><table border='0' cellpadding='2' cellspacing='0'>")
           + QStringLiteral("<tr><td valign='top'>") + kFont + QStringLiteral("Response:</font></td>") + value
           + response + QStringLiteral("</font></td></tr>") + QStringLiteral("<tr><td valign='top' nowrap>") + kFont
           + QStringLiteral("Input Variables (") + QString::number(inputs) + QStringLiteral("):</font></td>") + value
           + names.join(QStringLiteral(", ")) + QStringLiteral("</font></td></tr></table></div>");
}

void RunHTMLPage::FillFunctionSet()
{
    IFunctionSet* functions = m_run->FunctionSet();
    QString rows;
    // Without a function set no rows are made, and the placeholder is still removed at the end.
    if (functions) {
        const bool udfs = RunHelper::GetParamWhole(keys::kUseUDFs, m_run.get(), 0) == 1;
        const std::vector<FunctionItem> records = functions->GetFunctions();
        // The smaller of the two counts keeps the index inside the vector when the set reports
        // more functions than it returned.
        const int count = std::min<int>(functions->FunctionCount(), static_cast<int>(records.size()));
        const QString narrow = QStringLiteral("<td width='10%' align='center'>") + kFont;
        for (int i = 0; i < count; ++i) {
            const FunctionItem& f = records[static_cast<size_t>(i)];
            // Functions of item type 2 are listed only while the run's kUseUDFs setting is 1, even
            // if they are selected.
            if (!f.selected || (!udfs && f.itemtype == 2))
                continue;
            // The short definition is preferred; a function without one appears under its name.
            const QString wide = f.shortdef.isEmpty() ? f.name : f.shortdef;
            rows += QStringLiteral("<tr><td width='80%'>") + kFont + wide.toHtmlEscaped() + QStringLiteral("</font></td>")
                    + narrow + f.symbol.toHtmlEscaped() + QStringLiteral("</font></td>") + narrow
                    + QString::number(f.weight) + QStringLiteral("</font></td>") + narrow + QString::number(f.arity)
                    + QStringLiteral("</font></td></tr>");
        }
    }
    Replace(QStringLiteral("<FunctionSet/>"), rows);
}

QStringList RunHTMLPage::ModelHistory(bool showFullReport, bool testing)
{
    const long category = m_run->ProblemCategory();
    const bool classLike = category == categories::kClassification || category == categories::kLogisticRegression;
    IModelHistory* models = m_run->Models();
    QStringList section;
    // ModelTable sets this through its reference parameter and never clears it, so one untested
    // model is enough for the note.
    bool untested = false;
    if (showFullReport) {
        for (const auto& model : models->Items()) {
            if (!model)
                continue;
            // The table reads the model's figures and expression, so a model not yet in memory is
            // loaded first.
            if (!model->IsLoaded())
                models->LoadModel(model);
            section << ModelTable(*model, classLike, category, testing, untested);
        }
    } else if (auto current = models->CurrentModel()) {
        section << ModelTable(*current, classLike, category, testing, untested);
    }
    // Known only after the tables are built, which is why the note is prepended. It is an element
    // of its own, so a caller that takes the tables singly gets it first.
    if (untested)
        section.prepend(QStringLiteral("<p align='center'>") + kUntestedNoteFont
                        + (category == categories::kTimeSeries
                               ? QStringLiteral("To evaluate the performance on the testing set, test all the ")
                               : QStringLiteral("To evaluate the performance on the validation set, test all the "))
                        + QStringLiteral("models in the History Panel.</font></p>"));
    return section;
}

QString RunHTMLPage::ModelTable(IModel& model, bool classLike, long category, bool testing, bool& untested)
{
    // A selected model stands out by its background; for the others the colour attribute stays
    // empty.
    QString section = QStringLiteral("<table width='100%' border='1' align='center' cellpadding=3 cellspacing=0 bgcolor='")
               + (model.Selected() ? QStringLiteral("#FFFFDD") : QString()) + QStringLiteral("'>");
    const QString w = WorkingStatisticName();
    QStringList headers = {QStringLiteral("Model Id"), QStringLiteral("Generation"), QStringLiteral("Program Size"),
                           QStringLiteral("Literals"), QStringLiteral("Used Variables")};
    const QString other =
        category == categories::kTimeSeries ? QStringLiteral("Testing") : QStringLiteral("Validation");
    // The only heading that depends on the kind of run. The value row below has to add its cell
    // under the same condition.
    if (classLike)
        headers << QStringLiteral("Rounding Threshold");
    headers << QStringLiteral("Training Fitness") << other + QStringLiteral(" Fitness")
            << QStringLiteral("Training ") + w << other + QStringLiteral(" ") + w;
    // The headings are a row of their own above the model's values. Every
    // model's table has the same column widths (shares of the page), so the
    // tables line up and a heading wraps alike in each; the variables a
    // model uses get the widest column, so that their names stay whole.
    static constexpr int kClassWidths[] = {6, 10, 8, 7, 24, 9, 9, 9, 9, 9};
    static constexpr int kOtherWidths[] = {6, 10, 8, 7, 33, 9, 9, 9, 9};
    // The widths are read by heading index, so the counts have to agree: five common headings, one
    // threshold for class-like runs and four figures make 10 or 9. Either set of shares adds up to
    // 100.
    static_assert(std::size(kClassWidths) == 10 && std::size(kOtherWidths) == 9);
    const int* widths = classLike ? kClassWidths : kOtherWidths;
    section += QStringLiteral("<tr>");
    for (int i = 0; i < headers.size(); ++i)
        section += QStringLiteral("<th width='%1%'>").arg(widths[i]) + kFont + headers[i].toHtmlEscaped()
                   + QStringLiteral("</font></th>");
    section += QStringLiteral("</tr>");

    const bool calculated = HasTestingFigures(model);
    const QString missing = QStringLiteral("<td>") + kFont + QStringLiteral("--</font></td>");
    section +=
        QStringLiteral("<tr><td>") + kFont + QString::number(model.Index()) + QStringLiteral("&nbsp;</font></td>");
    section += Cell(QString::number(model.Generation()));
    section += Cell(QString::number(model.ProgramSize()));
    section += Cell(QString::number(model.NoLiterals()), !(testing && !calculated));
    section += Cell(VariableUsageText(model));
    if (classLike)
        section += Cell(automation::NumberText::FormatUser(model.RoundingThreshold()));
    section += Cell(FitnessText(model, 1));
    // Each branch adds three cells in the order of the headings: testing fitness, training
    // statistic, testing statistic. Without a testing set the outer two show "--", and for an
    // untested model they show the red "ne".
    if (!testing) {
        section += missing;
        section += Cell(WorkingStatisticText(1, model), false);
        section += missing;
    } else if (calculated) {
        section += Cell(FitnessText(model, 2));
        section += Cell(WorkingStatisticText(1, model));
        section += Cell(WorkingStatisticText(2, model));
    } else {
        section += kUntestedFitnessCell;
        section += Cell(WorkingStatisticText(1, model));
        section += kUntestedStatisticCell;
        untested = true;
    }
    // The expression spans the full width, so the number has to follow the count of columns above.
    section += QStringLiteral("</tr><tr><td colspan='") + (classLike ? QStringLiteral("10") : QStringLiteral("9"))
               + QStringLiteral("'>") + kCodeFont + model.Expression()
               + QStringLiteral("</font></td></tr></table><br>");
    return section;
}

QString RunHTMLPage::WorkingStatisticName() const
{
    const QString name =
        runner::StatsCalculations::GetStatisticName(history::HistoryHelpers::WorkingStatisticCode(*m_run));
    // A statistic code without a name still needs a heading, because the columns are fixed.
    return name.isEmpty() ? QStringLiteral("Statistic") : name;
}

// The working statistic as the History panel shows it: the model's own
// stored figure where the statistic has one (R-square, accuracy,
// correlation), "--" where the model could not be evaluated or the figure
// was never computed.
QString RunHTMLPage::WorkingStatisticText(int which, IModel& model) const
{
    // Staleness goes first, as in FitnessText, so that the fitness and the statistic of a row
    // agree.
    if (Stale(model, which))
        return foundation::StaleStats::Text();
    if ((which == 1 ? model.TrainingCalcError() : model.TestingCalcError()) != 0)
        return QStringLiteral("--");
    // The same code picks the value and its format, so an accuracy is not printed in the manner of
    // an R-square.
    const long code = history::HistoryHelpers::WorkingStatisticCode(*m_run);
    return history::HistoryHelpers::FormatWorkStat(history::HistoryHelpers::ShownWorkStat(model, code, which), code);
}

QString RunHTMLPage::VariableUsageText(IModel& model) const
{
    try {
        std::shared_ptr<IDataSet> training = m_run->GetDataset(1);
        if (!training)
            return QStringLiteral("0");
        const int n = training->TerminalCount();
        // Each input starts at 0 under its model name, so for three inputs the valid names are d0,
        // d1 and d2.
        std::map<QString, long> counters;
        for (int i = 0; i < n; ++i)
            counters[QStringLiteral("d") + QString::number(i)] = 0;
        for (const QString& variable : model.VariableList()) {
            auto it = counters.find(variable);
            // A variable that the training data does not have makes the whole answer "0", since
            // the other counts would then describe different data.
            if (it == counters.end())
                return QStringLiteral("0");
            ++it->second;
        }
        QString text;
        // Goes by number and not through the map, which sorts its keys as text and would put d10
        // before d2.
        for (int i = 0; i < n; ++i) {
            const long count = counters[QStringLiteral("d") + QString::number(i)];
            // Unused inputs are left out: counts of 2, 0 and 1 give a text like "Age(2),
            // Height(1)".
            if (count > 0)
                text += training->GetLabel(i).toHtmlEscaped() + QStringLiteral("(") + QString::number(count)
                        + QStringLiteral("), ");
        }
        // Each entry brings its own separator, so the last one is cut off.
        if (text.endsWith(QLatin1String(", ")))
            text.chop(2);
        text = text.trimmed();
        return text.isEmpty() ? QStringLiteral("0") : text;
    } catch (const std::exception&) {
        // Training data that cannot be fetched gives the same "0" as a model without variables,
        // and the rest of the report is still built.
        return QStringLiteral("0");
    }
}

} // namespace document
