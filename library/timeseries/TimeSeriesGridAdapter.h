#pragma once
#include "library/timeseries/IDataGridVirtual.h"
#include "platform/controls/FlexGridTable.h"

#include <QColor>
#include <QStringList>

#include <memory>
#include <vector>

class IConfiguration;
class IDataSet;

namespace timeseries {

// The configuration keys of the colour of testing and prediction rows
// (followed by ".R", ".G" and ".B").
inline constexpr const char* kPredictColourKey = "Predictions.Grid.RowColor.Predict";
// Used when the configuration holds no (valid) colour.
inline const QColor kDefaultPredictColour(214, 232, 255);

// One record of the predictions table: the texts the grid shows and the
// copy gives, numbers in the general form.
struct TimeSeriesRow {
    QString Target;
    QString Model;
    QString Error;
    int Status = 0;          // controls::MRVNFlexGrid::RowStatus
    bool Outside = false;    // outside the selection range
    bool Prediction = false; // a value past the known series
};

// The values of one refresh of the panel: the model's value of every known
// record followed by the predictions (or the held-out values), each with its
// flag (1 computed, else a calculation error). Built once where the values
// are worked out and shared, never copied, by the panel, its grid and chart.
struct TimeSeriesValues {
    std::vector<double> Values;
    std::vector<int> Flags;
};
using SharedSeriesValues = std::shared_ptr<const TimeSeriesValues>;

// The values a table is made of: the refresh's shared values and what the
// run says of them.
struct TimeSeriesTableData {
    SharedSeriesValues Series = std::make_shared<const TimeSeriesValues>();
    bool PredictionMode = true;
    long KnownRecords = 0; // rows of the training data
    long ExtraRecords = 0; // predictions, or testing records that have values
    long FitnessId = 0;
    long TargetColumn = 0;
    double SelectionRange = 0;
    double Precision = 0;
    std::shared_ptr<IDataSet> Training;
    std::vector<double> TestingTargets; // the held-out values, testing mode

    long Records() const { return KnownRecords + ExtraRecords; }
    // Raises MrvnError 9 outside the table.
    TimeSeriesRow Row(long index) const;
    // Every record: "Record ID", "Target", "Model" and the error, tab
    // separated, CR LF between lines and none after the last.
    QString CopyText(const QString& errorHeader) const;
    // Records outside the selection range among the testing records.
    long CountOutliers() const;
};

// The predictions grid of the Predictions panel: the record number, target,
// model value and error of every training record followed by the testing
// records (testing mode) or the predictions (prediction mode). The shared
// virtual grid shows one screenful and asks for the rows it needs.
class TimeSeriesGridAdapter final : public IDataGridVirtual {
public:
    void Init(controls::MRVNFlexGrid* grid, std::shared_ptr<IRun> run) override;
    void SetData1(std::span<const double> values, std::span<const std::int32_t> flags) override;
    // The values of a refresh, shared as they are.
    void SetSeries(SharedSeriesValues series);
    const SharedSeriesValues& Series() const { return m_series; }
    void Draw(long topRow, long rows) override;
    void Clear() override;
    void Copy(bool flag) override;
    // "Predictions": the number of predictions of prediction mode.
    void SetProperty(const QString& name, const QVariant& value) override;
    // "OutlierCount": testing records outside the selection range.
    QVariant GetProperty(const QString& name) override;
    long TopRow() const override;
    void SetTopRow(long row) override;
    long Rows() const override;

    // "Relative Error", "Absolute Error" or "Residual" by the fitness function.
    static QString ErrorHeader(long fitnessId);
    QStringList Headers() const;
    const TimeSeriesTableData* Table() const { return m_table.get(); }
    QString CopyText() const;
    QColor PredictColour() const { return m_predictColour; }
    static QColor ReadPredictColour(const IConfiguration* configuration);

private:
    std::shared_ptr<TimeSeriesTableData> BuildTable() const;

    controls::MRVNFlexGrid* m_grid = nullptr;
    std::shared_ptr<IRun> m_run;
    SharedSeriesValues m_series = std::make_shared<const TimeSeriesValues>();
    long m_predictions = 0;
    long m_testSamples = 0;
    long m_outliers = 0;
    QColor m_predictColour = kDefaultPredictColour;
    std::shared_ptr<TimeSeriesTableData> m_table;
};

} // namespace timeseries
