// Data > Map Missing Values on a run of 100,000 records works out the
// statistics of the variables with missing values off the window's thread
// behind a wait form before the dialog shows. Cancelled there, the dialog
// does not show, the user is told, the run file is as it was and the window
// answers; opened again, the statistics run to their end, the dialog shows
// them and its mapping is applied. The dialog's Cancel leaves the run with
// the data sets it held; its OK writes the records and reads the data sets
// back off the window's thread behind a wait form, whose Stop leaves the run
// and its file as they were.
#include "support/CancelWhileHeld.h"
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IRun.h"
#include "library/foundation/WaitHelpers.h"
#include "library/results/ResultsText.h"
#include "platform/core/Run.h"
#include "platform/core/RunParameters.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"
#include "support/WriteLock.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

namespace journeys {
namespace {

using testsupport::CancelWhileItRuns;
using testsupport::WaitFormCancel;

constexpr int kRecords = 100000;

class MissingMappingStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        // x0 and x1 miss every seventh record's value, the first included.
        s_run = WriteGeneratedRun(QStringLiteral("missing-large.gep"),
                                  {.Records = kRecords,
                                   .Seed = 31,
                                   .Response = [](const std::vector<double>& x) { return x[0] - 2.0 * x[3]; },
                                   .Source = QStringLiteral("missing-large.csv"),
                                   .MissingInputs = 2,
                                   .MissingEvery = 7},
                                  "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        core::Run::RollbackProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    // A copy of the run opened as `copyName`, and what it holds before a
    // mapping: its working file and that file's checksum, its training set
    // and the value of x0 its first record misses.
    struct Opened {
        shell::BaseChild* Window = nullptr;
        std::shared_ptr<IRun> Run;
        QString File;
        QByteArray FileBefore;
        std::shared_ptr<IDataSet> Training;
        double MissedBefore = 0;
    };
    void OpenCopyOfTheRun(const QString& copyName, Opened& opened)
    {
        opened.Window = OpenCopy(s_run, copyName);
        ASSERT_NE(opened.Window, nullptr);
        opened.Run = RunOf(opened.Window);
        opened.File = opened.Run->Path();
        opened.FileBefore = Checksum(opened.File);
        opened.Training = opened.Run->GetDataset(IRun::kTraining);
        opened.MissedBefore = opened.Training->GetItem(0, 0);
    }

    static QString s_run;
};

QString MissingMappingStopJourney::s_run;

// The average of the first variable chosen in the dialog.
void ChooseAverage(QDialog& dialog)
{
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    ASSERT_NE(table, nullptr);
    auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
    ASSERT_NE(type, nullptr);
    const int average = type->findText(QStringLiteral("Average"));
    ASSERT_GE(average, 0);
    type->setCurrentIndex(average);
    emit type->activated(average);
}

// Answers the dialog with the average of its first variable, then OK.
void ChooseAverageAndOk(QDialog& dialog)
{
    ASSERT_NO_FATAL_FAILURE(ChooseAverage(dialog));
    Child<QPushButton>(dialog, "OKButton")->click();
}

// Answers the dialog with the average of its first variable and OK, whose
// wait form's Stop is clicked while the mapping runs, at the first share it
// tells from `from` on; notes whether the dialog stayed after the Stop.
void ChooseAverageAndStopTheOk(QDialog& dialog, double from, bool& visibleAfter)
{
    ASSERT_NO_FATAL_FAILURE(ChooseAverage(dialog));
    CancelWhileItRuns("the mapping", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, from,
                      [&] { Child<QPushButton>(dialog, "OKButton")->click(); });
    visibleAfter = dialog.isVisible();
}

TEST_F(MissingMappingStopJourney, StatisticsCancelledShowNoDialogAndLeaveTheRunAsItWasASecondOpeningCompletes)
{
    Opened opened;
    ASSERT_NO_FATAL_FAILURE(OpenCopyOfTheRun(QStringLiteral("missing.gep"), opened));
    const auto& [window, run, file, fileBefore, training, missedBefore] = opened;
    Shell().m_prompts.clear();

    int shown = 0;
    Answer([&shown](QDialog& dialog) {
        ++shown;
        Child<QPushButton>(dialog, "CancelButton")->click();
    });
    CancelWhileItRuns("the statistics", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.0,
                      [&] { EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues)); });
    EXPECT_EQ(shown, 0) << "the dialog showed without its statistics";
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("not calculated"))) << "the Cancel was not told";
    EXPECT_EQ(Checksum(file), fileBefore) << "the cancelled dialog changed the run file";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), missedBefore);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));

    // Opened again: the statistics run to their end and the dialog shows
    // them; the average of x0 replaces its missing values on OK.
    Shell().m_prompts.clear();
    QString affected, caption, shownAverage;
    Answer([&](QDialog& dialog) {
        ++shown;
        affected = Child<QLabel>(dialog, "lblAffectedVariables")->text();
        const QTreeWidgetItem* statistics = Child<QTreeWidget>(dialog, "pgStats")->topLevelItem(0);
        ASSERT_NE(statistics, nullptr);
        caption = statistics->text(0);
        for (int i = 0; i < statistics->childCount(); ++i)
            if (statistics->child(i)->text(0) == QLatin1String("Average"))
                shownAverage = statistics->child(i)->text(1);
        ChooseAverageAndOk(dialog);
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    ExpectNothingSaid("the mapping");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(affected, QStringLiteral("2"));
    EXPECT_EQ(caption, QStringLiteral("x0"));
    // x0's average over the values brought in (both sets), as the run tells
    // it; the grid shows it in the general form.
    const double average = run->GetColumnStatistic(0, QStringLiteral("Average"));
    EXPECT_EQ(shownAverage, results::GeneralText(average));
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), average) << "the first record missed x0";
    EXPECT_NE(Checksum(file), fileBefore);
}

