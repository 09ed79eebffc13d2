// The scoring panel's presenter on the sample runs: the scores of a model on
// its own training records equal the engine's outputs for every output type,
// and the checks before a run, the settings and the host events.
#include "ScoringFixture.h"

#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"
#include "library/foundation/RunHelper.h"
#include "tests/support/MissingSamples.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace scoringtest;
using scoring::ScoringPresenter;
namespace sep = datasel::separator;
namespace keys = runfile::keys;

namespace {

// Describes a text source for the presenter. The separator here is the one inside the source file;
// presenter.Separator is a separate choice and applies to the output.
std::shared_ptr<datasel::SourceDescriptor> TextFile(const QString& path, bool names, int separator = sep::kComma)
{
    auto source = std::make_shared<datasel::SourceDescriptor>();
    source->Path = path;
    source->Names = names;
    source->Separator = separator;
    return source;
}

// Opens a sample run with a random model and lets a real presenter score it into a temporary
// directory, while a recording view keeps the messages, questions and host events. A test calls
// Open, sets the source and output choices, calls Start and then Wait, and only then reads the
// outcome and the file.
class ScoringSamples : public testing::Test {
protected:
    // Returns false when the sample cannot be opened, gets no usable model or has no temporary
    // directory. The tests check this before anything else, since the presenter has no run until
    // Init has been called.
    bool Open(const char* file, unsigned seed = 7)
    {
        // The default locale belongs to the whole process and decides the decimal mark of the
        // output. The comparisons here read numbers with a point.
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(file) || !SetUsableRandomModel(sample, seed))
            return false;
        // Init takes over the choices kept in the run, so a test makes its own choices after it.
        presenter.Init(sample.Run);
        presenter.Tab = scoring::sourcetab::kTextFiles;
        return dir.isValid();
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Scores the run's own training records and compares with the engine.
    void ExpectEngineOutputs(int outputType)
    {
        // The last two arguments ask for a names line and leave out the response, so the file
        // holds the model's inputs alone.
        const QString input = WriteRecords(*sample.Run, Path("records.csv"), QStringLiteral(","), true, false);
        presenter.TextSource = TextFile(input, true);
        presenter.OutputPath = Path("scores.txt");
        presenter.OutputType = outputType;
        presenter.Content = scoring::content::kOutputOnly;
        presenter.Separator = sep::kTab;
        ASSERT_TRUE(presenter.Start()) << view.Messages.join(u'|').toStdString();
        // Scoring goes on after Start has returned. Without the wait, the outcome and the output
        // file could be read half done.
        presenter.Wait();
        ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
        const QStringList lines = ReadLines(presenter.OutputPath);
        const std::vector<double> engine = EngineOutputs(*sample.Run, outputType);
        // The extra line is the header, which is written because the source has names. Record r is
        // therefore on line r + 1.
        ASSERT_EQ(lines.size(), qsizetype(engine.size() + 1));
        EXPECT_EQ(lines[0], QStringLiteral("OUTPUT"));
        long compared = 0;
        for (std::size_t r = 0; r < engine.size(); ++r) {
            const QString text = lines[qsizetype(r + 1)];
            const double b = engine[r];
            // Where the engine has no number, the file may say NaN or give an error text. Such
            // records are not counted as compared.
            if (std::isnan(b)) {
                EXPECT_TRUE(text == QLatin1String("NaN") || text.startsWith(QLatin1String("#ERROR")))
                    << r << " " << text.toStdString();
                continue;
            }
            bool ok = false;
            const double a = text.toDouble(&ok);
            ASSERT_TRUE(ok) << "record " << r + 1 << ": " << text.toStdString();
            // The tolerance is relative above 1 and absolute below: for an output of 200 it is
            // 2e-10. Writing 15 significant digits changes a value by at most about 5e-15 of its
            // size, which fits well within it.
            EXPECT_LE(std::abs(a - b), 1e-12 * std::max(1.0, std::abs(b))) << "record " << r + 1;
            ++compared;
        }
        // More than half the records must have real numbers; otherwise a model that yields NaN
        // nearly everywhere would pass without a comparison.
        EXPECT_GT(compared, long(engine.size() / 2));
    }

