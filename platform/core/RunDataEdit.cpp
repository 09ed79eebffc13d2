// The run's data preparation members: reading one data set again, the
// statistics the data-preparation dialogs show, and the editing of the
// categories, classes and missing values of the run's data in its working
// file (IDataSetEdit, IDataSetTransform).
#include "platform/core/Run.h"

#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <cmath>
#include <map>

namespace core {
namespace {

constexpr const char* kSource = "Run";

// The data tables a category or missing-value change is written to.
const char* const kDataTables[] = {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"};

// The rows of the original data whose records one statement of a mapping
// written off the run's thread changes: a few ms of work on a large run,
// so that a stop is answered between two statements, never inside one
// (an interrupted change rolls its whole transaction back before it
// returns).
constexpr std::int64_t kMappingStretch = 4096;

std::string NumberText(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 leave room; to_chars adds
    // no terminating zero, hence the string is built from the two ends.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Takes its values by copy, or moved in, because it sorts them. For 10, 1, 3, 2 it gives minimum
// 1, maximum 10, average 4, median 2.5 and midrange 5.5. No values give the figures as
// ColumnFigures starts them, which also avoids front() and a division by zero.
ColumnFigures Compute(std::vector<double> values)
{
    ColumnFigures s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.Minimum = values.front();
    s.Maximum = values.back();
    double sum = 0;
    for (double v : values)
        sum += v;
    s.Average = sum / static_cast<double>(values.size());
    const std::size_t n = values.size();
    // Relies on the sort above. Five values take index 2; four take the mean of indexes 1 and 2.
    s.Median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.Midrange = (s.Minimum + s.Maximum) / 2.0;
    return s;
}

// Copies one column of a data set out of memory. A null set or a column out of range gives no
// values rather than an error, so callers can pass a validation set the run may not have.
std::vector<double> ColumnValues(const CoreDataSet* set, int column)
{
    std::vector<double> values;
    if (!set || column < 0 || column >= set->Columns())
        return values;
    const double* cells = set->Data().Column(column);
    values.assign(cells, cells + set->Rows());
    return values;
}

// Turns a key such as "d3" into column 3. A key without the leading d leaves ok false, and so do
// "d" and "dx"; "d-1" parses but is negative. All of these throw.
int ColumnOfKey(const QString& key)
{
    bool ok = false;
    const int column = key.startsWith(QLatin1Char('d')) ? key.mid(1).toInt(&ok) : -1;
    if (!ok || column < 0)
        throw MrvnError(5, kSource, "\"" + key.toStdString() + "\" names no column.");
    return column;
}

// Tells whether a table exists and holds the column, so that callers can skip data tables the
// working file lacks instead of failing on their SQL. Field 1 of a table_info row is the column's
// name.
bool HasColumn(runfile::SqliteDb& db, const char* table, int column)
{
    if (!db.TableExists(table))
        return false;
    auto s = db.Prepare(std::string("PRAGMA table_info(") + table + ")");
    const std::string name = runfile::DataColumnName(column);
    while (s.Step())
        if (s.GetText(1) == name)
            return true;
    return false;
}

// The values of a column as they were brought in, without the missing
// ones, added to `values`; nothing when the file keeps no original data of
// the column. False when goOn answered false part-way.
bool ReadOriginalValues(runfile::SqliteDb& db, int column, std::vector<double>& values,
                        const work::ContinueCallback& goOn = {})
{
    if (!HasColumn(db, "OriginalData", column))
        return true;
    // Asked every so many records: a reading of a million takes a few tenths
    // of a second.
    constexpr long kRecordsBetweenQuestions = 1 << 15;
    // A column name cannot be a bound parameter, so it is put into the text; it comes from
    // DataColumnName and a number, not from user text.
    auto s = db.Prepare("SELECT " + runfile::DataColumnName(column) + " FROM OriginalData WHERE "
                        + runfile::DataColumnName(column) + " IS NOT NULL");
    long read = 0;
    while (s.Step()) {
        values.push_back(s.GetDouble(0));
        // The question comes after record 32768, 65536 and so on. When the answer is to stop,
        // `values` holds only part of the column and must not be used.
        if (++read % kRecordsBetweenQuestions == 0 && !work::GoOn(goOn))
            return false;
    }
    return true;
}

// The figures of GetColumnFigures worked out from the working file through
// a connection of their own and a training set that stays as it is.
class ColumnFiguresRead final : public IColumnFiguresRead {
public:
    // Shares ownership of the training set, so it stays alive for this reader even if the run
    // replaces its own in the meantime.
    ColumnFiguresRead(std::string path, std::shared_ptr<const CoreDataSet> training, std::vector<int> columns)
        : m_path(std::move(path))
        , m_training(std::move(training))
        , m_columns(std::move(columns))
    {}
    // False means stopped only. A failure returns true like a finished read, and the exception
    // waits in m_error until Figures is called, so the caller must call Figures to learn of it.
    bool Read(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        std::vector<ColumnFigures> figures;
        try {
            // Opened here and not in the constructor, so the connection is made and closed within
            // the call, on whichever thread runs the read.
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadOnly);
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                std::vector<double> values;
                if (!work::GoOn(goOn) || !ReadOriginalValues(db, m_columns[i], values, goOn))
                    return false;
                // Empty when the file keeps no original data of the column, and also when each of
                // its original cells is missing; both cases fall back on the training set, as
                // GetColumnFigures does.
                if (values.empty())
                    values = ColumnValues(m_training.get(), m_columns[i]);
                if (!work::GoOn(goOn))
                    return false;
                figures.push_back(Compute(std::move(values)));
                // Reports columns done out of all columns: with four columns the first report is 1
                // of 4 and the last 4 of 4.
                work::Report(progress, static_cast<double>(i + 1), static_cast<double>(m_columns.size()));
            }
        } catch (...) {
            m_error = std::current_exception();
            return true;
        }
        // Handed over only once all columns are done, so a stopped or failed read leaves no
        // partial list behind.
        m_figures = std::move(figures);
        return true;
    }
    // Call it after Read has returned true: it rethrows what Read caught, otherwise gives one
    // entry per column, in the order the columns were passed in.
    std::vector<ColumnFigures> Figures() override
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return m_figures;
    }

private:
    std::string m_path;
    std::shared_ptr<const CoreDataSet> m_training;
    std::vector<int> m_columns;
    std::vector<ColumnFigures> m_figures;
    std::exception_ptr m_error;
};

} // namespace

