// The testing bridge, the model tests and the seed editors on a sample run
// with the evolution engine itself.
#include "BridgeFakes.h"

#include "interfaces/IFeedback.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/runner/JSGrid.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/runner/StatsCalculations.h"
#include "interfaces/MrvnError.h"
#include "library/runner/frmChangeSeed.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/engine/EngineEntry.h"
#include "tests/support/CancelWhileHeld.h"
#include "tests/support/FixedSeed.h"
#include "tests/support/MissingSamples.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace bridgetest;

namespace {

// The bytes of a file, hashed.
QByteArray FileHash(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which never equals a real SHA-256 digest of 32
    // bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the open device to its end, so the file is never held in memory as a whole.
    hash.addData(&file);
    return hash.result();
}

// The run's models as they stand: each one's genes and seed, the current
// one's outputs, and the run's gene count.
struct ModelsState {
    // Genes and Seeds run in step, one entry per model in the order of Items().
    std::vector<long> Genes;
    std::vector<QString> Seeds;
    std::vector<double> CurrentOutputs;
    // Counts from 1, so the current model's entry in Genes is at Current - 1.
    long Current = 0;
    // Read from the run's settings and not from the models, so a change that reaches only one of
    // the two shows up in a comparison.
    long GenesSetting = 0;
    // Compares member by member, the outputs as exact doubles: a state that was put back has to
    // hold the very same values, not close ones.
    bool operator==(const ModelsState&) const = default;
};

// Copies everything by value, so a snapshot taken before a command stays as it was while the
// command changes the run. The run needs a current model, because its outputs are read without a
// check.
ModelsState StateOf(IRun& run)
{
    ModelsState state;
    for (const auto& m : run.Models()->Items()) {
        state.Genes.push_back(m->Genes());
        state.Seeds.push_back(m->ChromosomeText());
    }
    state.CurrentOutputs = run.Models()->CurrentModel()->ResultValues();
    state.Current = run.Models()->CurrentIndex();
    state.GenesSetting =
        foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kGenes), &run, 0).toLongLong();
    return state;
}

} // namespace
using runner::DLLcomm;
namespace fs = std::filesystem;
namespace keys = runfile::keys;
namespace statid = runner::statid;

