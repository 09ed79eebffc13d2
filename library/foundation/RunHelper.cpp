/*
 * Reads and writes a run's parameters, turns statistics into display text and keeps gene and
 * chromosome sizes within their limits. The run is passed into the calls and nothing is remembered
 * between them, so a change lasts only in the run's parameters, models or file. Parameter access
 * goes through ParametersOf, which throws when there is no run. The size methods read gene count
 * and head size from the parameters, compute, and write back with SetParam. Adding a neutral gene
 * to a run has a fixed order: refresh the models, update the derived parameters, save, then drop
 * the logistic-regression analysis.
 */
#include "RunHelper.h"
#include "platform/automation/NumberText.h"
#include "interfaces/ProblemCategory.h"

#include "FoundationLocale.h"
#include "LibraryServices.h"
#include "ParamsSharedLib.h"
#include "RunHelpersLib.h"
#include "UserPromptLib.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "interfaces/CommandIds.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/RunParameters.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"

#include <QObject>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <limits>

namespace keys = runfile::keys;

namespace foundation {

namespace {

// The user's ordinary text of a number: up to 15 significant digits, no
// grouping, the user's decimal separator.
QString UserNumberText(double value) { return automation::NumberText::FormatUser(value); }

// A variant's text as the user sees it.
QString VariantText(const QVariant& value)
{
    // Floating-point values are written the user's way because the formatters parse this text
    // again with ParseUserDouble.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return UserNumberText(value.toDouble());
    default: return value.toString();
    }
}

bool IsNumericText(const QString& text, double& value) { return detail::ParseUserDouble(text, value); }

QString PercentText(double percentage, int decimals)
{
    return automation::NumberText::FormatUserFixed(percentage, decimals) + QLatin1Char('%');
}

// Shared path of the percent formatters: a sentinel text is shown as it is,
// -3 as "--", anything else as the percentage (or its complement).
QString FormatPercentOf(const QVariant& statistic, bool complement)
{
    // FormatStatDigits runs first, so a sentinel comes back as "--" or "UNDEFINED", fails the
    // numeric test and is returned as it stands. Other values come back as digits and are parsed
    // again: 37.5 with complement set gives 62.5.
    const QString text = RunHelper::FormatStatDigits(VariantText(statistic));
    double value = 0.0;
    if (!IsNumericText(text, value))
        return text;
    // Tested before the complement is taken, which would turn -3 into 103 and hide it.
    if (value == RunHelper::StatPercentMissing)
        return QStringLiteral("--");
    return RunHelper::FormatPercent(complement ? 100.0 - value : value);
}

[[noreturn]] void RaiseDivisionByZero(const char* routine)
{
    throw MrvnError(11, std::string("RunHelper::") + routine, "Division by zero");
}

long RoundHalfEven(double value) { return static_cast<long>(automation::NumberText::RoundHalfEven(value)); }

// This library's own file-format version.
constexpr const char* kCurrentVersion = "5.0";

// The outside class that keeps a run's logistic-regression analysis.
constexpr const char* kLogisticRegressionClass = "MRVN5LGAnViews.LogisticRegression";

// Raised for a missing run and also for a missing part of it, such as its parameters, a data set
// or the current model.
[[noreturn]] void RaiseNoRun(const char* routine)
{
    throw MrvnError(91, std::string("RunHelper::") + routine, "Object variable or With block variable not set");
}

// The result is never null, so callers use it without a test of their own.
IRunParameters* ParametersOf(IRun* run, const char* routine)
{
    if (!run)
        RaiseNoRun(routine);
    IRunParameters* parameters = run->Parameters();
    if (!parameters)
        RaiseNoRun(routine);
    return parameters;
}

bool IsNumberType(const QVariant& value) { return automation::NumberText::IsNumberOrBoolean(value); }

// The "ordinary" numeric test of a variant: numbers, and texts the user's
// locale reads as a number.
bool IsNumericVariant(const QVariant& value, double& number)
{
    if (IsNumberType(value)) {
        number = value.toDouble();
        return true;
    }
    if (value.typeId() == QMetaType::QString)
        return IsNumericText(value.toString(), number);
    return false;
}

// A fixed-locale conversion; an empty (null) value reads as 0.
double FixedToDouble(const QVariant& value, const char* routine)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (IsNumberType(value))
        return value.toDouble();
    double number = 0.0;
    // Text the fixed locale cannot read is an error and not 0, so it cannot be mistaken for an
    // empty value.
    if (!detail::ParseFixedDouble(value.toString(), number))
        throw MrvnError(13, std::string("RunHelper::") + routine, "Type mismatch");
    return number;
}

