// A series of three runs started by START on the Run panel of a sample: each
// run's models carry a run number of their own, one above the last, which
// the History panel shows in its "History" column with the rows of one run
// in one colour and neighbouring runs alternating; the ensemble dialog's
// "Best of Histories" then picks the top model of each run. A further START
// numbers its models after the highest run the history holds.
#include "JourneyFixture.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/deploy/ModelSelectionRules.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/shellbase/SettingsStore.h"
#include "shell/BaseChild.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <set>

namespace journeys {
namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kAlternate = 0x804040; // dark red-brown

// One row of the History list as it shows: its "History" cell and the
// colour of every cell (one colour when all agree, else 1).
struct ShownRow {
    long Run = 0;
    QRgb Color = 0;
    bool OneColor = true;
};

std::vector<ShownRow> ShownRows(QWidget& panel)
{
    std::vector<ShownRow> rows;
    auto* list = panel.findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    EXPECT_NE(list, nullptr);
    if (!list)
        return rows;
    int historyColumn = -1;
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c).trimmed() == QLatin1String("History"))
            historyColumn = c;
    EXPECT_GE(historyColumn, 0) << "no History column";
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        ShownRow row;
        row.Run = historyColumn >= 0 ? item->text(historyColumn).toLong() : -1;
        row.Color = item->foreground(0).color().rgb() & 0xFFFFFF;
        for (int c = 1; c < list->columnCount(); ++c)
            row.OneColor = row.OneColor && (item->foreground(c).color().rgb() & 0xFFFFFF) == row.Color;
        rows.push_back(row);
    }
    return rows;
}

class SeriesRunNumbersJourney : public JourneyFixture {};

TEST_F(SeriesRunNumbersJourney, ASeriesOfThreeRunsShowsThreeRunsInAlternatingColoursAndBestOfHistoriesPicksEach)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("SeriesRuns.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_EQ(run->Models()->Count(), 0) << "the sample opens with models";
    // Every run of the series adds its models to the history.
    foundation::RunHelper::SetParam(QString::fromLatin1(runfile::keys::kAppendToHistory), QVariant::fromValue(1L),
                                    run.get());

    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("20"));
    auto* runs = qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtRuns")));
    ASSERT_NE(runs, nullptr);
    runs->setText(QStringLiteral("3"));
    emit runs->editingFinished();
    ASSERT_EQ(panel->Presenter().Inputs().RunCount(), 3);
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(WaitForRunEnd(window, 120000)) << "the series did not end";
    ExpectNothingSaid("the series of runs");

    // The models of each run share its number; the runs are 1, 2 and 3.
    std::vector<long> numbers;
    for (const auto& model : run->Models()->Items())
        numbers.push_back(model->RunIndex());
    ASSERT_FALSE(numbers.empty());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<long>(numbers.begin(), numbers.end()), (std::set<long>{1, 2, 3}));

    // The History panel, in the history's order: the column reads the run
    // numbers, a run's rows share a colour, neighbouring runs alternate,
    // the first black.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    QWidget* history = VisiblePanel(window);
    ASSERT_NE(history, nullptr);
    const std::vector<ShownRow> rows = ShownRows(*history);
    ASSERT_EQ(rows.size(), numbers.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(rows[i].Run, numbers[i]);
        EXPECT_TRUE(rows[i].OneColor);
        const QRgb expected = rows[i].Run % 2 == 1 ? kBlack : kAlternate;
        EXPECT_EQ(rows[i].Color, expected) << std::hex << rows[i].Color;
    }

    // The ensemble dialog's "Best of Histories": one model of each run, the
    // top one of its block in the dialog's order.
    {
        QTemporaryDir settings;
        const QString previous = shellbase::SettingsStore::Root();
        shellbase::SettingsStore::SetRoot(settings.path());
        struct Restore {
            QString Root;
            ~Restore() { shellbase::SettingsStore::SetRoot(Root); }
        } restore{previous};
        deploy::frmDeployEmsembleToExcel dialog;
        ASSERT_TRUE(dialog.Init(*run));
        dialog.Selections()->setCurrentIndex(deploy::ModelSelectionRules::kBestOfHistories);
        emit dialog.Selections()->activated(deploy::ModelSelectionRules::kBestOfHistories);
        dialog.SelectButton()->click();
        QTreeWidget* list = dialog.ModelList();
        std::vector<long> picked;
        long lastRun = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const long rowRun = list->topLevelItem(r)->text(1).toLong();
            const bool top = rowRun != lastRun;
            lastRun = rowRun;
            EXPECT_EQ(list->topLevelItem(r)->isSelected(), top) << "row " << r + 1 << " of run " << rowRun;
            if (list->topLevelItem(r)->isSelected())
                picked.push_back(rowRun);
        }
        EXPECT_EQ(std::set<long>(picked.begin(), picked.end()), (std::set<long>{1, 2, 3}));
        EXPECT_EQ(picked.size(), 3u);
    }

    // One more START (a single run): its models get run 4, the others keep
    // theirs.
    runs->setText(QStringLiteral("1"));
    emit runs->editingFinished();
    const std::size_t before = numbers.size();
    ASSERT_TRUE(Evolve(window, QStringLiteral("5")));
    const auto models = run->Models()->Items();
    ASSERT_GT(models.size(), before);
    for (std::size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(models[i]->RunIndex(), i < before ? numbers[i] : 4) << "model " << models[i]->Index();
}

} // namespace
} // namespace journeys
