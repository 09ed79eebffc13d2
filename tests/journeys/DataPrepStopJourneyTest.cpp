// Data preparation on a large run can be cancelled while it works and leaves
// the run as it was: Data > Partition, Data > Normalize, class merging and
// Delete Records cancelled from their wait form, and the new-run wizard's reading of a large text file
// and its writing of the run cancelled from its progress dialog, on 100,000
// records. The work is held
// at the first share it tells until the Cancel is clicked, so the click
// lands while it runs. Afterwards the window answers and a second attempt
// completes.
#include "support/CancelWhileHeld.h"
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/RunParameter.h"
#include "library/data/frmDeleteRecord.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/DataLib.h"
#include "platform/wizard/frmNewRun.h"
#include "shell/BaseChild.h"
#include "support/FileDigest.h"
#include "support/GeneratedRun.h"
#include "support/HideWatch.h"
#include "support/KeyClicks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <utility>

namespace journeys {
namespace {

using testsupport::CancelWhileHeld;
using testsupport::CancelWhileItRuns;
using testsupport::ProgressDialogCancel;
using testsupport::WaitFormCancel;

constexpr int kRecords = 100000;
constexpr long kTraining = kRecords - kRecords / 10;

// The response of the records of the generated runs and text files.
double Response(const std::vector<double>& x) { return x[0] * x[1] - x[2]; }
// Three classes, by ranges of x0.
double ClassByX0(const std::vector<double>& x) { return x[0] < -3.0 ? 0.0 : x[0] < 3.0 ? 1.0 : 2.0; }

// The records of the working file's data sets, as one digest.
QByteArray DataDigest(const QString& workingFile) { return RecordsDigest(workingFile, {"TrainingSet", "TestingSet"}); }

long StoredLong(IRun& run, const char* key)
{
    return static_cast<long>(foundation::RunHelper::GetParam(QLatin1String(key), &run, 0).toDouble());
}

// The run's settings as its working file holds them.
std::map<std::string, runfile::ParamValue> FileSettings(IRun& run)
{
    runfile::RunFileReader reader(run.Path().toStdString());
    return reader.ReadParameters();
}

long Rows(IRun& run, int set)
{
    const auto data = run.GetDataset(set);
    return data ? static_cast<long>(data->Rows()) : 0;
}

class DataPrepStopJourney : public JourneyFixture {
public:
    // A cancelled normalization was told, and left the run as it was: not
    // normalised, its records and first value unchanged.
    static void ExpectNormalizationCancelled(IRun& run, const QByteArray& dataBefore, double firstValue)
    {
        EXPECT_TRUE(Shell().Prompted(QStringLiteral("The normalization was cancelled; nothing was changed.")));
        EXPECT_EQ(StoredLong(run, runfile::keys::kNormalizationType), 0) << "the run took the cancelled normalization";
        EXPECT_EQ(DataDigest(run.Path()), dataBefore) << "a cancelled normalization changed the records";
        EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);
    }

    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(
            QStringLiteral("prep-large.gep"),
            {.Records = kRecords, .Seed = 23, .Response = Response, .Source = QStringLiteral("prep-large.csv")},
            "FF_1_3.db");
        // A classification run of three classes, by ranges of x0.
        s_classes = WriteGeneratedRun(QStringLiteral("prep-classes.gep"),
                                      {.Records = kRecords,
                                       .Seed = 29,
                                       .Response = ClassByX0,
                                       .Classes = true,
                                       .ClassCount = 3,
                                       .Source = QStringLiteral("prep-classes.csv")},
                                      "CL_1_3.db");
    }

protected:
    // Data > Partition with `training` records to train on, the records
    // shuffled; a dialog that stays open (the partition cancelled) is closed
    // with its Cancel.
    void Partition(long training)
    {
        Answer([training](QDialog& dialog) {
            Child<QRadioButton>(dialog, "optPartitionType1")->click();
            auto* box = Child<QLineEdit>(dialog, "txtDataSet1");
            box->selectAll();
            testsupport::KeyClicks(box, QString::number(training));
            Child<QPushButton>(dialog, "OKButton")->click();
            if (dialog.isVisible())
                Child<QPushButton>(dialog, "CancelButton")->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kPartitionDataSets));
    }

