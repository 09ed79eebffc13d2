// The Results panel's widget on the sample runs: what it shows, its grid
// menu, copies, the PDF print, Save... and the pictures of the documentation.
#include "ResultsFixture.h"
#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"

#include "library/foundation/PromptRecorder.h"
#include "library/results/ctlResults.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "tests/support/MissingSamples.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

using namespace resultstest;
using results::ctlResults;

namespace {

QString Text(ctlResults& panel, const char* name)
{
    auto* label = qobject_cast<QLabel*>(panel.Control(QLatin1String(name)));
    return label ? label->text() : QString();
}

QAction* Action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text && a->isVisible())
            return a;
    return nullptr;
}

class ctlResultsTest : public testing::TestWithParam<SampleCase> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(GetParam().File))
            MRVN_SAMPLES_NOT_BUILT();
        panel.resize(1100, 760);
        panel.show();
        QString status = QString::fromLatin1(results::resultsview::kTableTraining);
        panel.Restore(sample.Run->Parameters(), sample.Run, status);
        QApplication::processEvents();
    }

    PromptRecorder prompts;
    FixedModelSample sample;
    ctlResults panel;
};

TEST_P(ctlResultsTest, ShowsTableAndStatisticsOfTheCategory)
{
    const long rows = sample.TrainingRows();
    controls::MRVNFlexGrid* grid = panel.Grid();
    EXPECT_EQ(grid->Rows(), rows);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->GridText(0, 1), QStringLiteral("Record ID"));
    EXPECT_EQ(grid->GridText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->GridText(1, 1), QString::number(panel.Presenter().SortedResults()[0].RecordId));
    // The grid holds one screenful of rows, not the table.
    EXPECT_LT(grid->GridRows(), rows);
    const QString stats = Text(panel, "StatsPanel");
    if (GetParam().Category != categories::kTimeSeries) {
        EXPECT_TRUE(stats.contains(QStringLiteral("<table"))) << stats.toStdString();
        EXPECT_FALSE(stats.contains(QLatin1Char('@')));
    }
    // The panel shows the fitness caption the run keeps, every digit of it.
    EXPECT_EQ(Text(panel, "lblStats(1)"), panel.Presenter().Stat(1).Caption);
    // The grid shows the model's output of its first row in the general
    // form, as the copy of the table gives it.
    {
        const results::ResultRecord& first = panel.Presenter().SortedResults()[0];
        const bool classLike = GetParam().Category == categories::kClassification
                               || GetParam().Category == categories::kLogisticRegression;
        const double output = classLike ? first.RawModel : first.Value;
        EXPECT_EQ(grid->GridText(1, classLike ? 2 : 3), results::GeneralText(output));
        const QStringList copied = panel.Presenter().TableText().split(QStringLiteral("\r\n"));
        ASSERT_GT(copied.size(), 1);
        EXPECT_EQ(copied[1].split(QLatin1Char('\t')).value(classLike ? 1 : 2), results::GeneralText(output));
    }
    const bool twoClass = GetParam().Category == categories::kClassification
                          || GetParam().Category == categories::kLogisticRegression
                          || GetParam().Category == categories::kLogicSynthesis;
    // The confusion matrix stands on the panel for every run; a run without
    // classes shows it dimmed with "--" in its cells, its percentage box off
    // and no copy of it on the statistics' menu.
    EXPECT_TRUE(panel.Control(QStringLiteral("frConfMatrix"))->isVisible());
    EXPECT_EQ(panel.Control(QStringLiteral("txtConfMatrixTopLabel"))->isEnabled(), twoClass);
    for (int k = 11; k <= 14; ++k) {
        const QString cell = QStringLiteral("lblConfusionMatrix(%1)").arg(k);
        EXPECT_EQ(panel.Control(cell)->isEnabled(), twoClass) << cell.toStdString();
        if (!twoClass) {
            EXPECT_EQ(Text(panel, cell.toLatin1().constData()), QStringLiteral("--")) << cell.toStdString();
        }
    }
    if (twoClass) {
        EXPECT_TRUE(Text(panel, "lblConfusionMatrix(11)").endsWith(QStringLiteral(" (TP)")));
    }
    EXPECT_EQ(panel.Control(QStringLiteral("chkCFShowInPercentage"))->isEnabled(), twoClass);
    bool copyMatrixShown = false;
    for (QAction* item : panel.StatsMenu()->actions())
        if (item->text() == QLatin1String("Copy Confusion Matrix"))
            copyMatrixShown = item->isVisible();
    EXPECT_EQ(copyMatrixShown, twoClass);
    EXPECT_TRUE(qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdSave")))->isEnabled());
    EXPECT_EQ(qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdMore")))->isEnabled(),
              GetParam().Category == categories::kLogisticRegression);
    EXPECT_FALSE(panel.CanPrint()) << "the table is saved or copied, not printed";
    EXPECT_TRUE(panel.Supports(1));
    EXPECT_FALSE(panel.Supports(2));
    EXPECT_EQ(panel.GetCaption(1), QStringLiteral("&Copy Data"));
    EXPECT_EQ(panel.Context(), QStringLiteral("tr=1&tv0&tb1&ch0&ct1%1&ct20").arg(panel.Presenter().ChartKind()));
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();

    // Pictures for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/results-%1.png").arg(QLatin1String(GetParam().Name)));
    }
}

