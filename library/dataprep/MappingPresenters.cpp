/*
 * Holds and writes the numbers that stand for categories and for missing values in a run's data.
 * Both presenters find the affected columns in Init, show one at a time through ShowVariable, and
 * gather changes in m_pending until Ok. The category presenter leaves the run alone until Ok; the
 * missing-values one keeps an edit open from Init on and passes changes to the run as they are
 * made. Ok first asks the run for a write that can go through the runner, and without one writes
 * inside an edit on the calling thread.
 */
#include "library/dataprep/MappingPresenters.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunStatistics.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>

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
    // The order matters where both formats accept a text: the user's reading wins.
    return NumberText::ParseUser(text, value) || NumberText::ParseFixed(text, value);
}

QStringList Lines(const QString& text)
{
    // Line ends are made alike first, so that no carriage return stays on a line. A closing line
    // break gives one more, empty line: "1\r\n2\r\n" becomes "1", "2" and "", which the Paste
    // methods skip.
    QString normal = text;
    normal.replace(kCrLf, QStringLiteral("\n"));
    return normal.split(QLatin1Char('\n'));
}

long RecordsOf(IRun* run)
{
    // Counts the records of both sets: 100 for training and 50 for validation give 150. A run
    // without a training set counts 0 for it.
    const auto training = run->GetDataset(IRun::kTraining);
    long records = training ? training->Rows() : 0;
    if (run->HasTestingSet())
        records += run->GetDataset(IRun::kValidation)->Rows();
    return records;
}

// The data edit a mapping dialog works in: begun when it loads, kept by OK
// (the run then reads its data again, once, off the window's thread) or
// dropped by Cancel (the edit wrote the file alone: the data sets the run
// holds are those of the file as it was).
void BeginEdit(IRun* run, bool& open)
{
    // The flag is set after the call, so that an edit that failed to begin is not undone later by
    // CancelEdit.
    run->BeginDataEdit();
    open = true;
}

bool CommitEdit(IRun* run, bool& open)
{
    // The flag falls between keeping and reloading. If keeping throws, the edit still counts as
    // open and CancelEdit can undo it; if the reload throws, the edit is already kept and
    // CancelEdit leaves it alone.
    run->KeepDataEditInFile();
    open = false;
    foundation::WaitHelpers::ReloadDataSetsOffWindow(run);
    return true;
}

void CancelEdit(IRun* run, bool& open)
{
    // Makes a second call do nothing, so that Ok, Cancel and the destructor may each call this
    // without knowing whether the edit is still open.
    if (!open)
        return;
    // Cleared before the undo, so that an undo that throws is not tried again from the destructor.
    open = false;
    run->UndoDataEditInFile();
}

// The answers of the work that works the figures of the missing-values
// mapping out.
constexpr long kFiguresWorkedOut = 0;
// WorkOutFigures takes any answer other than kFiguresWorkedOut as a stop.
constexpr long kFiguresStopped = 1;
// And of the work that writes a mapping on OK.
constexpr long kMapped = 0;
// Covers both a stop and a failure; WriteMappings tells the two apart by its own flag.
constexpr long kMappingEnded = 1;

// How a write of mappings on OK ended.
enum class MappingWrite {
    // The write went through; the caller still has to call Adopt on it.
    Written,
    Stopped,
    Failed
};

// Writes the mappings on the runner's worker (on this thread without one),
// telling a Stop from a failure of the writing.
template <class Runner>
MappingWrite WriteMappings(IDataSetsWrite& write, const Runner& runner)
{
    // Set when the work was told not to go on. The work holds this flag and the write by
    // reference, so a runner must not return before the work has ended.
    bool told = false;
    const auto writing = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        const auto asking = [&] {
            if (work::GoOn(goOn))
                return true;
            told = true;
            return false;
        };
        // Write answers false for a stop and for a failure alike, which is why the question
        // whether to go on is wrapped to remember a refusal.
        return write.Write(progress, asking) ? kMapped : kMappingEnded;
    };
    // Success is looked at first: a write that still completed after a refusal counts as Written,
    // not as Stopped.
    if ((runner ? runner(writing) : writing({}, {})) == kMapped)
        return MappingWrite::Written;
    return told ? MappingWrite::Stopped : MappingWrite::Failed;
}