namespace {

// A copy of a sample run with one evolved model, opened as the workbench
// opens it.
class EvolvedSample : public testing::Test {
protected:
    // `engineKind` >= 0 evolves the run with that engine kind.
    void Open(const char* name, long engineKind = -1)
    {
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        if (!fs::exists(sample))
            MRVN_SAMPLES_NOT_BUILT();
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = fs::temp_directory_path() / ("mrvn-bridge-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder / "work");
        fs::create_directories(m_folder / "data");
        const fs::path user = m_folder / name;
        // The run is opened from this copy, so what the tests save never reaches the built sample.
        fs::copy_file(sample, user);
        testsupport::FixSeed(user.string());
        // The data files go into a folder named data beside the copied run, the same layout the
        // sample has.
        for (const auto& entry : fs::directory_iterator(sample.parent_path() / "data"))
            fs::copy_file(entry.path(), m_folder / "data" / entry.path().filename());
        core::RunFiles::OpenOptions options;
        // The working folder lies inside m_folder, so TearDown removes it together with the
        // copies.
        options.TempFolder = QString::fromStdString((m_folder / "work").string());
        run = core::RunFiles::OpenRunFile(QString::fromStdString(user.string()), options);
        ASSERT_TRUE(run);
        // The default of -1 leaves the run with the engine kind the sample was built with.
        if (engineKind >= 0) {
            const QString key = QLatin1String(keys::kEngineKind);
            // SetParam is used for a setting the run already has; a missing one has to be added
            // with its type.
            if (foundation::RunHelper::HasParam(key, run.get()))
                foundation::RunHelper::SetParam(key, static_cast<qlonglong>(engineKind), run.get());
            else
                foundation::RunHelper::AddParamLong(key, engineKind, run.get());
            // The engine takes the constants switch from the run's settings.
            const QString constants = QLatin1String(keys::kNCuse);
            const qlonglong use = runner::enginekind::HasConstants(engineKind) ? 1 : 0;
            // Unlike the engine kind, the constants switch is only changed where the run has one;
            // none is added.
            if (foundation::RunHelper::HasParam(constants, run.get()))
                foundation::RunHelper::SetParam(constants, use, run.get());
            ASSERT_EQ(run->EngineKind(), engineKind);
            // The engine is handed a path and not this object, so the changed settings must be in
            // the file before it starts.
            ASSERT_TRUE(run->Save(run->Path(), foundation::InterfaceHelpers::SaveBeforeEngine));
        }
        const std::string path = run->Path().toStdString();
        const std::string result = (m_folder / "result.txt").string();
        long count = 0;
        // The run's path goes in twice and the evolved models come out in result.txt; 0 means
        // success. One argument depends on the sample: -1 with a testing set, 0 without one.
        ASSERT_EQ(
            engine::EvolveMainFF({}, 20, 0, 50, 0, run->HasTestingSet() ? -1 : 0, 0, path, path, result, {}, {}, count),
            0);
        // Evolving leaves the run object as it was. The models enter it only here, and a result of
        // 0 or less would leave the tests without a model.
        ASSERT_GT(run->Models()->AddFromFile(*run, QString::fromStdString(result)), 0);
        model = run->Models()->CurrentModel();
    }
    void TearDown() override
    {
        // The bridge's calls are static and were given a raw pointer to this run, so the binding
        // has to be let go while the run still exists.
        DLLcomm::ReleaseRun(run.get());
        run.reset();
        // With an error code remove_all does not throw, so a file still in use cannot turn the
        // clean-up into a test failure.
        std::error_code ec;
        // The folder name is still empty when Open gave up before choosing one.
        if (!m_folder.empty())
            fs::remove_all(m_folder, ec);
    }

    long TrainingRows() { return run->GetDataset(IRun::kTraining)->Rows(); }

    std::shared_ptr<core::Run> run;
    std::shared_ptr<IModel> model;

private:
    fs::path m_folder;
};

} // namespace

// The sink is bound first, then CalculateCharts runs the engine, which reports one record per row
// and the statistics once at the end. The fitness is then compared along two other ways: the value
// stored with the model and a direct calculation without a panel.
TEST_F(EvolvedSample, ResultsPanelTestOnTheEngine)
{
    Open("Diabetes.gep");
    ResultsSink sink;
    DLLcomm::Bind(0, &sink, run.get(), 1);
    DLLcomm::CalculateCharts(1, run->EngineKind());
    EXPECT_EQ(static_cast<long>(sink.Records.size()), TrainingRows());
    ASSERT_EQ(sink.Ends.size(), 1u);
    const double fitness = sink.Ends[0][statid::kFitness];
    EXPECT_GT(fitness, 0);
    // The tolerance is relative above 1 and absolute below it: a fitness of 500 may differ by
    // 0.0005, one of 0.3 by 0.000001.
    EXPECT_NEAR(fitness, model->TrainingFitness(), 1e-6 * std::max(1.0, fitness));
    const auto direct = DLLcomm::CalculateFitnessModel(run.get(), 1);
    ASSERT_TRUE(direct.has_value());
    EXPECT_DOUBLE_EQ(*direct, fitness);
    // The targets the panel saw are the training set's responses.
    auto training = run->GetDataset(IRun::kTraining);
    // The terminals fill columns 0 to TerminalCount() - 1, so the column numbered TerminalCount()
    // is the response.
    EXPECT_DOUBLE_EQ(sink.Records[3].Target, training->GetItem(training->TerminalCount(), 3));
}

TEST_F(EvolvedSample, HistoryTestOnTheTestingSetStoresNothingButReports)
{
    Open("Diabetes.gep");
    // Set 2 below needs a testing set in the sample; without one the record count would have
    // nothing to match.
    ASSERT_TRUE(run->HasTestingSet());
    HistorySink sink;
    DLLcomm::Bind(0, &sink, run.get(), 2);
    EXPECT_EQ(DLLcomm::TestBestModel(2, run->EngineKind()), 0);
    // The bridge's set number 2 is the data set the run hands out as kValidation.
    EXPECT_EQ(static_cast<long>(sink.Records.size()), run->GetDataset(IRun::kValidation)->Rows());
    ASSERT_EQ(sink.Ends.size(), 1u);
    EXPECT_GT(sink.Ends[0][statid::kFitness], 0);
}

// CreateTree takes its model from the bound run and writes node records into an array filled
// beforehand. The test walks the records up to the first untouched one and checks the order of the
// genes and the node types on the way.
TEST_F(EvolvedSample, TreeLayoutOfTheEvolvedModel)
{
    Open("Diabetes.gep");
    DLLcomm::BindRun(run.get());
    auto nodes = treenode::PrefilledArray();
    DLLcomm::CreateTree(nodes);
    // An untouched record has gene -10000, so a negative gene in the first place means that
    // nothing was laid out.
    ASSERT_GE(nodes[0].Gene, 0);
    long previousGene = 0, laidOut = 0;
    for (const auto& n : nodes) {
        // The prefilled gene number marks the end of the tree, as the array is larger than the
        // layout.
        if (n.Gene == -10000)
            break;
        ++laidOut;
        EXPECT_GE(n.Gene, previousGene);
        EXPECT_TRUE(n.NodeType == treenode::kTerminal || n.NodeType == treenode::kFunction
                    || n.NodeType == treenode::kConstant);
        previousGene = n.Gene;
    }
    EXPECT_GE(laidOut, model->Genes());
    // Genes are numbered from 0: with three genes the last node belongs to gene 2, and at least
    // three nodes were laid out.
    EXPECT_EQ(previousGene, model->Genes() - 1);
}

TEST_F(EvolvedSample, SampleOfModelOutputsFromTheEngine)
{
    Open("Diabetes.gep");
    ASSERT_TRUE(DLLcomm::SampleModelOutputs(run.get(), model.get()));
    const long rows = TrainingRows();
    // The sample is capped and has one spare element at its end: 700 rows give 701 elements, 5000
    // rows give 1001.
    const std::size_t expected = static_cast<std::size_t>(std::min(rows, DLLcomm::kMaxSampleRecords)) + 1;
    ASSERT_EQ(model->ResultValues().size(), expected);
    ASSERT_EQ(model->ResultTargets().size(), expected);
    // Holds the training row each sampled value came from, which is how the targets are traced
    // back to the data set below.
    const auto records = model->ResultFlag();
    auto training = run->GetDataset(IRun::kTraining);
    // The condition leaves out the spare last element, which belongs to no row. The step of 37
    // checks a spread of records instead of all of them.
    for (std::size_t i = 0; i + 1 < expected; i += 37)
        EXPECT_DOUBLE_EQ(model->ResultTargets()[i],
                         training->GetItem(training->TerminalCount(), static_cast<int>(records[i])))
            << i;
}

TEST_F(EvolvedSample, RecordWiseTestStoresTheEnginesStatistics)
{
    Open("Diabetes.gep");
    // Answers yes each time it is asked, so the record-wise test is never stopped half way.
    class Sink : public IFeedback {
    public:
        bool Continue(long, const QString&) override { return true; }
        void SetMaxValue(long) override {}
    } feedback;
    const QString selectionKey = QLatin1String(keys::kTrainRowSelection);
    // Kept for the last check: the test over records has to leave the run's row selection as it
    // found it.
    const QVariant selection = foundation::RunHelper::GetParam(selectionKey, run.get(), 0);
    // No computed fitness checked here is negative, so a positive value afterwards proves that the
    // test stored its own result.
    model->SetTrainingFitness(-5);
    ASSERT_TRUE(runner::ModelTestingHelper::TestModelRecords(1, TrainingRows(), run.get(), &feedback, nullptr, true));
    EXPECT_GT(model->TrainingFitness(), 0);
    const auto direct = DLLcomm::CalculateFitnessModel(run.get(), 1);
    ASSERT_TRUE(direct.has_value());
    // Testing by records and testing the whole set in one go must agree on the fitness.
    EXPECT_DOUBLE_EQ(model->TrainingFitness(), *direct);
    EXPECT_EQ(static_cast<long>(runner::ModelTestingHelper::ModelOutputs().size()), TrainingRows());
    EXPECT_EQ(foundation::RunHelper::GetParam(selectionKey, run.get(), 0), selection);
}

TEST_F(EvolvedSample, TimeSeriesPredictionOnTheEngine)
{
    Open("Sunspots.gep");
    std::vector<double> values;
    std::vector<int> flags;
    ASSERT_TRUE(runner::EvolveFFTSeries::PredictTimeSeries(run.get(), 5, values, flags));
    const long samples = foundation::RunHelper::GetParam(QLatin1String(keys::kTrainSamples), run.get(), 0).toLongLong();
    // The series holds the run's training samples followed by the five predictions asked for: 200
    // samples would give 205 values.
    EXPECT_EQ(static_cast<long>(values.size()), samples + 5);
    // The last value is a prediction, and predictions carry the flag 1.
    EXPECT_EQ(flags.back(), 1);
}

// The seed editor with constants on the evolved model.
TEST_F(EvolvedSample, SeedEditorTestsEditsAndGrowsTheSeed)
{
    // Evolving with the constants kind gives the model constants; the grid checks below depend on
    // them.
    Open("Diabetes.gep", runner::enginekind::kConstants);
    ASSERT_TRUE(model->HasConstants());
    // Collects the messages the editor shows, so that they can be read back from Shown.
    PromptRecorder prompts;
    runner::frmChangeSeedRand editor;
    editor.Init(run.get());
    editor.show();
    EXPECT_EQ(editor.lblGenes->text(), QString::number(model->Genes()));
    EXPECT_EQ(editor.lblContsPerGene->text(), QString::number(model->ConstantsPerGene()));
    EXPECT_EQ(editor.txtModel->toPlainText(), model->ChromosomeText());
    EXPECT_EQ(editor.cmbGene->count(), model->Genes());
    // Row 0 is the heading, so ten constants per gene make eleven rows and the first constant sits
    // in row 1.
    EXPECT_EQ(editor.flxConstants->Rows(), model->ConstantsPerGene() + 1);
    EXPECT_EQ(editor.flxConstants->TextMatrix(1, 0), "c0");

    // Test: the model's fitness in black, the text rewritten by the model.
    editor.cmdTest->click();
    EXPECT_TRUE(editor.lblError->text().startsWith("Seed is correct. Fitness: "))
        << editor.lblError->text().toStdString();
    // The text before the number, up to and including the blank after the colon, is 26 characters
    // long. The number is in the locale's format, so it has to be read back with the same locale.
    const double shown = QLocale().toDouble(editor.lblError->text().mid(26));
    EXPECT_NEAR(shown, model->TrainingFitness(), 1e-9 * std::max(1.0, shown));

    // A constant typed into the grid reaches the model at once.
    editor.flxConstants->Grid()->setCurrentCell(2, 1);
    int key = 0;
    editor.flxConstants->GridEdit(key);
    // Typed in the locale's own format, because a fixed decimal point would not be a number
    // everywhere.
    editor.flxConstants->ActiveCell()->setText(QLocale().toString(2.5));
    editor.flxConstants->FinishEditing();
    EXPECT_DOUBLE_EQ(model->Constant(0, -50001), 2.5);
    // A text that is no number is refused and reaches neither.
    editor.flxConstants->GridEdit(key);
    editor.flxConstants->ActiveCell()->setText(QStringLiteral("x"));
    editor.flxConstants->FinishEditing();
    EXPECT_DOUBLE_EQ(model->Constant(0, -50001), 2.5);
    EXPECT_EQ(editor.flxConstants->TextMatrix(2, 1), QLocale().toString(2.5));

    // A seed the core refuses: the core's error in the message line, OK
    // refused with "Invalid seed.".
    editor.txtModel->setPlainText(QStringLiteral("no seed"));
    editor.OKButton->click();
    EXPECT_FALSE(editor.OKPressed);
    ASSERT_FALSE(prompts.Shown.isEmpty());
    EXPECT_EQ(prompts.Shown.last(), "Invalid seed.");
    EXPECT_FALSE(editor.lblError->text().isEmpty());
    // Adding a gene is refused while the text is no valid seed, with a message of its own in place
    // of the core's error.
    editor.cmdAddGene->click();
    EXPECT_EQ(editor.lblError->text(), "Create a viable seed before adding a neutral gene.");

    // A good seed again, then one more gene.
    const long genes = model->Genes();
    editor.txtModel->setPlainText(model->ChromosomeText());
    ASSERT_TRUE(editor.cmdAddGene->isEnabled());
    editor.cmdAddGene->click();
    // The model is fetched from the run again, so the check holds for whatever model is current
    // after the command.
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes + 1);
    EXPECT_EQ(editor.lblGenes->text(), QString::number(genes + 1));
    EXPECT_EQ(editor.cmbGene->count(), genes + 1);
    // The list of genes is rebuilt for the new count and starts at the first gene again.
    EXPECT_EQ(editor.cmbGene->currentIndex(), 0);

