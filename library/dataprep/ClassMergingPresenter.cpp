/*
 * Recodes the response of a run into two classes, either by singling out one class against the
 * rest or by cutting a numeric response at a threshold. Init has to succeed first: it reads the
 * classes, decides which of the two ways is open and sets the starting choices. The selection
 * methods then change nothing but the presenter's own state. Ok checks that state, saves the run
 * to its working file, has the data library rewrite the file, reloads the data sets and stores the
 * choices as run parameters. Long work goes through the runner when one is set and runs directly
 * otherwise.
 */
#include "library/dataprep/ClassMergingPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/RunHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Classes.h"

#include <algorithm>

namespace dataprep {
namespace {

using automation::NumberText;
using foundation::RunHelper;
namespace keys = runfile::keys;

// Bounds the class list, and also closes merging for a numeric response with more classes than
// this. A categorical response above it keeps merging, but offers just the first 500 classes.
constexpr int kMaxListedClasses = 500;
// The position of "User Defined" in ThresholdKinds; the two have to change together.
constexpr int kUserDefinedIndex = 3;

long ParamLong(const char* key, IRun* run, long fallback)
{
    return RunHelper::GetParamWhole(QLatin1String(key), run, fallback);
}

} // namespace

// Each caption is paired with the code stored in the run. The first three captions must equal
// those FillStatistics records, because SelectThresholdKind looks the figure up by caption and a
// mismatch would give 0. The order matters too: Default picks Average by index 0.
const std::vector<std::pair<QString, long>>& ClassMergingPresenter::ThresholdKinds()
{
    static const std::vector<std::pair<QString, long>> kinds = {
        {QStringLiteral("Average"), datalib::kAverage},
        {QStringLiteral("Midrange"), datalib::kMidrange},
        {QStringLiteral("Median"), datalib::kMedian},
        {QStringLiteral("User Defined"), datalib::kUserDefined},
    };
    return kinds;
}

// Both pointers refer to the same run object, seen through two interfaces. A null run casts to
// null, so it ends in the same exception as a run that cannot be edited or has no training data.
ClassMergingPresenter::ClassMergingPresenter(IRun* run) : m_run(run), m_edit(dynamic_cast<IDataSetEdit*>(run))
{
    if (!m_run || !m_edit || !m_run->GetDataset(IRun::kTraining))
        throw MrvnError(91, "ClassMergingPresenter", "The run has no data to edit.");
}

// Returns false with a message when the response cannot be recoded, and false with an empty
// message when the statistics did not complete.
bool ClassMergingPresenter::Init(QString& message)
{
    // The records of a time series are windows of one series: its past
    // values are the inputs of each record, so a response rewritten into two
    // classes would no longer be the series its inputs come from.
    if (m_run->ProblemCategory() == categories::kTimeSeries) {
        message = QStringLiteral(
            "Class merging and discretization are not available in time-series runs: the series is both the response "
            "and the inputs.");
        return false;
    }
    const auto training = m_run->GetDataset(IRun::kTraining);
    const auto validation = m_run->HasTestingSet() ? m_run->GetDataset(IRun::kValidation) : nullptr;
    m_trainingRows = training->Rows();
    // Counts the validation rows as well, for the help context; the ratio tests here and in
    // Default use the training rows alone.
    m_records = training->Rows() + (validation ? validation->Rows() : 0);
    m_variables = training->Columns();
    // The terminal count doubles as the index of the response column in the calls below.
    m_response = training->TerminalCount();
    m_classes.clear();
    for (const IDataSetEdit::Category& c : m_edit->CategoryMap(m_response))
        m_classes.emplace_back(c.Representation, c.Count);
    if (m_classes.size() <= 2) {
        message = QStringLiteral("This feature is only available when the response variable has more than 2 classes.");
        return false;
    }
    // "Binary Discretization" stored wins over "Merging"; with neither stored
    // the dialog starts on "Merging".
    m_merging = ParamLong(keys::kDiscretization, m_run, 0) != 1;

    // What the response allows overrides the stored choice. A numeric response loses merging when
    // its classes exceed a quarter of the training rows: with 100 rows, 25 classes still pass and
    // 26 do not.
    m_categorical = m_edit->IsCategorical(m_response);
    if (m_categorical) {
        m_discretizationEnabled = false;
        m_merging = true;
    } else if (static_cast<double>(m_classes.size()) > m_trainingRows / 4.0 || m_classes.size() > kMaxListedClasses) {
        m_mergingEnabled = false;
        m_merging = false;
    }
    if (!FillStatistics()) {
        message.clear();
        return false;
    }
    m_recordCount = m_run->RecordCount();
    QString last;
    double positive = 0, negative = 0;
    m_edit->MergeClasses(last, positive, negative);
    if (m_mergingEnabled) {
        // The list is a prefix of m_classes in the same order, so m_selected is a valid index into
        // both; SingledOutCounts relies on that.
        for (std::size_t i = 0; i < m_classes.size() && i < kMaxListedClasses; ++i)
            m_classList << m_classes[i].first;
        // A last class that is not in the list gives -1, which becomes the first entry.
        m_selected = std::max(0, static_cast<int>(m_classList.indexOf(last)));
    }

    const long storedKind = ParamLong(keys::kDiscretizationThresholdType, m_run, datalib::kUserDefined);
    // Average is the starting index and so needs no match in the loop; a stored code that matches
    // no kind also ends up there. A run with no stored code starts on User Defined.
    m_kind = 0;
    for (int i = 0; i < static_cast<int>(ThresholdKinds().size()); ++i)
        if (ThresholdKinds()[i].second == storedKind && storedKind != datalib::kAverage)
            m_kind = i;
    m_threshold =
        RunHelper::GetParam(QLatin1String(keys::kDiscretizationThreshold), m_run, QStringLiteral("0")).toString();
    // Has to follow the reading of the stored threshold: for Average, Midrange and Median of a
    // numeric response it replaces that text with the current figure, while User Defined keeps it.
    SelectThresholdKind(m_kind);
    return true;
}

// Fills the display lines, and for a numeric response also the unformatted figures behind
// Statistic and the range that Ok checks against.
bool ClassMergingPresenter::FillStatistics()
{
    const auto training = m_run->GetDataset(IRun::kTraining);
    m_statisticsCaption = training->GetLongLabel(m_response);
    m_statistics.clear();
    m_numbers.clear();
    if (m_categorical) {
        m_statistics.emplace_back(QStringLiteral("Type"), QStringLiteral("Categorical"));
        // Shares are taken of the sum of the class counts, so counts of 30 and 10 show as 75 and
        // 25 percent.
        double sum = 0;
        for (const auto& c : m_classes)
            sum += c.second;
        for (const auto& [name, count] : m_classes)
            m_statistics.emplace_back(name, RunHelper::FormatPercent(sum > 0 ? count * 100.0 / sum : 0.0)
                                                + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"));
        return true;
    }
    // The figures of a numeric response go through all its training values
    // (a sort of a million takes a while): the work runs through the runner,
    // and a stop asked for by its end leaves the dialog unopened.
    double low = 0, high = 0, average = 0, median = 0, midrange = 0;
    // The work writes its results into the locals above by reference, so the runner must not
    // return before the work has ended. Both callbacks may be empty, as in the direct call below,
    // hence the tests before each use.
    const Work work = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        if (progress)
            progress(0.0);
        // The count call takes no callbacks, so a stop can be noticed just before it and just
        // after it.
        if (goOn && !goOn())
            return datalib::kFailed;
        m_run->GetClassCounts(m_response, IRun::kTraining, low, high, average, median, midrange);
        return goOn && !goOn() ? datalib::kFailed : datalib::kSuccess;
    };
    if ((m_runner ? m_runner(work) : work({}, {})) != datalib::kSuccess)
        return false;
    m_thresholdMin = low;
    m_thresholdMax = high;
    m_statistics.emplace_back(QStringLiteral("Type"), QStringLiteral("Numeric"));
    const std::pair<QString, double> items[] = {{QStringLiteral("Minimum"), low},
                                                {QStringLiteral("Maximum"), high},
                                                {QStringLiteral("Average"), average},
                                                {QStringLiteral("Median"), median},
                                                {QStringLiteral("Midrange"), midrange}};
    for (const auto& [caption, value] : items) {
        m_statistics.emplace_back(caption, NumberText::FormatUser(value));
        m_numbers.emplace_back(caption, value);
    }
    return true;
}

// Gives 0 for an unknown caption, and for any caption of a categorical response, which records no
// figures.
double ClassMergingPresenter::Statistic(const QString& caption) const
{
    for (const auto& [name, value] : m_numbers)
        if (name == caption)
            return value;
    return 0.0;
}

// A request for a way that is closed is ignored and the present one stays.
void ClassMergingPresenter::SetMerging(bool merging)
{
    if (merging && !m_mergingEnabled)
        return;
    if (!merging && !m_discretizationEnabled)
        return;
    m_merging = merging;
}

// Accepts -1 as no selection; Ok then refuses to merge and SingledOutCounts returns an empty text.
void ClassMergingPresenter::SelectClass(int index)
{
    if (index >= -1 && index < m_classList.size())
        m_selected = index;
}

QString ClassMergingPresenter::SingledOutCounts() const
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_classes.size()))
        return {};
    const long count = m_classes[static_cast<std::size_t>(m_selected)].second;
    // The share is of the run's record count read in Init: 30 records out of 120 give 25 percent.
    return RunHelper::FormatPercent(m_recordCount > 0 ? count * 100.0 / m_recordCount : 0.0) + QStringLiteral(" (")
           + QString::number(count) + QStringLiteral(")");
}