    // Data > Normalize of a type (0 undoes it).
    void Normalize(long type)
    {
        Answer([type](QDialog& dialog) {
            Child<QRadioButton>(dialog, QStringLiteral("optNorm%1").arg(type).toLatin1().constData())->click();
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kNormalize));
    }

    // Data > Merge Classes, singling out the class named `singledOut`.
    void MergeClasses(const QString& singledOut)
    {
        Answer([singledOut](QDialog& dialog) {
            Child<QRadioButton>(dialog, "optType0")->click();
            auto* classes = Child<QComboBox>(dialog, "cmbPositiveClass");
            const int index = classes->findText(singledOut);
            ASSERT_GE(index, 0) << "no class " << singledOut.toStdString() << " offered";
            classes->setCurrentIndex(index);
            emit classes->activated(index);
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kMergeClasses));
    }

    // Data > Delete Records of the ids typed as `ids`.
    void DeleteRecords(const QString& ids)
    {
        Answer([ids](QDialog& dialog) {
            auto* form = qobject_cast<datapanel::frmDeleteRecord*>(&dialog);
            ASSERT_NE(form, nullptr);
            testsupport::KeyClicks(form->txtMin, ids);
            form->OKButton->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    }

    static QString s_run;
    static QString s_classes;
};

QString DataPrepStopJourney::s_run;
QString DataPrepStopJourney::s_classes;

// The training records of each response value the run holds in memory.
std::map<double, long> ClassCounts(IRun& run)
{
    std::map<double, long> counts;
    const auto data = run.GetDataset(IRun::kTraining);
    for (int r = 0; data && r < data->Rows(); ++r)
        ++counts[data->GetItem(data->TerminalCount(), r)];
    return counts;
}

TEST_F(DataPrepStopJourney, PartitionCancelledLeavesTheDataSetsAsTheyWereAndASecondOneCompletes)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("partition.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_EQ(Rows(*run, IRun::kTraining), kTraining);
    const QByteArray dataBefore = DataDigest(run->Path());
    const long partitionType = StoredLong(*run, runfile::keys::kPartitionType);
    ASSERT_NE(partitionType, 1) << "the partition below would choose the method the run has";
    const QStringList settingsBefore = run->Parameters()->Keys();
    std::map<QString, QVariant> valuesBefore;
    for (const QString& key : settingsBefore)
        valuesBefore[key] = run->Parameters()->ItemByKey(key).Value;
    const auto fileBefore = FileSettings(*run);
    const bool changedBefore = run->Changed();
    Shell().m_prompts.clear();

    CancelWhileItRuns("the partition", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.0,
                      [&] { Partition(80000); });
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("cancelled"))) << "the Cancel was not told";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled partition changed the records";
    EXPECT_EQ(Rows(*run, IRun::kTraining), kTraining);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTestSamples), kRecords - kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kPartitionType), partitionType) << "a cancelled partition changed a setting";
    // Nothing changed means every setting, in the run and in its working
    // file, the method chosen in the dialog too.
    EXPECT_EQ(run->Changed(), changedBefore);
    EXPECT_EQ(run->Parameters()->Keys(), settingsBefore);
    for (const QString& key : settingsBefore)
        EXPECT_EQ(run->Parameters()->ItemByKey(key).Value, valuesBefore[key]) << key.toStdString();
    const auto fileAfter = FileSettings(*run);
    for (const auto& [key, value] : fileBefore) {
        const auto after = fileAfter.find(key);
        ASSERT_NE(after, fileAfter.end()) << key;
        EXPECT_EQ(after->second.Type, value.Type) << key;
        EXPECT_EQ(after->second.Int, value.Int) << key;
        EXPECT_EQ(after->second.Text, value.Text) << key;
        EXPECT_TRUE(after->second.Float == value.Float || (std::isnan(after->second.Float) && std::isnan(value.Float)))
            << key;
    }
    // The save before the split brings the file up to what the run held;
    // nothing the dialog chose reaches it.
    for (const auto& [key, value] : fileAfter)
        EXPECT_TRUE(fileBefore.count(key) || settingsBefore.contains(QString::fromStdString(key)))
            << "new in the file: " << key << " = " << value.Int;
    if (const auto method = fileAfter.find(runfile::keys::kPartitionType); method != fileAfter.end())
        EXPECT_EQ(method->second.Int, partitionType) << "the working file took the method chosen";

    // The window answers: the same partition runs to its end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets));
    Partition(80000);
    ExpectNothingSaid("the partition");
    EXPECT_EQ(Rows(*run, IRun::kTraining), 80000);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - 80000);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), 80000);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
}

