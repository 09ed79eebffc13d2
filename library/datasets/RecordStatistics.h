#pragma once
#include <optional>
#include <span>
#include <vector>

class IEngineStatistics;
class IFeedback;

namespace datasets {

struct ViewTable;

// The per-column statistics a view keeps for the data panel: mean, median,
// standard deviation, minimum and maximum of every column (the global part),
// and the mean and median of every column over the records of each response
// class (the class part). Each part is computed at most once. The parts a
// call computes are put in place together at its end (through the
// feedback's Publish): a call stopped through the feedback leaves the
// statistics as they were, and the next call computes the missing parts
// from the start.
//
// A statistic that cannot be computed (no records, a failing statistics
// routine, a result that is not a finite number) is stored as the "not
// computed" sentinel that the statistic formatters show as "--", never as a
// number that would pass for a real one.
class RecordStatistics final {
public:
    // How the class values are found.
    enum class ClassValueRule {
        // Scan from row 0: class 1 is the first response above row 0's,
        // class 0 the first below it, each row 0's when there is none.
        ScanFromFirstRow,
        // The response's smallest value is class 0, its largest class 1.
        ResponseExtremes,
    };

    struct Policy {
        // Added to the column number to make the position reported to the
        // feedback.
        int PositionOffset = 1;
        bool CallFinished = true;
        ClassValueRule ClassValues = ClassValueRule::ScanFromFirstRow;
    };

    bool HasGlobal() const { return m_globalDone; }
    bool HasClass() const { return m_classDone; }

    // Computes what is missing over the table's columns; the response is the
    // table's last column. responseMin / responseMax are used by the
    // ResponseExtremes rule. The feedback may be null: then nothing is
    // reported and nothing can stop the work.
    void Calculate(const ViewTable& table, IFeedback* feedback, const Policy& policy, double responseMin,
                   double responseMax, const IEngineStatistics& statistics);

    // Readers. `view` and `member` name the caller in errors. Before the
    // global (class) part has ever started they raise 91; a column without a
    // value raises 5 for the mean, median and deviation and reads 0 for the
    // minimum, maximum and the class readers.
    double Mean(int column, const char* view, const char* member) const;
    double Median(int column, const char* view, const char* member) const;
    double StdDev(int column, const char* view, const char* member) const;
    double Min(int column, const char* view, const char* member) const;
    double Max(int column, const char* view, const char* member) const;
    // classIndex 0 or 1; false (outputs untouched) for any other index.
    bool ClassCentroid(int column, int classIndex, double& classValue, double& centroid, const char* view,
                       const char* member) const;
    bool ClassMedoid(int column, int classIndex, double& classValue, double& medoid, const char* view,
                     const char* member) const;

    // Taking statistics over from another data set (the view without the
    // response): start the tables, then set values column by column.
    void StartGlobal(int columns);
    void SetGlobal(int column, double mean, double median, double stdDev, double minimum, double maximum);
    void FinishGlobal() { m_globalDone = true; }
    void StartClass(int columns, double class0, double class1);
    void SetClass(int column, double mean0, double median0, double mean1, double median1);
    void FinishClass() { m_classDone = true; }

private:
    using Column = std::vector<std::optional<double>>;

    struct Global {
        Column Mean, Median, StdDev, Min, Max;
    };
    struct Classes {
        double Values[2] = {0.0, 0.0};
        Column Mean[2], Median[2];
    };

    static Global EmptyGlobal(int columns);
    static Classes EmptyClasses(int columns, double class0, double class1);
    // Each part into `into`; false when the feedback stopped it.
    bool CalculateGlobal(const ViewTable& table, IFeedback* feedback, const Policy& policy,
                         const IEngineStatistics& statistics, Global& into) const;
    bool CalculateClasses(const ViewTable& table, IFeedback* feedback, const Policy& policy, double responseMin,
                          double responseMax, const IEngineStatistics& statistics, Classes& into) const;
    bool ReadClass(const Column* tables, int column, int classIndex, double& classValue, double& value,
                   const char* view, const char* member) const;

    std::optional<Global> m_global;
    std::optional<Classes> m_classes;
    bool m_globalDone = false;
    bool m_classDone = false;
};

} // namespace datasets