long ParamAsLong(const QString& key, IRun* run, long defaultValue, const char* routine)
{
    // A missing key gives the default, but a stored value that is no whole number raises error 13.
    // GetParamLong answers MissingLong in both cases instead.
    const QVariant value = RunHelper::GetParam(key, run, static_cast<qlonglong>(defaultValue));
    // The store's one reading of a whole number, at its own width.
    qlonglong whole = 0;
    if (!core::RunParameters::WholeValue(value, whole))
        throw MrvnError(13, std::string("RunHelper::") + routine, "Type mismatch");
    return static_cast<long>(whole);
}

// Hands out a shared reference, so the model stays alive for the caller even if the history lets
// go of it meanwhile.
std::shared_ptr<IModel> CurrentModelOf(IRun* run, const char* routine)
{
    if (!run)
        RaiseNoRun(routine);
    IModelHistory* models = run->Models();
    std::shared_ptr<IModel> model = models ? models->CurrentModel() : nullptr;
    if (!model)
        RaiseNoRun(routine);
    return model;
}

long MaxArityOf(IRun* run)
{
    // Without a function set the arity is 0, which headForGenes in FitChromosomeSize refuses as a
    // division by zero.
    IFunctionSet* functions = run->FunctionSet();
    return functions ? functions->MaxArity() : 0;
}

// Takes the largest or smallest value of one column, counts the records exactly equal to it and
// divides by the record count: 50 of 200 records give 0.25.
double ClassProportion(IRun* run, int dataSetIndex, bool upper, const char* routine)
{
    if (!run)
        RaiseNoRun(routine);
    const std::shared_ptr<IDataSet> data = run->GetDataset(dataSetIndex);
    if (!data)
        RaiseNoRun(routine);
    const int column = data->TerminalCount();
    // A missing record count reads as 0 and ends in the division error below.
    const long records = ParamAsLong(QString::fromLatin1(runfile::keys::kTrainSamples), run, 0, routine);
    if (records == 0)
        throw MrvnError(11, std::string("RunHelper::") + routine, "Division by zero");
    const double extreme = upper ? data->GetMax(column, 0, 0) : data->GetMin(column, 0, 0);
    long count = 0;
    // The run's own data sets hold each column in one block: a million
    // records are counted in a millisecond, not a record at a time.
    const auto* held = dynamic_cast<const core::CoreDataSet*>(data.get());
    // The row test keeps std::count inside the column's block. When more records are announced
    // than the block holds, or the data set is of another class, GetItem is asked for each record.
    if (held && records <= held->Data().Rows) {
        const double* values = held->Data().Column(column);
        count = static_cast<long>(std::count(values, values + records, extreme));
    } else {
        for (long row = 0; row < records; ++row) {
            if (data->GetItem(column, static_cast<int>(row)) == extreme)
                ++count;
        }
    }
    return static_cast<double>(count) / static_cast<double>(records);
}

// Drops the run's logistic-regression analysis, which no longer matches the
// models, from the run's working file. The analysis lives in the file only
// (its tables are emptied where they hold rows): nothing the run holds in
// memory changes, so the run is not read again. The analysis is optional:
// when its class is not installed nothing is removed.
void RemoveLogisticRegressionAnalysis(IRun* run)
{
    std::unique_ptr<QObject> analysis(
        automation::ClassRegistry::Instance().Create(QString::fromLatin1(kLogisticRegressionClass)));
    if (!analysis)
        return;
    try {
        // The class is known only by name, so its method is called through Qt's meta-object. The
        // direct connection makes the call finish before the object is destroyed at the end of
        // this function.
        QMetaObject::invokeMethod(analysis.get(), "RemoveAnalysis", Qt::DirectConnection, Q_ARG(QString, run->Path()));
    } catch (const std::exception&) {
        // Keeping the analysis is harmless: it is rebuilt when next opened.
    }
}

} // namespace

// Gives the stored value, or the default when the key does not exist. An entry of type double
// always comes back as a double: a number is taken directly, text is tried in the user's locale
// and then in the fixed one, and text that neither can read raises error 13. An entry without a
// value gives 0.
QVariant RunHelper::GetParam(const QString& key, IRun* run, const QVariant& defaultValue)
{
    IRunParameters* parameters = ParametersOf(run, "GetParam");
    if (!parameters->Exists(key))
        return defaultValue;
    // The entry is fetched by its key rather than from the store's last
    // lookup, so events processed in between cannot hand back another entry.
    const RunParameter entry = parameters->ItemByKey(key);
    if (entry.Type != kParamDouble)
        return entry.Value;
    double number = 0.0;
    if (IsNumericVariant(entry.Value, number))
        return number;
    return FixedToDouble(entry.Value, "GetParam");
}

