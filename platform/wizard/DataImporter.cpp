/*
 * Builds the typed columns of a run from a RawTable: the chosen inputs first and the response
 * last, texts turned into numeric codes and missing input cells filled in. Import takes each
 * column through ReadColumn, a check against the problem category and, for inputs, ReplaceMissing.
 * ImportLike reads a second file but takes labels, codes and replacements from data already
 * imported, so that a value means the same in both. Split divides imported records into a training
 * and a validation part. Refusals and cancels leave as MrvnError, so the caller gets a complete
 * result or none.
 */
#include "platform/wizard/DataImporter.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>

namespace wizard {

namespace {

constexpr long kDataError = 5101;
const char* const kSource = "MRVN5RunWizard.DataImporter";

// Refusals raised here share one error number, while a cancel carries Cancelled, so a caller can
// tell the two apart.
[[noreturn]] void Fail(const QString& message) { throw MrvnError(kDataError, kSource, message.toStdString()); }

QString Quoted(const QString& label) { return QStringLiteral("\"%1\"").arg(label); }

// The input columns in file order, or in the order given when keepOrder
// (a second file matched to the variables of the first).
std::vector<int> ChosenColumns(const RawTable& table, const ImportChoices& choices, int& response,
                               bool keepOrder = false)
{
    const int width = static_cast<int>(table.Labels.size());
    // A negative ResponseColumn means the last column. Columns count from 0 in the code; the
    // messages add 1 for the user.
    response = choices.ResponseColumn < 0 ? width - 1 : choices.ResponseColumn;
    if (response >= width)
        Fail(QStringLiteral("The response column %1 does not exist in the file.").arg(response + 1));
    std::vector<int> inputs;
    if (choices.Category == ProblemCategory::kTimeSeries) {
        // A time series is one series: the response alone.
    } else if (choices.Inputs.empty()) {
        for (int c = 0; c < width; ++c)
            if (c != response)
                inputs.push_back(c);
    } else {
        std::set<int> seen;
        // The response and repeated columns are passed over without an error: the inputs 3, 1, 3,
        // 2 with response 2 leave 3, 1, which is sorted to 1, 3 unless keepOrder is set.
        for (int c : choices.Inputs) {
            if (c < 0 || c >= width)
                Fail(QStringLiteral("The input column %1 does not exist in the file.").arg(c + 1));
            if (c != response && seen.insert(c).second)
                inputs.push_back(c);
        }
        if (!keepOrder)
            std::sort(inputs.begin(), inputs.end());
    }
    // A list that names only the response ends up empty and is caught here, as is a table with a
    // single column.
    if (inputs.empty() && choices.Category != ProblemCategory::kTimeSeries)
        Fail(QStringLiteral("Choose at least one input variable besides the response."));
    // The response counts as a variable too, hence the + 1.
    if (static_cast<int>(inputs.size()) + 1 > DataImporter::MaxVariables)
        Fail(QStringLiteral(
                 "%1 inputs are chosen: a run holds at most %2 variables, so choose at most %3 inputs besides "
                 "the response.")
                 .arg(inputs.size())
                 .arg(DataImporter::MaxVariables)
                 .arg(DataImporter::MaxVariables - 1));
    return inputs;
}

// Asks `ask` (may be empty; it throws to stop) once every so many calls:
// the loops over the records and the sort of a column's texts ask through it,
// so that a column of a million texts hears a Cancel within milliseconds.
class Poll {
public:
    explicit Poll(const std::function<void()>& ask) : m_ask(ask) {}
    void operator()()
    {
        // With an empty function the counter does not move. Otherwise the question is asked on
        // call 16,384, 32,768 and so on.
        constexpr unsigned kEvery = 1u << 14;
        if (m_ask && ++m_calls % kEvery == 0)
            m_ask();
    }

private:
    // Held by reference, so the function given to the constructor must outlive the Poll.
    const std::function<void()>& m_ask;
    unsigned m_calls = 0;
};

// Reads one raw column as numbers or as text categories; `ask` as in Poll.
ImportedColumn ReadColumn(const RawTable& table, int c, const std::function<void()>& ask = {})
{
    // Missing cells are flagged and counted first, then the values are set. A missing cell still
    // holds 0 in Values when this returns; ReplaceMissing or ImportLike puts the replacement
    // there.
    Poll poll(ask);
    const RawColumn& raw = table.Columns[static_cast<std::size_t>(c)];
    ImportedColumn column;
    column.Label = table.Labels[c];
    const std::size_t rows = static_cast<std::size_t>(table.RowCount);
    column.Missing.assign(rows, false);
    column.MissingEntryOf.assign(rows, -1);

    // Missing spellings in ascending order of their text.
    std::vector<int> kinds(static_cast<std::size_t>(raw.MissingTexts.size()));
    std::iota(kinds.begin(), kinds.end(), 0);
    std::sort(kinds.begin(), kinds.end(), [&](int a, int b) { return raw.MissingTexts[a] < raw.MissingTexts[b]; });
    // The inverse of `kinds`: from a spelling's number in the raw column to its place in the
    // sorted list. The spellings ?, NA and empty sort to empty, ?, NA, so kinds is 2, 0, 1 and raw
    // kind 0 becomes entry 1.
    std::vector<std::int8_t> entryOfKind(kinds.size());
    for (std::size_t e = 0; e < kinds.size(); ++e) {
        entryOfKind[static_cast<std::size_t>(kinds[e])] = static_cast<std::int8_t>(e);
        column.MissingEntries.push_back({raw.MissingTexts[kinds[e]], 0});
    }
    for (std::size_t k = 0; k < raw.MissingRows.size(); ++k) {
        const auto row = static_cast<std::size_t>(raw.MissingRows[k]);
        const std::int8_t entry = entryOfKind[raw.MissingKinds[k]];
        column.Missing[row] = true;
        column.MissingEntryOf[row] = entry;
        ++column.MissingEntries[static_cast<std::size_t>(entry)].Count;
    }
    column.MissingCount = raw.MissingCount();

    if (!raw.IsText) {
        // The zeros standing in missing rows are copied along; the Missing flags tell them from
        // real zeros.
        column.Values = raw.Numbers;
        return column;
    }
    // Text: codes 0, 1, 2, ... in ascending order of the text.
    column.IsNominal = true;
    std::vector<int> counts(static_cast<std::size_t>(raw.Texts.size()), 0);
    for (const std::int32_t code : raw.Codes) {
        poll();
        if (code >= 0)
            ++counts[static_cast<std::size_t>(code)];
    }
    std::vector<int> order(counts.size());
    std::iota(order.begin(), order.end(), 0);
    // QString compares by code unit, so 10 sorts before 9 and capitals before small letters. Codes
    // thus depend on the set of texts and not on the order of the records. A cancel thrown from
    // within the sort abandons only local data.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        poll();
        return raw.Texts[a] < raw.Texts[b];
    });
    std::vector<double> codeOf(counts.size(), 0.0);
    int code = 0;
    for (const int t : order) {
        poll();
        // A text that no present cell holds gets no category and uses up no code, so the codes
        // stay without gaps.
        if (counts[static_cast<std::size_t>(t)] == 0)
            continue;
        codeOf[static_cast<std::size_t>(t)] = code;
        column.Categories.push_back({raw.Texts[t], static_cast<double>(code++), counts[static_cast<std::size_t>(t)]});
    }
    column.Values.resize(rows);
    // A missing cell has the raw code -1, which must not be used as an index into codeOf.
    for (std::size_t r = 0; r < rows; ++r)
        column.Values[r] = raw.Codes[r] >= 0 ? codeOf[static_cast<std::size_t>(raw.Codes[r])] : 0.0;
    return column;
}

