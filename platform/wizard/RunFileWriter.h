#pragma once
#include "platform/core/runfile/TimeSeriesWindow.h"
#include "platform/wizard/DataImporter.h"

#include <QString>
#include <functional>
#include <optional>

namespace wizard {

// Everything a new run file is made from.
struct NewRunData {
    ProblemCategory Category = ProblemCategory::kFunctionFinding;
    ImportedData Training;
    std::optional<ImportedData> Validation;
    QString TrainingSource; // the files the data came from, kept as run parameters
    QString ValidationSource;
    // Time series: the window of past values (embedding dimension, delay
    // time) and the values held back for testing predictions. Unset (0, -1)
    // or too wide for the series: the default window, narrowed for short
    // series.
    int Embedding = 0;
    int Delay = 1;
    int Predictions = -1;
};

// Writes a run file from a default run and imported data. The file is built
// beside the target under a temporary name and moved into place only when it
// is complete, so a failure leaves no file and never damages an existing one.
// Raises MrvnError when anything fails.
class RunFileWriter final {
public:
    // The window a new time-series run of n values gets when the user sets
    // none: embedding dimension 10, narrowed for short series, and nothing
    // held back (a new run is in prediction mode); delay time as given while
    // it leaves records.
    static runfile::TimeSeriesWindow DefaultWindow(int values, int delay = 1);

    // The error number of a writing stopped through its progress.
    static constexpr long Cancelled = 5202;

    // progress is told now and then the share of the records written (0 to
    // 1); answering false stops the writing, which raises MrvnError
    // Cancelled and leaves no file. Called on the writing thread.
    static void Create(const QString& templatePath, const QString& targetPath, const NewRunData& data,
                       const std::function<bool(double)>& progress = {});

    // Replaces the training set (1) or the validation set (2) of an existing
    // run file in place; used by the change-data-set wizard on a run's
    // working file. The new data must have the variables of the run.
    // progress as Create's: a false stops the writing, which raises
    // Cancelled and leaves the file as it was.
    static void ReplaceDataSet(const QString& runPath, int whatDataSet, const ImportedData& data, const QString& source,
                               const std::function<bool(double)>& progress = {});

    // Replaces every record of a run file (the data as first brought into the
    // run): data sets, original data and their descriptions. Settings, models
    // and the function set stay. progress as ReplaceDataSet's.
    static void ReplaceAllData(const QString& runPath, const NewRunData& data,
                               const std::function<bool(double)>& progress = {});

    static int ReadProblemCategory(const QString& runPath);
    // An integer run parameter by its "section#name" key (runfile::keys);
    // fallback when absent.
    static int ReadIntParameter(const QString& runPath, const char* key, int fallback);
    // The training set of a run file as a table with the run's labels.
    static RawTable ReadTrainingTable(const QString& runPath);

    // The variables of a run file (labels, category codes, replacements of
    // missing values, no records), to import further data like them.
    static ImportedData ReadVariables(const QString& runPath);
};

} // namespace wizard
