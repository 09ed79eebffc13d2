// After an evolution every view shows the same best model with the same
// figures: the Run panel, History, Results, Model, Data and, for a time
// series, Predictions.
#include "JourneyFixture.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/runner/ctlRun.h"
#include "platform/automation/NumberText.h"
#include "shell/BaseChild.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace journeys {
namespace {

class SameModelJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    // The number a text shows ("12.5", " 96.88% (31)"); NaN when none.
    static double Shown(const QString& text)
    {
        QString t = text.trimmed();
        const int cut = t.indexOf(QRegularExpression(QStringLiteral("[%( ]")));
        if (cut > 0)
            t = t.left(cut);
        double value = 0;
        return automation::NumberText::ParseUser(t, value) ? value : NAN;
    }
    // Equal as far as the shorter of the two texts shows.
    static void ExpectSameFigure(double shown, double stored, const char* where)
    {
        ASSERT_FALSE(std::isnan(shown)) << where;
        EXPECT_NEAR(shown, stored, std::max(1e-3, std::abs(stored) * 1e-4)) << where;
    }
    QString Selected(shell::BaseChild* window, const char* name)
    {
        QWidget* panel = VisiblePanel(window);
        auto* edit = panel ? panel->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
        return edit ? edit->text() : QString();
    }
};

TEST_P(SameModelJourney, EveryViewShowsTheBestModelWithTheSameFigures)
{
    const auto& sample = GetParam();
    shell::BaseChild* window = OpenSample(QLatin1String(sample.File));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const auto best = run->Models()->CurrentModel();
    const QString number = QString::number(best->Index());
    const double fitness = best->TrainingFitness();

    // Run panel.
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    ExpectSameFigure(Shown(Label(panel, QStringLiteral("lblVal(1)"))), fitness, "Run");
    const QString readOut = Selected(window, "txtRsquare");
    EXPECT_EQ(Selected(window, "txCurrentModel"), number) << "Run";

    // History: the best model's row is checked and shows its fitness.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    auto* list = VisiblePanel(window)->findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    ASSERT_NE(list, nullptr);
    bool found = false;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        if (item->text(0) != number)
            continue;
        found = true;
        EXPECT_EQ(item->checkState(0), Qt::Checked);
        ExpectSameFigure(Shown(item->text(4)), fitness, "History");
    }
    EXPECT_TRUE(found) << "the best model is listed";

    // The status bar counts the selected functions on the function set's
    // view and names the active model on every other view shown after it.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Functions")));
    EXPECT_TRUE(Shell().StatusText(1).startsWith(QLatin1String("Selected Functions: ")))
        << Shell().StatusText(1).toStdString();
    const QString active = QStringLiteral("Model ") + number + QStringLiteral(" is active");
    for (const char* view : {"Run", "History", "Scoring", "Settings", "Functions", "Results"}) {
        ASSERT_TRUE(ShowView(window, QLatin1String(view))) << view;
        if (QLatin1String(view) != QLatin1String("Functions")) {
            EXPECT_EQ(Shell().StatusText(1).toStdString(), active.toStdString()) << view;
        }
    }

    // Results (training records), Model, Data and Predictions: the same
    // model, and the selector's figure as the Run panel's.
    std::vector<QString> views = {QStringLiteral("Results"), QStringLiteral("Model"), QStringLiteral("Data")};
    if (sample.Category == categories::kTimeSeries)
        views.push_back(QStringLiteral("Predictions"));
    for (const QString& view : views) {
        SCOPED_TRACE(view.toStdString());
        ASSERT_TRUE(ShowView(window, view));
        Shell().WaitFor([&] { return !Selected(window, "txCurrentModel").isEmpty(); }, 5000);
        EXPECT_EQ(Selected(window, "txCurrentModel"), number);
        // The selectors show the training R-square or accuracy, all with
        // the same digits.
        const double shown = Shown(Selected(window, "txtRsquare"));
        ASSERT_FALSE(std::isnan(shown));
        EXPECT_EQ(Selected(window, "txtRsquare"), readOut);
        if (view == QLatin1String("Results")) {
            const bool shown = Shell().WaitFor(
                [&] { return !std::isnan(Shown(Label(VisiblePanel(window), QStringLiteral("lblStats(1)")))); },
                10000);
            ASSERT_TRUE(shown) << "Results shows the fitness";
            ExpectSameFigure(Shown(Label(VisiblePanel(window), QStringLiteral("lblStats(1)"))), fitness,
                             "Results");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SameModelJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
