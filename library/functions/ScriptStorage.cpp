#include "library/functions/ScriptStorage.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/LocalizationLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/Data.h"

#include <algorithm>
#include <cmath>

namespace functions {
namespace {

constexpr const char* kSource = "ScriptStorage";

QString Numbered(const char* prefix, long number)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

long Whole(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < 0 || d != std::floor(d) || d > 2147483647.0)
        return 0;
    return static_cast<long>(d);
}

} // namespace

void ScriptStorage::Init(const FunctionItem& item, IRun* run, long dataSet)
{
    m_item = item;
    m_run = run;
    m_data = run->GetDataset(static_cast<int>(dataSet));
    const std::shared_ptr<IDataSet> training = run->GetDataset(IRun::kTraining);
    m_inputs = training ? training->TerminalCount() : 0;
    m_records = 0;
    if (dataSet == IRun::kTraining)
        m_records = Whole(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kTrainSamples), run, 0));
    else if (dataSet == IRun::kValidation)
        m_records = Whole(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kTestSamples), run, 0));
    // The parameter may say more than the data set holds: never read past it.
    if (!m_data) {
        m_records = 0;
    } else {
        m_records = std::min<long>(m_records, m_data->Rows());
        // Nor past the inputs of the set walked, should it have fewer.
        m_inputs = std::min<long>(m_inputs, m_data->TerminalCount());
    }
    m_next = 0;
    m_decimalComma = foundation::LocalizationLib::GetDecimalSeparator() == QLatin1String(",");
}

void ScriptStorage::Init2(const FunctionItem& item, IRun* run, std::shared_ptr<IDataSet> data)
{
    m_item = item;
    m_run = run;
    m_data = std::move(data);
    m_inputs = m_data ? m_data->TerminalCount() : 0;
    m_records = m_data ? m_data->Rows() : 0;
    m_next = 0;
    m_decimalComma = foundation::LocalizationLib::GetDecimalSeparator() == QLatin1String(",");
}

QString ScriptStorage::GetUDFName(long number) { return Numbered("UDF", number); }

QString ScriptStorage::GetDDFName(long number) { return Numbered("DDF", number); }

QString ScriptStorage::Declaration(long itemType, const QString& symbol, const QString& paramList,
                                   const QString& definition)
{
    if (itemType == kItemTypeUdf)
        return QStringLiteral("function ") + symbol + QStringLiteral("()") + definition;
    return QStringLiteral("function ") + symbol + paramList + definition;
}

QString ScriptStorage::GetUDFScript() const
{
    if (m_item.itemtype != kItemTypeUdf)
        throw MrvnError(kNotThisKind, kSource, "The script is not an UDF");
    return Declaration(kItemTypeUdf, m_item.symbol, m_item.paramlst, m_item.definition);
}

QString ScriptStorage::GetDDFScript() const
{
    if (m_item.itemtype != kItemTypeDdf)
        throw MrvnError(kNotThisKind, kSource, "The script is not a DDF");
    return Declaration(kItemTypeDdf, m_item.symbol, m_item.paramlst, m_item.definition);
}

QString ScriptStorage::ValueText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The fixed number format has "." as decimal point: a "," of the user's
    // format would have been replaced by "." anyway.
    return foundation::LocalizationLib::FormatDouble(value);
}

bool ScriptStorage::GetNextUdfCallPlusData(QString& call)
{
    const long record = m_next++;
    if (record >= m_records || !m_data)
        return false;
    QString text = QStringLiteral("terminals = new Array();");
    for (long i = 0; i < m_inputs; ++i)
        text += QStringLiteral("terminals[%1]=").arg(i)
                + ValueText(m_data->GetItem(static_cast<int>(i), static_cast<int>(record))) + QLatin1Char(';');
    call = text + m_item.symbol + QStringLiteral("();");
    return true;
}

bool ScriptStorage::GetNextDdfCallPlusData(QString& call)
{
    const long record = m_next++;
    if (record >= m_records || !m_data)
        return false;
    // Argument i is input variable i of the record. A function with more
    // arguments than the data set has inputs takes the inputs again from the
    // first (argument i reads input i modulo the count): nothing outside the
    // inputs, such as the response, is ever read.
    QStringList values;
    for (long i = 0; i < m_item.arity; ++i) {
        if (m_inputs <= 0) {
            values << QStringLiteral("0");
            continue;
        }
        values << ValueText(m_data->GetItem(static_cast<int>(i % m_inputs), static_cast<int>(record)));
    }
    call = m_item.symbol + QLatin1Char('(') + values.join(QStringLiteral(", ")) + QStringLiteral(");");
    return true;
}

} // namespace functions
