/*
 * Checks how a model takes a program given as text for its new seed. The text is read into a
 * candidate, an evaluator standing in for the engine scores it, and the candidate then either
 * replaces the model's program or leaves the model alone. The evaluator is set through static
 * functions of core::Model, so it is shared by all models; a test that needs one holds a
 * SeedEvaluatorScope while it makes the scoring calls. The last test covers plain setters and
 * getters and needs no evaluator.
 */
#include "RunFixture.h"

#include "interfaces/IModel.h"
#include "platform/core/Model.h"
#include "platform/core/runfile/ModelCodes.h"

#include <gtest/gtest.h>

namespace codes = runfile::codes;

namespace {

// Puts a seed evaluator in place for one test and takes it away after.
class SeedEvaluatorScope {
public:
    // The lambda's parameter list picks the constructor: four parameters come here, five, with the
    // go-on question among them, go to the other.
    explicit SeedEvaluatorScope(core::Model::SeedEvaluator evaluator)
    {
        core::Model::SetSeedEvaluator(std::move(evaluator));
    }
    explicit SeedEvaluatorScope(core::Model::StoppableSeedEvaluator evaluator)
    {
        core::Model::SetStoppableSeedEvaluator(std::move(evaluator));
    }
    // Sets an empty evaluator, not the one that was there before, so scopes must not be nested.
    // Leaving one in place would keep references to a finished test's locals, and the "no engine"
    // check of a later test would meet an engine.
    ~SeedEvaluatorScope() { core::Model::SetSeedEvaluator({}); }
};

core::Model TwoInputModel()
{
    core::Model model(fixture::MakeModel(1, 0));
    // Code 1 takes two arguments; every other code is answered with -1.
    model.BindArity([](long i) { return i == 1 ? 2L : -1L; });
    // This path is what the evaluator receives as its first argument.
    model.BindRunPath([] { return QStringLiteral("/runs/work.gep"); });
    return model;
}

} // namespace

// A seed that reads and scores replaces the program; its fitness becomes the
// training fitness and the computed marks are dropped.
TEST(ModelSeed, ApplyChromosomeTakesAScoredSeed)
{
    QString seenPath;
    std::vector<int> seenProgram;
    SeedEvaluatorScope scope([&](const QString& path, const IModel& m, double& fitness, QString&) {
        seenPath = path;
        seenProgram = m.Chromosome();
        fitness = 812.5;
        return true;
    });
    core::Model model = TwoInputModel();
    // Sets a mark first, so that the IsTested check at the end has something to see dropped.
    model.SetStatsCalculated(1, true);
    const QString text = model.ChromosomeText();
    std::vector<int> changed = model.Chromosome();
    // Swapping two codes keeps the length, so the program still fits the same genes and head size.
    std::swap(changed[1], changed[2]);
    // A second model turns the changed program into text, so the text has the form a model itself
    // writes.
    core::Model other = TwoInputModel();
    QString error;
    ASSERT_TRUE(other.SetChromosome(model.Genes(), model.HeadSize(), changed, error));

    double fitness = 0;
    long size = 0;
    ASSERT_TRUE(model.ApplyChromosome(other.ChromosomeText(), error, fitness, size)) << error.toStdString();
    EXPECT_EQ(seenPath, "/runs/work.gep");
    EXPECT_EQ(seenProgram, changed);
    EXPECT_EQ(model.Chromosome(), changed);
    EXPECT_EQ(fitness, 812.5);
    EXPECT_EQ(model.TrainingFitness(), 812.5);
    EXPECT_EQ(size, model.ProgramSize());
    EXPECT_FALSE(model.IsTested(1));
    (void)text;
}

// Text that does not read, a seed the engine cannot score, or no engine at
// all: false with a reason, the model unchanged.
TEST(ModelSeed, ApplyChromosomeFailuresLeaveTheModel)
{
    core::Model model = TwoInputModel();
    const auto before = model.Chromosome();
    const QString text = model.ChromosomeText();
    // The -1 in both outputs is looked for again at the end: a failed call must not write to them.
    double fitness = -1;
    long size = -1;
    QString error;

    EXPECT_FALSE(model.ApplyChromosome(text, error, fitness, size)) << "no engine";
    EXPECT_FALSE(error.isEmpty());
    {
        SeedEvaluatorScope scope([](const QString&, const IModel&, double&, QString& e) {
            e = QStringLiteral("engine says no");
            return false;
        });
        EXPECT_FALSE(model.ApplyChromosome(text, error, fitness, size));
        EXPECT_EQ(error, "engine says no");
        // Emptied so that the next check sees a reason given by its own call, not the engine's
        // earlier one.
        error.clear();
        EXPECT_FALSE(model.ApplyChromosome(QStringLiteral("not a chromosome ###"), error, fitness, size));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(model.ApplyChromosomeRand(text, error, fitness, size)) << "the model has no constants";
    }
    EXPECT_EQ(model.Chromosome(), before);
    EXPECT_EQ(fitness, -1);
    EXPECT_EQ(size, -1);
}

