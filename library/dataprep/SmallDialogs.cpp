/*
 * Holds the state and decisions of two small dialogs, with no widgets involved. The normalisation
 * part loads the run's stored settings into a type and two box texts, takes the user's changes to
 * them, and writes back to the run only when its final check passes. The data set part works the
 * other way: it starts from the choices remembered in the user's settings, and its setters save an
 * accepted choice at once, with no closing step. Both parts keep a plain pointer to the run and
 * refuse to start without one.
 */
#include "library/dataprep/SmallDialogs.h"

#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"

namespace dataprep {
namespace {

using automation::NumberText;
using foundation::RunHelper;
namespace keys = runfile::keys;

const char* const kChangeDataSetSection = "ChangeDataSet";

// A value held as a double, float, int or 64-bit integer goes through the user's number format;
// anything else, a numeric string included, is shown as it is stored. Ok later reads the same text
// back with ParseUser.
QString ParamText(const char* key, IRun* run, const QVariant& fallback)
{
    const QVariant value = RunHelper::GetParam(QLatin1String(key), run, fallback);
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong)
        return NumberText::FormatUser(number);
    return value.toString();
}

} // namespace

// ---------------------------------------------------------- normalisation

NormalizationPresenter::NormalizationPresenter(IRun* run) : m_run(run)
{
    // This test has to come first, since the settings below are read through the pointer.
    if (!m_run)
        throw MrvnError(91, "NormalizationPresenter", "Object variable or With block variable not set");
    bool ok = false;
    // The accepted range is 0 (None) to 3 (MinMax): a stored 4, or text that is not a whole
    // number, throws instead of opening the dialog on a type it cannot show. The fallback passed
    // is 1, Standardization.
    const long type = RunHelper::GetParam(QLatin1String(keys::kNormalizationType), m_run, 1).toLongLong(&ok);
    if (!ok || type < None || type > MinMax)
        throw MrvnError(
            5, "NormalizationPresenter",
            "The run's normalisation type "
                + RunHelper::GetParam(QLatin1String(keys::kNormalizationType), m_run, 1).toString().toStdString()
                + " names no normalisation.");
    m_type = type;
    // The fallbacks passed for the range are 0 and 10, which satisfy the order Ok asks for.
    m_min = ParamText(keys::kNormalizationNewMinValue, m_run, 0);
    m_max = ParamText(keys::kNormalizationNewMaxValue, m_run, 10);
}

void NormalizationPresenter::SetType(long type)
{
    // A code outside the enum is ignored and the former type stays, so m_type always names one of
    // the four types.
    if (type >= None && type <= MinMax)
        m_type = type;
}

long NormalizationPresenter::IncludeResponse() const
{
    const long category = m_run->ProblemCategory();
    return category == categories::kClassification || category == categories::kLogisticRegression ? 0 : 1;
}

double NormalizationPresenter::NewMin() const
{
    // A text that is no number reads as 0 here without any message; the user is told about it only
    // in Ok.
    double value = 0.0;
    return NumberText::ParseUser(m_min, value) ? value : 0.0;
}

double NormalizationPresenter::NewMax() const
{
    double value = 0.0;
    return NumberText::ParseUser(m_max, value) ? value : 0.0;
}

bool NormalizationPresenter::Ok(QString& message)
{
    // Both boxes are parsed before any test because the results serve twice: for the checks of
    // Min/Max and for deciding below which bounds to store.
    double low = 0.0, high = 0.0;
    const bool lowOk = NumberText::ParseUser(m_min, low);
    const bool highOk = NumberText::ParseUser(m_max, high);
    if (m_type == MinMax) {
        if (!lowOk) {
            message = QStringLiteral("Invalid new minimum value.");
            return false;
        }
        if (!highOk) {
            message = QStringLiteral("Invalid new maximum value.");
            return false;
        }
        // Equal bounds are refused too: 5 and 5 fails, 0 and 10 passes. Nothing has been stored up
        // to this point, so a refusal leaves the run's settings alone.
        if (low >= high) {
            message = QStringLiteral("The value for the new maximum must be greater than the min.");
            return false;
        }
    }
    // The range is kept for every type; a box that is not a number keeps the
    // stored value.
    RunHelper::StoreParam(QLatin1String(keys::kNormalizationType), QVariant::fromValue(m_type), kParamLong, m_run);
    if (highOk)
        RunHelper::StoreParam(QLatin1String(keys::kNormalizationNewMaxValue), high, kParamDouble, m_run);
    if (lowOk)
        RunHelper::StoreParam(QLatin1String(keys::kNormalizationNewMinValue), low, kParamDouble, m_run);
    // The document normalises the data and saves the run behind its wait
    // form.
    return true;
}

QString NormalizationPresenter::HelpContext() const
{
    return QStringLiteral("location=normal&nt=") + QString::number(m_type);
}

// ---------------------------------------------------------- change data set

ChangeDataSetPresenter::ChangeDataSetPresenter(IRun* run) : m_run(run)
{
    if (!m_run)
        throw MrvnError(91, "ChangeDataSetPresenter", "Object variable or With block variable not set");
    m_caption = m_run->HasTestingSet() ? QStringLiteral("Change Dataset") : QStringLiteral("Change/Add Dataset");
    // m_timeSeries must be known before SetDataSet is called below, which tests it.
    m_timeSeries = m_run->ProblemCategory() == categories::kTimeSeries;
    using foundation::RegistryLib;
    const QString section = QLatin1String(kChangeDataSetSection);
    // Text that is no number converts to 0, which is no data set code, and so falls back to
    // Training.
    long dataSet = RegistryLib::GetSettingValue(section, QStringLiteral("DataSet"), QStringLiteral("1")).toLong();
    if (m_timeSeries || (dataSet != Training && dataSet != Validation && dataSet != Original))
        dataSet = Training;
    // Going through the setter also saves the corrected value: opening the dialog on a time series
    // run replaces a remembered 2 by 1.
    SetDataSet(dataSet);
    const long source =
        RegistryLib::GetSettingValue(section, QStringLiteral("DataSource"), QStringLiteral("0")).toLong();
    SetSource(source >= TextFile && source <= RunFile ? source : TextFile);
}

void ChangeDataSetPresenter::SetDataSet(long code)
{
    // An unknown code changes neither the choice nor the remembered setting.
    if (code != Training && code != Validation && code != Original)
        return;
    if (m_timeSeries && code != Training)
        return;
    m_dataSet = code;
    foundation::RegistryLib::SaveSettingValue(QLatin1String(kChangeDataSetSection), QStringLiteral("DataSet"),
                                              QString::number(code));
}

void ChangeDataSetPresenter::SetSource(long code)
{
    if (code < TextFile || code > RunFile)
        return;
    m_source = code;
    foundation::RegistryLib::SaveSettingValue(QLatin1String(kChangeDataSetSection), QStringLiteral("DataSource"),
                                              QString::number(code));
}

QString ChangeDataSetPresenter::HelpContext() const
{
    // With the training set and a text file chosen this gives
    // "location=changedataset&what=1&ds=0".
    return QStringLiteral("location=changedataset&what=") + QString::number(m_dataSet) + QStringLiteral("&ds=")
           + QString::number(m_source);
}

} // namespace dataprep