TEST_F(MissingMappingStopJourney, TheDialogsCancelAndAStoppedOkLeaveTheRunAsItWasASecondOkMapsTheValues)
{
    Opened opened;
    ASSERT_NO_FATAL_FAILURE(OpenCopyOfTheRun(QStringLiteral("missing-ok.gep"), opened));
    const auto& [window, run, file, fileBefore, training, missedBefore] = opened;

    // Cancel after the average was chosen: the run holds the very data sets
    // it held, and the file is as it was.
    Shell().m_prompts.clear();
    int shown = 0;
    Answer([&shown](QDialog& dialog) {
        ++shown;
        ChooseAverage(dialog);
        Child<QPushButton>(dialog, "CancelButton")->click();
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    EXPECT_EQ(shown, 1);
    ExpectNothingSaid("the Cancel");
    EXPECT_EQ(Checksum(file), fileBefore) << "the dialog's Cancel changed the run file";
    EXPECT_EQ(run->GetDataset(IRun::kTraining), training) << "the dialog's Cancel read the data sets again";

    // OK stopped once the records were written, while the data sets are
    // read back: the dialog closes, the user is told, nothing changed.
    bool visibleAfter = true;
    Answer([&](QDialog& dialog) {
        ++shown;
        ChooseAverageAndStopTheOk(dialog, 0.3, visibleAfter);
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(visibleAfter) << "the dialog stayed after the Stop";
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("not mapped"))) << "the Stop was not told";
    EXPECT_EQ(Checksum(file), fileBefore) << "the stopped mapping changed the run file";
    EXPECT_EQ(run->GetDataset(IRun::kTraining), training) << "the stopped mapping replaced the data sets";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), missedBefore);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));

    // OK to its end: the average of x0 replaces its missing values.
    Shell().m_prompts.clear();
    Answer([&](QDialog& dialog) {
        ++shown;
        ChooseAverageAndOk(dialog);
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    EXPECT_EQ(shown, 3);
    ExpectNothingSaid("the mapping");
    const double average = run->GetColumnStatistic(0, QStringLiteral("Average"));
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), average) << "the first record missed x0";
    EXPECT_NE(Checksum(file), fileBefore);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));
}


