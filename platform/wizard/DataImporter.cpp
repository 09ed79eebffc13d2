#include "platform/wizard/DataImporter.h"

#include "interfaces/MrvnError.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace wizard {

namespace {

constexpr long kDataError = 5101;
const char* const kSource = "MRVN5RunWizard.DataImporter";

[[noreturn]] void Fail(const QString& message)
{
    throw MrvnError(kDataError, kSource, message.toStdString());
}

QString Quoted(const QString& label) { return QStringLiteral("\"%1\"").arg(label); }

// The input columns in file order, or in the order given when keepOrder
// (a second file matched to the variables of the first).
std::vector<int> ChosenColumns(const RawTable& table, const ImportChoices& choices, int& response, bool keepOrder = false)
{
    const int width = static_cast<int>(table.Labels.size());
    response = choices.ResponseColumn < 0 ? width - 1 : choices.ResponseColumn;
    if (response >= width)
        Fail(QStringLiteral("The response column %1 does not exist in the file.").arg(response + 1));
    std::vector<int> inputs;
    if (choices.Category == ProblemCategory::TimeSeries) {
        // A time series is one series: the response alone.
    } else if (choices.Inputs.empty()) {
        for (int c = 0; c < width; ++c)
            if (c != response)
                inputs.push_back(c);
    } else {
        std::set<int> seen;
        for (int c : choices.Inputs) {
            if (c < 0 || c >= width)
                Fail(QStringLiteral("The input column %1 does not exist in the file.").arg(c + 1));
            if (c != response && seen.insert(c).second)
                inputs.push_back(c);
        }
        if (!keepOrder)
            std::sort(inputs.begin(), inputs.end());
    }
    if (inputs.empty() && choices.Category != ProblemCategory::TimeSeries)
        Fail(QStringLiteral("Choose at least one input variable besides the response."));
    return inputs;
}

// Reads one raw column as numbers or as text categories.
ImportedColumn ReadColumn(const RawTable& table, int c)
{
    ImportedColumn column;
    column.Label = table.Labels[c];
    const std::size_t rows = table.Rows.size();
    column.Values.assign(rows, 0.0);
    column.Missing.assign(rows, false);
    column.MissingEntryOf.assign(rows, -1);
    std::map<QString, int> missing;
    bool numeric = true;
    for (std::size_t r = 0; r < rows; ++r) {
        const QString& cell = table.Rows[r][c];
        if (DataFileReader::IsMissing(cell)) {
            column.Missing[r] = true;
            ++missing[cell.trimmed()];
            continue;
        }
        if (numeric) {
            if (auto v = DataFileReader::ParseNumber(cell, table.DecimalPoint))
                column.Values[r] = *v;
            else
                numeric = false;
        }
    }
    for (const auto& [text, count] : missing) {
        column.MissingEntries.push_back({text, count});
        column.MissingCount += count;
    }
    for (std::size_t r = 0; r < rows; ++r) {
        if (!column.Missing[r])
            continue;
        const QString text = table.Rows[r][c].trimmed();
        for (std::size_t e = 0; e < column.MissingEntries.size(); ++e)
            if (column.MissingEntries[e].Representation == text)
                column.MissingEntryOf[r] = static_cast<int>(e);
    }
    if (!numeric) {
        column.IsNominal = true;
        std::map<QString, int> counts;
        for (std::size_t r = 0; r < rows; ++r)
            if (!column.Missing[r])
                ++counts[table.Rows[r][c].trimmed()];
        std::map<QString, double> codes;
        int code = 0;
        for (const auto& [text, count] : counts) {
            codes[text] = code;
            column.Categories.push_back({text, static_cast<double>(code++), count});
        }
        for (std::size_t r = 0; r < rows; ++r)
            if (!column.Missing[r])
                column.Values[r] = codes[table.Rows[r][c].trimmed()];
    }
    return column;
}

// Ascending distinct values of the present cells with their counts.
std::vector<std::pair<double, int>> DistinctValues(const ImportedColumn& column)
{
    std::map<double, int> counts;
    for (std::size_t r = 0; r < column.Values.size(); ++r)
        if (!column.Missing[r])
            ++counts[column.Values[r]];
    return {counts.begin(), counts.end()};
}

QString NumberText(double v) { return QString::number(v, 'g', 15); }

void ReplaceMissing(ImportedColumn& column)
{
    if (column.MissingCount == 0)
        return;
    if (column.IsNominal) {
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
        column.ReplacementKind = n > 0 ? MissingReplacement::Average : MissingReplacement::UserDefined;
        column.Replacement = n > 0 ? sum / n : 0.0;
    }
    for (std::size_t r = 0; r < column.Values.size(); ++r)
        if (column.Missing[r])
            column.Values[r] = column.Replacement;
}

void CheckResponse(ImportedColumn& response, ProblemCategory category)
{
    if (response.MissingCount > 0)
        Fail(QStringLiteral("The response variable %1 has %2 missing values: every record needs a response.")
                 .arg(Quoted(response.Label)).arg(response.MissingCount));
    const auto distinct = DistinctValues(response);
    switch (category) {
    case ProblemCategory::FunctionFinding:
    case ProblemCategory::TimeSeries:
        if (response.IsNominal)
            Fail(QStringLiteral("The response variable %1 holds text: %2 needs a numeric response.")
                     .arg(Quoted(response.Label),
                          category == ProblemCategory::TimeSeries ? QStringLiteral("time-series prediction needs one numeric series and")
                                                                  : QStringLiteral("function finding")));
        if (distinct.size() < 2)
            Fail(QStringLiteral("The response variable %1 is a constant: it needs at least two different values.")
                     .arg(Quoted(response.Label)));
        break;
    case ProblemCategory::Classification:
    case ProblemCategory::LogisticRegression:
    case ProblemCategory::LogicSynthesis: {
        if (distinct.size() < 2)
            Fail(QStringLiteral("The response variable %1 has only one class: both classes must be in the data.")
                     .arg(Quoted(response.Label)));
        if (distinct.size() > 2)
            Fail(QStringLiteral("The response variable %1 has %2 classes: this problem needs exactly two.")
                     .arg(Quoted(response.Label)).arg(distinct.size()));
        if (category == ProblemCategory::LogicSynthesis && !response.IsNominal
            && (distinct[0].first != 0.0 || distinct[1].first != 1.0))
            Fail(QStringLiteral("The response variable %1 must hold only the values 0 and 1 for logic synthesis.")
                     .arg(Quoted(response.Label)));
        if (!response.IsNominal) {
            // Two numbers become the classes 0 (the smaller) and 1.
            response.Categories.clear();
            for (std::size_t i = 0; i < distinct.size(); ++i)
                response.Categories.push_back({NumberText(distinct[i].first), static_cast<double>(i), distinct[i].second});
            for (double& v : response.Values)
                v = v == distinct[0].first ? 0.0 : 1.0;
        }
        break;
    }
    }
}

void CheckInput(const ImportedColumn& column, ProblemCategory category)
{
    if (category != ProblemCategory::LogicSynthesis)
        return;
    if (column.IsNominal)
        Fail(QStringLiteral("The variable %1 holds text: logic synthesis needs the values 0 and 1 in every column.")
                 .arg(Quoted(column.Label)));
    if (column.MissingCount > 0)
        Fail(QStringLiteral("The variable %1 has missing values: logic synthesis needs the values 0 and 1 in every record.")
                 .arg(Quoted(column.Label)));
    for (double v : column.Values)
        if (v != 0.0 && v != 1.0)
            Fail(QStringLiteral("The variable %1 holds the value %2: logic synthesis needs the values 0 and 1 only.")
                     .arg(Quoted(column.Label), NumberText(v)));
}

} // namespace