// ------------------------------------------------------------ data sets

void Run::LoadDataSet(int code)
{
    // Only the validation set can be read again by itself; any other code reads the run's sets
    // again through ReloadDataSets.
    if (code != kValidation) {
        ReloadDataSets();
        return;
    }
    runfile::RunFileReader reader(Db());
    // Makes a new object instead of refilling the old one, so whoever still shares the old set
    // keeps it unchanged. A file without testing data leaves the run with no validation set.
    if (reader.HasData(runfile::DataTable::Testing))
        m_validation = std::make_shared<CoreDataSet>(kValidation, reader.ReadData(runfile::DataTable::Testing));
    else
        m_validation = nullptr;
    // Once set here the flag stays set: it notes that the sets in memory were read again, or
    // removed in RemoveDataSet, while a data edit was open.
    m_editReadSets = m_editReadSets || m_inDataEdit;
}

// Drops the validation set from the working file and from memory. A file without the table is no
// error: the set in memory goes and the run is marked as changed all the same.
void Run::RemoveDataSet(int code)
{
    if (code != kValidation)
        throw MrvnError(5, kSource, "Only the validation set can be removed from a run.");
    auto& db = Db();
    if (db.TableExists("TestingSet")) {
        // The table and its labels go in one transaction, so a failure between the two statements
        // cannot leave labels of a set that is gone.
        runfile::SqliteTransaction sp(db);
        db.Exec("DROP TABLE TestingSet");
        db.Exec("DELETE FROM DataSetLabels WHERE SetId = 2");
        sp.Commit();
    }
    m_validation = nullptr;
    m_editReadSets = m_editReadSets || m_inDataEdit;
    SetChanged(true);
}

// Answers only for the response, the column that follows the terminals, and then with its positive
// class; other columns, or a run without a training set, give an empty string.
QString Run::GetColumnCategories(int column)
{
    if (m_training && column == m_training->TerminalCount())
        return PositiveClass();
    return {};
}

// Fills in the figures of the column's values in memory, not counts of classes. Unlike
// GetColumnFigures it does not look at the original data, so replaced missing values are included.
// Any code other than kValidation means the training set.
void Run::GetClassCounts(int column, int dataSet, double& minimum, double& maximum, double& average, double& median,
                         double& midrange)
{
    // The data set is held while its figures are worked out: the work may
    // run on a thread of its own while the run takes new data sets.
    const std::shared_ptr<const CoreDataSet> set = dataSet == kValidation ? m_validation : m_training;
    const ColumnFigures s = Compute(ColumnValues(set.get(), column));
    minimum = s.Minimum;
    maximum = s.Maximum;
    average = s.Average;
    median = s.Median;
    midrange = s.Midrange;
}

