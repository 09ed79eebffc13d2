/*
 * Supplies the chart tests with an in-memory data set and short builders for settings and menus.
 * TableData answers the data set calls from its columns and works out means and medians anew at
 * each request; its statistics are just a flag and a run counter, by which a test sees whether a
 * chart started the calculation itself. ReadSample fills such a table from a comma-separated
 * sample file. The unnamed namespace gives each source that includes this header its own copy.
 */
#pragma once
#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"
#include "library/data/IDataPanelChartAdapter.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A data set held column by column with names, record ids offset from the
// rows, and prototypes: global centroid (mean) and medoid (median), and the
// class means and medians by the last column (0 or 1).
class TableData final : public IDataSet {
public:
    // The default offset of 100 keeps record ids apart from row numbers, so a chart that shows one
    // for the other is caught: row 4 is record 104.
    TableData(QStringList names, std::vector<std::vector<double>> columns, long idOffset = 100)
        : m_names(std::move(names))
        , m_columns(std::move(columns))
        , m_idOffset(idOffset)
    {}

    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return true; }
    // The first column stands for all of them, so the columns must be equally long; GetItem checks
    // a row against this count only.
    int Rows() const override { return m_columns.empty() ? 0 : int(m_columns[0].size()); }
    int Columns() const override { return int(m_columns.size()); }
    int TerminalCount() const override { return Columns() - 1; }
    double GetItem(int column, int row) const override
    {
        if (column < 0 || column >= Columns() || row < 0 || row >= Rows())
            throw MrvnError(9, "TableData", "Subscript out of range");
        return m_columns[std::size_t(column)][std::size_t(row)];
    }
    QString GetItemString(int column, int row) const override { return QString::number(GetItem(column, row)); }
    // A column out of range gives an empty name here, whereas GetLongLabel throws error 9.
    QString GetLabel(int column) const override { return m_names.value(column); }
    QString GetLongLabel(int column) const override
    {
        if (column < 0 || column >= Columns())
            throw MrvnError(9, "TableData", "Subscript out of range");
        // The last column is the response and reads "y: ", the others "d0: ", "d1: " and so on;
        // the chart titles the tests expect are built from these.
        return (column == Columns() - 1 ? QStringLiteral("y: ") : QStringLiteral("d%1: ").arg(column))
               + m_names.value(column);
    }
    // The row arguments are ignored and the whole column is searched. Going through Extremes lets
    // a test make this call fail until the statistics have been calculated.
    double GetMax(int column, int, int) const override { return *std::ranges::max_element(Extremes(column)); }
    double GetMin(int column, int, int) const override { return *std::ranges::min_element(Extremes(column)); }
    long GetTargetMinorityClassCount() const override { return 0; }
    double GetGlobalCentroid(int column) const override { return Mean(Column(column)); }
    double GetGlobalMedoid(int column) const override { return Median(Column(column)); }
    // The class index doubles as the class value, which holds because the response of these tables
    // is 0 or 1.
    void GetClassCentroid(int column, int classIndex, double& classValue, double& value) const override
    {
        classValue = classIndex;
        value = Mean(ClassValues(column, classIndex));
    }
    void GetClassMedoid(int column, int classIndex, double& classValue, double& value) const override
    {
        classValue = classIndex;
        value = Median(ClassValues(column, classIndex));
    }
    // Both answers come from one flag, so global and class statistics become available together.
    bool HasClassRecordStatistics() const override { return m_statistics; }
    bool HasGlobalRecordStatistics() const override { return m_statistics; }
    // Nothing is computed here: the run is counted and the flag set. The feedback may be null.
    void CalculateStatistics(IFeedback* feedback) override
    {
        ++StatisticsRuns;
        if (feedback)
            feedback->SetMaxValue(Columns());
        m_statistics = true;
    }
    long GetRowOriginalIndex(int row) const override { return row + m_idOffset; }
    long GetTargetClassCount(int) const override { return 0; }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }

    // Tests compare this before and after a showing to prove that the chart did not calculate the
    // statistics.
    int StatisticsRuns = 0;
    // As a view that keeps its own copy of the values: the extremes of a
    // column are known only with the statistics (error 91 before).
    bool ExtremesFromStatistics = false;

private:
    const std::vector<double>& Extremes(int column) const
    {
        if (ExtremesFromStatistics && !m_statistics)
            throw MrvnError(91, "TableData", "The statistics were not calculated");
        return Column(column);
    }
    const std::vector<double>& Column(int column) const
    {
        if (column < 0 || column >= Columns())
            throw MrvnError(9, "TableData", "Subscript out of range");
        return m_columns[std::size_t(column)];
    }
    // Keeps the rows whose response equals the class: with a = 1 3 5 7 and y = 0 1 0 1, class 1
    // gives 3 and 7.
    std::vector<double> ClassValues(int column, int classIndex) const
    {
        std::vector<double> values;
        const std::vector<double>& y = m_columns.back();
        for (std::size_t r = 0; r < y.size(); ++r) {
            if (y[r] == classIndex)
                values.push_back(Column(column)[r]);
        }
        return values;
    }
    static double Mean(const std::vector<double>& v)
    {
        return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    }
    // Takes its own copy because it sorts. For an even count the upper of the two middle values is
    // returned: 1 3 5 7 gives 5.
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    QStringList m_names;
    std::vector<std::vector<double>> m_columns;
    long m_idOffset;
    bool m_statistics = false;
};

// A sample file of samples/data as a data set (the last column the response).
inline TableData ReadSample(const char* file)
{
    QFile in(QStringLiteral(MRVN_SOURCE_DIR "/samples/data/") + QString::fromLatin1(file));
    QStringList names;
    std::vector<std::vector<double>> columns;
    // A file that cannot be opened leaves a table without columns and raises nothing, so a test
    // should check the row count before it relies on the sample.
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream text(&in);
        names = text.readLine().split(QLatin1Char(','));
        columns.resize(std::size_t(names.size()));
        while (!text.atEnd()) {
            const QStringList cells = text.readLine().split(QLatin1Char(','));
            // Skipping a line with another number of cells, such as an empty last one, keeps the
            // columns equally long.
            if (cells.size() != names.size())
                continue;
            for (int c = 0; c < cells.size(); ++c)
                columns[std::size_t(c)].push_back(cells[c].toDouble());
        }
    }
    // With an offset of 1 the record ids of a sample count from 1.
    return TableData(names, columns, 1);
}

inline datapanel::DataChartSettings Settings(std::initializer_list<std::pair<int, long>> values)
{
    // Entries not listed keep their default, which lets a test name only the settings its chart
    // reads.
    datapanel::DataChartSettings settings;
    for (const auto& [index, value] : values)
        settings[std::size_t(index)] = QVariant::fromValue<qlonglong>(value);
    return settings;
}

// A menu of entries with the given captions, all checked as asked.
inline datapanel::DataChartMenu Menu(int count, std::initializer_list<int> checked = {})
{
    // Only the number of entries and their marks are set; tests then address entries by position.
    datapanel::DataChartMenu menu(static_cast<std::size_t>(count));
    for (int i : checked)
        menu[std::size_t(i)].Checked = true;
    return menu;
}

} // namespace