// Up to `limit` distinct values of the present cells, ascending, with their
// counts; more than `limit` gives limit + 1 of them, the counts unreliable.
std::vector<std::pair<double, int>> DistinctValues(const ImportedColumn& column, std::size_t limit)
{
    // The linear search suits small limits, and stopping past the limit spares a column of many
    // different values the full run. Limit 2 with the values 5, 7, 5, 9 stops at 9 and returns
    // three entries.
    std::vector<std::pair<double, int>> found;
    for (std::size_t r = 0; r < column.Values.size(); ++r) {
        if (column.Missing[r])
            continue;
        const double v = column.Values[r];
        auto it = std::find_if(found.begin(), found.end(), [v](const auto& p) { return p.first == v; });
        if (it != found.end()) {
            ++it->second;
            continue;
        }
        found.emplace_back(v, 1);
        if (found.size() > limit)
            break;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Fills missing cells with the most frequent category or with the average of the present numbers,
// and records which it was: 2, missing, 4 gets 3. The Missing flags, MissingCount and the category
// counts are left alone, so a filled cell can still be told from one that was read.
void ReplaceMissing(ImportedColumn& column)
{
    if (column.MissingCount == 0)
        return;
    if (column.IsNominal) {
        // Of equal counts max_element gives the first, so a tie goes to the lower code.
        const auto majority = std::max_element(column.Categories.begin(), column.Categories.end(),
                                               [](const Category& a, const Category& b) { return a.Count < b.Count; });
        column.ReplacementKind = MissingReplacement::MajorityClass;
        column.Replacement = majority == column.Categories.end() ? 0.0 : majority->Code;
    } else {
        double sum = 0;
        int n = 0;
        for (std::size_t r = 0; r < column.Values.size(); ++r)
            if (!column.Missing[r]) {
                sum += column.Values[r];
                ++n;
            }
        // Without a present number there is no average: the column gets 0, marked UserDefined, and
        // the division by n is avoided.
        column.ReplacementKind = n > 0 ? MissingReplacement::Average : MissingReplacement::UserDefined;
        column.Replacement = n > 0 ? sum / n : 0.0;
    }
    for (std::size_t r = 0; r < column.Values.size(); ++r)
        if (column.Missing[r])
            column.Values[r] = column.Replacement;
}

// Refuses a response the category cannot work with, and may rewrite one it accepts: a numeric
// response with two classes becomes the codes 0 and 1 with two Categories. ImportLike and Split
// take non-empty Categories as the sign that the response consists of classes.
void CheckResponse(ImportedColumn& response, ProblemCategory category)
{
    if (response.MissingCount > 0)
        Fail(QStringLiteral("The response variable %1 has %2 missing values: every record needs a response.")
                 .arg(Quoted(response.Label))
                 .arg(response.MissingCount));
    // A limit of 2 is enough to tell one, two and more values apart, and with exactly two the
    // counts are complete.
    const auto distinct = DistinctValues(response, 2);
    switch (category) {
    case ProblemCategory::kFunctionFinding:
    case ProblemCategory::kTimeSeries:
        if (response.IsNominal)
            Fail(QStringLiteral("The response variable %1 holds text: %2 needs a numeric response.")
                     .arg(Quoted(response.Label),
                          category == ProblemCategory::kTimeSeries
                              ? QStringLiteral("time-series prediction needs one numeric series and")
                              : QStringLiteral("function finding")));
        if (distinct.size() < 2)
            Fail(QStringLiteral("The response variable %1 is a constant: it needs at least two different values.")
                     .arg(Quoted(response.Label)));
        break;
    case ProblemCategory::kClassification:
    case ProblemCategory::kLogisticRegression:
    case ProblemCategory::kLogicSynthesis: {
        if (distinct.size() < 2)
            Fail(QStringLiteral("The response variable %1 has only one class: both classes must be in the data.")
                     .arg(Quoted(response.Label)));
        // A classification run may start with more classes: Data > Merge
        // Classes makes two of them before the run can evolve (START says
        // so). The classes stay as they are: texts as their codes, numbers
        // as they are.
        if (distinct.size() > 2 && category == ProblemCategory::kClassification)
            break;
        if (distinct.size() > 2) {
            // Needed for the message only. The search gathers at most 1,001 values, which is how
            // more than 1000 is recognised.
            const std::size_t classes =
                response.IsNominal ? response.Categories.size() : DistinctValues(response, 1000).size();
            Fail(QStringLiteral("The response variable %1 has %2 classes: this problem needs exactly two.")
                     .arg(Quoted(response.Label),
                          classes > 1000 ? QStringLiteral("more than 1000") : QString::number(classes)));
        }
        // Exactly two values are left at this point, in ascending order, so 0 has to be the first
        // and 1 the second.
        if (category == ProblemCategory::kLogicSynthesis && !response.IsNominal
            && (distinct[0].first != 0.0 || distinct[1].first != 1.0))
            Fail(QStringLiteral("The response variable %1 must hold only the values 0 and 1 for logic synthesis.")
                     .arg(Quoted(response.Label)));
        // With the numbers 3 and 7, each 3 becomes 0 and each 7 becomes 1. IsNominal stays false,
        // which lets ImportLike match these classes by value.
        if (!response.IsNominal) {
            // Two numbers become the classes 0 (the smaller) and 1.
            response.Categories.clear();
            for (std::size_t i = 0; i < distinct.size(); ++i)
                response.Categories.push_back({automation::NumberText::FormatFixed(distinct[i].first),
                                               static_cast<double>(i), distinct[i].second});
            for (double& v : response.Values)
                v = v == distinct[0].first ? 0.0 : 1.0;
        }
        break;
    }
    }
}

// Logic synthesis alone restricts its inputs. Missing cells are refused before the values are
// looked at, since the 0 they hold would pass as a valid value.
void CheckInput(const ImportedColumn& column, ProblemCategory category)
{
    if (category != ProblemCategory::kLogicSynthesis)
        return;
    if (column.IsNominal)
        Fail(QStringLiteral("The variable %1 holds text: logic synthesis needs the values 0 and 1 in every column.")
                 .arg(Quoted(column.Label)));
    if (column.MissingCount > 0)
        Fail(QStringLiteral(
                 "The variable %1 has missing values: logic synthesis needs the values 0 and 1 in every record.")
                 .arg(Quoted(column.Label)));
    for (double v : column.Values)
        if (v != 0.0 && v != 1.0)
            Fail(QStringLiteral("The variable %1 holds the value %2: logic synthesis needs the values 0 and 1 only.")
                     .arg(Quoted(column.Label), automation::NumberText::FormatFixed(v)));
}

} // namespace

// Summarises the columns without going through their values. Distinct is filled for text columns
// only; in a numeric column its 0 means not counted.
std::vector<ColumnSummary> DataImporter::Describe(const RawTable& table)
{
    std::vector<ColumnSummary> result;
    for (int c = 0; c < table.Labels.size(); ++c) {
        const RawColumn& raw = table.Columns[static_cast<std::size_t>(c)];
        ColumnSummary s;
        s.Label = table.Labels[c];
        s.IsNumeric = !raw.IsText;
        s.Missing = raw.MissingCount();
        s.Distinct = raw.IsText ? static_cast<int>(raw.Texts.size()) : 0;
        result.push_back(s);
    }
    return result;
}

// Proposes classification when the present cells of the response hold exactly two distinct values,
// and function finding otherwise, also for an index outside the table. Both branches stop at the
// third distinct value.
ProblemCategory DataImporter::ProposedCategory(const RawTable& table, int response)
{
    if (response < 0 || response >= static_cast<int>(table.Columns.size()))
        return ProblemCategory::kFunctionFinding;
    const RawColumn& raw = table.Columns[static_cast<std::size_t>(response)];
    bool twoValues = false;
    if (raw.IsText) {
        // Texts are kept once each; a text no present cell holds does not count.
        std::vector<char> present(static_cast<std::size_t>(raw.Texts.size()), 0);
        int distinct = 0;
        for (const std::int32_t code : raw.Codes) {
            if (code < 0 || present[static_cast<std::size_t>(code)])
                continue;
            present[static_cast<std::size_t>(code)] = 1;
            if (++distinct > 2)
                break;
        }
        twoValues = distinct == 2;
    } else {
        // Missing cells hold 0 among the numbers: they are passed over.
        std::size_t missing = 0;
        double first = 0, second = 0;
        int distinct = 0;
        for (std::size_t r = 0; r < raw.Numbers.size() && distinct <= 2; ++r) {
            // MissingRows ascends, so one index moving along with r finds the missing rows without
            // a search.
            if (missing < raw.MissingRows.size() && raw.MissingRows[missing] == static_cast<std::int32_t>(r)) {
                ++missing;
                continue;
            }
            const double v = raw.Numbers[r];
            if (distinct == 0) {
                first = v;
                distinct = 1;
            } else if (v != first && (distinct == 1 || v != second)) {
                // The values 1, 1, 2, 3 set first to 1, then second to 2, and at 3 raise distinct
                // to 3, which ends the loop. Overwriting second does no harm then, as the answer
                // is already settled.
                second = v;
                ++distinct;
            }
        }
        twoValues = distinct == 2;
    }
    return twoValues ? ProblemCategory::kClassification : ProblemCategory::kFunctionFinding;
}

// Columns are stored in file order with the response last, the order by which ImportLike pairs
// them. Progress is asked before each column and, through Poll, while a text column is read; a
// false answer throws and the columns read so far are dropped.
ImportedData DataImporter::Import(const RawTable& table, const ImportChoices& choices, const Progress& progress)
{
    int response = -1;
    const std::vector<int> inputs = ChosenColumns(table, choices, response);
    const double columns = static_cast<double>(inputs.size() + 1);
    // The share counts finished columns: with four inputs and the response, two finished columns
    // give 0.4.
    const auto tell = [&](std::size_t done) {
        if (progress && !progress(static_cast<double>(done) / columns))
            throw MrvnError(Cancelled, kSource, "The import of the data was cancelled.");
    };
    ImportedData data;
    data.Rows = table.RowCount;
    // Within a column the share stays where it is; the question is asked.
    const std::function<void()> ask = [&] { tell(data.Columns.size()); };
    for (int c : inputs) {
        tell(data.Columns.size());
        ImportedColumn column = ReadColumn(table, c, ask);
        CheckInput(column, choices.Category);
        ReplaceMissing(column);
        data.Columns.push_back(std::move(column));
    }
    tell(data.Columns.size());
    // The response does not go through ReplaceMissing, because CheckResponse refuses missing cells
    // in it.
    ImportedColumn target = ReadColumn(table, response, ask);
    CheckResponse(target, choices.Category);
    data.Columns.push_back(std::move(target));
    // Two records with different values satisfy CheckResponse, but a series needs at least three.
    if (choices.Category == ProblemCategory::kTimeSeries && data.Rows < 3)
        Fail(QStringLiteral("A time series needs more than %1 values.").arg(data.Rows));
    return data;
}

// Reads a second file so that it fits `reference`. Columns pair up by position, not by label, so
// choices.Inputs must list this file's columns in the order of the reference's inputs;
// ChosenColumns is told to keep that order. The result carries the labels of the reference.
ImportedData DataImporter::ImportLike(const RawTable& table, const ImportChoices& choices,
                                      const ImportedData& reference)
{
    int response = -1;
    const std::vector<int> inputs = ChosenColumns(table, choices, response, true);
    std::vector<int> columns = inputs;
    columns.push_back(response);
    // The loop below indexes both lists with the same i, so their lengths must agree.
    if (columns.size() != reference.Columns.size())
        Fail(QStringLiteral("The validation file has other variables than the training data."));
    ImportedData data;
    data.Rows = table.RowCount;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ImportedColumn& ref = reference.Columns[i];
        const RawColumn& raw = table.Columns[static_cast<std::size_t>(columns[i])];
        ImportedColumn column = ReadColumn(table, columns[i]);
        const bool isResponse = i + 1 == columns.size();
        if (isResponse && column.MissingCount > 0)
            Fail(QStringLiteral("The response variable %1 has %2 missing values in the validation file.")
                     .arg(Quoted(column.Label))
                     .arg(column.MissingCount));
        // Categories exist for text columns and for a numeric response that CheckResponse turned
        // into two classes. Other columns keep their numbers as read.
        if (!ref.Categories.empty()) {
            // Use the training codes; a class or category unknown there is
            // refused. Classes that were numbers match by value ("1" = "1.0").
            std::map<QString, double> byText;
            std::map<double, double> byNumber;
            for (const Category& cat : ref.Categories) {
                byText[cat.Text] = cat.Code;
                // Only classes that were numbers get a key by value. In a text column of the
                // training data 1 and 1.0 are two different categories and must not be taken for
                // one.
                if (const auto n = DataFileReader::ParseNumber(cat.Text, QLatin1Char('.')); n && !ref.IsNominal)
                    byNumber[*n] = cat.Code;
            }
            auto codeOf = [&](const QString& text, std::optional<double> number) {
                // The exact text is tried first, the value second. If the training classes 1 and 2
                // hold the codes 0 and 1, a cell 1.0 can still be found in byNumber under 1 and
                // gets the code 0.
                if (const auto t = byText.find(text); t != byText.end())
                    return t->second;
                const auto n = number ? byNumber.find(*number) : byNumber.end();
                if (n == byNumber.end())
                    Fail(QStringLiteral("The value \"%1\" of %2 in the validation file is not in the training data.")
                             .arg(text, Quoted(column.Label)));
                return n->second;
            };
            if (raw.IsText) {
                // Each text once, then each record by its code.
                std::vector<double> mapped(static_cast<std::size_t>(raw.Texts.size()), 0.0);
                // codeOf throws on an unknown text, so it is asked only for texts that a present
                // cell holds. Asking once per text also spares a lookup for each record.
                std::vector<bool> used(mapped.size(), false);
                for (const std::int32_t code : raw.Codes)
                    if (code >= 0)
                        used[static_cast<std::size_t>(code)] = true;
                for (std::size_t t = 0; t < mapped.size(); ++t)
                    if (used[t])
                        mapped[t] = codeOf(
                            raw.Texts[static_cast<qsizetype>(t)],
                            DataFileReader::ParseNumber(raw.Texts[static_cast<qsizetype>(t)], table.DecimalPoint));
                for (std::size_t r = 0; r < column.Values.size(); ++r)
                    if (!column.Missing[r])
                        column.Values[r] = mapped[static_cast<std::size_t>(raw.Codes[r])];
            } else {
                for (std::size_t r = 0; r < column.Values.size(); ++r) {
                    // A missing cell holds 0 here, which may be no known class, so it must not
                    // reach codeOf.
                    if (column.Missing[r])
                        continue;
                    const double v = raw.Numbers[r];
                    // The number is also written in its shortest form to be looked up as text: a
                    // cell 2.50 is held as 2.5 and so finds a training category spelled 2.5.
                    column.Values[r] = codeOf(QString::number(v, 'g', QLocale::FloatingPointShortest), v);
                }
            }
            // Set before the replacement is worked out below, because ReplaceMissing goes by
            // IsNominal and by the Categories in place at that time.
            column.IsNominal = ref.IsNominal;
            column.Categories = ref.Categories;
        } else if (column.IsNominal) {
            Fail(QStringLiteral("The variable %1 holds text in the validation file but numbers in the training data.")
                     .arg(Quoted(column.Label)));
        }
        if (!isResponse)
            CheckInput(column, choices.Category);
        column.Label = ref.Label;
        column.ReplacementKind = ref.ReplacementKind;
        // The training replacement gives a missing cell the same value in both sets: an average of
        // 3 there fills in 3 here, whatever the average of this file is.
        column.Replacement = ref.MissingCount > 0 ? ref.Replacement : 0.0;
        // The reference had nothing to replace, so a value is worked out now. For numbers it is
        // the average of this file's present cells; for texts it is the majority by the counts in
        // Categories, which were copied from the reference.
        if (column.MissingCount > 0 && ref.MissingCount == 0) {
            ImportedColumn copy = column;
            ReplaceMissing(copy);
            column.Replacement = copy.Replacement;
            column.ReplacementKind = copy.ReplacementKind;
        }
        for (std::size_t r = 0; r < column.Values.size(); ++r)
            if (column.Missing[r])
                column.Values[r] = column.Replacement;
        data.Columns.push_back(std::move(column));
    }
    return data;
}