    // Members are destroyed in reverse order. The temporary directory goes first, so a started run
    // must be waited for before the test ends, and the presenter goes before the view it refers
    // to.
    modeltest::ModelSample sample;
    RecordingView view;
    ScoringPresenter presenter{view};
    QTemporaryDir dir;
};

TEST_F(ScoringSamples, DiabetesScoresEqualTheEngine)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    // This sample offers raw scores only, so the output type is fixed at raw.
    EXPECT_FALSE(presenter.OutputTypeEnabled());
    EXPECT_EQ(presenter.OutputType, model::outputtype::kRaw);
    for (unsigned seed : {3u, 11u}) {
        // The model is replaced after Init, so this also checks that Start scores the run's
        // present model and not the one that Init found.
        ASSERT_TRUE(SetUsableRandomModel(sample, seed));
        // On the second pass scores.txt already exists, so Start needs the view's consent to
        // replace it. A failed ASSERT inside the helper leaves only the helper; the loop goes on
        // with the next seed.
        ExpectEngineOutputs(model::outputtype::kRaw);
    }
}

TEST_F(ScoringSamples, BreastCancerScoresEqualTheEngineForEveryOutputType)
{
    if (!Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    EXPECT_TRUE(presenter.OutputTypeEnabled());
    // Set once before the loop, so all three output types are compared under the same threshold,
    // slope and intercept.
    sample.Model->SetRoundingThreshold(0.5);
    sample.Model->SetSlope(0.25);
    sample.Model->SetIntercept(-1.0);
    for (int type : {model::outputtype::kRaw, model::outputtype::kProbability, model::outputtype::kMostLikelyClass})
        ExpectEngineOutputs(type);
    // The events framed each run.
    EXPECT_EQ(view.Events, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST_F(ScoringSamples, AFileWithTheModelsVariablesAmongOthersIsScoredByName)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    // The number of inputs is also the index of the response: columns 0 to inputs - 1 are the
    // inputs, and the next one is the response.
    const int inputs = data->TerminalCount();
    // The training records with the response first, an extra column, and
    // the inputs in reverse order.
    const QString shuffled = Path("shuffled.csv");
    {
        // The file object lives in this block only; leaving it closes and flushes the file before
        // the presenter reads it.
        QFile f(shuffled);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringList names{data->GetLabel(inputs), QStringLiteral("note")};
        for (int c = inputs - 1; c >= 0; --c)
            names.append(data->GetLabel(c));
        f.write((names.join(u',') + QStringLiteral("\n")).toUtf8());
        for (int r = 0; r < data->Rows(); ++r) {
            // 17 significant digits bring a double back unchanged, so a difference in the scores
            // cannot come from the source text. The "x" in the extra column is no number and would
            // spoil the record if the column were used.
            QStringList cells{QString::number(data->GetItem(inputs, r), 'g', 17), QStringLiteral("x")};
            for (int c = inputs - 1; c >= 0; --c)
                cells.append(QString::number(data->GetItem(c, r), 'g', 17));
            f.write((cells.join(u',') + QStringLiteral("\n")).toUtf8());
        }
    }
    presenter.TextSource = TextFile(shuffled, true);
    presenter.OutputPath = Path("scores.txt");
    presenter.Content = scoring::content::kInputsAndOutput;
    presenter.Separator = sep::kTab;
    ASSERT_TRUE(presenter.Start()) << view.Messages.join(u'|').toStdString();
    presenter.Wait();
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    const QStringList lines = ReadLines(presenter.OutputPath);
    const std::vector<double> engine = EngineOutputs(*sample.Run, model::outputtype::kRaw);
    ASSERT_EQ(lines.size(), qsizetype(engine.size() + 1));
    // The header and the echoed values are the model's inputs, in its order.
    QStringList header;
    for (int c = 0; c < inputs; ++c)
        header.append(data->GetLabel(c));
    EXPECT_EQ(lines[0], header.join(u'\t') + QStringLiteral("\tOUTPUT"));
    for (std::size_t r = 0; r < engine.size(); ++r) {
        const QStringList cells = lines[qsizetype(r + 1)].split(u'\t');
        // One cell for each input and one for the score: the response and the extra column must
        // not be echoed.
        ASSERT_EQ(cells.size(), inputs + 1) << r;
        // The first input is the last column of the file, so this fails if the values are echoed
        // in the file's order.
        EXPECT_DOUBLE_EQ(cells[0].toDouble(), data->GetItem(0, int(r)));
        if (!std::isnan(engine[r])) {
            EXPECT_LE(std::abs(cells.last().toDouble() - engine[r]), 1e-12 * std::max(1.0, std::abs(engine[r])))
                << "record " << r + 1;
        }
    }

    // The sample's own data file, the response among its columns.
    const QString csv = QString::fromStdString(sample.Folder()) + QStringLiteral("/data/diabetes.csv");
    ASSERT_TRUE(QFileInfo::exists(csv));
    // The content and separator of the first run stay in force; only the source and the output
    // path change.
    presenter.TextSource = TextFile(csv, true);
    presenter.OutputPath = Path("diabetes-scores.txt");
    ASSERT_TRUE(presenter.Start()) << view.Messages.join(u'|').toStdString();
    presenter.Wait();
    EXPECT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    EXPECT_EQ(presenter.LastOutcome().Failed, 0);
    EXPECT_EQ(ReadLines(presenter.OutputPath).size(), 443); // the names line and 442 records
}

// The Diabetes training records as an SQLite table "records": the response,
// an extra column, then the inputs in reverse order, some names in other case.
// `rename` gives one input another name.
QString WriteTable(IRun& run, const QString& path, int rename = -1)
{
    // Reads the same training data as the engine, so that row r of the table can be compared with
    // output r.
    const auto data = run.GetDataset(IRun::kTraining);
    const int inputs = data->TerminalCount();
    // The table's columns as dataset indices, with -1 for the extra column. With ten inputs the
    // order is 10, -1, 9, 8 and so on down to 0.
    std::vector<int> order{inputs, -1};
    for (int c = inputs - 1; c >= 0; --c)
        order.push_back(c);
    QStringList columns;
    for (int c : order) {
        QString name = c < 0 ? QStringLiteral("note") : data->GetLabel(c);
        // The renamed input keeps its place and its values; only its name stops matching. This
        // test comes first, so renaming input 1 would leave the rest of its name in its own case.
        if (c >= 0 && c == rename)
            name += QStringLiteral("_renamed");
        else if (c == 1)
            name = name.toUpper();
        // The quotes let any label without a quote of its own stand as a column name, even one
        // that is an SQL keyword.
        columns.append(QLatin1Char('"') + name + QStringLiteral("\" REAL"));
    }
    std::string sql = "CREATE TABLE records (" + columns.join(QStringLiteral(", ")).toStdString() + ");";
    for (int r = 0; r < data->Rows(); ++r) {
        QStringList cells;
        // The values follow the same order list as the column names, which an INSERT without a
        // column list relies on.
        for (int c : order)
            cells.append(c < 0 ? QStringLiteral("0") : QString::number(data->GetItem(c, r), 'g', 17));
        sql += "INSERT INTO records VALUES (" + cells.join(u',').toStdString() + ");";
    }
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::Create);
    db.Exec(sql);
    return path;
}

// A table's columns are matched to the model's inputs by name, whatever
// order the table keeps them in: the scores equal the engine's, and the
// output's header and echoed values follow the model's order.
TEST_F(ScoringSamples, ADatabaseTableIsScoredByTheNamesOfItsColumns)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    const int inputs = data->TerminalCount();
    const QString db = WriteTable(*sample.Run, Path("records.db"));
    auto source = std::make_shared<datasel::SourceDescriptor>();
    source->SourceKind = datasel::sourcekind::kDatabaseTable;
    source->Path = db;
    source->Table = QStringLiteral("records");
    auto columns = std::make_shared<datasel::ColumnSelection>();
    // Checked in the table's order, as the data tree lists them.
    for (const QString& name : datasel::TableRecordReader::Columns(db, QStringLiteral("records")))
        if (name != QLatin1String("note") && name != data->GetLabel(inputs))
            columns->Columns.append(name);
    // Leaving out the extra column and the response must leave exactly the inputs, or Start would
    // refuse the selection for its count.
    ASSERT_EQ(columns->Count(), inputs);
    // If the first checked column were the model's first input, the table might already be in the
    // model's order and the test would prove nothing about matching by name.
    ASSERT_NE(columns->Columns.first(), data->GetLabel(0));
    presenter.Tab = scoring::sourcetab::kDatabases;
    presenter.DatabaseSource = source;
    presenter.DatabaseColumns = columns;
    presenter.OutputPath = Path("scores.txt");
    presenter.Content = scoring::content::kInputsAndOutput;
    presenter.Separator = sep::kTab;
    ASSERT_TRUE(presenter.Start()) << view.Messages.join(u'|').toStdString();
    presenter.Wait();
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    const QStringList lines = ReadLines(presenter.OutputPath);
    const std::vector<double> engine = EngineOutputs(*sample.Run, model::outputtype::kRaw);
    ASSERT_EQ(lines.size(), qsizetype(engine.size() + 1));
    QStringList header;
    // The order is the model's, but the spelling is the table's: input 1 is expected in capitals,
    // as WriteTable wrote it.
    for (int c = 0; c < inputs; ++c)
        header.append(c == 1 ? data->GetLabel(c).toUpper() : data->GetLabel(c));
    EXPECT_EQ(lines[0], header.join(u'\t') + QStringLiteral("\tOUTPUT"));
    long compared = 0;
    for (std::size_t r = 0; r < engine.size(); ++r) {
        const QStringList cells = lines[qsizetype(r + 1)].split(u'\t');
        ASSERT_EQ(cells.size(), inputs + 1) << r;
        // Every echoed value is compared, not just the score, so two inputs that changed places
        // are found even if the model makes little use of them.
        for (int c = 0; c < inputs; ++c)
            EXPECT_DOUBLE_EQ(cells[c].toDouble(), data->GetItem(c, int(r))) << "record " << r + 1 << " input " << c;
        if (std::isnan(engine[r]))
            continue;
        EXPECT_LE(std::abs(cells.last().toDouble() - engine[r]), 1e-12 * std::max(1.0, std::abs(engine[r])))
            << "record " << r + 1;
        ++compared;
    }
    // Guards against a run in which nearly every record was skipped as NaN.
    EXPECT_GT(compared, long(engine.size() / 2));
}