// Choosing User Defined leaves the threshold text alone, so the figure of the kind chosen before
// it becomes the starting point for editing.
void ClassMergingPresenter::SelectThresholdKind(int index)
{
    if (index < 0 || index >= static_cast<int>(ThresholdKinds().size()))
        return;
    m_kind = index;
    if (m_categorical || index == kUserDefinedIndex)
        return;
    m_threshold = NumberText::FormatUser(Statistic(ThresholdKinds()[static_cast<std::size_t>(index)].first));
}

bool ClassMergingPresenter::ThresholdEditable() const { return !m_merging && m_kind == kUserDefinedIndex; }

void ClassMergingPresenter::TypeThreshold(const QString& text)
{
    double value = 0;
    // A lone minus is kept so that a negative number can be typed; other text that does not parse
    // becomes 0.
    m_threshold = text == QLatin1String("-") || NumberText::ParseUser(text, value) ? text : QStringLiteral("0");
}

QString ClassMergingPresenter::StatisticsText() const
{
    QString text = m_statisticsCaption + QStringLiteral("\r\n");
    for (const auto& [caption, value] : m_statistics)
        text += caption + QLatin1Char('\t') + value + QStringLiteral("\r\n");
    return text;
}

void ClassMergingPresenter::Default()
{
    // More than one class per ten training rows favours discretization: with 100 rows, 11 classes
    // do and 10 do not.
    const bool prefersDiscretization =
        !m_categorical && m_trainingRows > 0 && static_cast<double>(m_classes.size()) / m_trainingRows > 0.1;
    // The suggestion keeps to what the response allows.
    if ((prefersDiscretization && m_discretizationEnabled) || !m_mergingEnabled) {
        m_merging = false;
        SelectThresholdKind(0);
        return;
    }
    m_merging = true;
    const QString positive = m_run->GetColumnCategories(m_response);
    const int index = static_cast<int>(m_classList.indexOf(positive));
    // If the class is not among those listed, the selection stays as it was.
    if (index >= 0)
        m_selected = index;
}

