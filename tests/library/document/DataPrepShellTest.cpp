// The document's data-preparation operations reached as a user reaches them:
// a copy of a sample run opened in the real shell, the command sent through
// the main window's menus, the real dialog answered by its own widgets, then
// File > Save, the run closed and opened again from the user's file.
#include "DocumentShellFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunTreeStore.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/StopCondition.h"
#include "library/dataprep/frmPartitionDataSets.h"
#include "library/dataprep/frmSmallDialogs.h"
#include "library/document/Base.h"
#include "library/document/tree/frmTree.h"
#include "platform/shellbase/Hourglass.h"
#include "interfaces/IHub.h"

#include <QTreeWidget>
#include "library/foundation/RunHelper.h"
#include "library/results/LogisticAnalysis.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/wizard/frmChangeSet.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/KeyClicks.h"
#include "support/PreparedRunFixture.h"
#include "support/FileDigest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace documenttest {
namespace {

namespace keys = runfile::keys;

// Every cell of a data set, column by column.
using Cells = std::vector<std::vector<double>>;

// Copies the values into column vectors, so a snapshot keeps what the set held when a later step
// changes it. A null set gives no columns, and two such snapshots compare equal, so equality alone
// does not prove that there was data.
Cells Read(const std::shared_ptr<IDataSet>& set)
{
    Cells cells;
    if (!set)
        return cells;
    for (int c = 0; c < set->Columns(); ++c) {
        cells.emplace_back();
        for (int r = 0; r < set->Rows(); ++r)
            cells.back().push_back(set->GetItem(c, r));
    }
    return cells;
}

using testsupport::FileDigest;

// The old text is selected first, so the keys replace it instead of adding to it. Keys are used
// rather than setText because QLineEdit emits textEdited for a user's edit and not for setText.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    testsupport::KeyClicks(edit, text);
}

// Looks through the whole tree below the parent by object name. A missing widget is recorded with
// EXPECT, because an ASSERT returns without a value and cannot stand in a function that returns a
// pointer; the null pointer then goes back to the caller.
template <typename T>
T* Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Adds the dialog hook to the shell fixture. A test first installs the answer to a dialog, and
// starts the wait form's stopper if it needs one, then sends the command through Use, and last
// compares the run's data, stored parameters and file with what they were.
class DataPrepShellTest : public DocumentShellFixture {
protected:
    // The hook is kept after the base has set itself up, so TearDown puts back what was in place
    // at that moment.
    void SetUp() override
    {
        DocumentShellFixture::SetUp();
        m_show = document::Base::ShowDialog();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test object. Left in place, an answer written for
        // this test, which may refer to its local variables, would meet the dialogs of the next
        // one.
        document::Base::ShowDialog() = m_show;
        DocumentShellFixture::TearDown();
    }

    // Takes the last run window as the one just opened, so it relies on the order in which
    // RunWindows lists them. With no run window it returns null, which the tests assert against
    // before they use the run.
    std::shared_ptr<IRun> OpenSample(const char* name)
    {
        OpenWithCommand(Sample(QLatin1String(name)));
        const auto windows = RunWindows();
        return windows.empty() ? nullptr : RunOf(windows.back());
    }

    // File > Save, the run's window closed, the user's file opened again.
    std::shared_ptr<IRun> SaveCloseAndReopen(std::shared_ptr<IRun>& run)
    {
        // The path and the hash are needed after the run has been let go, so they are copied
        // first: the path to open the file again, the hash to name the window and to tell the old
        // run from the new.
        const QString path = run->OriginalPath();
        const QString hash = run->HashCode();
        Execute(cmd::kSave);
        EXPECT_FALSE(run->Changed()) << "saved";
        // The parameter is a reference so that this empties the caller's own pointer; otherwise
        // the test itself would keep the closed run alive. After the call the caller must go on
        // with the returned run.
        run.reset();
        // Drops earlier prompts, so that the check for an empty list below speaks of the closing
        // alone.
        m_prompts.clear();
        // Closed as the shell closes a run's window (the menu's Close): the
        // document is asked, then the window goes.
        EXPECT_TRUE(Form()->CloseChild(hash, false, 1));
        // processEvents on its own does not carry out deleteLater, so the deferred deletions are
        // sent explicitly. The rounds repeat because a deletion can post further events.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(m_prompts.empty()) << "a saved run closes without a question";
        EXPECT_FALSE(Pane()->OpenRuns()->Contains(hash)) << "closed";
        OpenWithCommand(path);
        for (shell::BaseChild* window : RunWindows()) {
            auto reopened = RunOf(window);
            // The path alone would also match a window still holding the old run. A different hash
            // shows that the file was really opened anew.
            if (reopened && reopened->OriginalPath() == path && reopened->HashCode() != hash)
                return reopened;
        }
        // Records the failure here and returns null, so the ASSERT_NE in the calling test ends
        // that test.
        ADD_FAILURE() << "the saved run did not open again";
        return nullptr;
    }