// Looks the name up in a table of member pointers, so the figures are worked out only for a known
// name; the match is case-sensitive. Each call reads the whole column again, so GetColumnFigures
// is the better choice for several figures of one column.
double Run::GetColumnStatistic(int column, const QString& name)
{
    const std::pair<const char*, double ColumnFigures::*> names[] = {{"Average", &ColumnFigures::Average},
                                                                     {"Median", &ColumnFigures::Median},
                                                                     {"MidRange", &ColumnFigures::Midrange},
                                                                     {"Minimum", &ColumnFigures::Minimum},
                                                                     {"Maximum", &ColumnFigures::Maximum}};
    for (const auto& [known, figure] : names)
        if (name == QLatin1String(known))
            return GetColumnFigures(column).*figure;
    throw MrvnError(5, kSource, "\"" + name.toStdString() + "\" is not a column statistic.");
}

ColumnFigures Run::GetColumnFigures(int column)
{
    // The statistics of the values as they were brought in, without the
    // missing ones; the training set's values when the run keeps no original
    // data.
    std::vector<double> values;
    ReadOriginalValues(Db(), column, values);
    // Also reached when the original column exists but holds nothing except missing values.
    if (values.empty())
        values = ColumnValues(m_training.get(), column);
    return Compute(std::move(values));
}

// Prepares the same figures as GetColumnFigures for several columns, to be worked out later
// without using the run. Null when FileOthersSee names no file that a second connection could
// open; the caller must be ready for that.
std::unique_ptr<IColumnFiguresRead> Run::BeginColumnFigures(std::vector<int> columns)
{
    std::string file = FileOthersSee();
    if (file.empty())
        return nullptr;
    return std::make_unique<ColumnFiguresRead>(std::move(file), m_training, std::move(columns));
}

// Prefers a figure stored in the working file and works it out from the set in memory only when
// none is stored.
double Run::GetDataSetStatistic(int dataSet, int column, const QString& name)
{
    static const char* const names[] = {"Centroid", "Medoid", "Minimum", "Maximum", "StandardDeviation"};
    // The name becomes a column name in the SQL below, so it must be one of this fixed list; the
    // list's own text is used there, not the caller's.
    const auto known =
        std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
    if (known == std::end(names))
        throw MrvnError(5, kSource, "\"" + name.toStdString() + "\" is not a data-set statistic.");
    auto& db = Db();
    if (db.TableExists("DataSetStatistics")) {
        // Where several rows match, the one with the highest Id counts. A NULL in it is taken as
        // not stored and leads to the calculation below.
        auto s =
            db.Prepare(std::string("SELECT ") + *known
                       + " FROM DataSetStatistics WHERE DataSetId = ? AND ColumnIndex = ? ORDER BY Id DESC LIMIT 1");
        s.Bind(1, dataSet).Bind(2, column);
        if (s.Step() && !s.IsNull(0))
            return s.GetDouble(0);
    }
    CoreDataSet* set = dataSet == kValidation ? m_validation.get() : m_training.get();
    if (!set)
        throw MrvnError(91, kSource, "The run has no such data set.");
    // The statistics are worked out once per set and then reused by the calls below.
    if (!set->HasGlobalRecordStatistics())
        set->CalculateStatistics(nullptr);
    if (name == QLatin1String("Centroid"))
        return set->GetGlobalCentroid(column);
    if (name == QLatin1String("Medoid"))
        return set->GetGlobalMedoid(column);
    if (name == QLatin1String("Minimum"))
        return set->GetMin(column);
    if (name == QLatin1String("Maximum"))
        return set->GetMax(column);
    // The names were checked at the top, so StandardDeviation is the only one left here.
    return set->GetStandardDeviation(column);
}

// ------------------------------------------------------------ categories

std::vector<int> Run::CategoryMaps()
{
    // Columns flagged nominal, in ascending order. Those outside the training set's columns are
    // left out, so callers can use each index on the set.
    std::vector<int> columns;
    auto& db = Db();
    if (!db.TableExists("DataSetColumn") || !m_training)
        return columns;
    auto s = db.Prepare("SELECT ColumnIndex FROM DataSetColumn WHERE IsNominal = 1 ORDER BY ColumnIndex");
    while (s.Step()) {
        const int column = static_cast<int>(s.GetInt64(0));
        if (column >= 0 && column < m_training->Columns())
            columns.push_back(column);
    }
    return columns;
}