    // A pasted table of the wrong size changes nothing.
    QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3\t4"));
    const auto before = run->Models()->CurrentModel()->Constants();
    editor.PasteAllConstants();
    EXPECT_EQ(run->Models()->CurrentModel()->Constants(), before);
    EXPECT_TRUE(prompts.Shown.last().startsWith("Invalid input format. Please enter a "));
    EXPECT_TRUE(prompts.Shown.last().endsWith(" x 10 input table with entries separated by tabs."));

    editor.OKButton->click();
    EXPECT_TRUE(editor.OKPressed);
    EXPECT_TRUE(editor.isHidden());
    // Cancel takes back an earlier OK: the flag reflects the last button and not whether OK was
    // ever accepted.
    editor.CancelButton->click();
    EXPECT_FALSE(editor.OKPressed);
}

// The seed editor without constants: the toolbar follows the text box, the
// help query carries the labels, Cancel after a passing test keeps OKPressed
// False.
TEST_F(EvolvedSample, PlainSeedEditorTestsTheSeedAndFollowsTheTextBox)
{
    Open("Diabetes.gep", runner::enginekind::kPlain);
    PromptRecorder prompts;
    runner::frmChangeSeed editor;
    editor.Init(run.get());
    editor.show();
    // Without constants these widgets are never created, so code shared by both editors has to
    // allow for null pointers.
    EXPECT_EQ(editor.lblContsPerGene, nullptr);
    EXPECT_EQ(editor.flxConstants, nullptr);
    // The dialog's font and the seed's own, at their point sizes.
    EXPECT_EQ(editor.font().family(), QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(editor.font().pointSizeF(), 8.25);
    EXPECT_EQ(editor.txtModel->font().family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(editor.txtModel->font().pointSizeF(), 9.75);
    editor.cmdTest->click();
    EXPECT_TRUE(editor.lblError->text().startsWith("Seed is correct. Fitness: "));
    EXPECT_EQ(editor.lblProgramSize->text(), QString::number(model->ProgramSize()));

    // The clipboard belongs to the whole application and may still hold text from another test,
    // which would enable Paste.
    QApplication::clipboard()->clear();
    editor.txtModel->selectAll();
    // Works out the toolbar again from the selection, the text and the clipboard as they are now.
    editor.SetTopControlsState();
    EXPECT_TRUE(editor.ToolbarCommand(1022)->isEnabled()) << "copy with a selection";
    EXPECT_TRUE(editor.ToolbarCommand(1025)->isEnabled()) << "select all with text";
    EXPECT_FALSE(editor.ToolbarCommand(1023)->isEnabled()) << "paste with an empty clipboard";
    // Moving the cursor drops the selection. The toolbar has to follow without another call to
    // SetTopControlsState.
    editor.txtModel->moveCursor(QTextCursor::End);
    EXPECT_FALSE(editor.ToolbarCommand(1021)->isEnabled()) << "cut without a selection";

    // With 3 genes and a head size of 8 the query starts with "location=changeseed&g=3&h=8&lf=".
    // Only this start is compared; what follows lf= is left open.
    EXPECT_TRUE(editor.Presenter()->HelpQuery().startsWith(
        QStringLiteral("location=changeseed&g=%1&h=%2&lf=").arg(model->Genes()).arg(model->HeadSize())));

    editor.CancelButton->click();
    EXPECT_FALSE(editor.OKPressed);
    EXPECT_TRUE(prompts.Shown.isEmpty());
}

// Add Neutral Gene after its trial, without widgets: a save that says no or
// fails puts the models, the gene count and the current model's outputs
// back as they were; a failing trial changes nothing; a save that writes
// keeps the gene on every model.
TEST_F(EvolvedSample, SeedEditorNeutralGeneIsPutBackWhenItsSaveIsStoppedOrFails)
{
    Open("Diabetes.gep", runner::enginekind::kPlain);
    // Gives the current model outputs before the snapshot, so that putting them back is part of
    // what is compared.
    run->Models()->CurrentModel()->SetModelValues({0.25, 0.5, 0.75});
    runner::SeedEditorPresenter presenter(run.get(), false);
    const QString seed = model->ChromosomeText();
    const ModelsState before = StateOf(*run);
    const auto trial = presenter.TrySeed(seed, {});
    ASSERT_TRUE(trial.Ok) << trial.Error.toStdString();
    // A trial only tests the seed; the run changes in AddNeutralGene and not before.
    EXPECT_TRUE(StateOf(*run) == before) << "the trial changed the run";

    // Save stands in for writing the run, and Throws tells whether its error must come out of
    // AddNeutralGene or end as a stopped outcome.
    struct Case {
        const char* Name;
        std::function<bool(IRun&)> Save;
        bool Throws;
    };
    const Case cases[] = {
        {"the save stopped", [](IRun&) { return false; }, false},
        {"the save failed", [](IRun&) -> bool { throw MrvnError(1004, "test", "disk full"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        long genesAtSave = 0;
        // Notes the gene count at the moment of saving. Without it, a command that never added the
        // gene would also pass the comparison with the state before.
        const auto save = [&](IRun& r) {
            genesAtSave = r.Models()->CurrentModel()->Genes();
            return c.Save(r);
        };
        if (c.Throws) {
            // A failing save puts the run back and still passes its error on, so the caller learns
            // why nothing was written.
            EXPECT_THROW(presenter.AddNeutralGene(trial, save), MrvnError);
        } else {
            const auto outcome = presenter.AddNeutralGene(trial, save);
            EXPECT_FALSE(outcome.Ok);
            // Stopped tells a save that said no from a seed that was refused, which has Stopped
            // false and a message.
            EXPECT_TRUE(outcome.Stopped);
        }
        EXPECT_EQ(genesAtSave, before.Genes[std::size_t(before.Current - 1)] + 1) << "the save saw no new gene";
        EXPECT_TRUE(StateOf(*run) == before) << "the run was not put back";
    }

    runner::SeedEditorPresenter::Trial failing = presenter.TrySeed(QStringLiteral("no seed"), {});
    ASSERT_FALSE(failing.Ok);
    bool saved = false;
    // The assignment inside the return both records the call and answers yes, so saved stays false
    // only if the save was never asked.
    const auto refused = presenter.AddNeutralGene(failing, [&](IRun&) { return saved = true; });
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Stopped);
    EXPECT_EQ(refused.Message, "Create a viable seed before adding a neutral gene.");
    EXPECT_FALSE(saved);
    EXPECT_TRUE(StateOf(*run) == before);

    // The same trial serves a third time: after each rollback the run is again in the state the
    // trial was made for.
    const auto added = presenter.AddNeutralGene(trial, [](IRun&) { return true; });
    EXPECT_TRUE(added.Ok);
    const ModelsState after = StateOf(*run);
    ASSERT_EQ(after.Genes.size(), before.Genes.size());
    // The gene count belongs to the whole run, so models other than the current one grow too:
    // counts of 3 and 3 become 4 and 4.
    for (std::size_t i = 0; i < after.Genes.size(); ++i)
        EXPECT_EQ(after.Genes[i], before.Genes[i] + 1) << "model " << i + 1;
    EXPECT_EQ(after.GenesSetting, before.Genes[std::size_t(before.Current - 1)] + 1);
}

// Test, OK and Add Neutral Gene test the seed on a worker behind a wait
// form. Stopped at each point of their work, the editor is as the user left
// it (its text, its message line, its labels, open and answering), the
// run's models and its working file as they were; then each runs to its end.
TEST_F(EvolvedSample, SeedEditorCommandsStoppedLeaveTheEditorAndTheFileAsTheyWere)
{
    Open("Diabetes.gep", runner::enginekind::kPlain);
    PromptRecorder prompts;
    runner::frmChangeSeed editor;
    editor.Init(run.get());
    editor.show();
    // The message line holds a refusal, which a test that ran would replace.
    const QString seed = model->ChromosomeText();
    editor.txtModel->setPlainText(QStringLiteral("no seed"));
    editor.cmdTest->click();
    const QString message = editor.lblError->text();
    ASSERT_FALSE(message.isEmpty());
    ASSERT_FALSE(message.startsWith("Seed is correct"));
    // Putting the good seed back leaves the old refusal in the message line, so a stopped command
    // can be told from one that finished.
    editor.txtModel->setPlainText(seed);
    // Writes the models to the file first; the hash taken next is then of a file that matches the
    // run in memory.
    ASSERT_TRUE(run->Save(run->Path(), foundation::InterfaceHelpers::SaveAfterEngine));
    const QByteArray file = FileHash(run->Path());
    const ModelsState before = StateOf(*run);
    const QString genesLabel = editor.lblGenes->text();

    // One place to stop at: the button that starts the command and how far its progress must have
    // come.
    struct Point {
        const char* Name;
        QPushButton* Button;
        double From; // the first share of the wait form's bar held at
    };
    // Test and OK are held at the start, at 0.1 and at 0.9. Add Neutral Gene has a save after its
    // engine work, so its engine part ends earlier, at 0.5, and the save gets a point of its own
    // at 0.65.
    const Point points[] = {
        {"Test, as it starts", editor.cmdTest, 0.0},
        {"Test, at the engine's first question", editor.cmdTest, 0.1},
        {"Test, after the engine", editor.cmdTest, 0.9},
        {"OK, as it starts", editor.OKButton, 0.0},
        {"OK, at the engine's first question", editor.OKButton, 0.1},
        {"OK, after the engine", editor.OKButton, 0.9},
        {"Add Neutral Gene, as it starts", editor.cmdAddGene, 0.0},
        {"Add Neutral Gene, at the engine's first question", editor.cmdAddGene, 0.1},
        {"Add Neutral Gene, after the engine", editor.cmdAddGene, 0.5},
        {"Add Neutral Gene, as the save starts", editor.cmdAddGene, 0.65},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.Name);
        {
            // Has to exist before the click, since the command runs inside click(). The block ends
            // it before the checks, so it cannot act on anything that follows.
            testsupport::CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                                point.From);
            point.Button->click();
            // These three checks prove that the stop took place: held on the worker, cancelled on
            // the wait form, with the window's thread still running. Otherwise the comparisons
            // below could pass for a command that did nothing.
            EXPECT_TRUE(cancel.Held()) << "the command told no share off the window's thread";
            EXPECT_TRUE(cancel.Clicked) << "no wait form with a Stop showed";
            EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn";
        }
        EXPECT_EQ(editor.txtModel->toPlainText(), seed) << "the text changed";
        EXPECT_EQ(editor.lblError->text(), message) << "the message line changed";
        EXPECT_EQ(editor.lblGenes->text(), genesLabel);
        EXPECT_FALSE(editor.OKPressed);
        EXPECT_TRUE(editor.isVisible()) << "the editor closed";
        EXPECT_TRUE(editor.cmdTest->isEnabled() && editor.OKButton->isEnabled() && editor.txtModel->isEnabled())
            << "the editor was left disabled";
        EXPECT_TRUE(StateOf(*run) == before) << "the run's models changed";
        EXPECT_EQ(FileHash(run->Path()), file) << "the working file changed";
        // The message after the check is only built when the check fails, so first() is never
        // called on an empty list.
        EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.first().toStdString();
    }

    // Each to its end.
    editor.cmdTest->click();
    EXPECT_TRUE(editor.lblError->text().startsWith("Seed is correct. Fitness: "))
        << editor.lblError->text().toStdString();
    editor.cmdAddGene->click();
    const long current = before.Current;
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), before.Genes[std::size_t(current - 1)] + 1);
    EXPECT_EQ(editor.lblGenes->text(), QString::number(before.Genes[std::size_t(current - 1)] + 1));
    // Counterpart of the unchanged hash above: a command that runs to its end does write the
    // working file.
    EXPECT_NE(FileHash(run->Path()), file) << "the neutral gene was not saved";
    // OK now tests the seed that has the added gene, and it must pass without a prompt.
    editor.OKButton->click();
    EXPECT_TRUE(editor.OKPressed);
    EXPECT_TRUE(editor.isHidden());
    EXPECT_TRUE(prompts.Shown.isEmpty());
}
