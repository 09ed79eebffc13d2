// Data > Change Dataset on a run of 100,000 records: the file's records are
// read and written behind the progress dialog. Cancelled while they are
// written, the run and its file are as they were and the window answers;
// the same change then completes.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/wizard/WorkOffThread.h"
#include "platform/wizard/frmChangeSet.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <random>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
constexpr int kNewRecords = 60000;

QByteArray DataDigest(const QString& workingFile)
{
    runfile::SqliteDb db(workingFile.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : {"TrainingSet", "TestingSet", "OriginalData"}) {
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

QAbstractButton* ProgressCancel()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(top);
            dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("frmReadProgress"))
            return dialog->findChild<QPushButton*>();
    return nullptr;
}

class ChangeDataSetStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = Folder() + QStringLiteral("/change-large.gep");
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Seed = 37;
        spec.Source = QStringLiteral("change-large.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] - x[1] * x[2]; };
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), s_run);
        // New training records of the same variables.
        s_file = Folder() + QStringLiteral("/change-new.csv");
        std::FILE* file = std::fopen(QFile::encodeName(s_file).constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "x0,x1,x2,x3,x4,y\n");
        std::mt19937_64 rng(41);
        std::uniform_real_distribution<double> value(-10.0, 10.0);
        for (int r = 0; r < kNewRecords; ++r) {
            double x[5];
            for (double& v : x)
                v = value(rng);
            std::fprintf(file, "%.6g,%.6g,%.6g,%.6g,%.6g,%.6g\n", x[0], x[1], x[2], x[3], x[4], x[0] - x[1] * x[2]);
        }
        ASSERT_EQ(std::fclose(file), 0);
    }

protected:
    // Data > Change Dataset of the training set from the text file; the
    // file dialog's OK is pressed, and pressed again when `retry`, else its
    // Cancel after the first attempt; what the dialog said after the first
    // goes to m_message.
    void ChangeTraining(bool retry)
    {
        Answer([](QDialog& dialog) {
            Child<QAbstractButton>(dialog, "optDataSet1")->click();
            Child<QAbstractButton>(dialog, "OKButton")->click();
        });
        QPointer<wizard::frmChangeSet> seen;
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<wizard::frmChangeSet*>(QApplication::activeModalWidget());
            if (!dialog || dialog == seen)
                return;
            seen = dialog;
            shown = true;
            poll.stop();
            dialog->FileEdit()->setText(s_file);
            dialog->accept();
            m_message = dialog->Message();
            if (dialog->isVisible()) {
                if (retry)
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
        poll.start();
        EXPECT_TRUE(Shell().ClickMenu(cmd::kChangeDataSet));
        EXPECT_TRUE(shown) << "no dialog asked for the file";
    }

    static QString s_run;
    static QString s_file;
    QString m_message;
};

QString ChangeDataSetStopJourney::s_run;
QString ChangeDataSetStopJourney::s_file;

TEST_F(ChangeDataSetStopJourney, ACancelledChangeLeavesTheRunAsItWasThenCompletes)
{
    const QString path = Folder() + QStringLiteral("/change-stop.gep");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s_run, path));
    const std::size_t before = Shell().RunWindows().size();
    Shell().OpenWithCommand(path);
    ASSERT_TRUE(Shell().WaitFor([&] { return Shell().RunWindows().size() > before; }, 60000));
    shell::BaseChild* window = Shell().RunWindows().back();
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const QByteArray dataBefore = DataDigest(run->Path());
    const int training = run->GetDataset(IRun::kTraining)->Rows();
    const double first = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    {
        // Held in the writing (the second half of the shares).
        testsupport::CancelWhileHeld cancel(wizard::WorkProbe(), ProgressCancel, 0.6);
        ChangeTraining(false);
        EXPECT_TRUE(cancel.Held()) << "the change told no progress while it wrote";
        EXPECT_TRUE(cancel.Clicked) << "the change showed no progress dialog with a Cancel";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn during the change";
    }
    EXPECT_TRUE(m_message.contains(QStringLiteral("Cancelled"))) << m_message.toStdString();
    EXPECT_EQ(DataDigest(run->Path()), dataBefore) << "a cancelled change wrote records";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), training);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 0), first);

    // The window answers: the same change runs to its end.
    EXPECT_TRUE(Shell().MenuReachable(cmd::kChangeDataSet));
    ChangeTraining(true);
    EXPECT_TRUE(m_message.isEmpty()) << m_message.toStdString();
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), kNewRecords);
    EXPECT_NE(DataDigest(run->Path()), dataBefore);
    EXPECT_NE(run->GetDataset(IRun::kTraining)->GetItem(0, 0), first);
}

} // namespace
} // namespace journeys