// The test in two halves: the trial scores a copy and leaves the model as it
// was, whatever the engine or the stop question answer; only TakeSeed makes
// the tried program the model's. The engine is handed the question, and a
// "no" after the engine's last question still ends the trial.
TEST(ModelSeed, ATrialLeavesTheModelUntilItIsTakenAndAStopEndsIt)
{
    core::Model model = TwoInputModel();
    // Values and a fitness of the old program, so that a trial writing through to the model would
    // show.
    model.SetModelValues({1.5, 2.5});
    model.SetTrainingFitness(3);
    const auto before = model.Chromosome();
    std::vector<int> changed = before;
    std::swap(changed[1], changed[2]);
    core::Model other = TwoInputModel();
    QString error;
    ASSERT_TRUE(other.SetChromosome(model.Genes(), model.HeadSize(), changed, error));
    const QString text = other.ChromosomeText();

    struct Case {
        const char* Name;
        int StopAtQuestion; // the question of the stop answered "no"; 0: none
        bool EngineAsks;    // the engine asks the question as it works
        bool Passes;
    };
    // In the third case the engine's own question is answered yes, so the refused second one has
    // to come from TrySeed after the engine returned. In the last case even the first question has
    // to come from there, since the engine must have been called in every case.
    const Case cases[] = {
        {"not stopped", 0, true, true},
        {"stopped while the engine works", 1, true, false},
        {"stopped after the engine's last question", 2, true, false},
        {"stopped; the engine never asks", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int questions = 0;
        // Counts from 1: with StopAtQuestion 2 the first question gives 1 < 2, go on, and the
        // second 2 < 2, stop. With 0 the left side decides and nothing is counted.
        const std::function<bool()> goOn = [&] { return c.StopAtQuestion == 0 || ++questions < c.StopAtQuestion; };
        bool handed = false;
        SeedEvaluatorScope scope([&](const QString&, const IModel& m, const std::function<bool()>& asked,
                                     double& fitness, QString& e) {
            handed = static_cast<bool>(asked);
            EXPECT_EQ(m.Chromosome(), changed) << "the engine scored another program";
            // Tested before the call because calling an empty std::function throws.
            if (c.EngineAsks && asked && !asked()) {
                e = QStringLiteral("stopped");
                return false;
            }
            fitness = 640.0;
            return true;
        });
        QString why;
        std::unique_ptr<core::Model> trial = model.TrySeed(text, false, goOn, why);
        EXPECT_TRUE(handed) << "the engine was not handed the question";
        EXPECT_EQ(model.Chromosome(), before) << "the trial changed the model";
        EXPECT_EQ(model.TrainingFitness(), 3);
        EXPECT_EQ(model.ResultValues(), (std::vector<double>{1.5, 2.5}));
        EXPECT_EQ(trial != nullptr, c.Passes) << why.toStdString();
        if (!trial) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(trial->Chromosome(), changed);
        EXPECT_EQ(trial->TrainingFitness(), 640.0);
        // The values 1.5 and 2.5 came from the former program, so the trial must not carry them
        // over.
        EXPECT_FALSE(trial->HasModelValues());
        // Takes the seed into a copy, as the next case needs the model unchanged. The trial is
        // moved from and must not be read afterwards.
        core::Model taken = model;
        taken.TakeSeed(std::move(*trial));
        EXPECT_EQ(taken.Chromosome(), changed);
        EXPECT_EQ(taken.TrainingFitness(), 640.0);
        EXPECT_EQ(taken.ProgramSize(), other.ProgramSize());
    }
}

TEST(ModelSeed, ApplyChromosomeRandKeepsTheConstants)
{
    // Returns the first constant as the fitness: 4.25 coming back proves that the scored candidate
    // had the model's constants, while a candidate without them would give 0.
    SeedEvaluatorScope scope([](const QString&, const IModel& m, double& fitness, QString&) {
        fitness = m.Constants().empty() ? 0 : m.Constants()[0];
        return true;
    });
    core::Model model;
    model.SetStructure(1, 3, 2, 2, 0, 2);
    model.BindRunPath([] { return QStringLiteral("/r.gep"); });
    // With a single gene, GeneSize codes make up the whole program.
    std::vector<int> chromosome(static_cast<std::size_t>(model.GeneSize()), codes::VariableCode(0));
    QString error;
    ASSERT_TRUE(model.SetChromosome(1, 3, chromosome, error));
    model.SetConstant(0, codes::ConstantCode(0), 4.25);
    double fitness = 0;
    long size = 0;
    ASSERT_TRUE(model.ApplyChromosomeRand(model.ChromosomeText(), error, fitness, size)) << error.toStdString();
    EXPECT_EQ(fitness, 4.25);
    std::vector<int> program;
    std::vector<double> constants;
    model.GetExpressionTree(program, constants);
    EXPECT_EQ(program, model.Chromosome());
    EXPECT_EQ(constants, model.Constants());
}

TEST(ModelSeed, HitsSamplesAndTestedMarks)
{
    core::Model model = TwoInputModel();
    // Hits are the sum of the first two counts: 5 + 7 = 12 for set 1, training, and 3 + 4 = 7 for
    // set 2, testing.
    model.SetConfusionMatrix(1, 5, 7, 2, 1);
    model.SetConfusionMatrix(2, 3, 4, 1, 1);
    EXPECT_EQ(model.TrainingHits(), 12);
    EXPECT_EQ(model.TestingHits(), 7);

    // The trailing zeros are part of the data: the getters must return them and not cut the lists
    // short.
    model.SetModelValues({1.5, 2.5, 0});
    model.SetModelValues2({1, 3, 0});
    model.SetRecordIndices({4, 9, 0});
    EXPECT_EQ(model.ResultValues(), (std::vector<double>{1.5, 2.5, 0}));
    EXPECT_EQ(model.ResultTargets(), (std::vector<double>{1, 3, 0}));
    EXPECT_EQ(model.ResultFlag(), (std::vector<long>{4, 9, 0}));

    model.SetStatsCalculated(2, true);
    model.SetHasValues(2, true);
    EXPECT_TRUE(model.IsTested(2));
    // One call has to clear both marks set above, the statistics and the values.
    model.SetUnTested(2);
    EXPECT_FALSE(model.IsTested(2));
    EXPECT_FALSE(model.HasValues(2));

    long genes = 0, head = 0;
    model.GetFitnessData(genes, head);
    EXPECT_EQ(genes, model.Genes());
    EXPECT_EQ(head, model.HeadSize());
}
