#include "library/dataprep/MappingPresenters.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace dataprep {
namespace {

using automation::NumberText;
using foundation::RunHelper;

const QString kCrLf = QStringLiteral("\r\n");
const QString kNotANumber = QStringLiteral("The value entered is not valid. Please enter a number.");
const QString kPasteMessage = QStringLiteral("Please use a column of numeric values for the mapping.");

// A number typed or pasted by the user: the user's format, or the fixed one.
bool ParseNumber(const QString& text, double& value)
{
    return NumberText::ParseUser(text, value) || NumberText::ParseFixed(text, value);
}

QStringList Lines(const QString& text)
{
    QString normal = text;
    normal.replace(kCrLf, QStringLiteral("\n"));
    return normal.split(QLatin1Char('\n'));
}

long RecordsOf(IRun* run)
{
    const auto training = run->GetDataset(IRun::kTraining);
    long records = training ? training->Rows() : 0;
    if (run->HasTestingSet())
        records += run->GetDataset(IRun::kValidation)->Rows();
    return records;
}

// The data edit a mapping dialog works in: begun when it loads, kept by OK
// (the run then reads its data again) or dropped by Cancel.
void BeginEdit(IRun* run, bool& open)
{
    run->BeginDataEdit();
    open = true;
}

bool CommitEdit(IRun* run, bool& open)
{
    run->CommitDataEdit();
    open = false;
    run->ReloadDataSets();
    return true;
}

void CancelEdit(IRun* run, bool& open)
{
    if (!open)
        return;
    open = false;
    run->CancelDataEdit();
}

} // namespace

// ------------------------------------------------------------ categories

CategoryMappingPresenter::CategoryMappingPresenter(IRun* run) : m_run(run), m_edit(dynamic_cast<IDataSetEdit*>(run))
{
    if (!m_run || !m_edit || !m_run->GetDataset(IRun::kTraining))
        throw MrvnError(91, "CategoryMappingPresenter", "The run has no data to edit.");
}

CategoryMappingPresenter::~CategoryMappingPresenter()
{
    try {
        Cancel();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("CategoryMappingPresenter::~CategoryMappingPresenter"));
    }
}

bool CategoryMappingPresenter::Init(QString& message)
{
    BeginEdit(m_run, m_open);
    m_columns = m_edit->CategoryMaps();
    if (m_columns.empty()) {
        message = QStringLiteral("This feature is only available when a dataset has categorical variables.");
        Cancel();
        return false;
    }
    const auto training = m_run->GetDataset(IRun::kTraining);
    m_records = RecordsOf(m_run);
    m_variables = training->Columns();
    m_response = training->TerminalCount();
    ShowVariable(1);
    return true;
}

void CategoryMappingPresenter::ShowVariable(int k)
{
    if (m_columns.empty())
        return;
    m_position = std::clamp(k, 1, VariableCount());
    const int column = m_columns[static_cast<std::size_t>(m_position - 1)];
    m_name = m_run->GetDataset(IRun::kTraining)->GetLongLabel(column);
    m_rows.clear();
    const auto categories = m_edit->CategoryMap(column);
    double total = 0;
    for (const auto& c : categories)
        total += c.Count;
    for (const auto& c : categories)
        m_rows.push_back({QStringLiteral("d") + QString::number(column), c.Representation, c.Mapping, c.Count,
                          RunHelper::FormatPercent(total > 0 ? c.Count * 100.0 / total : 0.0)});
}

QString CategoryMappingPresenter::MappingText(int row) const
{
    const double mapping = m_rows.at(static_cast<std::size_t>(row)).Mapping;
    if (mapping == std::floor(mapping) && std::isfinite(mapping))
        return NumberText::FormatUserFixed(mapping, 1);
    return NumberText::FormatUser(mapping);
}

void CategoryMappingPresenter::SetCategoryMapping(int row, double value)
{
    Row& r = m_rows.at(static_cast<std::size_t>(row));
    if (value == r.Mapping)
        return;
    m_edit->SetCategoryValue(r.Key, r.Representation, value);
    r.Mapping = value;
}

bool CategoryMappingPresenter::EditMapping(int row, const QString& text, QString& message)
{
    double value = 0;
    if (!NumberText::ParseUser(text, value) || !std::isfinite(value)) {
        message = kNotANumber;
        return false;
    }
    try {
        SetCategoryMapping(row, value);
    } catch (const std::exception&) {
        message = kNotANumber;
        return false;
    }
    return true;
}