// Returns the training part first and the validation part second. Records keep their order within
// each part, and with the same standard library the same seed gives the same parts.
std::pair<ImportedData, ImportedData> DataImporter::Split(const ImportedData& data, double share, unsigned seed,
                                                           const Progress& progress)
{
    // Written as a negation so that NaN is refused too.
    if (!(share > 0.0 && share < 1.0))
        Fail(QStringLiteral("The share of validation records must lie between 0 and 100 percent."));
    // lround takes halves away from zero: 10 records at a share of 0.25 give 2.5 and so 3.
    const int wanted = static_cast<int>(std::lround(data.Rows * share));
    if (wanted < 1 || wanted >= data.Rows)
        Fail(QStringLiteral("A validation share of %1% of %2 records leaves one of the sets empty.")
                 .arg(share * 100)
                 .arg(data.Rows));
    std::mt19937 rng(seed);
    std::vector<bool> isTest(static_cast<std::size_t>(data.Rows), false);
    int testCount = 0;
    const ImportedColumn& response = data.Response();
    if (!response.Categories.empty()) {
        // Classes: each class gives its share of the validation records (the
        // largest remainders take the records that rounding leaves), and
        // each set keeps at least one record of every class.
        std::map<double, std::vector<int>> byClass;
        // The map keeps the classes in order of their codes, so the draws from rng come in the
        // same order for the same data.
        for (int r = 0; r < data.Rows; ++r)
            byClass[response.Values[static_cast<std::size_t>(r)]].push_back(r);
        struct Share {
            std::vector<int>* Rows;
            int Count;
            double Remainder;
        };
        std::vector<Share> shares;
        int given = 0;
        for (auto& [value, rows] : byClass) {
            // Two records are the least that let a class stand in both parts; the clamp below also
            // needs n - 1 to be at least 1.
            if (rows.size() < 2) {
                QString name = QString::number(value);
                for (const Category& cat : response.Categories)
                    if (cat.Code == value)
                        name = cat.Text;
                Fail(QStringLiteral("The class \"%1\" of %2 has only one record: it cannot be in both the training and "
                                    "the validation set. Choose no validation set, or a second file.")
                         .arg(name, Quoted(response.Label)));
            }
            // The quotas add up to `wanted`. For classes of 7 and 3 records with 3 wanted they are
            // 2.1 and 0.9, cut to 2 and 0, which leaves one record to give out.
            const double quota = static_cast<double>(rows.size()) * wanted / data.Rows;
            shares.push_back({&rows, static_cast<int>(quota), quota - std::floor(quota)});
            given += shares.back().Count;
        }
        std::vector<std::size_t> byRemainder(shares.size());
        std::iota(byRemainder.begin(), byRemainder.end(), 0);
        // Largest remainder first, equal ones in class order. In the example 0.9 goes before 0.1,
        // so the counts become 2 and 1.
        std::stable_sort(byRemainder.begin(), byRemainder.end(),
                         [&](std::size_t a, std::size_t b) { return shares[a].Remainder > shares[b].Remainder; });
        for (std::size_t i = 0; given < wanted && i < byRemainder.size(); ++i, ++given)
            ++shares[byRemainder[i]].Count;
        for (Share& part : shares) {
            const int n = static_cast<int>(part.Rows->size());
            // The clamp can move the total away from `wanted`: for classes of 98 and 2 records
            // with 10 wanted, the counts 10 and 0 become 10 and 1. This is why testCount is added
            // up from the parts.
            part.Count = std::clamp(part.Count, 1, n - 1);
            std::shuffle(part.Rows->begin(), part.Rows->end(), rng);
            for (int i = 0; i < part.Count; ++i)
                isTest[static_cast<std::size_t>((*part.Rows)[static_cast<std::size_t>(i)])] = true;
            testCount += part.Count;
        }
    } else {
        // Without Categories, as with the numeric response of function finding, the draw ignores
        // the values. Taking the front of a shuffled list of record numbers makes sure that no
        // record is drawn twice.
        testCount = wanted;
        std::vector<int> order(static_cast<std::size_t>(data.Rows));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        for (int i = 0; i < testCount; ++i)
            isTest[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
    }

    // Each column of a million records takes a while to copy: the question
    // comes before each one.
    const double steps = 2.0 * static_cast<double>(data.Columns.size());
    // Shared by both calls of take, so the progress runs on through the second part: with three
    // columns the shares are 0, 1/6 and so on up to 5/6.
    std::size_t done = 0;
    const auto tell = [&] {
        if (progress && !progress(static_cast<double>(done++) / steps))
            throw MrvnError(Cancelled, kSource, "The split of the data was cancelled.");
    };
    // Copies the records whose flag equals `test`, column by column. Rows is worked out from
    // testCount, so testCount must equal the number of flags set above.
    auto take = [&](bool test) {
        ImportedData part;
        part.Rows = test ? testCount : data.Rows - testCount;
        for (const ImportedColumn& column : data.Columns) {
            tell();
            ImportedColumn c;
            c.Label = column.Label;
            c.IsNominal = column.IsNominal;
            // Codes and counts stay those of the whole data, so a code means the same in both
            // parts.
            c.Categories = column.Categories;
            c.Replacement = column.Replacement; // the replacement stays the one taken from all records
            c.ReplacementKind = column.ReplacementKind;
            c.MissingEntries = column.MissingEntries;
            for (MissingEntry& e : c.MissingEntries)
                e.Count = 0; // each part counts its own missing cells
            c.Values.reserve(static_cast<std::size_t>(part.Rows));
            c.Missing.reserve(static_cast<std::size_t>(part.Rows));
            c.MissingEntryOf.reserve(static_cast<std::size_t>(part.Rows));
            for (std::size_t r = 0; r < static_cast<std::size_t>(data.Rows); ++r) {
                if (isTest[r] != test)
                    continue;
                // Values already holds the replacement for a missing cell; the entry number still
                // marks it, with -1 for a present cell.
                const std::int8_t entry = column.MissingEntryOf[r];
                c.Values.push_back(column.Values[r]);
                c.Missing.push_back(column.Missing[r]);
                c.MissingEntryOf.push_back(entry);
                if (entry >= 0) {
                    ++c.MissingEntries[static_cast<std::size_t>(entry)].Count;
                    ++c.MissingCount;
                }
            }
            // Keep the spellings this part has, and number its records' entries anew.
            std::vector<std::int8_t> renumber(c.MissingEntries.size(), -1);
            std::vector<MissingEntry> kept;
            // The entries empty, ?, NA with the counts 2, 0, 1 become empty, NA: renumber holds 0,
            // -1, 1, and a record with entry 2 now points to 1. No record receives the -1, since
            // an entry with count 0 has no records.
            for (std::size_t e = 0; e < c.MissingEntries.size(); ++e)
                if (c.MissingEntries[e].Count > 0) {
                    renumber[e] = static_cast<std::int8_t>(kept.size());
                    kept.push_back(c.MissingEntries[e]);
                }
            c.MissingEntries = std::move(kept);
            for (std::int8_t& entry : c.MissingEntryOf)
                if (entry >= 0)
                    entry = renumber[static_cast<std::size_t>(entry)];
            part.Columns.push_back(std::move(c));
        }
        return part;
    };
    // A braced list is evaluated from left to right, so the training part is built first.
    return {take(false), take(true)};
}

} // namespace wizard