// A table that lacks an input by name is refused with the input named, even
// when as many columns are checked as the model has inputs.
TEST_F(ScoringSamples, ADatabaseTableWithoutAnInputsNameIsRefusedNamingIt)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    const int inputs = data->TerminalCount();
    // Input 2 gets another name. The filter below still selects its column, since it leaves out
    // only the extra one and the response, so the count stays at ten and only a check of the names
    // can notice.
    const QString db = WriteTable(*sample.Run, Path("records.db"), 2);
    auto source = std::make_shared<datasel::SourceDescriptor>();
    source->SourceKind = datasel::sourcekind::kDatabaseTable;
    source->Path = db;
    source->Table = QStringLiteral("records");
    auto columns = std::make_shared<datasel::ColumnSelection>();
    for (const QString& name : datasel::TableRecordReader::Columns(db, QStringLiteral("records")))
        if (name != QLatin1String("note") && name != data->GetLabel(inputs))
            columns->Columns.append(name);
    ASSERT_EQ(columns->Count(), inputs);
    presenter.Tab = scoring::sourcetab::kDatabases;
    presenter.DatabaseSource = source;
    presenter.DatabaseColumns = columns;
    presenter.OutputPath = Path("scores.txt");
    EXPECT_FALSE(presenter.Start());
    EXPECT_EQ(view.Messages.value(0),
              QStringLiteral("The selected columns do not include the model's variables %1. Select the 10 columns "
                             "that are named as the model's inputs.")
                  .arg(data->GetLabel(2)));
    // The refusal comes before the host hears of a run and before an output file is created.
    EXPECT_TRUE(view.Events.empty());
    EXPECT_FALSE(QFileInfo::exists(presenter.OutputPath));
}