// Any standard exception, such as the one for a missing run, gives an invalid variant. The default
// is used only for a missing key, so callers must be ready for both answers.
QVariant RunHelper::GetParamSafe(const QString& key, IRun* run, const QVariant& defaultValue)
{
    try {
        return GetParam(key, run, defaultValue);
    } catch (const std::exception&) {
        return {};
    }
}

// The locale test only decides whether the value counts as a number; the number returned comes
// from ParamToDouble. A value that is not numeric, such as a name, is returned unchanged and
// raises no error here.
QVariant RunHelper::GetParamNumber(const QString& key, IRun* run, const QVariant& defaultValue)
{
    const QVariant value = GetParam(key, run, defaultValue);
    double number = 0.0;
    if (IsNumericVariant(value, number))
        return ParamToDouble(value);
    return value;
}

// A comma in the text selects the user's parser, and text without one is read in the fixed locale.
// For a user with a decimal comma both "2,5" and "2.5" therefore give 2.5. A double takes the
// first path too when its own user text contains a comma.
double RunHelper::ParamToDouble(const QVariant& value)
{
    const QString text = VariantText(value);
    if (text.contains(QLatin1Char(','))) {
        double number = 0.0;
        if (!detail::ParseUserDouble(text, number))
            throw MrvnError(13, "RunHelper::ParamToDouble", "Type mismatch");
        return number;
    }
    return FixedToDouble(IsNumberType(value) ? value : QVariant(text), "ParamToDouble");
}

// MissingLong stands both for a missing key and for a value that is not a whole number, so the
// caller cannot tell the two apart.
long RunHelper::GetParamLong(const QString& key, IRun* run)
{
    IRunParameters* parameters = ParametersOf(run, "GetParamLong");
    if (!parameters->Exists(key))
        return MissingLong;
    // The store's own reading of a whole number: at its full width, a
    // Boolean as 1 or 0, a fraction as no whole number.
    qlonglong whole = 0;
    if (!core::RunParameters::WholeValue(parameters->ItemByKey(key).Value, whole))
        return MissingLong;
    return static_cast<long>(whole);
}

// A stored number that equals MissingLong also gives the fallback, because the marker is all this
// method sees.
long RunHelper::GetParamWhole(const QString& key, IRun* run, long fallback)
{
    const long value = GetParamLong(key, run);
    return value == MissingLong ? fallback : value;
}

bool RunHelper::HasParam(const QString& key, IRun* run) { return ParametersOf(run, "HasParam")->Exists(key); }

// Changes existing entries only: an unknown key is passed over without an error, so use StoreParam
// where the entry may have to be created. The entry keeps its stored type whatever the type of the
// new value.
void RunHelper::SetParam(const QString& key, const QVariant& value, IRun* run)
{
    IRunParameters* parameters = ParametersOf(run, "SetParam");
    if (!parameters->Exists(key))
        return;
    parameters->Update(key, parameters->ItemByKey(key).Type, value);
}

// Only a new entry is sure to be of type double; an existing one keeps the type it has.
void RunHelper::SetParamDouble(const QString& key, double value, IRun* run)
{
    if (HasParam(key, run))
        SetParam(key, value, run);
    else
        AddParamDouble(key, value, run);
}

namespace {

// Leaves an existing entry untouched, value included. A new key must contain a '#' and is split at
// the first one, so "A#B#C" reaches MakeKey as "A" and "B#C"; a key without it raises the
// invalid-key error.
void AddParam(const QString& key, const QVariant& value, long type, IRun* run, const char* routine)
{
    IRunParameters* parameters = ParametersOf(run, routine);
    if (parameters->Exists(key))
        return;
    const qsizetype hash = key.indexOf(QLatin1Char('#'));
    if (hash < 0)
        throw MrvnError(ParamsSharedLib::ErrorInvalidKey, std::string("RunHelper::") + routine,
                        "Invalid key: " + key.toStdString());
    RunParameterValue record;
    record.Value = value;
    record.Type = type;
    parameters->Add(parameters->MakeKey(key.left(hash), key.mid(hash + 1)), record);
}

} // namespace

void RunHelper::AddParamDouble(const QString& key, double value, IRun* run)
{
    AddParam(key, value, kParamDouble, run, "AddParamDouble");
}

void RunHelper::AddParamLong(const QString& key, long value, IRun* run)
{
    AddParam(key, static_cast<qlonglong>(value), kParamLong, run, "AddParamLong");
}

void RunHelper::AddParamString(const QString& key, const QString& value, IRun* run)
{
    AddParam(key, value, kParamString, run, "AddParamString");
}

