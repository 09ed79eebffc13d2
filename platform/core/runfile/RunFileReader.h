#pragma once
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "interfaces/WorkProgress.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

// The MrvnError number of a read that the caller's go-on question stopped
// (the core's errors::kCancelled).
inline constexpr long kReadStopped = 18;

// Reads a working run file: parameters, data tables, function set and models.
// Used by the core's run object and by the engine, which gets only the path.
//
//   runfile::RunFileReader reader(path);              // read-only
//   auto params = reader.ReadParameters();            // keys::kGenes -> value
//   long genes = GetParamLong(params, keys::kGenes);  // -999999 when missing
//   DataMatrix train = reader.ReadData(DataTable::Training);
//   auto model = reader.ReadCurrentModel();
//
// Failures raise MrvnError.
class RunFileReader final {
public:
    explicit RunFileReader(const std::string& path);
    // Reads through an open connection (the core's own).
    explicit RunFileReader(SqliteDb& db);

    SqliteDb& Db() { return *m_db; }
    // Tables of at least this many records are read in parts on threads
    // (readers opened by path only); tests lower it, 0 restores it.
    static constexpr int kReadInPartsRows = 200000;
    static void SetReadInPartsRows(int rows);

    // TemplateInfo.version of the first row; empty when there is none.
    std::string Version();
    std::string TemplateName();
    std::vector<ParamEntry> ReadParameterRows();
    // Keyed by section#name; a later row of the same key wins.
    std::map<std::string, ParamValue> ReadParameters();

    bool HasData(DataTable table);
    // Number of d<k> columns of a data table (0 when it does not exist).
    int DataColumnCount(DataTable table);
    int DataRowCount(DataTable table);
    // The highest row id of a data table, found at once (0 when it holds
    // none): about how many records it holds, where a count would read it
    // whole.
    std::int64_t HighestRowId(DataTable table);
    // The table's rows in record order, with the labels of its data set.
    // `goOn` is asked before the first record and then every kStopCheckRows
    // records, by each thread that reads a part of a large table (so it must
    // answer from any thread); a no ends the read with MrvnError
    // kReadStopped, and nothing read is kept. The file is only read.
    // `rowsRead`, when given, hears of the reading as it goes: the records
    // read since it last heard, every kStopCheckRows records, from any thread
    // that reads a part.
    using RowsRead = std::function<void(std::int64_t rows)>;
    // `rowsTaken`, when given, hears of the memory taken for the records
    // before they are read (a large table's takes a while on a loaded
    // machine): the records whose memory was taken since it last heard, on
    // the calling thread.
    DataMatrix ReadData(DataTable table, const work::ContinueCallback& goOn = {}, const RowsRead& rowsRead = {},
                        const RowsRead& rowsTaken = {});
    static constexpr int kStopCheckRows = 4096;
    // The first `count` rows of the table in record order (fewer when it
    // holds fewer), as ReadData gives them: what a look at the start of a
    // large table needs, without reading the rest.
    DataMatrix ReadFirstRecords(DataTable table, int count);
    // How many reads a go-on question stopped since the program started.
    static long StoppedReads();
    std::vector<std::string> ReadLabels(int setId);
    // The original data's labels in column order; empty without them.
    std::vector<std::string> ReadOriginalLabels();

    std::vector<FunctionRow> ReadFunctionSet();

    // Models in list order (Models.Id). Without details only the Models,
    // ModelItems and ModelStats columns are read; without `outputs` the
    // details leave the stored outputs unread.
    std::vector<StoredModel> ReadModels(bool withDetails = true, bool outputs = true);
    // Without `outputs` the model's stored outputs (one per training record)
    // stay unread.
    std::optional<StoredModel> ReadModel(std::int64_t modelId, bool outputs = true);
    // The model marked Selected, else the last model; none when empty.
    std::optional<StoredModel> ReadCurrentModel();

private:
    // ReadData's reading: `interrupt` makes a connection's statements ask the
    // go-on question while it lives, `checkStop` asks it by records read.
    template <class Interrupt, class Check>
    DataMatrix ReadDataAsking(DataTable table, const Interrupt& interrupt, const Check& checkStop,
                              const RowsRead& rowsTaken);
    // A large table is read in parts, each on a thread of its own: the
    // parts' row-id ranges and their counts of records (which, summed, are
    // the table's: no count of the whole table is needed).
    struct Parts {
        std::vector<std::int64_t> From, To, Counts;
        std::int64_t Total() const;
    };
    template <class Interrupt>
    Parts CountParts(const std::string& tableName, const Interrupt& interrupt);
    template <class BadCell, class Changed, class Interrupt, class Check>
    void ReadDataInParts(const Parts& parts, const std::string& select, int columns, DataMatrix& m,
                         const BadCell& badCell, const Changed& changed, const Interrupt& interrupt,
                         const Check& checkStop);
    void ReadDetails(StoredModel& model, bool outputs = true);
    // The labels of a data table's set, one a column (empty names added or
    // the extra ones dropped); a set without labels of its own takes the
    // training set's. The tables of the data as first brought in (the
    // original data, a time series) take the original data's labels when
    // the training set's do not fit them: a series' one column is named as
    // the series, never as its first lag.
    std::vector<std::string> TableLabels(DataTable table, int columns);

    std::optional<SqliteDb> m_own;
    SqliteDb* m_db;
    std::string m_path; // the file of an own connection
};

// Typed access to a parameter map; GetParamLong answers -999999 when the key
// is missing or its value is not numeric.
inline constexpr long kMissingLong = -999999;
long GetParamLong(const std::map<std::string, ParamValue>& params, const std::string& key);
double GetParamDouble(const std::map<std::string, ParamValue>& params, const std::string& key, double fallback);
std::string GetParamText(const std::map<std::string, ParamValue>& params, const std::string& key,
                         const std::string& fallback);

// "1,2,-3" <-> codes; raises on a malformed list.
std::vector<int> ParseChromosome(const std::string& text);
std::string FormatChromosome(const std::vector<int>& codes);

// Asks for large pages behind a buffer of many megabytes where the system
// offers them: far fewer page faults when it is first written. Smaller
// buffers are left alone.
void AdviseLargePages(void* data, std::size_t bytes);

} // namespace runfile