MissingMappingPresenter::Figures FromColumnFigures(const ColumnFigures& c)
{
    // MajorityClass is not filled in. These figures are for numeric columns, whose Choices do not
    // offer that type.
    MissingMappingPresenter::Figures f;
    f.Minimum = c.Minimum;
    f.Maximum = c.Maximum;
    f.Average = c.Average;
    f.Median = c.Median;
    f.Midrange = c.Midrange;
    return f;
}

// The figures of a run that tells them one by one.
MissingMappingPresenter::Figures StatisticsOf(IRun& run, int column)
{
    // Asks for the statistics by name, one call each, and like FromColumnFigures leaves
    // MajorityClass alone.
    MissingMappingPresenter::Figures f;
    f.Minimum = run.GetColumnStatistic(column, QStringLiteral("Minimum"));
    f.Maximum = run.GetColumnStatistic(column, QStringLiteral("Maximum"));
    f.Average = run.GetColumnStatistic(column, QStringLiteral("Average"));
    f.Median = run.GetColumnStatistic(column, QStringLiteral("Median"));
    f.Midrange = run.GetColumnStatistic(column, QStringLiteral("MidRange"));
    return f;
}

// The figures of a categorical variable from the training set's values:
// its extremes, its centroid and medoid as the data set works them out (the
// mean of the values in record order; the middle value, or the mean of the
// two middle ones) and its majority class (the most frequent value, the
// smallest of equally frequent ones), as the run tells it.
MissingMappingPresenter::Figures CategoricalFigures(const IDataSet& training, int column)
{
    // With no rows the figures come back as they were created, which also keeps the mean from
    // dividing by zero and the extremes from being read out of an empty list.
    MissingMappingPresenter::Figures f;
    const int rows = training.Rows();
    if (rows <= 0)
        return f;
    std::vector<double> values(static_cast<std::size_t>(rows));
    double sum = 0;
    // Ordered by value, which the choice of the majority class below depends on.
    std::map<double, long> counts;
    for (int r = 0; r < rows; ++r) {
        const double v = training.GetItem(column, r);
        values[static_cast<std::size_t>(r)] = v;
        sum += v;
        ++counts[v];
    }
    f.Average = sum / rows;
    // These are iterators into values, so the extremes are read through them before nth_element
    // moves the items around.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    f.Minimum = *low;
    f.Maximum = *high;
    f.Midrange = (f.Minimum + f.Maximum) / 2.0;
    const std::size_t mid = values.size() / 2;
    // A full sort is not needed: this puts the item at mid in its sorted place, with nothing
    // larger before it. For an even count the other middle value is then the largest of the lower
    // part. With 4, 1, 3, 2, mid is 2 and upper is 3, the largest before it is 2, and the median
    // is 2.5.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    f.Median = values.size() % 2 == 1
                   ? upper
                   : (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
    // Starts below any count, so the first value is taken at once. The values come in ascending
    // order and a later one must be strictly more frequent, so a tie keeps the smaller: 1 and 2
    // seen twice each and 3 once give 1.
    long most = -1;
    for (const auto& [value, count] : counts)
        if (count > most) {
            most = count;
            f.MajorityClass = value;
        }
    return f;
}

} // namespace

// ------------------------------------------------------------ categories

CategoryMappingPresenter::CategoryMappingPresenter(IRun* run) : m_run(run), m_edit(dynamic_cast<IDataSetEdit*>(run))
{
    // m_edit is null when the run does not offer the editing interface; refusing it here lets the
    // other methods use it, and the training set, without asking again.
    if (!m_run || !m_edit || !m_run->GetDataset(IRun::kTraining))
        throw MrvnError(91, "CategoryMappingPresenter", "The run has no data to edit.");
}

CategoryMappingPresenter::~CategoryMappingPresenter()
{
    // An exception leaving a destructor would end the program, so it is logged here instead.
    try {
        Cancel();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("CategoryMappingPresenter::~CategoryMappingPresenter"));
    }
}

