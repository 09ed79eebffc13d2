// The scoring panel's real widgets offscreen on the sample runs: a text file
// and a database table scored end to end, the tabs and their restore, the
// variable count label, copying the preview; the documentation's picture when
// MRVN_PANEL_PICTURES names a folder.
#include "ScoringFixture.h"

#include "library/datasel/DataSelector.h"
#include "library/datasel/DataTree.h"
#include "library/results/ResultsText.h"
#include "library/scoring/ctlScoring.h"
#include "platform/core/runfile/SqliteDb.h"
#include "tests/support/MissingSamples.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace scoringtest;
using scoring::ctlScoring;

namespace {

// Drives a scoring panel through its own controls and compares what it writes and shows with the
// sample run's data. SetUp opens the sample, gives it a usable model and replaces the panel's
// messages and questions with hooks. A test then calls Show to restore the panel on a tab, picks a
// source and an output path, and calls RunToEnd, which needs both chosen first. Results are read
// back from the output file, the preview grid and the labels, and `messages` tells whether the
// panel complained. The separator guess is tested apart from the fixture, on bare selectors.
class ctlScoringTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Expected texts such as 32.1 are written with a decimal point, so the default locale must
        // not come from the machine.
        QLocale::setDefault(QLocale::c());
        // The model is set only once the sample has opened, since || stops at the first failure.
        if (!sample.Open("Diabetes.gep") || !SetUsableRandomModel(sample, 5))
            MRVN_SAMPLES_NOT_BUILT();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
        // that does not exist.
        ASSERT_TRUE(dir.isValid());
        panel.resize(1100, 640);
        panel.show();
        // Messages collect in a list, so a test can check their wording and also that none came.
        panel.InfoHook = [this](const QString& m) { messages.append(m); };
        // Questions are answered yes at once, so a run never waits for a user.
        panel.QuestionHook = [](const QString&) { return true; };
    }
    // The status selects the tab: "0" is the database tab and "1" the text tab. Pending events are
    // handled before returning, so that checks see the restored panel.
    void Show(const QString& status)
    {
        QString s = status;
        panel.Restore(sample.Run->Parameters(), sample.Run, s);
        QApplication::processEvents();
    }
    // A control of another type comes back as null, and most callers dereference the result at
    // once, so T must match the widget's real class.
    template <typename T>
    T* Get(const char* name)
    {
        return qobject_cast<T*>(panel.Control(QLatin1String(name)));
    }
    // Clicks Start and waits for the run to end as the user does.
    void RunToEnd()
    {
        QPushButton* start = Get<QPushButton>("cmdStart");
        // A fatal assertion in this helper ends only the helper; the calling test goes on with its
        // own checks.
        ASSERT_TRUE(start->isEnabled());
        start->click();
        QElapsedTimer timer;
        timer.start();
        // The event loop has to turn while the run works, so events are handled in slices of at
        // most 20 ms. After 60 seconds the loop gives up, and the last assertion reports a run
        // that hangs instead of blocking the test program.
        while (panel.Presenter().Running() && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass delivers what was posted as the run ended, before the caller reads labels
        // and grid.
        QApplication::processEvents();
        ASSERT_FALSE(panel.Presenter().Running());
    }

    // Declared before the panel and so destroyed after it: the panel is restored with this
    // sample's run.
    modeltest::ModelSample sample;
    ctlScoring panel;
    // The folder and the files in it are removed when the fixture goes.
    QTemporaryDir dir;
    // Tests clear this between steps, so value(0) is the first message since the last clear.
    QStringList messages;
};

