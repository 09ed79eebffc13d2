// The nine views of the logistic-regression analysis window, driven through
// the real window on a sample run whose model outputs are scripted: six
// records with the model's slope 1, intercept 0 and threshold 0, so every
// figure shown can be worked out by hand. The grids and labels show the
// figures in the general form, as the copies give them.
#include "ResultsFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/results/LogisticAnalysis.h"
#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "tests/support/MissingSamples.h"
#include "tests/support/PopupMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace resultstest;
namespace keys = runfile::keys;

namespace {

// The general form of a figure worked out by hand.
QString G(double value) { return results::GeneralText(value); }
// The logistic function, which turns a model output into a probability at slope 1 and intercept 0.
// S(0) is 0.5, S(1) is about 0.731, and S(-x) equals 1 - S(x).
double S(double x) { return 1 / (1 + std::exp(-x)); }

// The first number after `before` in a text, -1e300 when there is none.
double NumberAfter(const QString& text, const QString& before, QString* shown = nullptr)
{
    const qsizetype at = text.indexOf(before);
    if (at < 0)
        return -1e300;
    const QString rest = text.mid(at + before.size());
    // The pattern is anchored, so the number has to follow `before` at once; callers therefore
    // include the trailing space, as in "R-square ". An exponent needs a capital E and a sign, as
    // in 1.5E-07.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^-?[0-9.]+(E[-+][0-9]+)?")).match(rest);
    double value = -1e300;
    // `shown` receives the text as printed, so a caller can check the digits as well as the value.
    // It stays untouched when no number is read.
    if (m.hasMatch() && results::ReadNumber(m.captured(0), value) && shown)
        *shown = m.captured(0);
    return value;
}

// Sends a full key stroke to the widget. sendEvent delivers at once, so the widget's handlers have
// run when this returns and the events can live on the stack.
void PressKey(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Builds the window on the sample run but scripts the model outputs through a callback, so no test
// depends on a real model evaluation. Table, Row and Statistic read the figures back from the
// window's widgets by object name.
class AnalysisViews : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.OpenPlainLogistic())
            MRVN_SAMPLES_NOT_BUILT();
        // The callback holds its own copy of the shared pointer. A test that changes *oneClass
        // later is therefore seen by the next Analyse, without building a new window.
        auto oneClass = this->oneClass;
        window = std::make_unique<results::LogisticAnalysisWindow>(
            sample.Run, nullptr, [oneClass](IRun&, std::vector<double>& targets, std::vector<double>& outputs) {
                // Ranked by output: 2 (+), 1 (+), 0.5 (-), 0 (+), -1 (-), -2 (-).
                outputs = {0.5, -1, 2, 0, -2, 1};
                // Targets pair with outputs by index: the positives are the outputs 2, 0 and 1. In
                // the one-class case all six records are positive and no negative is left.
                targets = *oneClass ? std::vector<double>(6, 1.0) : std::vector<double>{0, 0, 1, 1, 0, 1};
                return true;
            });
    }

    // A missing grid is reported here but does not stop the test, because a fatal assertion cannot
    // be used in a function that returns a value. Row and Statistic test the pointer before using
    // it.
    QTableWidget* Table(const char* name) const
    {
        auto* table = window->findChild<QTableWidget*>(QLatin1String(name));
        EXPECT_NE(table, nullptr) << name;
        return table;
    }
    // Gives a row as displayed text, one entry per column. A cell without an item becomes an empty
    // string, so the list keeps its length and a missing figure shows up as a mismatch.
    QStringList Row(const char* name, int row) const
    {
        QStringList cells;
        QTableWidget* table = Table(name);
        for (int c = 0; table && c < table->columnCount(); ++c)
            cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
        return cells;
    }
    // A statistic's value, as the presenter keeps it and the grid shows it.
    double Statistic(const QString& name) const
    {
        // Looks the name up in the first column of the grid and takes the same row from the
        // presenter's table, so grid and presenter must list the statistics in the same order.
        QTableWidget* table = Table("grdStatistics");
        const auto& kept = window->Presenter().Table(results::AnalysisTableId::Statistics);
        for (int r = 0; table && r < table->rowCount(); ++r) {
            if (table->item(r, 0)->text() != name)
                continue;
            const QStringList full = kept.FullRow(std::size_t(r));
            EXPECT_EQ(table->item(r, 1)->text(), full.at(1));
            double value = -1;
            EXPECT_TRUE(results::ReadNumber(full.at(1), value)) << full.at(1).toStdString();
            return value;
        }
        ADD_FAILURE() << "no statistic " << name.toStdString();
        return -1;
    }

    // Members are destroyed in reverse order, so the window goes before the sample whose run it
    // was given. Keep the window declared last.
    FixedModelSample sample;
    std::shared_ptr<bool> oneClass = std::make_shared<bool>(false);
    std::unique_ptr<results::LogisticAnalysisWindow> window;
};

