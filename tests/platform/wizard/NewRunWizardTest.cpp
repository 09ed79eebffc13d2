/*
 * Drives the new-run wizard through its real widgets, as a user would, and then checks the run
 * file it writes with SQL queries. The usual path is to write a small data file, enter it on the
 * data page, go through the problem, validation and name pages, press Finish and query the path
 * the form reports. Pages advance in that order, and a refused page keeps its id and explains
 * itself in Message(). The later tests go beyond the form to the creator object that shows it, its
 * temporary folders, the class registry and the keyboard.
 */
#include "platform/wizard/NewRunWiz.h"
#include "platform/wizard/frmNewRun.h"
#include "platform/wizard/TemplateFile.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/LateBinding.h"

#include "tests/platform/wizard/WizardTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <gtest/gtest.h>

#include <map>

#include <sys/wait.h>
#include <unistd.h>

using namespace wizard;
using wizardtest::Param;
using wizardtest::Query;
using wizardtest::QueryOne;

namespace {

// Keeps input files and created runs in two separate temporary folders, so a listing of the output
// folder shows what the wizard left there and no test data. Each test gets a fresh fixture object
// and so fresh folders, which QTemporaryDir removes when the fixture is destroyed.
class NewRunWizardTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its two folders.
    void SetUp() override
    {
        // The wizard finds the default runs beside the program or under MRVN_BIN_DIR.
        if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
            qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_out.isValid());
    }

    // Returns the path that the tests type into the form. Writing a name a second time replaces
    // the content, which the read-once test depends on.
    QString Write(const QString& name, const QByteArray& text) { return wizardtest::WriteText(m_data, name, text); }
    // Hidden files are listed too, so a leftover with a leading dot also fails the checks that
    // expect an empty or exact listing.
    QStringList OutputFiles() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }

    // Fills the data page and moves on; false when the wizard stayed.
    static bool EnterFile(frmNewRun& form, const QString& path)
    {
        // Setting the text from code does not emit editingFinished. A test that needs the user
        // leaving the field has to emit that signal itself.
        form.FileEdit()->setText(path);
        form.next();
        return form.currentId() == frmNewRun::ProblemPage;
    }

    // The response is matched by the start of its item text because a text column carries a
    // suffix, as in "make (text, 3 categories)". If several items begin alike the last one wins,
    // and if none does the current response stays.
    static void ChooseProblem(frmNewRun& form, int category, const QString& response)
    {
        // The category is set before the response, and it counts as the user's own choice, so a
        // later change of response does not replace it.
        form.CategoryCombo()->setCurrentIndex(form.CategoryCombo()->findData(category));
        for (int i = 0; i < form.ResponseCombo()->count(); ++i)
            if (form.ResponseCombo()->itemText(i).startsWith(response))
                form.ResponseCombo()->setCurrentIndex(i);
    }

    // Success is judged by the created path and not by the page, because a refused or cancelled
    // Finish leaves that path empty. The caller can then print Message() to show the reason.
    static bool Finish(frmNewRun& form, const QString& name)
    {
        form.NameEdit()->setText(name);
        // The click returns after the writing has ended, so the path can be read at once.
        form.button(QWizard::FinishButton)->click();
        return !form.CreatedPath().isEmpty();
    }

    QTemporaryDir m_data;
    QTemporaryDir m_out;
};

} // namespace

// Takes the plainest way through all pages and checks the defaults on the way: header found, last
// column as response, name taken from the file.
TEST_F(NewRunWizardTest, CreatesAFunctionFindingRunFromACsvWithAHeader)
{
    // The header has text in each field while the records are all numbers, which is what lets the
    // wizard tell the two apart here.
    const QString csv = Write(QStringLiteral("plants.csv"),
                              "height,water,sun,growth\n1,2,3,4.5\n2,3,4,6\n3,5,1,2.25\n4,1,1,9\n5,2,2,3\n");
    frmNewRun form(m_out.path());
    form.show();
    // The first page says the file's form whole, in a label that wraps
    // (the header's two lines cut it after "separators and line").
    auto* format = form.currentPage()->findChild<QLabel*>(QStringLiteral("lblDataFormat"));
    // Stops the test here when the label is not found, since the next lines dereference the
    // pointer.
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(format->wordWrap());
    EXPECT_TRUE(format->isVisible());
    EXPECT_TRUE(format->text().endsWith(QStringLiteral("UTF-8, UTF-16 and Latin-1 files are read.")));
    // heightForWidth gives the height the wrapped text needs at the label's present width. A
    // smaller label would cut off its last lines.
    EXPECT_GE(format->height(), format->heightForWidth(format->width()));
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    EXPECT_TRUE(form.HeaderCheck()->isChecked());
    // Four columns means the separator was detected; the header names then label the columns
    // instead of filling the first row.
    EXPECT_EQ(form.Preview()->columnCount(), 4);
    EXPECT_EQ(form.Preview()->horizontalHeaderItem(3)->text(), QStringLiteral("growth"));
    EXPECT_EQ(form.Preview()->item(0, 3)->text(), QStringLiteral("4.5"));
    EXPECT_EQ(form.ResponseCombo()->currentText(), QStringLiteral("growth")); // the last column by default

    // The list follows the file's column order, counted from 0: height, water, sun, growth.
    form.InputsList()->item(2)->setCheckState(Qt::Unchecked); // drop "sun"
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();
    EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("plants")); // proposed from the file
    ASSERT_TRUE(Finish(form, QStringLiteral("Plants"))) << form.Message().toStdString();

    const QString run = form.CreatedPath();
    EXPECT_EQ(run, QDir(m_out.path()).filePath(QStringLiteral("Plants.gep")));
    // Set 1 is the training data. The dropped column leaves no gap: the two kept inputs come first
    // and the response follows them.
    EXPECT_EQ(Query(run, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY column"),
              (std::vector<std::string>{"height", "water", "growth"}));
    // With sun dropped, height and water are d0 and d1, so growth is d2 and not d3. The inner
    // query orders by row before the values are joined, and 6 comes back as 6.0 because the values
    // are stored as real numbers.
    EXPECT_EQ(QueryOne(run, "SELECT group_concat(d2, ' ') FROM (SELECT d2 FROM TrainingSet ORDER BY row)"),
              "4.5 6.0 2.25 9.0 3.0");
    EXPECT_EQ(Param(run, "set_gen", "ProblemCategory", "intvalue"), "0");
    // The run records where its training data came from, as the full path that was typed.
    EXPECT_EQ(Param(run, "data", "train_Path", "longtextvalue"), csv.toStdString());
    // The exact listing also proves that no working file stays beside the finished run.
    EXPECT_EQ(OutputFiles(), QStringList{QStringLiteral("Plants.gep")});
}