QString CategoryMappingPresenter::MappingStoppedMessage()
{
    // The promise about the mappings holds because Ok leaves m_pending as it is after a stop.
    return QStringLiteral("The categories were not mapped. Nothing was changed; the mappings are still in the "
                          "dialog.");
}

bool CategoryMappingPresenter::Init(QString& message)
{
    // Starts afresh: changes gathered before a second Init are dropped. Must run before the rows
    // are used, since the columns, the response and the first variable's rows are set here.
    m_pending.clear();
    m_columns = m_edit->CategoryMaps();
    if (m_columns.empty()) {
        message = QStringLiteral("This feature is only available when a dataset has categorical variables.");
        return false;
    }
    const auto training = m_run->GetDataset(IRun::kTraining);
    m_records = RecordsOf(m_run);
    m_variables = training->Columns();
    // The number of terminals serves as the column index of the response, and is passed as such to
    // IsCategorical and CategoryMap.
    m_response = training->TerminalCount();
    ShowVariable(1);
    return true;
}

void CategoryMappingPresenter::ShowVariable(int k)
{
    if (m_columns.empty())
        return;
    // Positions count from 1 and are forced into range: with three variables, 0 shows the first
    // and 7 the third.
    m_position = std::clamp(k, 1, VariableCount());
    const int column = m_columns[static_cast<std::size_t>(m_position - 1)];
    m_name = m_run->GetDataset(IRun::kTraining)->GetLongLabel(column);
    // The rows are built anew, so pasted texts shown in the Mapping cells are gone after this
    // call, while pending numbers come back through MappingOf.
    m_rows.clear();
    const auto categories = m_edit->CategoryMap(column);
    // Summed first because the percentages need the whole: counts of 30 and 10 give 75 and 25.
    // When nothing was counted the percentage is 0, not a division by zero.
    double total = 0;
    for (const auto& c : categories)
        total += c.Count;
    for (const auto& c : categories)
        m_rows.push_back({QStringLiteral("d") + QString::number(column), c.Representation,
                          MappingOf(column, c.Representation, c.Mapping), c.Count,
                          RunHelper::FormatPercent(total > 0 ? c.Count * 100.0 / total : 0.0), QString()});
}

double CategoryMappingPresenter::MappingOf(int column, const QString& representation, double written) const
{
    // A pending change hides the number the run holds. SetCategoryMapping keeps at most one entry
    // for a column and representation, so the first match is the valid one.
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) {
        return p.Column == column && p.Representation == representation;
    });
    return pending == m_pending.end() ? written : pending->Value;
}

QString CategoryMappingPresenter::MappingText(int row) const
{
    const Row& r = m_rows.at(static_cast<std::size_t>(row));
    // The pasted text goes before the number, so the cell can read differently from what CopyText
    // gives, which uses the number.
    if (!r.Pasted.isEmpty())
        return r.Pasted;
    const double mapping = r.Mapping;
    // Whole numbers take the fixed form, others the general one. Infinity equals its own floor,
    // hence the second test.
    if (mapping == std::floor(mapping) && std::isfinite(mapping))
        return NumberText::FormatUserFixed(mapping, 1);
    return NumberText::FormatUser(mapping);
}

void CategoryMappingPresenter::SetCategoryMapping(int row, double value)
{
    Row& r = m_rows.at(static_cast<std::size_t>(row));
    // A value equal to the one shown leaves no pending entry. The comparison is with the current
    // row, not with the file: changing 1 to 5 and back to 1 leaves an entry of 1, which Ok will
    // write.
    if (value == r.Mapping)
        return;
    // NaN equals nothing, so it passes the comparison above and is refused here.
    if (!std::isfinite(value))
        throw MrvnError(5, "CategoryMappingPresenter", "A category stands for a finite number.");
    const int column = m_columns.at(static_cast<std::size_t>(m_position - 1));
    // An earlier change to the same category is overwritten, not added to, so the list holds one
    // final value for it.
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) {
        return p.Column == column && p.Representation == r.Representation;
    });
    if (pending == m_pending.end())
        m_pending.push_back({column, r.Representation, value});
    else
        pending->Value = value;
    r.Mapping = value;
}

