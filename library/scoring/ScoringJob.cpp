/*
 * Carries out one scoring run from source to output file. Run guards RunSource against exceptions;
 * RunSource opens a reader, starts a thread that counts the records, loads the model and then
 * loops over batches: read, score, write, publish. Progress passes to other threads through
 * atomics, while the last output, the titles and the preview are shared under m_mutex. Nothing
 * resets this progress, so a job serves a single Run.
 */
#include "library/scoring/ScoringJob.h"

#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>
#include <thread>

namespace scoring {

// The scorer reads the limit from m_setup, as the parameter has been moved from by then. This
// needs m_setup to stay declared before m_scorer.
ScoringJob::ScoringJob(ScoringSetup setup) : m_setup(std::move(setup)), m_scorer(m_setup.RecordLimit)
{
    m_scorer.SetLocale(m_setup.Locale);
}

void ScoringJob::Stop()
{
    // The flag goes up before the engine is interrupted: RunSource reads it to tell a stop from an
    // engine failure, and the reverse order could report a stop as an error.
    m_stop.store(true);
    m_scorer.Interrupt();
}

QString ScoringJob::LastOutput() const
{
    std::lock_guard lock(m_mutex);
    return m_lastOutput;
}

// Passing the number of rows already held fetches just the new ones: with ten rows kept and from
// at 7, rows 7 to 9 are copied.
std::vector<PreviewRow> ScoringJob::PreviewFrom(std::size_t from) const
{
    std::lock_guard lock(m_mutex);
    if (from >= m_preview.size())
        return {};
    return std::vector<PreviewRow>(m_preview.begin() + static_cast<std::ptrdiff_t>(from), m_preview.end());
}

QStringList ScoringJob::PreviewTitles() const
{
    std::lock_guard lock(m_mutex);
    return m_titles;
}

QString ScoringJob::HeaderLine(const QStringList& names, bool sourceHasNames, int content, const QString& separator,
                               const QString& outputTitle)
{
    if (!sourceHasNames)
        return QString();
    if (content == content::kOutputOnly)
        return outputTitle;
    return names.join(separator) + separator + outputTitle;
}

// With three inputs and the separator ";", a full record gives "a;b;c;out" and one lacking its
// last value "a;b;;out". Values beyond the input count are dropped.
QString ScoringJob::OutputLine(const QStringList& values, int inputCount, bool echo, const QString& separator,
                               const RecordOutcome& outcome)
{
    if (!echo)
        return outcome.Output;
    QString line;
    for (int i = 0; i < inputCount; ++i) {
        if (i >= values.size())
            break; // a missing value ends the echo
        line += values[i];
        if (i < inputCount - 1)
            line += separator;
    }
    return line + separator + outcome.Output;
}

QStringList ScoringJob::PickColumns(const QStringList& values, const std::vector<int>& columns)
{
    QStringList picked;
    picked.reserve(static_cast<qsizetype>(columns.size()));
    for (int c : columns) {
        // Skipping the column instead would move later values to the wrong inputs; a list cut
        // short fails the count test in Score.
        if (c < 0 || c >= values.size())
            break;
        picked.append(values[c]);
    }
    return picked;
}

void ScoringJob::NormalizeLogicValues(QStringList& values)
{
    for (QString& v : values) {
        double d = 0;
        if (RecordScorer::ParseValue(v, d)) {
            // "1,0" becomes "1", while 0.5 becomes the message text. That text is no number, so a
            // scorer in number mode rejects the record.
            v = d == 0 ? QStringLiteral("0") : d == 1 ? QStringLiteral("1") : FailureMessage(failure::kInvalidSample);
            continue;
        }
        const QString word = v.trimmed().toLower();
        v = word == QLatin1String("true")    ? QStringLiteral("1")
            : word == QLatin1String("false") ? QStringLiteral("0")
                                             : FailureMessage(failure::kInvalidSample);
    }
}

ScoringOutcome ScoringJob::Run()
{
    ScoringOutcome outcome;
    try {
        outcome = RunSource();
    } catch (const std::exception& e) {
        outcome.Completed = false;
        outcome.Error = QString::fromUtf8(e.what());
    }
    // Set after the catch, so that a run ended by an exception also reports the records already
    // counted.
    outcome.Records = m_records.load();
    return outcome;
}

// Runs on the counter thread with a reader of its own, so it shares no read position with the
// scoring. An exception leaving that thread would end the program, hence the catch around
// everything.
long ScoringJob::CountSource(const QString& textPath) const
{
    try {
        switch (m_setup.SourceKind) {
        case datasel::sourcekind::kDatabaseTable: {
            datasel::DatabaseConnection database = m_setup.Database;
            if (database.Database.isEmpty())
                database.Database = m_setup.SourcePath;
            return datasel::TableRecordReader::CountRows(database, m_setup.Table);
        }
        case datasel::sourcekind::kMemoryRows:
            return datasel::MemoryRecordReader(m_setup.MemoryData, m_setup.MemoryHeader).RecordCount();
        default:
            return datasel::TextRecordReader::CountRecords(textPath, m_setup.SourceSeparator, m_setup.HasNames,
                                                           &m_endCount);
        }
    } catch (const std::exception&) {
        return -1; // the scoring itself says what is wrong with the source
    }
}

ScoringOutcome ScoringJob::RunSource()
{
    ScoringOutcome outcome;
    const QString separator = datasel::SeparatorToString(m_setup.Separator);
    const bool echo = m_setup.Content == content::kInputsAndOutput;

    // The source.
    std::unique_ptr<datasel::IRecordReader> reader;
    QTemporaryDir transposed;
    // Stays true for tables and memory rows; only a text file can lack names.
    bool hasNames = true;
    QString textPath;
    if (m_setup.SourceKind == datasel::sourcekind::kDatabaseTable) {
        datasel::DatabaseConnection database = m_setup.Database;
        if (database.Database.isEmpty())
            database.Database = m_setup.SourcePath;
        reader = std::make_unique<datasel::TableRecordReader>(database, m_setup.Table, m_setup.Columns);
    } else if (m_setup.SourceKind == datasel::sourcekind::kMemoryRows) {
        reader = std::make_unique<datasel::MemoryRecordReader>(m_setup.MemoryData, m_setup.MemoryHeader);
    } else {
        textPath = m_setup.SourcePath;
        if (m_setup.Layout == datasel::layout::kRecordsInColumns) {
            if (!transposed.isValid())
                throw std::runtime_error("No temporary folder for the transposed source.");
            textPath = transposed.filePath(QStringLiteral("transposed.txt"));
            datasel::TransposeTextFile(m_setup.SourcePath, m_setup.SourceSeparator, textPath);
        }
        hasNames = m_setup.HasNames;
        reader = std::make_unique<datasel::TextRecordReader>(textPath, m_setup.SourceSeparator, m_setup.HasNames);
    }
    // The number of records, for the progress: counted beside the scoring,
    // which does not wait for it.
    std::thread counter([this, textPath] { m_total.store(CountSource(textPath)); });
    // Ends and joins the counter on every way out, exceptions included, since destroying a
    // joinable std::thread terminates the program. Being declared after the temporary folder, it
    // also waits for the count before the transposed file is removed.
    struct Joiner {
        std::thread& Thread;
        std::atomic<bool>& End;
        ~Joiner()
        {
            End.store(true);
            if (Thread.joinable())
                Thread.join();
        }
    } joiner{counter, m_endCount};

    const bool pick = !m_setup.SourceColumns.empty();
    const QStringList names = pick ? PickColumns(reader->Names(), m_setup.SourceColumns) : reader->Names();
    {
        std::lock_guard lock(m_mutex);
        // Too many inputs for the preview leave the output title alone, in step with the rows,
        // which then carry no values.
        if (!echo || m_setup.InputCount > m_setup.PreviewColumns) {
            m_titles = {m_setup.OutputTitle};
        } else {
            const QStringList& given = hasNames ? names : m_setup.InputLabels;
            for (int i = 0; i < m_setup.InputCount; ++i)
                m_titles.append(given.value(i));
            m_titles.append(m_setup.OutputTitle);
        }
    }

    // The output, written beside the target and put in its place at the end,
    // or when the user stops: then it holds the records scored so far.
    QSaveFile file(m_setup.OutputPath);
    // Without the fallback, open fails when no temporary file can be made, instead of writing
    // straight over the existing target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.Error = QStringLiteral("The file %1 cannot be written: %2").arg(m_setup.OutputPath, file.errorString());
        return outcome;
    }
    QByteArray buffer;
    const QString header = HeaderLine(names, hasNames, m_setup.Content, separator, m_setup.OutputTitle);
    if (!header.isEmpty())
        buffer.append((header + QStringLiteral("\r\n")).toUtf8());
    const auto writeBuffer = [&] {
        if (buffer.isEmpty() || file.write(buffer) == buffer.size()) {
            buffer.clear();
            return true;
        }
        outcome.Error = QStringLiteral("The file %1 cannot be written: %2").arg(m_setup.OutputPath, file.errorString());
        file.cancelWriting();
        return false;
    };
    // Flushes first, because a stop before the first batch leaves the header only in the buffer.
    const auto commit = [&] {
        if (!writeBuffer())
            return false;
        if (!file.commit()) {
            outcome.Error =
                QStringLiteral("The file %1 cannot be written: %2").arg(m_setup.OutputPath, file.errorString());
            return false;
        }
        return true;
    };
    // Stopped is true only if the file got into place; otherwise Error tells why.
    const auto stopped = [&] {
        outcome.Stopped = commit();
        return outcome;
    };