// Checks that detection is a proposal: a choice made on the data page reads the same file again in
// another way.
TEST_F(NewRunWizardTest, UserChoicesOverrideWhatWasDetected)
{
    // A first line of numbers-as-text that the user says is a record.
    const QString csv = Write(QStringLiteral("plain.txt"), "1\t2\t3\n4\t5\t6\n7\t8\t10\n");
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv));
    // A first line made up of numbers is taken as a record, so all 3 lines are records and the
    // columns get the names d0, d1 and d2.
    EXPECT_FALSE(form.HeaderCheck()->isChecked());
    EXPECT_EQ(form.Preview()->rowCount(), 3);
    EXPECT_EQ(form.ResponseCombo()->currentText(), QStringLiteral("d2"));
    // The header and separator controls belong to the data page, so the test has to return there
    // before it uses them.
    form.back();
    // A click is used instead of setChecked because it also emits clicked, as the user's mouse
    // would.
    form.HeaderCheck()->click(); // the user: the first line holds names
    EXPECT_TRUE(form.HeaderCheck()->isChecked());
    // The first line now names the columns, so 3 lines leave 2 records and the first column is
    // called "1".
    EXPECT_EQ(form.Preview()->rowCount(), 2);
    EXPECT_EQ(form.Preview()->horizontalHeaderItem(0)->text(), QStringLiteral("1"));
    // Forcing a separator that the file does not use gives one column.
    form.SeparatorCombo()->setCurrentIndex(form.SeparatorCombo()->findData(QStringLiteral(";")));
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
    // sends it by hand.
    emit form.SeparatorCombo()->activated(form.SeparatorCombo()->currentIndex());
    EXPECT_EQ(form.Preview()->columnCount(), 1);
}

// Combines the three things a comma-decimal file needs: semicolons as separators, commas inside
// numbers, and a text response turned into numbers.
TEST_F(NewRunWizardTest, ReadsSemicolonsAndDecimalCommasWithAShareForValidation)
{
    // Record 1 reads "1,5;2,25;ja". Split at commas it would have four fields, so the separator
    // and the decimal sign must be worked out together.
    QByteArray text = "x;y;klasse\n";
    for (int i = 0; i < 20; ++i)
        text += QByteArray::number(i) + ",5;" + QByteArray::number(i * 2) + ",25;" + (i % 2 ? "ja" : "nein") + "\n";
    const QString csv = Write(QStringLiteral("komma.csv"), text);
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    // The preview shows the text as it stands in the file; the comma becomes a decimal point only
    // in the stored numbers.
    EXPECT_EQ(form.Preview()->item(1, 0)->text(), QStringLiteral("1,5"));
    ChooseProblem(form, 1, QStringLiteral("klasse"));
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.ShareValidationOption()->setChecked(true);
    // The share is a percentage of the records: 25% of 20 holds back 5 for validation and leaves
    // 15 for training.
    form.ShareSpin()->setValue(25);
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();
    ASSERT_TRUE(Finish(form, QStringLiteral("Komma"))) << form.Message().toStdString();

    const QString run = form.CreatedPath();
    EXPECT_EQ(QueryOne(run, "SELECT COUNT(*) FROM TrainingSet"), "15");
    EXPECT_EQ(QueryOne(run, "SELECT COUNT(*) FROM TestingSet"), "5");
    // OriginalData holds all 20 records, whichever set they went to. The sums are 190 + 20 * 0.5 =
    // 200 for the first column and 2 * 190 + 20 * 0.25 = 385 for the second.
    EXPECT_EQ(QueryOne(run, "SELECT SUM(d0) FROM OriginalData"), "200.0"); // 0,5 + 1,5 + ... + 19,5
    EXPECT_EQ(QueryOne(run, "SELECT SUM(d1) FROM OriginalData"), "385.0"); // 0,25 + 2,25 + ... + 38,25
    // Categories are numbered in alphabetical order and not by first appearance: nein is in the
    // first record, yet ja gets 0.
    EXPECT_EQ(Query(run, "SELECT NominalValue || '=' || NumericValue FROM DataSetColumnCategories WHERE Name = 'd2' "
                         "ORDER BY NumericValue"),
              (std::vector<std::string>{"ja=0.0", "nein=1.0"}));
    EXPECT_EQ(Param(run, "set_gen", "ProblemCategory", "intvalue"), "1");
}