TEST_F(ctlScoringTest, ScoresATextFileChosenInTheTextTab)
{
    Show(QStringLiteral("1"));
    auto* tabs = Get<QTabWidget>("tcMain");
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(panel.Status(), "1");
    EXPECT_EQ(panel.Context(), "sel=1");
    EXPECT_FALSE(Get<QComboBox>("cmbOutputType")->isEnabled());
    // False while nothing is scored; the same query is checked to be true after the run, just
    // before Copy.
    EXPECT_FALSE(panel.Supports(1));
    // Start is off with neither source nor output given; RunToEnd asserts that it is on once both
    // are.
    EXPECT_FALSE(Get<QPushButton>("cmdStart")->isEnabled());
    // Before any scoring the output grid is empty: no column, no stray
    // numbered header.
    EXPECT_EQ(Get<QTableWidget>("dgData")->columnCount(), 0);

    // Semicolons go in and commas come out, which shows that the output separator does not follow
    // the input's.
    const QString input = WriteRecords(*sample.Run, dir.filePath("new.csv"), ";", true, false);
    ASSERT_TRUE(panel.Selector()->ChooseFile(input));
    // Nobody told the selector about the semicolon or the names line; both answers come from
    // reading the file.
    EXPECT_EQ(panel.Selector()->SeparatorBox()->currentData().toInt(), datasel::separator::kSemicolon);
    EXPECT_TRUE(panel.Selector()->NamesBox()->isChecked());
    const QString output = dir.filePath("scores.csv");
    // The hook supplies the path that the click on "..." then puts into cmbPath.
    panel.AskOutputPathHook = [&] { return output; };
    Get<QPushButton>("cmdFileOutput")->click();
    EXPECT_EQ(Get<QComboBox>("cmbPath")->currentText(), output);
    auto* separator = Get<QComboBox>("cmbSepOut");
    separator->setCurrentIndex(separator->findData(datasel::separator::kComma));
    // Setting the index in code does not emit activated, which Qt sends only for a user's choice,
    // so the test emits it.
    emit separator->activated(separator->currentIndex());
    RunToEnd();

    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const QStringList lines = ReadLines(output);
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    // One line for each record and one for the names: 354 records make 355 lines.
    ASSERT_EQ(lines.size(), data->Rows() + 1);
    EXPECT_EQ(lines[0], "age,sex,bmi,bp,s1,s2,s3,s4,s5,s6,OUTPUT");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("59,2,32.1"))) << lines[1].toStdString();
    auto* grid = panel.Grid();
    // The grid is a preview that stops at 100 rows, while the file holds the whole data set.
    EXPECT_EQ(grid->rowCount(), 100);
    EXPECT_EQ(grid->columnCount(), 11);
    EXPECT_EQ(grid->horizontalHeaderItem(10)->text(), "OUTPUT");
    // Field 10, counted from 0, is the last of the 11 columns: ten inputs, then the output.
    EXPECT_EQ(grid->item(0, 10)->text(), lines[1].section(u',', 10));
    // Every output in the general form: at most 15 significant digits (a
    // round trip of the double would take up to 17), a capital "E".
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString shown = grid->item(r, 10)->text();
        double value = 0;
        ASSERT_TRUE(results::ReadNumber(shown, value)) << shown.toStdString();
        // Reading the shown text and formatting the number again must give the same text, so no
        // digit is lost or added on the way.
        EXPECT_EQ(shown, results::GeneralText(value)) << "row " << r;
        EXPECT_EQ(lines[r + 1].section(u',', 10), shown) << "row " << r;
    }
    EXPECT_EQ(Get<QLabel>("txtLegend")->text(),
              QStringLiteral("Showing 100 records; %1 evaluated and saved to file.").arg(data->Rows()));
    EXPECT_EQ(Get<QLabel>("lblSampleNo")->text().trimmed(), QString::number(data->Rows()));
    auto* bar = Get<QProgressBar>("prgRecords");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Without this, a bar standing at 0 of 0 would pass the equality above.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(Get<QPushButton>("cmdStart")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("cmdStop")->isEnabled());
    EXPECT_TRUE(panel.Supports(1));
    panel.Copy();
    const QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // The names and the 100 preview rows make 101 pieces; a line end after the last row would make
    // 102.
    EXPECT_EQ(copied.size(), 101);
    EXPECT_EQ(copied[0].split(u'\t').last(), "OUTPUT");

    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    // The picture is a by-product for the documentation: nothing is checked about it, and without
    // the variable no folder is made.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel.grab().save(shots + QStringLiteral("/scoring.png"));
    }
}