    // A menu command as the user reaches it: the menu's states brought up to
    // date (as opening the menu does), the command on, then chosen.
    void Use(long id)
    {
        Form()->ApplyStates();
        controls::CommandBars* bars = Form()->MainBar();
        controls::CommandBarControl* control = nullptr;
        // Bars are counted from 1, and the search ends at the first bar that holds the command.
        for (int i = 1; i <= bars->Count() && !control; ++i)
            control = controls::XTPHelper::FindControl(id, bars->Item(i));
        // An ASSERT leaves this helper, not the test that called it: the command is not executed,
        // and the test goes on with the failure recorded. A command that is found but switched off
        // is reported and executed all the same.
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(control->Enabled()) << "command " << id << " is off";
        Execute(id);
    }

    // The next data-preparation dialog is answered by `answer`.
    void Answer(std::function<void(QDialog&)> answer)
    {
        // The dialog is shown without a modal loop and the answer runs at once, so the hook
        // returns when the answer has pressed its button. The hook stays installed until another
        // Answer replaces it, so a second dialog would get the same reply.
        document::Base::ShowDialog() = [answer](QDialog& dialog) {
            dialog.show();
            answer(dialog);
        };
    }

    // The type selects the radio button by name, so type 3 presses optNorm3. The two bounds go
    // together: with an empty min neither field is touched, even if a max was given.
    void Normalise(long type, const QString& min = {}, const QString& max = {})
    {
        // Captures by value because the hook is stored beyond this call, when the parameters no
        // longer exist.
        Answer([=](QDialog& dialog) {
            auto* radio = dialog.findChild<QRadioButton*>(QStringLiteral("optNorm%1").arg(type));
            ASSERT_NE(radio, nullptr);
            radio->click();
            if (!min.isEmpty()) {
                Type(Child<QLineEdit>(dialog, "txtMin"), min);
                Type(Child<QLineEdit>(dialog, "txtMax"), max);
            }
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        Use(cmd::kNormalize);
    }

    // Only installs the answer; the dialog comes with the Use that follows.
    void Cancel()
    {
        Answer([](QDialog& dialog) { Child<QPushButton>(dialog, "CancelButton")->click(); });
    }

    // Presses the wait form's Cancel as soon as one shows.
    void StopTheWaitForm()
    {
        // Cleared each time, so that a true value afterwards belongs to this wait form and not to
        // an earlier one.
        m_stopped = false;
        // The timer belongs to m_sender, which deletes it if no wait form ever shows. It has to be
        // started before the command, since its ticks come while the command under way handles
        // events.
        auto* timer = new QTimer(&m_sender);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The wait form is known by its object name and must be visible. If its button is
                // missing or still disabled, the search moves on and the next tick tries again.
                auto* stop = w->isVisible() && w->objectName() == QLatin1String("frmWait")
                                 ? w->findChild<QPushButton*>(QStringLiteral("cmdStop"))
                                 : nullptr;
                if (!stop || !stop->isEnabled())
                    continue;
                stop->click();
                m_stopped = true;
                // Stopped after one press, so a wait form that shows later is left to run to its
                // end.
                timer->stop();
                timer->deleteLater();
                return;
            }
        });
        timer->start();
    }

    // Reads the parameter through RunHelper, not from the data sets, so a test can check that the
    // two agree. The -1 passed along is none of the values the tests expect, and a value that is
    // not a number would become 0.
    static long Stored(const char* key, IRun* run)
    {
        return foundation::RunHelper::GetParam(QLatin1String(key), run, -1).toLongLong();
    }

    // The dialog hook as it was before the test, put back in TearDown.
    std::function<void(QDialog&)> m_show;
    // Set by the stopper's timer after it has pressed the button. Without this check a test of
    // cancelling could pass though nothing had been interrupted.
    bool m_stopped = false;
};

// The smallest and largest value and the mean of a column.
struct Summary {
    double Min, Max, Mean;
};
// The column must hold at least one value, since front() on an empty vector is undefined. Each
// value is divided before it is added: 1, 2, 3 give 1/3 + 2/3 + 1 = 2. The rounding in these sums
// is one reason why the mean is compared with a tolerance.
Summary Summarise(const std::vector<double>& column)
{
    Summary s{column.front(), column.front(), 0};
    for (double v : column) {
        s.Min = std::min(s.Min, v);
        s.Max = std::max(s.Max, v);
        s.Mean += v / double(column.size());
    }
    return s;
}