// Follows text and gaps from the file into the run: the original data keeps the gaps, while the
// training set holds numbers throughout.
TEST_F(NewRunWizardTest, MapsNominalColumnsAndMissingValues)
{
    // The gaps come in two spellings, a question mark in the doors of the second record and an
    // empty weight in the third. Both count as missing and neither turns its column into text.
    const QString csv =
        Write(QStringLiteral("cars.csv"),
              "make,weight,doors,price\nvolvo,1200,4,20\nfiat,900,?,12\nvolvo,,2,25\nbmw,1400,4,30\nfiat,950,2,11\n");
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv));
    // The suffix counts distinct values, not records: volvo, fiat and bmw make 3 categories out of
    // 5 records.
    EXPECT_EQ(form.ResponseCombo()->itemText(0), QStringLiteral("make (text, 3 categories)"));
    EXPECT_TRUE(form.DataNote().startsWith(QStringLiteral("5 records, 4 variables."))) << form.DataNote().toStdString();
    EXPECT_TRUE(form.DataNote().contains(QStringLiteral("2 values are missing"))) << form.DataNote().toStdString();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.next();
    ASSERT_TRUE(Finish(form, QStringLiteral("Cars"))) << form.Message().toStdString();

    const QString run = form.CreatedPath();
    // Each row gives the label, a text flag and the number of gaps. Only make is nominal, although
    // doors holds a question mark.
    EXPECT_EQ(
        Query(
            run,
            "SELECT OriginalLabel || ',' || IsNominal || ',' || MissingCount FROM DataSetColumn ORDER BY ColumnIndex"),
        (std::vector<std::string>{"make,1,0", "weight,0,1", "doors,0,1", "price,0,0"}));
    // The last number is how often a category occurs. The counts 1, 2 and 2 add up to the 5
    // records.
    EXPECT_EQ(Query(run, "SELECT NominalValue || '=' || NumericValue || ':' || CategoryCount FROM "
                         "DataSetColumnCategories WHERE Name = 'd0' ORDER BY NumericValue"),
              (std::vector<std::string>{"bmw=0.0:1", "fiat=1.0:2", "volvo=2.0:2"}));
    // The names in file order are volvo, fiat, volvo, bmw, fiat, which the mapping above turns
    // into 2, 1, 2, 0, 1.
    EXPECT_EQ(Query(run, "SELECT d0 FROM TrainingSet ORDER BY row"),
              (std::vector<std::string>{"2.0", "1.0", "2.0", "0.0", "1.0"}));
    // Missing numbers take the column average (mapping type 1).
    EXPECT_EQ(Query(run, "SELECT ColumnIndex || ',' || MissingCount || ',[' || OriginalValue || '],' || Replacement || "
                         "',' || ReplacementType FROM MissingMappings ORDER BY ColumnIndex"),
              (std::vector<std::string>{"1,1,[],1112.5,1", "2,1,[?],3.0,1"}));
    // The average leaves the gap itself out: (1200 + 900 + 1400 + 950) / 4 = 1112.5. For doors it
    // is (4 + 2 + 4 + 2) / 4 = 3.
    EXPECT_EQ(Query(run, "SELECT d1 FROM TrainingSet WHERE row = 3"), std::vector<std::string>{"1112.5"});
    // The gaps stay NULL here, so the original state can still be told from a replaced value. They
    // lie in two different records, hence 2.
    EXPECT_EQ(QueryOne(run, "SELECT COUNT(*) FROM OriginalData WHERE d1 IS NULL OR d2 IS NULL"), "2");
}

// Runs a table of faulty files, each against the page that must refuse it, and checks at the end
// that none of them left a file.
TEST_F(NewRunWizardTest, BadInputShowsAMessageAndCreatesNothing)
{
    QString missingFile = m_data.filePath(QStringLiteral("absent.csv"));
    const QString unreadable = Write(QStringLiteral("locked.csv"), "a,b\n1,2\n3,4\n");
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    // Permissions do not hold back root, so the test tries the file itself and later skips the
    // locked case if it opens.
    const bool canStillRead = QFile(unreadable).open(QIODevice::ReadOnly); // true when running as root
    // failingPage selects the branch in the loop below, and message is a fragment the form's text
    // must contain. For a failure on the data page, category and response are not used.
    const struct {
        const char* name;
        QString path;
        int category;
        const char* response;
        int failingPage;
        const char* message;
    } cases[] = {
        {"empty file", Write(QStringLiteral("empty.csv"), ""), 0, "", frmNewRun::DataPage, "empty"},
        {"ragged rows", Write(QStringLiteral("ragged.csv"), "a,b,c\n1,2,3\n4,5\n"), 0, "", frmNewRun::DataPage,
         "Line 3"},
        {"missing file", missingFile, 0, "", frmNewRun::DataPage, "cannot be read"},
        {"one class", Write(QStringLiteral("one.csv"), "a,y\n1,1\n2,1\n3,1\n"), 1, "y", frmNewRun::ProblemPage,
         "only one class"},
        {"text in logic synthesis", Write(QStringLiteral("text.csv"), "a,b,y\n0,x,1\n1,z,0\n"), 3, "y",
         frmNewRun::ProblemPage, "holds text"},
        {"three classes", Write(QStringLiteral("three.csv"), "a,y\n1,1\n2,2\n3,3\n"), 4, "y", frmNewRun::ProblemPage,
         "3 classes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case keeps a message from an earlier case from satisfying this one's
        // check.
        frmNewRun form(m_out.path());
        form.show();
        const bool loaded = EnterFile(form, c.path);
        if (c.failingPage == frmNewRun::DataPage) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(form.currentId(), frmNewRun::DataPage);
        } else {
            // The other files are well formed and must load. What is wrong with them shows only
            // once a category and a response are combined.
            ASSERT_TRUE(loaded) << form.Message().toStdString();
            ChooseProblem(form, c.category, QString::fromUtf8(c.response));
            form.next();
            EXPECT_EQ(form.currentId(), frmNewRun::ProblemPage);
        }
        EXPECT_TRUE(form.Message().contains(QString::fromUtf8(c.message))) << form.Message().toStdString();
        EXPECT_TRUE(form.CreatedPath().isEmpty());
    }
    if (!canStillRead) {
        frmNewRun form(m_out.path());
        form.show();
        EXPECT_FALSE(EnterFile(form, unreadable));
        EXPECT_TRUE(form.Message().contains(QStringLiteral("cannot be read"))) << form.Message().toStdString();
    }
    // One check is enough for all cases, since they share the output folder and none of them may
    // write to it.
    EXPECT_EQ(OutputFiles(), QStringList{});
}

