/*
 * Checks the form on which a user writes a custom fitness function, tries it and saves it. Init
 * copies the run's code, limits and time-out into the form; the test button then checks the fields
 * one after another and runs the script on the training data. Results come back as the form's
 * message, and a failure before the script also goes to the attached view. The run is a fake whose
 * data set 1 is the training set and whose data set 2, when present, is the testing set.
 */
#include "library/functions/CustomFitnessForm.h"

#include <gtest/gtest.h>

#include <ostream>

#include "interfaces/MrvnError.h"
#include "library/foundation/FakeRun.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/CustomFitnessProvider.h"

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using functions::CustomFitnessForm;
namespace keys = runfile::keys;

// The response is the last column.
class ResponseDataSet final : public FakeDataSet {
public:
    // This method hides the base class field of the same name, so the field is reached through a
    // base reference. With the two columns of the fixture it answers 2.
    int Columns() const override
    {
        const FakeDataSet& self = *this;
        return static_cast<int>(self.Columns.size());
    }
};

// A run with one training set of three rows: one input column and the response after it. There is
// no testing set and no stored testing fitness, and the tests below rely on both being absent.
struct FormFixture {
    FormFixture()
    {
        auto training = std::make_shared<ResponseDataSet>();
        // The base reference is needed because Columns names the method on ResponseDataSet but the
        // field on FakeDataSet.
        FakeDataSet& data = *training;
        data.Columns = {{1, 2, 3}, {0, 1, 1}};
        data.Terminals = 1;
        run.DataSets[1] = training;
        run.Category = 1;
        run.Params.Put(QLatin1String(keys::kTrainSamples), 3, 3);
        run.Params.Put(QLatin1String(keys::kCFFTrainMaxFitness), 500.0, 5);
        run.Params.Put(QLatin1String(keys::kCFFTimeout), 2000, 3);
        run.Params.Put(QLatin1String(keys::kCustomFitnessFunction), QStringLiteral("return 1;"), 8);
        // Run data naming a library is never taken as a path to load.
        run.Params.Put(QLatin1String(keys::kCFFLibrary), QStringLiteral("/tmp/evil.so"), 8);
    }
    FakeRun run;
};

} // namespace

TEST(CustomFitnessForm, InitReadsTheRunsValues)
{
    FormFixture f;
    CustomFitnessForm form;
    form.Init(&f.run);
    EXPECT_EQ(form.Code(), QStringLiteral("return 1;"));
    EXPECT_EQ(form.BoxText(CustomFitnessForm::TrainingBox), QStringLiteral("500"));
    EXPECT_EQ(form.BoxText(CustomFitnessForm::TimeoutBox), QStringLiteral("2000"));
    EXPECT_FALSE(form.ValidationVisible()) << "no testing set";
    EXPECT_EQ(form.LibraryIndex(), CustomFitnessForm::JavaScript);
    EXPECT_EQ(form.Library(), QLatin1String(engine::kBuiltInCustomFitnessProvider));
    EXPECT_TRUE(form.Message().isEmpty());

    FakeRun bare;
    bare.DataSets[1] = f.run.DataSets[1];
    // The training set stands in as the testing set, since its presence is what makes the
    // validation box appear.
    bare.DataSets[2] = f.run.DataSets[1];
    // The same form is loaded again, so this also proves that Init replaces the code left by the
    // previous run.
    form.Init(&bare);
    EXPECT_EQ(form.Code(), QString()) << "no stored code is an empty editor, not 0";
    EXPECT_TRUE(form.ValidationVisible());

    FakeRun series;
    series.Category = CustomFitnessForm::kTimeSeriesCategory;
    series.DataSets[2] = f.run.DataSets[1];
    form.Init(&series);
    EXPECT_FALSE(form.ValidationVisible()) << "a time series shows it only when it is tested";
    // For a time series the presence of a testing set is not enough; this parameter has to be set
    // as well.
    series.Params.Put(QLatin1String(keys::kTsIsTesting), 1, 3);
    form.Init(&series);
    EXPECT_TRUE(form.ValidationVisible());
}

// The checks run in the order code, training fitness, testing fitness, script. Each row passes the
// fields before the one it is about, and the testing fitness counts only when the run has a
// testing set.
TEST(CustomFitnessForm, TheTestChecksTheFieldsInOrder)
{
    // An empty train means that the run holds no training fitness; an empty test leaves the
    // validation box as Init filled it.
    struct Case {
        const char* code;
        const char* train;
        bool validation;
        const char* test;
        const char* message;
    };
    const Case cases[] = {
        {"  ", "1", false, "", "Function is empty."},
        {"return 1;", "", false, "", "Max. Training Fitness is empty."},
        {"return 1;", "0", false, "", "Max. Training Fitness is invalid; must be greater than zero."},
        {"return 1;", "-3", false, "", "Max. Training Fitness is invalid; must be greater than zero."},
        {"return 1;", "10", true, "", "Max. Testing Fitness is empty."},
        {"return 1;", "10", true, "0", "Max. Testing Fitness is invalid; must be greater than zero."},
        {"return 1;", "10", false, "", "Correct function. "},
        {"return 1;", "10", true, "5", "Correct function. "},
    };
    for (const Case& c : cases) {
        FormFixture f;
        if (c.validation)
            f.run.DataSets[2] = f.run.DataSets[1];
        // An empty box: the run has no value for it (typing cannot empty
        // it, the change rule puts 1000 back).
        if (!*c.train)
            f.run.Params.Remove(QLatin1String(keys::kCFFTrainMaxFitness));
        CustomFitnessForm form;
        // Init fills the boxes from the run, so parameters must be removed before it and typed
        // values set after it, or Init would overwrite them.
        form.Init(&f.run);
        form.SetCode(QString::fromLatin1(c.code));
        if (*c.train)
            form.SetBoxText(CustomFitnessForm::TrainingBox, QString::fromLatin1(c.train));
        if (*c.test)
            form.SetBoxText(CustomFitnessForm::ValidationBox, QString::fromLatin1(c.test));
        form.Click(CustomFitnessForm::TestButton);
        EXPECT_EQ(form.Message().toStdString(), c.message) << c.code << " / " << c.train << " / " << c.test;
    }
}