TEST_F(ScoringSamples, AFileThatLacksTheModelsVariablesIsRefusedOrMarkedOnEveryLine)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    // Without names the records must hold the inputs alone.
    const QString input = WriteRecords(*sample.Run, Path("with-response.csv"), QStringLiteral(","), false, true);
    presenter.TextSource = TextFile(input, false);
    presenter.OutputPath = Path("scores.txt");
    EXPECT_FALSE(presenter.Start());
    EXPECT_EQ(view.Messages.value(0), "The records of the file must hold 10 values: the model takes 10 inputs.");
    // With names, the variables the file lacks are named.
    const auto data = sample.Run->GetDataset(IRun::kTraining);
    const QString lacking = Path("lacking.csv");
    {
        QFile f(lacking);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringList names;
        // Starting at 1 leaves out the first input. With the response and "other" the file has 11
        // columns, so it cannot be taken by position as a file of exactly ten columns would be.
        for (int c = 1; c < data->Columns(); ++c)
            names.append(data->GetLabel(c));
        names.append(QStringLiteral("other"));
        f.write((names.join(u',') + QStringLiteral("\n")).toUtf8());
        f.write(QStringLiteral("1,2,3,4,5,6,7,8,9,10,11\n").toUtf8());
    }
    presenter.TextSource = TextFile(lacking, true);
    EXPECT_FALSE(presenter.Start());
    // Messages pile up in the view, so the second refusal is at index 1.
    EXPECT_EQ(view.Messages.value(1),
              QStringLiteral("The file does not hold the model's variables %1. Name the variables in the file's first "
                             "line, or give its records exactly 10 values in the order of the model's inputs.")
                  .arg(data->GetLabel(0)));
    EXPECT_TRUE(view.Events.empty());
    // Records in columns skip the check: every line then says why it has no score.
    const QString transposed = Path("columns.csv");
    {
        QFile f(transposed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each line holds one dataset column, with the response among them, and its five cells
        // belong to five records. Read by columns, a record has one value more than the model
        // takes.
        for (int c = 0; c < data->Columns(); ++c) {
            QStringList cells;
            for (int r = 0; r < 5; ++r)
                cells.append(QString::number(data->GetItem(c, r)));
            f.write((cells.join(u',') + QStringLiteral("\n")).toUtf8());
        }
    }
    presenter.TextSource = TextFile(transposed, false);
    presenter.TextLayout = datasel::layout::kRecordsInColumns;
    ASSERT_TRUE(presenter.Start());
    presenter.Wait();
    const QStringList lines = ReadLines(presenter.OutputPath);
    // Five records and no header, because the source has no names line.
    ASSERT_EQ(lines.size(), 5);
    // The blank before the error is the output separator, which this test leaves as it was. The
    // echoed inputs stand in front of it.
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" #ERROR: INVALID NUMBER OF INDEPENDENT VARIABLES")))
            << line.toStdString();
    // The summary keeps its one form: the lines themselves say which records failed.
    EXPECT_EQ(presenter.Legend, QStringLiteral("Showing 5 records; 5 evaluated and saved to file."));
}

