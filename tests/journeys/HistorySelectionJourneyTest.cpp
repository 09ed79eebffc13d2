// The History list is filled anew after a sort, a delete, a keep and a
// renumbering: the rows then show other models than before, so no row stays
// highlighted. Delete, Keep Selected Models and Copy Selected act only on
// the rows the user picks afterwards, with the mouse on the list; the saved
// run file keeps exactly the models the user kept.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/history/ctlHistory.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "support/PopupMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <set>

namespace journeys {
namespace {

constexpr int kRunColumn = 1, kGenerationColumn = 2, kTrainingFitnessColumn = 4;

// A click on a row as a user makes it: on the row's "History" cell, away
// from the check box of the first column.
void ClickRow(QTreeWidget& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTreeWidgetItem* item = list.topLevelItem(row);
    ASSERT_NE(item, nullptr) << "row " << row;
    list.scrollToItem(item);
    const QRect cell = list.visualItemRect(item);
    const QPoint at(list.header()->sectionViewportPosition(kRunColumn) + 4, cell.center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, at);
    QApplication::processEvents();
}

void ClickHeader(QTreeWidget& list, int column)
{
    QHeaderView* header = list.header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// The model numbers of the highlighted rows, in list order.
QStringList Highlighted(const QTreeWidget& list)
{
    QStringList numbers;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        if (list.topLevelItem(r)->isSelected())
            numbers << list.topLevelItem(r)->text(0);
    return numbers;
}

std::set<long> RunNumbers(IRun& run)
{
    std::set<long> numbers;
    for (const auto& model : run.Models()->Items())
        numbers.insert(model->Index());
    return numbers;
}

std::set<long> FileNumbers(const QString& path)
{
    std::set<long> numbers;
    for (const auto& model : runfile::RunFileReader(path.toStdString()).ReadModels(false))
        numbers.insert(model.Index);
    return numbers;
}

class HistorySelectionJourney : public JourneyFixture {
protected:
    // The History panel of a classification run with at least `models`
    // models of its own evolution; null after a failure.
    history::ctlHistory* OpenWithModels(std::size_t models)
    {
        m_window = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("selection.gep"));
        if (!m_window)
            return nullptr;
        m_run = RunOf(m_window);
        for (int start = 0; start < 6 && m_run->Models()->Items().size() < models; ++start)
            if (!Evolve(m_window, QStringLiteral("40")))
                return nullptr;
        if (m_run->Models()->Items().size() < models || !ShowView(m_window, QStringLiteral("History")))
            return nullptr;
        auto* panel = qobject_cast<history::ctlHistory*>(VisiblePanel(m_window));
        if (!panel)
            return nullptr;
        panel->ConfirmHook = [this](const QString& question) {
            m_questions << question;
            return true;
        };
        return panel;
    }
    // The list's context menu at a row, as a right click opens it there, and
    // its entry clicked when it is on.
    popupmenus::Picked PickFromMenu(QTreeWidget& list, const QString& entry)
    {
        const QPoint at = list.visualItemRect(list.topLevelItem(0)).center();
        return popupmenus::Pick([&] { emit list.customContextMenuRequested(at); }, {entry});
    }

    shell::BaseChild* m_window = nullptr;
    std::shared_ptr<IRun> m_run;
    QStringList m_questions;
};

TEST_F(HistorySelectionJourney, DeleteAfterASortRemovesOnlyTheModelPickedAfterIt)
{
    history::ctlHistory* panel = OpenWithModels(6);
    ASSERT_NE(panel, nullptr) << "no run with six models";
    QTreeWidget& list = *panel->List();
    const std::set<long> before = RunNumbers(*m_run);

    // A model picked, then the list sorted twice by generation: the rows
    // show other models now, and none is highlighted.
    ClickRow(list, list.topLevelItemCount() - 2);
    ASSERT_EQ(Highlighted(list).size(), 1);
    const QString firstPick = Highlighted(list).front();
    ClickHeader(list, kGenerationColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << Highlighted(list).join(QLatin1Char(' ')).toStdString();
    ClickHeader(list, kGenerationColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << Highlighted(list).join(QLatin1Char(' ')).toStdString();

    // The Delete key on the list with no row highlighted deletes nothing.
    ASSERT_EQ(QApplication::focusWidget(), &list) << "the click did not give the list the focus";
    PressKey(Qt::Key_Delete);
    EXPECT_TRUE(m_questions.isEmpty()) << m_questions.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RunNumbers(*m_run), before);

    // The model picked now is the one deleted, and nothing else.
    ClickRow(list, 1);
    ASSERT_EQ(Highlighted(list).size(), 1);
    const long picked = Highlighted(list).front().toLong();
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(m_questions.size(), 1);
    std::set<long> kept = before;
    kept.erase(picked);
    EXPECT_EQ(RunNumbers(*m_run), kept) << "picked " << picked << ", first picked " << firstPick.toStdString();
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after the delete";

    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    EXPECT_EQ(FileNumbers(m_run->OriginalPath()), kept);
}

TEST_F(HistorySelectionJourney, CopyAndKeepSelectedTakeOnlyTheRowsPickedAfterTheLastFill)
{
    history::ctlHistory* panel = OpenWithModels(5);
    ASSERT_NE(panel, nullptr) << "no run with five models";
    QTreeWidget& list = *panel->List();

    // Picked, then sorted by training fitness: Copy Selected has nothing to
    // copy.
    ClickRow(list, 0);
    ClickHeader(list, kTrainingFitnessColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty());
    const auto none = PickFromMenu(list, QStringLiteral("Copy Selected"));
    ASSERT_TRUE(none.Found);
    EXPECT_FALSE(none.Enabled) << "Copy Selected is on with no row highlighted";
    const auto keepNone = PickFromMenu(list, QStringLiteral("Keep Selected Models"));
    ASSERT_TRUE(keepNone.Found);
    EXPECT_FALSE(keepNone.Enabled) << "Keep Selected Models is on with no row highlighted";

    // A row picked after the sort: the copy holds its model alone.
    ClickRow(list, 2);
    const QString copied = list.topLevelItem(2)->text(0);
    QApplication::clipboard()->clear();
    const auto one = PickFromMenu(list, QStringLiteral("Copy Selected"));
    ASSERT_TRUE(one.Found && one.Enabled);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 0, 0), copied);

    // Renumbered: the list is filled again and no row stays highlighted.
    const auto rename = PickFromMenu(list, QStringLiteral("Rename All Models"));
    ASSERT_TRUE(rename.Found && rename.Enabled);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after Rename All Models";

    // Two rows picked: Keep Selected Models keeps those two.
    ClickRow(list, 1);
    ClickRow(list, 3, Qt::ControlModifier);
    const std::set<long> picked{list.topLevelItem(1)->text(0).toLong(), list.topLevelItem(3)->text(0).toLong()};
    ASSERT_EQ(Highlighted(list).size(), 2);
    const auto keep = PickFromMenu(list, QStringLiteral("Keep Selected Models"));
    ASSERT_TRUE(keep.Found && keep.Enabled);
    EXPECT_EQ(RunNumbers(*m_run), picked);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after the keep";
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    EXPECT_EQ(FileNumbers(m_run->OriginalPath()), picked);
}

} // namespace
} // namespace journeys