// Only blanks make a code empty: line breaks and tabs go on to the test.
TEST(CustomFitnessForm, OnlyBlanksMakeTheCodeEmpty)
{
    struct Case {
        const char* code;
        bool empty;
    };
    const Case cases[] = {{"", true}, {" ", true}, {"     ", true}, {"\n\n", false}, {"\t", false}, {" \r\n ", false}};
    for (const Case& c : cases) {
        FormFixture f;
        CustomFitnessForm form;
        form.Init(&f.run);
        form.SetCode(QString::fromLatin1(c.code));
        form.Click(CustomFitnessForm::TestButton);
        // Only the one message is compared. The codes that are not empty may give any other
        // result, because they reach the script.
        EXPECT_EQ(form.Message() == QStringLiteral("Function is empty."), c.empty) << QString::fromLatin1(c.code).toStdString();
    }
}

TEST(CustomFitnessForm, TheTestUsesTheTimeOutBoxAndShowsScriptErrors)
{
    FormFixture f;
    CustomFitnessForm form;
    form.Init(&f.run);
    // The script is busy for 200 ms: well within the run's time-out of 2000 ms, but too long for
    // the 50 ms set further down.
    form.SetCode(QStringLiteral("var t = Date.now(); while (Date.now() - t < 200) {} return 1;"));
    form.Click(CustomFitnessForm::TestButton);
    EXPECT_EQ(form.Message().toStdString(), "Correct function. ") << "2000 ms, not a fixed 10 ms";
    form.SetBoxText(CustomFitnessForm::TimeoutBox, QStringLiteral("50"));
    form.Click(CustomFitnessForm::TestButton);
    EXPECT_TRUE(form.Message().startsWith(QStringLiteral("Error 6001 at line"))) << form.Message().toStdString();
    // The typed code is a single line, so the 7 in the expected message is not a line number
    // within this text.
    form.SetCode(QStringLiteral("return (;"));
    form.Click(CustomFitnessForm::TestButton);
    EXPECT_TRUE(form.Message().startsWith(QStringLiteral("Error 1002 at line 7: "))) << form.Message().toStdString();
}

TEST(CustomFitnessForm, AFailureBeforeTheScriptGoesToTheErrorHandler)
{
    FakeRun empty;
    // The run has no data sets, but its training fitness is valid. The field checks therefore
    // pass, and the failure comes while the evaluation is being prepared.
    empty.Params.Put(QLatin1String(keys::kCFFTrainMaxFitness), 5.0, 5);
    CustomFitnessForm form;
    struct ErrorView final : functions::ICustomFitnessView {
        void ReportError(long n, const QString& s, const QString&) override
        {
            number = n;
            source = s;
        }
        long number = 0;
        QString source;
    } view;
    form.SetView(&view);
    form.Init(&empty);
    form.SetCode(QStringLiteral("return 1;"));
    form.Click(CustomFitnessForm::TestButton);
    EXPECT_NE(view.number, 0);
    EXPECT_EQ(view.source, QLatin1String(CustomFitnessForm::kTestSource));
    // Only the end is compared, because the text in front of it comes from the underlying error.
    EXPECT_TRUE(form.Message().endsWith(QStringLiteral("\nError evaluating function.")));
}

TEST(CustomFitnessForm, BoxesThatAreNoNumberBecome1000AndSaveAnswersTheValues)
{
    FormFixture f;
    CustomFitnessForm form;
    form.Init(&f.run);
    // The change rule acts as soon as a text is set, without waiting for Save: both an empty text
    // and "abc" turn into 1000.
    form.SetBoxText(CustomFitnessForm::TimeoutBox, QString());
    EXPECT_EQ(form.BoxText(CustomFitnessForm::TimeoutBox), QStringLiteral("1000"));
    form.SetBoxText(CustomFitnessForm::TrainingBox, QStringLiteral("abc"));
    EXPECT_EQ(form.BoxText(CustomFitnessForm::TrainingBox), QStringLiteral("1000"));
    // The run has no testing set, so this box is not shown, yet its value is still kept and
    // answered after Save.
    form.SetBoxText(CustomFitnessForm::ValidationBox, QStringLiteral("250"));
    form.Click(CustomFitnessForm::SaveButton);
    EXPECT_TRUE(form.OKPressed());
    EXPECT_EQ(form.TrainingMaxFitness(), 1000);
    EXPECT_EQ(form.TestingMaxFitness(), 250);
    EXPECT_EQ(form.TimeOut(), 1000);
    // The form is loaded again after a Save, so OKPressed must not stay true from the first use.
    form.Init(&f.run);
    form.Click(CustomFitnessForm::CancelButton);
    EXPECT_FALSE(form.OKPressed());
    EXPECT_TRUE(form.Hidden());
}

TEST(CustomFitnessForm, TheHelpContextIsEncoded)
{
    FormFixture f;
    CustomFitnessForm form;
    form.Init(&f.run);
    form.SetBoxText(CustomFitnessForm::ValidationBox, QStringLiteral("7"));
    // The text joins the training box (500), the validation box (7), the time-out (2000) and the
    // run's category (1).
    EXPECT_EQ(form.HelpContext(), QStringLiteral("location=customfitness&mx=500&mv=7&t=2000&cat=1"));
}