// The type matters only for a new key, since SetParam keeps the type of an existing entry.
void RunHelper::StoreParam(const QString& key, const QVariant& value, long type, IRun* run)
{
    IRunParameters* parameters = ParametersOf(run, "StoreParam");
    if (parameters->Exists(key))
        SetParam(key, value, run);
    else
        ParamsSharedLib::AddUpdateParam(key, value, type, parameters);
}

// Dashes replace StatMissingNoValue and text that is not a number. The other sentinels are
// returned as their digits, unlike in FormatStat.
QString RunHelper::FormatStatText(const QString& text)
{
    double value = 0.0;
    if (!IsNumericText(text, value))
        value = StatMissingNoValue;
    return value == StatMissingNoValue ? QStringLiteral("--") : text;
}

// The codes are compared exactly, so a computed statistic that happens to equal one of them cannot
// be told from the sentinel.
bool RunHelper::IsUndefinedStat(double value)
{
    return value == StatUndefined || value == StatUndefinedMinusOne || value == StatUndefinedLarge
           || value == StatUndefinedMinusTen;
}

bool RunHelper::IsMissingStat(double value)
{
    return value == StatMissing || value == StatMissingNoValue || value == StatMissingMinusTwo;
}

QString RunHelper::FormatStat(double value)
{
    // The sentinel tests must come before the number formatting, or the codes would be shown as if
    // they were measured values.
    if (IsUndefinedStat(value))
        return QStringLiteral("UNDEFINED");
    if (IsMissingStat(value))
        return QStringLiteral("--");
    if (value == 1.0)
        return QStringLiteral("1");
    if (value == 0.0)
        return QStringLiteral("0");
    return UserNumberText(value);
}

// Differs from FormatStat in two ways: StatUndefinedMinusTen shows as "--" and not as UNDEFINED,
// and the remaining sentinels come back as their digits. Text that is not a number raises error
// 13.
QString RunHelper::FormatStatOrUndefined(const QString& text)
{
    double value = 0.0;
    if (!IsNumericText(text, value))
        throw MrvnError(13, "RunHelper::FormatStatOrUndefined", "Type mismatch");
    if (value == StatUndefined)
        return QStringLiteral("UNDEFINED");
    if (value == StatUndefinedMinusTen)
        return QStringLiteral("--");
    return text;
}

// Sentinels are recognised by their exact spelling here and not by value, so callers must pass the
// plain form such as "-200". Text that is not a number is replaced by "-11111" and ends as dashes.
QString RunHelper::FormatStatDigits(const QString& text)
{
    double value = 0.0;
    QString statText = text;
    if (!IsNumericText(text, value)) {
        statText = QStringLiteral("-11111");
        value = StatMissingNoValue;
    }
    if (statText == QLatin1String("-200") || statText == QLatin1String("-1") || statText == QLatin1String("40000"))
        return QStringLiteral("UNDEFINED");
    if (statText == QLatin1String("123454321") || statText == QLatin1String("-11111")
        || statText == QLatin1String("-2"))
        return QStringLiteral("--");
    if (value == 1.0)
        return QStringLiteral("1");
    if (value == 0.0)
        return QStringLiteral("0");
    // Grouping and the decimal separator as the user's settings say.
    return automation::NumberText::FormatUserFixed(value, 15);
}

// Formats with two decimals first and then drops trailing zeros, judging by the rounded text:
// 12.346 gives 12.35%, 12.5 goes from 12.50% to 12.5%, and 12.004 goes from 12.00% to 12%.
QString RunHelper::FormatPercent(double percentage)
{
    if (percentage == 0.0 || percentage == 100.0)
        return PercentText(percentage, 0);
    const QString separator = detail::UserDecimalSeparator();
    const QString twoDecimals = PercentText(percentage, 2);
    if (twoDecimals.endsWith(separator + QStringLiteral("00%")))
        return PercentText(percentage, 0);
    if (twoDecimals.contains(separator) && twoDecimals.endsWith(QStringLiteral("0%")))
        return PercentText(percentage, 1);
    return twoDecimals;
}

QString RunHelper::FormatPercentVariant(const QVariant& statistic) { return FormatPercentOf(statistic, false); }

QString RunHelper::FormatPercentValue(const QVariant& statistic) { return FormatPercentOf(statistic, false); }

QString RunHelper::FormatComplementPercentVariant(const QVariant& statistic)
{
    return FormatPercentOf(statistic, true);
}

