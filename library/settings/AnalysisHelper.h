#pragma once

#include <QString>

class IRun;

namespace settings {

// The run's analyses that depend on its models.
class AnalysisHelper final {
public:
    AnalysisHelper() = delete;

    // The class that keeps a run's logistic-regression analysis.
    static constexpr const char* LogisticRegressionClass = "MRVN5LGAnViews.LogisticRegression";

    // Removes the logistic-regression analysis of a logistic-regression run
    // (category 4) when the analysis class is installed; a run of any other
    // category keeps everything. The run is not read again, so its unsaved
    // edits stay. True when an analysis class was asked to remove it.
    static bool RemoveLogisticRegressionAnalysis(IRun* run);

    // Whether the run's data allow its conversion to a classification run:
    // a binary response in the training set and, when the run has one, in
    // the validation set. False sets `message` to the reason.
    static bool CanConvertToClassification(IRun* run, QString& message);
};

} // namespace settings