// Stop after the first batch: the bar shows the share of the records scored,
// the file holds them, and the summary says how many.
TEST_F(ctlScoringTest, AStoppedRunShowsItsShareAndKeepsItsRecords)
{
    Show(QStringLiteral("1"));
    const QString input = WriteRecords(*sample.Run, dir.filePath("new.csv"), ",", true, false);
    ASSERT_TRUE(panel.Selector()->ChooseFile(input));
    const QString output = dir.filePath("scores.txt");
    // The path is typed into the box here instead of being chosen with the button.
    Get<QComboBox>("cmbPath")->setEditText(output);
    auto* bar = Get<QProgressBar>("prgRecords");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 0);
    // Stop is called from inside the run when a batch reports, so the run ends at a batch
    // boundary, after 256 records, and not at a moment that depends on the machine's speed. The
    // observer must be set before Start is clicked.
    panel.Presenter().BatchObserver = [this](long) { panel.Presenter().Stop(); };
    RunToEnd();
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    // The figures below hold for this count only, so another size of training set ends the test
    // here.
    ASSERT_EQ(data->Rows(), 354);
    // 256 of 354 records.
    EXPECT_EQ(bar->maximum(), 1000);
    // The bar counts in thousandths: 256 / 354 = 0.7232, which gives 723.
    EXPECT_EQ(bar->value(), 723);
    EXPECT_EQ(Get<QLabel>("lblSampleNo")->text().trimmed(), "256");
    // Both numbers are the records scored; the preview's limit of 100 does not enter this summary.
    EXPECT_EQ(Get<QLabel>("txtLegend")->text(), "Stopped after 256 records; 256 evaluated and saved to file.");
    const QStringList lines = ReadLines(output);
    // The names line and the 256 records scored before the stop.
    ASSERT_EQ(lines.size(), 257);
    EXPECT_EQ(lines[0], "age sex bmi bp s1 s2 s3 s4 s5 s6 OUTPUT");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Two selections that lack inputs are refused with a message, then the full set of ten is scored
// and compared with the engine's own outputs.
TEST_F(ctlScoringTest, ScoresTheCheckedColumnsOfADatabaseTable)
{
    Show(QStringLiteral("0"));
    const QString db = dir.filePath("new.db");
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    {
        // The inner scope ends this handle's life before the panel opens the same file.
        runfile::SqliteDb sql(db.toStdString(), runfile::SqliteDb::Mode::Create);
        // The id column is no model input; it makes table positions differ from input positions,
        // so columns must be matched by name.
        std::string create = "CREATE TABLE patients (id INTEGER";
        for (int c = 0; c < data->TerminalCount(); ++c)
            create += ", " + runfile::QuoteIdentifier(data->GetLabel(c).toStdString()) + " REAL";
        sql.Exec(create + ")");
        for (int r = 0; r < 20; ++r) {
            std::string insert = "INSERT INTO patients VALUES (" + std::to_string(r);
            // Seventeen significant digits bring a double back exactly, so the table holds the
            // same values the engine reads from the run.
            for (int c = 0; c < data->TerminalCount(); ++c)
                insert += ", " + QString::number(data->GetItem(c, r), 'g', 17).toStdString();
            sql.Exec(insert + ")");
        }
    }
    QString error;
    ASSERT_TRUE(panel.Tree()->OpenDatabase(db, error)) << error.toStdString();
    QStringList four{"age", "sex", "bmi", "bp"};
    ASSERT_TRUE(panel.Tree()->ChooseTable("patients", four));
    auto* label = Get<QLabel>("lblSelectedVariables");
    EXPECT_EQ(label->text(), "Selected Vars: 4");
    EXPECT_EQ(label->toolTip(), "You must select 10 variables.");
    Get<QComboBox>("cmbPath")->setEditText(dir.filePath("db-scores.txt"));
    // Clicked directly and not through RunToEnd, because this start is meant to be refused.
    Get<QPushButton>("cmdStart")->click();
    // The count, and the inputs the checked columns leave out.
    EXPECT_EQ(messages.value(0), "Select the 10 variables that the model takes as inputs.\n\nNot selected: s1, s2, s3, "
                                 "s4, s5, s6.");
    messages.clear();
    // One input short.
    QStringList nine;
    // c + 1 stops the loop before the last input, which leaves nine of the ten.
    for (int c = 0; c + 1 < data->TerminalCount(); ++c)
        nine.append(data->GetLabel(c));
    ASSERT_TRUE(panel.Tree()->ChooseTable("patients", nine));
    Get<QPushButton>("cmdStart")->click();
    // The expected text takes the missing name from the data, the one label the loop above left
    // out.
    EXPECT_EQ(messages.value(0), "Select the 10 variables that the model takes as inputs.\n\nNot selected: "
                                     + data->GetLabel(data->TerminalCount() - 1) + ".");
    messages.clear();
    QStringList inputs;
    for (int c = 0; c < data->TerminalCount(); ++c)
        inputs.append(data->GetLabel(c));
    ASSERT_TRUE(panel.Tree()->ChooseTable("patients", inputs));
    EXPECT_EQ(label->text(), "Selected Vars: 10");
    // The tooltip is a hint about a wrong count, so it empties once the ten are selected.
    EXPECT_TRUE(label->toolTip().isEmpty());
    RunToEnd();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const QStringList lines = ReadLines(dir.filePath("db-scores.txt"));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "age sex bmi bp s1 s2 s3 s4 s5 s6 OUTPUT");
    // Indexed by training record; the table was filled from record 0 on, so its row r is entry r.
    const std::vector<double> engine = EngineOutputs(*sample.Run, 0);
    for (int r = 0; r < 20; ++r) {
        const double b = engine[std::size_t(r)];
        // A model may give no finite value for a record, and a tolerance means nothing there, so
        // such rows are passed over.
        if (std::isfinite(b)) {
            // The tolerance is relative above 1 and absolute below: an output of 150 may differ by
            // 1.5e-10, one of 0.2 by 1e-12. Exact equality would ask too much of a number that
            // went through text.
            EXPECT_NEAR(lines[r + 1].section(u' ', 10).toDouble(), b, 1e-12 * std::max(1.0, std::abs(b)));
        }
    }
}