std::vector<ColumnSummary> DataImporter::Describe(const RawTable& table)
{
    std::vector<ColumnSummary> result;
    for (int c = 0; c < table.Labels.size(); ++c) {
        const ImportedColumn column = ReadColumn(table, c);
        ColumnSummary s;
        s.Label = column.Label;
        s.IsNumeric = !column.IsNominal;
        s.Missing = column.MissingCount;
        s.Distinct = column.IsNominal ? static_cast<int>(column.Categories.size())
                                      : static_cast<int>(DistinctValues(column).size());
        result.push_back(s);
    }
    return result;
}

ImportedData DataImporter::Import(const RawTable& table, const ImportChoices& choices)
{
    int response = -1;
    const std::vector<int> inputs = ChosenColumns(table, choices, response);
    ImportedData data;
    data.Rows = static_cast<int>(table.Rows.size());
    for (int c : inputs) {
        ImportedColumn column = ReadColumn(table, c);
        CheckInput(column, choices.Category);
        ReplaceMissing(column);
        data.Columns.push_back(std::move(column));
    }
    ImportedColumn target = ReadColumn(table, response);
    CheckResponse(target, choices.Category);
    data.Columns.push_back(std::move(target));
    if (choices.Category == ProblemCategory::TimeSeries && data.Rows < 3)
        Fail(QStringLiteral("A time series needs more than %1 values.").arg(data.Rows));
    return data;
}

