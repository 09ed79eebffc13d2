// The thresholds dialog with the engine's test on the logistic regression
// sample with models of different programs: every model is tested on the
// training records loaded once, and gets the threshold (and the run the
// file) that a test of each model on its own through the engine's testing
// bridge gives; stopped at any question of the work, the models, the
// current model and the working file are as they were.
#include "ResultsFixture.h"

#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/results/LogisticAnalysis.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "tests/support/MissingSamples.h"

#include <QPushButton>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace resultstest;
using results::ThresholdsCalculator;
namespace keys = runfile::keys;

namespace {

// The first gene of each added model: op(d[A], d[B]); the others add 0.
struct Program {
    int Op, A, B;
};
const Program kPrograms[] = {
    {kSubtract, 1, 0}, {kMultiply, 0, 1}, {kSubtract, 3, 2}, {kMultiply, 4, 4}, {kSubtract, 6, 7},
};

// A model's figures the thresholds change.
struct Figures {
    double Threshold = 0, TrainingAccuracy = 0, TestingAccuracy = 0;
    bool operator==(const Figures&) const = default;
};

// Thresholds and accuracies of an earlier test on every model, the second
// model current and the run's own threshold set: what the work must replace
// or leave.
void GiveEarlierFigures(IRun& run)
{
    IModelHistory* models = run.Models();
    for (long k = 1; k <= models->Count(); ++k) {
        auto m = models->Item(k);
        m->SetRoundingThreshold(0.25 * double(k));
        m->SetTrainingAccuracy(0.5 + 0.01 * double(k));
        m->SetTestingAccuracy(0.4 + 0.01 * double(k));
    }
    models->GotoIndex(2);
    foundation::RunHelper::AddParamLong(QLatin1String(keys::kThreshold), 0, &run);
    foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold), 0.5, &run);
}

class EngineThresholds : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.Open("BreastCancerLogistic.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        IRun& run = *sample.Run;
        IModelHistory* models = run.Models();
        for (const Program& p : kPrograms) {
            auto model = models->NewModel(run);
            std::vector<int> chromosome;
            for (long g = 0; g < model->Genes(); ++g) {
                std::vector<int> gene(std::size_t(model->GeneSize()), codes::VariableCode(0));
                gene[0] = kSubtract; // d0 - d0
                if (g == 0) {
                    gene[0] = p.Op;
                    gene[1] = codes::VariableCode(p.A);
                    gene[2] = codes::VariableCode(p.B);
                }
                chromosome.insert(chromosome.end(), gene.begin(), gene.end());
            }
            ASSERT_TRUE(sampleruns::SetChromosome(*model, chromosome));
        }
        GiveEarlierFigures(run);
        ASSERT_TRUE(Save());
    }

    bool Save()
    {
        IRun* run = sample.Run.get();
        return foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(run), run->Path(),
                                                     foundation::InterfaceHelpers::SaveDocument);
    }

    std::vector<Figures> ModelFigures() const
    {
        std::vector<Figures> figures;
        for (const auto& m : sample.Run->Models()->Items())
            figures.push_back({m->RoundingThreshold(), m->TrainingAccuracy(), m->TestingAccuracy()});
        return figures;
    }

    // The models' rows of the working file.
    std::vector<std::pair<double, double>> FileModels() const
    {
        std::vector<std::pair<double, double>> figures; // threshold, training accuracy
        for (const auto& m : runfile::RunFileReader(sample.Run->Path().toStdString()).ReadModels(true))
            figures.emplace_back(m.RoundingThreshold, m.TrainAccuracy);
        return figures;
    }

    double Stored() const
    {
        return foundation::RunHelper::GetParam(QLatin1String(keys::kThreshold), sample.Run.get()).toDouble();
    }

    // Each model tested on its own through the testing bridge, the run read
    // from its working file for every one: Youden's threshold of its
    // outputs, or nothing when it has none. The current model is put back.
    std::vector<std::optional<double>> OneByOne()
    {
        IRun& run = *sample.Run;
        IModelHistory* models = run.Models();
        const long start = models->CurrentIndex();
        const auto training = run.GetDataset(IRun::kTraining);
        const double targetMax = training->GetMax(training->TerminalCount());
        std::vector<std::optional<double>> thresholds;
        for (long k = 1; k <= models->Count(); ++k) {
            models->GotoIndex(k);
            std::vector<double> targets, outputs;
            double threshold = 0;
            if (ThresholdsCalculator::EngineOutputsOn(run, IRun::kTraining, targets, outputs)
                && ThresholdsCalculator::YoudenThreshold(targets, outputs, targetMax, threshold))
                thresholds.push_back(threshold);
            else
                thresholds.push_back(std::nullopt);
        }
        models->GotoIndex(start);
        return thresholds;
    }

    // The dialog with the engine's test, to its end or its stop.
    void RunDialog(results::frmCalculateLRThresholds& dialog)
    {
        dialog.Init(sample.Run);
        dialog.Work();
    }

    FixedModelSample sample;
};

