/*
 * Replaces the data inside an existing run file and tells the caller whether the run's models
 * still fit it. A table is first read from a text file or another run, then matched against the
 * variables the run file describes, imported into numeric columns and written back. A time series,
 * a single training or validation set and wholly new original data each take their own path.
 * Imports come before the write, so a table that does not fit raises MrvnError while the run file
 * is still untouched.
 */
#include "platform/wizard/DataSetChanger.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/wizard/DataImporter.h"
#include "platform/wizard/RunFileWriter.h"

namespace wizard {

namespace {

namespace keys = runfile::keys;

// Being noreturn lets ReadSource end in this call without returning a table.
[[noreturn]] void Fail(const QString& message)
{
    throw MrvnError(5501, "MRVN5RunWizard.ChangeSetWiz", message.toStdString());
}

// Finds the run's variables in the table: by label when every label is
// there, else by position when the widths agree.
ImportChoices MatchColumns(const RawTable& table, const ImportedData& variables, ProblemCategory category)
{
    // The variables must hold at least one column, since the last one found becomes the response;
    // Apply checks this beforehand.
    ImportChoices choices;
    choices.Category = category;
    std::vector<int> found;
    for (const ImportedColumn& column : variables.Columns) {
        const int at = static_cast<int>(table.Labels.indexOf(column.Label));
        if (at < 0)
            break;
        found.push_back(at);
    }
    // A shorter list means the search stopped at a label the file lacks. The partial matches are
    // then dropped and columns are taken by position, so the file's last column serves as the
    // response.
    if (found.size() != variables.Columns.size()) {
        if (table.Labels.size() != static_cast<qsizetype>(variables.Columns.size())) {
            QStringList labels;
            for (const ImportedColumn& column : variables.Columns)
                labels << column.Label;
            Fail(QStringLiteral("The file does not hold the variables of the run (%1).")
                     .arg(labels.join(QStringLiteral(", "))));
        }
        found.clear();
        for (int c = 0; c < table.Labels.size(); ++c)
            found.push_back(c);
    }
    // The run keeps its response last, wherever the file has it: for run variables a, b, y and a
    // file y, a, b, found is 1, 2, 0, giving response 0 and inputs 1, 2.
    choices.ResponseColumn = found.back();
    choices.Inputs.assign(found.begin(), found.end() - 1);
    return choices;
}

} // namespace

RawTable DataSetChanger::ReadSource(const QString& path, DataSource source, const std::function<bool(double)>& progress)
{
    switch (source) {
    case DataSource::TextFile: {
        ReadOptions options;
        options.Progress = progress;
        return DataFileReader::Read(path, options);
    }
    case DataSource::RunFile: return RunFileWriter::ReadTrainingTable(path);
    case DataSource::ExcelOrDatabase: break;
    }
    Fail(QStringLiteral("Workbooks and databases cannot be read here: save the table as a text file (CSV) and choose "
                        "\"Text File\"."));
}

bool DataSetChanger::IsCancel(long errorNumber)
{
    // Apply imports without a progress, so only reading and writing can be cancelled here.
    return errorNumber == DataFileReader::Cancelled || errorNumber == RunFileWriter::Cancelled;
}

// Returns true when the run's existing models no longer fit the new data.
bool DataSetChanger::Apply(const QString& runPath, int whatDataSet, const RawTable& table, const QString& sourcePath,
                           const std::function<bool(double)>& progress)
{
    const auto category = static_cast<ProblemCategory>(RunFileWriter::ReadProblemCategory(runPath));
    const ImportedData variables = RunFileWriter::ReadVariables(runPath);
    if (variables.Columns.empty())
        Fail(QStringLiteral("The run file does not describe its variables."));

    if (category == ProblemCategory::kTimeSeries) {
        // The run's data set is its series: the new series is windowed as the
        // run's settings say, when they still fit it.
        if (whatDataSet == 2)
            Fail(QStringLiteral("A time-series run has no separate validation set."));
        ImportChoices choices;
        choices.Category = category;
        choices.ResponseColumn = static_cast<int>(table.Labels.indexOf(variables.Response().Label));
        // A lone column is taken as the series whatever its label.
        if (choices.ResponseColumn < 0 && table.Labels.size() == 1)
            choices.ResponseColumn = 0;
        if (choices.ResponseColumn < 0)
            Fail(QStringLiteral("The file has no column \"%1\" for the series.").arg(variables.Response().Label));
        NewRunData run;
        run.Category = category;
        run.TrainingSource = sourcePath;
        run.Training = DataImporter::Import(table, choices);
        // Read before ReplaceAllData, which may store other settings; the return compares both
        // states, so an embedding going from 12 to 10 gives true.
        const int embedding = RunFileWriter::ReadIntParameter(runPath, keys::kTsEmbeddDim, 0);
        const int delay = RunFileWriter::ReadIntParameter(runPath, keys::kTsDelayTime, 1);
        run.Embedding = embedding;
        run.Delay = delay;
        run.Predictions = RunFileWriter::ReadIntParameter(runPath, keys::kTsTestSamples, -1);
        RunFileWriter::ReplaceAllData(runPath, run, progress);
        // Models read the window's inputs: another window makes them unfit.
        return RunFileWriter::ReadIntParameter(runPath, keys::kTsEmbeddDim, 0) != embedding
               || RunFileWriter::ReadIntParameter(runPath, keys::kTsDelayTime, 1) != delay;
    }

    if (whatDataSet == 1 || whatDataSet == 2) {
        const ImportChoices choices = MatchColumns(table, variables, category);
        // Passing the run's variables as reference keeps their codes and replacements, so the
        // models remain valid and the result is false.
        const ImportedData data = DataImporter::ImportLike(table, choices, variables);
        if (data.Rows < 1)
            Fail(QStringLiteral("The file holds no records."));
        RunFileWriter::ReplaceDataSet(runPath, whatDataSet, data, sourcePath, progress);
        return false;
    }
    if (whatDataSet != 100)
        Fail(QStringLiteral("Unknown data set %1.").arg(whatDataSet));

    // New original data: the response keeps its label when the file has it.
    ImportChoices choices;
    choices.Category = category;
    // A label not found gives -1, which the import takes as the last column; with Inputs empty,
    // all others become inputs.
    choices.ResponseColumn = static_cast<int>(table.Labels.indexOf(variables.Response().Label));
    NewRunData run;
    run.Category = category;
    run.TrainingSource = sourcePath;
    run.Training = DataImporter::Import(table, choices);
    RunFileWriter::ReplaceAllData(runPath, run, progress);
    // Order counts as well as number: a, b, y replaced by b, a, y differs at the first column and
    // returns true.
    bool same = run.Training.Columns.size() == variables.Columns.size();
    for (std::size_t c = 0; same && c < variables.Columns.size(); ++c)
        same = run.Training.Columns[c].Label == variables.Columns[c].Label;
    return !same;
}

} // namespace wizard