// After each refusal the mistake is corrected on the same form, which shows that a refused page
// can be used again.
TEST_F(NewRunWizardTest, RefusesARunWithoutInputsOrAnEmptyValidationFile)
{
    const QString csv = Write(QStringLiteral("data.csv"), "a,b,y\n1,2,3\n4,5,7\n7,8,9\n");
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv));
    // The response y cannot serve as an input, so unticking a and b leaves none.
    form.InputsList()->item(0)->setCheckState(Qt::Unchecked);
    form.InputsList()->item(1)->setCheckState(Qt::Unchecked);
    form.next();
    EXPECT_EQ(form.currentId(), frmNewRun::ProblemPage);
    EXPECT_TRUE(form.Message().contains(QStringLiteral("at least one input")));
    // Only b is ticked again, so the validation set must later show b and y without a.
    form.InputsList()->item(1)->setCheckState(Qt::Checked);
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.FileValidationOption()->setChecked(true);
    // The validation file lacks the response column, so it does not have the data file's layout.
    form.ValidationFileEdit()->setText(Write(QStringLiteral("valid.csv"), "a,b\n1,2\n"));
    form.next();
    EXPECT_EQ(form.currentId(), frmNewRun::ValidationPage);
    EXPECT_TRUE(form.Message().contains(QStringLiteral("2 columns where the data file has 3")))
        << form.Message().toStdString();
    // The file must bring all 3 columns, a included, although a is not an input of this run.
    form.ValidationFileEdit()->setText(Write(QStringLiteral("valid2.csv"), "a,b,y\n2,2,4\n3,3,6\n"));
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();
    ASSERT_TRUE(Finish(form, QStringLiteral("Two files"))) << form.Message().toStdString();
    // Set 2 is the validation data. It gets the same selection and order of columns as the
    // training data.
    EXPECT_EQ(Query(form.CreatedPath(), "SELECT label FROM DataSetLabels WHERE SetId = 2 ORDER BY column"),
              (std::vector<std::string>{"b", "y"}));
    // Row numbers run on across the sets: the 3 training records are rows 1 to 3, so the 2
    // validation records are rows 4 and 5.
    EXPECT_EQ(QueryOne(form.CreatedPath(), "SELECT MIN(row) || '-' || MAX(row) FROM TestingSet"), "4-5");
}

// The response among its own inputs would let a model simply copy it, so its item is cleared and
// locked for as long as it is the response.
TEST_F(NewRunWizardTest, NeverTicksTheResponseAmongTheInputs)
{
    const QString csv =
        Write(QStringLiteral("plants.csv"), "height,water,sun,growth\n1,2,3,4.5\n2,3,4,6\n3,5,1,2.25\n4,1,1,9\n");
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv));
    QListWidget* inputs = form.InputsList();
    // Reads the state from the widget at each call, so the same helper serves before and after the
    // response changes.
    auto ticked = [&] {
        QStringList names;
        for (int i = 0; i < inputs->count(); ++i)
            if (inputs->item(i)->checkState() == Qt::Checked)
                names << inputs->item(i)->text();
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(ticked(), QStringLiteral("height,water,sun")); // growth, the response, is not ticked
    // Without this flag the user cannot tick the item, so being unticked is more than a default.
    EXPECT_FALSE(inputs->item(3)->flags() & Qt::ItemIsUserCheckable);
    // Another response: the new one is cleared and locked, the old one is an input again.
    ChooseProblem(form, 0, QStringLiteral("height"));
    EXPECT_EQ(ticked(), QStringLiteral("water,sun,growth"));
    EXPECT_FALSE(inputs->item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(inputs->item(3)->flags() & Qt::ItemIsUserCheckable);
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.next();
    ASSERT_TRUE(Finish(form, QStringLiteral("Heights"))) << form.Message().toStdString();
    // The response is written last wherever it stood in the file: height was the first column and
    // becomes the fourth label.
    EXPECT_EQ(Query(form.CreatedPath(), "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY column"),
              (std::vector<std::string>{"water", "sun", "growth", "height"}));
}

// A time series has one column, and its records are cut from it with a sliding window. The
// embedding dimension is the number of past values in a record, the delay the distance between
// them.
TEST_F(NewRunWizardTest, OffersTheTimeSeriesWindowAndWritesIt)
{
    // Value i of the series is i * i, counted from 0, so a number found in the run shows which
    // position it came from.
    QByteArray text = "spots\n";
    for (int i = 0; i < 40; ++i)
        text += QByteArray::number(i * i) + '\n';
    const QString csv = Write(QStringLiteral("spots.csv"), text);
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv));
    EXPECT_FALSE(form.EmbeddingSpin()->isVisible()); // function finding has no window
    ChooseProblem(form, 2, QStringLiteral("spots"));
    ASSERT_TRUE(form.EmbeddingSpin()->isVisible());
    ASSERT_TRUE(form.DelaySpin()->isVisible());
    EXPECT_EQ(form.EmbeddingSpin()->value(), 10);
    EXPECT_EQ(form.DelaySpin()->value(), 1);

    // Too wide a window for 40 values (nothing held back: a new run is in
    // prediction mode) stays on the page.
    form.EmbeddingSpin()->setValue(10);
    // The window reaches back 10 * 4 = 40 values before the one to predict, so 40 values leave 40
    // - 40 = 0 records.
    form.DelaySpin()->setValue(4);
    EXPECT_TRUE(form.WindowNote().contains(QStringLiteral("The 40 values leave 0 training records")))
        << form.WindowNote().toStdString();
    // The note on the page only informs; it is the attempt to move on that refuses the window.
    form.next();
    EXPECT_EQ(form.currentId(), frmNewRun::ProblemPage);
    EXPECT_TRUE(form.Message().contains(QStringLiteral("delay time of 4 leave 0 training records")))
        << form.Message().toStdString();

    form.EmbeddingSpin()->setValue(3);
    // Now the window reaches back 3 * 2 = 6 values, which leaves 40 - 6 = 34 records.
    form.DelaySpin()->setValue(2);
    EXPECT_TRUE(form.WindowNote().contains(QStringLiteral("3 past values 2 apart"))) << form.WindowNote().toStdString();
    EXPECT_TRUE(form.WindowNote().contains(QStringLiteral("The 40 values leave 34 training records")))
        << form.WindowNote().toStdString();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ValidationPage) << form.Message().toStdString();
    form.next();
    ASSERT_TRUE(Finish(form, QStringLiteral("Spots"))) << form.Message().toStdString();
    const QString run = form.CreatedPath();
    EXPECT_EQ(Param(run, "set_gen", "tsEmbeddDim", "intvalue"), "3");
    EXPECT_EQ(Param(run, "set_gen", "tsDelayTime", "intvalue"), "2");
    // The sample count is the number of windows and not the 40 values of the file.
    EXPECT_EQ(Param(run, "data", "train_Samples", "intvalue"), "34");
    EXPECT_EQ(Param(run, "set_gen", "tsTestSamples", "intvalue"), "0");
    // Three past values plus the current one make four columns, oldest first. Row 1 takes
    // positions 0, 2, 4 and 6, which hold 0, 4, 16 and 36. Row 34 takes 33, 35, 37 and 39, ending
    // at the last value of the series.
    EXPECT_EQ(Query(run, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY column"),
              (std::vector<std::string>{"t-6", "t-4", "t-2", "t"}));
    // Records slide by one value; their inputs lie two values apart.
    EXPECT_EQ(
        Query(run,
              "SELECT d0 || ' ' || d1 || ' ' || d2 || ' ' || d3 FROM TrainingSet WHERE row IN (1, 2, 34) ORDER BY row"),
        (std::vector<std::string>{"0.0 4.0 16.0 36.0", "1.0 9.0 25.0 49.0", "1089.0 1225.0 1369.0 1521.0"}));
}