// Gives the categories stored for the column in the order of their Id, a missing count read as 0.
// Without stored ones it makes them from the data, as below.
std::vector<IDataSetEdit::Category> Run::CategoryMap(int column)
{
    std::vector<Category> categories;
    auto& db = Db();
    if (db.TableExists("DataSetColumnCategories")) {
        auto s = db.Prepare("SELECT NominalValue, NumericValue, CategoryCount FROM DataSetColumnCategories "
                            "WHERE Name = ? ORDER BY Id");
        s.Bind(1, runfile::DataColumnName(column));
        while (s.Step())
            categories.push_back({QString::fromStdString(s.GetText(0)), s.GetDouble(1),
                                  s.IsNull(2) ? 0L : static_cast<long>(s.GetInt64(2))});
    }
    if (!categories.empty())
        return categories;
    // A column without categories: its distinct values over both sets.
    std::map<double, long> counts;
    // Counts training and validation records together; a missing set adds nothing. Training values
    // 0, 1, 1 and a validation value 1 give "0" with count 1 and "1" with count 3, in ascending
    // order because the map is sorted.
    for (const CoreDataSet* set : {m_training.get(), m_validation.get()})
        for (double v : ColumnValues(set, column))
            ++counts[v];
    for (const auto& [value, count] : counts)
        categories.push_back({QString::fromStdString(NumberText(value)), value, count});
    return categories;
}

// Changes the number one category stands for, in the category table and in each data table that
// has the column, all in one transaction. Rows are found through a snapshot of the column and not
// by their present value. With A = 0 and B = 1, setting A to 1 and then B to 0 works: the second
// step touches only rows whose snapshot code is 1, not those of A that now hold 1 as well.
void Run::SetCategoryValue(const QString& columnKey, const QString& representation, double value)
{
    const int column = ColumnOfKey(columnKey);
    auto& db = Db();
    const std::string name = runfile::DataColumnName(column);
    double current = 0;
    {
        auto s = db.Prepare("SELECT NumericValue FROM DataSetColumnCategories WHERE Name = ? AND NominalValue = ?");
        s.Bind(1, name).Bind(2, representation.toStdString());
        if (!db.TableExists("DataSetColumnCategories") || !s.Step())
            throw MrvnError(5, kSource,
                            "The variable " + name + " has no category \"" + representation.toStdString() + "\".");
        current = s.GetDouble(0);
    }
    // Nothing to write, and the run is not marked as changed.
    if (current == value)
        return;
    runfile::SqliteTransaction sp(db);
    // The records of each category are told apart by the numbers their
    // categories stood for when the first change of this column was made,
    // so that two categories that share a number for a while stay apart.
    const std::string snapshot = "prep_categories_" + std::to_string(column);
    // An empty entry means no snapshot of this column has been taken; later changes reuse the
    // first one, or categories sharing a number by then would merge.
    auto& codes = m_categorySnapshots[column];
    if (codes.empty()) {
        db.Exec("DROP TABLE IF EXISTS temp." + snapshot);
        db.Exec("CREATE TEMP TABLE " + snapshot + " (row INTEGER PRIMARY KEY, code FLOAT)");
        // The backup tables are not read: their rows are matched by the same row numbers further
        // down. Row is the key, so a number met in both tables keeps the code from the training
        // set.
        for (const char* table : {"TrainingSet", "TestingSet"})
            if (HasColumn(db, table, column))
                db.Exec("INSERT OR IGNORE INTO temp." + snapshot + " (row, code) SELECT row, " + name + " FROM "
                        + table);
        auto s = db.Prepare("SELECT NominalValue, NumericValue FROM DataSetColumnCategories WHERE Name = ?");
        s.Bind(1, name);
        // Remembers each category's number at the time of the snapshot; it must match the codes
        // just copied, so both are taken in the same step.
        while (s.Step())
            codes[QString::fromStdString(s.GetText(0))] = s.GetDouble(1);
    }
    const auto code = codes.find(representation);
    if (code == codes.end())
        throw MrvnError(5, kSource,
                        "The category \"" + representation.toStdString() + "\" came after the change began.");
    for (const char* table : kDataTables) {
        if (!HasColumn(db, table, column))
            continue;
        auto update = db.Prepare(std::string("UPDATE ") + table + " SET " + name
                                 + " = ? WHERE row IN (SELECT row FROM temp." + snapshot + " WHERE code = ?)");
        // Binds the snapshot number, not `current`: the two differ once the category has been
        // changed before.
        update.Bind(1, value).Bind(2, code->second).Run();
    }
    auto category =
        db.Prepare("UPDATE DataSetColumnCategories SET NumericValue = ? WHERE Name = ? AND NominalValue = ?");
    category.Bind(1, value).Bind(2, name).Bind(3, representation.toStdString()).Run();
    sp.Commit();
    // Inside a data edit the sets in memory are not read again for each change; outside one they
    // must follow the file at once.
    if (!m_inDataEdit)
        ReloadDataSets();
    SetChanged(true);
}

// False as well for a column with no row or with a NULL flag, so "unknown" counts as not
// categorical.
bool Run::IsCategorical(int column)
{
    auto& db = Db();
    if (!db.TableExists("DataSetColumn"))
        return false;
    auto s = db.Prepare("SELECT IsNominal FROM DataSetColumn WHERE ColumnIndex = ?");
    s.Bind(1, column);
    return s.Step() && !s.IsNull(0) && s.GetInt64(0) != 0;
}

