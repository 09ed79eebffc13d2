#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interfaces/RunParameterType.h"

// Plain records of what a run file holds, read and written by RunFileReader,
// RunFileWriter and the engine's result file. No Qt.
namespace runfile {

using ParamType = RunParameterType;

// One RunParameters row. Integer and Long values live in Int, Double values
// in Float, String values in Text, Boolean values as Text "1"/"0"; other
// type codes keep their value as Text.
//
// Every reader of a stored value (the core's store, the engine, the panels
// through the store) reads it through TryDouble and TryWhole, so that a
// value reads the same everywhere: numbers at their full width, a Boolean
// from whichever column holds it, a fraction never taken for a whole number.
struct ParamValue {
    long Type = kParamString;
    std::int64_t Int = -1;
    double Float = -1.0;
    std::string Text = "--";
    // Set when the intvalue column of an Integer or Long row held no whole
    // number of 64 bits: a fraction or a number beyond 64 bits as it was,
    // NaN for a text that is no number. The row's value is then this.
    std::optional<double> IntReal;

    static ParamValue FromLong(std::int64_t value, long type = kParamLong);
    static ParamValue FromDouble(double value);
    static ParamValue FromText(std::string value, long type = kParamString);
    static ParamValue FromBool(bool value);

    // The value as a number; false when it has none (a non-numeric text).
    // A Boolean reads from its text when that is a number or "True"/"False",
    // else from the number column that holds something other than the
    // filler -1: 1 for true, 0 for false.
    bool TryDouble(double& value) const;
    // The value as a whole number of 64 bits, exactly as stored; false for
    // no number, a fraction (1.5 is neither 1 nor 2) or a number beyond 64
    // bits.
    bool TryWhole(std::int64_t& value) const;
    // TryWhole narrowed to a long.
    bool TryLong(long& value) const;
    long AsLong(long fallback) const;
    double AsDouble(double fallback) const;
    bool AsBool(bool fallback = false) const;
    // The value as text (numbers in the fixed format: "." decimal point).
    std::string AsText() const;
};

// A cell of the RunParameters table as SQLite kept it: its storage class
// and its value.
struct StoredCell {
    enum Class : int { Null = 0, Integer = 1, Real = 2, Text = 3 };
    int Of = Null;
    std::int64_t Whole = 0;
    double Number = 0;
    std::string Characters;
    // A Text cell that SQLite kept as a blob: Characters holds its bytes.
    bool Blob = false;
};

// The cell as SQL writes it: a number as it is, a text in single quotes
// ('abc', its quotes doubled), a blob in hexadecimal (X'00FF'), NULL. A long
// text or blob is cut after its first few dozen characters ("...").
std::string CellLiteral(const StoredCell& cell);

// A RunParameters row's cells as read from the file (valtype, intvalue,
// floatvalue, longtextvalue): a row nobody changed is written back from
// these as the file held them.
struct StoredParamRow {
    StoredCell ValType, IntValue, FloatValue, LongText;
};

struct ParamEntry {
    std::string Section;
    std::string Name;
    ParamValue Value;
    // The row as the file held it; empty for a row made in memory.
    std::optional<StoredParamRow> Stored = std::nullopt;
    std::string Key() const { return Section + "#" + Name; }
};

// The section and the name of a "section#name" key (runfile::keys).
std::pair<std::string, std::string> SplitParamKey(std::string_view key);

// A data table in memory, column-major: Values[column * Rows + row].
struct DataMatrix {
    int Rows = 0;
    int Columns = 0;
    std::vector<double> Values;
    std::vector<std::int64_t> RowIds; // record id of each row (from 1)
    std::vector<std::string> Labels;  // one per column, may be empty

    const double* Column(int column) const { return Values.data() + static_cast<std::size_t>(column) * Rows; }
    double* Column(int column) { return Values.data() + static_cast<std::size_t>(column) * Rows; }
    double At(int column, int row) const { return Column(column)[row]; }
    // The response is the last column.
    int TerminalCount() const { return Columns > 0 ? Columns - 1 : 0; }
};

// One FunctionSet row. Type is "FF" for built-ins and DDFs, "UDF" for static
// UDFs.
struct FunctionRow {
    long Index = 0;
    std::string Type = "FF";
    std::string Name;
    long Arity = 0;
    bool Selected = false;
    bool Editable = false;
    std::string ShortDef;
    std::string Symbol;
    long Weight = 0;
    long ItemType = 0;
    std::string ParamList;
    std::string Definition;
};

struct VariableImportance {
    int ColumnIndex = 0;
    double Importance = 0;
    int Type = 0;
};

// Everything the model tables keep about a model but its outputs and the
// importance of its variables: what a copy takes when it leaves out the
// outputs (a million values on a large run).
struct StoredModelFields {
    std::int64_t Id = 0; // Models.Id; 0 for a model not yet stored
    long Index = 0;      // model number shown
    long Generation = 0;
    bool Selected = false; // the current model
    bool Tested = false;
    long RunIndex = 0;
    // Structure
    long Genes = 0;
    long Head = 0;
    long GeneLength = 0;
    long LinkingFunction = 0;
    long EngineKind = 0;
    long ConstantsPerGene = 0;
    std::vector<int> Chromosome;   // ModelCodes.h
    std::vector<double> Constants; // gene after gene
    std::vector<long> Sizes;       // expressed program length per gene
    // Statistics
    double TrainFitness = 0, TestFitness = 0;
    double TrainMaxFitness = 0, TestMaxFitness = 0;
    double TrainRSquare = 0, TestRSquare = 0;
    double TrainAccuracy = 0, TestAccuracy = 0;
    double TrainCorreCoeff = -10, TestCorreCoeff = -10;
    double RoundingThreshold = -999999;
    double Slope = 0, Intercept = 0;
    long TrainTP = 0, TrainTN = 0, TrainFP = 0, TrainFN = 0;
    long TestTP = 0, TestTN = 0, TestFP = 0, TestFN = 0;
    double TargetMax = 0, TargetMin = 0;
    long TargetNoOfMaxVals = 0;
    double TrainAverage = 0, TrainStdev = 0, TrainMin = 0, TrainMax = 0;
    double TrainWorkStats = 0, TestWorkStats = 0;
    long TrainCalcErrors = 0, TestCalcErrors = 0;
};

// One model with everything the model tables keep about it.
struct StoredModel : StoredModelFields {
    std::vector<double> Results; // outputs on the training records
    std::vector<VariableImportance> Importances;
};

} // namespace runfile