TEST_F(DataPrepStopJourney, NormalizeCancelledLeavesTheDataAsTheyWereAndASecondOneCompletes)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("normalize.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    const double firstValue = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    // Held past the save before the work (its share 0): the Cancel lands
    // in the normalization proper.
    CancelWhileItRuns("the normalization", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 1e-9,
                      [&] { Normalize(1); });
    ExpectNormalizationCancelled(*run, dataBefore, firstValue);

    // The window answers: the normalization runs to its end, and undone it
    // gives the records back.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    Normalize(1);
    ExpectNothingSaid("the normalization");
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 1);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
    EXPECT_NE(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);
    Normalize(0);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 0);
    EXPECT_EQ(DataDigest(run->Path()), dataBefore);
}

// Holds the work at the first column a phase tells that `hold` picks,
// until the Cancel of the wait form was clicked on the window's thread,
// which clicks it once `ready` holds of the form showing.
class CancelAtPhase {
public:
    CancelAtPhase(std::function<bool(long code, long count, long position)> hold,
                  std::function<bool(const foundation::frmWait&)> ready)
    {
        foundation::WaitHelpers::PhaseProbe() = [this, hold = std::move(hold)](long code, long count, long position) {
            if (!hold(code, count, position) || m_held.exchange(true))
                return;
            std::unique_lock lock(m_mutex);
            m_clickedCondition.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
        };
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this, ready = std::move(ready)] {
            if (Clicked || !m_held)
                return;
            QAbstractButton* cancel = testsupport::WaitFormCancel();
            auto* form = cancel ? qobject_cast<foundation::frmWait*>(cancel->window()) : nullptr;
            if (!form || !ready(*form))
                return;
            if (OnClick)
                OnClick(*form);
            cancel->click();
            Clicked = true;
            Release();
        });
        m_poll.start();
    }
    ~CancelAtPhase()
    {
        m_poll.stop();
        Release();
        foundation::WaitHelpers::PhaseProbe() = nullptr;
    }
    CancelAtPhase(const CancelAtPhase&) = delete;
    CancelAtPhase& operator=(const CancelAtPhase&) = delete;

    bool Held() const { return m_held; }
    bool Clicked = false;
    // Called with the form just before its Cancel is clicked.
    std::function<void(foundation::frmWait&)> OnClick;

private:
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_clickedCondition.notify_all();
    }

    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_clickedCondition;
    bool m_released = false;
    QTimer m_poll;
};

