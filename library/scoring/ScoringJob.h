#pragma once
#include "library/datasel/DataSources.h"
#include "library/scoring/RecordScorer.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace scoring {

// Content codes of the output file.
namespace content {
inline constexpr int kInputsAndOutput = 0, kOutputOnly = 1;
} // namespace content

// Everything one scoring run needs; the model is already written as a
// program, so a run touches no run object and may run on a thread of its own.
struct ScoringSetup {
    // The source: a text file (datasel::sourcekind::kTextFile), a table of
    // a database (kDatabaseTable) or rows held in memory (kMemoryRows).
    long SourceKind = 1;
    QString SourcePath;
    int SourceSeparator = 2;
    bool HasNames = false;
    long Layout = 1; // datasel::layout
    QString Table;
    QStringList Columns;
    // Databases: where the table lives; without a database name, the SQLite
    // file SourcePath.
    datasel::DatabaseConnection Database;
    // Rows in memory: the lines (the first one the names) and the names.
    QString MemoryData;
    QString MemoryHeader;
    // Text files and rows in memory: the columns (from 0) that hold the model's inputs, in the
    // order of the inputs; empty when the records hold the inputs alone.
    std::vector<int> SourceColumns;

    QString OutputPath;
    int Content = content::kInputsAndOutput;
    int Separator = 2;
    QString OutputTitle = QStringLiteral("OUTPUT");
    QStringList InputLabels; // preview titles of a source without names

    QString Script;
    int InputCount = 0;
    bool TextValues = false;  // models with user functions get texts
    bool LogicValues = false; // logic synthesis: true/false words, 0 and 1 only
    std::chrono::milliseconds RecordLimit = RecordScorer::kDefaultRecordLimit;
    QLocale Locale;
    int BatchSize = 256;
    int PreviewRows = 0;    // rows kept for the preview
    int PreviewColumns = 0; // inputs a preview row shows at most
};

// One row of the preview.
struct PreviewRow {
    long Record = 0;
    QStringList Values; // empty when the record has more values than the preview shows
    QString Output;
};

// What a run did.
struct ScoringOutcome {
    bool Completed = false; // every record scored and the file in place
    bool Stopped = false;   // the user stopped it: the file holds the records scored before
    long Records = 0;       // records scored
    long Failed = 0;        // records whose line is an "#ERROR: " line
    long TimedOut = 0;      // of them, stopped at the time limit
    QString Error;          // why the run failed, empty otherwise
};

// One scoring run: reads the source record by record, scores batches of
// records, writes one line per record into a temporary file beside the
// output file and puts it in place of the output file when every record is
// scored, or when the user stops: the file then holds the header and the
// records scored before the stop. A failure leaves no output file (and an
// existing one untouched). Memory does not grow with the number of records.
class ScoringJob final {
public:
    explicit ScoringJob(ScoringSetup setup);

    ScoringOutcome Run();
    // From any thread: ends the run after the record in hand.
    void Stop();
    bool StopRequested() const { return m_stop.load(); }
    // Called on the run's thread after every batch with the records scored so far.
    std::function<void(long records)> BatchDone;

    // What the run has done so far, from any thread.
    long RecordsDone() const { return m_records.load(); }
    // The number of records of the source; -1 until it is counted, or when
    // it cannot be.
    long TotalRecords() const { return m_total.load(); }
    QString LastOutput() const;
    // The preview rows from `from` on.
    std::vector<PreviewRow> PreviewFrom(std::size_t from) const;
    // The titles of the preview's columns after the record number; empty
    // until the run has read the source's names.
    QStringList PreviewTitles() const;

    // The header line of the output file; empty for a text file without a
    // names line.
    static QString HeaderLine(const QStringList& names, bool sourceHasNames, int content, const QString& separator,
                              const QString& outputTitle);
    // The output line of a record: with the inputs, each value present (up
    // to the input count) followed by the separator unless it stands at the
    // last input position, then the separator and the output.
    static QString OutputLine(const QStringList& values, int inputCount, bool echo, const QString& separator,
                              const RecordOutcome& outcome);
    // The values of the given columns, in that order; a column beyond the
    // values ends the list, so that a short record stays short.
    static QStringList PickColumns(const QStringList& values, const std::vector<int>& columns);
    // Logic synthesis: 0 and 1 as whole numbers, the words true and false
    // (any case, blanks around) as 1 and 0, anything else "INVALID SAMPLE".
    static void NormalizeLogicValues(QStringList& values);

private:
    ScoringOutcome RunSource();
    long CountSource(const QString& textPath) const;

    ScoringSetup m_setup;
    RecordScorer m_scorer;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_records{0};
    std::atomic<long> m_total{-1};
    std::atomic<bool> m_endCount{false}; // the run has ended: the count may end too
    mutable std::mutex m_mutex;
    QString m_lastOutput;
    QStringList m_titles;
    std::vector<PreviewRow> m_preview;
};

} // namespace scoring