// The count is left out when it is 0 or when the statistic shows as dashes: 25 with a count of 3
// gives "25% (3)", with a count of 0 just "25%".
QString RunHelper::FormatPercentWithCount(double value, long count, bool showCount)
{
    const QString text = FormatPercentVariant(value);
    if (text.trimmed() == QLatin1String("--") || count == 0 || !showCount)
        return text;
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// A count of 0 is shown here, unlike in FormatPercentWithCount: a value of 20 with a count of 0
// gives "80% (0)".
QString RunHelper::FormatComplementPercentWithCount(double value, long count, bool showCount)
{
    const QString text = FormatComplementPercentVariant(value);
    if (text.trimmed() == QLatin1String("--") || !showCount)
        return text;
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString RunHelper::GetFitnessFunctionName(long id, bool parsimony)
{
    return RunHelpersLib::GetFitnessFunctionName(id, parsimony);
}

QString RunHelper::GetStrategyName(long commandId)
{
    switch (commandId) {
    case cmd::kOptimalEvolution: return QStringLiteral("Optimal Evolution");
    case cmd::kConstantFineTuning: return QStringLiteral("Constant Fine-Tuning");
    case cmd::kModelFineTuning: return QStringLiteral("Model Fine-Tuning");
    case cmd::kSubsetSelection: return QStringLiteral("Sub-set Selection");
    case cmd::kCustomStrategy: return QStringLiteral("Custom");
    default: return {};
    }
}

// The tail has enough positions to supply arguments even if the whole head consists of functions
// with the largest arity. A head of 8 with arity 3 needs 8 * 2 + 1 = 17.
long RunHelper::GetTailLength(long headSize, long maxArity) { return headSize * (maxArity - 1) + 1; }

// For kinds 0 and 1, head plus tail shortens to headSize * maxArity + 1, so a head of 8 with arity
// 3 gives 25. Kinds 2 and 3 add a second stretch of tail length: 8 + 2 * 17 = 42.
long RunHelper::GetGeneLength(long headSize, long maxArity, long engineKind)
{
    switch (engineKind) {
    case 0:
    case 1: return headSize * maxArity + 1;
    case 2:
    case 3:
        // These genes carry a domain of random constants as long as the tail.
        return headSize + 2 * GetTailLength(headSize, maxArity);
    default: return 0;
    }
}

// An unknown engine kind has gene length 0, so its chromosome length is 0 and never counts as too
// long.
long RunHelper::GetChromosomeLength(long genes, long headSize, long maxArity, long engineKind)
{
    return genes * GetGeneLength(headSize, maxArity, engineKind);
}

// Changes genes and headSize in place to bring the chromosome down to MaxChromosomeLength. With
// keepHead the head stays and the gene count is computed; otherwise the gene count stays and the
// head is computed. The loop below then gives up genes one at a time if the result is still too
// long. An unknown engine kind leaves both values as they are.
void RunHelper::FitChromosomeSize(long& genes, long& headSize, long maxArity, bool keepHead, long engineKind)
{
    const double limit = static_cast<double>(MaxChromosomeLength);
    const bool plainGenes = engineKind == 0 || engineKind == 1;
    const bool constantGenes = engineKind == 2 || engineKind == 3;
    if (!plainGenes && !constantGenes)
        return;

    const auto headForGenes = [&](long g) {
        if (g == 0 || maxArity == 0)
            RaiseDivisionByZero("FitChromosomeSize");
        // The gene length formula solved for the head. Were the limit 1000, then 4 genes with
        // arity 3 would give (250 - 1) / 3 = 83 for plain genes and (250 - 2) / 5 = 49.6, rounded
        // to 50, for genes with constants.
        return plainGenes ? RoundHalfEven((limit / g - 1.0) / maxArity)
                          : RoundHalfEven((limit / g - 2.0) / (2 * maxArity - 1));
    };

    if (keepHead) {
        const long geneLength = plainGenes ? headSize * maxArity + 1 : (2 * maxArity - 1) * headSize + 2;
        if (geneLength == 0)
            RaiseDivisionByZero("FitChromosomeSize");
        // Rounding down keeps the total within the limit, so the loop below has nothing to do in
        // this branch.
        genes = static_cast<long>(std::floor(limit / geneLength));
    } else {
        headSize = headForGenes(genes);
    }

    // The head is rounded to the nearest whole number and can overshoot. In the example with a
    // limit of 1000, a head of 50 gives 4 * 252 = 1008, which is too long; 3 genes then give a
    // head of 66 and 3 * 332 = 996, which fits.
    while (GetChromosomeLength(genes, headSize, maxArity, engineKind) > MaxChromosomeLength) {
        --genes;
        // Leaves before headForGenes is asked for 0 genes, which it answers with an error.
        if (genes <= 0)
            break;
        headSize = headForGenes(genes);
    }
}

bool RunHelper::IsRegressionLikeCategory(long problemCategory)
{
    return problemCategory == categories::kFunctionFinding || problemCategory == categories::kTimeSeries;
}

// A missing run answers false here, where most other queries raise an error.
bool RunHelper::IsRegressionLike(IRun* run) { return run && IsRegressionLikeCategory(run->ProblemCategory()); }

bool RunHelper::IsCurrentVersion(IRun* run)
{
    if (!run)
        RaiseNoRun("IsCurrentVersion");
    return run->Version() == QLatin1String(kCurrentVersion);
}

// Counts the records the current model puts in the wrong class: 7 false positives and 5 false
// negatives give 12. Mode 1 takes the training matrix and any other mode the testing matrix. A run
// without models gives 0.
long RunHelper::GetModelCountSum(IRun* run, long dataSetMode)
{
    if (!run)
        RaiseNoRun("GetModelCountSum");
    if (!run->HasModels())
        return 0;
    const auto model = CurrentModelOf(run, "GetModelCountSum");
    const ConfusionMatrix matrix =
        dataSetMode == 1 ? model->TrainingConfusionMatrix() : model->TestingConfusionMatrix();
    return matrix.FP + matrix.FN;
}

long RunHelper::GetRunChromosomeLength(IRun* run)
{
    // These reads come first on purpose of order: they raise the error for a missing run, while
    // MaxArityOf below uses the pointer unchecked.
    const long genes = ParamAsLong(QString::fromLatin1(runfile::keys::kGenes), run, 0, "GetRunChromosomeLength");
    const long head = ParamAsLong(QString::fromLatin1(runfile::keys::kHead), run, 0, "GetRunChromosomeLength");
    return GetChromosomeLength(genes, head, MaxArityOf(run), run->EngineKind());
}

// A length exactly at the limit is still valid.
bool RunHelper::IsChromosomeSizeValid(IRun* run) { return GetRunChromosomeLength(run) <= MaxChromosomeLength; }

// Judges the current model's own gene count and head size, not the run's parameters, with one gene
// added. The count must be below MaxGenesForNeutralGene beforehand, so the added gene may reach
// that number but not pass it.
bool RunHelper::CanAddNeutralGene(IRun* run)
{
    const auto model = CurrentModelOf(run, "CanAddNeutralGene");
    if (model->Genes() >= MaxGenesForNeutralGene)
        return false;
    return GetChromosomeLength(model->Genes() + 1, model->HeadSize(), MaxArityOf(run), run->EngineKind())
           <= MaxChromosomeLengthForNeutralGene;
}

// Asks the models in order from position 1 and returns the first reason given. An empty text means
// that no model refused; a position without a model is passed over.
QString RunHelper::NeutralGeneRefusal(IRun* run)
{
    if (!run || !run->Models())
        RaiseNoRun("NeutralGeneRefusal");
    IModelHistory* models = run->Models();
    for (long position = 1; position <= models->Count(); ++position)
        if (const auto model = models->Item(position))
            if (QString why = model->NeutralGeneRefusal(); !why.isEmpty())
                return why;
    return {};
}

void RunHelper::LimitChromosomeLength(IRun* run, bool keepHead)
{
    const QString genesKey = QString::fromLatin1(runfile::keys::kGenes);
    const QString headKey = QString::fromLatin1(runfile::keys::kHead);
    long genes = ParamAsLong(genesKey, run, 0, "LimitChromosomeLength");
    long head = ParamAsLong(headKey, run, 0, "LimitChromosomeLength");
    const long maxArity = MaxArityOf(run);
    const long engineKind = run->EngineKind();
    // The size parameters are rewritten only when the chromosome is too long, while
    // AdjustMaxComplexity runs in either case.
    if (GetChromosomeLength(genes, head, maxArity, engineKind) > MaxChromosomeLength) {
        FitChromosomeSize(genes, head, maxArity, keepHead, engineKind);
        SetParam(genesKey, static_cast<qlonglong>(genes), run);
        SetParam(headKey, static_cast<qlonglong>(head), run);
        // Needed because the gene count may have gone down: AdjustMaxComplexity only raises the
        // complexity and would leave the old, higher value in place.
        SetParam(QString::fromLatin1(runfile::keys::kACIMaxComplexity), static_cast<qlonglong>(genes), run);
    }
    AdjustMaxComplexity(run);
}

// Keeps the maximum complexity from being lower than the gene count: with 5 genes, a stored 3
// becomes 5 and a stored 8 stays. Call it after any change to the gene count.
void RunHelper::AdjustMaxComplexity(IRun* run)
{
    const QString genesKey = QString::fromLatin1(runfile::keys::kGenes);
    const QString complexityKey = QString::fromLatin1(runfile::keys::kACIMaxComplexity);
    const long genes = ParamAsLong(genesKey, run, 0, "AdjustMaxComplexity");
    const long complexity = ParamAsLong(complexityKey, run, 0, "AdjustMaxComplexity");
    if (complexity < genes) {
        SetParam(complexityKey, static_cast<qlonglong>(genes), run);
        SetParam(genesKey, static_cast<qlonglong>(genes), run);
    }
}

// Two ticked functions with weights 3 and 1 count as 4. The answer is -1, not 0, when there is no
// run or function set or when reading it fails.
long RunHelper::CountSelectedFunctions(IRun* run)
{
    try {
        if (!run || !run->FunctionSet())
            return -1;
        // The functions ticked in the Functions panel, each counted by its
        // weight: the number of copies of it in the function set the
        // evolution draws from. Static user functions are not part of the
        // dynamic list counted here.
        long count = 0;
        for (const FunctionItem& item : run->FunctionSet()->GetFunctions())
            if (item.selected && item.itemtype != 2)
                count += item.weight;
        return count;
    } catch (const std::exception&) {
        return -1;
    }
}

// Shows the run's own reason to the user before answering false, so callers need no message of
// their own.
bool RunHelper::ValidateSettings(IRun* run)
{
    if (!run)
        RaiseNoRun("ValidateSettings");
    QString reason;
    if (run->ValidateSettings(reason))
        return true;
    UserPromptLib::PromptWarn(QStringLiteral("Wrong settings.\n\n") + reason);
    return false;
}

double RunHelper::GetMaxClassProportion(IRun* run, int dataSetIndex)
{
    return ClassProportion(run, dataSetIndex, true, "GetMaxClassProportion");
}

double RunHelper::GetMinClassProportion(IRun* run, int dataSetIndex)
{
    return ClassProportion(run, dataSetIndex, false, "GetMinClassProportion");
}

void RunHelper::DisposeObject(IDisposable* object)
{
    if (object)
        object->Dispose(true);
}

// Reads three settings, the name followed by .R, .G and .B. A channel that is not a whole number
// raises error 13, while one out of range is clamped, so 300 counts as 255. Channels 16, 32 and 48
// give 16 + 32 * 256 + 48 * 65536 = 3153936.
long RunHelper::GetSettingColor(const QString& name)
{
    IConfiguration* configuration = LibraryServices::Configuration();
    if (!configuration)
        RaiseNoRun("GetSettingColor");
    const KeyedTextCollection& settings = configuration->AppSettings();
    const auto channel = [&](const char* suffix) {
        bool ok = false;
        const int value = settings.Item(name + QLatin1String(suffix)).trimmed().toInt(&ok);
        if (!ok)
            throw MrvnError(13, "RunHelper::GetSettingColor", "Type mismatch");
        return static_cast<long>(std::clamp(value, 0, 255));
    };
    // The colour as the platform's RGB value: red in the low byte.
    return channel(".R") | (channel(".G") << 8) | (channel(".B") << 16);
}

void RunHelper::AddNeutralGene(IRun* run, IFeedback* sink)
{
    const auto current = CurrentModelOf(run, "AddNeutralGene");
    const long genes = current->Genes();
    IModelHistory* models = run->Models();
    if (sink)
        sink->SetMaxValue(models->Count());
    const QString genesKey = QString::fromLatin1(runfile::keys::kGenes);
    for (long position = 1; position <= models->Count(); ++position) {
        // The count was read once before the loop and is stored again ahead of each refresh, so
        // every model starts from the same value whatever the previous refresh left in the
        // parameter.
        SetParam(genesKey, static_cast<qlonglong>(genes), run);
        // The answer is not used, so a request to stop does not end the loop halfway through the
        // history.
        if (sink)
            sink->Continue(position, QStringLiteral("Adding neutral gene to model "));
        models->RefreshModel(models->Item(position));
    }
}

// There is no way back when this throws: the models and parameters in memory are already changed,
// and the removal of the analysis has not been reached.
void RunHelper::AddNeutralGeneToRun(IRun* run, IFeedback* sink)
{
    AddNeutralGeneUnsaved(run, sink);
    // The engine reads the working file, so a run that could not be saved
    // would go on with the old genes there: say so instead of carrying on.
    auto* persist = dynamic_cast<IRunPersist*>(run);
    // A run that does not offer IRunPersist is treated like a failed save.
    if (!persist || !persist->Save(run->Path(), 8))
        throw MrvnError(1004, "RunHelper::AddNeutralGeneToRun", "The run could not be saved.");
    // Comes after the save because it works on the file at the run's path and not on the run in
    // memory.
    RemoveLogisticRegressionAnalysis(run);
}

// Does all the work in memory and leaves saving to the caller. The models must be refreshed first,
// as the parameters written afterwards are taken from the current model.
void RunHelper::AddNeutralGeneUnsaved(IRun* run, IFeedback* sink)
{
    AddNeutralGene(run, sink);
    // The two stored lengths are blanked, not computed again here.
    SetParam(QString::fromLatin1(keys::kSubProgLengths), QString(), run);
    SetParam(QString::fromLatin1(keys::kProgLength), QString(), run);
    // Fetched after the refresh, so the sizes written below are those of the refreshed model.
    const auto model = CurrentModelOf(run, "AddNeutralGeneToRun");
    SetParam(QString::fromLatin1(keys::kProgramSize), static_cast<qlonglong>(model->ProgramSize()), run);
    SetParam(QString::fromLatin1(keys::kNoLiterals), static_cast<qlonglong>(model->NoLiterals()), run);
    SetParam(QString::fromLatin1(runfile::keys::kGenes), static_cast<qlonglong>(model->Genes()), run);
    QStringList functions;
    QStringList variables;
    model->GetUsedVariables(functions, variables);
    // A variable listed more than once counts once: d0, d3, d0 gives 2.
    const auto distinct = QSet<QString>(variables.begin(), variables.end());
    SetParam(QString::fromLatin1(keys::kUsedVariables), static_cast<qlonglong>(distinct.size()), run);
    // Runs last because it compares the complexity with the gene count stored above.
    AdjustMaxComplexity(run);
}

// Refreshes the other models with the current model's gene count. As in AddNeutralGene, the
// parameter is set again before each refresh and nothing is saved.
void RunHelper::ApplyGeneCountToModels(IRun* run)
{
    const auto current = CurrentModelOf(run, "ApplyGeneCountToModels");
    const long genes = current->Genes();
    IModelHistory* models = run->Models();
    const long currentIndex = models->CurrentIndex();
    const QString genesKey = QString::fromLatin1(runfile::keys::kGenes);
    for (long position = 1; position <= models->Count(); ++position) {
        // The current model is where the count comes from, so it is left as it is.
        if (position == currentIndex)
            continue;
        SetParam(genesKey, static_cast<qlonglong>(genes), run);
        models->RefreshModel(models->Item(position));
    }
}

// Both ends belong to the range, so any command id placed between them counts as a settings
// command.
bool RunHelper::IsSettingsCommand(long id)
{
    return id >= cmd::kKeepBestModelOnly && id <= cmd::kUseRandomNumericalConstants;
}

bool RunHelper::IsRunViewCommand(long id)
{
    switch (id) {
    case cmd::kUsageVariables:
    case cmd::kUsageFunctions:
    case cmd::kUsageAbsolute:
    case cmd::kUsageRelative:
    case cmd::kUsageConstants:
    case cmd::kTargetsAndOutputs:
    case cmd::kModelFit:
    case cmd::kBestFitness:
    case cmd::kAllSizes:
    case cmd::kAllFitnesses:
    case cmd::kResiduals:
    case cmd::kScatter:
    case cmd::kSortedFit:
    case cmd::kErrorDistribution: return true;
    // The commands listed above lie beside this range, whose ends are included; a new view command
    // outside it needs a case of its own.
    default: return id >= cmd::kRocCurveChart && id <= cmd::kSubProgramLengths;
    }
}

bool RunHelper::IsRunPanelCommand(long id)
{
    switch (id) {
    case cmd::kRunPanel:
    case cmd::kStart:
    case cmd::kContinue:
    case cmd::kSimplify:
    case cmd::kStop:
    case cmd::kTestBestModel:
    case cmd::kComplexify: return true;
    // View commands count as run panel commands too, so an id added to IsRunViewCommand is
    // accepted here without a further change.
    default: return IsRunViewCommand(id);
    }
}

bool RunHelper::IsHistoryCommand(long id)
{
    switch (id) {
    case cmd::kSetWorkingStatistic:
    case cmd::kImportModels:
    case cmd::kAddSimpleModels:
    case cmd::kDeleteActiveModel:
    case cmd::kKeepActiveModelOnly:
    case cmd::kUpdateAllThresholds:
    case cmd::kUpdateCurrentThreshold: return true;
    default: return false;
    }
}

// Answers false for every id.
bool RunHelper::IsOtherPanelCommand(long) { return false; }

} // namespace foundation