TEST_F(AnalysisViews, EachCommandOpensItsView)
{
    struct Case {
        long Command;
        const char* Title;
    };
    // Nine commands each have a tab of their own. The general analysis command and an unknown one,
    // here -1, both land on the ROC curve.
    const Case cases[] = {
        {cmd::kQuantileTable, "Quantile Table"},
        {cmd::kQuantileRegression, "Quantile Regression"},
        {cmd::kLogisticFit, "Logistic Fit"},
        {cmd::kRocCurve, "ROC Curve"},
        {cmd::kConfusionMatrix, "Confusion Matrix"},
        {cmd::kCutoffPoints, "Cutoff Points"},
        {cmd::kGainsChart, "Gains"},
        {cmd::kLiftChart, "Lift"},
        {cmd::kLogisticStatistics, "Statistics"},
        {cmd::kLogisticAnalysis, "ROC Curve"},
        {-1, "ROC Curve"},
    };
    ASSERT_EQ(window->Views()->count(), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        QString shown;
        // Queued before the call because ShowAnalysis has to run an event loop for it to fire. It
        // notes the current tab, then rejects the window so that the call returns and the next
        // case can start.
        QTimer::singleShot(0, window.get(), [&] {
            shown = window->Views()->tabText(window->Views()->currentIndex());
            window->reject();
        });
        window->ShowAnalysis(c.Command);
        EXPECT_EQ(shown.toStdString(), c.Title);
    }
}

TEST_F(AnalysisViews, QuantileTableAndRegression)
{
    ASSERT_TRUE(window->Analyse()) << window->Summary().toStdString();
    ASSERT_EQ(Table("grdQuantiles")->rowCount(), 3);
    // Quantile, records, positives, min, max, mean probability, observed rate.
    EXPECT_EQ(Row("grdQuantiles", 0), (QStringList{"1", "2", "2", G(S(1)), G(S(2)), G((S(2) + S(1)) / 2), "1"}));
    // The middle pair is 0.5 (negative) and 0 (positive): S(0) is the minimum 0.5, and one
    // positive among two records gives the rate 0.5.
    EXPECT_EQ(Row("grdQuantiles", 1), (QStringList{"2", "2", "1", "0.5", G(S(0.5)), G((S(0.5) + S(0)) / 2), "0.5"}));
    EXPECT_EQ(Row("grdQuantiles", 2), (QStringList{"3", "2", "0", G(S(-2)), G(S(-1)), G((S(-1) + S(-2)) / 2), "0"}));
    // The regression line's figures in the general form: every digit, not six.
    const QString line = window->findChild<QLabel*>(QStringLiteral("lblQuantileRegression"))->text();
    // Least squares over the three quantiles: mean probabilities of about 0.8059, 0.5612 and
    // 0.1941 against the rates 1, 0.5 and 0. The slope is 0.305928 / 0.189683, about 1.61284.
    const struct {
        const char* Before;
        double Value;
    } figures[] = {{"Observed Rate = ", 1.61284}, {" x Mean Probability + ", -0.339336}, {"R-square ", 0.986823}};
    for (const auto& f : figures) {
        QString shown;
        const double value = NumberAfter(line, QLatin1String(f.Before), &shown);
        EXPECT_NEAR(value, f.Value, 5e-6) << line.toStdString();
        EXPECT_EQ(shown, G(value)) << line.toStdString();
        // Six significant digits take at most nine characters here, as in "-0.339336". A longer
        // text shows that the label was not cut to six digits.
        EXPECT_GT(shown.size(), 9) << line.toStdString();
    }
    auto* chart = window->findChild<charts::ChartControl*>(QStringLiteral("chQuantileRegression"));
    ASSERT_EQ(chart->Content().SeriesCount(), 3); // observed, ideal, regression
    EXPECT_EQ(chart->Content().Series(0).PointCount(), 3);
}