// Goes through cancel in the dialog, stop in the wait form, each kind of normalization with its
// undoing, and last the same across a save. The two snapshots taken at the start are the measure
// for each undo, also on the reopened run.
TEST_F(DataPrepShellTest, NormalisingAndUndoingItRoundTripsAndSurvivesSaveAndReopen)
{
    Start();
    auto run = OpenSample("Diabetes.gep");
    ASSERT_NE(run, nullptr);
    const Cells training = Read(run->GetDataset(IRun::kTraining));
    const Cells validation = Read(run->GetDataset(IRun::kValidation));
    ASSERT_FALSE(training.empty());
    ASSERT_FALSE(validation.empty());

    // Cancel changes nothing.
    const QByteArray working = FileDigest(run->Path());
    // Both sides are checked after the cancel: the run's changed flag in memory and the digest of
    // its working file on disk.
    Cancel();
    Use(cmd::kNormalize);
    EXPECT_FALSE(run->Changed());
    EXPECT_EQ(FileDigest(run->Path()), working);

    // Stop in the wait form half way: the data and the stored choice stay as
    // they were, and the user is told that the normalization was cancelled
    // (not that it failed).
    const long initialType = Stored(keys::kNormalizationType, run.get());
    m_prompts.clear();
    // Started before Normalise, because Normalise returns only when the command has ended and the
    // wait form is gone.
    StopTheWaitForm();
    Normalise(2);
    EXPECT_TRUE(m_stopped);
    EXPECT_EQ(Stored(keys::kNormalizationType, run.get()), initialType);
    EXPECT_EQ(Read(run->GetDataset(IRun::kTraining)), training);
    EXPECT_TRUE(Prompted(QStringLiteral("The normalization was cancelled; nothing was changed.")));
    EXPECT_FALSE(Prompted(QStringLiteral("The data could not be normalized: they are as they were.")));

    // One kind of normalization with the bounds typed for it and the result to expect. Low decides
    // for both limits: when it is NaN, High is not looked at.
    struct Case {
        long Type;
        QString Min, Max;
        double Low, High; // the training columns' range after; NaN: not checked
        bool MeanZero;
    };
    // Type 1 is checked by its mean alone, type 2 by the range 0 to 1, and type 3 by the bounds
    // typed into the dialog, here -5 and 5.
    const Case cases[] = {
        {1, {}, {}, NAN, NAN, true},
        {2, {}, {}, 0.0, 1.0, false},
        {3, QStringLiteral("-5"), QStringLiteral("5"), -5.0, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Normalise(c.Type, c.Min, c.Max);
        EXPECT_TRUE(run->Changed());
        EXPECT_EQ(Stored(keys::kNormalizationType, run.get()), c.Type);
        const Cells now = Read(run->GetDataset(IRun::kTraining));
        ASSERT_EQ(now.size(), training.size());
        // Guards the checks below: each turn begins with the sample's own values, as the previous
        // turn ended with an undo, so equal data would mean that nothing was normalised.
        EXPECT_NE(now, training);
        // Every column, the response of this function-finding run too.
        for (std::size_t col = 0; col < now.size(); ++col) {
            const Summary s = Summarise(now[col]);
            if (c.MeanZero) {
                EXPECT_NEAR(s.Mean, 0.0, 1e-9) << col;
            }
            // NaN compares unequal even to itself, so the mark has to be tested with isnan.
            if (!std::isnan(c.Low)) {
                EXPECT_NEAR(s.Min, c.Low, 1e-9) << col;
                EXPECT_NEAR(s.Max, c.High, 1e-9) << col;
            }
        }
        // Undoing gives the very values back.
        Normalise(0);
        EXPECT_EQ(Stored(keys::kNormalizationType, run.get()), 0);
        // Compared with exact equality, unlike the ranges above. Values worked back by a formula
        // and off in the last digit would fail here.
        EXPECT_EQ(Read(run->GetDataset(IRun::kTraining)), training);
        EXPECT_EQ(Read(run->GetDataset(IRun::kValidation)), validation);
    }

    // Normalised, saved, closed and opened again: still normalised, and the
    // originals still come back.
    Normalise(2);
    // From here on run is null; the rest of the test works on reopened.
    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Stored(keys::kNormalizationType, reopened.get()), 2);
    const Cells saved = Read(reopened->GetDataset(IRun::kTraining));
    ASSERT_EQ(saved.size(), training.size());
    for (std::size_t col = 0; col < saved.size(); ++col) {
        const Summary s = Summarise(saved[col]);
        EXPECT_NEAR(s.Min, 0.0, 1e-9) << col;
        EXPECT_NEAR(s.Max, 1.0, 1e-9) << col;
    }
    // Undone on the reopened run, in the same session: the very values back.
    Normalise(0);
    EXPECT_EQ(Stored(keys::kNormalizationType, reopened.get()), 0);
    EXPECT_EQ(Read(reopened->GetDataset(IRun::kTraining)), training);
    EXPECT_EQ(Read(reopened->GetDataset(IRun::kValidation)), validation);
}