// Writes nothing: it checks the response's present categories against AcceptsResponseMapping.
// Other problem categories, and a run without a training set, pass. A response without stored
// categories is judged by its distinct values, since CategoryMap then makes categories of them.
bool Run::ApplyMapping(QString& message)
{
    message.clear();
    const long category = ProblemCategory();
    if (category != categories::kClassification && category != categories::kLogisticRegression
        && category != categories::kLogicSynthesis)
        return true;
    if (!m_training)
        return true;
    std::vector<double> mappings;
    for (const Category& c : CategoryMap(m_training->TerminalCount()))
        mappings.push_back(c.Mapping);
    return AcceptsResponseMapping(mappings, message);
}

// Looks at the distinct numbers only. 0, 1, 1 passes, so several categories may share a class; 0,
// 0 and 0, 1, 2 are refused, and so is an empty list. For problem categories other than the three
// named, any mapping passes.
bool Run::AcceptsResponseMapping(const std::vector<double>& mappings, QString& message)
{
    message.clear();
    const long category = ProblemCategory();
    if (category != categories::kClassification && category != categories::kLogisticRegression
        && category != categories::kLogicSynthesis)
        return true;
    std::vector<double> values = mappings;
    std::sort(values.begin(), values.end());
    // unique removes only neighbours that are equal, which is why the sort comes first.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values == std::vector<double>{0.0, 1.0})
        return true;
    message = QStringLiteral("The response of this run must stand for two classes: map its categories to 0 and 1.");
    return false;
}

// Nothing is held back for a commit: the setters here write to the working file as they are
// called.
bool Run::Commit() { return true; }

void Run::Refresh() {}

// The classes have fixed numbers, 1 for the positive and 0 for the negative, the same two
// AcceptsResponseMapping asks for.
void Run::MergeClasses(QString& lastSingledOut, double& positive, double& negative)
{
    lastSingledOut = PositiveClass();
    positive = 1.0;
    negative = 0.0;
}

// Reads the row with the highest Id; no table, no row or a NULL all give an empty string.
QString Run::PositiveClass()
{
    auto& db = Db();
    if (!db.TableExists("ResponseEncoding"))
        return {};
    auto s = db.Prepare("SELECT PositiveClass FROM ResponseEncoding ORDER BY Id DESC LIMIT 1");
    return s.Step() && !s.IsNull(0) ? QString::fromStdString(s.GetText(0)) : QString();
}

// Without the encoding table it does nothing and leaves the run unmarked. Otherwise the text is
// written to all rows, so PositiveClass finds it whichever row it reads.
void Run::SetPositiveClass(const QString& representation)
{
    auto& db = Db();
    if (!db.TableExists("ResponseEncoding"))
        return;
    runfile::SqliteTransaction sp(db);
    auto update = db.Prepare("UPDATE ResponseEncoding SET PositiveClass = ?");
    update.Bind(1, representation.toStdString()).Run();
    // SQLite counts a matched row even when its value stays the same, so zero changes means the
    // table is empty and needs its first row.
    if (db.Changes() == 0)
        db.Prepare("INSERT INTO ResponseEncoding (PositiveClass) VALUES (?)")
            .Bind(1, representation.toStdString())
            .Run();
    sp.Commit();
    SetChanged(true);
}

// The most frequent value of the column in the training set. The map runs in ascending order and
// only a higher count replaces the best, so a tie goes to the smallest value: 1, 0, 1, 0 gives 0.
// No values also give 0.
double Run::MajorityClass(int column)
{
    std::map<double, long> counts;
    for (double v : ColumnValues(m_training.get(), column))
        ++counts[v];
    double best = 0;
    long most = -1;
    for (const auto& [value, count] : counts)
        if (count > most) {
            most = count;
            best = value;
        }
    return best;
}

// ------------------------------------------------------------ missing values

std::vector<int> Run::MissingMappings()
{
    // Columns with at least one missing value on record, each once, although a column has one row
    // per text that stood for missing.
    std::vector<int> columns;
    auto& db = Db();
    if (!db.TableExists("MissingMappings"))
        return columns;
    auto s = db.Prepare("SELECT DISTINCT ColumnIndex FROM MissingMappings WHERE MissingCount > 0 ORDER BY ColumnIndex");
    while (s.Step())
        columns.push_back(static_cast<int>(s.GetInt64(0)));
    return columns;
}

std::vector<IDataSetTransform::MissingEntry> Run::MissingValues(int column) { return MissingEntriesOf(Db(), column); }