TEST_F(AnalysisViews, FitConfusionAndCutoffs)
{
    ASSERT_TRUE(window->Analyse());
    auto* fit = window->findChild<charts::ChartControl*>(QStringLiteral("chLogisticFit"));
    ASSERT_EQ(fit->Content().SeriesCount(), 2);
    // The curve spans exactly the range of the model outputs, -2 to 2, while the second series has
    // one point for each of the six records.
    EXPECT_EQ(fit->Content().Series(0).MinArgument(), -2);
    EXPECT_EQ(fit->Content().Series(0).MaxArgument(), 2);
    EXPECT_EQ(fit->Content().Series(1).PointCount(), 6);
    const QString fitLine = window->findChild<QLabel*>(QStringLiteral("lblLogisticFit"))->text();
    // The sum of ln S(x) over the positives 2, 1, 0 and of ln S(-x) over the negatives 0.5, -1,
    // -2: about -1.133337 - 1.414267. The trailing spaces in the searched text prove that no
    // further digits follow.
    EXPECT_TRUE(fitLine.contains(QStringLiteral("Log-likelihood -2.54760356186244   "))) << fitLine.toStdString();
    EXPECT_EQ(fitLine, window->Presenter().FitLine().Shown());
    EXPECT_TRUE(window->Presenter().FitLine().Full.contains(QStringLiteral("Log-likelihood -2.54760356186244")))
        << window->Presenter().FitLine().Full.toStdString();

    // At threshold 0 the records at 2, 1, 0.5 and 0 are called positive.
    EXPECT_EQ(Row("grdConfusion", 0), (QStringList{"Actual Positive", "3", "0", "3"}));
    // The negative at 0.5 lies above the threshold and is the one wrong call. The positive at 0
    // lies exactly on the threshold and counts as called positive.
    EXPECT_EQ(Row("grdConfusion", 1), (QStringList{"Actual Negative", "1", "2", "3"}));
    EXPECT_EQ(Row("grdConfusion", 2), (QStringList{"Total", "4", "2", "6"}));
    // Accuracy is (3 + 2) / 6, and specificity is the 2 negatives called right out of 3.
    EXPECT_EQ(Row("grdRates", 1), (QStringList{"Accuracy", G(5.0 / 6)}));
    EXPECT_EQ(Row("grdRates", 3), (QStringList{"Specificity", G(2.0 / 3)}));

    // Cutoffs 1/3 and 2/3 of the probability.
    ASSERT_EQ(Table("grdCutoffs")->rowCount(), 2);
    // After the cutoff come true and false positives, true and false negatives, then the rates.
    // Four probabilities exceed 1/3, three of them positives: sensitivity 3/3, specificity 2/3,
    // accuracy 5/6, and predictive values 3/4 and 2/2.
    EXPECT_EQ(Row("grdCutoffs", 0),
              (QStringList{G(1.0 / 3), "3", "1", "2", "0", "1", G(2.0 / 3), G(5.0 / 6), "0.75", "1"}));
    // Only S(2) and S(1) exceed 2/3, both positives. The positive at S(0) = 0.5 is now missed,
    // which gives the sensitivity 2/3 and the negative predictive value 3/4.
    EXPECT_EQ(Row("grdCutoffs", 1),
              (QStringList{G(2.0 / 3), "2", "0", "3", "1", G(2.0 / 3), "1", G(5.0 / 6), "1", "0.75"}));
}

