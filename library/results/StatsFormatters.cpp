/*
 * Turns the statistics array of a tested model into two outputs: the markup caption of the
 * statistics panel and a plain text of name and value pairs, kept in m_text. Each formatter picks
 * a template file, reads it from the template folder, replaces its "@NAME@" placeholders with
 * formatted figures and hands the result to the label. The helpers at the top fix one number form
 * per kind of statistic, so panel and text largely share them. Statistics are addressed by fixed
 * position, and a position past the end of the array reads as NaN. The empty views go through the
 * same templates but put dashes where figures would stand.
 */
#include "library/results/StatsFormatters.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "interfaces/IAppPaths.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/FileHelpers.h"
#include "platform/automation/NumberText.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsText.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"

#include <QFile>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace results {

namespace {

namespace keys = runfile::keys;
using foundation::RunHelper;
namespace rch = ResultsControlHelper;

// Stands wherever a figure does not exist: calculation errors, no records, no current model, or a
// placeholder left unfilled. BlankPlaceholders relies on its length to continue its scan behind
// it.
const QString kDash = QStringLiteral("--");
const QLatin1String kCrLf("\r\n");

// Holds the folder given to SetFolder. Being a function-local static, it is constructed at the
// first call, so it does not depend on the initialization order of other globals.
QString& FolderOverride()
{
    static QString folder;
    return folder;
}

// Statistic k of the array; NaN past its end (shown as undefined).
double S(std::span<const double> s, std::size_t k)
{
    return k < s.size() ? s[k] : std::numeric_limits<double>::quiet_NaN();
}

// Brings a count, which arrives as a double, to a whole number. Missing statistics reach this
// point as NaN and become 0.
long Whole(double v)
{
    // NaN and infinity have no value as a long, so they must be caught before the conversion
    // below.
    if (!std::isfinite(v))
        return 0;
    return static_cast<long>(automation::NumberText::RoundHalfEvenToInteger(v));
}

// General form with up to fifteen significant digits. The text lines use it for measures such as
// the MSE, which the panel shows through Decimal instead, so a copied figure can carry more digits
// than the displayed one.
QString Plain(double v) { return GeneralText(v); }
// The third argument is true in the wrappers for figures that cannot be negative, and false for
// the correlations, where a value below zero is an ordinary result.
QString WholeText(double v) { return rch::FormatPercentValue(v, percentmode::kWhole, true, kNoMarker); }
QString Decimal(double v) { return rch::FormatPercentValue(v, percentmode::kDecimal, true, kNoMarker); }
// The Matthews correlation ranges from -1 to 1: a negative one is a figure.
QString SignedDecimal(double v) { return rch::FormatPercentValue(v, percentmode::kDecimal, false, kNoMarker); }
// A correlation coefficient may be negative, hence the false, and it passes a marker of its own in
// place of kNoMarker.
QString Coefficient(double v)
{
    return rch::FormatPercentValue(v, percentmode::kDecimal, false, kCorrelationUndefined);
}
QString Percent(double v) { return rch::FormatPercentValue(v, percentmode::kPercent, true, kNoMarker); }
// Sensitivity, specificity, PPV and NPV (statistics 7 to 10) come from the
// engine as fractions, like recall and precision: shown as percentages.
QString ShareOfOne(double v) { return Percent(v >= 0 ? v * 100.0 : v); }
QString Stat(double v) { return RunHelper::FormatStat(v); }

// A share of the records: the percentage and the count; "--" without
// records (the old division by zero left the previous model's statistics
// on the panel).
QString FormatShare(long count, long n)
{
    // The count n comes from the run's parameters, not from the statistics, so it can be 0 even
    // when the array holds figures.
    if (n == 0)
        return kDash;
    // The count is converted to double before the division, so the share keeps its fraction: 25 of
    // 200 records gives 12.5, followed by " (25)".
    return RunHelper::FormatPercent(double(count) * 100.0 / double(n)) + QStringLiteral(" (") + QString::number(count)
           + QLatin1Char(')');
}

// Follows run, model history and current model, and answers the dash as soon as one of them is
// absent.
QString ThresholdText(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    auto model = models ? models->CurrentModel() : nullptr;
    if (!model)
        return kDash;
    const double t = model->RoundingThreshold();
    // kThresholdRecalculate is a sentinel stored in place of a threshold. It must not be printed
    // as if it were a number.
    return t == IModel::kThresholdRecalculate ? kDash : Plain(t);
}

// Only kTraining selects the training count; any other data-set number reads the count of the test
// samples. The 0 passed along is the default value of the parameter.
long SamplesOf(IRun* run, long dataSet)
{
    const char* key = dataSet == IRun::kTraining ? keys::kTrainSamples : keys::kTestSamples;
    return long(RunHelper::GetParamWhole(QLatin1String(key), run, 0));
}

long Param(IRun* run, const char* key) { return long(RunHelper::GetParamWhole(QLatin1String(key), run, 0)); }

// Decides whether outliers and hits belong to the statistics of the run, which holds for the
// fitness functions based on relative or absolute error. The choice of template and the extra text
// lines both depend on it. Without a run the number -1 is looked up.
bool IsHitsFamily(IRun* run)
{
    const long f = run ? run->FitnessFunction() : -1;
    return runner::FitnessFunctionHelpers::IsRelativeErrorFitness(f)
           || runner::FitnessFunctionHelpers::IsAbsoluteErrorFitness(f);
}

using Pairs = std::vector<std::pair<QString, QString>>;

// Replaces each "@name@" in the order of the pairs. The enclosing signs are part of the search, so
// the pair "MSE" does not touch "@RMSE@". Matching is case-sensitive, names must be spelled as in
// the template, and a placeholder without a pair stays in the text.
QString Fill(QString text, const Pairs& values)
{
    for (const auto& [name, value] : values)
        text.replace(QLatin1Char('@') + name + QLatin1Char('@'), value);
    return text;
}

// Joins name and value with a tab, so the lines paste into two columns of a spreadsheet. With
// finalBreak the last line is ended too; without it the break stands only between lines.
QString Lines(const Pairs& lines, bool finalBreak)
{
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].first + QLatin1Char('\t') + lines[i].second;
        if (finalBreak || i + 1 < lines.size())
            text += kCrLf;
    }
    return text;
}