// A Cancel that comes as the normalization writes the last of its new
// tables still undoes it; once it is committed, the Cancel cannot: the form
// closes at once, before the data sets are read again, and the run takes the
// normalization its records now have. The commit is found by the phase the
// work tells: its column past the last, which the form shows as
// "Finishing...".
TEST_F(DataPrepStopJourney, NormalizeCancelledOnceCommittedClosesItsFormBeforeTheDataAreReadAgain)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("normalize-late.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    const double firstValue = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    // Held at the last column of the new tables written, after the
    // statistics (the putting back before them goes over the columns too):
    // nothing is committed yet.
    {
        std::atomic<bool> statisticsDone{false};
        CancelAtPhase cancel(
            [&](long code, long count, long position) {
                if (code == datalib::phase::kStatistics)
                    statisticsDone = true;
                return statisticsDone && code == datalib::phase::kTransforming && position == count;
            },
            [](const foundation::frmWait&) { return true; });
        Normalize(1);
        ASSERT_TRUE(cancel.Held()) << "the normalization never reached the last column of its new tables";
        ASSERT_TRUE(cancel.Clicked) << "no Cancel showed as the last column was written";
    }
    ExpectNormalizationCancelled(*run, dataBefore, firstValue);

    // Held once committed, until the form shows it; the form's closing
    // notes what the run holds then.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    double shownWhenClosed = 0.0;
    bool closed = false;
    {
        CancelAtPhase cancel([](long, long count, long position) { return position > count; },
                             [](const foundation::frmWait& form) {
                                 return form.LabelText() == QStringLiteral("Finishing...");
                             });
        cancel.OnClick = [&](foundation::frmWait& form) {
            new testsupport::HideWatch(&form, [&] {
                shownWhenClosed = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
                closed = true;
            });
        };
        Normalize(1);
        ASSERT_TRUE(cancel.Held()) << "the normalization never told it was committed";
        ASSERT_TRUE(cancel.Clicked) << "no form showed \"Finishing...\" once the normalization was committed";
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(shownWhenClosed, firstValue) << "the form stayed until the data sets were read again";

    // The normalization stands, and the run says so.
    ExpectNothingSaid("the normalization cancelled too late");
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 1);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
    EXPECT_NE(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);

    // The window answers: undone, it gives the records back.
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    Normalize(0);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 0);
    EXPECT_EQ(DataDigest(run->Path()), dataBefore);
}

// The run goes into its working file before the normalization works on it;
// a Cancel clicked while that save still writes stops it there: the file is
// as it was to the byte, the normalization never starts, and the window
// answers throughout and afterwards.
TEST_F(DataPrepStopJourney, NormalizeCancelledWhileTheRunIsSavedFirstLeavesTheRunFileAsItWas)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("normalize-save.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("2"))) << "the generated run did not evolve";
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    for (const char* view : {"History", "Results", "Model"})
        ASSERT_TRUE(ShowView(window, QLatin1String(view))) << view;
    // A setting the run holds and its file not yet: the save has rows to
    // write.
    foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kNormalizationNewMaxValue), 7.0, kParamDouble,
                                      run.get());
    const QString file = run->Path();
    const QByteArray fileBefore = Checksum(file);
    const QByteArray dataBefore = DataDigest(file);
    const double firstValue = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    // Held at the first share told: the save's, before the work.
    CancelWhileItRuns("the save before the normalization", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel,
                      0.0, [&] { Normalize(1); });
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("The normalization was cancelled; nothing was changed.")));
    EXPECT_EQ(Checksum(file), fileBefore) << "the stopped save changed the working file";
    EXPECT_EQ(DataDigest(file), dataBefore);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 0) << "the run took the cancelled normalization";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);

    // The window answers: the normalization then runs to its end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    Normalize(1);
    ExpectNothingSaid("the normalization");
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 1);
    EXPECT_NE(DataDigest(file), dataBefore);
}