// In a narrow window the table's columns keep each figure and each word of a
// heading on one line (the table scrolls across instead): a probability as
// "1.4605E-11" was broken into "1." over "4605E-11", and "Probability[1]"
// cut short.
TEST_P(ctlResultsTest, ANarrowPanelKeepsEveryFigureAndHeadingWordWhole)
{
    ctlResults narrow;
    narrow.resize(480, 560);
    narrow.show();
    QString status = QString::fromLatin1(results::resultsview::kTableTraining);
    narrow.Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();
    controls::MRVNFlexGrid* grid = narrow.Grid();
    QTableView* view = grid->Grid();
    const QFontMetrics metrics(view->font());
    // The room a cell's text has: the column less the style's margins.
    constexpr int kMargins = 6;
    QStringList broken;
    for (long c = 1; c < grid->GridCols(); ++c) {
        const int room = view->columnWidth(int(c)) - kMargins;
        for (const QString& word : grid->GridText(0, c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > room)
                broken << QStringLiteral("heading word %1 in %2 px").arg(word).arg(room);
        for (long r = 1; r < grid->GridRows(); ++r)
            if (metrics.horizontalAdvance(grid->GridText(r, c)) > room)
                broken << QStringLiteral("%1 in %2 px").arg(grid->GridText(r, c)).arg(room);
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(grid->GridRows(), 1);
}

TEST_P(ctlResultsTest, GridMenuSortsAndCopies)
{
    panel.OpenGridMenu(QPoint());
    QMenu* menu = panel.GridMenu();
    const bool classes =
        GetParam().Category == categories::kClassification || GetParam().Category == categories::kLogisticRegression;
    EXPECT_EQ(menu->objectName(),
              classes ? QStringLiteral("mnuCopyMainClassification") : QStringLiteral("mnuCopyMain"));
    QAction* unsorted = Action(menu, QStringLiteral("Show Unsorted"));
    ASSERT_TRUE(unsorted);
    EXPECT_TRUE(unsorted->isChecked());
    QAction* byTarget = Action(menu, QStringLiteral("Sort by Target"));
    ASSERT_TRUE(byTarget);
    byTarget->trigger();
    controls::MRVNFlexGrid* grid = panel.Grid();
    const int targetColumn = GetParam().Category == categories::kClassification       ? 4
                             : GetParam().Category == categories::kLogisticRegression ? 5
                                                                                      : 2;
    const double first = grid->GridText(1, targetColumn).toDouble();
    grid->SetTopRow(grid->Rows());
    QApplication::processEvents();
    long last = grid->GridRows() - 1;
    while (last > 1 && grid->GridText(last, 0).isEmpty())
        --last;
    EXPECT_LE(first, grid->GridText(last, targetColumn).toDouble());
    EXPECT_EQ(grid->GridText(last, 0), QString::number(grid->Rows()));
    panel.OpenGridMenu(QPoint());
    EXPECT_TRUE(Action(panel.GridMenu(), QStringLiteral("Sort by Target"))->isChecked());
    // Copy Target, then the whole table in the grid's order.
    QAction* copyTarget = Action(panel.GridMenu(), QStringLiteral("Copy Target"));
    ASSERT_TRUE(copyTarget);
    copyTarget->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), sample.TrainingRows() + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Target"));
    panel.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), panel.Presenter().TableText());
    // The statistics menu copies the formatter's text.
    if (GetParam().Category != categories::kTimeSeries) {
        for (QAction* a : panel.StatsMenu()->actions())
            if (a->text() == QStringLiteral("Copy Statistics"))
                a->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), panel.Presenter().StatisticsText());
    }
}