// Everything is checked before the first write. Text that does not parse as a number returns false
// with an empty message.
bool ClassMergingPresenter::Ok(QString& message)
{
    message.clear();
    const std::string path = m_run->Path().toStdString();
    QString singledOut;
    double threshold = 0;
    if (m_merging) {
        if (m_selected < 0 || m_selected >= m_classList.size()) {
            message = QStringLiteral("Please choose the class to single out.");
            return false;
        }
        singledOut = m_classList[m_selected];
    } else {
        if (!NumberText::ParseUser(m_threshold, threshold))
            return false;
        // Both ends are excluded: for values from 1 to 9, thresholds of 1 and 9 are refused and
        // 1.5 is accepted.
        if (threshold <= m_thresholdMin || threshold >= m_thresholdMax) {
            message = QStringLiteral("Threshold out of range: Please enter a value between (")
                      + NumberText::FormatUser(m_thresholdMin) + QStringLiteral(", ")
                      + NumberText::FormatUser(m_thresholdMax) + QStringLiteral(").");
            return false;
        }
    }
    // The library works on the working file: the run's settings go there
    // first. The run is locked for the command: the write reads the models'
    // outputs itself, on its thread, rather than have the window's thread
    // copy them.
    if (!foundation::WaitHelpers::SaveLockedRunOffWindow(dynamic_cast<IRunPersist*>(m_run), m_run->Path(), 0)) {
        message = QStringLiteral("The run could not be saved to its working file; nothing was changed.");
        return false;
    }
    // The merging changes the data tables only: the models' outputs just
    // saved stay in the file for the saves after it.
    if (auto* persist = dynamic_cast<IRunPersist*>(m_run))
        persist->BeginDataTablesChange();
    const long kindCode = ThresholdKinds()[static_cast<std::size_t>(m_kind)].second;
    QString last;
    // The library's constants stand unless MergeClasses puts other values in their place.
    double positive = datalib::kMergedPositive, negative = datalib::kMergedNegative;
    if (m_merging)
        m_edit->MergeClasses(last, positive, negative);
    // The data library rewrites the working file through a connection of its
    // own; a stop rolls it back.
    const std::string singledOutText = singledOut.toStdString();
    // Copied so that the work reads locals alone and no member of the presenter while the runner
    // has it.
    const bool merging = m_merging;
    const Work work = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        return merging ? datalib::MergeResponseClassesEx(path, singledOutText, positive, negative, progress, goOn)
                       : datalib::ChangeDiscretization(path, kindCode, threshold, progress, goOn);
    };
    // Returning here leaves the parameters below unstored, so they keep describing the previous
    // choice.
    if ((m_runner ? m_runner(work) : work({}, {})) == datalib::kFailed) {
        message = m_merging ? QStringLiteral("There was an error merging these classes. Please try again.")
                            : QStringLiteral("Cannot discretize because the response would have only one class.");
        return false;
    }
    // The file now holds the new response while the run still has the old data sets;
    // CapBalancedSamples needs the reloaded ones for its minority count.
    foundation::WaitHelpers::ReloadDataSetsOffWindow(m_run);
    // Exactly one of the two flags is stored as 1. Init reads the discretization flag to choose
    // the starting way.
    RunHelper::StoreParam(QLatin1String(keys::kMerging), QVariant::fromValue(m_merging ? 1L : 0L), kParamLong, m_run);
    RunHelper::StoreParam(QLatin1String(keys::kDiscretization), QVariant::fromValue(m_merging ? 0L : 1L), kParamLong,
                          m_run);
    if (m_merging)
        m_edit->SetPositiveClass(singledOut);
    // Kind and threshold are stored after a merging too, so the next Init finds them.
    RunHelper::StoreParam(QLatin1String(keys::kDiscretizationThresholdType), QVariant::fromValue(kindCode), kParamLong,
                          m_run);
    RunHelper::StoreParam(QLatin1String(keys::kDiscretizationThreshold), m_threshold, kParamString, m_run);
    CapBalancedSamples(IRun::kTraining);
    if (m_run->HasTestingSet())
        CapBalancedSamples(IRun::kValidation);
    return true;
}