// Splits the records anew, then deletes the validation set, with a save and reopening after each
// step. The second step starts from the reopened run, so it also shows that a run read from its
// file can be changed and saved again.
TEST_F(DataPrepShellTest, PartitionAndValidationSetDeletionSurviveSaveAndReopen)
{
    Start();
    auto run = OpenSample("BreastCancer.gep");
    ASSERT_NE(run, nullptr);
    // Both sets are added up because the new partition deals out the records of both.
    const int total = run->GetDataset(IRun::kTraining)->Rows() + run->GetDataset(IRun::kValidation)->Rows();

    // Cancel leaves the working file as it was.
    const QByteArray working = FileDigest(run->Path());
    Cancel();
    Use(cmd::kPartitionDataSets);
    EXPECT_FALSE(run->Changed());
    EXPECT_EQ(FileDigest(run->Path()), working);

    // Odds/Evens: the odd records train.
    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optPartitionType2")->click();
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Use(cmd::kPartitionDataSets);
    EXPECT_TRUE(run->Changed());
    // Takes the run as a parameter so that the same rules are applied before the save and after
    // reopening. Records are numbered from 1, so the odd half gets the extra one: of 7 records, 1
    // 3 5 7 train, (7 + 1) / 2 = 4, and 7 / 2 = 3 validate.
    const auto check = [total](IRun& r) {
        const auto train = r.GetDataset(IRun::kTraining);
        const auto test = r.GetDataset(IRun::kValidation);
        ASSERT_TRUE(train && test);
        EXPECT_EQ(train->Rows(), (total + 1) / 2);
        EXPECT_EQ(test->Rows(), total / 2);
        for (int row = 0; row < train->Rows(); ++row)
            ASSERT_EQ(train->GetRowOriginalIndex(row) % 2, 1) << row;
        for (int row = 0; row < test->Rows(); ++row)
            ASSERT_EQ(test->GetRowOriginalIndex(row) % 2, 0) << row;
        // The stored count must follow the split, or the file would describe other sets than the
        // run holds.
        EXPECT_EQ(Stored(keys::kTrainSamples, &r), (total + 1) / 2);
    };
    check(*run);
    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    check(*reopened);

    // On the reopened run, in the same session: the validation set goes, and
    // stays gone.
    Use(cmd::kDeleteValidationSet);
    EXPECT_FALSE(reopened->HasTestingSet());
    EXPECT_TRUE(reopened->Changed());
    auto again = SaveCloseAndReopen(reopened);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->HasTestingSet());
    // The training set keeps its size: the records of the deleted set are dropped, not moved over
    // to it.
    EXPECT_EQ(again->GetDataset(IRun::kTraining)->Rows(), (total + 1) / 2);
}

// The dialog is answered with OK, so the partition really starts and is broken off in its wait
// form. The sets in memory, the stored count and the sets read again must then match the values
// from before.
TEST_F(DataPrepShellTest, StoppingAPartitionInItsWaitFormLeavesTheDataSetsAsTheyWere)
{
    Start();
    auto run = OpenSample("BreastCancer.gep");
    ASSERT_NE(run, nullptr);
    const Cells training = Read(run->GetDataset(IRun::kTraining));
    const Cells validation = Read(run->GetDataset(IRun::kValidation));
    const long trainSamples = Stored(keys::kTrainSamples, run.get());
    m_prompts.clear();
    StopTheWaitForm();
    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optPartitionType2")->click();
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Use(cmd::kPartitionDataSets);
    EXPECT_TRUE(m_stopped);
    EXPECT_TRUE(Prompted(QStringLiteral("The partition was cancelled; nothing was changed.")));
    EXPECT_EQ(Read(run->GetDataset(IRun::kTraining)), training);
    EXPECT_EQ(Read(run->GetDataset(IRun::kValidation)), validation);
    // The count is checked as well as the cells, since a count changed alone would no longer fit
    // the sets.
    EXPECT_EQ(Stored(keys::kTrainSamples, run.get()), trainSamples);
    // The file agrees: what it holds comes back when the sets are read again.
    run->ReloadDataSets();
    EXPECT_EQ(Read(run->GetDataset(IRun::kTraining)), training);
}

