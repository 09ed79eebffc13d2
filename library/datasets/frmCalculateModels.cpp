/*
 * Runs the models of a run through a testing engine and turns their outputs into a DVDataset with
 * one column per model and the response last. Run takes either the current model or all of them;
 * on both paths TestModel fetches the outputs, FillModelColumn converts them, BuildResult packs
 * them and the statistics follow. The figures and variable importances wait in a Batch until
 * Commit stores them, so a stop heard before that leaves them out of the models. StopHeard records
 * such a stop in m_cancelled, which the calculating methods test after each long step.
 */
#include "frmCalculateModels.h"
#include "interfaces/ProblemCategory.h"

#include "DVDataset.h"
#include "ModelTestingEngine.h"
#include "ViewErrors.h"
#include "frmCalculateDVs.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/RecordProgressRelay.h"
#include "platform/core/Model.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/core/runfile/ModelStructure.h"
#include "platform/core/runfile/RunFileReader.h"

#include <cmath>
#include <optional>

namespace datasets {

namespace {

// Exp as the original numeric routines see it: a result beyond the range of
// a double is an overflow error, not infinity.
bool Exp(double x, double& result)
{
    // An exponent of 710 gives infinity and so false, as does NaN; one of -800 underflows to 0,
    // which is finite and accepted.
    result = std::exp(x);
    return std::isfinite(result);
}

// Works on its own copy of the text: a path C:\runs becomes C:\\runs and the caller's string is
// unchanged.
QString EscapeBackslashes(QString text) { return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")); }

long RowsOf(IRun& run, int code)
{
    // -1 tells a missing data set from an empty one; the calculating methods test no model on a
    // negative count.
    const auto set = run.GetDataset(code);
    return set ? set->Rows() : -1;
}

} // namespace

// What a calculation gathers while it can still be stopped. The same Read is handed to the engine
// for each model, and the rest is only acted on in Commit.
struct frmCalculateModels::Batch {
    // A model tested and its figures.
    struct Tested {
        // Not owned: the calculating method holds the shared pointer for as long as the batch
        // lives.
        IModel* Model = nullptr;
        long DataSetCode = 0;
        // A copy, because m_statistics is cleared and filled again for the next model.
        std::array<double, kStatisticsCount> Statistics{};
    };
    IModelTestingEngine::HeldRead Read;
    std::vector<Tested> Models;
    // Keyed by model id; a model whose importance calculation did not answer 0 has no entry.
    IModelTestingEngine::Importances Importances;
};

frmCalculateModels::frmCalculateModels(QWidget* owner)
    : CalculationProgressForm(QStringLiteral(" Calculating Derived Variables..."), owner)
{
    setObjectName(QStringLiteral("frmCalculateModels"));
}

void frmCalculateModels::Init(IRun* run, std::shared_ptr<IDataSet> sourceData, long dataChoice, long outputType,
                              bool currentModelOnly)
{
    m_run = run;
    m_source = std::move(sourceData);
    m_dataChoice = dataChoice;
    m_outputType = outputType;
    m_currentModelOnly = currentModelOnly;
    const long rows = m_source ? m_source->Rows() : 0;
    SetBarRange(1, rows > 1 ? rows : 2);
    SetBarValue(1);
}

std::shared_ptr<IDataSet> frmCalculateModels::Dataset() const { return m_result; }

double frmCalculateModels::GetModelStatistic(int index) const
{
    // Valid indexes run from 0 to kStatisticsCount - 1. The figures are those of the model tested
    // last, since each test overwrites them.
    if (index < 0 || index >= kStatisticsCount)
        ViewErrors::OutOfRange("frmCalculateModels", "GetModelStatistic", "statistic " + std::to_string(index));
    return m_statistics[static_cast<std::size_t>(index)];
}

long frmCalculateModels::CalculationStatus(long modelId) const
{
    // 1 means the model's column was filled, 0 that the test or the conversion failed, and -1 that
    // no calculation has reached this model.
    const auto found = m_calculationStatus.find(modelId);
    return found == m_calculationStatus.end() ? -1 : found->second;
}

void frmCalculateModels::Run()
{
    // One closure serves both ways of running, so the choice between one model and all of them is
    // made the same way on either thread.
    const auto calculate = [this] {
        if (m_currentModelOnly)
            CalculateCurrentModel();
        else
            CalculateAllModels();
    };
    if (isVisible()) {
        RunOffWindow(calculate);
        hide();
        return;
    }
    LetEventsRun();
    calculate();
}

bool frmCalculateModels::StopHeard()
{
    // Turns a pending stop request into a cancelled calculation. Callers must return when it
    // answers true, without publishing a result or calling Commit.
    if (!StopRequested())
        return false;
    SetCompleted(false);
    m_cancelled = true;
    HideForm();
    return true;
}

bool frmCalculateModels::Continue(long pRecord, const QString& pMessage)
{
    if (StopHeard())
        return false;
    ShowStatus(pMessage);
    // Record numbers outside the bar's range leave the bar where it is; the status text is shown
    // all the same.
    if (pRecord >= BarMinimum() && pRecord <= BarMaximum())
        SetBarValue(pRecord);
    LetEventsRun();
    return true;
}

frmCalculateModels::EngineChoice frmCalculateModels::ChooseEngineData() const
{
    // Pairs the engine's data set code with the number of records to expect. A choice other than
    // 0, 1 or 2 gives code 0, and the callers then skip the test.
    switch (m_dataChoice) {
    case 0: return {1, RowsOf(*m_run, IRun::kTraining)};
    case 1: return {2, RowsOf(*m_run, IRun::kValidation)};
    case 2: {
        const long training = RowsOf(*m_run, IRun::kTraining);
        const long validation = RowsOf(*m_run, IRun::kValidation);
        // The sum is only taken when both sets exist: 800 and 200 records give 1000, while a
        // missing set's -1 added to 200 would pass for a real count of 199.
        return {100, training < 0 || validation < 0 ? -1 : training + validation};
    }
    default: return {0, 0};
    }
}

// An engine set on the form takes precedence over the shared default one.
IModelTestingEngine& frmCalculateModels::Engine() const { return m_engine ? *m_engine : ModelTestingEngine::Default(); }

std::string frmCalculateModels::WorkingPath() const { return m_run->Path().toLocal8Bit().toStdString(); }

// Tests one model and adds its figures, and its importances if they could be computed, to the
// batch. False means either a stop, which m_cancelled shows, or an engine answer other than 0,
// after which the caller carries on with the other models.
bool frmCalculateModels::TestModel(IModel& model, const EngineChoice& choice, std::vector<double>& outputs,
                                   bool& calcErrors, Batch& batch)
{
    // The flag belongs to this model's test alone.
    calcErrors = false;
    // The caller reuses this vector from model to model, so a failed test must not leave the
    // previous model's outputs in it.
    outputs.clear();
    const std::vector<int> chromosome = model.Chromosome();
    const long kind = m_run->EngineKind();
    std::vector<double> constants;
    // Only engine kinds 2 and 3 are given the model's constants; for the others the vector passed
    // on is empty.
    if (kind == 2 || kind == 3)
        constants = model.Constants();

    foundation::RecordProgressRelay relay;
    relay.BeginRecordProgress(static_cast<std::int32_t>(choice.Records), this);
    // Cleared before the engine fills it, so no figure of an earlier model can show through.
    m_statistics.fill(0.0);

    IModelTestingEngine& engine = Engine();
    const std::string workingPath = WorkingPath();
    const std::string runFilePath = EscapeBackslashes(m_run->OriginalPath()).toLocal8Bit().toStdString();
    // The records go to the relay only once the model was computed on all of
    // them: the engine asks this while it reads and computes them, so that a
    // stop is heard within a block of records.
    const IModelTestingEngine::ContinueCallback goOn = [this] { return !StopRequested(); };
    const long answer = engine.TestingMainFF(
        kind,
        [&relay](std::int32_t record, std::int32_t a, double result, std::int32_t b, std::int32_t* goOn) {
            relay.OnRecordProgress(record, a, result, b, goOn);
        },
        choice.Code, choice.Records, model.ModelId(), workingPath, runFilePath, m_statistics, chromosome, constants,
        goOn, batch.Read);

    // The callback goOn only asks whether a stop was requested and changes nothing on the form, so
    // StopHeard is needed here to record the stop and hide the form.
    if (m_cancelled || StopHeard() || answer != 0)
        return false;
    relay.GetRecordResults(outputs);
    batch.Models.push_back({&model, choice.Code, m_statistics});
    // The flag leads the caller to name this model in the data set's error message; it does not
    // make the test fail.
    calcErrors = m_statistics[kCalculationErrors] > 0;

    // The training R-square the model will hold once its figures are stored.
    const double trainingRSquare = choice.Code == 1 ? m_statistics[2] : model.TrainingRSquare();
    std::vector<runfile::VariableImportance> importances;
    const long importance = engine.CalculateVariableImportance(kind, model.ModelId(), trainingRSquare, workingPath,
                                                               runFilePath, goOn, batch.Read, importances);
    // The model is already in the batch at this point, but the callers return on m_cancelled
    // before they reach Commit, so its figures are not stored.
    if (StopHeard())
        return false;
    // A failed importance calculation does not fail the test: the model's figures are still
    // stored, and only the writing and reloading of its importances are left out.
    if (importance == 0)
        batch.Importances[model.ModelId()] = std::move(importances);
    return true;
}

// Makes the gathered work permanent in a fixed order: importances to the working file, figures
// into the models, then a reload of the models whose importances were written. With an empty batch
// it changes nothing.
void frmCalculateModels::Commit(Batch& batch)
{
    // Past the last chance to stop: the work is kept whole.
    batch.Read.reset();
    // The held read was given up just above, before the engine is asked to write to the working
    // file.
    const std::string workingPath = WorkingPath();
    const bool written =
        !batch.Importances.empty() && Engine().WriteVariableImportances(workingPath, batch.Importances) == 0;
    // The run's models are shown by the window's thread: they change there.
    OnWindow([&] {
        for (const Batch::Tested& tested : batch.Models)
            StoreModelStats(tested.DataSetCode, *tested.Model, tested.Statistics, m_run->ProblemCategory());
    });
    // Without newly written importances there is nothing to fetch from the file, so the models
    // keep just the figures stored above.
    if (!written)
        return;
    for (const Batch::Tested& tested : batch.Models)
        if (batch.Importances.count(tested.Model->ModelId()) != 0)
            ReloadModel(tested.Model->ModelId(), workingPath);
}

void frmCalculateModels::ReloadModel(long modelId, const std::string& workingPath)
{
    // The model as the engine left it in the working file is read here, on
    // a connection of its own (off the window's thread when the form runs
    // the work there), and only put in place on the window's thread; a
    // model of another kind, or one whose structure is damaged, is reloaded
    // by the run itself, which says what is wrong. The engine does not
    // change a model's stored outputs on the training records: the model
    // keeps what it holds of them, and a million of them are not read.
    std::optional<runfile::StoredModel> stored;
    // When the work runs on the window's own thread nothing is read here; stored stays empty and
    // the run reloads the model itself below.
    if (OnWorker()) {
        try {
            stored = runfile::RunFileReader(workingPath).ReadModel(modelId, false);
        } catch (const std::exception&) {
            // A failed read is not reported from here: the empty value sends the model to the
            // run's own reload.
            stored.reset();
        }
    }
    OnWindow([&] {
        IModelHistory* history = m_run->Models();
        auto* model = history ? dynamic_cast<core::Model*>(history->ItemById(modelId).get()) : nullptr;
        if (!stored || !model || !runfile::CheckModelStructure(*stored).empty()) {
            m_run->ReloadModel(modelId);
            return;
        }
        // The outputs must be moved out of the old data before the assignment below replaces it,
        // or they would be lost.
        stored->Results = std::move(model->Data().Results);
        // The selection is taken from the model in memory and put back, so that replacing the data
        // does not change what is selected.
        const bool selected = model->Selected();
        model->Data() = std::move(*stored);
        model->SetSelected(selected);
    });
}

void frmCalculateModels::StoreModelStats(long dataSetCode, IModel& model, const std::array<double, kStatisticsCount>& s,
                                         long problemCategory)
{
    // The engine hands over counts as doubles; rounding instead of cutting keeps a 2.9999999 as 3.
    const auto count = [&](int i) { return static_cast<long>(std::llround(s[static_cast<std::size_t>(i)])); };
    // Only codes 1 and 2 have fields in the model. Figures from a test on both sets together, code
    // 100, match neither branch and are not stored.
    if (dataSetCode == 1) {
        model.SetTrainingFitness(s[1]);
        model.SetTrainingAccuracy(s[5]);
        model.SetTrainingRSquare(s[2]);
        model.SetTrainingMaxFitness(s[3]);
        model.SetTrainingCorrelationCoefficient(s[22]);
        model.SetConfusionMatrix(1, count(11), count(14), count(13), count(12));
        // A classification model keeps the average and deviation it already has; FillModelColumn
        // derives its probability line from that deviation.
        if (problemCategory != categories::kClassification) {
            model.SetTrainAverage(s[26]);
            model.SetTrainStdev(s[27]);
        }
        model.SetTrainMin(s[28]);
        model.SetTrainMax(s[29]);
    } else if (dataSetCode == 2) {
        model.SetTestingFitness(s[1]);
        model.SetTestingAccuracy(s[5]);
        model.SetTestingRSquare(s[2]);
        model.SetTestingMaxFitness(s[3]);
        model.SetTestingCorrelationCoefficient(s[22]);
        model.SetConfusionMatrix(2, count(11), count(14), count(13), count(12));
    }
}

// Converts outputs into cells: output type 1 gives a classifier's probability, type 2 its class,
// and otherwise the output itself is kept. It runs before Commit, so deviation, slope and
// intercept are those the model held before this test. On false the rows already converted keep
// their values and the rest stay as they were, 0 from the callers.
bool frmCalculateModels::FillModelColumn(std::vector<double>& column, const std::vector<double>& outputs,
                                         const IModel& model, long problemCategory, long outputType)
{
    const bool classifier =
        problemCategory == categories::kClassification || problemCategory == categories::kLogisticRegression;
    const double sd = model.TrainStdev();
    const double thr = model.RoundingThreshold();
    const double slope = model.Slope();
    const double intercept = model.Intercept();
    // A logistic model's class is its line's (runfile::ClassRule).
    const runfile::ClassRule rule = problemCategory == categories::kLogisticRegression
                                        ? runfile::LogisticRule(slope, intercept, thr)
                                        : runfile::ThresholdRule(thr);
    for (std::size_t r = 0; r < column.size(); ++r) {
        // The column has one cell per source row. Too few outputs is a failure, while outputs
        // beyond the last row are ignored.
        if (r >= outputs.size())
            return false;
        const double output = outputs[r];
        double value = output;
        if (classifier && outputType == 1) {
            double e = 0.0;
            if (problemCategory == categories::kClassification) {
                // The probability line is built from the deviation, so a deviation of 0 fails the
                // column.
                if (sd == 0.0)
                    return false;
                const runfile::ProbabilityLine line = runfile::ClassificationLine(sd, thr);
                // An overflow fails the whole column rather than giving a probability of 0: a line
                // value of -800 would need exp(800).
                if (!Exp(-(line.Slope * output + line.Intercept), e))
                    return false;
            } else if (!Exp(-(slope * output + intercept), e)) {
                return false;
            }
            // The logistic curve: with slope 2 and intercept -1, an output of 0.5 gives e = exp(0)
            // = 1 and a probability of 0.5, and an output of 1.5 gives e = 0.135 and about 0.88.
            value = 1.0 / (1.0 + e);
        } else if (classifier && outputType == 2 && rule.Direction == runfile::ClassRule::Way::Rising) {
            // In the rising case the output is compared with the threshold under a tolerance: at a
            // threshold of 0.5, an output of 0.7 gives 1 and one of 0.3 gives 0.
            value =
                foundation::MathHelper::IsLessTol(output, thr, foundation::MathHelper::MachineTolerance) ? 0.0 : 1.0;
        } else if (classifier && outputType == 2) {
            // Where the rule is not a rising one, the plain threshold test does not apply and the
            // rule itself decides the class.
            value = rule.Positive(output) ? 1.0 : 0.0;
        }
        // Values that are infinite or not a number are shown as 0.
        column[r] = std::isfinite(value) ? value : 0.0;
    }
    return true;
}

std::shared_ptr<DVDataset> frmCalculateModels::BuildResult(std::vector<std::vector<double>>& values,
                                                           const QStringList& labels, const QStringList& longLabels,
                                                           const std::vector<long>& columnIndexes)
{
    IDataSet& source = *m_source;
    const int rows = source.Rows();
    const int t = source.TerminalCount();
    // The last entry of values is reserved for the response, so the number of models is one less
    // than its size.
    const int m = static_cast<int>(values.size()) - 1;
    std::vector<long> recordIds(static_cast<std::size_t>(rows), 0);
    auto& response = values[static_cast<std::size_t>(m)];
    // CalculateAllModels leaves this column empty until now, so it needs its length before the
    // loop writes to it.
    response.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        // The response is the source column right after the terminals, at index t.
        response[static_cast<std::size_t>(r)] = source.GetItem(t, r);
        recordIds[static_cast<std::size_t>(r)] = source.GetRowOriginalIndex(r);
    }
    SetCaption(QStringLiteral("Calculating Statistics..."));
    auto result = std::make_shared<DVDataset>();
    result->Init(m_source, recordIds, values, labels, longLabels, columnIndexes, rows, m + 1);
    // Returned without statistics, which the callers start once they have put the result in
    // m_result.
    return result;
}

void frmCalculateModels::CalculateAllModels()
{
    if (!m_run || !m_source)
        return;
    IModelHistory* history = m_run->Models();
    // A run without a history counts as having no models; the result then holds the response
    // alone.
    const long m = history ? history->Count() : 0;
    const int rows = m_source->Rows();
    const int t = m_source->TerminalCount();

    std::vector<std::shared_ptr<IModel>> models;
    // The history counts from 1, this vector from 0. Its shared pointers keep the models alive for
    // the raw pointers in the batch.
    for (long i = 1; i <= m; ++i)
        models.push_back(history->Item(i));

    // A column of a million records is taken as its model is done, not all
    // of them first: Cancel is heard between the models.
    std::vector<std::vector<double>> values(static_cast<std::size_t>(m + 1));
    QStringList labels(static_cast<int>(m + 1), QString());
    QStringList longLabels(static_cast<int>(m + 1), QString());
    // Model columns carry -1 as their source index; the response gets 0 below.
    std::vector<long> columnIndexes(static_cast<std::size_t>(m + 1), -1);
    for (long i = 0; i < m; ++i) {
        const QString index = QString::number(models[static_cast<std::size_t>(i)]->Index());
        labels[static_cast<int>(i)] = QStringLiteral("Model_") + index;
        longLabels[static_cast<int>(i)] = QStringLiteral("Model ") + index;
    }
    labels[static_cast<int>(m)] = m_source->GetLabel(t);
    longLabels[static_cast<int>(m)] = m_source->GetLongLabel(t);
    columnIndexes[static_cast<std::size_t>(m)] = 0;

    QString errorText;
    std::vector<double> outputs;
    Batch batch;
    for (long i = 0; i < m; ++i) {
        IModel& model = *models[static_cast<std::size_t>(i)];
        SetCaption(QStringLiteral("Testing Model ") + QString::number(model.Index()));
        SetBarRange(1, BarMaximum());
        SetBarValue(1);
        if (!model.IsLoaded())
            OnWindow([&] { history->LoadModel(models[static_cast<std::size_t>(i)]); });

        bool tested = false;
        bool calcErrors = false;
        const EngineChoice choice = ChooseEngineData();
        // With an unknown data choice or a missing data set the model is not tested: its column
        // stays 0 and its status becomes 0.
        if (choice.Code != 0 && choice.Records >= 0) {
            SetBarRange(1, choice.Records > 1 ? choice.Records : 2);
            tested = TestModel(model, choice, outputs, calcErrors, batch);
        }
        // StopHeard has already hidden the form and marked the work as not completed, so leaving
        // is enough; the batch is dropped with its figures.
        if (m_cancelled)
            return;
        if (calcErrors)
            errorText += QStringLiteral("Model ") + QString::number(model.Index()) + QStringLiteral(", ");
        values[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(rows), 0.0);
        // The conversion runs only after a successful test, as its outputs would otherwise be
        // empty. A failure gives status 0 and the loop goes on to the next model.
        m_calculationStatus[model.ModelId()] = tested
                                                       && FillModelColumn(values[static_cast<std::size_t>(i)], outputs,
                                                                          model, m_run->ProblemCategory(), m_outputType)
                                                   ? 1
                                                   : 0;
    }

    // The records are not needed past the tests.
    batch.Read.reset();
    auto result = BuildResult(values, labels, longLabels, columnIndexes);
    SetBarRange(BarMinimum(), BarMinimum() < m ? m : BarMinimum() + 1);
    m_result = result;
    result->CalculateStatistics(this);
    // The last chance to stop. The result was published before its statistics, so it has to be
    // withdrawn here; past this point Commit changes the run.
    if (m_cancelled || StopHeard()) {
        m_result.reset();
        return;
    }
    Commit(batch);

    // Each model with errors added "Model 3, " to the text; trimming the space and then the comma
    // leaves "Model 3, Model 7".
    errorText = errorText.trimmed();
    while (errorText.endsWith(QLatin1Char(',')))
        errorText.chop(1);
    if (!errorText.isEmpty()) {
        result->SetHasErrors(true);
        result->SetErrorMessage(
            QString(frmCalculateDVs::ReplacedValuesMessage()).replace(QStringLiteral("%s"), errorText));
    }
    SetCompleted(true);
    HideForm();
}

void frmCalculateModels::CalculateCurrentModel()
{
    if (!m_run || !m_source)
        return;
    IModelHistory* history = m_run->Models();
    const std::shared_ptr<IModel> current = history ? history->CurrentModel() : nullptr;
    // Without a current model there is nothing to test and no data set is built.
    if (!current)
        return;
    IModel& model = *current;
    const int rows = m_source->Rows();
    const int t = m_source->TerminalCount();
    const QString index = QString::number(model.Index());

    // Both columns are sized and zeroed at once: index 0 for the model, index 1 for the response.
    std::vector<std::vector<double>> values(2, std::vector<double>(static_cast<std::size_t>(rows), 0.0));
    const QStringList labels{QStringLiteral("Model_") + index, m_source->GetLabel(t)};
    const QStringList longLabels{QStringLiteral("Model ") + index, m_source->GetLongLabel(t)};
    const std::vector<long> columnIndexes{0, 1};

    SetCaption(QStringLiteral("Testing Model ") + index);
    SetBarRange(1, BarMaximum());
    SetBarValue(1);
    if (!model.IsLoaded())
        OnWindow([&] { history->LoadModel(current); });

    bool tested = false;
    bool calcErrors = false;
    std::vector<double> outputs;
    Batch batch;
    const EngineChoice choice = ChooseEngineData();
    if (choice.Code != 0 && choice.Records >= 0) {
        SetBarRange(BarMinimum(), choice.Records > BarMinimum() ? choice.Records : BarMinimum() + 1);
        tested = TestModel(model, choice, outputs, calcErrors, batch);
    }
    // Released before the check below, so the records are not held on either way out.
    batch.Read.reset();
    if (m_cancelled)
        return;
    m_calculationStatus[model.ModelId()] =
        tested && FillModelColumn(values[0], outputs, model, m_run->ProblemCategory(), m_outputType) ? 1 : 0;

    auto result = BuildResult(values, labels, longLabels, columnIndexes);
    if (calcErrors) {
        result->SetHasErrors(true);
        result->SetErrorMessage(QString(frmCalculateDVs::ReplacedValuesMessage())
                                    .replace(QStringLiteral("%s"), QStringLiteral("Model ") + index));
    }
    m_result = result;
    // An untested model still gives a data set, with zeros in its column and the real response,
    // but no statistics are computed for it.
    if (tested)
        result->CalculateStatistics(this);
    if (m_cancelled || StopHeard()) {
        m_result.reset();
        return;
    }
    // After a failed test the batch is empty and this stores nothing, yet the calculation still
    // counts as completed; CalculationStatus tells the difference.
    Commit(batch);
    SetCompleted(true);
    HideForm();
}

} // namespace datasets
