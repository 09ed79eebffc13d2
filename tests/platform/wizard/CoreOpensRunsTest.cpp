/*
 * Checks that the run library opens the shipped run files and follows a change made to an open
 * one. The first test copies each template and sample into a temporary folder, loads the copy and
 * compares its category, data set sizes and function set with a table. The second loads one
 * sample, lets the wizard replace its validation set through the dialog, and then asks the same
 * run object for the new records. Data set 1 is the training set and 2 the validation set in both.
 */
#include "platform/core/Run.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The default runs and the sample runs are run files that the run library
// loads as they are, each on a working copy as the program opens them.
TEST(RunFiles, OpenThroughTheRunLibrary)
{
    // Rows counts the training records only. The templates have one terminal and no rows; a sample
    // such as Iris must give category 1, 4 terminals, 80 rows and a validation set.
    const struct {
        const char* file;
        long category;
        int terminals;
        int rows;
        bool validation;
    } runs[] = {
        {"templates/FF_1_3.db", 0, 1, 0, false}, // no records yet
        {"templates/CL_1_3.db", 1, 1, 0, false},        {"templates/TS_1_5.db", 2, 1, 0, false},
        {"templates/LS_1_3.db", 3, 1, 0, false},
        {"samples/Diabetes.gep", 0, 10, 354, true},
        {"samples/Trees.gep", 0, 2, 31, false},
        {"samples/StackLoss.gep", 0, 3, 21, false},
        {"samples/CarMileage.gep", 0, 10, 32, false},
        {"samples/BreastCancer.gep", 1, 30, 455, true},
        {"samples/Iris.gep", 1, 4, 80, true},
        {"samples/Titanic.gep", 1, 3, 1761, true},
        {"samples/CarTransmission.gep", 1, 10, 32, false},
        {"samples/BreastCancerLogistic.gep", 4, 30, 455, true},
        {"samples/Infertility.gep", 4, 5, 198, true},
        {"samples/Oesophageal.gep", 4, 3, 780, true},
        {"samples/Admissions.gep", 4, 2, 3621, true},
        {"samples/Sunspots.gep", 2, 10, 299, false},
        {"samples/Lynx.gep", 2, 10, 104, false},
        {"samples/LakeHuron.gep", 2, 10, 88, false},
        {"samples/AirPassengers.gep", 2, 10, 134, false},
        {"samples/Multiplexer6.gep", 3, 6, 64, false},
        {"samples/Parity4.gep", 3, 4, 16, false},
        {"samples/Majority5.gep", 3, 5, 32, false},
        {"samples/FullAdderCarry.gep", 3, 3, 8, false},
    };
    // One folder serves all the copies, because no two of the files share a name and QFile::copy
    // does not overwrite.
    QTemporaryDir dir;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.file);
        const QString source = wizardtest::BinDir() + QLatin1Char('/') + QString::fromUtf8(r.file);
        const QString working = dir.filePath(QFileInfo(source).fileName());
        ASSERT_TRUE(QFile::copy(source, working));
        core::Run run;
        bool success = false;
        run.Load(working, true, success);
        // Load reports failure through this flag; the checks that follow mean nothing without a
        // loaded run.
        ASSERT_TRUE(success);
        EXPECT_EQ(run.Version(), QStringLiteral("5.0"));
        EXPECT_EQ(run.ProblemCategory(), r.category);
        // Asserted, not just expected, because the next lines use the pointer.
        ASSERT_NE(run.FunctionSet(), nullptr);
        EXPECT_GT(run.FunctionSet()->FunctionCount(), 0);
        EXPECT_GE(run.FunctionSet()->MaxArity(), 1);
        EXPECT_FALSE(run.HasModels());
        const auto training = run.GetDataset(1);
        ASSERT_NE(training, nullptr);
        EXPECT_EQ(training->Rows(), r.rows);
        EXPECT_EQ(training->TerminalCount(), r.terminals);
        EXPECT_EQ(run.HasTestingSet(), r.validation);
    }
}

#include "platform/wizard/ChangeSetWiz.h"
#include "platform/wizard/frmChangeSet.h"

#include <QLineEdit>
#include <QTimer>

// The run document hands the open run to the change-data-set wizard; the run
// sees the new records once the wizard is done.
TEST(RunFiles, ChangeSetReloadsTheOpenRun)
{
    QTemporaryDir dir;
    const QString working = dir.filePath(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(QFile::copy(wizardtest::BinDir() + QStringLiteral("/samples/Diabetes.gep"), working));
    auto run = std::make_shared<core::Run>();
    bool success = false;
    run->Load(working, true, success);
    ASSERT_TRUE(success);
    ASSERT_TRUE(run->HasTestingSet());

    // The labels must be the run's own variables, ten inputs and the target, or the wizard would
    // refuse the file.
    QByteArray text = "age,sex,bmi,bp,s1,s2,s3,s4,s5,s6,progression\n";
    // Twelve records, a number that cannot be mistaken for the sample's old sets.
    for (int i = 0; i < 12; ++i)
        text += "50,1,25.5,90,180,100,50,4,4.5,90," + QByteArray::number(100 + i) + "\n";
    const QString file = wizardtest::WriteText(dir, QStringLiteral("more.csv"), text);

    wizard::ChangeSetWiz wiz;
    QObject::connect(&wiz, &wizard::ChangeSetWiz::DialogShown, [&](QWidget* w) {
        // The file name is captured by value, and the timer waits until the dialog handles events.
        QTimer::singleShot(0, w, [w, file] {
            auto* dialog = static_cast<wizard::frmChangeSet*>(w);
            dialog->FileEdit()->setText(file);
            dialog->accept();
        });
    });
    // ChangeSet takes the pointer by reference, so it needs a variable of exactly this type. Both
    // pointers share one run.
    std::shared_ptr<IRun> asRun = run;
    bool discard = true;
    ASSERT_TRUE(wiz.ChangeSet(asRun, 2, 0, discard));
    EXPECT_FALSE(discard);
    // The wizard must leave the caller's pointer on the same run object, since others hold it too.
    EXPECT_EQ(asRun.get(), run.get());
    ASSERT_NE(run->GetDataset(2), nullptr);
    // The test does not call Load again: the open run gives the 12 new records by itself, while
    // its 354 training records stay.
    EXPECT_EQ(run->GetDataset(2)->Rows(), 12);
    EXPECT_EQ(run->GetDataset(1)->Rows(), 354);
}
