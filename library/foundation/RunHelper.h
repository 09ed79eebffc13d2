#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>

class IDisposable;
class IFeedback;
class IRun;

namespace foundation {

// The one road by which the library reads and writes a run's parameters by
// section#name, and the shared questions and texts about a run: statistic
// texts with their sentinel values, percentages, names, gene and chromosome
// sizes with their limits, and which panel carries out a command id.
//
// A run is passed as a plain pointer that the caller keeps alive; an empty
// run raises error 91 wherever the run is read (the queries that take an
// empty run as an answer say so).
class RunHelper final {
public:
    RunHelper() = delete;

    // Statistics that could not be computed arrive as these values.
    static constexpr double StatUndefined = -200;
    static constexpr double StatUndefinedMinusOne = -1;
    static constexpr double StatUndefinedLarge = 40000;
    static constexpr double StatUndefinedMinusTen = -10;
    static constexpr double StatMissing = 123454321;
    static constexpr double StatMissingNoValue = -11111;
    static constexpr double StatMissingMinusTwo = -2;
    static constexpr double StatPercentMissing = -3;
    // What GetParamLong answers for a key that is absent or not numeric.
    static constexpr long MissingLong = -999999;

    // Chromosome limits: at most 2049 positions; a neutral gene only while the
    // longer chromosome stays at 2048 or less, and never past 65 genes.
    static constexpr long MaxChromosomeLength = 2049;
    static constexpr long MaxChromosomeLengthForNeutralGene = 2048;
    static constexpr long MaxGenesForNeutralGene = 65;

    // --- Parameters ---------------------------------------------------------
    // The stored value (a double for type 5), or the default when absent.
    static QVariant GetParam(const QString& key, IRun* run, const QVariant& defaultValue = QVariant());
    // As GetParam; an empty variant (not the default) when anything fails.
    static QVariant GetParamSafe(const QString& key, IRun* run, const QVariant& defaultValue = QVariant());
    // As GetParam, a numeric result turned into a double.
    static QVariant GetParamNumber(const QString& key, IRun* run, const QVariant& defaultValue = QVariant());
    // A value with "," read in the user's locale, anything else in the fixed
    // locale; error 13 for a value that is no number.
    static double ParamToDouble(const QVariant& value);
    // The value as a whole number, as the store holds it (64 bits, a Boolean
    // as 1 or 0); MissingLong when the key is absent or its value is no whole
    // number (a text, or a fraction: 1.5 is neither 1 nor 2). Every reader of
    // a stored whole number, flag or code goes this way, never through the
    // value's text.
    static long GetParamLong(const QString& key, IRun* run);
    // GetParamLong with the fallback for an absent key or no whole number.
    static long GetParamWhole(const QString& key, IRun* run, long fallback);
    // The same operation under the name other callers know it by.
    static long IsParamNumeric(const QString& key, IRun* run) { return GetParamLong(key, run); }
    static bool HasParam(const QString& key, IRun* run);
    // Replaces the value of a present key with its stored type. A key the run
    // does not hold is left alone; use StoreParam for a user's input.
    static void SetParam(const QString& key, const QVariant& value, IRun* run);
    // SetParam, or AddParamDouble for an absent key.
    static void SetParamDouble(const QString& key, double value, IRun* run);
    // The adders leave a present key alone.
    static void AddParamDouble(const QString& key, double value, IRun* run);
    static void AddParamLong(const QString& key, long value, IRun* run);
    static void AddParamString(const QString& key, const QString& value, IRun* run);
    // Stores a value whether or not the run holds the key yet: a present key
    // keeps its stored type, an absent one is added with the given type. For
    // what the user entered, which must not be dropped silently.
    static void StoreParam(const QString& key, const QVariant& value, long type, IRun* run);

