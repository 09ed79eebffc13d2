#pragma once
#include "DataSetView.h"

#include "platform/core/runfile/ModelProbability.h"

#include <memory>

class IModel;

namespace datasets {

// The records of a data set that pass one record filter against a model's
// outputs: misclassifications, hits, true or false positives or negatives,
// one class, or the records whose model error is above or below a tolerance.
// Every column of a passing record is copied; the statistics are the whole
// source's, asked of the source each time.
class DatasetFiltered final : public DataSetView {
public:
    // The filter codes, as the data panel lists them.
    enum FilterCode {
        Misclassifications = 1,
        Hits = 2,
        TruePositives = 3,
        TrueNegatives = 4,
        FalsePositives = 5,
        FalseNegatives = 6,
        Positives = 7,
        Negatives = 8,
        OutliersErrorPercentage = 9,
        HitsErrorPercentage = 10,
        OutliersAbsoluteError = 11,
        HitsAbsoluteError = 12,
    };
    // What the model data set holds.
    enum OutputType {
        Raw = 0,
        Probability = 1,
        MostLikelyClass = 2
    };

    // The text under which the data panel lists a filter code; empty for
    // an unknown code.
    static QString FilterText(int filter);

    // Builds the view. modelData holds the model output of each source record
    // in its column 0; model gives the rounding threshold. Both may be null
    // (outputs and predictions are then 0). A model data set with fewer rows
    // than the source is refused and the view stays empty. With logisticLine
    // the model is a logistic-regression model: its raw outputs are classed
    // by its fitted line, as everywhere else (a falling line's class 1 lies
    // at the threshold and below).
    void Init(std::shared_ptr<IDataSet> source, int filter, const std::shared_ptr<IDataSet>& modelData,
              const IModel* model, double precision, int outputType, bool logisticLine = false);

    int TerminalCount() const override { return m_source ? Columns() - 1 : -1; }
    double GetMax(int column, int startRow = 0, int endRow = 0) const override;
    double GetMin(int column, int startRow = 0, int endRow = 0) const override;
    double GetGlobalCentroid(int column) const override;
    double GetGlobalMedoid(int column) const override;
    double GetStandardDeviation(int column) const override;
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override;
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override;
    bool HasClassRecordStatistics() const override;
    bool HasGlobalRecordStatistics() const override;
    void CalculateStatistics(IFeedback* feedback) override;
    long GetTargetClassCount(int classIndex) const override;

    int OutputTypeValue() const { return m_outputType; }

    // Whether a record passes: t its response, o the model output, p the
    // prediction made from o, c0 / c1 the class values.
    static bool Passes(int filter, double t, double o, double p, double c0, double c1, double precision);
    // The prediction made from an output by the output type; a raw output
    // is classed by the threshold, or by the rule of the model's class.
    static double Predict(int outputType, double o, double threshold, double c0, double c1);
    static double Predict(int outputType, double o, const runfile::ClassRule& rule, double c0, double c1);

protected:
    const char* ViewName() const override { return "DatasetFiltered"; }

private:
    const IDataSet& Source(const char* member) const;

    std::shared_ptr<IDataSet> m_source;
    int m_outputType = 0;
};

} // namespace datasets