TEST_F(EngineThresholds, EveryModelGetsTheThresholdOfItsOwnTest)
{
    const std::vector<std::optional<double>> expected = OneByOne();
    const long n = sample.Run->Models()->Count();
    ASSERT_EQ(long(expected.size()), n);
    // The programs differ: so do their curves.
    std::set<double> distinct;
    for (const auto& t : expected) {
        ASSERT_TRUE(t.has_value());
        distinct.insert(*t);
    }
    EXPECT_GE(distinct.size(), 4u);

    results::frmCalculateLRThresholds dialog;
    RunDialog(dialog);
    EXPECT_FALSE(dialog.StopSel);
    EXPECT_FALSE(dialog.StoppedWithError);
    for (long k = 1; k <= n; ++k) {
        const auto model = sample.Run->Models()->Item(k);
        EXPECT_EQ(model->RoundingThreshold(), *expected[std::size_t(k - 1)]) << k;
        EXPECT_EQ(model->TrainingAccuracy(), 0.0) << k;
        EXPECT_EQ(model->TestingAccuracy(), 0.0) << k;
    }
    EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 2);
    EXPECT_EQ(Stored(), *expected[1]);
}

TEST_F(EngineThresholds, TheRecordsComeFromTheRunsMemoryAndMarkTheModelsTested)
{
    const std::vector<std::optional<double>> expected = OneByOne();
    IModelHistory* models = sample.Run->Models();
    // A new model, not tested yet.
    auto fresh = models->NewModel(*sample.Run);
    ASSERT_TRUE(sampleruns::SetChromosome(*fresh, models->Item(3)->Chromosome()));
    auto* stats = dynamic_cast<IModelStats*>(fresh.get());
    ASSERT_NE(stats, nullptr);
    ASSERT_FALSE(stats->StatsCalculated(int(IRun::kTraining)));
    ThresholdsCalculator calculator;
    calculator.Init(sample.Run);
    EXPECT_FALSE(calculator.RecordsFromMemory());
    for (long k = 1; k <= models->Count(); ++k) {
        models->GotoIndex(k);
        double threshold = -1;
        ASSERT_TRUE(calculator.CalculateYouden(k, threshold)) << k;
        // The copy of model 3 has its curve.
        EXPECT_EQ(threshold, *expected[std::size_t(k <= long(expected.size()) ? k - 1 : 2)]) << k;
        EXPECT_TRUE(calculator.RecordsFromMemory());
    }
    EXPECT_TRUE(stats->StatsCalculated(int(IRun::kTraining)));
    calculator.Dispose();
    EXPECT_FALSE(calculator.RecordsFromMemory());
}

// What the working file holds after the thresholds and a save, table by
// table, row by row, each value as SQLite gives it back.
std::map<std::string, std::vector<std::string>> FileTables(const std::string& path)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    std::vector<std::string> names;
    {
        auto s = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (s.Step())
            names.push_back(s.GetText(0));
    }
    std::map<std::string, std::vector<std::string>> tables;
    for (const std::string& name : names) {
        auto s = db.Prepare("SELECT * FROM " + runfile::QuoteIdentifier(name) + " ORDER BY rowid");
        auto& rows = tables[name];
        while (s.Step()) {
            std::string row;
            for (int c = 0; c < s.ColumnCount(); ++c) {
                if (s.ColumnType(c) == 2) {
                    char text[40];
                    std::snprintf(text, sizeof text, "%a", s.GetDouble(c));
                    row += text;
                } else {
                    row += s.GetText(c);
                }
                row += '|';
            }
            rows.push_back(std::move(row));
        }
    }
    return tables;
}

TEST_F(EngineThresholds, TheFileHoldsWhatTheTestsOfTheModelsOneByOneLeave)
{
    // The same run in a second copy, its thresholds from each model's test
    // through the testing bridge (the file read again for every model).
    FixedModelSample other;
    ASSERT_TRUE(other.Open("BreastCancerLogistic.gep"));
    {
        // The models of this copy, program for program.
        IModelHistory* models = other.Run->Models();
        for (long k = 2; k <= sample.Run->Models()->Count(); ++k) {
            auto model = models->NewModel(*other.Run);
            ASSERT_TRUE(sampleruns::SetChromosome(*model, sample.Run->Models()->Item(k)->Chromosome()));
        }
        GiveEarlierFigures(*other.Run);
    }
    const auto save = [](IRun* run) {
        return foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(run), run->Path(),
                                                     foundation::InterfaceHelpers::SaveDocument);
    };
    ASSERT_TRUE(save(other.Run.get()));
    const auto before = FileTables(other.Run->Path().toStdString());
    ASSERT_EQ(FileTables(sample.Run->Path().toStdString()).at("Models").size(), before.at("Models").size());

    {
        results::frmCalculateLRThresholds dialog;
        dialog.MakeCalculator = [] {
            return std::make_unique<ThresholdsCalculator>(ThresholdsCalculator::ModelOutputs(
                [](IRun& run, std::vector<double>& targets, std::vector<double>& outputs) {
                    return ThresholdsCalculator::EngineOutputsOn(run, IRun::kTraining, targets, outputs);
                }));
        };
        dialog.Init(other.Run);
        dialog.Work();
        ASSERT_FALSE(dialog.StopSel || dialog.StoppedWithError);
    }
    {
        results::frmCalculateLRThresholds dialog;
        RunDialog(dialog);
        ASSERT_FALSE(dialog.StopSel || dialog.StoppedWithError);
    }
    ASSERT_TRUE(save(other.Run.get()));
    ASSERT_TRUE(save(sample.Run.get()));
    const auto oneByOne = FileTables(other.Run->Path().toStdString());
    const auto loadedOnce = FileTables(sample.Run->Path().toStdString());
    EXPECT_NE(oneByOne, before) << "the thresholds changed nothing in the file";
    ASSERT_EQ(loadedOnce.size(), oneByOne.size());
    for (const auto& [name, rows] : oneByOne) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loadedOnce.count(name));
        EXPECT_EQ(loadedOnce.at(name), rows);
    }
}