bool CategoryMappingPresenter::EditMapping(int row, const QString& text, QString& message)
{
    double value = 0;
    // Typed text must be in the user's format; Paste also accepts the fixed one.
    if (!NumberText::ParseUser(text, value) || !std::isfinite(value)) {
        message.clear(); // refused without a word: the cell keeps its number
        return false;
    }
    try {
        // A row out of range throws as well, and is reported with the same message.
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
    // An ordinary variable is numbered from 1: three categories become 1, 2 and 3.
    if (column != m_response) {
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, i + 1);
    } else if (RunHelper::GetParam(QLatin1String(runfile::keys::kMerging), m_run, 0).toDouble() == 0) {
        // A response that was not merged is numbered from 0: three classes become 0, 1 and 2.
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, i);
    } else {
        // For a merged response the category named by the run becomes 1 and the others 0: with B
        // named, A, B and C become 0, 1 and 0.
        const QString positive = m_run->GetColumnCategories(m_response);
        for (int i = 0; i < count; ++i)
            SetCategoryMapping(i, m_rows[static_cast<std::size_t>(i)].Representation == positive ? 1 : 0);
    }
    // Shows the pending numbers again and drops pasted texts, which would otherwise hide the
    // defaults.
    ShowVariable(m_position);
}

QString CategoryMappingPresenter::CopyText() const
{
    // Variable name, headings, then one line per category, with tabs between the cells. Category
    // IDs count from 1, although rows are indexed from 0.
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
    std::vector<std::pair<int, QString>> shown; // each row taken with its line
    try {
        // Line i belongs to row i. A blank or unreadable line leaves its row alone without
        // shifting the rest: "5", "" and "7" change the first and third rows. Lines beyond the
        // last row are ignored.
        for (int i = 0; i < lines.size() && i < static_cast<int>(m_rows.size()); ++i) {
            double value = 0;
            if (lines[i].trimmed().isEmpty() || !ParseNumber(lines[i].trimmed(), value))
                continue;
            SetCategoryMapping(i, value);
            shown.emplace_back(i, lines[i]);
        }
    } catch (const std::exception&) {
        // An exception ends the pasting, but the rows taken before it keep their new numbers and
        // are counted.
        foundation::Logger::LogCurrentException(QStringLiteral("CategoryMappingPresenter::Paste"));
    }
    const int taken = static_cast<int>(shown.size());
    if (taken == 0)
        message = kPasteMessage;
    // Has to come before the pasted lines are put in the cells, because it rebuilds the rows with
    // that text empty.
    ShowVariable(m_position);
    // The Mapping cells show the lines as they were pasted.
    for (const auto& [row, line] : shown)
        if (row < static_cast<int>(m_rows.size()))
            m_rows[static_cast<std::size_t>(row)].Pasted = line;
    return taken;
}

bool CategoryMappingPresenter::Ok(QString& message)
{
    message.clear();
    m_stopped = false;
    // Checked even when nothing is pending, so OK can be refused over the mapping the response
    // already has.
    if (m_edit->IsCategorical(m_response)) {
        // The response's categories as they would stand after the writing.
        std::vector<double> mappings;
        for (const auto& c : m_edit->CategoryMap(m_response))
            mappings.push_back(MappingOf(m_response, c.Representation, c.Mapping));
        if (!m_edit->AcceptsResponseMapping(mappings, message)) {
            // The refusal moves the dialog to the last variable in the list; nothing has been
            // written and the pending changes stay.
            ShowVariable(VariableCount());
            return false;
        }
    }
    if (m_pending.empty())
        return true; // nothing to write, nor to read again
    // Copied, not moved, out of m_pending: after a stop or a failure the dialog still needs its
    // changes.
    std::vector<IDataSetEdit::CategoryChange> changes;
    for (const Pending& p : m_pending)
        changes.push_back({p.Column, p.Representation, p.Value});
    std::unique_ptr<IDataSetsWrite> write = m_edit->BeginCategoryMappings(std::move(changes));
    // No write object means that the run offers no writing through the runner.
    if (!write) {
        WriteInEdit();
        return true;
    }
    const MappingWrite written = WriteMappings(*write, m_runner);
    if (written == MappingWrite::Written) {
        // Pending changes are cleared after Adopt, so that they survive if it throws.
        write->Adopt();
        m_pending.clear();
        return true;
    }
    if (written == MappingWrite::Stopped) {
        // The file is as it was (the stopped writing lets go of it on a
        // thread of its own) and the mappings stay pending.
        m_stopped = true;
        message = MappingStoppedMessage();
        return false;
    }
    write->Adopt(); // raises what the writing failed with
    return false;
}

