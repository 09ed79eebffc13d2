#pragma once
#include "interfaces/ProblemCategory.h"
#include "platform/wizard/DataFileReader.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace wizard {

// The run's problem category, as stored in runfile::keys::kProblemCategory.
using ProblemCategory = categories::ProblemCategory;

// How a missing value was replaced, as the missing-value dialog names it.
enum class MissingReplacement : int {
    UserDefined = 0,
    Average = 1,
    MajorityClass = 6
};

struct Category {
    QString Text;    // as it stood in the file
    double Code = 0; // the number that stands for it in the data
    int Count = 0;
};

struct MissingEntry {
    QString Representation; // "", "?", "NA", ...
    int Count = 0;
};

// One variable as it goes into the run: numbers only, missing cells replaced.
struct ImportedColumn {
    QString Label;
    bool IsNominal = false;                  // text in the file, mapped to codes
    std::vector<Category> Categories;        // nominal columns and class responses, ascending
    std::vector<double> Values;              // one per record, replacements applied
    std::vector<bool> Missing;               // the records whose cell was missing
    std::vector<std::int8_t> MissingEntryOf; // per record: its entry in MissingEntries, or -1
    std::vector<MissingEntry> MissingEntries;
    int MissingCount = 0;
    double Replacement = 0;
    MissingReplacement ReplacementKind = MissingReplacement::Average;
};

struct ImportedData {
    std::vector<ImportedColumn> Columns; // the inputs in file order, the response last
    int Rows = 0;
    int TerminalCount() const { return static_cast<int>(Columns.size()) - 1; }
    const ImportedColumn& Response() const { return Columns.back(); }
};

// What the user chose in the wizard.
struct ImportChoices {
    ProblemCategory Category = ProblemCategory::kFunctionFinding;
    int ResponseColumn = -1; // column of the raw table; -1 = the last one
    std::vector<int> Inputs; // columns to keep; empty = every column but the response
};

// What a column of a raw table looks like, for the wizard's pages.
struct ColumnSummary {
    QString Label;
    bool IsNumeric = true;
    int Distinct = 0; // text columns: the number of categories
    int Missing = 0;
};

// Turns a raw table into the numeric variables of a run, checks that the
// response suits the problem category and maps text and missing cells.
// Nominal values take the codes 0, 1, 2, ... in ascending order of their text;
// a two-class response takes 0 and 1 the same way. A missing cell of a numeric
// input takes the column's average, one of a nominal input its majority class.
// Raises MrvnError with a message for the user when the data do not fit.
class DataImporter final {
public:
    // A run keeps each data set in one table of a column per variable and
    // the record number, and such a table has at most 2000 columns.
    static constexpr int MaxVariables = 1999;

    // The error number of an import stopped through its progress.
    static constexpr long Cancelled = 5102;
    // Told after each column how much of the import is done (0 to 1);
    // answering false stops it, which then raises MrvnError Cancelled.
    // Called on the importing thread.
    using Progress = std::function<bool(double)>;

    static std::vector<ColumnSummary> Describe(const RawTable& table);
    // The problem a user expects for the response column of the table: a
    // response of two values (0 and 1, yes and no: two numbers or two texts
    // among the present cells) makes a classification, any other a function
    // finding.
    static ProblemCategory ProposedCategory(const RawTable& table, int response);
    static ImportedData Import(const RawTable& table, const ImportChoices& choices, const Progress& progress = {});
    // Imports a second file (a validation set) with the codes and replacements
    // of the training data, so that both sets mean the same.
    static ImportedData ImportLike(const RawTable& table, const ImportChoices& choices, const ImportedData& reference);
    // Splits off about share (0 < share < 1) of the records as validation set.
    // A response of classes is split class by class, so that both sets hold
    // every class in about the proportions of the data. The records are drawn
    // with a fixed seed so a sample run is repeatable; both sets keep the
    // file's order. progress is told the share done before each column of
    // each set; answering false stops it, which then raises MrvnError
    // Cancelled.
    static std::pair<ImportedData, ImportedData> Split(const ImportedData& data, double share, unsigned seed = 1,
                                                       const Progress& progress = {});
};

} // namespace wizard
