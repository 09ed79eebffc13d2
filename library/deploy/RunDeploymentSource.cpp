/*
 * Turns the current model of a run into the data from which a deployment workbook is written.
 * Prepare copies what it needs from the run; ReadRecords then loads the records from the working
 * file, derives the training constants, moves both sets into the data and lets the engine fill in
 * the model's outputs. ReadRecords depends on the model, path and column count left by Prepare, so
 * the order is fixed. CollectDeploymentData runs the two in a row. EngineStatistics goes its own
 * way through the same ModelRunner and tests a whole set at once.
 */
#include "library/deploy/RunDeploymentSource.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentHelper.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StringHelpers.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/model/ScoringHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/RunFileProblem.h"
#include "interfaces/MrvnError.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

namespace deploy {

// What the engine needs of a model, copied from it on the window's thread.
struct ModelParts {
    std::vector<int> chromosome;
    std::vector<double> constants;
    engine::ModelStructure structure;

    // Everything is copied out of the model here, so the later test needs no IModel.
    explicit ModelParts(const IModel& model) : chromosome(model.Chromosome()), constants(model.Constants())
    {
        structure.Genes = static_cast<int>(model.Genes());
        structure.Head = static_cast<int>(model.HeadSize());
        structure.LinkingFunction = static_cast<int>(model.LinkingFunction());
        structure.ConstantsPerGene = static_cast<int>(model.ConstantsPerGene());
        // Only a threshold above kThresholdRecalculate is taken over; otherwise the structure
        // keeps its default. ModelRunner::Outputs replaces a NaN there with 0.5.
        if (model.RoundingThreshold() > IModel::kThresholdRecalculate)
            structure.RoundingThreshold = model.RoundingThreshold();
        structure.Slope = model.Slope();
        structure.Intercept = model.Intercept();
    }
};

namespace {

// Used when the run has no such parameter and also when the stored number is 0 or less.
constexpr int kDefaultForecasts = 10;
constexpr const char* kVbaLanguage = "VBA (Excel)";
constexpr const char* kAllGates = "All Gates";

// The current model evaluated by the engine on records given in memory.
class ModelRunner {
public:
    // Settings, functions and model are copied, so the caller may move the records out of the
    // problem afterwards, as ReadRecords does. The user functions become the runner's own.
    ModelRunner(const engine::Problem& problem, const ModelParts& model, std::unique_ptr<engine::IUserFunctions> user)
        : m_settings(problem.Settings), m_functions(problem.Functions), m_chromosome(model.chromosome),
          m_constants(model.constants), m_structure(model.structure), m_user(std::move(user))
    {
    }

    // Raw outputs on the records (NaN: undefined), and the statistics.
    bool Run(engine::Dataset records, std::vector<double>& outputs, std::vector<double>* statistics = nullptr)
    {
        // The threshold goes to the engine as it stands, because here the statistics matter.
        return Test(std::move(records), m_structure, outputs, statistics);
    }

    // The raw outputs only. A class model's threshold cuts the statistics,
    // not the outputs: a missing one is not worked out from these records.
    bool Outputs(engine::Dataset records, std::vector<double>& outputs)
    {
        // The 0.5 is set on a copy, so a later Run still sees the model's own threshold.
        engine::ModelStructure structure = m_structure;
        if (std::isnan(structure.RoundingThreshold))
            structure.RoundingThreshold = 0.5;
        return Test(std::move(records), structure, outputs, nullptr);
    }

private:
    bool Test(engine::Dataset records, const engine::ModelStructure& structure, std::vector<double>& outputs,
              std::vector<double>* statistics)
    {
        // The engine consumes the problem it is given, so each call builds a new one from the
        // stored parts. The records go in as the training set whichever set they came from.
        engine::Problem problem;
        problem.Settings = m_settings;
        problem.Functions = m_functions;
        // Read before the records are moved away on the next line.
        const std::size_t rows = records.Rows;
        problem.Training = std::move(records);
        // Every row starts as NaN, so a record the callback does not report stays undefined.
        outputs.assign(rows, std::numeric_limits<double>::quiet_NaN());
        std::vector<double> stats(runner::statid::kCount, 0.0);
        // Called by the engine with the index of a record. An index outside the block is ignored,
        // and a record with an error gives NaN in place of the model's value.
        const engine::TestRecordCallback onRecord = [&](long r, double&, double& model, long isError, long&) {
            if (r >= 0 && static_cast<std::size_t>(r) < rows)
                outputs[static_cast<std::size_t>(r)] = isError ? std::numeric_limits<double>::quiet_NaN() : model;
        };
        // The runner keeps the user functions and only lends the engine a pointer to them.
        const long result = engine::TestProblem(std::move(problem), onRecord, 1, 0, structure, stats, m_chromosome,
                                                m_constants, m_user.get());
        // Copied whatever the result was, so the caller must look at the return value before using
        // them.
        if (statistics)
            *statistics = stats;
        return result == 0;
    }