void CategoryMappingPresenter::WriteInEdit()
{
    // The edit lives for this call alone, so its flag is local rather than a member as in the
    // missing-values presenter.
    bool open = false;
    BeginEdit(m_run, open);
    try {
        for (const Pending& p : m_pending)
            m_edit->SetCategoryValue(QStringLiteral("d") + QString::number(p.Column), p.Representation, p.Value);
        // The run is refreshed only after a Commit that answered true, and a response that is not
        // categorical skips both.
        if (m_edit->IsCategorical(m_response) && m_edit->Commit())
            m_edit->Refresh();
        CommitEdit(m_run, open);
    } catch (...) {
        // Undoes a half-made edit before passing the exception on. If the reload in CommitEdit was
        // what threw, the edit is already kept and this does nothing.
        CancelEdit(m_run, open);
        throw;
    }
    // Reached only when the edit was kept and the data reloaded; an exception above leaves the
    // changes pending.
    m_pending.clear();
}

// Nothing reaches the run before Ok, so forgetting the list is enough.
void CategoryMappingPresenter::Cancel() { m_pending.clear(); }

QString CategoryMappingPresenter::HelpContext() const
{
    // Built from the current state, so the position and the number of categories follow the
    // variable on show.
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
    // An unknown type gives an empty name rather than an error.
    default: return {};
    }
}

QString MissingMappingPresenter::ChoiceName(long type)
{
    // Two types have a shorter name as a choice; the copied text uses the full names from
    // MappingTypeName.
    if (type == IDataSetTransform::kMinimum)
        return QStringLiteral("Min");
    if (type == IDataSetTransform::kMaximum)
        return QStringLiteral("Max");
    return MappingTypeName(type);
}

std::vector<long> MissingMappingPresenter::Choices(bool categorical)
{
    // The list is also the rule that ChangeType enforces: a type not listed for the kind of
    // variable is refused there.
    if (categorical)
        return {IDataSetTransform::kMajorityClass, IDataSetTransform::kUserDefined};
    return {IDataSetTransform::kAverage, IDataSetTransform::kMedian,  IDataSetTransform::kMidrange,
            IDataSetTransform::kMinimum, IDataSetTransform::kMaximum, IDataSetTransform::kUserDefined};
}

MissingMappingPresenter::MissingMappingPresenter(IRun* run)
    : m_run(run)
    , m_edit(dynamic_cast<IDataSetEdit*>(run))
    , m_transform(dynamic_cast<IDataSetTransform*>(run))
    , m_runStatistics(dynamic_cast<IRunStatistics*>(run))
{
    // m_runStatistics may stay null: WorkOutFigures then asks the run for the statistics one by
    // one.
    if (!m_run || !m_edit || !m_transform || !m_run->GetDataset(IRun::kTraining))
        throw MrvnError(91, "MissingMappingPresenter", "The run has no data to edit.");
}

MissingMappingPresenter::~MissingMappingPresenter()
{
    try {
        // Undoes the edit if it is still open, so a dialog closed without OK leaves no edit
        // behind.
        Cancel();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("MissingMappingPresenter::~MissingMappingPresenter"));
    }
}

QString MissingMappingPresenter::MappingStoppedMessage()
{
    return QStringLiteral("The missing values were not mapped. Nothing was changed.");
}

QString MissingMappingPresenter::StoppedMessage()
{
    return QStringLiteral("The statistics of the variables were not calculated, and the missing values cannot be "
                          "mapped without them. Nothing was changed.");
}