// Follows new records from a text file into the run, through a save, and on into the engine. The
// validation set is not part of the change and must come back as it was.
TEST_F(DataPrepShellTest, ATrainingSetFromATextFileSurvivesSaveAndReopenAndTheNextRunEvolvesOnIt)
{
    Start();
    auto run = OpenSample("Diabetes.gep");
    ASSERT_NE(run, nullptr);
    const Cells validation = Read(run->GetDataset(IRun::kValidation));

    // Twelve records of the run's variables, the response the age plus the bmi.
    Cells expected(11);
    QByteArray text = "age,sex,bmi,bp,s1,s2,s3,s4,s5,s6,progression\n";
    // Record r = 1 is 31, 2, 20.5, 81, 152, 91, 41, 4, 4.25, 71 and the response 51.5, which is 31
    // + 20.5.
    for (int r = 0; r < 12; ++r) {
        const std::vector<double> record{30.0 + r, double(1 + r % 2), 20.0 + 0.5 * r, 80.0 + r, 150.0 + 2 * r, 90.0 + r,
                                         40.0 + r, 3.0 + r % 3,       4.0 + 0.25 * r, 70.0 + r, 50.0 + 1.5 * r};
        for (std::size_t c = 0; c < record.size(); ++c) {
            // The text is written record by record, but the expected cells are kept by column, the
            // layout that Read returns.
            expected[c].push_back(record[c]);
            // The values are whole numbers, halves and quarters with few digits. They fit the six
            // digits that QByteArray::number writes and are exact as doubles, so the cells read
            // back can be compared without a tolerance. The last field of a record ends the line
            // instead of taking a comma.
            text += QByteArray::number(record[c]) + (c + 1 < record.size() ? "," : "\n");
        }
    }
    const QString csv = m_dir.filePath(QStringLiteral("new-training.csv"));
    {
        // The inner block ends the file's life here, which flushes and closes it before the dialog
        // is given its path.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Change Dataset: the training set, from a text file; then the file
    // typed into the next dialog.
    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optDataSet1")->click();
        // The source type is checked and not set: the test relies on the dialog offering a text
        // file from the start.
        EXPECT_EQ(Child<QComboBox>(dialog, "cmbDataSourceType")->currentText(), QStringLiteral("Text File"));
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    bool typed = false;
    // The file dialog is a second window, shown while the command is still running, so it is
    // answered by a timer that looks for it among the top-level widgets. As above, the timer must
    // be running before the command is sent.
    auto* timer = new QTimer(&m_sender);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [&typed, timer, csv] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<wizard::frmChangeSet*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            Type(dialog->FileEdit(), csv);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // Without this flag a file dialog that never showed would be noticed only through the
            // wrong data further down.
            typed = true;
            timer->stop();
            timer->deleteLater();
            return;
        }
    });
    timer->start();
    Use(cmd::kChangeDataSet);
    EXPECT_TRUE(typed) << "the file dialog showed";
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(Read(run->GetDataset(IRun::kTraining)), expected);
    // The text has twelve records below its heading line, and the stored count must be theirs, not
    // that of the set replaced.
    EXPECT_EQ(Stored(keys::kTrainSamples, run.get()), 12);

    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Read(reopened->GetDataset(IRun::kTraining)), expected);
    EXPECT_EQ(Read(reopened->GetDataset(IRun::kValidation)), validation);

    // The next run evolves on the new records: the engine tests its best
    // model against the file's responses.
    shell::BaseChild* window = nullptr;
    // Other run windows may be open, so the window is found by the very run object it holds.
    for (shell::BaseChild* w : RunWindows())
        if (RunOf(w) == reopened)
            window = w;
    ASSERT_NE(window, nullptr);
    Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
         QStringLiteral("Run"), ObjectToVariant<IRun>(reopened));
    auto* panel = qobject_cast<runner::ctlRun*>(BaseOf(window)->PanelWidget(document::Base::RunPanel));
    ASSERT_NE(panel, nullptr);
    auto* stopCondition = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbStopCondition")));
    // The entry is found by the value attached to it, so its place in the list and its wording do
    // not matter.
    const int generations =
        stopCondition->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    stopCondition->setCurrentIndex(generations);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand for handlers that wait for it.
    emit stopCondition->activated(generations);
    auto* stopValue = qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtStopValue")));
    Type(stopValue, QStringLiteral("10"));
    // editingFinished comes with Return or the loss of focus, and typing alone brings neither.
    emit stopValue->editingFinished();
    const long before = reopened->Models()->Count();
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
    // The start button only sets the series going. The test waits for its end and then handles the
    // events still queued before it counts the models.
    panel->Presenter().WaitForSeries();
    QApplication::processEvents();
    EXPECT_GT(reopened->Models()->Count(), before);
    std::vector<double> targets, outputs;
    ASSERT_TRUE(results::ThresholdsCalculator::EngineOutputsOn(*reopened, IRun::kTraining, targets, outputs));
    // The targets must equal the response column of the text file exactly. The outputs depend on
    // the model that was evolved, so just their number is checked.
    EXPECT_EQ(targets, expected.back());
    EXPECT_EQ(outputs.size(), expected.back().size());
}

// Turns the response into 0 and 1 by its average. The expected classes are worked out here from
// snapshots taken before the command, and the same check runs before the save and after reopening.
TEST_F(DataPrepShellTest, DiscretisingTheResponseSurvivesSaveAndReopen)
{
    Start();
    auto run = OpenSample("Diabetes.gep");
    ASSERT_NE(run, nullptr);
    const auto train = run->GetDataset(IRun::kTraining);
    // The inputs are columns 0 to TerminalCount() - 1, so the count is also the index of the
    // response, which follows them.
    const int response = train->TerminalCount();
    const Cells before = Read(train);
    const Cells beforeValidation = Read(run->GetDataset(IRun::kValidation));
    // Above the training response's average: 1; else 0.
    const double average = Summarise(before[std::size_t(response)]).Mean;
    const auto above = [average](const std::vector<double>& column) {
        std::vector<double> classes;
        // A value equal to the average falls in class 0: for 1, 2, 3 the average is 2 and the
        // classes are 0, 0, 1.
        for (double v : column)
            classes.push_back(v > average ? 1.0 : 0.0);
        return classes;
    };

    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optType1")->click();
        auto* kind = Child<QComboBox>(dialog, "cmbThresholdType");
        kind->setCurrentIndex(0); // Average
        // Sent by hand because setCurrentIndex does not emit activated, and choosing the index
        // already current would emit no change either.
        emit kind->activated(0);
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Use(cmd::kMergeClasses);
    EXPECT_TRUE(run->Changed());
    const auto check = [&](IRun& r) {
        const Cells now = Read(r.GetDataset(IRun::kTraining));
        const Cells validation = Read(r.GetDataset(IRun::kValidation));
        EXPECT_EQ(now[std::size_t(response)], above(before[std::size_t(response)]));
        // The validation records are cut at the average of the training response, not at their
        // own.
        EXPECT_EQ(validation[std::size_t(response)], above(beforeValidation[std::size_t(response)]));
        for (int col = 0; col < response; ++col)
            EXPECT_EQ(now[std::size_t(col)], before[std::size_t(col)]) << "input " << col << " untouched";
    };
    check(*run);
    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    check(*reopened);
}