// No columns are checked by hand here: the pasted names line alone has to lead the ten inputs to
// the model and leave the other two columns out.
TEST_F(ctlScoringTest, ScoresRowsPastedIntoTheDatabaseTabByName)
{
    Show(QStringLiteral("0"));
    // The database kinds offered, whichever drivers are installed.
    QComboBox* drivers = panel.Tree()->DriverBox();
    QStringList offered;
    for (int i = 0; i < drivers->count(); ++i)
        offered << drivers->itemText(i);
    EXPECT_EQ(offered, (QStringList{"SQLite file", "PostgreSQL", "MariaDB / MySQL", "ODBC data source"}));
    // Rows copied from a spreadsheet: a record ID first, the response last.
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    QStringList names{QStringLiteral("id")};
    // The loop runs to TerminalCount() inclusive, since the label after the last input is the
    // response. With id that makes 12 names.
    for (int c = 0; c <= data->TerminalCount(); ++c)
        names.append(data->GetLabel(c));
    QString text = names.join(u'\t') + QStringLiteral("\r\n");
    for (int r = 0; r < 15; ++r) {
        QStringList cells{QString::number(r + 1)};
        for (int c = 0; c <= data->TerminalCount(); ++c)
            cells.append(QString::number(data->GetItem(c, r), 'g', 17));
        text += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    // The paste button reads the clipboard, so the text must be there before the click.
    QApplication::clipboard()->setText(text);
    panel.Tree()->PasteButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(panel.Tree()->Source());
    // Pasted rows are a source of their own kind, held in memory, with no database opened.
    EXPECT_EQ(panel.Tree()->Source()->Kind(), datasel::sourcekind::kMemoryRows);
    Get<QComboBox>("cmbPath")->setEditText(dir.filePath("pasted-scores.txt"));
    RunToEnd();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const QStringList lines = ReadLines(dir.filePath("pasted-scores.txt"));
    ASSERT_EQ(lines.size(), 16);
    // Neither id nor the response appears, so the extra columns were dropped by name.
    EXPECT_EQ(lines[0], "age sex bmi bp s1 s2 s3 s4 s5 s6 OUTPUT");
    const std::vector<double> engine = EngineOutputs(*sample.Run, 0);
    for (int r = 0; r < 15; ++r) {
        const double b = engine[std::size_t(r)];
        if (std::isfinite(b)) {
            EXPECT_NEAR(lines[r + 1].section(u' ', 10).toDouble(), b, 1e-12 * std::max(1.0, std::abs(b)));
        }
    }
}

// The text source's guess of separator and names line reads the first
// records; a later record that is no number, or that the table reader would
// refuse, does not spoil it.
TEST(ScoringSourceGuess, SeparatorAndNamesComeFromTheFirstRecords)
{
    namespace sep = datasel::separator;
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += QByteArray::number(i) + "," + QByteArray::number(i * 2) + "\n";
    // In the decimal comma case 1,5;2 is two fields, 1,5 and 2, so the comma must not win. In the
    // case without names the first record is numeric, and the later x,y must not be taken for a
    // names line.
    const struct {
        const char* Name;
        QByteArray Text;
        int Separator;
        bool Names;
    } cases[] = {
        {"names and numbers", "a,b\n1,2\n3,4\n", sep::kComma, true},
        {"numbers only", "1,2\n3,4\n", sep::kComma, false},
        {"a later text value", "a,b\n1,2\n3,4\n5,n/a\n", sep::kComma, true},
        {"a later text value, no names", "1,2\n3,4\nx,y\n", sep::kComma, false},
        {"a later record of text far down", "a,b\n" + many + "text,more text\n", sep::kComma, true},
        {"a later record too short", "a,b\n1,2\n3,4\n5\n", sep::kComma, true},
        {"a later record too long", "a;b\n1;2\n3;4;5;6\n", sep::kSemicolon, true},
        {"a later number out of range", "a,b\n1,2\n1e999,4\n", sep::kComma, true},
        {"a later open quote", "a\tb\n1\t2\n\"3\t4\n", sep::kTab, true},
        {"semicolons and decimal commas", "x;y\n1,5;2\n3;abc\n", sep::kSemicolon, true},
        {"blanks", "age bmi\n59 32.1\n48 none\n", sep::kSpace, true},
        {"pipes", "a|b\n1|2\n3|x\n", sep::kPipe, true},
        {"comment first", "# scored\na,b\n1,2\n3,?\n", sep::kComma, true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("source.txt"));
    for (const auto& c : cases) {
        // The cases share one path, so the file is truncated each time and closed before a
        // selector reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Text);
        file.close();
        // A fresh selector, and one whose earlier file had the other answer.
        for (const bool fresh : {true, false}) {
            datasel::DataSelector selector;
            if (!fresh) {
                // Starting from the opposite answer shows that the guess also unticks or ticks the
                // box; a fresh selector could agree by chance.
                selector.NamesBox()->setChecked(!c.Names);
                selector.SeparatorBox()->setCurrentIndex(c.Separator == sep::kTab ? sep::kPipe : sep::kTab);
            }
            ASSERT_TRUE(selector.ChooseFile(path)) << c.Name;
            EXPECT_EQ(selector.SeparatorBox()->currentData().toInt(), c.Separator) << c.Name;
            EXPECT_EQ(selector.NamesBox()->isChecked(), c.Names) << c.Name << (fresh ? "" : " (after another file)");
        }
    }
}

// The captions the user reads on the panel's tabs, frames, labels and buttons.
TEST_F(ctlScoringTest, ShowsItsCaptions)
{
    Show(QStringLiteral("0"));
    auto* tabs = Get<QTabWidget>("tcMain");
    // The tab texts below need both tabs to exist, so a wrong count ends the test.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Databases");
    EXPECT_EQ(tabs->tabText(1), "Text Files");
    // The blanks around the titles are part of the text compared.
    const struct {
        const char* frame;
        const char* title;
    } frames[] = {{"frSourceFile", " Source File "}, {"frOutput", " Output  "}};
    for (const auto& f : frames) {
        auto* box = panel.findChild<QGroupBox*>(QLatin1String(f.frame));
        ASSERT_NE(box, nullptr) << f.frame;
        EXPECT_EQ(box->title(), QLatin1String(f.title)) << f.frame;
    }
    EXPECT_EQ(Get<QPushButton>("cmdStart")->text(), "Start");
    EXPECT_EQ(Get<QPushButton>("cmdStop")->text(), "Stop");
    EXPECT_EQ(Get<QPushButton>("cmdFileOutput")->text(), "...");
    // The captions are searched by text among the panel's labels, so this checks that they exist,
    // not where they stand.
    QStringList labels;
    for (auto* label : panel.findChildren<QLabel*>())
        labels << label->text();
    for (const char* caption : {"Model Output:", "Path:", "Content:", "Separator:", "Record:", "Output:"})
        EXPECT_TRUE(labels.contains(QLatin1String(caption))) << caption;
}

TEST_F(ctlScoringTest, RemembersTheTabAndTheChoices)
{
    Show(QStringLiteral("1"));
    // A tab widget reports a change made in code as well, so no signal is emitted by hand here,
    // unlike for the combo box below.
    Get<QTabWidget>("tcMain")->setCurrentIndex(0);
    EXPECT_EQ(panel.Status(), "0");
    EXPECT_EQ(scoring::ScoringPresenter::StoredTab(), 0);
    Get<QTabWidget>("tcMain")->setCurrentIndex(1);
    EXPECT_EQ(scoring::ScoringPresenter::StoredTab(), 1);
    // A status that names no tab leaves the text tab in front, the one stored last.
    Show(QStringLiteral("other"));
    EXPECT_EQ(Get<QTabWidget>("tcMain")->currentIndex(), 1);
    auto* content = Get<QComboBox>("cmbContent");
    content->setCurrentIndex(1);
    emit content->activated(1);
    // A second panel shows the first one's tab and content choice, so both are kept outside the
    // panel object.
    ctlScoring again;
    QString empty;
    again.Restore(sample.Run->Parameters(), sample.Run, empty);
    EXPECT_EQ(qobject_cast<QTabWidget*>(again.Control("tcMain"))->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(again.Control("cmbContent"))->currentIndex(), 1);
}

} // namespace
