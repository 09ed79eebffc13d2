// After a run, in a narrow window (853 px wide): History's list and summary,
// the Results grid, the Predictions grid of a time series and the Model
// panel's selector show their figures in the general form, whole in their
// cells, as the copies give them.
#include "JourneyFixture.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/results/ResultsText.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "tests/support/PopupMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

namespace journeys {
namespace {

// "name: text" of each text that is a number but not in the general form
// (more than 15 significant digits, an exponent with a lower-case "e", a
// trailing zero).
QStringList NotGeneral(const QStringList& texts, const QString& where)
{
    QStringList found;
    for (const QString& text : texts) {
        double value = 0;
        if (results::ReadNumber(text, value) && results::GeneralText(value) != text.trimmed())
            found << where + QStringLiteral(": ") + text;
    }
    return found;
}

class FiguresJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }

    // The texts of a grid's column over the rows it shows.
    static QStringList Column(const controls::MRVNFlexGrid& grid, long column)
    {
        QStringList texts;
        for (long r = 1; r < grid.GridRows(); ++r)
            if (!grid.GridText(r, column).isEmpty())
                texts << grid.GridText(r, column);
        return texts;
    }
};

TEST_P(FiguresJourney, HistoryTheGridsAndTheSelectorShowTheGeneralFormInANarrowWindow)
{
    const auto& sample = GetParam();
    Shell().Form()->resize(853, 800);
    QApplication::processEvents();
    shell::BaseChild* window = OpenSample(QLatin1String(sample.File));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    const auto best = run->Models()->CurrentModel();
    ASSERT_NE(best, nullptr);

    // History: every figure of the list and the summary is in the general
    // form and fits its column; the best model's row shows its fitness.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    QWidget* history = VisiblePanel(window);
    ASSERT_NE(history, nullptr);
    auto* list = history->findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->topLevelItemCount(), 0);
    QApplication::processEvents();
    QStringList texts, cut;
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 2;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        for (int c = 4; c < list->columnCount(); ++c) {
            texts << item->text(c);
            if (list->fontMetrics().horizontalAdvance(item->text(c)) + margin > list->columnWidth(c))
                cut << list->headerItem()->text(c) + QStringLiteral(": ") + item->text(c)
                           + QStringLiteral(" (%1 px in %2)")
                                 .arg(list->fontMetrics().horizontalAdvance(item->text(c)) + margin)
                                 .arg(list->columnWidth(c));
        }
        if (item->text(0) == QString::number(best->Index())) {
            EXPECT_EQ(item->text(4), results::GeneralText(best->TrainingFitness()));
        }
    }
    for (QLabel* label : history->findChildren<QLabel*>())
        if (label->isVisibleTo(history))
            texts << label->text();
    QStringList found = NotGeneral(texts, QStringLiteral("History"));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    // The list's "Copy All" gives the figures as the list shows them.
    QApplication::clipboard()->clear();
    const auto copyAll = popupmenus::Pick(
        [list] { emit list->customContextMenuRequested(QPoint(10, 10)); }, {QStringLiteral("Copy All")});
    ASSERT_TRUE(copyAll.Found && copyAll.Enabled);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(results::GeneralText(best->TrainingFitness())));

    // Results: the model's outputs (and a regression's errors) in the grid.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    QWidget* results = VisiblePanel(window);
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(Shell().WaitFor(
        [&] { return !Label(results, QStringLiteral("lblStats(1)")).trimmed().startsWith(QLatin1String("--")); },
        10000));
    auto* grid = results->findChild<controls::MRVNFlexGrid*>();
    ASSERT_NE(grid, nullptr);
    const bool classLike =
        sample.Category == categories::kClassification || sample.Category == categories::kLogisticRegression;
    const QStringList outputs = Column(*grid, classLike ? 2 : 3);
    ASSERT_FALSE(outputs.isEmpty());
    found = NotGeneral(outputs, QStringLiteral("Results"));
    if (!classLike)
        found << NotGeneral(Column(*grid, 4), QStringLiteral("Results error"));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();

    // Predictions of a time series: the model's values and the errors.
    if (sample.Category == categories::kTimeSeries) {
        ASSERT_TRUE(ShowView(window, QStringLiteral("Predictions")));
        QWidget* predictions = VisiblePanel(window);
        ASSERT_NE(predictions, nullptr);
        auto* table = predictions->findChild<controls::MRVNFlexGrid*>();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(Shell().WaitFor([&] { return !Column(*table, 2).isEmpty(); }, 10000));
        found = NotGeneral(Column(*table, 2) + Column(*table, 3), QStringLiteral("Predictions"));
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }

    // Model: the selector's read-out as on the other panels.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Model")));
    auto* readOut = VisiblePanel(window)->findChild<QLineEdit*>(QStringLiteral("txtRsquare"));
    ASSERT_NE(readOut, nullptr);
    found = NotGeneral({readOut->text()}, QStringLiteral("Model selector"));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, FiguresJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