TEST_F(ScoringSamples, ChecksComeInOrderAndRaiseNothing)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const QString input = WriteRecords(*sample.Run, Path("records.csv"), QStringLiteral(","), true, false);
    // One change to the presenter and the message that the next Start must then give.
    struct Step {
        std::function<void()> Change;
        const char* Message;
    };
    // The changes add up: each step mends what the one before complained of and exposes the next
    // check. Reordering the steps, or the checks in Start, gives other messages.
    const Step steps[] = {
        {[&] { presenter.TextSource.reset(); }, "Choose the text file to score."},
        {[&] { presenter.TextSource = TextFile(input, true); }, "Enter the path of the output file."},
        {[&] { presenter.OutputPath = input; },
         "The output file is the file being scored. Choose another output file."},
        {[&] { presenter.OutputPath = Path("sub/../records.csv"); },
         "The output file is the file being scored. Choose another output file."},
        {[&] {
             presenter.Content = -1;
             presenter.OutputPath = Path("out.txt");
         },
         "Choose the content of the output file."},
        {[&] {
             presenter.Content = 0;
             presenter.Separator = -1;
         },
         "Choose the separator of the output file."},
    };
    // The path through "sub" in the fourth step is recognised as the source only if the directory
    // exists.
    QDir().mkpath(Path("sub"));
    for (const Step& step : steps) {
        // Cleared for each step, so that index 0 is the message of this Start and not an earlier
        // one.
        view.Messages.clear();
        step.Change();
        EXPECT_FALSE(presenter.Start());
        EXPECT_EQ(view.Messages.value(0), QString::fromUtf8(step.Message));
    }
    // A decimal comma and the comma separator would make lines unreadable.
    QLocale::setDefault(QLocale(QLocale::German));
    // With a decimal comma a score such as 0.5 is written "0,5", which the comma separator would
    // split into two cells.
    presenter.Separator = sep::kComma;
    view.Messages.clear();
    EXPECT_FALSE(presenter.Start());
    EXPECT_TRUE(view.Messages.value(0).contains(QStringLiteral("decimal comma")));
    // Put back at once, since the default locale would otherwise stay German for what follows in
    // the same process.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(view.Events.empty());

    // Databases: the chosen variables must match the inputs.
    presenter.Tab = scoring::sourcetab::kDatabases;
    auto columns = std::make_shared<datasel::ColumnSelection>();
    // Four variables for a model of ten inputs. No database source is set, yet the first message
    // is about the number of variables.
    columns->Columns = QStringList{"age", "sex", "bmi", "bp"};
    presenter.DatabaseColumns = columns;
    view.Messages.clear();
    EXPECT_FALSE(presenter.Start());
    EXPECT_EQ(view.Messages.value(0), "Select the 10 variables that the model takes as inputs.");
    QString tooltip;
    bool matches = true;
    EXPECT_EQ(presenter.VariablesLabel(4, tooltip, matches), "Selected Vars: 4");
    EXPECT_FALSE(matches);
    EXPECT_EQ(tooltip, "You must select 10 variables.");
    // The tooltip still holds the text of the call before, so a matching count has to empty it and
    // not just leave it alone.
    presenter.VariablesLabel(10, tooltip, matches);
    EXPECT_TRUE(matches);
    EXPECT_TRUE(tooltip.isEmpty());
}