TEST_F(AnalysisViews, GainsLiftAndStatistics)
{
    ASSERT_TRUE(window->Analyse());
    // Gains accumulate: the first third of the records reaches 2 of the 3 positives.
    EXPECT_EQ(Row("grdGains", 0), (QStringList{"1", G(1.0 / 3), "2", G(2.0 / 3)}));
    EXPECT_EQ(Row("grdGains", 2), (QStringList{"3", "1", "3", "1"}));
    EXPECT_EQ(Row("grdLift", 0), (QStringList{"1", G(1.0 / 3), "2", "2"}));
    // The third column counts the positives of this quantile alone, but the lift is cumulative:
    // all positives within 2/3 of the records gives 1 / (2/3) = 1.5.
    EXPECT_EQ(Row("grdLift", 1), (QStringList{"2", G(2.0 / 3), "1", "1.5"}));
    EXPECT_EQ(Row("grdLift", 2), (QStringList{"3", "1", "0", "1"}));
    auto* gains = window->findChild<charts::ChartControl*>(QStringLiteral("chGains"));
    const auto& model = gains->Content().Series(0);
    ASSERT_EQ(model.PointCount(), 4); // from (0, 0)
    EXPECT_DOUBLE_EQ(model.Point(1).Value, 2.0 / 3);
    EXPECT_DOUBLE_EQ(model.Point(3).Argument, 1.0);

    // Of the nine pairs of a positive and a negative, only the positive at 0 and the negative at
    // 0.5 are ranked the wrong way round, hence 8/9.
    EXPECT_NEAR(Statistic(QStringLiteral("Area under the ROC Curve")), 8.0 / 9, 1e-12);
    // The widest gap between the true and false positive rates: 2/3 - 0 after two records, and
    // again 1 - 1/3 after four.
    EXPECT_NEAR(Statistic(QStringLiteral("Kolmogorov-Smirnov")), 2.0 / 3, 1e-12);
    EXPECT_NEAR(Statistic(QStringLiteral("Records")), 6, 0);
    EXPECT_NEAR(Statistic(QStringLiteral("Slope")), 1, 0);
    // The ROC view's own area agrees.
    EXPECT_NEAR(window->Area(), 8.0 / 9, 1e-12);
}

TEST_F(AnalysisViews, TheDataSetTheRunChoosesIsAnalysedAndTheChoiceChangesIt)
{
    ASSERT_TRUE(sample.Run->HasTestingSet());
    auto asked = std::make_shared<std::vector<long>>();
    // Replaces the fixture's window by one whose callback also receives the data set number. Each
    // request is logged in `asked`, so the test sees which set was really asked for.
    window = std::make_unique<results::LogisticAnalysisWindow>(
        sample.Run, nullptr,
        results::LogisticAnalysisWindow::DataSetOutputs(
            [asked](IRun&, long dataSet, std::vector<double>& targets, std::vector<double>& outputs) {
                asked->push_back(dataSet);
                if (dataSet == IRun::kValidation) {
                    // At threshold 0: one positive and one negative right, one of each wrong.
                    outputs = {1, -1, 0.5, -0.5};
                    targets = {1, 1, 0, 0};
                } else {
                    outputs = {0.5, -1, 2, 0, -2, 1};
                    targets = {0, 0, 1, 1, 0, 1};
                }
                return true;
            }));
    foundation::RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), IRun::kTraining, sample.Run.get());
    struct Case {
        long Stored;
        long Analysed;
        const char* Records;
        QStringList Total;
    };
    const Case cases[] = {
        {IRun::kTraining, IRun::kTraining, "Training records: 6", {"Total", "4", "2", "6"}},
        {IRun::kValidation, IRun::kValidation, "Validation records: 4", {"Total", "2", "2", "4"}},
        {7, IRun::kTraining, "Training records: 6", {"Total", "4", "2", "6"}}, // no such set
    };
    // The stored number is applied by Analyse alone. Number 7 has to fall back to training
    // everywhere: in the request, in the window and in the choice box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        foundation::RunHelper::SetParam(QLatin1String(keys::kLrDataSet), QVariant::fromValue(qlonglong(c.Stored)),
                                        sample.Run.get());
        ASSERT_TRUE(window->Analyse()) << window->Summary().toStdString();
        EXPECT_EQ(asked->back(), c.Analysed);
        EXPECT_EQ(window->DataSetShown(), c.Analysed);
        EXPECT_TRUE(window->Summary().contains(QLatin1String(c.Records))) << window->Summary().toStdString();
        EXPECT_EQ(Row("grdConfusion", 0).size(), 4);
        EXPECT_EQ(Row("grdConfusion", 2), c.Total);
        EXPECT_EQ(window->DataSetChoice()->currentData().toLongLong(), c.Analysed);
    }

    // The user picks the validation set in the window: the run keeps the choice.
    QComboBox* choice = window->DataSetChoice();
    window->show();
    choice->setFocus();
    // The loop ended on the training set, so one step down selects validation. Analyse is not
    // called here: the change of choice must run the analysis and store the number in the run.
    PressKey(choice, Qt::Key_Down);
    EXPECT_EQ(window->DataSetShown(), IRun::kValidation);
    EXPECT_EQ(asked->back(), IRun::kValidation);
    EXPECT_EQ(Row("grdConfusion", 2), (QStringList{"Total", "2", "2", "4"}));
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get()).toLongLong(),
              IRun::kValidation);
    PressKey(choice, Qt::Key_Up);
    EXPECT_EQ(window->DataSetShown(), IRun::kTraining);
    EXPECT_EQ(Row("grdConfusion", 2), (QStringList{"Total", "4", "2", "6"}));
}

