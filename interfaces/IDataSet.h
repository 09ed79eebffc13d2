#pragma once
#include <QString>

class IFeedback;

// A data set: records (rows) by variables (columns), both counted from 0.
// Columns 0 .. TerminalCount() - 1 are the inputs, column TerminalCount() is
// the response. A cell is addressed column first, row second. Out-of-range
// cells raise MrvnError 9 "Subscript out of range".
//
// Class statistics assume two response classes, class 0 and class 1, each
// identified by its response value.
class IDataSet {
public:
    virtual ~IDataSet() = default;

    // 1 training, 2 validation, 5 testing series; views answer 0.
    virtual int DataSetType() const = 0;
    virtual void SetDataSetType(int) {}
    virtual bool HasLabels() const = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    virtual int TerminalCount() const = 0;
    virtual QString IndependentVarsPrefix() const { return {}; }
    virtual QString DependentVarName() const { return {}; }
    virtual bool IsReady() const { return false; }
    virtual QString Name() const { return {}; }
    // Keyed settings; the time-series set-up writes "EmbeddingDimension",
    // "TestingSamples" and "DelayTime" before FormatDataAs(1).
    virtual QString SetProperty(const QString& value, const QString& key)
    {
        (void)value;
        (void)key;
        return {};
    }
    virtual QString GetProperty(const QString& key) const
    {
        (void)key;
        return {};
    }
    virtual bool FormatDataAs(int kind)
    {
        (void)kind;
        return false;
    }
    virtual double GetItem(int column, int row) const = 0;
    virtual QString GetItemString(int column, int row) const = 0;
    virtual QString GetLabel(int column) const = 0;
    virtual void ResetProperties() {}
    virtual QString SeparatorToString(int separator) const
    {
        (void)separator;
        return {};
    }
    virtual void Clear() {}
    // Largest / smallest value of a column; callers pass 0 for the row
    // bounds, which are ignored.
    virtual double GetMax(int column, int startRow = 0, int endRow = 0) const = 0;
    virtual double GetMin(int column, int startRow = 0, int endRow = 0) const = 0;
    virtual long GetTargetMinorityClassCount() const = 0;
    virtual QString GetLongLabel(int column) const = 0;
    virtual double GetGlobalCentroid(int column) const = 0;
    virtual double GetGlobalMedoid(int column) const = 0;
    virtual void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const = 0;
    virtual void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const = 0;
    virtual bool HasClassRecordStatistics() const = 0;
    virtual bool HasGlobalRecordStatistics() const = 0;
    // Computes the statistics reported by the two flags above; stops when the
    // feedback says so (the flags then stay False). feedback may be null.
    virtual void CalculateStatistics(IFeedback* feedback) = 0;
    virtual bool HasLabelPrefix() const { return false; }
    virtual long GetRowNumber(int row) const { return row + 1; }
    // The record id of a row: its number in the run's data, from 1.
    virtual long GetRowOriginalIndex(int row) const = 0;
    virtual long GetTargetClassCount(int classIndex) const = 0;
    virtual int ProblemCategory() const { return 0; }
    virtual void SetProblemCategory(int) {}
    virtual double GetStandardDeviation(int column) const = 0;
    virtual QString GetRowOriginalValue(int, int) const { return {}; }
    virtual double GetTargetMajorityClass() const = 0;
    // The response (the last column) takes exactly two distinct values.
    virtual bool IsBinaryResponse() const
    {
        const int y = Columns() - 1;
        if (y < 0 || Rows() == 0)
            return false;
        double first = GetItem(y, 0), second = first;
        bool two = false;
        for (int r = 1; r < Rows(); ++r) {
            const double v = GetItem(y, r);
            if (v == first || (two && v == second))
                continue;
            if (two)
                return false;
            second = v;
            two = true;
        }
        return two;
    }
    virtual long GetColumnIndex(int column) const = 0;
    // Column -1 is the response.
    virtual QString GetRowOriginalValueByRecordId(long recordId, int column) const
    {
        (void)recordId;
        (void)column;
        return {};
    }
};