// Takes the connection as an argument, so the writers below can use it with one other than the
// run's. The order by Id matters: ReplacementOf settles ties by it.
std::vector<IDataSetTransform::MissingEntry> Run::MissingEntriesOf(runfile::SqliteDb& db, int column)
{
    std::vector<MissingEntry> entries;
    if (!db.TableExists("MissingMappings"))
        return entries;
    auto s = db.Prepare("SELECT MissingCount, OriginalValue, Replacement, ReplacementType FROM MissingMappings "
                        "WHERE ColumnIndex = ? ORDER BY Id");
    s.Bind(1, column);
    while (s.Step())
        entries.push_back({s.IsNull(0) ? 0L : static_cast<long>(s.GetInt64(0)), QString::fromStdString(s.GetText(1)),
                           s.IsNull(2) ? 0.0 : s.GetDouble(2), s.IsNull(3) ? 0L : static_cast<long>(s.GetInt64(3))});
    return entries;
}

// The column's total over all its texts: 3 cells of "?" and 7 of "NA" make 10.
long Run::MissingInfo(int column)
{
    long count = 0;
    for (const MissingEntry& e : MissingValues(column))
        count += e.Count;
    return count;
}

// Records the replacement only; the cells of the data tables change when ApplyMissingMapping is
// called.
void Run::SetMissingMapping(int column, const QString& representation, double value, long type)
{
    RecordMissingMapping(Db(), column, representation, value, type);
    SetChanged(true);
}

// Checks type and value before touching the file. The range test relies on kUserDefined being the
// lowest type and kMajorityClass the highest.
void Run::RecordMissingMapping(runfile::SqliteDb& db, int column, const QString& representation, double value,
                               long type)
{
    if (type < kUserDefined || type > kMajorityClass || !std::isfinite(value))
        throw MrvnError(5, kSource, "Not a replacement of a missing value.");
    if (!db.TableExists("MissingMappings"))
        throw MrvnError(5, kSource, "The run has no missing values.");
    auto s = db.Prepare("UPDATE MissingMappings SET Replacement = ?, ReplacementType = ? WHERE ColumnIndex = ? AND "
                        "OriginalValue = ?");
    s.Bind(1, value).Bind(2, type).Bind(3, column).Bind(4, representation.toStdString()).Run();
    // An update to the same value still counts as a change in SQLite, so zero means no row has
    // this column and text.
    if (db.Changes() == 0)
        throw MrvnError(5, kSource,
                        "The variable " + runfile::DataColumnName(column) + " has no missing value \""
                            + representation.toStdString() + "\".");
}

// A column with no missing entries ends here: no reload, and the run is not marked as changed.
void Run::ApplyMissingMapping(int column)
{
    if (!WriteMissingMapping(Db(), column))
        return;
    if (!m_inDataEdit)
        ReloadDataSets();
    SetChanged(true);
}

// Needs at least one entry, as it starts from the first; both callers test for that. With "?"
// counted 3 times and "NA" 7 times, NA's replacement is used for all 10 cells. On a tie the
// earlier entry stays.
double Run::ReplacementOf(runfile::SqliteDb& db, int column, const std::vector<MissingEntry>& entries)
{
    if (!HasColumn(db, "OriginalData", column))
        throw MrvnError(5, kSource,
                        "The run keeps no original data to find the missing values of "
                            + runfile::DataColumnName(column) + " in.");
    // The original data mark a missing cell, not which text stood in it: a
    // variable with several texts takes the replacement of its most frequent
    // one.
    const MissingEntry* chosen = &entries.front();
    for (const MissingEntry& e : entries)
        if (e.Count > chosen->Count)
            chosen = &e;
    return chosen->Value;
}

// Finds the cells through the NULLs of the original data, which it leaves as they are, so a column
// can be given another replacement later. False when the column has no missing entries; the data
// tables change together or not at all.
bool Run::WriteMissingMapping(runfile::SqliteDb& db, int column)
{
    const std::vector<MissingEntry> entries = MissingEntriesOf(db, column);
    if (entries.empty())
        return false;
    const double value = ReplacementOf(db, column, entries);
    const std::string name = runfile::DataColumnName(column);
    runfile::SqliteTransaction sp(db);
    for (const char* table : kDataTables) {
        if (!HasColumn(db, table, column))
            continue;
        // Inside the subquery the column name means that of OriginalData. This holds because
        // ReplacementOf has made sure the column is there; otherwise SQL would take the name from
        // the table being updated.
        auto update = db.Prepare(std::string("UPDATE ") + table + " SET " + name
                                 + " = ? WHERE row IN (SELECT row FROM OriginalData WHERE " + name + " IS NULL)");
        update.Bind(1, value).Run();
    }
    sp.Commit();
    return true;
}

