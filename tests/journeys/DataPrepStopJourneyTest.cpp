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
#include "interfaces/IModelHistory.h"
#include "interfaces/RunParameter.h"
#include "library/data/frmDeleteRecord.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/wizard/frmNewRun.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"
#include "support/KeyClicks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <map>
#include <random>

namespace journeys {
namespace {

using testsupport::CancelWhileHeld;
using testsupport::WaitFormCancel;

constexpr int kRecords = 100000;
constexpr long kTraining = kRecords - kRecords / 10;

// The records of the working file's data sets, row by row, as one digest:
// equal digests, equal data.
QByteArray DataDigest(const QString& workingFile)
{
    runfile::SqliteDb db(workingFile.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : {"TrainingSet", "TestingSet"}) {
        hash.addData(QByteArray(table));
        runfile::SqliteStatement rows(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY row");
        while (rows.Step())
            for (int c = 0; c < rows.ColumnCount(); ++c) {
                const double value = rows.GetDouble(c);
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
            }
    }
    return hash.result().toHex();
}

long StoredLong(IRun& run, const char* key)
{
    return static_cast<long>(foundation::RunHelper::GetParam(QLatin1String(key), &run, 0).toDouble());
}

long Rows(IRun& run, int set)
{
    const auto data = run.GetDataset(set);
    return data ? static_cast<long>(data->Rows()) : 0;
}

QAbstractButton* WizardProgressCancel()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(top);
            dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("frmReadProgress"))
            return dialog->findChild<QPushButton*>();
    return nullptr;
}

// A text file of kRecords records of five inputs and a response, their
// names on the first line.
void WriteCsv(const QString& path)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "a,b,c,d,e,y\n");
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    for (int r = 0; r < kRecords; ++r) {
        double x[5];
        for (double& v : x)
            v = value(rng);
        std::fprintf(file, "%.6g,%.6g,%.6g,%.6g,%.6g,%.6g\n", x[0], x[1], x[2], x[3], x[4], x[0] * x[1] - x[2]);
    }
    ASSERT_EQ(std::fclose(file), 0);
}

class DataPrepStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = Folder() + QStringLiteral("/prep-large.gep");
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Seed = 23;
        spec.Source = QStringLiteral("prep-large.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; };
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), s_run);
        // A classification run of three classes, by ranges of x0.
        s_classes = Folder() + QStringLiteral("/prep-classes.gep");
        testsupport::GeneratedRun classes;
        classes.Records = kRecords;
        classes.Seed = 29;
        classes.Source = QStringLiteral("prep-classes.csv");
        classes.Classes = true;
        classes.ClassCount = 3;
        classes.Response = [](const std::vector<double>& x) { return x[0] < -3.0 ? 0.0 : x[0] < 3.0 ? 1.0 : 2.0; };
        testsupport::WriteGeneratedRun(classes, QStringLiteral(MRVN_BIN_DIR "/templates/CL_1_3.db"), s_classes);
    }

protected:
    shell::BaseChild* OpenLarge(const QString& copyName, const QString& source = s_run)
    {
        const QString path = Folder() + QLatin1Char('/') + copyName;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        const std::size_t before = Shell().RunWindows().size();
        Shell().OpenWithCommand(path);
        Shell().WaitFor([&] { return Shell().RunWindows().size() > before; }, 60000);
        const auto windows = Shell().RunWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }

    // Data > Partition with `training` records to train on, the records
    // shuffled.
    void Partition(long training)
    {
        Answer([training](QDialog& dialog) {
            Child<QRadioButton>(dialog, "optPartitionType1")->click();
            auto* box = Child<QLineEdit>(dialog, "txtDataSet1");
            box->selectAll();
            testsupport::KeyClicks(box, QString::number(training));
            Child<QPushButton>(dialog, "OKButton")->click();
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
    shell::BaseChild* window = OpenLarge(QStringLiteral("partition.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_EQ(Rows(*run, IRun::kTraining), kTraining);
    const QByteArray dataBefore = DataDigest(run->Path());
    Shell().m_prompts.clear();

    {
        CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel);
        Partition(80000);
        EXPECT_TRUE(cancel.Held()) << "the partition told no progress";
        EXPECT_TRUE(cancel.Clicked) << "the partition showed no wait form with a Cancel";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the partition";
    }
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("cancelled"))) << "the Cancel was not told";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled partition changed the records";
    EXPECT_EQ(Rows(*run, IRun::kTraining), kTraining);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), kTraining);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTestSamples), kRecords - kTraining);

    // The window answers: the same partition runs to its end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets));
    Partition(80000);
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the partition said: " << prompt.Text.toStdString();
    EXPECT_EQ(Rows(*run, IRun::kTraining), 80000);
    EXPECT_EQ(Rows(*run, IRun::kValidation), kRecords - 80000);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kTrainSamples), 80000);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
}