bool MissingMappingPresenter::Init()
{
    m_pending.clear();
    m_columns = m_transform->MissingMappings();
    m_records = RecordsOf(m_run);
    m_variables = m_run->GetDataset(IRun::kTraining)->Columns();
    // The figures come first, so that a stop leaves nothing begun.
    if (!WorkOutFigures()) {
        // With no columns, ShowVariable does nothing, which keeps it from asking for figures that
        // were not worked out.
        m_columns.clear();
        return false;
    }
    // The edit must be open before the user can change a mapping, since AddPending refuses to work
    // without it.
    BeginEdit(m_run, m_open);
    ShowVariable(1);
    return true;
}

bool MissingMappingPresenter::WorkOutFigures()
{
    // Emptied at the start and filled in one move at the end, so a stop leaves no figures rather
    // than some of them.
    m_figures.clear();
    std::vector<int> numeric, categorical;
    for (const int column : m_columns)
        (m_edit->IsCategorical(column) ? categorical : numeric).push_back(column);
    std::map<int, Figures> figures;
    // Null when there is no numeric column, when the run has no statistics interface, or when the
    // run itself gives no read; numeric columns are then worked out below, before the runner
    // starts.
    std::unique_ptr<IColumnFiguresRead> read =
        numeric.empty() || !m_runStatistics ? nullptr : m_runStatistics->BeginColumnFigures(numeric);
    if (!read) {
        // The run reads them in one go only: here, once each.
        for (const int column : numeric)
            figures[column] = m_runStatistics ? FromColumnFigures(m_runStatistics->GetColumnFigures(column))
                                              : StatisticsOf(*m_run, column);
    }
    // Held while the work reads it, whatever the run does meanwhile.
    const std::shared_ptr<IDataSet> training = m_run->GetDataset(IRun::kTraining);
    // Progress counts one step per column, and the share told by the read is scaled to the numeric
    // ones. With three numeric columns and one categorical, a share of 0.5 is 1.5 steps of 4.
    // Numeric columns already worked out above count no steps.
    const double numericSteps = read ? static_cast<double>(numeric.size()) : 0.0;
    const double steps = numericSteps + static_cast<double>(categorical.size());
    // Fills the local figures by reference, so here too the runner must return only after the work
    // has ended.
    const Work reading = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        if (read && !read->Read([&](double share) { work::Report(progress, share * numericSteps, steps); }, goOn))
            return kFiguresStopped;
        double done = numericSteps;
        for (const int column : categorical) {
            // Asked between columns: a categorical column once begun is finished before a stop
            // takes effect.
            if (!work::GoOn(goOn))
                return kFiguresStopped;
            figures[column] = CategoricalFigures(*training, column);
            work::Report(progress, ++done, steps);
        }
        return kFiguresWorkedOut;
    };
    if ((m_runner ? m_runner(reading) : reading({}, {})) != kFiguresWorkedOut)
        return false;
    if (read) {
        // The answers are matched by position with the columns passed to BeginColumnFigures; the
        // shorter list ends the loop.
        const std::vector<ColumnFigures> worked = read->Figures();
        for (std::size_t i = 0; i < numeric.size() && i < worked.size(); ++i)
            figures[numeric[i]] = FromColumnFigures(worked[i]);
    }
    m_figures = std::move(figures);
    return true;
}

const MissingMappingPresenter::Figures& MissingMappingPresenter::FiguresOf(int column) const
{
    const auto found = m_figures.find(column);
    // Figures exist just for the columns Init found, so another column is an error. The reference
    // returned points into m_figures and lasts until the figures are worked out again.
    if (found == m_figures.end())
        throw MrvnError(5, "MissingMappingPresenter", "The variable has no missing values.");
    return found->second;
}