// Opens no transaction itself: after false, or an exception, what was written so far stands until
// the caller rolls back, so call it inside one. First come the checks, then the category table,
// then the records in stretches. `recorded` is called once between the last two; goOn is asked
// there and after each statement.
bool Run::WriteCategoryMappings(runfile::SqliteDb& db, const std::vector<CategoryChange>& changes,
                                const std::function<void()>& recorded, const std::function<bool()>& goOn,
                                const std::function<void(double)>& progress)
{
    // The number each changed category stands for now, all of them read
    // before any is recorded: the records are told apart by these.
    std::vector<double> before;
    // All changes are checked in this pass before the first write.
    for (const CategoryChange& c : changes) {
        const std::string name = runfile::DataColumnName(c.Column);
        if (!std::isfinite(c.Value))
            throw MrvnError(5, kSource, "A category of " + name + " cannot stand for a number that is not finite.");
        if (!db.TableExists("DataSetColumnCategories"))
            throw MrvnError(5, kSource, "The run has no categories.");
        auto s = db.Prepare("SELECT NumericValue FROM DataSetColumnCategories WHERE Name = ? AND NominalValue = ?");
        s.Bind(1, name).Bind(2, c.Representation.toStdString());
        if (!s.Step())
            throw MrvnError(5, kSource,
                            "The variable " + name + " has no category \"" + c.Representation.toStdString() + "\".");
        before.push_back(s.GetDouble(0));
    }
    // Per column, the numbers of its records that change and what they
    // become; a later change of a category that shares its number with an
    // earlier one takes its records.
    std::map<int, std::vector<std::pair<double, double>>> recodings;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const CategoryChange& c = changes[i];
        auto& column = recodings[c.Column];
        // Keeps one entry per old number, so the CASE below has no two branches for it. If A and B
        // both stand for 0 and the changes are A to 1, then B to 2, the records holding 0 become
        // 2.
        std::erase_if(column, [&](const auto& r) { return r.first == before[i]; });
        // A change to the same number adds no entry, but the erase above has already dropped an
        // earlier one, so those records keep their number.
        if (before[i] != c.Value)
            column.emplace_back(before[i], c.Value);
        auto category =
            db.Prepare("UPDATE DataSetColumnCategories SET NumericValue = ? WHERE Name = ? AND NominalValue = ?");
        category.Bind(1, c.Value).Bind(2, runfile::DataColumnName(c.Column)).Bind(3, c.Representation.toStdString());
        category.Run();
    }
    // One statement per data table holding a changed column, each changing
    // the records of a stretch of the table's rows (by rowid, the key of
    // every table, the twins whose record numbers are not theirs included):
    // every record takes the number its category's number before becomes,
    // in one go, so that two categories may swap theirs. Empty tables are
    // left out.
    struct Update {
        runfile::SqliteStatement Statement;
        // Points into `recodings`, which must outlive the updates and is not altered once they are
        // built; the addresses of a map's values are stable.
        const std::vector<std::pair<double, double>>* Recoding;
        std::int64_t First = 0, Last = -1;
    };
    std::vector<Update> updates;
    std::int64_t stretches = 0;
    // At least 1, as the stretch is a divisor and the step of the loop below; 0 would never
    // advance.
    const std::int64_t stretch = std::max<std::int64_t>(MappingStretch().load(), 1);
    for (const auto& [column, recoding] : recodings) {
        if (recoding.empty())
            continue;
        const std::string name = runfile::DataColumnName(column);
        std::string cases, olds;
        for (std::size_t k = 0; k < recoding.size(); ++k) {
            // ?1 and ?2 are the row limits, so the pairs start at ?3: the first uses ?3 and ?4,
            // the second ?5 and ?6. The binding loop below must keep to the same numbering.
            const std::string from = "?" + std::to_string(2 * k + 3), to = "?" + std::to_string(2 * k + 4);
            cases += " WHEN " + from + " THEN " + to;
            olds += (k == 0 ? "" : ", ") + from;
        }
        for (const char* table : kDataTables) {
            if (!HasColumn(db, table, column))
                continue;
            const auto bounds = db.KeyRange(table, "rowid");
            if (!bounds)
                continue;
            // The CASE has no ELSE and would give NULL for a number it does not list; the IN list
            // keeps such records out of the update. Each record is changed by one statement only,
            // so with 0 to 1 and 1 to 0 nothing is turned back.
            Update u{db.Prepare(std::string("UPDATE ") + table + " SET " + name + " = CASE " + name + cases
                                + " END WHERE rowid >= ?1 AND rowid < ?2 AND " + name + " IN (" + olds + ")"),
                     &recoding, bounds->first, bounds->second};
            // Both ends count: rows 1 to 10000 in stretches of 4096 give 9999 / 4096 + 1 = 3,
            // starting at 1, 4097 and 8193.
            stretches += (u.Last - u.First) / stretch + 1;
            updates.push_back(std::move(u));
        }
    }
    if (recorded)
        recorded();
    if (goOn && !goOn())
        return false;
    std::int64_t done = 0;
    for (Update& u : updates) {
        // The upper limit is exclusive, so neighbouring stretches neither overlap nor leave a gap.
        // This matters when numbers are swapped, as a record met twice would be swapped back.
        for (std::int64_t from = u.First; from <= u.Last; from += stretch) {
            u.Statement.Reset();
            u.Statement.BindInt64(1, from).BindInt64(2, from + stretch);
            for (std::size_t k = 0; k < u.Recoding->size(); ++k)
                u.Statement.Bind(static_cast<int>(2 * k + 3), (*u.Recoding)[k].first)
                    .Bind(static_cast<int>(2 * k + 4), (*u.Recoding)[k].second);
            u.Statement.Run();
            if (goOn && !goOn())
                return false;
            // The count runs over all tables, so the share rises steadily and reaches 1 with the
            // last stretch.
            if (progress)
                progress(static_cast<double>(++done) / static_cast<double>(stretches));
        }
    }
    return true;
}