// A stopped OK's rollback ends on a thread of its own (held here for half a
// second). File > Save given at once waits for it and saves the run as it
// was before the OK, its notes changed; a second OK given at once maps the
// values.
TEST_F(MissingMappingStopJourney, ASaveAndAnOkGivenAtOnceAfterAStoppedOkWaitForItsRollback)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("missing-then-save.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const double missedBefore = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    // A change for the save to write.
    run->Parameters()->Add(core::RunParameters::SplitKey(QLatin1String(runfile::keys::kNotes)),
                           {QStringLiteral("saved after a stop"), kParamString});
    run->SetChanged(true);

    const auto held = std::make_shared<std::atomic<bool>>(false);
    const auto slowRollback = [held] {
        *held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    core::Run::RollbackProbe() = slowRollback;
    Shell().m_prompts.clear();
    bool clicked = false;
    Answer([&](QDialog& dialog) {
        ChooseAverage(dialog);
        testsupport::CancelWhileHeld stop(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.3);
        Child<QPushButton>(dialog, "OKButton")->click();
        clicked = stop.Clicked;
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    EXPECT_TRUE(clicked) << "the mapping showed no wait form with a Stop";
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("not mapped"))) << "the Stop was not told";
    EXPECT_TRUE(*held) << "the stopped mapping had no rollback";

    // At once: File > Save.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().ClickMenu(cmd::kSave));
    core::Run::RollbackProbe() = nullptr;
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the save said: " << prompt.Text.toStdString();
    EXPECT_FALSE(run->Changed()) << "the run was not saved";
    EXPECT_EQ(runfile::GetParamText(runfile::RunFileReader(run->OriginalPath().toStdString()).ReadParameters(),
                                    runfile::keys::kNotes, ""),
              "saved after a stop");
    EXPECT_EQ(RecordsDigest(run->OriginalPath(), {"TrainingSet", "TestingSet"}),
              RecordsDigest(s_run, {"TrainingSet", "TestingSet"}))
        << "the saved file holds records of the stopped mapping";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), missedBefore);

    // Stopped again, then at once OK to its end.
    *held = false;
    core::Run::RollbackProbe() = slowRollback;
    Answer([&](QDialog& dialog) {
        ChooseAverage(dialog);
        testsupport::CancelWhileHeld stop(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.3);
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    Shell().m_prompts.clear();
    Answer(ChooseAverageAndOk);
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    core::Run::RollbackProbe() = nullptr;
    EXPECT_TRUE(*held);
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the mapping said: " << prompt.Text.toStdString();
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), run->GetColumnStatistic(0, QStringLiteral("Average")))
        << "the first record missed x0";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));
}

// OK stopped while the records are written (the wait form's Stop clicked at
// the first share past a tenth, a few stretches of records in): the dialog
// closes and the user is told while the stopped writing still holds the
// file for its rollback, done on a thread of its own (held here until the
// file was looked at), so that the Stop waits for no rollback; the file is
// untouched meanwhile and after the rollback, and the run keeps the data
// sets it held. OK again then maps the values.
TEST_F(MissingMappingStopJourney, AnOkStoppedWhileItWritesTheRecordsClosesBeforeItsRollbackASecondOkMaps)
{
    Opened opened;
    ASSERT_NO_FATAL_FAILURE(OpenCopyOfTheRun(QStringLiteral("missing-stretches.gep"), opened));
    const auto& [window, run, file, fileBefore, training, missedBefore] = opened;

    std::promise<void> looked;
    const auto entered = std::make_shared<std::atomic<bool>>(false);
    core::Run::RollbackProbe() = [entered, lookedAt = looked.get_future().share()] {
        *entered = true;
        lookedAt.wait_for(std::chrono::minutes(1));
    };
    struct Release {
        std::promise<void>& Looked;
        bool Done = false;
        void operator()()
        {
            if (!Done)
                Looked.set_value();
            Done = true;
        }
        ~Release() { (*this)(); }
    } release{looked};

    Shell().m_prompts.clear();
    bool visibleAfter = true;
    Answer([&](QDialog& dialog) {
        ChooseAverageAndStopTheOk(dialog, 0.1, visibleAfter);
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    EXPECT_FALSE(visibleAfter) << "the dialog stayed after the Stop";
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("not mapped"))) << "the Stop was not told";
    EXPECT_TRUE(testsupport::WriteLockHeld(file)) << "the Stop waited for the rollback of the stopped mapping";
    EXPECT_EQ(Checksum(file), fileBefore) << "the stopped mapping wrote the run file";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));
    release();

    // The run's next use of its file waits for the rollback: x0 still
    // misses its values.
    auto* transform = dynamic_cast<IDataSetTransform*>(run.get());
    ASSERT_NE(transform, nullptr);
    EXPECT_GT(transform->MissingInfo(0), 0);
    EXPECT_TRUE(*entered) << "the stopped mapping had no rollback";
    EXPECT_FALSE(testsupport::WriteLockHeld(file)) << "the rollback left the file held";
    EXPECT_EQ(Checksum(file), fileBefore) << "the stopped mapping changed the run file";
    EXPECT_EQ(run->GetDataset(IRun::kTraining), training) << "the stopped mapping replaced the data sets";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), missedBefore);

    // OK to its end: the average of x0 replaces its missing values.
    Shell().m_prompts.clear();
    Answer(ChooseAverageAndOk);
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
    ExpectNothingSaid("the mapping");
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), run->GetColumnStatistic(0, QStringLiteral("Average")))
        << "the first record missed x0";
    EXPECT_NE(Checksum(file), fileBefore);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapMissingValues));
}

} // namespace
} // namespace journeys