// Gives the run two models and remembers their genes and chromosomes. After the command each must
// be one gene longer with its old codes in front, and the stored gene count must have grown with
// them.
TEST_F(DataPrepShellTest, ANeutralGeneReachesEveryModelAndSurvivesSaveAndReopen)
{
    Start();
    auto run = OpenSample("Diabetes.gep");
    ASSERT_NE(run, nullptr);
    IModelHistory* models = run->Models();
    ASSERT_NE(models, nullptr);
    // Two models of one variable per gene (d0 and d1).
    for (int variable : {0, 1}) {
        auto model = models->NewModel(*run);
        QString text, error;
        // A chromosome is written as one code for each position, separated by commas: 3 genes of
        // size 4 would take 12 codes and 11 commas. The same variable code at each position fills
        // the genes completely.
        for (long i = 0; i < model->Genes() * model->GeneSize(); ++i)
            text += (i ? QStringLiteral(",") : QString()) + QString::number(runfile::codes::VariableCode(variable));
        ASSERT_TRUE(model->SetChromosomeText(text, error)) << error.toStdString();
        model->SetIndex(variable + 1);
        models->SetCurrentModel(model);
    }
    ASSERT_EQ(models->Count(), 2);
    std::vector<long> genes;
    std::vector<QString> chromosomes;
    // The history counts its models from 1 and the vectors from 0, hence the k - 1 below.
    for (long k = 1; k <= models->Count(); ++k) {
        genes.push_back(models->Item(k)->Genes());
        chromosomes.push_back(models->Item(k)->ChromosomeText());
    }
    Use(cmd::kAddNeutralGene);
    EXPECT_TRUE(run->Changed()) << "the user is asked to save the new genes";
    EXPECT_EQ(Stored(keys::kGenes, run.get()), genes.front() + 1);
    for (long k = 1; k <= models->Count(); ++k) {
        EXPECT_EQ(models->Item(k)->Genes(), genes[std::size_t(k - 1)] + 1) << k;
        // The new gene is added at the end. A gene put in front or between would shift the old
        // codes and fail this check, though the count would be right.
        EXPECT_TRUE(models->Item(k)->ChromosomeText().startsWith(chromosomes[std::size_t(k - 1)])) << k;
    }
    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Stored(keys::kGenes, reopened.get()), genes.front() + 1);
    for (long k = 1; k <= reopened->Models()->Count(); ++k)
        EXPECT_EQ(reopened->Models()->Item(k)->Genes(), genes[std::size_t(k - 1)] + 1) << k;
}

// Maps a category and then a missing value in the same run, saving once at the end, so the file
// has to hold both changes together.
TEST_F(DataPrepShellTest, CategoryAndMissingValueMappingsSurviveSaveAndReopen)
{
    Start();
    // Record 3 (training row 2) is blue and its x is missing.
    const QString path = m_dir.filePath(QStringLiteral("Prepared.gep"));
    prepfixture::WritePreparedRun(path.toStdString());
    OpenWithCommand(path);
    ASSERT_FALSE(RunWindows().empty()) << "the prepared run opens";
    auto run = RunOf(RunWindows().back());
    // GetItem takes the column first and then the row, both from 0. The category in column 1 reads
    // as 3 before it is mapped, which makes the change to 7 visible.
    ASSERT_EQ(run->GetDataset(IRun::kTraining)->GetItem(1, 2), 3.0);

    // blue is mapped to 7.
    Answer([](QDialog& dialog) {
        auto* table = Child<QTableWidget>(dialog, "rcMappings");
        // The row count and the text of the row are asserted first, so the new number cannot be
        // given to another category by mistake.
        ASSERT_EQ(table->rowCount(), 3);
        ASSERT_EQ(table->item(2, 1)->text(), QStringLiteral("blue"));
        table->item(2, 4)->setText(QStringLiteral("7"));
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Use(cmd::kMapCategories);
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(1, 2), 7.0);
    // The mapping belongs to the variable and not to one set, so a blue record among the
    // validation records changes too.
    EXPECT_EQ(run->GetDataset(IRun::kValidation)->GetItem(1, 0), 7.0) << "record 7 is blue too";

    // The missing x takes the median of the present ones (1 2 4 5 6 7 8: 5).
    Answer([](QDialog& dialog) {
        auto* table = Child<QTableWidget>(dialog, "rcMappings");
        ASSERT_EQ(table->rowCount(), 1);
        // The kind of mapping is chosen in a combo box placed in the cell, so it is reached
        // through cellWidget; item would not give it.
        auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
        ASSERT_NE(type, nullptr);
        type->setCurrentIndex(1);
        emit type->activated(1);
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Use(cmd::kMapMissingValues);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetItem(0, 2), 5.0);

    auto reopened = SaveCloseAndReopen(run);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetDataset(IRun::kTraining)->GetItem(1, 2), 7.0);
    EXPECT_EQ(reopened->GetDataset(IRun::kValidation)->GetItem(1, 0), 7.0);
    EXPECT_EQ(reopened->GetDataset(IRun::kTraining)->GetItem(0, 2), 5.0);
    // A category left alone in the dialog must keep its number while another one is mapped.
    EXPECT_EQ(reopened->GetDataset(IRun::kTraining)->GetItem(1, 0), 1.0) << "red keeps its number";
}

// Converts the run to the other kind and back, each time into a new file, and reopens each result.
// The training cells of the sample serve as the measure in both directions.
TEST_F(DataPrepShellTest, ClassificationToLogisticRegressionAndBackSurviveReopening)
{
    Start();
    auto run = OpenSample("BreastCancer.gep");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->ProblemCategory(), categories::kClassification);
    const Cells training = Read(run->GetDataset(IRun::kTraining));

    struct Step {
        long Command;
        const char* File;
        long Category;
    };
    // The order matters: the second conversion needs a logistic regression run, which the first
    // one has left open.
    const Step steps[] = {
        {cmd::kConvertToLogisticRegression, "AsLogistic.gep", categories::kLogisticRegression},
        {cmd::kConvertToClassification, "AsClassification.gep", categories::kClassification},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.File);
        const QString target = m_dir.filePath(QLatin1String(step.File));
        // The new path goes along as the NEWPATH argument of the command. The test further down
        // that leaves it out shows that nothing is converted then.
        Send(step.Command, QStringLiteral("MainBar_Convert"), QStringLiteral("NEWPATH"), target);
        ASSERT_FALSE(RunWindows().empty());
        run = RunOf(RunWindows().back());
        EXPECT_EQ(run->ProblemCategory(), step.Category);
        EXPECT_EQ(run->OriginalPath(), target) << "the converted run is saved under the new name";
        // The converted run has already been written to its file, so it must not count as changed
        // before the save that follows.
        EXPECT_FALSE(run->Changed());
        auto reopened = SaveCloseAndReopen(run);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->ProblemCategory(), step.Category);
        EXPECT_EQ(Stored(keys::kProblemCategory, reopened.get()), step.Category);
        // The two classes stay 0 and 1: the data are those of the sample.
        EXPECT_EQ(Read(reopened->GetDataset(IRun::kTraining)), training);
        run = reopened;
    }
}