    // --- Statistic texts ----------------------------------------------------
    static QString FormatStatText(const QString& text);
    static bool IsUndefinedStat(double value);
    static bool IsMissingStat(double value);
    static QString FormatStat(double value);
    static QString FormatStatOrUndefined(const QString& text);
    static QString FormatStatDigits(const QString& text);

    static QString FormatPercent(double percentage);
    static QString FormatPercentVariant(const QVariant& statistic);
    static QString FormatPercentValue(const QVariant& statistic);
    static QString FormatComplementPercentVariant(const QVariant& statistic);
    static QString FormatPercentWithCount(double value, long count, bool showCount);
    static QString FormatComplementPercentWithCount(double value, long count, bool showCount);

    static QString GetFitnessFunctionName(long id, bool parsimony = false);
    // The fitness-function name, under the second name some callers use.
    static QString FormatDouble(long id, bool parsimony = false) { return GetFitnessFunctionName(id, parsimony); }
    static QString GetStrategyName(long commandId);

    static long GetTailLength(long headSize, long maxArity);
    static long GetGeneLength(long headSize, long maxArity, long engineKind);
    static long GetChromosomeLength(long genes, long headSize, long maxArity, long engineKind);
    static void FitChromosomeSize(long& genes, long& headSize, long maxArity, bool keepHead, long engineKind);

    static bool IsRegressionLikeCategory(long problemCategory);
    // False for an empty run.
    static bool IsRegressionLike(IRun* run);
    static bool IsCurrentVersion(IRun* run);

    // --- Run queries ----------------------------------------------------------
    // False positives plus false negatives of the current model on the
    // training data (mode 1) or the testing data; 0 without models.
    static long GetModelCountSum(IRun* run, long dataSetMode);
    static long GetRunChromosomeLength(IRun* run);
    static bool IsChromosomeSizeValid(IRun* run);
    // True when the chromosome is at most 2049 long, like IsChromosomeSizeValid.
    static bool IsChromosomeTooLong(IRun* run) { return IsChromosomeSizeValid(run); }
    static bool CanAddNeutralGene(IRun* run);
    // Why no neutral gene can be added to the run's models (the first model
    // that cannot take one says why); empty when every model can.
    static QString NeutralGeneRefusal(IRun* run);
    static void LimitChromosomeLength(IRun* run, bool keepHead);
    static void AdjustMaxComplexity(IRun* run);
    // The number of selected (ticked) functions, static user functions left
    // out; -1 when it fails.
    static long CountSelectedFunctions(IRun* run);
    // A warning box with the run's reason when the settings are wrong.
    static bool ValidateSettings(IRun* run);
    // Share of the training records in the upper (lower) class of the
    // response. Error 11 when runfile::keys::kTrainSamples is absent or 0.
    static double GetMaxClassProportion(IRun* run, int dataSetIndex);
    static double GetMinClassProportion(IRun* run, int dataSetIndex);
    static void DisposeObject(IDisposable* object);
    // The colour of a configuration setting from its ".R", ".G" and ".B"
    // keys, red in the low byte. Raises for a setting the configuration lacks.
    static long GetSettingColor(const QString& name);

    // --- Neutral genes --------------------------------------------------------
    static void AddNeutralGene(IRun* run, IFeedback* sink);
    // The whole "Add Neutral Gene" command: genes, size statistics, saved run.
    static void AddNeutralGeneToRun(IRun* run, IFeedback* sink);
    // Its change of the run in memory: a neutral gene added to every model
    // and the run's size statistics and gene count following; not saved.
    static void AddNeutralGeneUnsaved(IRun* run, IFeedback* sink);
    static void GetModelSizeStats(IRun* run, IFeedback* sink) { AddNeutralGeneToRun(run, sink); }
    static void ApplyGeneCountToModels(IRun* run);

    static bool IsSettingsCommand(long id);
    static bool IsRunViewCommand(long id);
    static bool IsRunPanelCommand(long id);
    static bool IsHistoryCommand(long id);
    static bool IsOtherPanelCommand(long id);
};

} // namespace foundation
