// Data > Change Dataset on a run of 100,000 records: the file's records are
// read and written behind the progress dialog. Cancelled while they are
// written, the run and its file are as they were and the window answers;
// the same change then completes.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "platform/wizard/WorkOffThread.h"
#include "platform/wizard/frmChangeSet.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
constexpr int kNewRecords = 60000;

// The response of the run's records and of the new ones.
double Response(const std::vector<double>& x) { return x[0] - x[1] * x[2]; }

// The records of the working file's data sets, as one digest.
QByteArray DataDigest(const QString& workingFile)
{
    return RecordsDigest(workingFile, {"TrainingSet", "TestingSet", "OriginalData"});
}

class ChangeDataSetStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(
            QStringLiteral("change-large.gep"),
            {.Records = kRecords, .Seed = 37, .Response = Response, .Source = QStringLiteral("change-large.csv")},
            "FF_1_3.db");
        // New training records of the same variables.
        s_file = Folder() + QStringLiteral("/change-new.csv");
        ASSERT_TRUE(
            testsupport::WriteGeneratedText({.Records = kNewRecords, .Seed = 41, .Response = Response}, s_file));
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
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("change-stop.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const QByteArray dataBefore = DataDigest(run->Path());
    const int training = run->GetDataset(IRun::kTraining)->Rows();
    const double first = run->GetDataset(IRun::kTraining)->GetItem(0, 0);
    Shell().m_prompts.clear();

    // Held in the writing (the second half of the shares).
    testsupport::CancelWhileItRuns("the change", wizard::WorkProbe(), testsupport::ProgressDialogCancel, 0.6,
                                   [&] { ChangeTraining(false); });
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