void MissingMappingPresenter::ShowVariable(int k)
{
    if (m_columns.empty())
        return;
    m_position = std::clamp(k, 1, VariableCount());
    // Set before the calls below, because FillStatistics and the figures it looks up go by
    // m_column.
    m_column = m_columns[static_cast<std::size_t>(m_position - 1)];
    m_categorical = m_edit->IsCategorical(m_column);
    // The rows come from the run without laying m_pending over them, as the category presenter
    // does: AddPending has already passed the changes to the run.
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
    m_caption = m_run->GetDataset(IRun::kTraining)->GetLongLabel(m_column);
    m_statistics.clear();
    const auto real = [](double v) { return NumberText::FormatUser(v); };
    const Figures& f = FiguresOf(m_column);
    const std::vector<std::pair<QString, QString>> figures = {{QStringLiteral("Minimum"), real(f.Minimum)},
                                                              {QStringLiteral("Maximum"), real(f.Maximum)},
                                                              {QStringLiteral("Average"), real(f.Average)},
                                                              {QStringLiteral("Median"), real(f.Median)},
                                                              {QStringLiteral("Midrange"), real(f.Midrange)}};
    // A categorical variable gets its number of categories and its majority class ahead of the
    // five figures that both kinds share.
    if (m_categorical) {
        m_statistics = {{QStringLiteral("Type"), QStringLiteral("Categorical")},
                        {QStringLiteral("Categories"), QString::number(m_edit->CategoryMap(m_column).size())},
                        {QStringLiteral("Majority Class"), real(f.MajorityClass)}};
    } else {
        m_statistics = {{QStringLiteral("Type"), QStringLiteral("Numeric")}};
    }
    m_statistics.insert(m_statistics.end(), figures.begin(), figures.end());
}

double MissingMappingPresenter::TypeValue(long type) const
{
    const Figures& f = FiguresOf(m_column);
    switch (type) {
    case IDataSetTransform::kAverage: return f.Average;
    case IDataSetTransform::kMedian: return f.Median;
    case IDataSetTransform::kMidrange: return f.Midrange;
    case IDataSetTransform::kMinimum: return f.Minimum;
    case IDataSetTransform::kMaximum: return f.Maximum;
    case IDataSetTransform::kMajorityClass: return f.MajorityClass;
    // User Defined has no figure and ends here, so ChangeType and Update test for it before they
    // call.
    default: throw MrvnError(5, "MissingMappingPresenter", "Not a statistic of a variable.");
    }
}

void MissingMappingPresenter::AddPending(const QString& representation, double value, long type)
{
    if (!m_open)
        throw MrvnError(5, "MissingMappingPresenter", "The mapping's edit is closed.");
    // Entries are added, not replaced. Changing the same value twice leaves two, and because they
    // are replayed in order the later one is set last.
    m_pending.push_back({m_column, representation, value, type});
    m_transform->SetMissingMapping(m_column, representation, value, type);
}

bool MissingMappingPresenter::CanEditValue(int row) const
{
    // The range is tested first, so the row is not read when the index is out of bounds. A value
    // that comes from a statistic cannot be typed over; the type must be User Defined first.
    return row >= 0 && row < static_cast<int>(m_rows.size())
           && m_rows[static_cast<std::size_t>(row)].Type == IDataSetTransform::kUserDefined;
}

QString MissingMappingPresenter::ShownValue(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    return NumberText::FormatUser(m_rows[static_cast<std::size_t>(row)].Value);
}