TEST_F(ScoringSamples, AnExistingFileIsReplacedOnlyWhenTheUserSaysSoAndTheHostMayCancel)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    presenter.TextSource =
        TextFile(WriteRecords(*sample.Run, Path("records.csv"), QStringLiteral(","), true, false), true);
    presenter.OutputPath = Path("old.txt");
    {
        QFile f(presenter.OutputPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is a marker: finding it again at the end shows that the file was not opened
        // for writing.
        f.write("old");
    }
    view.Answer = false;
    EXPECT_FALSE(presenter.Start());
    // The question shows the file name without its directory. A no ends Start before any event is
    // raised, so the host does not hear of the attempt.
    EXPECT_EQ(view.Questions.value(0), "The file old.txt exists. Do you want to replace it?");
    EXPECT_TRUE(view.Events.empty());
    view.Answer = true;
    // The user now agrees but the host cancels. Event 1 is raised without a closing 2, since no
    // run took place.
    view.Cancel = true;
    EXPECT_FALSE(presenter.Start());
    EXPECT_EQ(view.Events, std::vector<int>{scoring::scoringevent::kBeforeScoringStarts});
    QFile f(presenter.OutputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Consent alone must not empty the file: it may be touched only after the host has let the run
    // go ahead.
    EXPECT_EQ(f.readAll(), "old");
}

TEST_F(ScoringSamples, StopWritesTheRecordsScoredSoFarAndSaysHowMany)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    presenter.TextSource =
        TextFile(WriteRecords(*sample.Run, Path("records.csv"), QStringLiteral(","), true, false), true);
    presenter.OutputPath = Path("scores.txt");
    presenter.Content = scoring::content::kOutputOnly;
    // Called with a batch scored, and set before Start so that the first batch already reaches it.
    // Stopping from inside makes the stopping point certain; a call from the test itself would
    // depend on timing.
    presenter.BatchObserver = [this](long) { presenter.Stop(); };
    ASSERT_TRUE(presenter.Start());
    presenter.Wait();
    EXPECT_TRUE(presenter.LastOutcome().Stopped);
    // One batch of 256 of the 354 records was scored before the stop.
    const long scored = presenter.LastOutcome().Records;
    ASSERT_EQ(scored, 256);
    const QStringList lines = ReadLines(presenter.OutputPath);
    // The header and 256 records: a stop keeps the whole batch and leaves no partial line.
    ASSERT_EQ(lines.size(), scored + 1);
    EXPECT_EQ(lines[0], "OUTPUT");
    const std::vector<double> engine = EngineOutputs(*sample.Run, model::outputtype::kRaw);
    for (long r = 0; r < scored; ++r) {
        const double b = engine[std::size_t(r)];
        // Records for which the engine has no finite output are passed over, since no difference
        // can be formed for them.
        if (std::isfinite(b)) {
            EXPECT_LE(std::abs(lines[r + 1].toDouble() - b), 1e-12 * std::max(1.0, std::abs(b))) << "record " << r + 1;
        }
    }
    EXPECT_EQ(presenter.Legend, "Stopped after 256 records; 256 evaluated and saved to file.");
    EXPECT_EQ(presenter.RecordsDone, 256);
    // The total stays that of the whole source after a stop, so the progress remains at 256 of 354
    // and does not jump to full.
    EXPECT_EQ(presenter.TotalRecords, 354);
    // A stopped run still raises its closing event, so a host can rely on the pair.
    EXPECT_EQ(view.Events, (std::vector<int>{1, 2}));
    EXPECT_TRUE(presenter.StartEnabled);
    EXPECT_FALSE(presenter.StopEnabled);
}

