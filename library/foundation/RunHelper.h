#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>

namespace foundation {

// The shared questions and texts about a run: statistic texts with their
// sentinel values, percentages, names, gene and chromosome sizes with their
// limits, and which panel carries out a command id.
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
    static QString GetStrategyName(long commandId);

    static long GetTailLength(long headSize, long maxArity);
    static long GetGeneLength(long headSize, long maxArity, long engineKind);
    static long GetChromosomeLength(long genes, long headSize, long maxArity, long engineKind);
    static void FitChromosomeSize(long& genes, long& headSize, long maxArity, bool keepHead, long engineKind);

    static bool IsRegressionLikeCategory(long problemCategory);

    static bool IsSettingsCommand(long id);
    static bool IsRunViewCommand(long id);
    static bool IsRunPanelCommand(long id);
    static bool IsHistoryCommand(long id);
    static bool IsOtherPanelCommand(long id);
};

} // namespace foundation