    // The model.
    QString error;
    if (!m_scorer.Load(m_setup.Script, m_setup.InputCount, m_setup.TextValues, error)) {
        // Stop pressed while the model loads interrupts the script engine:
        // a stop, not a failure.
        if (m_stop.load())
            return stopped();
        outcome.Error = QStringLiteral("The model could not be loaded into the script engine: ") + error;
        file.cancelWriting();
        return outcome;
    }

    std::vector<QStringList> batch;
    std::vector<RecordOutcome> results;
    // A size of zero would read nothing, and the run would end as if the source were empty.
    const int batchSize = std::max(1, m_setup.BatchSize);
    batch.reserve(static_cast<std::size_t>(batchSize));
    bool more = true;
    while (more) {
        if (m_stop.load())
            return stopped();
        batch.clear();
        QStringList values;
        // The size test comes first: with a full batch Next is not called, so no record is read
        // and then lost.
        while (static_cast<int>(batch.size()) < batchSize && (more = reader->Next(values))) {
            // Picking comes before normalizing, so only the model's inputs are tested for logic
            // values.
            if (pick)
                values = PickColumns(values, m_setup.SourceColumns);
            if (m_setup.LogicValues)
                NormalizeLogicValues(values);
            batch.push_back(values);
        }
        if (batch.empty())
            break;
        std::size_t complete = 0;
        const bool scored = m_scorer.Score(batch, results, &complete);
        if (!scored && !m_stop.load()) {
            outcome.Error = QStringLiteral("The script engine was stopped.");
            file.cancelWriting();
            return outcome;
        }
        // After a stop only the first complete results are valid; the rest of the batch must not
        // reach the file.
        const std::size_t count = scored ? batch.size() : std::min(complete, batch.size());
        const long first = m_records.load();
        std::vector<PreviewRow> rows;
        for (std::size_t i = 0; i < count; ++i) {
            const RecordOutcome& r = results[i];
            buffer.append(
                (OutputLine(batch[i], m_setup.InputCount, echo, separator, r) + QStringLiteral("\r\n")).toUtf8());
            if (r.Failure != failure::kNone)
                ++outcome.Failed;
            if (r.TimedOut)
                ++outcome.TimedOut;
            // Record numbers start at 1 and run across batches: with 256 done, the first of the
            // next batch is 257.
            const long record = first + static_cast<long>(i) + 1;
            if (record <= m_setup.PreviewRows) {
                PreviewRow row;
                row.Record = record;
                if (echo && batch[i].size() <= m_setup.PreviewColumns && m_setup.InputCount <= m_setup.PreviewColumns)
                    row.Values = batch[i];
                row.Output = r.Output;
                rows.push_back(std::move(row));
            }
        }
        if (!writeBuffer())
            return outcome;
        {
            // The rows were built outside the lock, which is held only to move them. A stop before
            // any record of the batch keeps the previous last output.
            std::lock_guard lock(m_mutex);
            if (count > 0)
                m_lastOutput = results[count - 1].Output;
            for (PreviewRow& row : rows)
                m_preview.push_back(std::move(row));
        }
        // Stored after the preview and last output, so a thread that sees the new count also finds
        // their data.
        m_records.store(first + static_cast<long>(count));
        if (!scored)
            return stopped();
        // Called with the mutex released, so the callback may use the getters.
        if (BatchDone)
            BatchDone(m_records.load());
    }
    // A stop that arrives during the last batch still counts as stopped, even with every record
    // scored.
    if (m_stop.load())
        return stopped();
    if (!commit())
        return outcome;
    outcome.Completed = true;
    return outcome;
}

} // namespace scoring