TEST_F(AnalysisViews, TheGridsAndLabelsCopyTheFiguresAsShown)
{
    window->show();
    ASSERT_TRUE(window->Analyse());
    const QString third = results::GeneralText(1.0 / 3);
    ASSERT_EQ(Row("grdGains", 0).at(1), third);

    // A grid's "Copy": the headers and the figures.
    QTableWidget* gains = Table("grdGains");
    // Emptied first, so that text left from before cannot pass for the result of this copy.
    QApplication::clipboard()->clear();
    const auto copy =
        popupmenus::Pick([gains] { emit gains->customContextMenuRequested(QPoint(5, 5)); }, {QStringLiteral("&Copy")});
    ASSERT_TRUE(copy.Found && copy.Enabled);
    QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // A header and three quantiles. A line end after the last row would give a fifth, empty entry.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Quantile\tRecords Reached\tPositives Reached\tGain"));
    EXPECT_EQ(lines[1], QStringLiteral("1\t%1\t2\t%2").arg(third, results::GeneralText(2.0 / 3)));

    // Ctrl+C on a grid does the same.
    QTableWidget* cutoffs = Table("grdCutoffs");
    QApplication::clipboard()->clear();
    cutoffs->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(cutoffs, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(cutoffs, &release);
    lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << QApplication::clipboard()->text().toStdString();
    // The tab right after the figure makes sure that 1/3 was copied with all its shown digits and
    // not in a longer form.
    EXPECT_TRUE(lines[1].startsWith(third + QLatin1Char('\t'))) << lines[1].toStdString();

    // The ROC view's read-out: the general form on screen and in its copy.
    auto* summary = window->findChild<QLabel*>(QStringLiteral("lblSummary"));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Area under the ROC curve: ") + G(8.0 / 9)))
        << summary->text().toStdString();
    QApplication::clipboard()->clear();
    const auto copySummary = popupmenus::Pick([summary] { emit summary->customContextMenuRequested(QPoint(5, 5)); },
                                              {QStringLiteral("&Copy")});
    ASSERT_TRUE(copySummary.Found);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(results::GeneralText(8.0 / 9)))
        << QApplication::clipboard()->text().toStdString();
}

TEST_F(AnalysisViews, OneClassLeavesNoStaleFigures)
{
    // A successful analysis fills the grids first; otherwise their being empty after the failed
    // one would prove nothing.
    ASSERT_TRUE(window->Analyse());
    *oneClass = true;
    EXPECT_FALSE(window->Analyse());
    for (const char* name : {"grdQuantiles", "grdConfusion", "grdCutoffs", "grdGains", "grdLift", "grdStatistics"})
        EXPECT_EQ(Table(name)->rowCount(), 0) << name;
    EXPECT_EQ(window->findChild<charts::ChartControl*>(QStringLiteral("chLift"))->Content().SeriesCount(), 0);
}

} // namespace