TEST_F(NewRunWizardTest, DataPageSaysWhatItDidWithTheFile)
{
    // The comment line stands before the header, so it has to be skipped before the names can be
    // found.
    QByteArray text = "# from the weather station\nt,rain\n";
    // Adds a missing value and a quoted number. Neither may cost a record, so the note must still
    // count 3.
    text += "1,?\n2,3\n\"3\",4\n";
    const QString csv = Write(QStringLiteral("weather.csv"), text);
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    const QString note = form.DataNote();
    EXPECT_TRUE(note.startsWith(QStringLiteral("3 records, 2 variables. 1 comment line was skipped.")))
        << note.toStdString();
    // The data preparation comes later; the note already names it.
    EXPECT_TRUE(note.contains(QStringLiteral("The data preparation can change these mappings later.")))
        << note.toStdString();
    // Preview rows count records, without the comment line and the header: row 1 is "2,3", and its
    // second field is 3.
    EXPECT_EQ(form.Preview()->item(1, 1)->text(), QStringLiteral("3"));
}

// Swaps the file's content behind the wizard's back: old values in the preview mean the first
// reading was kept, new ones that the file was read again.
TEST_F(NewRunWizardTest, TheFileIsReadOnceWhenLeavingItsFieldAndPressingNext)
{
    const QString csv = Write(QStringLiteral("once.csv"), "a,b\n1,2\n3,4\n");
    frmNewRun form(m_out.path());
    form.show();
    form.FileEdit()->setText(csv);
    emit form.FileEdit()->editingFinished(); // the user leaves the field
    // Makes sure the first reading has taken place before the file is changed; otherwise the later
    // checks would prove nothing.
    ASSERT_EQ(form.Preview()->item(0, 0)->text(), QStringLiteral("1"));
    // Other values of the same size and time: a second reading would show them.
    const QDateTime written = QFileInfo(csv).lastModified();
    // Both texts are 12 bytes long, so the size stays the same.
    Write(QStringLiteral("once.csv"), "a,b\n7,8\n9,6\n");
    QFile file(csv);
    // Setting a file time needs an open file. ReadWrite keeps the content, where WriteOnly alone
    // would empty it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::ProblemPage) << form.Message().toStdString();
    EXPECT_EQ(form.Preview()->item(0, 0)->text(), QStringLiteral("1"));
    // Another way to read it reads it again.
    form.back();
    // The comma is also what the wizard had detected. Choosing it by hand still counts as another
    // way to read the file, so the new values appear.
    form.SeparatorCombo()->setCurrentIndex(form.SeparatorCombo()->findData(QStringLiteral(",")));
    emit form.SeparatorCombo()->activated(form.SeparatorCombo()->currentIndex());
    EXPECT_EQ(form.Preview()->item(0, 0)->text(), QStringLiteral("7"));
}

// The reading has to serve the window's events while it works, or neither the timer nor the Cancel
// button would get a turn.
TEST_F(NewRunWizardTest, CancelWhileALargeFileIsReadStopsTheReadingAndKeepsThePage)
{
    QByteArray text = "x,y,z\n";
    // 400000 records make the reading last long enough for the progress dialog to show itself.
    for (int i = 0; i < 400000; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(i % 17) + ".25," + QByteArray::number(i * 3) + '\n';
    const QString csv = Write(QStringLiteral("large.csv"), text);
    frmNewRun form(m_out.path());
    form.show();
    form.FileEdit()->setText(csv);
    // Cancel as soon as the progress dialog is there (it shows itself when the
    // reading lasts).
    QElapsedTimer cancelled;
    QTimer press;
    press.setInterval(1);
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (auto* dialog : form.findChildren<QProgressDialog*>())
            if (auto* cancel = dialog->findChild<QPushButton*>(); cancel && !cancelled.isValid()) {
                // Started before the click, so that a timer tick arriving during the click finds
                // it valid and does not press Cancel again.
                cancelled.start();
                cancel->click();
            }
    });
    press.start();
    // Returns once the reading has ended or was cancelled; the timer fires inside this call.
    form.next();
    press.stop();
    ASSERT_TRUE(cancelled.isValid()) << "no progress dialog showed";
    EXPECT_EQ(form.currentId(), frmNewRun::DataPage);
    EXPECT_TRUE(form.Message().contains(QStringLiteral("cancelled"))) << form.Message().toStdString();
    // What was read before the Cancel is thrown away and not shown as a shorter file.
    EXPECT_EQ(form.Preview()->rowCount(), 0);
    // Read to the end without Cancel, the same file goes through.
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    EXPECT_TRUE(form.DataNote().startsWith(QStringLiteral("400000 records"))) << form.DataNote().toStdString();
}