TEST_F(DataPrepStopJourney, NormalizeCancelledLeavesTheDataAsTheyWereAndASecondOneCompletes)
{
    shell::BaseChild* window = OpenLarge(QStringLiteral("normalize.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    const double firstValue = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    {
        // Held past the save before the work (its share 0): the Cancel lands
        // in the normalization proper.
        CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 1e-9);
        Normalize(1);
        EXPECT_TRUE(cancel.Held()) << "the normalization told no progress";
        EXPECT_TRUE(cancel.Clicked) << "the normalization showed no wait form with a Cancel";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the normalization";
    }
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("as they were")));
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 0) << "the run took the cancelled normalization";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled normalization changed the records";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);

    // The window answers: the normalization runs to its end, and undone it
    // gives the records back.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    Normalize(1);
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the normalization said: " << prompt.Text.toStdString();
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 1);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
    EXPECT_NE(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);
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
    shell::BaseChild* window = OpenLarge(QStringLiteral("normalize-save.gep"));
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

    {
        // Held at the first share told: the save's, before the work.
        CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel);
        Normalize(1);
        EXPECT_TRUE(cancel.Held()) << "the save before the normalization ran on the window's thread";
        EXPECT_TRUE(cancel.Clicked) << "no wait form with a Cancel showed during the save";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the save";
    }
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("as they were")));
    EXPECT_EQ(Checksum(file), fileBefore) << "the stopped save changed the working file";
    EXPECT_EQ(DataDigest(file), dataBefore);
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 0) << "the run took the cancelled normalization";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), firstValue);

    // The window answers: the normalization then runs to its end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kNormalize));
    Normalize(1);
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the normalization said: " << prompt.Text.toStdString();
    EXPECT_EQ(StoredLong(*run, runfile::keys::kNormalizationType), 1);
    EXPECT_NE(DataDigest(file), dataBefore);
}

TEST_F(DataPrepStopJourney, ClassMergingCancelledLeavesTheClassesAsTheyWereAndASecondOneCompletes)
{
    shell::BaseChild* window = OpenLarge(QStringLiteral("merge.gep"), s_classes);
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    const std::map<double, long> classesBefore = ClassCounts(*run);
    ASSERT_EQ(classesBefore.size(), 3u);
    Shell().m_prompts.clear();

    {
        CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel);
        MergeClasses(QStringLiteral("2"));
        EXPECT_TRUE(cancel.Held()) << "the merging told no progress";
        EXPECT_TRUE(cancel.Clicked) << "the merging showed no wait form with a Cancel";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the merging";
    }
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("cancelled"))) << "the Cancel was not told";
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled merging changed the records";
    EXPECT_EQ(ClassCounts(*run), classesBefore) << "the run took the cancelled merging";

    // The window answers: the same merging runs to its end, the class
    // singled out becoming 1 and the two others 0.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMergeClasses));
    MergeClasses(QStringLiteral("2"));
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the merging said: " << prompt.Text.toStdString();
    const std::map<double, long> merged = {{0.0, classesBefore.at(0.0) + classesBefore.at(1.0)},
                                           {1.0, classesBefore.at(2.0)}};
    EXPECT_EQ(ClassCounts(*run), merged);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
}

TEST_F(DataPrepStopJourney, DeleteRecordsCancelledLeavesTheRecordsAsTheyWereAndASecondOneDeletesThem)
{
    shell::BaseChild* window = OpenLarge(QStringLiteral("delete.gep"), s_classes);
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray dataBefore = DataDigest(run->Path());
    ASSERT_EQ(Rows(*run, IRun::kTraining), kTraining);
    // Two training records and the first validation one.
    const QString ids = QStringLiteral("1 2 %1").arg(kTraining + 1);
    Shell().m_prompts.clear();

    {
        CancelWhileHeld cancel(foundation::WaitHelpers::ProgressProbe(), WaitFormCancel);
        DeleteRecords(ids);
        EXPECT_TRUE(cancel.Held()) << "the deletion told no progress";
        EXPECT_TRUE(cancel.Clicked) << "the deletion showed no wait form with a Cancel";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the deletion";
    }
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
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the deletion said: " << prompt.Text.toStdString();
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
    WriteCsv(csv);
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
        {
            CancelWhileHeld cancel(wizard::frmNewRun::WorkProbe(), WizardProgressCancel);
            form->next();
            EXPECT_TRUE(cancel.Held()) << "the reading told no progress";
            EXPECT_TRUE(cancel.Clicked) << "the reading showed no progress dialog with a Cancel";
            EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the reading";
        }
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
            CancelWhileHeld cancel(wizard::frmNewRun::WorkProbe(), WizardProgressCancel, 0.5);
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