TEST_P(ctlResultsTest, SavesResultsFilesAndNeverPrintsTheTable)
{
    // A print asked for while the table shows puts nothing on paper.
    const QString pdf = QString::fromStdString(sample.Folder()) + QStringLiteral("/results.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_EQ(panel.Presenter().Mode(), results::resultsmode::kTable);
    panel.PrintContents(&printer);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(prompts.Shown.isEmpty());

    const QString saved = QString::fromStdString(sample.Folder()) + QStringLiteral("/saved.txt");
    panel.AskSavePath = [&] { return saved; };
    panel.SaveClicked();
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), panel.Presenter().FileText());
    // A path that cannot be written is reported; nothing else changes.
    panel.AskSavePath = [&] { return QString::fromStdString(sample.Folder()) + QStringLiteral("/missing/saved.txt"); };
    panel.SaveClicked();
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(prompts.Shown[0].startsWith(QStringLiteral("The results could not be saved")));
    // A cancelled dialog does nothing.
    panel.AskSavePath = [] { return QString(); };
    panel.SaveClicked();
    EXPECT_EQ(prompts.Shown.size(), 1);
}

TEST_P(ctlResultsTest, SwitchesModesAndDataSets)
{
    auto* charts = qobject_cast<QRadioButton*>(panel.Control(QStringLiteral("optMode(1)")));
    charts->setChecked(true);
    EXPECT_EQ(panel.Presenter().Mode(), results::resultsmode::kCharts);
    EXPECT_FALSE(panel.Grid()->isVisible());
    EXPECT_TRUE(panel.ChartArea()->isVisible());
    EXPECT_FALSE(qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdSave")))->isEnabled());
    EXPECT_EQ(panel.GetCaption(1), QStringLiteral("&Copy Chart"));
    auto* table = qobject_cast<QRadioButton*>(panel.Control(QStringLiteral("optMode(0)")));
    table->setChecked(true);
    EXPECT_TRUE(panel.Grid()->isVisible());
    auto* validation = qobject_cast<QRadioButton*>(panel.Control(QStringLiteral("optSet(2)")));
    const bool hasValidation = sample.Run->GetDataset(IRun::kValidation) != nullptr;
    EXPECT_EQ(validation->isEnabled(), hasValidation);
    if (hasValidation) {
        validation->setChecked(true);
        EXPECT_EQ(panel.Presenter().DataSetIndex(), results::resultsset::kValidation);
        EXPECT_EQ(panel.Grid()->Rows(), long(sample.Run->GetDataset(IRun::kValidation)->Rows()));
    }
}

// The main figures in a narrow panel and a wide one: where the two pairs of
// names and figures do not fit side by side (the 15 digits of a
// function-finding run's figures in a narrow panel) the second pair stands
// under the first, so that every figure is read whole and the body does not
// scroll across; in a wide panel it stands beside the first.
TEST_P(ctlResultsTest, TheMainFiguresFoldTheirSecondPairUnderTheFirstInANarrowPanel)
{
    const bool regressionLike =
        GetParam().Category == categories::kFunctionFinding || GetParam().Category == categories::kTimeSeries;
    for (const int width : {480, 1100}) {
        SCOPED_TRACE(width);
        ctlResults shown;
        shown.resize(width, 700);
        shown.show();
        QString status = QString::fromLatin1(results::resultsview::kTableTraining);
        shown.Restore(sample.Run->Parameters(), sample.Run, status);
        QApplication::processEvents();
        auto* stats = shown.findChild<QWidget*>(QStringLiteral("frStats"));
        auto* body = shown.findChild<QScrollArea*>(QStringLiteral("scrResultsBody"));
        ASSERT_TRUE(stats && body);
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible()) << "the body scrolls across";
        QStringList cut;
        for (QLabel* label : stats->findChildren<QLabel*>())
            if (label->isVisibleTo(stats) && label->sizeHint().width() > label->width())
                cut << label->objectName() + QStringLiteral(": ") + label->text();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        // The first name of the second pair the category shows.
        QWidget* second = nullptr;
        for (const char* name : {"lblStatsNames(22)", "lblRoundingThresholdCaption", "lblExtraStats(0)"})
            if (QWidget* w = shown.Control(QLatin1String(name)); w && w->isVisibleTo(stats) && !second)
                second = w;
        ASSERT_NE(second, nullptr);
        QWidget* first = shown.Control(QStringLiteral("lblStatsNames(1)"));
        QWidget* last = shown.Control(QStringLiteral("lblStatsNames(4)"));
        ASSERT_TRUE(first && last);
        const QPoint firstAt = first->mapTo(stats, QPoint(0, 0)), secondAt = second->mapTo(stats, QPoint(0, 0));
        const int lastY = last->mapTo(stats, QPoint(0, 0)).y();
        const bool under = secondAt.x() == firstAt.x() && secondAt.y() > lastY;
        const bool beside = secondAt.x() > firstAt.x() + first->width() && secondAt.y() <= lastY;
        EXPECT_TRUE(under || beside) << second->objectName().toStdString();
        if (width > 1000) {
            EXPECT_TRUE(beside) << second->objectName().toStdString();
        } else if (regressionLike) {
            EXPECT_TRUE(under) << second->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, ctlResultsTest, testing::ValuesIn(kSamples), sampleruns::CaseName);

// The value of a placeholder cell of the statistics strip: the cell after
// the one that holds the caption.
QString StripValue(const QString& strip, const QString& caption)
{
    const QRegularExpression cell(QStringLiteral("<b>") + QRegularExpression::escape(caption)
                                  + QStringLiteral("</b></td><td>([^<]*)</td>"));
    const QRegularExpressionMatch match = cell.match(strip);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<no cell>");
}

// A function-finding test with one figure of many digits, one small and
// one very small: the strip writes every error measure in one decimal form
// (never an exponent with a lower-case "e"), the labels cut that form to 16
// characters, and the copied statistics give the general form.
TEST(ctlResultsNumbers, FunctionFindingStripLabelsAndCopyShowTheirFormsOfOneValue)
{
    QLocale::setDefault(QLocale::c());
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlResults panel;
    panel.resize(1100, 760);
    panel.show();
    QString status = QString::fromLatin1(results::resultsview::kTableTraining);
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();

    const double many = 0.501656125659714, small = 3.01875e-05, tiny = 9.11286e-10;
    const double smallMany = 3.01875123456789e-05; // a small value of many digits
    std::vector<double> s(45, 0.0);
    s[1] = many;
    s[2] = small;
    s[16] = tiny;      // MSE
    s[17] = smallMany; // RMSE
    s[18] = many;      // MAE
    s[19] = small;     // RAE
    s[20] = many;      // RSE
    s[21] = small;     // RRSE
    s[22] = many;      // correlation coefficient
    panel.Presenter().CalcEnd(s);
    panel.StateChanged();

    const QString strip = Text(panel, "StatsPanel");
    const struct {
        const char* Caption;
        const char* Strip; // the strip's cell
        const char* Name;  // the line of Copy Statistics
        const char* Copied;
    } cases[] = {
        {"MSE:", "0.000000000911286", "MSE", "9.11286E-10"},
        {"RMSE:", "0.000030187512346", "RMSE", "3.01875123456789E-05"},
        {"MAE:", "0.501656125659714", "MAE", "0.501656125659714"},
        {"RAE:", "0.0000301875", "RAE", "3.01875E-05"},
        {"RSE:", "0.501656125659714", "RSE", "0.501656125659714"},
        {"RRSE:", "0.0000301875", "RRSE", "3.01875E-05"},
        {"R-square:", "3.01875E-05", "R-square", "3.01875E-05"},
        {"Correl. Coef.:", "0.501656125659714", "Correlation Coefficient", "0.501656125659714"},
    };
    panel.Presenter().CopyStatistics();
    const QString copied = QApplication::clipboard()->text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(StripValue(strip, QLatin1String(c.Caption)), QLatin1String(c.Strip)) << strip.toStdString();
        EXPECT_TRUE(copied.contains(QLatin1String(c.Name) + QLatin1Char('\t') + QLatin1String(c.Copied)
                                    + QStringLiteral("\r\n")))
            << copied.toStdString();
    }
    // The labels beside the strip: the fitness and the R-square in the
    // general form, the correlation coefficient (format code 29) cut to 16
    // characters.
    EXPECT_EQ(Text(panel, "lblStats(1)"), QStringLiteral("0.501656125659714 "));
    EXPECT_EQ(Text(panel, "lblStats(2)"), QStringLiteral("3.01875E-05 "));
    EXPECT_EQ(Text(panel, "lblStats(22)"), QStringLiteral("0.50165612565971"));
}

} // namespace
