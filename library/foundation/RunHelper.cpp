#include "RunHelper.h"

#include "FoundationLocale.h"
#include "RunHelpersLib.h"
#include "interfaces/MrvnError.h"

#include <cmath>

namespace foundation {

namespace {

// The user's ordinary text of a number: up to 15 significant digits, no
// grouping, the user's decimal separator.
QString UserNumberText(double value)
{
    QLocale locale = detail::UserLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// A variant's text as the user sees it.
QString VariantText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return UserNumberText(value.toDouble());
    default:
        return value.toString();
    }
}

bool IsNumericText(const QString& text, double& value)
{
    return detail::ParseUserDouble(text, value);
}

QString PercentText(double percentage, int decimals)
{
    return detail::UserLocale().toString(percentage, 'f', decimals) + QLatin1Char('%');
}

// Shared path of the percent formatters: a sentinel text is shown as it is,
// -3 as "--", anything else as the percentage (or its complement).
QString FormatPercentOf(const QVariant& statistic, bool complement)
{
    const QString text = RunHelper::FormatStatDigits(VariantText(statistic));
    double value = 0.0;
    if (!IsNumericText(text, value))
        return text;
    if (value == RunHelper::StatPercentMissing)
        return QStringLiteral("--");
    return RunHelper::FormatPercent(complement ? 100.0 - value : value);
}

[[noreturn]] void RaiseDivisionByZero(const char* routine)
{
    throw MrvnError(11, std::string("RunHelper::") + routine, "Division by zero");
}

long RoundHalfEven(double value)
{
    return static_cast<long>(std::nearbyint(value));
}

} // namespace

QString RunHelper::FormatStatText(const QString& text)
{
    double value = 0.0;
    if (!IsNumericText(text, value))
        value = StatMissingNoValue;
    return value == StatMissingNoValue ? QStringLiteral("--") : text;
}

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
    if (statText == QLatin1String("123454321") || statText == QLatin1String("-11111") || statText == QLatin1String("-2"))
        return QStringLiteral("--");
    if (value == 1.0)
        return QStringLiteral("1");
    if (value == 0.0)
        return QStringLiteral("0");
    // Grouping and the decimal separator as the user's settings say.
    return detail::UserLocale().toString(value, 'f', 15);
}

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

QString RunHelper::FormatPercentVariant(const QVariant& statistic)
{
    return FormatPercentOf(statistic, false);
}

QString RunHelper::FormatPercentValue(const QVariant& statistic)
{
    return FormatPercentOf(statistic, false);
}

QString RunHelper::FormatComplementPercentVariant(const QVariant& statistic)
{
    return FormatPercentOf(statistic, true);
}

QString RunHelper::FormatPercentWithCount(double value, long count, bool showCount)
{
    const QString text = FormatPercentVariant(value);
    if (text.trimmed() == QLatin1String("--") || count == 0 || !showCount)
        return text;
    return text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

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
    case 1178: return QStringLiteral("Optimal Evolution");
    case 1179: return QStringLiteral("Constant Fine-Tuning");
    case 1180: return QStringLiteral("Model Fine-Tuning");
    case 1181: return QStringLiteral("Sub-set Selection");
    case 1182: return QStringLiteral("Custom");
    default: return {};
    }
}

long RunHelper::GetTailLength(long headSize, long maxArity)
{
    return headSize * (maxArity - 1) + 1;
}

long RunHelper::GetGeneLength(long headSize, long maxArity, long engineKind)
{
    switch (engineKind) {
    case 0:
    case 1:
        return headSize * maxArity + 1;
    case 2:
    case 3:
        // These genes carry a domain of random constants as long as the tail.
        return headSize + 2 * GetTailLength(headSize, maxArity);
    default:
        return 0;
    }
}

long RunHelper::GetChromosomeLength(long genes, long headSize, long maxArity, long engineKind)
{
    return genes * GetGeneLength(headSize, maxArity, engineKind);
}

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
        return plainGenes ? RoundHalfEven((limit / g - 1.0) / maxArity)
                          : RoundHalfEven((limit / g - 2.0) / (2 * maxArity - 1));
    };

    if (keepHead) {
        const long geneLength = plainGenes ? headSize * maxArity + 1 : (2 * maxArity - 1) * headSize + 2;
        if (geneLength == 0)
            RaiseDivisionByZero("FitChromosomeSize");
        genes = static_cast<long>(std::floor(limit / geneLength));
    } else {
        headSize = headForGenes(genes);
    }

    while (GetChromosomeLength(genes, headSize, maxArity, engineKind) > MaxChromosomeLength) {
        --genes;
        if (genes <= 0)
            break;
        headSize = headForGenes(genes);
    }
}

bool RunHelper::IsRegressionLikeCategory(long problemCategory)
{
    return problemCategory == 0 || problemCategory == 2;
}

bool RunHelper::IsSettingsCommand(long id)
{
    return id >= 1173 && id <= 1183;
}

bool RunHelper::IsRunViewCommand(long id)
{
    switch (id) {
    case 1072: case 1073: case 1074: case 1075: case 1078: case 1089: case 1090:
    case 1119: case 1120: case 1121: case 1146: case 1147: case 1149: case 1150:
        return true;
    default:
        return id >= 1187 && id <= 1196;
    }
}

bool RunHelper::IsRunPanelCommand(long id)
{
    switch (id) {
    case 1050: case 1065: case 1066: case 1067: case 1076: case 1110: case 1186:
        return true;
    default:
        return IsRunViewCommand(id);
    }
}

bool RunHelper::IsHistoryCommand(long id)
{
    switch (id) {
    case 1163: case 1164: case 1165: case 1167: case 1197: case 1202: case 1203:
        return true;
    default:
        return false;
    }
}

bool RunHelper::IsOtherPanelCommand(long)
{
    return false;
}

} // namespace foundation