// Scoring saves the run first: the working file then holds its history
// with every model's outputs as the models hold them, and the run counts as
// saved.
TEST_F(ScoringSamples, StartSavesTheRunWithItsModelsOutputsFirst)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto models = sample.Run->Models()->Items();
    ASSERT_FALSE(models.empty());
    std::vector<std::vector<double>> outputs;
    for (std::size_t m = 0; m < models.size(); ++m) {
        std::vector<double> values(3000);
        // Each value is unique to its model and position, because i stays below 10000: model 1 at
        // position 3 gets 10003 / 8 = 1250.375. Eighths are exact in binary, so the comparison
        // after storing can be an exact one.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<double>(m * 10000 + i) / 8.0;
        models[m]->SetModelValues(values);
        outputs.push_back(models[m]->ResultValues()); // as many as the model keeps
        ASSERT_FALSE(outputs.back().empty());
    }
    // Marks the run as changed, so that Start has something to save.
    sample.Run->SetChanged(true);
    presenter.TextSource =
        TextFile(WriteRecords(*sample.Run, Path("records.csv"), QStringLiteral(","), true, false), true);
    presenter.OutputPath = Path("scores.txt");
    ASSERT_TRUE(presenter.Start()) << view.Messages.join(u'|').toStdString();
    presenter.Wait();
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    // Read from the file by a separate reader, so this shows what was written and not what the run
    // has in memory.
    const auto stored = runfile::RunFileReader(sample.Run->Path().toStdString()).ReadModels();
    ASSERT_EQ(stored.size(), models.size());
    for (std::size_t m = 0; m < models.size(); ++m) {
        SCOPED_TRACE(m);
        EXPECT_GT(models[m]->ModelId(), 0);
        // Matched by id, so the order in which the file returns its models does not matter.
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [&](const runfile::StoredModel& s) { return s.Id == models[m]->ModelId(); });
        ASSERT_NE(it, stored.end());
        EXPECT_EQ(it->Results, outputs[m]);
        EXPECT_EQ(models[m]->ResultValues(), outputs[m]) << "the model keeps its outputs";
    }
    // A save now finds the file holding the run already.
    auto* run = dynamic_cast<core::Run*>(sample.Run.get());
    // The count of skipped writes is taken from the concrete run class, so the test needs that
    // type behind the interface.
    ASSERT_NE(run, nullptr);
    const long skipped = run->SkippedWrites();
    ASSERT_TRUE(run->Save(run->Path(), foundation::InterfaceHelpers::SaveBeforeChange));
    // Saving to the same path must succeed and count as one skipped write: Start has stored the
    // present state, and nothing has changed since.
    EXPECT_EQ(run->SkippedWrites(), skipped + 1);
}

TEST_F(ScoringSamples, ChoicesAreKeptInTheRun)
{
    if (!Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    presenter.OutputPath = Path("kept.txt");
    presenter.Content = scoring::content::kOutputOnly;
    presenter.Separator = sep::kPipe;
    // This choice needs a sample that offers several output types, which is why the test does not
    // use the Diabetes run.
    presenter.OutputType = model::outputtype::kProbability;
    presenter.SaveSettings();
    // Looks the choice up in the run itself under its key, apart from what the presenter reads
    // back below.
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kScoringSeparator), sample.Run.get()).toInt(),
              sep::kPipe);
    RecordingView other;
    // A second presenter with its own view shares only the run with the first, so the choices can
    // reach it by no other way.
    ScoringPresenter again(other);
    again.Init(sample.Run);
    EXPECT_EQ(again.OutputPath, presenter.OutputPath);
    EXPECT_EQ(again.Content, scoring::content::kOutputOnly);
    EXPECT_EQ(again.Separator, sep::kPipe);
    EXPECT_EQ(again.OutputType, model::outputtype::kProbability);
}

} // namespace