// Cancel pressed at any moment of Finish, at each question the writing of
// the run asks in turn: the wizard stays on its last page, says so and
// leaves no file; Finish then makes the run.
TEST_F(NewRunWizardTest, CancelAtAnyMomentOfFinishLeavesNoRun)
{
    // The column kind has 40 different texts, k0 to k39, so the writing has categories to store as
    // well as records.
    QByteArray text = "kind,x,y\n";
    for (int i = 0; i < 300; ++i)
        text += "k" + QByteArray::number(i % 40) + ',' + QByteArray::number(i) + ',' + QByteArray::number(i % 9) + '\n';
    const QString csv = Write(QStringLiteral("kinds.csv"), text);
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    form.next();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();

    // How many questions a whole writing asks, in a folder of its own.
    int questions = 0;
    {
        QTemporaryDir counted;
        frmNewRun other(counted.path());
        other.show();
        ASSERT_TRUE(EnterFile(other, csv));
        other.next();
        other.next();
        // The probe is one setting shared by all forms and is called at each question. Counting a
        // complete writing first gives the loop below its upper bound.
        frmNewRun::WorkProbe() = [&](double) { ++questions; };
        ASSERT_TRUE(Finish(other, QStringLiteral("Counted"))) << other.Message().toStdString();
        // The counter must not go on counting when the other form writes.
        frmNewRun::WorkProbe() = nullptr;
    }
    // A handful of questions at least, so that the loop cancels at several different stages of the
    // writing.
    ASSERT_GT(questions, 3);

    // The same form is used for all rounds, so each round also shows that Finish can be tried
    // again after a Cancel.
    for (int k = 1; k <= questions; ++k) {
        SCOPED_TRACE(k);
        int asked = 0;
        bool clicked = false;
        // The k-th question waits until the Cancel of the progress dialog
        // was clicked on the window's thread.
        frmNewRun::WorkProbe() = [&](double) {
            // Earlier questions pass untouched. Later ones are still counted, so asked would
            // exceed k if the writing ignored the Cancel.
            if (++asked != k)
                return;
            // The blocking connection holds the writing until the click is done, so the Cancel
            // falls exactly at question k. It needs the probe to run on another thread than the
            // form's; on the same thread it would wait for itself.
            QMetaObject::invokeMethod(
                &form,
                [&] {
                    for (auto* dialog : form.findChildren<QProgressDialog*>())
                        if (auto* cancel = dialog->findChild<QPushButton*>()) {
                            cancel->click();
                            clicked = true;
                        }
                },
                Qt::BlockingQueuedConnection);
        };
        EXPECT_FALSE(Finish(form, QStringLiteral("Kinds")));
        // The probe refers to variables of this round, so it has to be removed before they go out
        // of scope.
        frmNewRun::WorkProbe() = nullptr;
        // Guards against a round that fails for another reason without a Cancel having been
        // pressed.
        EXPECT_TRUE(clicked);
        EXPECT_EQ(asked, k) << "the writing went on after the Cancel";
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.currentId(), frmNewRun::NamePage);
        EXPECT_TRUE(form.Message().contains(QStringLiteral("cancelled"))) << form.Message().toStdString();
        EXPECT_EQ(OutputFiles(), QStringList()) << "a cancelled writing left a file";
    }
    // After all the cancelled rounds the same form, under the same name, must still be able to
    // write the run.
    ASSERT_TRUE(Finish(form, QStringLiteral("Kinds"))) << form.Message().toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{QStringLiteral("Kinds.gep")});
}

// Uses the creator object the way the shell does: Run shows the wizard and answers whether a run
// was made, and Name and Path then describe it.
TEST_F(NewRunWizardTest, DocumentCreatorAnswersPathAndName)
{
    const QString csv =
        Write(QStringLiteral("series.csv"), "year,spots\n1,5\n2,11\n3,16\n4,23\n5,36\n6,58\n7,29\n8,20\n");
    NewRunWiz creator;
    creator.SetOutputFolder(m_out.path());
    // Run does not return until the wizard is closed, so the steps are arranged beforehand. The
    // zero timer puts them into the wizard's event loop, after it is shown, and w as context drops
    // them if the widget is gone.
    QObject::connect(&creator, &NewRunWiz::WizardShown, [&](QWidget* w) {
        QTimer::singleShot(0, w, [w, csv] {
            auto* form = static_cast<frmNewRun*>(w);
            form->FileEdit()->setText(csv);
            form->next();
            ChooseProblem(*form, 2, QStringLiteral("spots"));
            form->next();
            EXPECT_FALSE(form->ShareValidationOption()->isEnabled()); // a series is not split
            form->next();
            Finish(*form, QStringLiteral("Spots"));
        });
    });
    ASSERT_TRUE(creator.Run(nullptr));
    EXPECT_EQ(creator.Name(), QStringLiteral("Spots"));
    EXPECT_EQ(creator.Path(), QDir(m_out.path()).filePath(QStringLiteral("Spots.gep")));
    EXPECT_EQ(Param(creator.Path(), "set_gen", "ProblemCategory", "intvalue"), "2");
    // The file has two columns, but a time series uses only the chosen one, so year is not stored.
    EXPECT_EQ(QueryOne(creator.Path(), "SELECT COUNT(*) FROM DataSetColumn"), "1");

    // Cancelled: no file, no path.
    NewRunWiz cancelled;
    cancelled.SetOutputFolder(m_out.path());
    QObject::connect(&cancelled, &NewRunWiz::WizardShown,
                     [](QWidget* w) { QTimer::singleShot(0, w, [w] { static_cast<QWizard*>(w)->reject(); }); });
    // Rejecting the dialog is what the user's Cancel does; Run then answers false.
    EXPECT_FALSE(cancelled.Run(nullptr));
    EXPECT_TRUE(cancelled.Path().isEmpty());
    // Only the first creator's run is there, so the cancelled one added nothing to the shared
    // folder.
    EXPECT_EQ(OutputFiles(), QStringList{QStringLiteral("Spots.gep")});
}