// A null label is allowed: the caller then still gets its text in m_text, and only the panel is
// skipped.
void SetLabel(IMarkupLabel* label, int height, const QString& caption)
{
    if (!label)
        return;
    label->SetHeight(height);
    label->SetCaption(caption);
}

// The eleven placeholders of function finding and time series.
Pairs ErrorMeasurePlaceholders(std::span<const double> s, long n, bool errors)
{
    // With calculation errors the other measures are not meaningful and turn into dashes. CALCERR
    // below bypasses this, because it is the figure that explains the dashes. Hits are the records
    // that are not outliers: with n = 200 and 30 outliers, 170.
    const auto v = [&](QString text) { return errors ? kDash : text; };
    return {{QStringLiteral("MSE"), v(Decimal(S(s, 16)))},
            {QStringLiteral("RAE"), v(Decimal(S(s, 19)))},
            {QStringLiteral("RSE"), v(Decimal(S(s, 20)))},
            {QStringLiteral("CORRCOEF"), v(Coefficient(S(s, 22)))},
            {QStringLiteral("RMSE"), v(Decimal(S(s, 17)))},
            {QStringLiteral("MAE"), v(Decimal(S(s, 18)))},
            {QStringLiteral("RRSE"), v(Decimal(S(s, 21)))},
            {QStringLiteral("RSQUARE"), v(Stat(S(s, 2)))},
            {QStringLiteral("CALCERR"), WholeText(S(s, 4))},
            {QStringLiteral("Outliers"), v(WholeText(S(s, 15)))},
            {QStringLiteral("Hits"), v(WholeText(double(n) - S(s, 15)))}};
}

} // namespace

namespace statstemplates {

// The folder set by SetFolder wins; otherwise the templates come from the application's config
// folder.
QString Folder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return foundation::FileHelpers::GetAppPaths().FolderPath(QStringLiteral("config"));
}

// Applies to all formatters from the next Read on, since templates are read anew at each call. An
// empty string brings back the config folder.
void SetFolder(const QString& folder) { FolderOverride() = folder; }