// Sends each analysis command for a run with one hand-made model and looks at the window while the
// command is still running, then checks that pointer and run tree are back to normal.
TEST_F(DataPrepShellTest, EachAnalysisCommandOpensItsViewOfTheCurrentModel)
{
    Start();
    auto run = OpenSample("BreastCancerLogistic.gep");
    ASSERT_NE(run, nullptr);
    IModelHistory* models = run->Models();
    auto model = models->NewModel(*run);
    QString text, error;
    for (long i = 0; i < model->Genes() * model->GeneSize(); ++i)
        text += (i ? QStringLiteral(",") : QString()) + QString::number(runfile::codes::VariableCode(0));
    ASSERT_TRUE(model->SetChromosomeText(text, error)) << error.toStdString();
    // The three numbers fit together: -0.5 * 14 + 7 = 0, so the line given by slope and intercept
    // crosses zero at the rounding threshold.
    model->SetSlope(-0.5);
    model->SetIntercept(7.0);
    model->SetRoundingThreshold(14.0);
    models->SetCurrentModel(model);

    // View is the text of the tab that must be in front when the command has opened the window.
    struct Case {
        long Command;
        const char* View;
    };
    const Case cases[] = {
        {cmd::kQuantileTable, "Quantile Table"},  {cmd::kCutoffPoints, "Cutoff Points"}, {cmd::kLiftChart, "Lift"},
        {cmd::kLogisticStatistics, "Statistics"}, {cmd::kLogisticAnalysis, "ROC Curve"},
    };
    const int records = run->GetDataset(IRun::kTraining)->Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.View);
        // These start with values that fail the checks below, so a window that never shows cannot
        // pass: no tab text, a count and a pointer of -1, and a tree that is enabled.
        QString shown;
        int counted = -1;
        int pointer = -1;
        bool treeEnabled = true;
        auto* timer = new QTimer(&m_sender);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<QDialog*>(w);
                // The window is recognised by its type, its visibility and its object name, since
                // other dialogs can be among the top-level widgets.
                if (!window || !window->isVisible() || window->objectName() != QLatin1String("LogisticRegression"))
                    continue;
                timer->stop();
                timer->deleteLater();
                // The command works under the wait pointer, the run tree off.
                pointer = shellbase::Hourglass::CurrentPointer();
                treeEnabled = Pane()->Tree()->isEnabled();
                auto* views = window->findChild<QTabWidget*>(QStringLiteral("tabViews"));
                shown = views->tabText(views->currentIndex());
                auto* quantiles = window->findChild<QTableWidget*>(QStringLiteral("grdQuantiles"));
                // Adds up column 1 of the quantile table. The sum must equal the number of
                // training records, so a record left out or counted twice shows up.
                counted = 0;
                for (int r = 0; r < quantiles->rowCount(); ++r)
                    counted += quantiles->item(r, 1)->text().toInt();
                // Closes the window from inside the timer, which lets the command finish and Use
                // return. The pointer and the tree had to be read before this.
                window->reject();
                return;
            }
        });
        timer->start();
        // The lambda refers to variables of this loop turn, so the timer must not live beyond it.
        // The QPointer turns null once the timer has been deleted, and deleting null does nothing.
        QPointer<QTimer> pending(timer);
        Use(c.Command);
        delete pending.data(); // when the window never showed
        EXPECT_EQ(shown.toStdString(), c.View);
        EXPECT_EQ(counted, records) << "every training record is in one quantile";
        EXPECT_EQ(pointer, shellbase::Hourglass::WaitPointer);
        EXPECT_FALSE(treeEnabled);
        EXPECT_TRUE(Pane()->Tree()->isEnabled());
        EXPECT_EQ(shellbase::Hourglass::CurrentPointer(), shellbase::Hourglass::DefaultPointer);
    }
}