TEST_F(DataPrepStopJourney, ClassMergingCancelledLeavesTheClassesAsTheyWereAndASecondOneCompletes)
{
    shell::BaseChild* window = OpenCopy(s_classes, QStringLiteral("merge.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    const std::map<double, long> classesBefore = ClassCounts(*run);
    ASSERT_EQ(classesBefore.size(), 3u);
    Shell().m_prompts.clear();

    // Held at the merging's first share: the share of 0 comes from the
    // statistics of the response worked out as the dialog opens.
    CancelWhileItRuns("the merging", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.1,
                      [&] { MergeClasses(QStringLiteral("2")); });
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("cancelled"))) << "the Cancel was not told";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled merging changed the records";
    EXPECT_EQ(ClassCounts(*run), classesBefore) << "the run took the cancelled merging";

    // The window answers: the same merging runs to its end, the class
    // singled out becoming 1 and the two others 0.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMergeClasses));
    MergeClasses(QStringLiteral("2"));
    ExpectNothingSaid("the merging");
    const std::map<double, long> merged = {{0.0, classesBefore.at(0.0) + classesBefore.at(1.0)},
                                           {1.0, classesBefore.at(2.0)}};
    EXPECT_EQ(ClassCounts(*run), merged);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
}

// The statistics of the numeric response are worked out off the window's
// thread as the dialog opens, behind a form that shows when they take a
// while: its Cancel leaves the dialog unopened, says nothing and changes
// nothing; the command then opens the dialog as before.
TEST_F(DataPrepStopJourney, ClassMergingCancelledWhileItsStatisticsAreWorkedOutOpensNoDialog)
{
    shell::BaseChild* window = OpenCopy(s_classes, QStringLiteral("merge-statistics.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray fileBefore = testsupport::FileDigest(run->Path());
    const std::map<double, long> classesBefore = ClassCounts(*run);
    Shell().m_prompts.clear();

    bool opened = false;
    CancelWhileItRuns("the statistics", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.0, [&] {
        Answer([&opened](QDialog& dialog) {
            opened = true;
            Child<QPushButton>(dialog, "CancelButton")->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kMergeClasses));
    });
    EXPECT_FALSE(opened) << "the dialog opened after its statistics were cancelled";
    ExpectNothingSaid("the cancelled statistics");
    EXPECT_EQ(testsupport::FileDigest(run->Path()), fileBefore) << "the cancelled statistics changed the run file";
    EXPECT_EQ(ClassCounts(*run), classesBefore);

    // The window answers: the dialog opens with the response's figures.
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMergeClasses));
    QString shown;
    Answer([&](QDialog& dialog) {
        opened = true;
        const auto* grid = Child<QTreeWidget>(dialog, "pgStats");
        for (int i = 0; grid->topLevelItemCount() > 0 && i < grid->topLevelItem(0)->childCount(); ++i)
            shown += grid->topLevelItem(0)->child(i)->text(0) + QLatin1Char('=')
                     + grid->topLevelItem(0)->child(i)->text(1) + QLatin1Char(' ');
        Child<QPushButton>(dialog, "CancelButton")->click();
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMergeClasses));
    EXPECT_TRUE(opened);
    // Three classes 0, 1 and 2, each of the training records.
    EXPECT_TRUE(shown.contains(QStringLiteral("Minimum=0 "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Maximum=2 "))) << shown.toStdString();
}

TEST_F(DataPrepStopJourney, DeleteRecordsCancelledLeavesTheRecordsAsTheyWereAndASecondOneDeletesThem)
{
    shell::BaseChild* window = OpenCopy(s_classes, QStringLiteral("delete.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    ASSERT_EQ(Rows(*run, IRun::kTraining), kTraining);
    // Two training records and the first validation one.
    const QString ids = QStringLiteral("1 2 %1").arg(kTraining + 1);
    Shell().m_prompts.clear();

    CancelWhileItRuns("the deletion", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.0,
                      [&] { DeleteRecords(ids); });
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("cancelled"))) << "the Cancel was not told";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled deletion changed the records";
    EXPECT_EQ(Rows(*run, IRun::kTraining), kTraining);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTestSamples), kRecords - kTraining);

    // The window answers: the same deletion runs to its end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteRecords));
    DeleteRecords(ids);
    ExpectNothingSaid("the deletion");
    EXPECT_EQ(Rows(*run, IRun::kTraining), kTraining - 2);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - kTraining - 1);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), kTraining - 2);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTestSamples), kRecords - kTraining - 1);
    EXPECT_TRUE(run->Changed());
}