void CategoryMappingPresenter::Default()
{
    if (m_columns.empty())
        return;
    const int column = m_columns[static_cast<std::size_t>(m_position - 1)];
    const int count = static_cast<int>(m_rows.size());
    if (column != m_response) {
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, i + 1);
    } else if (RunHelper::GetParam(QLatin1String(runfile::keys::kMerging), m_run, 0).toDouble() == 0) {
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, i);
    } else {
        const QString positive = m_run->GetColumnCategories(m_response);
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, m_rows[static_cast<std::size_t>(i)].Representation == positive ? 1 : 0);
    }
    ShowVariable(m_position);
}

QString CategoryMappingPresenter::CopyText() const
{
    QString text = m_name + kCrLf + QStringLiteral("Category ID\tRepresentation\tCounts\tPercentage\tMapping") + kCrLf;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        text += QString::number(i + 1) + QLatin1Char('\t') + r.Representation + QLatin1Char('\t')
                + QString::number(r.Count) + QLatin1Char('\t') + r.Percentage + QLatin1Char('\t')
                + NumberText::FormatUser(r.Mapping) + kCrLf;
    }
    return text;
}

int CategoryMappingPresenter::Paste(const QString& text, QString& message)
{
    const QStringList lines = Lines(text);
    int taken = 0;
    try {
        for (int i = 0; i < lines.size() && i < static_cast<int>(m_rows.size()); ++i) {
            double value = 0;
            if (lines[i].trimmed().isEmpty() || !ParseNumber(lines[i].trimmed(), value))
                continue;
            SetCategoryMapping(i, value);
            ++taken;
        }
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("CategoryMappingPresenter::Paste"));
    }
    if (taken == 0)
        message = kPasteMessage;
    ShowVariable(m_position);
    return taken;
}

bool CategoryMappingPresenter::Ok(QString& message)
{
    if (m_edit->IsCategorical(m_response)) {
        if (!m_edit->ApplyMapping(message)) {
            ShowVariable(VariableCount());
            return false;
        }
        if (m_edit->Commit())
            m_edit->Refresh();
    }
    return CommitEdit(m_run, m_open);
}

void CategoryMappingPresenter::Cancel() { CancelEdit(m_run, m_open); }

QString CategoryMappingPresenter::HelpContext() const
{
    return QStringLiteral("location=categorymapping&var=") + QString::number(m_position) + QStringLiteral("&rec=")
           + QString::number(m_records) + QStringLiteral("&c=") + QString::number(VariableCount())
           + QStringLiteral("&cat=") + QString::number(m_rows.size()) + QStringLiteral("&catv=")
           + QString::number(VariableCount());
}

// ------------------------------------------------------------ missing values

QString MissingMappingPresenter::MappingTypeName(long type)
{
    switch (type) {
    case IDataSetTransform::kUserDefined: return QStringLiteral("User Defined");
    case IDataSetTransform::kAverage: return QStringLiteral("Average");
    case IDataSetTransform::kMedian: return QStringLiteral("Median");
    case IDataSetTransform::kMidrange: return QStringLiteral("Midrange");
    case IDataSetTransform::kMinimum: return QStringLiteral("Minimum");
    case IDataSetTransform::kMaximum: return QStringLiteral("Maximum");
    case IDataSetTransform::kMajorityClass: return QStringLiteral("Majority Class");
    default: return {};
    }
}

QString MissingMappingPresenter::ChoiceName(long type)
{
    if (type == IDataSetTransform::kMinimum)
        return QStringLiteral("Min");
    if (type == IDataSetTransform::kMaximum)
        return QStringLiteral("Max");
    return MappingTypeName(type);
}

std::vector<long> MissingMappingPresenter::Choices(bool categorical)
{
    if (categorical)
        return {IDataSetTransform::kMajorityClass, IDataSetTransform::kUserDefined};
    return {IDataSetTransform::kAverage, IDataSetTransform::kMedian,  IDataSetTransform::kMidrange,
            IDataSetTransform::kMinimum, IDataSetTransform::kMaximum, IDataSetTransform::kUserDefined};
}

MissingMappingPresenter::MissingMappingPresenter(IRun* run)
    : m_run(run)
    , m_edit(dynamic_cast<IDataSetEdit*>(run))
    , m_transform(dynamic_cast<IDataSetTransform*>(run))
{
    if (!m_run || !m_edit || !m_transform || !m_run->GetDataset(IRun::kTraining))
        throw MrvnError(91, "MissingMappingPresenter", "The run has no data to edit.");
}