// Without an output folder the new run waits in a private temporary folder;
// once the shell is done with the creator nothing of it may stay behind.
TEST_F(NewRunWizardTest, TemporaryFolderGoesWithTheCreator)
{
    const QString csv = Write(QStringLiteral("pairs.csv"), "x,y\n1,2\n2,4\n3,6\n4,8\n5,10\n");
    // The file path and name are captured by value because the steps run later, inside Run. The
    // connection lasts as long as the creator, so a second Run is driven by the same steps.
    const auto finishWith = [csv](NewRunWiz& creator, const QString& name) {
        QObject::connect(&creator, &NewRunWiz::WizardShown, [csv, name](QWidget* w) {
            QTimer::singleShot(0, w, [w, csv, name] {
                auto* form = static_cast<frmNewRun*>(w);
                form->FileEdit()->setText(csv);
                form->next();
                form->next();
                form->next();
                Finish(*form, name);
            });
        });
    };
    // Declared outside the block so that the folder can still be looked up after the creator is
    // destroyed.
    QString firstFolder;
    QString secondFolder;
    {
        NewRunWiz creator;
        finishWith(creator, QStringLiteral("Pairs"));
        ASSERT_TRUE(creator.Run(nullptr));
        firstFolder = QFileInfo(creator.Path()).absolutePath();
        EXPECT_TRUE(QFileInfo(creator.Path()).isFile());
        EXPECT_TRUE(firstFolder.startsWith(QDir(QDir::tempPath()).absolutePath()));

        // A second run replaces the first one's folder.
        ASSERT_TRUE(creator.Run(nullptr));
        // The first folder goes as soon as a second run is made, so a creator used repeatedly
        // keeps only its latest run.
        secondFolder = QFileInfo(creator.Path()).absolutePath();
        EXPECT_NE(secondFolder, firstFolder);
        EXPECT_FALSE(QDir(firstFolder).exists());
        EXPECT_TRUE(QFileInfo(creator.Path()).isFile());
    }
    // The block's end destroyed the creator, and its last folder must have gone with it.
    EXPECT_FALSE(QDir(secondFolder).exists());
}