// ProcessRunKindCommand tells by its return value whether the command was one of its own. Handled
// or not, it must leave the run tree enabled and the pointer at its default.
TEST_F(DataPrepShellTest, RunKindCommandsSayWhetherTheyWereTheirs)
{
    Start();
    auto run = OpenSample("BreastCancer.gep");
    ASSERT_NE(run, nullptr);
    struct Case {
        long Id;
        bool Dispatched;
    };
    // Conversions without a new path do nothing, but are still the pane's
    // own commands (the analysis views are shown above).
    const Case cases[] = {{cmd::kConvertToLogisticRegression, true},
                          {cmd::kConvertToClassification, true},
                          {cmd::kNormalize, false},
                          {cmd::kSave, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        // The arguments carry no NEWPATH, so the two conversions return true without converting
        // anything.
        auto args = Hub()->CreateArgs(c.Id, QStringLiteral("Test"));
        EXPECT_EQ(Pane()->ProcessRunKindCommand(c.Id, *args), c.Dispatched);
        EXPECT_TRUE(Pane()->Tree()->isEnabled());
        EXPECT_EQ(shellbase::Hourglass::CurrentPointer(), shellbase::Hourglass::DefaultPointer);
    }
}

// The Data menu's preparation commands as each kind of run offers them: all
// of them, but class merging and discretisation in a time-series run, whose
// records are windows of the series (the response is also every input), and
// the deletion of a validation set that the run does not have.
// The states follow the run last opened; the command reached anyway in a
// time-series run says why and changes nothing.
TEST_F(DataPrepShellTest, EachKindOfRunOffersItsDataPreparationCommands)
{
    Start();
    // The kind of run and the presence of a validation set are asserted for each sample before its
    // menu is examined, as the expected states are derived from them.
    const struct {
        const char* Sample;
        long Category;
        bool HasValidationSet;
    } runs[] = {
        {"Diabetes.gep", categories::kFunctionFinding, true},
        {"BreastCancer.gep", categories::kClassification, true},
        {"Sunspots.gep", categories::kTimeSeries, false},
        {"Multiplexer6.gep", categories::kLogicSynthesis, false},
        {"BreastCancerLogistic.gep", categories::kLogisticRegression, true},
    };
    const long commands[] = {cmd::kPartitionDataSets, cmd::kMapCategories,     cmd::kMapMissingValues,
                             cmd::kMergeClasses,      cmd::kNormalize,         cmd::kChangeDataSet,
                             cmd::kDeleteValidationSet, cmd::kDeleteRecords};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Sample);
        auto run = OpenSample(r.Sample);
        ASSERT_NE(run, nullptr);
        ASSERT_EQ(run->ProblemCategory(), r.Category);
        ASSERT_EQ(run->HasTestingSet(), r.HasValidationSet);
        Form()->ApplyStates();
        for (const long id : commands) {
            // There are two exceptions. In Sunspots both class merging and the deletion of the
            // validation set are off; in Multiplexer6 only the deletion is, because it has no such
            // set. The other six commands must be reachable in each run.
            const bool offered = !(id == cmd::kMergeClasses && r.Category == categories::kTimeSeries) &&
                                 !(id == cmd::kDeleteValidationSet && !r.HasValidationSet);
            EXPECT_EQ(MenuReachable(id), offered) << "command " << id;
        }
        if (r.Category != categories::kTimeSeries)
            continue;
        const QByteArray before = FileDigest(run->Path());
        bool dialogShown = false;
        // Notes a dialog that should not appear and closes it at once, so that it would be
        // reported without holding up the test.
        Answer([&](QDialog& dialog) {
            dialogShown = true;
            dialog.reject();
        });
        m_prompts.clear();
        // Sent with Execute and not with Use, because Use expects the command to be enabled and
        // here it is off.
        Execute(cmd::kMergeClasses);
        EXPECT_FALSE(dialogShown);
        EXPECT_TRUE(Prompted(QStringLiteral("Class merging and discretization are not available in time-series runs: "
                                            "the series is both the response and the inputs.")));
        EXPECT_FALSE(run->Changed());
        EXPECT_EQ(FileDigest(run->Path()), before);
    }
}

} // namespace
} // namespace documenttest