    engine::EvolutionSettings m_settings;
    std::vector<engine::FunctionSetEntry> m_functions;
    std::vector<int> m_chromosome;
    std::vector<double> m_constants;
    engine::ModelStructure m_structure;
    std::unique_ptr<engine::IUserFunctions> m_user;
};

// The set's records become the sheet's: taken over, not copied.
void TakeRecords(engine::Dataset& set, const char* sheetName, RecordSet& records)
{
    // The inputs move over as one block of columns, and the separate column list is emptied so
    // that only the block describes them.
    records.sheetName = sheetName;
    records.rows = set.Rows;
    records.inputs.clear();
    records.blockColumns = set.Variables;
    records.inputBlock = std::move(set.Inputs);
    records.target = std::move(set.Target);
    // Without this reset the set would still report its old row and variable counts over vectors
    // that were moved out.
    set = engine::Dataset{};
}

// A stop and a failure are kept apart because only a failure gives the user a message.
enum class Tested {
    Done,
    Stopped,
    Failed
};

// The model's outputs on the records, a block of rows at a time: the engine
// works on a copy of one block, never of the whole set, and a stop is
// answered between blocks.
std::size_t& BlockRows()
{
    // One value for the whole process; SetBlockRows writes through the returned reference.
    // TestInBlocks reads it once at its start, so one pass keeps one block size.
    static std::size_t rows = PreparedDeployment::kBlockRows;
    return rows;
}

// With 40000 records and blocks of 16384, the passes cover 16384, 16384 and 7232 records. No
// records at all means no pass and Done. After a stop or a failure, outputs holds only the blocks
// finished so far.
Tested TestInBlocks(ModelRunner& runner, const RecordSet& records, std::vector<double>& outputs,
                    const std::function<bool()>& stopped, const std::function<void(std::size_t)>& tested)
{
    const std::size_t blockRows = BlockRows();
    const std::size_t variables = records.InputCount();
    outputs.clear();
    outputs.reserve(records.rows);
    std::vector<double> part;
    for (std::size_t first = 0; first < records.rows; first += blockRows) {
        if (stopped())
            return Tested::Stopped;
        const std::size_t n = std::min(blockRows, records.rows - first);
        engine::Dataset block;
        block.Rows = n;
        block.Variables = variables;
        block.Inputs.resize(n * variables);
        // Inputs lie column after column, so column c of the block starts at c * n. With n = 3,
        // column 1 fills the places 3 to 5.
        for (std::size_t c = 0; c < variables; ++c)
            std::copy_n(records.Input(c).data() + first, n, block.Inputs.data() + c * n);
        block.Target.assign(records.target.begin() + static_cast<std::ptrdiff_t>(first),
                            records.target.begin() + static_cast<std::ptrdiff_t>(first + n));
        if (!runner.Outputs(std::move(block), part))
            return Tested::Failed;
        // Blocks are appended in record order, which keeps output i beside record i.
        outputs.insert(outputs.end(), part.begin(), part.end());
        if (tested)
            tested(n);
    }
    return Tested::Done;
}

std::string Std(const QString& s) { return s.toStdString(); }

} // namespace

// Falls back to the plain header name when labels are not wanted, there is no training set, or the
// set has no labels and the run is not a time series.
QString ModelFunctionName(IRun& run, bool useLabels)
{
    const QString base = QString::fromLatin1(kModelHeader);
    if (!useLabels)
        return base;
    auto training = run.GetDataset(1);
    if (!training)
        return base;
    if (!training->HasLabels() && run.ProblemCategory() != categories::kTimeSeries)
        return base;
    // The input columns come first, so the index equal to their count is the target's.
    return ModelFunctionNameOf(training->GetLabel(training->TerminalCount()));
}

QString ModelFunctionNameOf(const QString& targetLabel)
{
    // The name goes into the code module and every model formula: letters,
    // digits and underscores of ASCII only, whatever the label holds, and
    // no longer than any language takes.
    constexpr qsizetype kMaxName = 63;
    const QString base = QString::fromLatin1(kModelHeader);
    QString name = base;
    const QString label = foundation::StringHelpers::ToIdentifier(targetLabel);
    // A run of characters outside the plain set becomes a single underscore. If ToIdentifier
    // leaves "Größe" as it is, the name becomes "gepModelGr_e".
    for (const QChar c : label) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
        if (plain)
            name += c;
        else if (!name.endsWith(QLatin1Char('_')))
            name += QLatin1Char('_');
    }
    // Trailing underscores go, but the size test protects the base name. A label made only of
    // foreign letters therefore ends as the base alone.
    while (name.size() > base.size() && name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return name.left(kMaxName);
}

std::vector<double> EngineStatistics(IRun& run, int dataSet)
{
    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    if (!model)
        return {};
    engine::Problem problem = engine::LoadProblem(Std(run.Path()));
    // Made while the problem is still whole; the next line moves one of its sets out.
    std::unique_ptr<engine::IUserFunctions> user = engine::MakeScriptEvaluator(problem, Std(run.Path()));
    // Any number other than 2 selects the training set.
    engine::Dataset set = dataSet == 2 ? std::move(problem.Testing) : std::move(problem.Training);
    ModelRunner runner(problem, ModelParts(*model), std::move(user));
    std::vector<double> outputs, stats;
    if (!runner.Run(std::move(set), outputs, &stats))
        return {};
    return stats;
}

void PreparedDeployment::SetBlockRows(std::size_t rows) { BlockRows() = rows > 0 ? rows : kBlockRows; }

// The constructor and destructor are defined here because the unique_ptr to ModelParts needs the
// complete type, which the header only declares.
PreparedDeployment::PreparedDeployment() = default;
PreparedDeployment::~PreparedDeployment() = default;

// Returns before touching the data when there is no model or training set. Otherwise it fills the
// data afresh and keeps the model, path, column count and record count for ReadRecords.
bool PreparedDeployment::Prepare(IRun& run, const DeployOptions& options, QString& error)
{
    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    auto training = run.GetDataset(1);
    if (!model || !training) {
        error = QStringLiteral("The run has no model to deploy.");
        return false;
    }
    DeploymentData& d = data;
    // Starting from an empty object keeps results of an earlier Prepare from showing through.
    d = DeploymentData{};
    d.category = run.ProblemCategory();
    d.outputType = d.IsClassLike() ? options.outputType : outputtype::kRaw;
    // The forecasts of a time series are formulas that call the model.
    d.embed = options.embed || d.category == categories::kTimeSeries;
    // A time series deploys its training windows only, whatever sets the user chose.
    d.dataSets = d.category == categories::kTimeSeries ? datasets::kTraining : options.dataSets;
    d.functionName = d.embed ? Std(ModelFunctionName(run, options.useLabels)) : std::string(kModelHeader);
    d.modelIndex = model->Index();
    // The data names the original file when there is one, while m_path below stays with the
    // working file, which is the one ReadRecords loads.
    d.runPath = Std(run.OriginalPath().isEmpty() ? run.Path() : run.OriginalPath());
    d.threshold = model->RoundingThreshold();
    d.trainAverage = model->TrainAverage();
    // A deviation of 0 is stored as 1.0, so a division by it stays defined.
    d.trainStdev = model->TrainStdev() != 0.0 ? model->TrainStdev() : 1.0;
    d.slope = model->Slope();
    d.intercept = model->Intercept();
    m_model = std::make_unique<ModelParts>(*model);
    m_path = Std(run.Path());
    m_columns = training->Columns();
    m_records = std::max(0, training->Rows());
    if (const auto testing = run.GetDataset(2))
        m_records += std::max(0, testing->Rows());
    // One header for each column, the target included. A column without a label is named by its
    // position, so the third becomes "d2".
    for (int c = 0; c < m_columns; ++c) {
        QString label = training->GetLabel(c);
        if (label.isEmpty())
            label = QStringLiteral("d%1").arg(c);
        d.headers.push_back(Std(foundation::StringHelpers::ToIdentifier(label)));
    }
    d.majorityClass = training->GetTargetMajorityClass();
    if (d.category == categories::kTimeSeries) {
        d.tsTesting = foundation::TimeSeriesHelpers::IsTimeSeriesTesting(&run);
        if (d.tsTesting) {
            // With held-back values a missing parameter means 0 forecasts and a negative one is
            // raised to 0 below; without them, 0 or less falls back to kDefaultForecasts.
            d.forecasts = foundation::RunHelper::GetParam(runfile::keys::kTsTestSamples, &run, 0).toInt();
        } else {
            d.forecasts =
                foundation::RunHelper::GetParam(runfile::keys::kTspTrainPredictions, &run, kDefaultForecasts).toInt();
            if (d.forecasts <= 0)
                d.forecasts = kDefaultForecasts;
        }
        d.forecasts = std::max(0, d.forecasts);
        // The values held back for testing are not records of a data set:
        // the run keeps them as the series that follows its training
        // windows, where the Predictions panel reads them too.
        if (d.tsTesting) {
            // The held-back values stay empty unless the training set also offers the series
            // interface and has at least one window.
            if (auto* series = dynamic_cast<IDataSetSeries*>(training.get()); series && series->WindowCount() > 0)
                series->GetSeries(0, d.heldBack, 0, series->WindowCount());
        }
    }
    if (d.embed) {
        codegen::CodeGenerator generator;
        // The generator's argument must be a shared pointer, but the run belongs to the caller,
        // hence the deleter that does nothing. The pointer must not outlive this call's run.
        std::shared_ptr<IRun> shared(&run, [](IRun*) {});
        QVariantList arguments{ObjectToVariant<IRun>(shared), ::model::ScoringHelpers::GrammarsFolder()};
        QString code;
        if (generator.Init(arguments)) {
            long handle = 0;
            generator.Attach(handle);
            // Labels are used in the code only if the user wants them and the training set has
            // them.
            const bool labels = options.useLabels && training->HasLabels();
            const QString grammar =
                d.category == categories::kLogicSynthesis ? QString::fromLatin1(kAllGates) : QString();
            code = generator.GenerateCode(QString::fromLatin1(kVbaLanguage), labels, run, 0, d.outputType, grammar);
        }
        d.code =
            DeploymentHelper::PrepareModelCode(Std(code), d.functionName, d.category == categories::kLogicSynthesis);
    }
    return true;
}

// Loads both sets, checks them against what Prepare saw, then tests the model on them. When it
// returns false, an untouched error means a stop.
bool PreparedDeployment::ReadRecords(QString& error, const std::function<bool()>& keepGoing,
                                     const std::function<void(double)>& progress)
{
    // An empty keepGoing means that nothing stops the reading.
    const auto stopped = [&] { return keepGoing && !keepGoing(); };
    DeploymentData& d = data;
    if (!m_model) {
        error = QStringLiteral("The run has no model to deploy.");
        return false;
    }
    // Each record counts three times: its memory taken, its reading and its
    // test. The reading tells from the threads that read the file's parts
    // (every few thousand records each): the share told never goes back.
    std::mutex telling;
    std::int64_t units = 0;
    // For 1000 records the whole is 3000 units, so 2000 units give a share of about 0.67. The
    // minimum of 1 record avoids a division by zero.
    const double allUnits = 3.0 * static_cast<double>(std::max<std::int64_t>(1, m_records));
    // The lock is held while progress is called, so the calls come one at a time and in rising
    // order. The cap at 1.0 covers a file with more records than Prepare counted.
    const auto advance = [&](std::int64_t more) {
        const std::lock_guard<std::mutex> guard(telling);
        units += more;
        if (progress)
            progress(std::min(1.0, static_cast<double>(units) / allUnits));
    };
    std::function<void(std::int64_t)> told;
    if (progress) {
        told = advance;
        progress(0.0);
    }
    engine::Problem problem;
    try {
        problem = engine::LoadProblem(m_path, true, keepGoing, told, told);
    } catch (const MrvnError& e) {
        // A stop during loading arrives as an exception with this number and must not leave a
        // message.
        if (e.Number() == runfile::kReadStopped)
            return false;
        error = QStringLiteral("The run's data could not be read: %1").arg(QString::fromStdString(e.what()));
        return false;
    } catch (const std::exception& e) {
        error = QStringLiteral("The run's data could not be read: %1").arg(QString::fromStdString(e.what()));
        return false;
    }
    if (stopped())
        return false;
    // Variables counts the inputs without the target: 5 inputs need 6 columns. A mismatch would
    // put the headers on the wrong columns.
    if (problem.Training.Variables + 1 != static_cast<std::size_t>(m_columns)) {
        error = QStringLiteral("The run's data sets do not match its working file.");
        return false;
    }
    const bool wantTesting = d.dataSets != datasets::kTraining;
    if (wantTesting && problem.Testing.Rows == 0) {
        error = QStringLiteral("The run has no validation records to deploy.");
        return false;
    }
    // Training constants from the training records.
    double sum = 0.0, ones = 0.0;
    // Targets of 1, 0, 1, 1 give an average and a prior probability of 0.75 each. Only targets of
    // exactly 1 count toward the prior.
    for (double t : problem.Training.Target) {
        sum += t;
        if (t == 1.0)
            ones += 1.0;
    }
    const double rows = static_cast<double>(std::max<std::size_t>(1, problem.Training.Rows));
    d.targetAverage = sum / rows;
    d.priorProbability = ones / rows;

    if (stopped())
        return false;
    // The records are held once, by the data sheets; the model's outputs on
    // every deployed record come from the engine block by block.
    std::unique_ptr<engine::IUserFunctions> user = engine::MakeScriptEvaluator(problem, m_path);
    // Shared because the evaluate function below keeps using the runner after this method has
    // returned.
    auto runner = std::make_shared<ModelRunner>(problem, *m_model, std::move(user));
    // Must be read before TakeRecords, which resets the set and its variable count.
    const std::size_t variables = problem.Training.Variables;
    TakeRecords(problem.Training, kTrainingSheet, d.training);
    TakeRecords(problem.Testing, kTestingSheet, d.testing);
    std::function<void(std::size_t)> tested;
    // Tested records are the third unit of each record, after memory and reading.
    if (progress)
        tested = [&](std::size_t rows) { advance(static_cast<std::int64_t>(rows)); };
    switch (TestInBlocks(*runner, d.training, d.training.outputs, stopped, tested)) {
    case Tested::Done: break;
    case Tested::Stopped: return false;
    case Tested::Failed:
        error = QStringLiteral("The model could not be tested on the training records.");
        return false;
    }
    // The validation set is tested even if only the training set was chosen; an empty set passes
    // at once.
    switch (TestInBlocks(*runner, d.testing, d.testing.outputs, stopped, tested)) {
    case Tested::Done: break;
    case Tested::Stopped: return false;
    case Tested::Failed:
        error = QStringLiteral("The model could not be tested on the validation records.");
        return false;
    }
    // Works out the model for one row of inputs, given in the order of the input columns. A row of
    // the wrong length gives NaN instead of reaching the engine.
    d.evaluate = [runner, variables](const std::vector<double>& inputs) {
        if (inputs.size() != variables)
            return std::numeric_limits<double>::quiet_NaN();
        engine::Dataset one;
        one.Rows = 1;
        one.Variables = variables;
        one.Inputs = inputs;
        // The engine takes a target with each record, but the output handed back is the model's
        // value.
        one.Target = {0.0};
        std::vector<double> out;
        runner->Outputs(std::move(one), out);
        return out.empty() ? std::numeric_limits<double>::quiet_NaN() : out.front();
    };
    return true;
}

bool CollectDeploymentData(IRun& run, const DeployOptions& options, DeploymentData& d, QString& error)
{
    PreparedDeployment prepared;
    if (!prepared.Prepare(run, options, error) || !prepared.ReadRecords(error))
        return false;
    // The caller's data changes only after both steps succeeded.
    d = std::move(prepared.data);
    return true;
}

} // namespace deploy