// The folder a new run waits in tells which session made it: the sweep at
// start-up keeps it while this session runs, and removes it, with the file
// and anything a killed Create left there, once its session is gone.
TEST_F(NewRunWizardTest, TheNewRunsFolderOutlivesNoSession)
{
    const QString csv = Write(QStringLiteral("pairs.csv"), "x,y\n1,2\n2,4\n3,6\n4,8\n5,10\n");
    NewRunWiz creator;
    QObject::connect(&creator, &NewRunWiz::WizardShown, [csv](QWidget* w) {
        QTimer::singleShot(0, w, [w, csv] {
            auto* form = static_cast<frmNewRun*>(w);
            form->FileEdit()->setText(csv);
            form->next();
            form->next();
            form->next();
            Finish(*form, QStringLiteral("Pairs"));
        });
    });
    ASSERT_TRUE(creator.Run(nullptr));
    // Describes the folder and not the run file, so absolutePath() on the next line gives the
    // parent in which the sweep looks.
    const QFileInfo made(QFileInfo(creator.Path()).absolutePath());
    const QString temp = made.absolutePath();
    // This process is still running, so the folder that carries its id must survive the sweep.
    NewRunWiz::RemoveStaleFolders(temp);
    EXPECT_TRUE(QFileInfo(creator.Path()).isFile());

    // The same folder as a session that was killed leaves it.
    const pid_t dead = ::fork();
    // The child leaves with _exit so that it runs none of the clean-up it inherited, which would
    // delete the parent's temporary folders.
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    // The folder name contains the process id. Putting in the id of the child, which has ended and
    // been waited for, makes the folder look like that of a session that is gone.
    QString name = made.fileName();
    name.replace(QString::number(::getpid()), QString::number(dead));
    ASSERT_NE(name, made.fileName()) << "the folder does not name its session";
    const QString left = QDir(temp).filePath(name);
    ASSERT_TRUE(QDir().rename(made.absoluteFilePath(), left));
    // A second file beside the run shows that the sweep removes the folder with all its content
    // and not just the known run file.
    QFile journal(QDir(left).filePath(QStringLiteral("Pairs.gep.part-journal")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    NewRunWiz::RemoveStaleFolders(temp);
    EXPECT_FALSE(QFileInfo::exists(left));
}

// Checks the classes as the rest of the program reaches them: created from a name in text, then
// used through an interface or by method name.
TEST(WizardClasses, AreCreatedByName)
{
    auto& registry = automation::ClassRegistry::Instance();
    for (const char* name :
         {"MRVN5RunWizard.TemplateFile", "MRVN5RunWizard.NewRunWiz", "MRVN5RunWizard.ChangeSetWiz"}) {
        // The caller owns what the registry creates, so the object is held in a smart pointer.
        std::unique_ptr<QObject> object(registry.Create(QString::fromUtf8(name)));
        EXPECT_NE(object, nullptr) << name;
    }
    // The shell uses the configured creator through its interface.
    std::unique_ptr<QObject> creator(registry.Create(QStringLiteral("MRVN5RunWizard.NewRunWiz")));
    // The registry hands out a QObject, and the interface is a different base of the same object,
    // so a dynamic cast is needed to get from one to the other.
    auto* documentCreator = dynamic_cast<IDocumentCreator*>(creator.get());
    ASSERT_NE(documentCreator, nullptr);
    // A creator that has not run yet has no path to offer.
    EXPECT_TRUE(documentCreator->Path().isEmpty());

    std::unique_ptr<QObject> templates(registry.Create(QStringLiteral("MRVN5RunWizard.TemplateFile")));
    // The class is known here only as a QObject, so its folder is set as a property by name.
    templates->setProperty("Folder", wizardtest::BinDir() + QStringLiteral("/templates"));
    // Categories 0 and 4 share one template, so there are four different files for five
    // categories.
    const struct {
        int category;
        const char* file;
    } cases[] = {
        {0, "FF_1_3.db"}, {1, "CL_1_3.db"}, {2, "TS_1_5.db"}, {3, "LS_1_3.db"}, {4, "FF_1_3.db"},
    };
    for (const auto& c : cases) {
        QString path;
        // Qt finds the method by name and by the exact argument types, and answers false when none
        // fits. That is why the call itself is asserted before its result is looked at.
        ASSERT_TRUE(QMetaObject::invokeMethod(templates.get(), "GetTemplatePath", Q_RETURN_ARG(QString, path),
                                              Q_ARG(int, 12), Q_ARG(int, c.category)));
        EXPECT_TRUE(path.endsWith(QString::fromUtf8(c.file))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    // The functions panel calls it by name with Long arguments.
    const QVariant answer = automation::Call(templates.get(), QStringLiteral("GetTemplatePath"),
                                             {QVariant::fromValue(12L), QVariant::fromValue(3L)});
    EXPECT_TRUE(answer.toString().endsWith(QStringLiteral("LS_1_3.db")));
}

// The problem page proposes what the response suggests: a classification
// for a 0/1 response, a function finding for a measurement, following the
// response the user picks, until the user chooses a category himself.
TEST_F(NewRunWizardTest, ProposesTheProblemTheResponseSuggestsUntilTheUserChooses)
{
    // sick holds only 0 and 1 and is the last column, so it is the default response and suggests a
    // classification straight away.
    const QString csv = Write(QStringLiteral("patients.csv"), "age,weight,sick\n31,70.5,0\n45,80.25,1\n52,66,1\n28,59,0\n");
    frmNewRun form(m_out.path());
    form.show();
    ASSERT_TRUE(EnterFile(form, csv)) << form.Message().toStdString();
    EXPECT_EQ(form.ResponseCombo()->currentText(), QStringLiteral("sick"));
    EXPECT_EQ(form.CategoryCombo()->currentText(), QStringLiteral("Classification"));
    // Changing the index from code is enough for the proposal to follow, unlike the separator box,
    // where the user's signal had to be sent.
    form.ResponseCombo()->setCurrentIndex(1); // weight
    EXPECT_EQ(form.CategoryCombo()->currentText(), QStringLiteral("Function Finding"));
    form.ResponseCombo()->setCurrentIndex(2); // sick again
    EXPECT_EQ(form.CategoryCombo()->currentText(), QStringLiteral("Classification"));

    // Chosen by the user: the response no longer changes it.
    form.CategoryCombo()->setCurrentIndex(form.CategoryCombo()->findData(4));
    // Goes to weight and back to sick, the two moves that changed the category before, and this
    // time it must stay.
    form.ResponseCombo()->setCurrentIndex(1);
    form.ResponseCombo()->setCurrentIndex(2);
    EXPECT_EQ(form.CategoryCombo()->currentText(), QStringLiteral("Logistic Regression"));
    form.next();
    form.next();
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();
    ASSERT_TRUE(Finish(form, QStringLiteral("Patients"))) << form.Message().toStdString();
    EXPECT_EQ(Param(form.CreatedPath(), "set_gen", "ProblemCategory", "intvalue"), "4");
}

namespace {

// The access letters of what the wizard shows now: its buttons and the
// controls and labels of its page, one letter per control.
std::map<QChar, QStringList> AccessLetters(frmNewRun& form)
{
    std::map<QChar, QStringList> letters;
    const auto add = [&](const QString& text) {
        // An ampersand at the very end marks no letter, so the loop stops one character before it.
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            // "&Next" gives n, while a doubled ampersand is a literal one and gives nothing. The
            // scan ends at the first ampersand either way, so a text counts once at most. Lower
            // case makes &N and &n the same key.
            if (text[i + 1] != QLatin1Char('&'))
                letters[text[i + 1].toLower()] << text;
            break;
        }
    };
    // Controls of the other pages exist but are hidden, and a letter may be used again there.
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
        if (button->isVisible())
            add(button->text());
    // A label passes its access key on to its buddy; without one the key leads nowhere and cannot
    // clash.
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->isVisible() && label->buddy())
            add(label->text());
    return letters;
}

} // namespace

// A user who types: on every page each Alt+letter belongs to one control,
// Alt+N presses Next wherever Next shows, and an Alt+letter no control
// carries types nothing into the box that has the focus.
TEST_F(NewRunWizardTest, EveryPageAnswersItsAccessKeysFromTheKeyboard)
{
    const QString csv = Write(QStringLiteral("keys.csv"), "a,b,y\n1,2,3\n2,3,5\n3,1,4\n4,4,8\n");
    frmNewRun form(m_out.path());
    form.show();
    form.activateWindow();
    // Key presses and focus depend on the window being active, which the window system grants some
    // time after show.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.FileEdit(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), form.FileEdit());
    QTest::keyClicks(QApplication::focusWidget(), csv);
    // None of these letters belongs to a control on the data page, so they reach the path box,
    // which must not take them as typing.
    for (const Qt::Key unused : {Qt::Key_Q, Qt::Key_Z, Qt::Key_J})
        QTest::keyClick(QApplication::focusWidget(), unused, Qt::AltModifier);
    EXPECT_EQ(form.FileEdit()->text(), csv);

    // The pages are listed in the order Next visits them, so each round both checks a page and
    // leads to the following one.
    for (const int page : {frmNewRun::DataPage, frmNewRun::ProblemPage, frmNewRun::ValidationPage}) {
        ASSERT_EQ(form.currentId(), page) << form.Message().toStdString();
        for (const auto& [letter, texts] : AccessLetters(form))
            EXPECT_EQ(texts.size(), 1) << "page " << page << ": Alt+" << QString(letter).toStdString() << " on "
                                       << texts.join(QStringLiteral(", ")).toStdString();
        // A real key press goes to the widget with the focus; the form takes it when no widget has
        // it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_N,
                        Qt::AltModifier);
        // An access key presses its button as a click shown, a moment later.
        QTest::qWaitFor([&] { return form.currentId() != page; }, 30000);
    }
    ASSERT_EQ(form.currentId(), frmNewRun::NamePage) << form.Message().toStdString();
    for (const auto& [letter, texts] : AccessLetters(form))
        EXPECT_EQ(texts.size(), 1) << "name page: Alt+" << QString(letter).toStdString();
    // The name page has no Next to press, so what remains to check is that an unused letter leaves
    // its text box alone. This applies only if a line edit has the focus.
    if (QWidget* focus = QApplication::focusWidget(); qobject_cast<QLineEdit*>(focus)) {
        const QString before = static_cast<QLineEdit*>(focus)->text();
        QTest::keyClick(focus, Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(static_cast<QLineEdit*>(focus)->text(), before);
    }
}