bool MissingMappingPresenter::ChangeType(int row, long type, QString& message)
{
    const auto choices = Choices(m_categorical);
    // Tested against the choices for the current kind of variable, so Majority Class is refused
    // for a numeric one.
    if (row < 0 || row >= static_cast<int>(m_rows.size())
        || std::find(choices.begin(), choices.end(), type) == choices.end()) {
        message = kNotANumber;
        return false;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    try {
        // A statistic brings its own number. User Defined keeps the one on show as a start: a row
        // changed from an Average of 4.2 still holds 4.2 until it is edited.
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
        // Goes before the row is changed, so that a refused edit leaves the old number in the
        // cell.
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
    // Values are numbered from 0 as User Defined, whatever type they had: three representations
    // become 0, 1 and 2.
    long k = 0;
    for (const auto& e : entries)
        AddPending(e.Representation, static_cast<double>(k++), IDataSetTransform::kUserDefined);
    ShowVariable(m_position);
}

void MissingMappingPresenter::Update()
{
    // Records the variable's mappings again, taking the numbers of statistic types from the
    // figures. This makes them pending even when none has changed, so Ok will write them.
    for (const auto& e : m_transform->MissingValues(m_column))
        AddPending(e.Representation, e.Type == IDataSetTransform::kUserDefined ? e.Value : TypeValue(e.Type), e.Type);
    ShowVariable(m_position);
}

QString MissingMappingPresenter::CopyText() const
{
    // Laid out like the category copy, with the mapping type in place of the percentage.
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
    // The caption, then one line per statistic with a tab between title and value.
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
        // Lines and rows are paired as in the category paste, so a skipped line keeps its place. A
        // row that takes a value becomes User Defined even if it held a statistic, which EditValue
        // would refuse.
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
    // Reads the rows back from the run, since the loop changed only what is pending and not the
    // rows themselves.
    ShowVariable(m_position);
    if (taken == 0)
        message = kPasteMessage;
    return taken;
}

bool MissingMappingPresenter::Ok(QString& message)
{
    message.clear();
    m_stopped = false;
    if (m_pending.empty()) {
        // Nothing was changed: nothing to write, nor to read again.
        Cancel();
        return true;
    }
    // A copy, because m_pending is needed again when the edit has to be reopened.
    std::vector<IDataSetTransform::MissingChange> changes;
    for (const Pending& p : m_pending)
        changes.push_back({p.Column, p.Representation, p.Value, p.Type});
    // The work records the pending mappings again in a transaction of its
    // own, with the records that miss values and the data sets read back.
    CancelEdit(m_run, m_open);
    // The dialog's edit is closed by now, so the write does not meet an open one. A null answer
    // leads to the writing inside the edit further down.
    if (std::unique_ptr<IDataSetsWrite> write = m_transform->BeginMissingMappings(std::move(changes))) {
        const MappingWrite written = WriteMappings(*write, m_runner);
        if (written == MappingWrite::Written) {
            write->Adopt();
            m_pending.clear();
            return true;
        }
        if (written == MappingWrite::Stopped) {
            // The file is as it was; the stopped writing lets go of it on a
            // thread of its own, and the dialog, its edit closed, is done.
            m_stopped = true;
            // The edit stays closed after a stop, so AddPending would throw from here on.
            message = MappingStoppedMessage();
            return false;
        }
        // Failed: the file is as it was; the dialog's edit opens again with
        // the mappings pending.
        ReopenEdit();
        write->Adopt(); // raises what the writing failed with
        return false;
    }
    // The run writes them on its own thread only, inside the edit, so that
    // the edit is kept with all of them or with none.
    ReopenEdit();
    // Applying goes by column, so a column with two pending entries is applied twice, the second
    // time with the later entry set too. An exception leaves the edit open, for Cancel or the
    // destructor to undo.
    for (const Pending& p : m_pending) {
        m_transform->SetMissingMapping(p.Column, p.Representation, p.Value, p.Type);
        m_transform->ApplyMissingMapping(p.Column);
    }
    return CommitEdit(m_run, m_open);
}

// Undoing the edit takes back what AddPending passed to the run; when Ok has already closed it,
// nothing happens.
void MissingMappingPresenter::Cancel() { CancelEdit(m_run, m_open); }

void MissingMappingPresenter::ReopenEdit()
{
    // The new edit starts without what the cancelled one recorded, so the changes are replayed in
    // their order. They go straight to the run: AddPending would add to m_pending while the loop
    // walks through it.
    BeginEdit(m_run, m_open);
    for (const Pending& p : m_pending)
        m_transform->SetMissingMapping(p.Column, p.Representation, p.Value, p.Type);
}

QString MissingMappingPresenter::HelpContext() const
{
    // Like the category context, this follows the variable on show: mv is what MissingInfo told
    // for it, and mc its number of rows.
    return QStringLiteral("location=missingmapp&var=") + QString::number(m_position) + QStringLiteral("&rec=")
           + QString::number(m_records) + QStringLiteral("&aff=") + QString::number(VariableCount())
           + QStringLiteral("&mv=") + QString::number(m_missing) + QStringLiteral("&mc=")
           + QString::number(m_rows.size());
}

} // namespace dataprep