// Stopped at a question of the work (the first, before any record is
// loaded; while the records are loaded and the first model is tested;
// half-way; at the last): every model, the current model, the stored
// threshold and the working file as they were.
TEST_F(EngineThresholds, StoppedAtAnyQuestionLeavesTheRunAndTheFileAsTheyWere)
{
    const std::vector<Figures> figures = ModelFigures();
    const auto file = FileModels();
    // The questions a whole work asks; then the models as they were again.
    long total = 0;
    {
        results::frmCalculateLRThresholds dialog;
        std::atomic<long> asked{0};
        dialog.AlsoGoOn = [&] {
            ++asked;
            return true;
        };
        RunDialog(dialog);
        ASSERT_FALSE(dialog.StopSel || dialog.StoppedWithError);
        total = asked.load();
        ASSERT_NE(ModelFigures(), figures);
        IModelHistory* models = sample.Run->Models();
        for (long k = 1; k <= models->Count(); ++k) {
            const Figures& f = figures[std::size_t(k - 1)];
            models->Item(k)->SetRoundingThreshold(f.Threshold);
            models->Item(k)->SetTrainingAccuracy(f.TrainingAccuracy);
            models->Item(k)->SetTestingAccuracy(f.TestingAccuracy);
        }
        foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold), 0.5, sample.Run.get());
        ASSERT_TRUE(Save());
        ASSERT_EQ(FileModels(), file);
    }
    ASSERT_GT(total, 8);
    // The last first: the save before the first test asks as it writes, and
    // after a stopped work it may find less to write (fewer questions).
    const long stops[] = {total - 1, total / 2, total / 4, 2, 1};
    for (const long stopAt : stops) {
        SCOPED_TRACE(stopAt);
        results::frmCalculateLRThresholds dialog;
        std::atomic<long> asked{0};
        dialog.AlsoGoOn = [&] {
            if (++asked < stopAt)
                return true;
            if (asked == stopAt)
                QMetaObject::invokeMethod(dialog.StopButton(), "click", Qt::QueuedConnection);
            return false;
        };
        RunDialog(dialog);
        EXPECT_GE(asked.load(), stopAt);
        EXPECT_TRUE(dialog.StopSel);
        EXPECT_FALSE(dialog.StoppedWithError);
        EXPECT_EQ(ModelFigures(), figures);
        EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 2);
        EXPECT_EQ(Stored(), 0.5);
        EXPECT_EQ(FileModels(), file);
    }
}

// A change of the run not yet in its working file goes in before the first
// test; a Stop while it is written leaves the file as it was, and the run
// with its change; run again, the work writes it.
TEST_F(EngineThresholds, StoppedWhileTheRunIsSavedLeavesTheFileAsItWas)
{
    sample.Run->Models()->Item(1)->SetTrainingAccuracy(0.99);
    const std::vector<Figures> figures = ModelFigures();
    const auto file = FileModels();
    ASSERT_NE(file.front().second, 0.99);
    {
        results::frmCalculateLRThresholds dialog;
        std::atomic<long> asked{0};
        dialog.AlsoGoOn = [&] {
            if (++asked == 1)
                QMetaObject::invokeMethod(dialog.StopButton(), "click", Qt::QueuedConnection);
            return false;
        };
        RunDialog(dialog);
        EXPECT_TRUE(dialog.StopSel);
        EXPECT_FALSE(dialog.StoppedWithError);
        EXPECT_EQ(FileModels(), file) << "the stopped save wrote into the working file";
        EXPECT_EQ(ModelFigures(), figures);
        EXPECT_EQ(Stored(), 0.5);
    }
    results::frmCalculateLRThresholds dialog;
    RunDialog(dialog);
    ASSERT_FALSE(dialog.StopSel || dialog.StoppedWithError);
    EXPECT_NE(FileModels(), file);
    EXPECT_NE(ModelFigures(), figures);
}

} // namespace