// Answers false and leaves the caller's text untouched when the file cannot be opened. The content
// is decoded as UTF-8.
bool Read(const QString& name, QString& text)
{
    QString folder = Folder();
    // The folder may be given with or without its closing slash.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace statstemplates

// Makes a wide table of name and value pairs narrower by moving the right half of its columns
// below the left half. Three pairs A, B, C per row become rows of A and B, followed by rows of C
// padded to the same width. Only the first table of the markup is changed, and a markup without
// one comes back as it was.
QString FoldStatisticsTable(const QString& markup)
{
    // The three element patterns are lazy, so each match ends at the first closing tag and
    // neighbouring rows or cells stay apart; a table nested in a cell would therefore end the
    // match early. The dot must match line breaks because a row may span several lines. Being
    // static, the expressions are built once.
    static const QRegularExpression tableExpression(QStringLiteral("(<table\\b[^>]*>)(.*?)(</table>)"),
                                                    QRegularExpression::DotMatchesEverythingOption
                                                        | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowExpression(QStringLiteral("<tr\\b[^>]*>(.*?)</tr>"),
                                                  QRegularExpression::DotMatchesEverythingOption
                                                      | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellExpression(QStringLiteral("<td\\b[^>]*>(.*?)</td>"),
                                                   QRegularExpression::DotMatchesEverythingOption
                                                       | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tagExpression(QStringLiteral("<[^>]*>"));
    const QRegularExpressionMatch table = tableExpression.match(markup);
    if (!table.hasMatch())
        return markup;
    std::vector<QStringList> rows;
    int widest = 0;
    for (auto it = rowExpression.globalMatch(table.captured(2)); it.hasNext();) {
        // Of a row only the content is taken, so attributes of its tag do not reach the result.
        // Cells are collected further down with their own tags and keep their attributes.
        const QString row = it.next().captured(1);
        QStringList cells;
        for (auto c = cellExpression.globalMatch(row); c.hasNext();)
            cells << c.next().captured(0);
        // Rows may differ in length. The longest one sets the column count, and shorter rows are
        // filled with empty cells later.
        widest = std::max(widest, int(cells.size()));
        rows.push_back(cells);
    }
    const int pairs = widest / 2;
    // Up to five cells per row make at most two pairs, which is already the target width, so the
    // markup is returned unchanged.
    if (pairs <= 2)
        return markup;
    // Rounds half the pairs up and counts in whole pairs, so a name is never parted from its
    // value: 3 pairs give 4 cells on the left, 4 pairs also 4, and 5 pairs 6.
    const int leftCells = (pairs + 1) / 2 * 2;
    const QString empty = QStringLiteral("<td></td>");
    QString left, right;
    for (const QStringList& cells : rows) {
        QString l, r;
        bool rightHasText = false;
        for (int i = 0; i < widest; ++i) {
            const QString cell = i < cells.size() ? cells[i] : empty;
            if (i < leftCells) {
                l += cell;
            } else {
                r += cell;
                // Tags are stripped before the test, so a cell holding nothing but markup or
                // blanks does not count as text.
                rightHasText = rightHasText || !QString(cell).remove(tagExpression).trimmed().isEmpty();
            }
        }
        // Pads the right half to the width of the left one. With 6 cells and 4 on the left, i runs
        // from 2 to 3 and adds two empty cells to the two already there.
        for (int i = widest - leftCells; i < leftCells; ++i)
            r += empty;
        // All left halves are gathered apart from the right ones, so the left columns keep their
        // row order and the right columns follow as a block. A right half without text is dropped,
        // which avoids blank rows at the bottom.
        left += QStringLiteral("<tr>") + l + QStringLiteral("</tr>\n");
        if (rightHasText)
            right += QStringLiteral("<tr>") + r + QStringLiteral("</tr>\n");
    }
    // Only the content between the table tags is exchanged. The offsets refer to the unchanged
    // input, so the table's own tag and everything before and after it are kept.
    return markup.left(table.capturedStart(2)) + QLatin1Char('\n') + left + right + markup.mid(table.capturedEnd(2));
}

// Puts the dash in place of whatever stands between two "@" signs, without knowing the names:
// "a@MSE@b" becomes "a--b". The signs are paired from left to right, so a single "@" in the
// ordinary text of a template would pair with the next one.
QString BlankPlaceholders(QString text)
{
    qsizetype from = 0;
    // The size is signed, so an empty text compares against -1 and the loop is not entered. At
    // least two characters must remain for a pair.
    while (from < text.size() - 1) {
        const qsizetype open = text.indexOf(QLatin1Char('@'), from);
        if (open < 0)
            break;
        // A last "@" without a partner ends the scan and stays in the text.
        const qsizetype close = text.indexOf(QLatin1Char('@'), open + 1);
        if (close < 0)
            break;
        text.replace(open, close - open + 1, kDash);
        // Continues behind the inserted dash, since the text has changed its length and the old
        // position of the closing sign no longer applies.
        from = open + kDash.size();
    }
    return text;
}

// Fills the classification panel and forms its text. When the template cannot be read, it returns
// before either is touched, so label and m_text both keep their content.
void ResultsCLStatsFormatter::FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> s, long dataSet)
{
    QString markup;
    if (!statstemplates::Read(QLatin1String(statstemplates::kClassification), markup))
        return;
    const long n = SamplesOf(run, dataSet);
    const QString threshold = ThresholdText(run);
    // NaN differs from 0 as well, so an array too short to hold statistic 4 is treated like one
    // with calculation errors and shows dashes.
    const bool errors = S(s, 4) != 0;
    // Statistics 11 to 14 are the cells of the confusion matrix: true positives, false negatives,
    // false positives, true negatives. With 40, 5, 10 and 45 there are 85 correct and 15 wrong
    // records, 50 predicted positive and 50 predicted negative.
    const long correct = Whole(S(s, 11) + S(s, 14));
    const long wrong = Whole(S(s, 12) + S(s, 13));
    const long positives = Whole(S(s, 11) + S(s, 13));
    const long negatives = Whole(S(s, 12) + S(s, 14));
    // Blanks the figures that calculation errors make meaningless. The error count and the
    // rounding threshold are passed without it: the first explains the dashes, the second belongs
    // to the model and not to the test.
    const auto v = [&](QString text) { return errors ? kDash : text; };
    const QString accuracy = RunHelper::FormatPercentWithCount(S(s, 5), correct, true);
    const QString error = RunHelper::FormatComplementPercentWithCount(S(s, 5), wrong, true);
    const QString calcErrors = WholeText(S(s, 4));
    markup = Fill(markup, {{QStringLiteral("Accuracy"), v(accuracy)},
                           {QStringLiteral("Sensitivity"), v(ShareOfOne(S(s, 7)))},
                           {QStringLiteral("Recall"), v(rch::FormatPercentStat(s))},
                           {QStringLiteral("CORRCOEF"), v(Coefficient(S(s, 22)))},
                           {QStringLiteral("ERROR"), v(error)},
                           {QStringLiteral("Specificity"), v(ShareOfOne(S(s, 8)))},
                           {QStringLiteral("Precision"), v(rch::FormatPercentStat2(s))},
                           {QStringLiteral("RSQUARE"), v(Stat(S(s, 2)))},
                           {QStringLiteral("POSPRED"), v(FormatShare(positives, n))},
                           {QStringLiteral("PPV"), v(ShareOfOne(S(s, 9)))},
                           {QStringLiteral("F1"), v(Decimal(S(s, 35)))},
                           {QStringLiteral("CALCERR"), calcErrors},
                           {QStringLiteral("NEGPRED"), v(FormatShare(negatives, n))},
                           {QStringLiteral("NPV"), v(ShareOfOne(S(s, 10)))},
                           {QStringLiteral("AUCROC"), v(Decimal(S(s, 36)))},
                           {QStringLiteral("THRESHOLD"), threshold},
                           {QStringLiteral("MATHCORREL"), v(SignedDecimal(S(s, 32)))},
                           {QStringLiteral("JaccardSimilarity"), v(Decimal(S(s, 31)))}});
    // The text has its own selection and order of lines. It includes the fitness, which gets no
    // placeholder here, leaves out the predicted shares, and gives the AUC in general form where
    // the panel uses Decimal. The closing true ends the last line with a break, unlike the other
    // formatters.
    m_text = Lines({{QStringLiteral("Fitness"), v(Plain(S(s, 1)))},
                    {QStringLiteral("Accuracy"), v(accuracy)},
                    {QStringLiteral("Error"), v(error)},
                    {QStringLiteral("Sensitivity"), v(ShareOfOne(S(s, 7)))},
                    {QStringLiteral("Specificity"), v(ShareOfOne(S(s, 8)))},
                    {QStringLiteral("Positive Predictive Value"), v(ShareOfOne(S(s, 9)))},
                    {QStringLiteral("Negative Predictive Value"), v(ShareOfOne(S(s, 10)))},
                    {QStringLiteral("Jaccard Similarity"), v(Decimal(S(s, 31)))},
                    {QStringLiteral("Matthews Correlation Coefficient"), v(SignedDecimal(S(s, 32)))},
                    {QStringLiteral("Recall"), v(rch::FormatPercentStat(s))},
                    {QStringLiteral("Precision"), v(rch::FormatPercentStat2(s))},
                    {QStringLiteral("F1 Measure"), v(Decimal(S(s, 35)))},
                    {QStringLiteral("AUC ROC"), v(Plain(S(s, 36)))},
                    {QStringLiteral("Correlation Coefficient"), v(Coefficient(S(s, 22)))},
                    {QStringLiteral("R-square"), v(Stat(S(s, 2)))},
                    {QStringLiteral("Calculation Errors"), calcErrors},
                    {QStringLiteral("Rounding Threshold"), threshold}},
                   true);
    SetLabel(label, statstemplates::kTallHeight, markup);
}

// Logic synthesis has the same matrix cells as classification, but no dashes for calculation
// errors and no threshold: the figures are shown as they come. An unreadable template leaves label
// and m_text as they were.
void ResultsLSStatsFormatter::FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> s, long dataSet)
{
    QString markup;
    if (!statstemplates::Read(QLatin1String(statstemplates::kLogicSynthesis), markup))
        return;
    const long n = SamplesOf(run, dataSet);
    // The same four matrix cells as in classification. Here the correct and wrong counts also
    // appear as figures of their own, besides standing behind the percentages.
    const long correct = Whole(S(s, 11) + S(s, 14));
    const long wrong = Whole(S(s, 12) + S(s, 13));
    const long positives = Whole(S(s, 11) + S(s, 13));
    const long negatives = Whole(S(s, 12) + S(s, 14));
    const QString accuracy = RunHelper::FormatPercentWithCount(S(s, 5), correct, false);
    const QString error = RunHelper::FormatComplementPercentWithCount(S(s, 5), wrong, false);
    markup = Fill(markup, {{QStringLiteral("Accuracy"), accuracy},
                           {QStringLiteral("Sensitivity"), ShareOfOne(S(s, 7))},
                           {QStringLiteral("Recall"), rch::FormatPercentStat(s)},
                           {QStringLiteral("CORRCOEF"), Coefficient(S(s, 22))},
                           {QStringLiteral("ERROR"), error},
                           {QStringLiteral("Specificity"), ShareOfOne(S(s, 8))},
                           {QStringLiteral("Precision"), rch::FormatPercentStat2(s)},
                           {QStringLiteral("RSQUARE"), Stat(S(s, 2))},
                           {QStringLiteral("RMSE"), Decimal(S(s, 17))},
                           {QStringLiteral("JaccardSimilarity"), Decimal(S(s, 31))},
                           {QStringLiteral("POSPRED"), FormatShare(positives, n)},
                           {QStringLiteral("PPV"), ShareOfOne(S(s, 9))},
                           {QStringLiteral("F1"), Plain(S(s, 35))},
                           {QStringLiteral("NEGPRED"), FormatShare(negatives, n)},
                           {QStringLiteral("NPV"), ShareOfOne(S(s, 10))},
                           {QStringLiteral("MATHCORREL"), SignedDecimal(S(s, 32))},
                           {QStringLiteral("Correct"), WholeText(double(correct))},
                           {QStringLiteral("Wrong"), WholeText(double(wrong))}});
    SetLabel(label, statstemplates::kTallHeight, markup);
    m_text = Lines({{QStringLiteral("Fitness"), Plain(S(s, 1))},
                    {QStringLiteral("Accuracy"), accuracy},
                    {QStringLiteral("Error"), error},
                    {QStringLiteral("Correct"), WholeText(double(correct))},
                    {QStringLiteral("Wrong"), WholeText(double(wrong))},
                    {QStringLiteral("Sensitivity"), ShareOfOne(S(s, 7))},
                    {QStringLiteral("Specificity"), ShareOfOne(S(s, 8))},
                    {QStringLiteral("Positive Predictive Value"), ShareOfOne(S(s, 9))},
                    {QStringLiteral("Negative Predictive Value"), ShareOfOne(S(s, 10))},
                    {QStringLiteral("Recall"), rch::FormatPercentStat(s)},
                    {QStringLiteral("Precision"), rch::FormatPercentStat2(s)},
                    {QStringLiteral("F1 Measure"), Plain(S(s, 35))},
                    {QStringLiteral("Jaccard Similarity"), Decimal(S(s, 31))},
                    {QStringLiteral("Matthews Correlation Coefficient"), SignedDecimal(S(s, 32))},
                    {QStringLiteral("Correlation Coefficient"), Coefficient(S(s, 22))},
                    {QStringLiteral("R-square"), Stat(S(s, 2))},
                    {QStringLiteral("RMSE"), Decimal(S(s, 17))}},
                   false);
}

// Unlike the two formatters above, this one forms m_text even when the template cannot be read;
// only the label is then left alone.
void ResultsFFStatsFormatter::FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> s, long dataSet)
{
    const bool hits = IsHitsFamily(run);
    const long n = SamplesOf(run, dataSet);
    // A missing statistic 4 reads as NaN, which differs from 0 and so counts as an error.
    const bool errors = S(s, 4) != 0;
    QString markup;
    if (statstemplates::Read(
            QLatin1String(hits ? statstemplates::kFunctionFindingHits : statstemplates::kFunctionFinding), markup))
        SetLabel(label, statstemplates::kShortHeight, Fill(markup, ErrorMeasurePlaceholders(s, n, errors)));
    const auto v = [&](QString text) { return errors ? kDash : text; };
    Pairs lines{{QStringLiteral("Fitness"), v(Plain(S(s, 1)))}, {QStringLiteral("MSE"), v(Plain(S(s, 16)))},
                {QStringLiteral("RMSE"), v(Plain(S(s, 17)))},   {QStringLiteral("MAE"), v(Plain(S(s, 18)))},
                {QStringLiteral("RSE"), v(Plain(S(s, 20)))},    {QStringLiteral("RRSE"), v(Plain(S(s, 21)))},
                {QStringLiteral("RAE"), v(Plain(S(s, 19)))}};
    // Built in any case but added only for the hits family, at one of two places. Without errors
    // the two lines follow R-square; with errors they stand before the correlation, as dashes. The
    // error count closes the text either way.
    const Pairs hitLines{{QStringLiteral("Outliers"), v(WholeText(S(s, 15)))},
                         {QStringLiteral("Hits"), v(WholeText(double(n) - S(s, 15)))}};
    // With calculation errors the hit lines come before the correlation.
    if (hits && errors)
        lines.insert(lines.end(), hitLines.begin(), hitLines.end());
    lines.push_back({QStringLiteral("Correlation Coefficient"), v(Stat(S(s, 22)))});
    lines.push_back({QStringLiteral("R-square"), v(Stat(S(s, 2)))});
    if (hits && !errors)
        lines.insert(lines.end(), hitLines.begin(), hitLines.end());
    lines.push_back({QStringLiteral("Calculation Errors"), Plain(S(s, 4))});
    m_text = Lines(lines, false);
}

// The view without results: every known placeholder becomes a dash. The template is chosen by the
// run's fitness function as for the filled view, so the layout stays the same when figures arrive.
void ResultsFFStatsFormatter::ShowEmptyStats(IRun* run, IMarkupLabel* label)
{
    QString markup;
    if (statstemplates::Read(
            QLatin1String(IsHitsFamily(run) ? statstemplates::kFunctionFindingHits : statstemplates::kFunctionFinding),
            markup)) {
        // Templates may mark their places with "#" instead of "@". These are replaced by name,
        // because a "#" also occurs in ordinary markup, such as colours, and blanking between any
        // two of them would damage it.
        for (const char* name :
             {"MSE", "RAE", "RSE", "CORRCOEF", "RMSE", "MAE", "RRSE", "RSQUARE", "CALCERR", "Outliers", "Hits"})
            markup.replace(QLatin1Char('#') + QLatin1String(name) + QLatin1Char('#'), kDash);
        // Templates written for the filled view carry "@" placeholders.
        SetLabel(label, statstemplates::kShortHeight, BlankPlaceholders(markup));
    }
    m_empty = true;
}

// The number of records behind the statistics of a mode, from which the hits are computed. An
// unknown mode answers 0.
long ResultsTSStatsFormatter::RecordCount(IRun* run, long mode)
{
    switch (mode) {
    case 0:
        // Mind the double negation: a run that is testing time series counts its training samples
        // alone, any other adds the predictions. With 100 samples and 10 predictions, mode 0 gives
        // 100 or 110.
        if (!foundation::TimeSeriesHelpers::IsNotTimeSeriesTesting(run))
            return Param(run, keys::kTrainSamples);
        return Param(run, keys::kTrainSamples) + Param(run, keys::kTspTrainPredictions);
    case 1: return Param(run, keys::kTrainSamples);
    case 2: return Param(run, keys::kTspTrainPredictions);
    case 3: return Param(run, keys::kTsTestSamples);
    default: return 0;
    }
}

// Answers an empty text when the file cannot be read. Callers go on with it, so the label then
// gets an empty caption.
QString ResultsTSStatsFormatter::LoadTemplate(IRun* run) const
{
    QString markup;
    if (!statstemplates::Read(
            QLatin1String(IsHitsFamily(run) ? statstemplates::kTimeSeriesHits : statstemplates::kTimeSeries), markup))
        return {};
    return markup;
}

// Works like function finding, with two differences: the record count depends on the mode, and the
// hit lines follow R-square whether or not there are errors.
void ResultsTSStatsFormatter::FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> s, long mode)
{
    const bool hits = IsHitsFamily(run);
    const long n = RecordCount(run, mode);
    const bool errors = S(s, 4) != 0;
    const auto v = [&](QString text) { return errors ? kDash : text; };
    Pairs placeholders = ErrorMeasurePlaceholders(s, n, errors);
    // The time series templates can show the fitness too, which the shared list of eleven
    // placeholders does not contain.
    placeholders.push_back({QStringLiteral("Fitness"), v(Plain(S(s, 1)))});
    const QString markup = Fill(LoadTemplate(run), placeholders);
    Pairs lines{
        {QStringLiteral("Fitness"), v(Plain(S(s, 1)))}, {QStringLiteral("MSE"), v(Plain(S(s, 16)))},
        {QStringLiteral("RMSE"), v(Plain(S(s, 17)))},   {QStringLiteral("MAE"), v(Plain(S(s, 18)))},
        {QStringLiteral("RSE"), v(Plain(S(s, 20)))},    {QStringLiteral("RRSE"), v(Plain(S(s, 21)))},
        {QStringLiteral("RAE"), v(Plain(S(s, 19)))},    {QStringLiteral("Correlation Coefficient"), v(Stat(S(s, 22)))},
        {QStringLiteral("R-square"), v(Stat(S(s, 2)))}};
    if (hits) {
        lines.push_back({QStringLiteral("Outliers"), v(WholeText(S(s, 15)))});
        lines.push_back({QStringLiteral("Hits"), v(WholeText(double(n) - S(s, 15)))});
    }
    lines.push_back({QStringLiteral("Calculation Errors"), Plain(S(s, 4))});
    m_text = Lines(lines, false);
    SetLabel(label, statstemplates::kShortHeight, markup);
}

void ResultsTSStatsFormatter::ShowEmpty(IRun* run, IMarkupLabel* label, long calculationErrors)
{
    QString markup = LoadTemplate(run);
    // The error count must be filled in first: BlankPlaceholders below would otherwise turn its
    // placeholder into a dash with the rest.
    markup.replace(QStringLiteral("@CALCERR@"), WholeText(double(calculationErrors)));
    SetLabel(label, statstemplates::kShortHeight, BlankPlaceholders(markup));
    m_empty = true;
}

} // namespace results
