// The Results panel's presenter on copies of the sample runs with fixed
// programs, tested by the engine itself.
#include "RecordingView.h"
#include "platform/automation/NumberText.h"
#include "ResultsFixture.h"

#include "platform/core/runfile/keys/Status.h"
#include "interfaces/IRunParameters.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsCharts.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsText.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "tests/support/MissingSamples.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <tuple>

using namespace resultstest;
using results::ResultRecord;
using results::ResultsPresenter;
namespace rch = results::ResultsControlHelper;
namespace statid = runner::statid;
using foundation::RunHelper;

namespace {

// Numbers in the tests read with a decimal point.
class CLocale {
public:
    // A default-constructed QLocale copies the current default, so m_old must be filled before
    // setDefault replaces it. The destructor puts it back, so the C locale lasts just as long as
    // the object.
    CLocale() : m_old(QLocale()) { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Item() takes no key: it reads the entry that Exists(key) has just found, so the two calls belong
// together. A missing key gives an invalid QVariant, which converts to 0 or an empty string;
// isValid() is what tells an absent key from a stored zero.
QVariant Param(IRun* run, const QString& key)
{
    IRunParameters* p = run->Parameters();
    return p->Exists(key) ? p->Item().Value : QVariant();
}

// Fixture that runs each test below once per sample. A test starts with Show(), which makes the
// presenter compute and fill the view, and then compares the presenter, the recorded view and the
// run's parameters with each other.
class ResultsSamples : public testing::TestWithParam<SampleCase> {
protected:
    void SetUp() override
    {
        if (!sample.Open(GetParam().File))
            MRVN_SAMPLES_NOT_BUILT();
        // The view is attached before any Show(), because restoring a run already fills the grid
        // and sends events that the tests count.
        presenter.SetView(&view);
    }

    // Opens the panel on a view, as the host shows it the first time.
    void Show(const char* status = results::resultsview::kTableTraining)
    {
        // A fatal assertion returns from its function without a value, so this helper has to stay
        // void.
        ASSERT_TRUE(presenter.Restore(sample.Run, QLatin1String(status)));
    }
    // Returns a copy, so the numbers a test holds in a local stay as they were at the call,
    // whatever the presenter computes later.
    std::vector<double> S() const { return presenter.Statistics(); }
    // True for the categories whose records carry a raw model value next to a 0 or 1 class. Logic
    // synthesis is not among them, though its labels are checked with the classification ones.
    bool Classes() const
    {
        return GetParam().Category == categories::kClassification
               || GetParam().Category == categories::kLogisticRegression;
    }

    // Declared first, so it is in force while the other members are built and is undone after they
    // are destroyed.
    CLocale locale;
    PromptRecorder prompts;
    FixedModelSample sample;
    // Declared before the presenter, which holds its address, so the view is destroyed after it.
    RecordingView view;
    ResultsPresenter presenter;
};

// Checks each record against the rule of its category, then what the view received: one table, its
// headers, the events and no prompts.
TEST_P(ResultsSamples, ComputesEveryRecordOfTheTrainingSet)
{
    Show();
    const long rows = sample.TrainingRows();
    EXPECT_EQ(presenter.RecordCount(), rows);
    EXPECT_EQ(presenter.ProcessedCount(), rows);
    // Must be fatal: the loop indexes Results() up to the row count.
    ASSERT_EQ(presenter.Results().size(), std::size_t(rows));
    for (long i = 0; i < rows; ++i) {
        const ResultRecord& r = presenter.Results()[std::size_t(i)];
        ASSERT_EQ(r.Position, i);
        EXPECT_EQ(r.RecordId, i + 1) << "record IDs count from 1, as the Data panel shows them";
        if (Classes()) {
            EXPECT_TRUE(r.Value == 0.0 || r.Value == 1.0) << i;
            // The rounding threshold is 4, and a value within 1e-14 below it still counts as
            // reached. For example 4 - 1e-15 gives class 1, while 4 - 1e-13 gives class 0.
            const bool reached = std::abs(r.RawModel - 4.0) < 1e-14 || r.RawModel > 4.0;
            EXPECT_EQ(r.Value, reached ? 1.0 : 0.0) << i;
        } else {
            EXPECT_EQ(r.Value, r.RawModel);
        }
        // The logistic curve has slope 0.5 and intercept -2, so a raw value at the threshold of 4
        // gives 1 / (1 + exp(0)) = 0.5. A raw value of 6 gives 1 / (1 + exp(-1)), about 0.73.
        // Other categories leave the probability at 0.
        if (GetParam().Category == categories::kLogisticRegression)
            EXPECT_DOUBLE_EQ(r.Probability, 1.0 / (1.0 + std::exp(-(r.RawModel * 0.5 - 2.0))));
        else
            EXPECT_EQ(r.Probability, 0.0);
    }
    // The other tests index the statistics by plain numbers, up to 42, and rely on this fixed
    // length.
    ASSERT_EQ(S().size(), std::size_t(statid::kCount));
    // The grid got the whole table, in the columns of the category.
    ASSERT_TRUE(view.Source);
    EXPECT_EQ(view.Source->Rows(), rows);
    EXPECT_EQ(view.Headers, rch::GridHeaders(GetParam().Category, sample.Run->FitnessFunction()));
    EXPECT_EQ(view.Count(results::resultsevent::kFinishedCalculating), 1);
    EXPECT_GE(view.Count(results::resultsevent::kResultsChanged), 1);
    EXPECT_TRUE(view.Prompts.isEmpty()) << view.Prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.Shown.isEmpty());
    EXPECT_TRUE(presenter.Initialized());
    // The first 1002 values went into the model, which had none.
    EXPECT_TRUE(sample.Model->HasModelValues());
    // With 300 rows the model holds 300 values, with 5000 rows it holds 1002.
    EXPECT_EQ(sample.Model->ResultValues().size(), std::size_t(std::min<long>(rows, 1002)));
}

// Rebuilds each caption from the raw statistics with the library's own formatting helpers, so it
// pins which statistic goes into which label. Regression and time series show error measures, the
// remaining categories a confusion matrix.
TEST_P(ResultsSamples, LabelsShowTheStatisticsOfTheCategory)
{
    Show();
    const auto s = S();
    const long c = GetParam().Category;
    // The counts are kept as doubles among the statistics; this turns them into the integers that
    // the labels print.
    const auto whole = [](double v) { return long(automation::NumberText::RoundHalfEven(v)); };
    // Captions of this kind end in a blank, which is part of the exact comparison and of the text
    // stored with the run.
    EXPECT_EQ(presenter.Stat(1).Caption, RunHelper::FormatStatText(results::GeneralText(s[1])) + QLatin1Char(' '));
    if (c == categories::kFunctionFinding || c == categories::kTimeSeries) {
        EXPECT_TRUE(presenter.ErrorMeasuresFrameVisible());
        EXPECT_FALSE(presenter.ClassificationFrameVisible());
        EXPECT_EQ(presenter.Stat(2).Caption, RunHelper::FormatStat(s[2]) + QLatin1Char(' '));
        EXPECT_EQ(presenter.StatName(2), QStringLiteral("R-square:"));
        for (int i = 16; i <= 21; ++i)
            EXPECT_EQ(presenter.Stat(i).Caption, rch::FormatValue(QString(), s[std::size_t(i)], true,
                                                                  results::kNoMarker, results::formatcode::kLong))
                << i;
        // Labels 11 to 14 belong to the confusion matrix, which has no meaning here, so they show
        // dashes instead of zeros.
        for (int i = 11; i <= 14; ++i)
            EXPECT_EQ(presenter.Stat(i).Caption, QStringLiteral("--"));
        EXPECT_EQ(presenter.ConfusionMatrixText(), QString());
        EXPECT_FALSE(presenter.PercentageEnabled());
    } else {
        EXPECT_FALSE(presenter.ErrorMeasuresFrameVisible());
        EXPECT_TRUE(presenter.ClassificationFrameVisible());
        // s[11] and s[14] are the true positives and true negatives, and s[5] is their share in
        // percent. With 40 and 50 of 100 records the label is built from 90 percent and a count of
        // 90. Labels 2 and 5 show the same text.
        const QString accuracy = RunHelper::FormatPercentWithCount(s[5], whole(s[11] + s[14]), true) + QLatin1Char(' ');
        EXPECT_EQ(presenter.Stat(2).Caption, accuracy);
        EXPECT_EQ(presenter.Stat(5).Caption, accuracy);
        // The helper is given the accuracy itself, not the error rate, together with the count of
        // wrong records: false positives s[13] plus false negatives s[12].
        EXPECT_EQ(presenter.Stat(6).Caption,
                  RunHelper::FormatComplementPercentWithCount(s[5], whole(s[13] + s[12]), true) + QLatin1Char(' '));
        EXPECT_EQ(presenter.StatName(2), QStringLiteral("Accuracy:"));
        EXPECT_EQ(presenter.ConfusionCell(0), QString::number(whole(s[11])) + QStringLiteral(" (TP)"));
        EXPECT_EQ(presenter.ConfusionCell(3), QString::number(whole(s[14])) + QStringLiteral(" (TN)"));
        // Each count is made whole before the addition, unlike the accuracy above, where the sum
        // is.
        EXPECT_EQ(presenter.FPFN().Caption, QString::number(whole(s[12]) + whole(s[13])));
        EXPECT_TRUE(presenter.PercentageEnabled());
    }
    // Logic synthesis uses label 4 for the number of correct records, and its tag changes with it.
    // In the other categories the tag stays that of the calculation errors.
    if (c == categories::kLogicSynthesis) {
        EXPECT_EQ(presenter.StatName(4), QStringLiteral("Correct:"));
        EXPECT_EQ(presenter.Stat(4).Tag, QStringLiteral("train_TPTN"));
        EXPECT_EQ(presenter.Stat(4).Caption, results::GeneralText(s[11] + s[14]));
    } else {
        EXPECT_EQ(presenter.Stat(4).Tag, QStringLiteral("train_CalcErrors"));
    }
    if (Classes()) {
        EXPECT_TRUE(presenter.ThresholdVisible());
        // The same threshold of 4 that splits the classes in the test of the records, here as the
        // text shown to the user.
        EXPECT_EQ(presenter.RoundingThresholdText(), QStringLiteral("4"));
        EXPECT_EQ(presenter.TPTN().Caption, results::GeneralText(s[11] + s[14]));
        EXPECT_EQ(presenter.ExtraStatsCaption(), QStringLiteral("Correct:"));
    }
    // The model keeps the statistics of the test.
    EXPECT_DOUBLE_EQ(sample.Model->TrainingFitness(), s[1]);
    // The statistics panel is filled from its template, no placeholder left.
    EXPECT_FALSE(presenter.StatsPanel().Caption.contains(QLatin1Char('@')));
    // Time series is left out, so nothing here says whether its panel has text; the placeholder
    // check above holds for an empty caption too.
    if (c != categories::kTimeSeries) {
        EXPECT_FALSE(presenter.StatsPanel().Caption.isEmpty());
        EXPECT_FALSE(presenter.StatisticsText().isEmpty());
    }
}

// Reads back what showing the training set leaves in the run's parameters. Keys are the section, a
// hash sign and a name, and the names of this set start with "train_".
TEST_P(ResultsSamples, StoresTheResultsStatusOfTheSet)
{
    Show();
    IRun* run = sample.Run.get();
    const auto s = S();
    const QString section = QStringLiteral("results_status#");
    // The training set is stored as 1; the validation test below expects 2.
    EXPECT_EQ(Param(run, section + QStringLiteral("dataset")).toLongLong(), 1);
    EXPECT_EQ(Param(run, section + QStringLiteral("mode")).toLongLong(), 0);
    // Fitness and RMSE are stored as the caption's text, not as numbers, so a change in a label's
    // format also changes what the run keeps.
    EXPECT_EQ(Param(run, section + QStringLiteral("train_Fitness")).toString(), presenter.Stat(1).Caption);
    EXPECT_EQ(Param(run, section + QStringLiteral("train_RMSE")).toString(), presenter.Stat(17).Caption);
    EXPECT_EQ(Param(run, section + QStringLiteral("train_LastStatus")).toString(), QStringLiteral("1"));
    if (RunHelper::IsRegressionLikeCategory(GetParam().Category)) {
        EXPECT_DOUBLE_EQ(Param(run, section + QStringLiteral("train_UpDownAccuracy")).toDouble(), s[40]);
        EXPECT_EQ(Param(run, section + QStringLiteral("train_UpDownHits")).toLongLong(), std::llround(s[42]));
        // The families of keys exclude each other: a regression run must not gain classification
        // entries, and the invalid QVariant shows that the key is absent.
        EXPECT_FALSE(Param(run, section + QStringLiteral("train_mattcorrel")).isValid());
    } else {
        EXPECT_EQ(Param(run, section + QStringLiteral("train_TP")).toLongLong(), std::llround(s[11]));
        EXPECT_EQ(Param(run, section + QStringLiteral("train_FN")).toLongLong(), std::llround(s[12]));
        EXPECT_DOUBLE_EQ(Param(run, section + QStringLiteral("train_AUCROC")).toDouble(), s[36]);
        EXPECT_EQ(Param(run, section + QStringLiteral("train_recall")).toString(), rch::FormatPercentStat(s));
        // The line above compares the helper with itself, so a wrong sign would pass there; this
        // check does not depend on the helper.
        EXPECT_FALSE(Param(run, section + QStringLiteral("train_recall")).toString().startsWith(QLatin1Char('-')));
    }
    // Storing the status must mark the run as changed.
    EXPECT_TRUE(run->Changed());
}

TEST_P(ResultsSamples, ChoosingAChartDrawsItAndKeepsItWithTheRun)
{
    Show(results::resultsview::kChartsTraining);
    IRun* run = sample.Run.get();
    // Every kind of the category's list, the tapestry last: the tapestry
    // shows at most 2,000 records a page and checks its points-menu entry.
    for (const results::ChartKindItem& item : results::ResultsCharts::ChartList(GetParam().Category)) {
        // Reset for each kind, because choosing the tapestry alters both values. 5000 lies above
        // its limit and -1 means no entry, so a change by any kind is seen.
        presenter.SetPointsPerPage(5000);
        presenter.SetPointsMenuIndex(-1);
        // Showing the panel and the previous choice may have set the flag already; cleared here,
        // it must be set again by this choice alone.
        run->SetChanged(false);
        // Counted from before the choice, so that exactly one drawing per choice is required.
        const int drawn = view.ChartsDrawn;
        presenter.ChooseChartKind(item.Code);
        EXPECT_EQ(presenter.ChartKind(), item.Code);
        EXPECT_EQ(view.ChartsDrawn, drawn + 1) << item.Code;
        EXPECT_EQ(Param(run, QStringLiteral("results_status#train_DataMode")).toLongLong(), item.Code);
        EXPECT_TRUE(run->Changed()) << item.Code;
        const bool tapestry = item.Code == results::chartkind::kTapestry;
        // The tapestry cuts 5000 down to 2000 and moves the menu to entry 5; the other kinds must
        // leave 5000 and -1 alone.
        EXPECT_EQ(presenter.PointsPerPage(), tapestry ? 2000 : 5000) << item.Code;
        EXPECT_EQ(presenter.PointsMenuIndex(), tapestry ? 5 : -1) << item.Code;
    }
    // A tapestry page already within the limit stays as it is.
    presenter.SetPointsPerPage(100);
    presenter.ChooseChartKind(results::chartkind::kTapestry);
    EXPECT_EQ(presenter.PointsPerPage(), 100);
}

// The validation set has its own parameter keys and its own fitness in the model, and must leave
// the model's stored values untouched.
TEST_P(ResultsSamples, ValidationSetUsesTheTestPrefix)
{
    // This branch ends the test, since the checks below need a validation set.
    if (!sample.Run->GetDataset(IRun::kValidation)) {
        // Without a validation set the validation view falls back to training.
        Show(results::resultsview::kTableValidation);
        EXPECT_EQ(presenter.DataSetIndex(), results::resultsset::kTraining);
        EXPECT_EQ(presenter.ProcessedCount(), sample.TrainingRows());
        return;
    }
    Show(results::resultsview::kTableValidation);
    IRun* run = sample.Run.get();
    EXPECT_EQ(presenter.DataSetIndex(), results::resultsset::kValidation);
    EXPECT_EQ(presenter.ProcessedCount(), long(sample.Run->GetDataset(IRun::kValidation)->Rows()));
    // The validation records follow the training records in the run.
    for (long i = 0; i < presenter.ProcessedCount(); ++i)
        ASSERT_EQ(presenter.Results()[std::size_t(i)].RecordId, sample.TrainingRows() + i + 1) << i;
    EXPECT_EQ(Param(run, QLatin1String(runfile::keys::kResultsDataSet)).toLongLong(), 2);
    EXPECT_EQ(Param(run, QLatin1String(runfile::keys::kTestFitness)).toString(), presenter.Stat(1).Caption);
    EXPECT_DOUBLE_EQ(sample.Model->TestingFitness(), S()[1]);
    // Values are stored only from the training set.
    EXPECT_FALSE(sample.Model->HasModelValues());
}

// Compares the start of the file's text with a stored copy, then saves the whole text over an
// older file and reads it back byte for byte.
TEST_P(ResultsSamples, ResultsFileMatchesItsGoldenFile)
{
    Show();
    const QString text = presenter.FileText();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting at CR LF leaves an empty string after the last one, so 100 records give 102 parts:
    // the header, 100 records and the empty end.
    ASSERT_EQ(lines.size(), presenter.ProcessedCount() + 2) << "header, records and nothing after the last CR LF";
    EXPECT_TRUE(lines.last().isEmpty());
    // The header and the first five records are enough for the golden file. join() sets CR LF only
    // between lines, so the last one is added by hand.
    const QString head = QStringList(lines.mid(0, 6)).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QString golden =
        QStringLiteral(MRVN_TEST_DATA_DIR "/results/results-%1.txt").arg(QLatin1String(GetParam().Name));
    QFile file(golden);
    // A golden file is written only if it is missing and the variable is set. An existing one is
    // never overwritten here: to renew it, delete it first. The run that writes it then compares
    // the text with itself.
    if (!file.exists() && qEnvironmentVariableIsSet("MRVN_WRITE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head.toUtf8());
        file.close();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(head, QString::fromUtf8(file.readAll()));
    // Saved as UTF-8 through a file that replaces the old one whole.
    const QString path = QString::fromStdString(sample.Folder()) + QStringLiteral("/results.txt");
    {
        // The old file holds two bytes for each character of the new text, so for plain text it is
        // longer, and a save that wrote over it without truncating would leave a tail of x. The
        // block closes the file before the save.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(text.size() * 2, 'x'));
    }
    QString error;
    ASSERT_TRUE(presenter.SaveResults(path, error)) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8());
}

// Clicks each visible entry of the sort menu and checks the order by comparing neighbours. The
// file's text must stay in the original order, while the grid and the table's text follow the
// sort.
TEST_P(ResultsSamples, SortsTheTableButNeverTheFile)
{
    Show();
    const long c = GetParam().Category;
    // Taken by reference, so the presenter's later changes to the entries are seen through it.
    std::vector<results::SortItem>& menu = presenter.OpenSortMenu();
    ASSERT_TRUE(menu[0].Checked) << "the first opening checks Show Unsorted";
    // Taken before the first click, as the text that each later sort is compared with.
    const QString unsortedFile = presenter.FileText();
    for (std::size_t i = 0; i < menu.size(); ++i) {
        if (!menu[i].Visible)
            continue;
        const long code = menu[i].Code;
        // SortClicked() takes the position in the menu, while DisplayKind() reports the entry's
        // code; the two numbers need not agree.
        presenter.SortClicked(int(i));
        EXPECT_EQ(presenter.DisplayKind(), code);
        const auto& sorted = presenter.SortedResults();
        ASSERT_EQ(sorted.size(), std::size_t(presenter.ProcessedCount()));
        for (std::size_t k = 1; k < sorted.size(); ++k) {
            const ResultRecord& a = sorted[k - 1];
            const ResultRecord& b = sorted[k];
            switch (code) {
            // Positions are unique, so they must rise strictly. The other keys can repeat, so
            // equal neighbours are allowed there.
            case results::sortmode::kUnsorted: ASSERT_LT(a.Position, b.Position); break;
            case results::sortmode::kById: ASSERT_LE(a.RecordId, b.RecordId); break;
            case results::sortmode::kByTarget: ASSERT_LE(a.Target, b.Target); break;
            case results::sortmode::kByModel:
            case results::sortmode::kByPredictedClass:
                // For classes the order comes from the raw output, not from Value, which is just 0
                // or 1 and would leave most neighbours tied.
                if (Classes())
                    ASSERT_LE(a.RawModel, b.RawModel);
                else
                    ASSERT_LE(a.Value, b.Value);
                break;
            case results::sortmode::kByProbability: ASSERT_LE(a.Probability, b.Probability); break;
            case results::sortmode::kByError:
            // Error and match are not fields of their own; the sort puts its computed key into
            // SortValue.
            case results::sortmode::kByMatch: ASSERT_LE(a.SortValue, b.SortValue); break;
            default: FAIL() << code;
            }
        }
        // The grid shows the sorted records, row for row.
        ASSERT_TRUE(view.Source);
        EXPECT_EQ(view.Source->Text(0, 0), QString::number(sorted.front().RecordId));
        EXPECT_EQ(view.Source->Text(long(sorted.size()) - 1, 0), QString::number(sorted.back().RecordId));
        EXPECT_EQ(presenter.FileText(), unsortedFile);
        // Part 1 of the text is the first line after the header, and its first field is the record
        // ID.
        EXPECT_EQ(presenter.TableText().section(QStringLiteral("\r\n"), 1, 1).section(QLatin1Char('\t'), 0, 0),
                  QString::number(sorted.front().RecordId));
    }
    // Match codes of classification: 0 TN, 1 TP, 2 FN, 3 FP.
    if (c == categories::kClassification) {
        presenter.SortClicked(5);
        // The larger target value of the training set is the positive class; any other target
        // counts as negative.
        const double positive = rch::GetTrainingTargetMax(sample.Run.get());
        for (const ResultRecord& r : presenter.SortedResults()) {
            const bool p = r.Target == positive;
            // A positive target gives 1 if predicted and 2 if missed; a negative one gives 0 if
            // predicted as 0 and otherwise 3. So a negative record with Value 1 has code 3.
            const int expected = p ? (r.Value == 1.0 ? 1 : 2) : (r.Value == 0.0 ? 0 : 3);
            ASSERT_EQ(r.SortValue, expected);
        }
    }
}

// Each column command must give the same fields as the table's text in the current sort order,
// header line included.
TEST_P(ResultsSamples, CopiesColumnsOfTheTable)
{
    Show();
    presenter.OpenSortMenu();
    presenter.SortClicked(2);
    // The table's text ends in CR LF; skipping the empty part leaves the header and the records,
    // so line i here matches line i of a copy.
    const QStringList table = presenter.TableText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const bool logistic = GetParam().Category == categories::kLogisticRegression;
    // First and Second are field positions in a line of the table, in the order they are copied.
    // The logistic table has one more column before the predicted class, so from there on its
    // positions are higher by one: the target is at 4 instead of 3.
    struct Case {
        const char* Command;
        int First, Second; // -1: one field
        bool ForClasses;
    };
    const Case cases[] = {
        {"mnuCopyTargetAndModel", 1, 2, false},
        {"mnuCopyTarget", 1, -1, false},
        {"mnuCopyModelOutput", 2, -1, false},
        {"mnuCopyTargetAndRawModel", logistic ? 4 : 3, 1, true},
        {"mnuCopyTargetAndPredClass", logistic ? 4 : 3, logistic ? 3 : 2, true},
        {"mnuCopyRawModel", 1, -1, true},
        {"mnuCopyPredictedClass", logistic ? 3 : 2, -1, true},
        {"mnuCopyTargetClass", logistic ? 4 : 3, -1, true},
        {"mnuCopyMatch", logistic ? 5 : 4, -1, true},
    };
    for (const Case& k : cases) {
        // Commands that belong to the other kind of table are not tried.
        if (k.ForClasses != Classes())
            continue;
        // Emptied so that the text of the previous command cannot pass for this one's.
        view.Clipboard.clear();
        ASSERT_TRUE(presenter.CopyColumns(QLatin1String(k.Command)));
        const QString copied = view.Clipboard;
        // Column copies have no CR LF at the end, unlike the copy of the whole table checked
        // below.
        EXPECT_FALSE(copied.endsWith(QStringLiteral("\r\n"))) << k.Command;
        const QStringList lines = copied.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), presenter.ProcessedCount() + 1) << k.Command;
        // Looks at about 17 lines spread over the text: 350 lines give a step of 20. Below 17
        // lines the division gives 0, and max() keeps the step at 1 so that the loop ends.
        for (int i = 0; i < lines.size(); i += std::max(1, int(lines.size() / 17))) {
            const QStringList fields = table[i].split(QLatin1Char('\t'));
            const QString expected =
                k.Second < 0 ? fields[k.First] : fields[k.First] + QLatin1Char('\t') + fields[k.Second];
            ASSERT_EQ(lines[i], expected) << k.Command << " line " << i;
        }
    }
    // An unknown command is refused with false.
    EXPECT_FALSE(presenter.CopyColumns(QStringLiteral("mnuCopyNothing")));
    presenter.CopyTable();
    EXPECT_EQ(view.Clipboard, presenter.TableText());
    EXPECT_TRUE(view.Clipboard.endsWith(QStringLiteral("\r\n")));
}

// The fields of the records, in order, to compare tables whole.
std::vector<std::tuple<int, int, double, double, double, double, double>>
Fields(const std::vector<ResultRecord>& records)
{
    // Tuples compare field by field with exact equality, which is wanted here: an untouched table
    // has identical values, not merely close ones.
    std::vector<std::tuple<int, int, double, double, double, double, double>> fields;
    for (const ResultRecord& r : records)
        fields.emplace_back(r.RecordId, r.Position, r.Target, r.Value, r.RawModel, r.SortValue, r.Probability);
    return fields;
}

// While it sorts, the presenter keeps asking the view whether to go on. The test counts the
// questions of one full sort, then repeats that sort and stops it at each question in turn;
// nothing visible may change.
TEST_P(ResultsSamples, ASortStoppedAnywhereLeavesTheTableAndTheMenuAsTheyWere)
{
    Show();
    std::vector<results::SortItem>& menu = presenter.OpenSortMenu();
    // The questions the sort asks: making the keys, ordering them, copying
    // the records in their new order.
    presenter.SortClicked(3);
    // Read right after the sort that is to be stopped later, before the next click asks questions
    // of its own.
    const long questions = view.TableWorkQuestions;
    ASSERT_GE(questions, 3) << "the sort asks too seldom to be stopped";
    presenter.SortClicked(2);
    ASSERT_TRUE(menu[2].Checked);
    // The shared table itself is kept, so the later comparison shows that the view still has the
    // same object, not just an equal one.
    const auto shown = view.Source;
    const int tables = view.Tables;
    const auto sorted = Fields(presenter.SortedResults());
    const QString text = presenter.TableText();
    // Stopped at each of them.
    for (long at = 1; at <= questions; ++at) {
        view.StopTableWorkAt = at;
        presenter.SortClicked(3);
        // Fatal, because once the menu has moved on, the following stops would no longer start
        // from the sort of entry 2.
        ASSERT_TRUE(menu[2].Checked) << "stopped at question " << at;
        EXPECT_FALSE(menu[3].Checked) << at;
        EXPECT_EQ(presenter.DisplayKind(), menu[2].Code) << at;
        EXPECT_EQ(view.Tables, tables) << "a stopped sort showed a table, at question " << at;
        EXPECT_EQ(view.Source, shown) << at;
        EXPECT_EQ(Fields(presenter.SortedResults()), sorted) << at;
        EXPECT_EQ(presenter.TableText(), text) << at;
    }
    // Not stopped, the same sort goes through.
    view.StopTableWorkAt = -1;
    presenter.SortClicked(3);
    EXPECT_TRUE(menu[3].Checked);
    EXPECT_FALSE(menu[2].Checked);
    // One more table than before all the stopped attempts, so none of them delivered its table
    // late.
    EXPECT_EQ(view.Tables, tables + 1);
    EXPECT_EQ(view.TableWorkRecords, presenter.ProcessedCount());
    // Cleared so that the shares of progress come from the next sort alone; they must never fall
    // and must end at 1.
    view.TableShares.clear();
    presenter.SortClicked(2);
    ASSERT_FALSE(view.TableShares.empty());
    EXPECT_DOUBLE_EQ(view.TableShares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(view.TableShares.begin(), view.TableShares.end())) << "the share went back";
}

// A stopped click keeps the earlier sort, but new results have no earlier sorted table to keep.
// They are shown unsorted and the menu goes back to entry 0.
TEST_P(ResultsSamples, NewResultsWhoseSortIsStoppedShowInTheirOrderOfArrival)
{
    Show();
    std::vector<results::SortItem>& menu = presenter.OpenSortMenu();
    presenter.SortClicked(2);
    // Stops at the first question, before any part of the new order can be finished.
    view.StopTableWorkAt = 1;
    presenter.ShowResults();
    EXPECT_TRUE(menu[0].Checked);
    EXPECT_FALSE(menu[2].Checked);
    EXPECT_EQ(presenter.DisplayKind(), results::sortmode::kUnsorted);
    ASSERT_TRUE(view.Source);
    const auto& shown = view.Source->Records();
    ASSERT_EQ(long(shown.size()), presenter.ProcessedCount());
    // Compares the grid with Results(), which holds the records in the order they were computed.
    for (std::size_t k = 0; k < shown.size(); ++k)
        ASSERT_EQ(shown[k].RecordId, presenter.Results()[k].RecordId) << k;
}

TEST_P(ResultsSamples, ACopyStoppedAnywherePutsNothingOnTheClipboard)
{
    Show();
    presenter.OpenSortMenu();
    presenter.SortClicked(1);
    // Copy Table, and the column copies, which cut the table's text.
    const std::vector<std::pair<QString, std::function<void()>>> copies = {
        {QStringLiteral("Copy Table"), [&] { presenter.CopyTable(); }},
        {QStringLiteral("Copy Target"), [&] { ASSERT_TRUE(presenter.CopyColumns(QStringLiteral("mnuCopyTarget"))); }},
        {QStringLiteral("Copy Match or Target & Model"),
         [&] {
             ASSERT_TRUE(presenter.CopyColumns(Classes() ? QStringLiteral("mnuCopyMatch")
                                                         : QStringLiteral("mnuCopyTargetAndModel")));
         }},
    };
    // Each copy runs in full first, to learn its text and its number of questions, then is stopped
    // at each question, then runs in full again.
    for (const auto& [name, copy] : copies) {
        view.StopTableWorkAt = -1;
        copy();
        const QString whole = view.Clipboard;
        ASSERT_FALSE(whole.isEmpty()) << name.toStdString();
        EXPECT_EQ(view.TableWorkRecords, presenter.ProcessedCount()) << name.toStdString();
        const long questions = view.TableWorkQuestions;
        ASSERT_GE(questions, 1) << name.toStdString();
        for (long at = 1; at <= questions; ++at) {
            view.StopTableWorkAt = at;
            // A marker text shows both a clipboard that was emptied and one that got part of a
            // copy.
            view.Clipboard = QStringLiteral("before");
            copy();
            EXPECT_EQ(view.Clipboard, QStringLiteral("before")) << name.toStdString() << " stopped at question " << at;
        }
        view.StopTableWorkAt = -1;
        // A stopped copy must leave nothing behind that alters the next full one.
        copy();
        EXPECT_EQ(view.Clipboard, whole) << name.toStdString();
    }
    presenter.CopyTable();
    EXPECT_EQ(view.Clipboard, presenter.TableText());
}

// Makes one instance of each test above per entry of kSamples, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Samples, ResultsSamples, testing::ValuesIn(kSamples), sampleruns::CaseName);

// ---------------------------------------------------------------------------
// Statistics against an independent computation from the stored outputs.

double Relative(double a, double b)
{
    // The tiny floor keeps the division defined when both numbers are 0, which then gives 0. For
    // 100 and 101 the result is 1 / 101, about 0.0099.
    const double scale = std::max({std::abs(a), std::abs(b), 1e-300});
    return std::abs(a - b) / scale;
}

// Recomputes the regression statistics from the presenter's own records with the textbook
// formulas, so it checks the statistics and not the model's outputs.
TEST(ResultsStatistics, DiabetesAgreesWithAnIndependentComputation)
{
    CLocale locale;
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    RecordingView view;
    ResultsPresenter presenter(&view);
    ASSERT_TRUE(presenter.Restore(sample.Run, QStringLiteral("1042")));
    const auto& r = presenter.Results();
    const double n = double(r.size());
    // Also keeps n away from 0 before the divisions below.
    ASSERT_GT(n, 100);
    // Two passes: the means must be known before the squared deviations and their products can be
    // summed.
    double st = 0, sm = 0;
    for (const auto& x : r)
        st += x.Target, sm += x.Value;
    const double mt = st / n, mm = sm / n;
    double stt = 0, smm = 0, stm = 0, sse = 0, sae = 0;
    for (const auto& x : r) {
        stt += (x.Target - mt) * (x.Target - mt);
        smm += (x.Value - mm) * (x.Value - mm);
        stm += (x.Target - mt) * (x.Value - mm);
        sse += (x.Value - x.Target) * (x.Value - x.Target);
        sae += std::abs(x.Value - x.Target);
    }
    // With stt = 4, smm = 9 and stm = 6 this gives 6 / sqrt(36) = 1. R-square is expected to be
    // the square of this correlation.
    const double pearson = stm / std::sqrt(stt * smm);
    const auto& s = presenter.Statistics();
    EXPECT_LT(Relative(s[statid::kRSquare], pearson * pearson), 1e-12) << s[2] << " vs " << pearson * pearson;
    // The mean divides by n, not by n - 1: a squared error sum of 200 over 50 records gives a mean
    // of 4 and a root of 2.
    EXPECT_LT(Relative(s[17], std::sqrt(sse / n)), 1e-12) << s[17];
    EXPECT_LT(Relative(s[18], sae / n), 1e-12) << s[18];
    EXPECT_LT(Relative(s[16], sse / n), 1e-12) << s[16];
    // The panel shows those numbers.
    EXPECT_TRUE(presenter.StatisticsText().contains(QStringLiteral("RMSE\t") + results::GeneralText(s[17])));
}

// Recounts the confusion matrix and the area under the ROC curve from the records and compares
// them with the statistics and the texts shown.
TEST(ResultsStatistics, BreastCancerAgreesWithAnIndependentComputation)
{
    CLocale locale;
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    RecordingView view;
    ResultsPresenter presenter(&view);
    ASSERT_TRUE(presenter.Restore(sample.Run, QStringLiteral("1042")));
    const auto& r = presenter.Results();
    const double positive = rch::GetTrainingTargetMax(sample.Run.get());
    double tp = 0, tn = 0, fp = 0, fn = 0;
    std::vector<std::pair<double, bool>> scores;
    for (const auto& x : r) {
        const bool p = x.Target == positive;
        const bool predicted = x.Value == 1.0;
        // Exactly one of the four counts rises for each record, so together they add up to the
        // number of records.
        tp += p && predicted, tn += !p && !predicted, fp += !p && predicted, fn += p && !predicted;
        scores.push_back({x.RawModel, p});
    }
    // Area under the ROC curve as the probability that a positive outranks a
    // negative, ties counting half.
    double wins = 0;
    // Each positive is compared with each negative. Positives 5 and 3 against negatives 3 and 1
    // win 2 + 1.5 = 3.5 of 4 pairs, an area of 0.875. The time grows with the product of the two
    // counts.
    double positives = 0, negatives = 0;
    for (const auto& a : scores) {
        if (!a.second) {
            ++negatives;
            continue;
        }
        ++positives;
        for (const auto& b : scores)
            if (!b.second)
                wins += a.first > b.first ? 1.0 : a.first == b.first ? 0.5 : 0.0;
    }
    const auto& s = presenter.Statistics();
    // Whole counts are exact in doubles, so plain equality is right here; the ratios below need a
    // tolerance.
    EXPECT_EQ(s[11], tp);
    EXPECT_EQ(s[14], tn);
    EXPECT_EQ(s[13], fp);
    EXPECT_EQ(s[12], fn);
    // The accuracy is already a percentage, unlike the two fractions that follow.
    EXPECT_LT(Relative(s[5], (tp + tn) / double(r.size()) * 100.0), 1e-12) << s[5];
    // Sensitivity and specificity are fractions; the panel shows percentages.
    EXPECT_LT(Relative(s[7], tp / (tp + fn)), 1e-12) << s[7];
    EXPECT_LT(Relative(s[8], tn / (tn + fp)), 1e-12) << s[8];
    // The fraction is multiplied by 100 just for display: 0.95 is shown as 95 percent.
    EXPECT_EQ(presenter.Stat(7).Caption,
              rch::FormatValue(QString(), s[7] * 100, true, results::kNoMarker, results::formatcode::kPercent));
    EXPECT_TRUE(presenter.StatisticsText().contains(
        QStringLiteral("Sensitivity	")
        + rch::FormatPercentValue(s[7] * 100, results::percentmode::kPercent, true, results::kNoMarker)));
    EXPECT_LT(Relative(s[36], wins / (positives * negatives)), 1e-12) << s[36];
    EXPECT_TRUE(presenter.StatisticsText().contains(QStringLiteral("AUC ROC\t") + results::GeneralText(s[36])));
}

} // namespace