MissingMappingPresenter::~MissingMappingPresenter()
{
    try {
        Cancel();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("MissingMappingPresenter::~MissingMappingPresenter"));
    }
}

void MissingMappingPresenter::Init()
{
    m_pending.clear();
    BeginEdit(m_run, m_open);
    m_columns = m_transform->MissingMappings();
    m_records = RecordsOf(m_run);
    m_variables = m_run->GetDataset(IRun::kTraining)->Columns();
    ShowVariable(1);
}

void MissingMappingPresenter::ShowVariable(int k)
{
    if (m_columns.empty())
        return;
    m_position = std::clamp(k, 1, VariableCount());
    m_column = m_columns[static_cast<std::size_t>(m_position - 1)];
    m_categorical = m_edit->IsCategorical(m_column);
    const auto entries = m_transform->MissingValues(m_column);
    if (!entries.empty()) {
        m_rows.clear();
        for (const auto& e : entries)
            m_rows.push_back({e.Representation, e.Count, e.Type, e.Value});
    }
    FillStatistics();
    m_missing = m_transform->MissingInfo(m_column);
}

void MissingMappingPresenter::FillStatistics()
{
    const auto training = m_run->GetDataset(IRun::kTraining);
    m_caption = training->GetLongLabel(m_column);
    m_statistics.clear();
    const auto real = [](double v) { return NumberText::FormatUser(v); };
    if (m_categorical) {
        if (!training->HasGlobalRecordStatistics())
            training->CalculateStatistics(nullptr);
        const double low = training->GetMin(m_column);
        const double high = training->GetMax(m_column);
        m_statistics = {{QStringLiteral("Type"), QStringLiteral("Categorical")},
                        {QStringLiteral("Categories"), QString::number(m_edit->CategoryMap(m_column).size())},
                        {QStringLiteral("Majority Class"), real(m_edit->MajorityClass(m_column))},
                        {QStringLiteral("Minimum"), real(low)},
                        {QStringLiteral("Maximum"), real(high)},
                        {QStringLiteral("Average"), real(training->GetGlobalCentroid(m_column))},
                        {QStringLiteral("Median"), real(training->GetGlobalMedoid(m_column))},
                        {QStringLiteral("Midrange"), real((low + high) / 2.0)}};
        return;
    }
    m_statistics = {
        {QStringLiteral("Type"), QStringLiteral("Numeric")},
        {QStringLiteral("Minimum"), real(m_run->GetColumnStatistic(m_column, QStringLiteral("Minimum")))},
        {QStringLiteral("Maximum"), real(m_run->GetColumnStatistic(m_column, QStringLiteral("Maximum")))},
        {QStringLiteral("Average"), real(m_run->GetColumnStatistic(m_column, QStringLiteral("Average")))},
        {QStringLiteral("Median"), real(m_run->GetColumnStatistic(m_column, QStringLiteral("Median")))},
        {QStringLiteral("Midrange"), real(m_run->GetColumnStatistic(m_column, QStringLiteral("MidRange")))}};
}

std::vector<std::pair<QString, QString>> MissingMappingPresenter::ShownStatistics() const
{
    auto shown = m_statistics;
    for (auto& item : shown)
        item.second = NumberText::ShortenFigures(item.second);
    return shown;
}

double MissingMappingPresenter::TypeValue(long type) const
{
    switch (type) {
    case IDataSetTransform::kAverage: return m_run->GetColumnStatistic(m_column, QStringLiteral("Average"));
    case IDataSetTransform::kMedian: return m_run->GetColumnStatistic(m_column, QStringLiteral("Median"));
    case IDataSetTransform::kMidrange: return m_run->GetColumnStatistic(m_column, QStringLiteral("MidRange"));
    case IDataSetTransform::kMinimum: return m_run->GetColumnStatistic(m_column, QStringLiteral("Minimum"));
    case IDataSetTransform::kMaximum: return m_run->GetColumnStatistic(m_column, QStringLiteral("Maximum"));
    case IDataSetTransform::kMajorityClass: return m_edit->MajorityClass(m_column);
    default: throw MrvnError(5, "MissingMappingPresenter", "Not a statistic of a variable.");
    }
}

void MissingMappingPresenter::AddPending(const QString& representation, double value, long type)
{
    m_pending.push_back({m_column, representation, value, type});
    m_transform->SetMissingMapping(m_column, representation, value, type);
}

bool MissingMappingPresenter::CanEditValue(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size())
           && m_rows[static_cast<std::size_t>(row)].Type == IDataSetTransform::kUserDefined;
}

