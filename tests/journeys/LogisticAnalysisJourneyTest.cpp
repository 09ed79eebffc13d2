// After a short logistic-regression run, a command of the Analysis menu opens
// the analysis window at its view; the grids show the figures in the general
// form, and a grid's copy gives them as shown.
#include "JourneyFixture.h"
#include "library/results/ResultsText.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/results/LogisticAnalysis.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace journeys {
namespace {

using results::AnalysisTableId;

class LogisticAnalysisJourney : public JourneyFixture {};

// What the window showed while it was open.
struct Seen {
    bool Open = false;
    QString View;
    QStringList NotGeneral; // shown numbers not in the general form
    int Differ = 0;         // cells whose copy differs from what they show
    int Figures = 0;        // cells that show a number with decimals
    QString Copied, Expected;
    QString Summary;
    QString Other; // a window that stayed in front instead
};

// Waits (bounded) for the window to be in front, then looks at it and
// closes it.
void Look(Seen& seen, int attempts = 400)
{
    auto* window = qobject_cast<results::LogisticAnalysisWindow*>(QApplication::activeModalWidget());
    if (!window) {
        if (attempts > 0) {
            QTimer::singleShot(50, [&seen, attempts] { Look(seen, attempts - 1); });
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            seen.Other = other->objectName(); // in front instead: closed, so the journey ends
            other->close();
        }
        return;
    }
    seen.Open = true;
    seen.View = window->Views()->tabText(window->Views()->currentIndex());
    for (AnalysisTableId id :
         {AnalysisTableId::Quantiles, AnalysisTableId::Buckets, AnalysisTableId::Rates, AnalysisTableId::Cutoffs,
          AnalysisTableId::Gains, AnalysisTableId::Lift, AnalysisTableId::Statistics}) {
        QTableWidget* grid = window->Grid(id);
        const results::AnalysisTable& kept = window->Presenter().Table(id);
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString shown = grid->item(r, c) ? grid->item(r, c)->text() : QString();
                double value = 0;
                if (results::ReadNumber(shown, value)) {
                    if (results::GeneralText(value) != shown)
                        seen.NotGeneral << grid->objectName() + QStringLiteral(": ") + shown;
                    if (value != std::round(value))
                        ++seen.Figures;
                }
                if (kept.FullRow(std::size_t(r)).value(c) != shown)
                    ++seen.Differ;
            }
    }
    seen.Summary = window->Summary();

    // Ctrl+C on the cutoff points.
    QTableWidget* cutoffs = window->Grid(AnalysisTableId::Cutoffs);
    QApplication::clipboard()->clear();
    cutoffs->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(cutoffs, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(cutoffs, &release);
    seen.Copied = QApplication::clipboard()->text();
    seen.Expected = window->Presenter().Table(AnalysisTableId::Cutoffs).CopyText();
    window->reject();
}

TEST_F(LogisticAnalysisJourney, TheViewsShowTheGeneralFormAndTheCopiesGiveIt)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancerLogistic.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    const auto model = RunOf(window)->Models()->CurrentModel();
    ASSERT_NE(model, nullptr);

    Seen seen;
    QTimer::singleShot(0, [&] { Look(seen); });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kCutoffPoints));
    ASSERT_TRUE(Shell().WaitFor([&] { return seen.Open || !seen.Other.isEmpty(); }, 30000));
    ASSERT_TRUE(seen.Open) << seen.Other.toStdString();
    EXPECT_EQ(seen.View, QStringLiteral("Cutoff Points"));
    EXPECT_TRUE(seen.Summary.contains(QStringLiteral("Model %1").arg(model->Index()))) << seen.Summary.toStdString();
    EXPECT_TRUE(seen.NotGeneral.isEmpty()) << seen.NotGeneral.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.Differ, 0);  // the copies give what the cells show
    EXPECT_GT(seen.Figures, 0); // the model's figures are no round numbers
    EXPECT_FALSE(seen.Expected.isEmpty());
    EXPECT_EQ(seen.Copied, seen.Expected);
    // The window changed nothing: the model is still the current one.
    EXPECT_EQ(RunOf(window)->Models()->CurrentModel(), model);
}

} // namespace
} // namespace journeys