ImportedData DataImporter::ImportLike(const RawTable& table, const ImportChoices& choices, const ImportedData& reference)
{
    int response = -1;
    const std::vector<int> inputs = ChosenColumns(table, choices, response, true);
    std::vector<int> columns = inputs;
    columns.push_back(response);
    if (columns.size() != reference.Columns.size())
        Fail(QStringLiteral("The validation file has other variables than the training data."));
    ImportedData data;
    data.Rows = static_cast<int>(table.Rows.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ImportedColumn& ref = reference.Columns[i];
        ImportedColumn column = ReadColumn(table, columns[i]);
        const bool isResponse = i + 1 == columns.size();
        if (isResponse && column.MissingCount > 0)
            Fail(QStringLiteral("The response variable %1 has %2 missing values in the validation file.")
                     .arg(Quoted(column.Label)).arg(column.MissingCount));
        if (!ref.Categories.empty()) {
            // Use the training codes; a class or category unknown there is
            // refused. Classes that were numbers match by value ("1" = "1.0").
            std::map<QString, double> byText;
            std::map<double, double> byNumber;
            for (const Category& cat : ref.Categories) {
                byText[cat.Text] = cat.Code;
                if (const auto n = DataFileReader::ParseNumber(cat.Text, QLatin1Char('.')); n && !ref.IsNominal)
                    byNumber[*n] = cat.Code;
            }
            for (std::size_t r = 0; r < column.Values.size(); ++r) {
                if (column.Missing[r])
                    continue;
                const QString text = table.Rows[r][columns[i]].trimmed();
                if (const auto t = byText.find(text); t != byText.end()) {
                    column.Values[r] = t->second;
                    continue;
                }
                const auto number = DataFileReader::ParseNumber(text, table.DecimalPoint);
                const auto n = number ? byNumber.find(*number) : byNumber.end();
                if (n == byNumber.end())
                    Fail(QStringLiteral("The value \"%1\" of %2 in the validation file is not in the training data.")
                             .arg(text, Quoted(column.Label)));
                column.Values[r] = n->second;
            }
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
        column.Replacement = ref.MissingCount > 0 ? ref.Replacement : 0.0;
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

std::pair<ImportedData, ImportedData> DataImporter::Split(const ImportedData& data, double share, unsigned seed)
{
    if (!(share > 0.0 && share < 1.0))
        Fail(QStringLiteral("The share of validation records must lie between 0 and 100 percent."));
    const int testCount = static_cast<int>(std::lround(data.Rows * share));
    if (testCount < 1 || testCount >= data.Rows)
        Fail(QStringLiteral("A validation share of %1% of %2 records leaves one of the sets empty.")
                 .arg(share * 100).arg(data.Rows));
    std::vector<int> order(data.Rows);
    for (int i = 0; i < data.Rows; ++i)
        order[i] = i;
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> isTest(data.Rows, false);
    for (int i = 0; i < testCount; ++i)
        isTest[order[i]] = true;

    auto take = [&](bool test) {
        ImportedData part;
        part.Rows = test ? testCount : data.Rows - testCount;
        for (const ImportedColumn& column : data.Columns) {
            ImportedColumn c = column;
            c.Values.clear();
            c.Missing.clear();
            c.MissingEntryOf.clear();
            // Each part counts its own missing cells; the replacement stays
            // the one taken from all records.
            c.MissingCount = 0;
            for (MissingEntry& e : c.MissingEntries)
                e.Count = 0;
            for (int r = 0; r < data.Rows; ++r)
                if (isTest[r] == test) {
                    c.Values.push_back(column.Values[r]);
                    c.Missing.push_back(column.Missing[r]);
                    c.MissingEntryOf.push_back(column.MissingEntryOf[r]);
                    if (column.MissingEntryOf[r] >= 0) {
                        ++c.MissingEntries[column.MissingEntryOf[r]].Count;
                        ++c.MissingCount;
                    }
                }
            std::erase_if(c.MissingEntries, [](const MissingEntry& e) { return e.Count == 0; });
            for (std::size_t r = 0; r < c.MissingEntryOf.size(); ++r) {
                if (c.MissingEntryOf[r] < 0)
                    continue;
                const QString& text = column.MissingEntries[column.MissingEntryOf[r]].Representation;
                for (std::size_t e = 0; e < c.MissingEntries.size(); ++e)
                    if (c.MissingEntries[e].Representation == text)
                        c.MissingEntryOf[r] = static_cast<int>(e);
            }
            part.Columns.push_back(std::move(c));
        }
        return part;
    };
    std::pair<ImportedData, ImportedData> result{take(false), take(true)};
    for (const ImportedData* part : {&result.first, &result.second}) {
        const auto& response = part->Response();
        if (!response.Categories.empty()) {
            std::set<double> classes(response.Values.begin(), response.Values.end());
            if (classes.size() < 2)
                Fail(QStringLiteral("The split leaves only one class in the %1 set: choose another share.")
                         .arg(part == &result.first ? QStringLiteral("training") : QStringLiteral("validation")));
        }
    }
    return result;
}

} // namespace wizard
