// Runs of 100,000 records with the models of a short run: File > Convert to
// Logistic Regression and to Classification, Analysis > Class Representation
// and Data > Delete Validation Set change the run's file off the window's
// thread behind the wait form. Stopped at each point of their work, the run,
// its working file and the user's file are as they were, no converted file
// is written and the window answers; then each runs to its end. A conversion
// whose statistics cannot be worked out (the file held by another
// connection) says so and leaves the run as it was.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/FileDigest.h"
#include "support/GeneratedRun.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <ostream>
#include <mutex>

namespace journeys {
namespace {

constexpr int kRecords = 100000;

// The records of the runs: of a classification run, or of a logistic
// regression one.
testsupport::GeneratedRun Records(bool logistic)
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = 5;
    spec.Seed = 43;
    spec.Classes = true;
    spec.Logistic = logistic;
    spec.Source = QStringLiteral("kinds.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] - 0.5 * x[1] + 0.2 * x[2] > 0 ? 1.0 : 0.0; };
    return spec;
}

// The records of the working file, row by row, as one digest.
QByteArray DataDigest(const QString& workingFile)
{
    return RecordsDigest(workingFile, {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"});
}

// The sum of the responses a data set of the run holds in memory.
double ResponseSum(IRun& run, int set)
{
    const auto data = run.GetDataset(set);
    double sum = 0;
    for (int r = 0; data && r < data->Rows(); ++r)
        sum += data->GetItem(data->TerminalCount(), r);
    return sum;
}

// What a stopped command leaves as it found it.
struct State {
    long Category = 0, Fitness = 0;
    std::string FileCategory;
    std::vector<double> Thresholds, Slopes;
    QByteArray Data, UserFile;
    bool HasValidation = false;
    double TrainingResponses = 0, ValidationResponses = 0;
    bool operator==(const State&) const = default;
};

State Capture(IRun& run)
{
    State s;
    s.Category = run.ProblemCategory();
    s.Fitness = run.FitnessFunction();
    s.FileCategory = runfile::GetParamText(runfile::RunFileReader(run.Path().toStdString()).ReadParameters(),
                                           runfile::keys::kProblemCategory, "");
    for (const auto& m : run.Models()->Items()) {
        s.Thresholds.push_back(m->RoundingThreshold());
        s.Slopes.push_back(m->Slope());
    }
    s.Data = DataDigest(run.Path());
    s.UserFile = testsupport::FileDigest(run.OriginalPath());
    s.HasValidation = run.HasTestingSet();
    s.TrainingResponses = ResponseSum(run, IRun::kTraining);
    s.ValidationResponses = ResponseSum(run, IRun::kValidation);
    return s;
}

void PrintTo(const State& s, std::ostream* os)
{
    *os << "category " << s.Category << " (file " << s.FileCategory << "), fitness " << s.Fitness << ", "
        << s.Thresholds.size() << " models, validation " << s.HasValidation << ", responses " << s.TrainingResponses
        << " + " << s.ValidationResponses << ", data " << s.Data.left(12).toStdString();
}

struct Command {
    const char* Name;
    long Id;
    bool Logistic;   // on the logistic regression run
    bool Converts;   // saved as a new file
};
// Its name in test listings (and so in CTest's names), never its bytes.
void PrintTo(const Command& c, std::ostream* os) { *os << c.Name; }

const Command kCommands[] = {
    {"ConvertToLogisticRegression", cmd::kConvertToLogisticRegression, false, true},
    {"ConvertToClassification", cmd::kConvertToClassification, true, true},
    {"ClassRepresentation", cmd::kClassRepresentation, true, false},
    {"DeleteValidationSet", cmd::kDeleteValidationSet, false, false},
};

// The points of the work where Stop is pressed: before the change, once it
// is made, once what it changed was read back (before the commit).
const double kStopPoints[] = {0.0, 0.4, 0.85};

class RunKindStopJourney : public JourneyFixture, public testing::WithParamInterface<Command> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_classes = WriteGeneratedRun(QStringLiteral("kinds-classes.gep"), Records(false), "CL_1_3.db");
        s_logistic = WriteGeneratedRun(QStringLiteral("kinds-logistic.gep"), Records(true), "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        document::frmTree::AskClassRepresentation() = m_askClasses;
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    // A copy of the run opened, with the models of a short run.
    shell::BaseChild* OpenWithModels(bool logistic, const QString& copy)
    {
        shell::BaseChild* window = OpenCopy(logistic ? s_logistic : s_classes, copy);
        if (!window || !WaitForComplete(window) || !Evolve(window, QStringLiteral("2")))
            return nullptr;
        return window;
    }

    // Gives the command as a user does: a conversion is not saved under
    // the old name first and is saved as `target`; the classes are inverted.
    void Give(const Command& c, const QString& target)
    {
        Shell().m_answers = {7};
        if (c.Converts)
            Shell().m_dialogs->Saves.push_back(target);
        if (c.Id == cmd::kClassRepresentation)
            document::frmTree::AskClassRepresentation() = [](IRun&, QWidget*, bool& invert) {
                invert = true;
                return true;
            };
        EXPECT_TRUE(Shell().ClickMenu(c.Id));
        Shell().m_dialogs->Saves.clear();
        Shell().m_answers.clear();
    }

    static QString s_classes, s_logistic;
    std::function<bool(IRun&, QWidget*, bool&)> m_askClasses = document::frmTree::AskClassRepresentation();
};

QString RunKindStopJourney::s_classes, RunKindStopJourney::s_logistic;

TEST_P(RunKindStopJourney, StoppedAtEachPointLeavesTheRunAsItWasThenCompletes)
{
    const Command& c = GetParam();
    shell::BaseChild* window = OpenWithModels(c.Logistic, QLatin1String(c.Name) + QStringLiteral(".gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    ASSERT_TRUE(run->HasTestingSet());
    const State before = Capture(*run);
    const QString target = Folder() + QStringLiteral("/") + QLatin1String(c.Name) + QStringLiteral("-converted.gep");
    QFile::remove(target);

    for (const double point : kStopPoints) {
        SCOPED_TRACE(testing::Message() << "stopped at " << point);
        Shell().m_prompts.clear();
        testsupport::CancelWhileItRuns("the command", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, point, [&] { Give(c, target); });
        for (const auto& prompt : Shell().m_prompts)
            EXPECT_FALSE(prompt.Text.contains(QStringLiteral("could not"))) << prompt.Text.toStdString();
        EXPECT_EQ(Capture(*run), before);
        EXPECT_FALSE(QFileInfo::exists(target)) << "a stopped conversion wrote its file";
        EXPECT_TRUE(Shell().MenuReachable(c.Id)) << "the window does not answer";
    }

    // Then to its end.
    Shell().m_prompts.clear();
    Give(c, target);
    for (const auto& prompt : Shell().m_prompts)
        EXPECT_FALSE(prompt.Text.contains(QStringLiteral("could not"))) << prompt.Text.toStdString();
    switch (c.Id) {
    case cmd::kConvertToLogisticRegression: {
        EXPECT_EQ(run->ProblemCategory(), categories::kLogisticRegression);
        const auto saved = core::RunFiles::OpenRunFile(target);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->ProblemCategory(), categories::kLogisticRegression);
        ASSERT_EQ(saved->Models()->Count(), run->Models()->Count());
        for (const auto& m : saved->Models()->Items())
            EXPECT_NE(m->RoundingThreshold(), IModel::kThresholdRecalculate) << "model " << m->Index();
        break;
    }
    case cmd::kConvertToClassification: {
        EXPECT_EQ(run->ProblemCategory(), categories::kClassification);
        const auto saved = core::RunFiles::OpenRunFile(target);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->ProblemCategory(), categories::kClassification);
        EXPECT_EQ(ResponseSum(*run, IRun::kTraining), before.TrainingResponses) << "the classes are 0 and 1 already";
        break;
    }
    case cmd::kClassRepresentation: {
        const double training = run->GetDataset(IRun::kTraining)->Rows();
        const double validation = run->GetDataset(IRun::kValidation)->Rows();
        EXPECT_EQ(ResponseSum(*run, IRun::kTraining), training - before.TrainingResponses);
        EXPECT_EQ(ResponseSum(*run, IRun::kValidation), validation - before.ValidationResponses);
        EXPECT_NE(DataDigest(run->Path()), before.Data);
        EXPECT_TRUE(run->Changed());
        break;
    }
    case cmd::kDeleteValidationSet: {
        EXPECT_FALSE(run->HasTestingSet());
        const std::string working = run->Path().toStdString();
        EXPECT_FALSE(runfile::SqliteDb(working, runfile::SqliteDb::Mode::ReadOnly).TableExists("TestingSet"));
        // The drop may go on after the command returned.
        EXPECT_TRUE(Shell().WaitFor(
            [&] {
                runfile::SqliteDb db(working, runfile::SqliteDb::Mode::ReadOnly);
                return runfile::ReplacedTables(db).empty();
            },
            60000))
            << "the validation set was set aside but never dropped";
        break;
    }
    default: break;
    }
    EXPECT_EQ(Checksum(run->OriginalPath()) == before.UserFile, c.Converts == false)
        << "the user's file: left alone by a change of the run, written anew by a conversion";
}

INSTANTIATE_TEST_SUITE_P(EachCommand, RunKindStopJourney, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) { return info.param.Name; });

class ConversionFailureJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        foundation::UserPromptLib::SetPresenter(
            [](const QString& text, long flags, const QString&) { return Shell().Answer(text, flags); });
        JourneyFixture::TearDown();
    }
};

// The statistics of the models cannot be worked out while another
// connection holds the working file: the user is told, the run and its
// files are as they were, no converted file is written; once the file is
// free the conversion goes through.
TEST_F(ConversionFailureJourney, ABusyFileIsToldAndTheRunIsLeftAsItWas)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("BusyConversion.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("5")));
    const State before = Capture(*run);
    const QString target = Folder() + QStringLiteral("/BusyConversion-converted.gep");
    QFile::remove(target);

    // Held from the work's first step until the failure is told.
    std::mutex holding;
    std::unique_ptr<runfile::SqliteDb> holder;
    const std::string working = run->Path().toStdString();
    foundation::WaitHelpers::ProgressProbe() = [&](double) {
        std::lock_guard lock(holding);
        if (holder)
            return;
        holder = std::make_unique<runfile::SqliteDb>(working, runfile::SqliteDb::Mode::ReadWrite);
        holder->Exec("BEGIN EXCLUSIVE");
    };
    bool heldWhenTold = false;
    foundation::UserPromptLib::SetPresenter([&](const QString& text, long flags, const QString&) {
        std::lock_guard lock(holding);
        if (holder && text.contains(QStringLiteral("could not be converted"))) {
            heldWhenTold = true;
            holder->Exec("ROLLBACK");
        }
        return Shell().Answer(text, flags);
    });
    Shell().m_prompts.clear();
    Shell().m_answers = {7};
    Shell().m_dialogs->Saves.push_back(target);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kConvertToLogisticRegression));
    foundation::WaitHelpers::ProgressProbe() = nullptr;
    Shell().m_dialogs->Saves.clear();
    EXPECT_TRUE(heldWhenTold) << "the failed conversion was not told";
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("could not be converted")));
    EXPECT_EQ(Capture(*run), before);
    EXPECT_EQ(run->ProblemCategory(), categories::kClassification);
    EXPECT_FALSE(QFileInfo::exists(target)) << "a failed conversion wrote its file";
    holder.reset();

    Shell().m_prompts.clear();
    Shell().m_answers = {7};
    Shell().m_dialogs->Saves.push_back(target);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kConvertToLogisticRegression));
    EXPECT_FALSE(Shell().Prompted(QStringLiteral("could not be converted")));
    EXPECT_EQ(run->ProblemCategory(), categories::kLogisticRegression);
    const auto saved = core::RunFiles::OpenRunFile(target);
    ASSERT_TRUE(saved);
    for (const auto& m : saved->Models()->Items())
        EXPECT_NE(m->RoundingThreshold(), IModel::kThresholdRecalculate) << "model " << m->Index();
}

} // namespace
} // namespace journeys