// The stretch as a setting shared by the whole process, changeable through the returned reference.
// It is atomic because mappings may run on other threads; each mapping reads it once, so a new
// value takes effect from the next mapping.
std::atomic<std::int64_t>& Run::MappingStretch()
{
    static std::atomic<std::int64_t> rows{kMappingStretch};
    return rows;
}

// Does the work of WriteMissingMapping for several columns in stretches that can be stopped. It
// opens no transaction: false means stopped part-way, and the caller must roll back. True also
// covers the case of nothing to do.
bool Run::WriteMissingMappings(runfile::SqliteDb& db, const std::vector<int>& columns,
                               const std::function<bool()>& goOn, const std::function<void(double)>& progress)
{
    // One statement per data table holding a column that misses values,
    // each changing the records of a stretch of rows of the original data.
    // A table whose rows are neither its key nor indexed is read whole by
    // each: such tables (the twins a run has kept nothing in) are empty, and
    // the empty ones are left out.
    struct Update {
        runfile::SqliteStatement Statement;
        double Value;
    };
    std::vector<Update> updates;
    for (const int column : columns) {
        const std::vector<MissingEntry> entries = MissingEntriesOf(db, column);
        if (entries.empty())
            continue;
        const double value = ReplacementOf(db, column, entries);
        const std::string name = runfile::DataColumnName(column);
        for (const char* table : kDataTables) {
            // The second test leaves out empty tables by asking for a single row, which costs
            // little on a large table.
            if (!HasColumn(db, table, column)
                || !db.Prepare(std::string("SELECT 1 FROM ") + table + " LIMIT 1").Step())
                continue;
            // The row limits stand in both queries, so the subquery too reads only its stretch of
            // the original data and not the whole table each time.
            updates.push_back({db.Prepare(std::string("UPDATE ") + table + " SET " + name
                                          + " = ?1 WHERE row >= ?2 AND row < ?3 AND row IN (SELECT row FROM "
                                            "OriginalData WHERE row >= ?2 AND row < ?3 AND "
                                          + name + " IS NULL)"),
                               value});
        }
    }
    if (updates.empty())
        return true;
    // Starts as an empty range, last below first, which stays so when the original data have no
    // rows and leads to the return below.
    std::int64_t first = 0, last = -1;
    if (const auto bounds = db.KeyRange("OriginalData", "row")) {
        first = bounds->first;
        last = bounds->second;
    }
    if (last < first)
        return true;
    // Never more than the whole span: ten rows make one stretch of 10 even when the setting is
    // 4096.
    const std::int64_t stretch = std::clamp<std::int64_t>(MappingStretch().load(), 1, last - first + 1);
    const std::int64_t stretches = (last - first) / stretch + 1;
    // Goes stretch by stretch and through all tables in each, unlike WriteCategoryMappings, which
    // finishes one table first; here all updates share the row range of the original data.
    for (std::int64_t i = 0; i < stretches; ++i) {
        const std::int64_t from = first + i * stretch;
        for (Update& u : updates) {
            u.Statement.Reset();
            u.Statement.Bind(1, u.Value).BindInt64(2, from).BindInt64(3, from + stretch);
            u.Statement.Run();
            if (goOn && !goOn())
                return false;
        }
        // Reported once per stretch, after all its tables are done, whereas goOn is asked after
        // each statement.
        if (progress)
            progress(static_cast<double>(i + 1) / static_cast<double>(stretches));
    }
    return true;
}

} // namespace core