// The files of the wizard's output folder whose names begin with `name`.
QStringList WizardFiles(const wizard::frmNewRun& form, const QString& name)
{
    return QDir(form.OutputFolder()).entryList({name + QLatin1Char('*')}, QDir::Files);
}

TEST_F(DataPrepStopJourney, WizardCancelledWhileReadingAndWritingKeepsItsPageAndThenMakesTheRun)
{
    const QString csv = Folder() + QStringLiteral("/to-import.csv");
    ASSERT_TRUE(testsupport::WriteGeneratedText({.Records = kRecords, .Seed = 5, .Response = Response}, csv,
                                                QStringLiteral("a,b,c,d,e,y")));
    const QString saved = Folder() + QStringLiteral("/imported.gep");
    QFile::remove(saved);
    Shell().m_dialogs->Saves.push_back(saved);
    const std::size_t before = Shell().RunWindows().size();

    bool driven = false;
    QTimer find;
    find.setInterval(5);
    QObject::connect(&find, &QTimer::timeout, [&] {
        wizard::frmNewRun* form = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<wizard::frmNewRun*>(top); shown && shown->isVisible())
                form = shown;
        if (!form || driven)
            return;
        driven = true;
        find.stop();
        form->FileEdit()->setText(csv);
        CancelWhileItRuns("the reading", wizard::frmNewRun::WorkProbe(), ProgressDialogCancel, 0.0,
                          [&] { form->next(); });
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::DataPage);
        EXPECT_TRUE(form->Message().contains(QStringLiteral("cancelled"))) << form->Message().toStdString();
        EXPECT_EQ(form->Preview()->rowCount(), 0);
        EXPECT_EQ(form->InputsList()->count(), 0) << "a cancelled reading offered its columns";

        // The wizard answers: the same file is read to its end, and its
        // pages lead to the run.
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::ProblemPage) << form->Message().toStdString();
        EXPECT_TRUE(form->DataNote().startsWith(QStringLiteral("100000 records"))) << form->DataNote().toStdString();
        form->next();
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::NamePage) << form->Message().toStdString();
        form->NameEdit()->setText(QStringLiteral("imported"));
        // Cancelled while the run's records are written: no file, the
        // wizard on its last page.
        {
            CancelWhileHeld cancel(wizard::frmNewRun::WorkProbe(), ProgressDialogCancel, 0.5);
            form->button(QWizard::FinishButton)->click();
            EXPECT_TRUE(cancel.Clicked) << "the writing showed no progress dialog with a Cancel";
        }
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::NamePage);
        EXPECT_TRUE(form->Message().contains(QStringLiteral("cancelled"))) << form->Message().toStdString();
        EXPECT_EQ(WizardFiles(*form, QStringLiteral("imported")), QStringList()) << "a cancelled writing left a file";
        form->button(QWizard::FinishButton)->click();
        if (form->isVisible()) {
            ADD_FAILURE() << "Finish did not make the run: " << form->Message().toStdString();
            form->reject();
        }
    });
    find.start();
    EXPECT_TRUE(Shell().ClickMenu(cmd::kNewRun));
    find.stop();
    ASSERT_TRUE(driven) << "no wizard showed";
    ASSERT_TRUE(Shell().WaitFor([&] { return Shell().RunWindows().size() > before; }, 60000))
        << "the new run did not open";
    const auto run = RunOf(Shell().RunWindows().back());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Rows(*run, IRun::kTraining), kRecords);
    EXPECT_TRUE(QFile::exists(saved));
}

} // namespace
} // namespace journeys