// Recoding changes the size of the smaller class, so a sample count stored for balanced selection
// may have become too large. The cap is twice that class: with 30 minority records, a stored 80
// drops to 60 and a stored 50 stays.
void ClassMergingPresenter::CapBalancedSamples(int set)
{
    constexpr long kBalancedShuffled = 5;
    const char* selectionKey = set == IRun::kTraining ? keys::kTrainRowSelection : keys::kTestRowSelection;
    const char* samplesKey = set == IRun::kTraining ? keys::kTrainSamples : keys::kTestSamples;
    if (ParamLong(selectionKey, m_run, 0) != kBalancedShuffled)
        return;
    const auto data = m_run->GetDataset(set);
    if (!data)
        return;
    const long cap = 2 * data->GetTargetMinorityClassCount();
    if (ParamLong(samplesKey, m_run, 0) > cap)
        RunHelper::SetParam(QLatin1String(samplesKey), QVariant::fromValue(cap), m_run);
}

// Describes the present state as key=value pairs. The m and bd values are opposites; merging adds
// the chosen class and its counts, both empty without a selection, and discretization adds the
// kind's code and the threshold text.
QString ClassMergingPresenter::HelpContext() const
{
    QString context = QStringLiteral("location=classmerging&rec=") + QString::number(m_records) + QStringLiteral("&v=")
                      + QString::number(m_variables) + QStringLiteral("&c=") + QString::number(ClassCount())
                      + QStringLiteral("&m=") + (m_merging ? QStringLiteral("1") : QStringLiteral("0"));
    if (m_merging)
        return context + QStringLiteral("&soc=") + (m_selected >= 0 ? m_classList.value(m_selected) : QString())
               + QStringLiteral("&socc=") + SingledOutCounts() + QStringLiteral("&bd=0");
    return context + QStringLiteral("&bd=1&tp=")
           + QString::number(ThresholdKinds()[static_cast<std::size_t>(m_kind)].second) + QStringLiteral("&t=")
           + m_threshold;
}

} // namespace dataprep