QString MissingMappingPresenter::ShownValue(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    const double value = m_rows[static_cast<std::size_t>(row)].Value;
    return CanEditValue(row) ? NumberText::FormatUser(value) : NumberText::FormatFigure(value);
}

bool MissingMappingPresenter::ChangeType(int row, long type, QString& message)
{
    const auto choices = Choices(m_categorical);
    if (row < 0 || row >= static_cast<int>(m_rows.size())
        || std::find(choices.begin(), choices.end(), type) == choices.end()) {
        message = kNotANumber;
        return false;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    try {
        if (type != IDataSetTransform::kUserDefined)
            r.Value = TypeValue(type);
        r.Type = type;
        AddPending(r.Representation, r.Value, r.Type);
    } catch (const std::exception&) {
        message = kNotANumber;
        return false;
    }
    return true;
}

bool MissingMappingPresenter::EditValue(int row, const QString& text, QString& message)
{
    double value = 0;
    if (!CanEditValue(row) || !NumberText::ParseUser(text, value) || !std::isfinite(value)) {
        message = kNotANumber;
        return false;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    try {
        AddPending(r.Representation, value, IDataSetTransform::kUserDefined);
    } catch (const std::exception&) {
        message = kNotANumber;
        return false;
    }
    r.Value = value;
    return true;
}

void MissingMappingPresenter::Default()
{
    // Earlier changes of other variables stay pending.
    const auto entries = m_transform->MissingValues(m_column);
    long k = 0;
    for (const auto& e : entries)
        AddPending(e.Representation, static_cast<double>(k++), IDataSetTransform::kUserDefined);
    ShowVariable(m_position);
}

void MissingMappingPresenter::Update()
{
    for (const auto& e : m_transform->MissingValues(m_column))
        AddPending(e.Representation, e.Type == IDataSetTransform::kUserDefined ? e.Value : TypeValue(e.Type), e.Type);
    ShowVariable(m_position);
}

QString MissingMappingPresenter::CopyText() const
{
    QString text = m_caption + kCrLf + QStringLiteral("ID\tRepresentation\tCounts\tMapping Type\tMapping") + kCrLf;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        text += QString::number(i + 1) + QLatin1Char('\t') + r.Representation + QLatin1Char('\t')
                + QString::number(r.Count) + QLatin1Char('\t') + MappingTypeName(r.Type) + QLatin1Char('\t')
                + NumberText::FormatUser(r.Value) + kCrLf;
    }
    return text;
}

QString MissingMappingPresenter::StatisticsText() const
{
    QString text = m_caption + kCrLf;
    for (const auto& [title, value] : m_statistics)
        text += title + QLatin1Char('\t') + value + kCrLf;
    return text;
}

int MissingMappingPresenter::Paste(const QString& text, QString& message)
{
    const QStringList lines = Lines(text);
    int taken = 0;
    try {
        for (int i = 0; i < lines.size() && i < static_cast<int>(m_rows.size()); ++i) {
            double value = 0;
            if (lines[i].trimmed().isEmpty() || !ParseNumber(lines[i].trimmed(), value))
                continue;
            // Pasted values are pending like typed ones, so that OK applies them.
            AddPending(m_rows[static_cast<std::size_t>(i)].Representation, value, IDataSetTransform::kUserDefined);
            ++taken;
        }
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("MissingMappingPresenter::Paste"));
    }
    ShowVariable(m_position);
    if (taken == 0)
        message = kPasteMessage;
    return taken;
}

bool MissingMappingPresenter::Ok(QString& message)
{
    message.clear();
    // The pending mappings are applied inside the edit, so that the edit is
    // kept with all of them or with none.
    for (const Pending& p : m_pending) {
        m_transform->SetMissingMapping(p.Column, p.Representation, p.Value, p.Type);
        m_transform->ApplyMissingMapping(p.Column);
    }
    return CommitEdit(m_run, m_open);
}

void MissingMappingPresenter::Cancel() { CancelEdit(m_run, m_open); }

QString MissingMappingPresenter::HelpContext() const
{
    return QStringLiteral("location=missingmapp&var=") + QString::number(m_position) + QStringLiteral("&rec=")
           + QString::number(m_records) + QStringLiteral("&aff=") + QString::number(VariableCount())
           + QStringLiteral("&mv=") + QString::number(m_missing) + QStringLiteral("&mc=")
           + QString::number(m_rows.size());
}

} // namespace dataprep
