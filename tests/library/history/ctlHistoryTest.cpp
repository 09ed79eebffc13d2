// The History panel's widget on the sample runs, driven through its buttons,
// header, check boxes, menus and dialogs, with the real engine; it saves the
// pictures of the documentation when MRVN_PANEL_PICTURES names a folder.
#include "HistoryFixture.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IModelStats.h"
#include "interfaces/HubEvents.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StateHelper.h"
#include "library/history/HistoryDialogs.h"
#include "library/history/HistoryHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/history/ctlHistory.h"
#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/library/foundation/FakeServices.h"
#include "tests/support/MissingSamples.h"
#include "tests/support/PopupMenus.h"
#include "platform/core/runfile/RunFileReader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <set>

using namespace historytest;
using namespace history;

namespace {

class ctlHistoryTest : public ::testing::TestWithParam<SampleCase> {
protected:
    bool Open(int models)
    {
        if (!sample.Open(GetParam().File, models))
            return false;
        panel.WarnHook = [this](const QString& message) { warnings << message; };
        panel.Presenter().Validate = [](IRun*) { return true; };
        panel.resize(1100, 600);
        QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
        return panel.Init(arguments);
    }
    QString Label(const char* name) { return panel.SummaryLabel(QLatin1String(name))->text(); }
    std::vector<long> Numbers()
    {
        std::vector<long> numbers;
        for (int i = 0; i < panel.List()->topLevelItemCount(); ++i)
            numbers.push_back(panel.List()->topLevelItem(i)->text(0).toLong());
        return numbers;
    }

    PromptRecorder prompts;
    SampleRun sample;
    ctlHistory panel;
    QStringList warnings;
};

TEST_P(ctlHistoryTest, RefreshSortCheckAndPicture)
{
    if (!Open(6))
        MRVN_SAMPLES_NOT_BUILT();
    QTreeWidget* list = panel.List();
    ASSERT_EQ(list->topLevelItemCount(), 6);
    EXPECT_EQ(list->headerItem()->text(5), GetParam().Category == categories::kTimeSeries
                                               ? QStringLiteral("Testing Fitness")
                                               : QStringLiteral("Validation Fitness"));
    panel.Button(testaction::kRefreshAll)->click();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(panel.Button(testaction::kRefreshAll)->isEnabled());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(Label("lblFitness(1)").startsWith(QStringLiteral(" Model ")));
    EXPECT_NE(list->topLevelItem(0)->text(4), QStringLiteral("--"));
    // The list shows the training fitness of model 1 in the general form,
    // and the best fitness beside it.
    {
        const auto first = sample.Run->Models()->Item(1);
        EXPECT_EQ(list->topLevelItem(0)->text(4), results::GeneralText(first->TrainingFitness()));
        double best = first->TrainingFitness();
        for (const auto& m : sample.Run->Models()->Items())
            best = std::max(best, m->TrainingFitness());
        EXPECT_TRUE(Label("lblFitness(1)").endsWith(QStringLiteral(": ") + results::GeneralText(best)))
            << Label("lblFitness(1)").toStdString();
    }
    // The last model tested is current and its row checked.
    EXPECT_EQ(list->topLevelItem(5)->checkState(0), Qt::Checked);
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), sample.Run->Models()->Item(6));

    // Header clicks: descending, then ascending, whatever the column.
    list->header()->sectionClicked(2);
    EXPECT_EQ(Numbers(), (std::vector<long>{6, 5, 4, 3, 2, 1}));
    list->header()->sectionClicked(0);
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2, 3, 4, 5, 6}));

    // Checking a row makes its model current.
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(sample.Run->Models()->CurrentModel()->Index(), 2);
    EXPECT_EQ(list->topLevelItem(5)->checkState(0), Qt::Unchecked);
    // Unchecking the checked row keeps it current.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);

    panel.Copy();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Model\tHistory\t")));
    EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 6);
    // The copy keeps the fitness whole.
    EXPECT_TRUE(copied.contains(QLatin1Char('\t')
                                + results::GeneralText(sample.Run->Models()->Item(2)->TrainingFitness())
                                + QLatin1Char('\t')));

    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel.show();
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/history-%1.png").arg(QLatin1String(GetParam().Name)));
        panel.hide();
    }
}

TEST_P(ctlHistoryTest, MenuRulesAndThresholdItems)
{
    if (!Open(2))
        MRVN_SAMPLES_NOT_BUILT();
    QMenu* menu = panel.HistoryMenu();
    auto action = [menu](const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
    const bool regression =
        GetParam().Category == categories::kFunctionFinding || GetParam().Category == categories::kTimeSeries;
    EXPECT_EQ(action("mnuUpdateAllThresholds")->isVisible(), !regression);
    EXPECT_EQ(action("sep156")->isVisible(), !regression);
    panel.OpenListMenu(QPoint());
    EXPECT_FALSE(action("mnuDeleteSelectedModels")->isEnabled());
    EXPECT_FALSE(action("mnuCopySelected")->isEnabled());
    panel.List()->topLevelItem(0)->setSelected(true);
    panel.OpenListMenu(QPoint());
    EXPECT_TRUE(action("mnuDeleteSelectedModels")->isEnabled());
    EXPECT_TRUE(action("mnuKeepSelectedModels")->isEnabled());
    EXPECT_TRUE(panel.Supports(1));
    EXPECT_FALSE(panel.Supports(2));
    EXPECT_EQ(panel.GetCaption(1), QStringLiteral("&Copy History"));
}

TEST_P(ctlHistoryTest, FavoriteStatisticThroughTheDialog)
{
    if (!Open(3))
        MRVN_SAMPLES_NOT_BUILT();
    long offered = 0;
    panel.RunDialog = [&](QDialog& dialog) {
        auto& form = static_cast<frmWorkingStatistic&>(dialog);
        offered = form.List()->count();
        form.SetSelectedStatistic(workstat::kRMSE);
        form.OKClicked();
    };
    panel.SetFavoriteStatistic();
    EXPECT_GT(offered, 10);
    EXPECT_EQ(panel.WorkingStatistic(), workstat::kRMSE);
    EXPECT_EQ(panel.List()->headerItem()->text(6), QStringLiteral("Training RMSE"));
    EXPECT_EQ(panel.SummaryLabel(QStringLiteral("lblCapRsquare"))->text(), QStringLiteral("Best RMSE:"));
}

TEST_P(ctlHistoryTest, ImportAndSimpleModelsThroughTheDialogs)
{
    if (!Open(2))
        MRVN_SAMPLES_NOT_BUILT();
    const double fitness = 16.2648926488334;
    const QString path = sample.MakeImportFile(GetParam().File, 3, 1, [&](core::Run& run) {
        run.Models()->Item(1)->SetTrainingFitness(fitness);
        run.Models()->Item(2)->SetTrainingFitness(3.01875e-05);
    });
    panel.AskImportFile = [&] { return path; };
    panel.RunDialog = [&](QDialog& dialog) {
        auto& form = static_cast<frmImportModels&>(dialog);
        form.Quiet = true;
        EXPECT_TRUE(form.ImportAllButton()->isEnabled()) << form.MessageLabel()->text().toStdString();
        // The list shows the other run's figures in the general form.
        ASSERT_EQ(form.List()->topLevelItemCount(), 3);
        EXPECT_EQ(form.List()->topLevelItem(0)->text(4), QStringLiteral("16.2648926488334"));
        EXPECT_EQ(form.List()->topLevelItem(1)->text(4), QStringLiteral("3.01875E-05"));
        EXPECT_EQ(form.Presenter().Rows()[0].Texts[4], results::GeneralText(fitness));
        form.ImportAll();
    };
    panel.ImportModels();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char(';')).toStdString();
    ASSERT_EQ(panel.List()->topLevelItemCount(), 5);
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), sample.Run->Models()->Item(5));
    EXPECT_NE(panel.List()->topLevelItem(4)->text(4), QStringLiteral("--"));

    panel.RunDialog = [](QDialog& dialog) {
        auto& form = static_cast<frmAddSimpleModels&>(dialog);
        form.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(form.AddSelectedButton()->isEnabled());
        form.AddSelected();
        EXPECT_EQ(form.ResultLabel()->text(), QStringLiteral("Added 1 model to History."));
    };
    panel.AddSimpleModels();
    ASSERT_EQ(panel.List()->topLevelItemCount(), 6);
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), sample.Run->Models()->Item(6));
    // The new model was tested on the training data (its fitness may be 0).
    const auto added = sample.Run->Models()->Item(6);
    EXPECT_TRUE(dynamic_cast<IModelStats&>(*added).StatsCalculated(1));
    EXPECT_NE(added->TrainingFitness(), -11111);
}

TEST_P(ctlHistoryTest, KeepDeleteAndRename)
{
    if (!Open(4))
        MRVN_SAMPLES_NOT_BUILT();
    panel.List()->topLevelItem(0)->setSelected(true);
    panel.DeleteSelected();
    EXPECT_EQ(Numbers(), (std::vector<long>{2, 3, 4}));
    panel.Presenter().RenameAllModels();
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2, 3}));
    panel.Presenter().KeepActiveModel();
    EXPECT_EQ(panel.List()->topLevelItemCount(), 1);
}

// The list and the summary labels show a figure of many digits in full and
// a small one with an exponent "E": the general form of every number.
TEST_P(ctlHistoryTest, TheListAndTheSummaryShowTheGeneralForm)
{
    if (GetParam().Category != categories::kFunctionFinding)
        GTEST_SKIP() << "the working statistic of a function-finding run is the R-square";
    if (!Open(2))
        MRVN_SAMPLES_NOT_BUILT();
    for (long k = 1; k <= 2; ++k) {
        auto m = sample.Run->Models()->Item(k);
        m->SetTrainingFitness(k == 1 ? 0.501656125659714 : 3.01875e-05);
        m->SetTrainingRSquare(k == 1 ? 3.01875e-05 : 0.501656125659714);
        m->SetTrainingWorkStats(k == 1 ? 3.01875e-05 : 0.501656125659714);
    }
    panel.Presenter().FillModelList();
    panel.Refreshed();
    QTreeWidget* list = panel.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const struct {
        int Row, Column;
        const char* Text;
    } cells[] = {
        {0, 4, "0.501656125659714"},
        {1, 4, "3.01875E-05"},
        {0, 6, "3.01875E-05"},
        {1, 6, "0.501656125659714"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(list->topLevelItem(c.Row)->text(c.Column), QLatin1String(c.Text)) << c.Row << "," << c.Column;
    EXPECT_EQ(Label("lblFitness(1)"), QStringLiteral(" Model 1: 0.501656125659714"));
    EXPECT_EQ(Label("lblAvgFitness(1)"),
              QLatin1Char(' ') + results::GeneralText((0.501656125659714 + 3.01875e-05) / 2));
}

// The test buttons need testing data: after a refresh, which turns every
// button off while it works, Test Current, Test All and Test New are on
// exactly when the run has a validation set (time series: its testing
// points in testing mode); the refresh buttons always.
TEST_P(ctlHistoryTest, AfterARefreshTheTestButtonsAreOnOnlyWithTestingData)
{
    if (!Open(3))
        MRVN_SAMPLES_NOT_BUILT();
    const bool testing = GetParam().Category == categories::kTimeSeries
                             ? foundation::RunHelper::GetParamWhole(QLatin1String(runfile::keys::kTsIsTesting),
                                                                    sample.Run.get(), 0)
                                   == 1
                             : sample.Run->GetDataset(IRun::kValidation) != nullptr;
    panel.show();
    QTest::mouseClick(panel.Button(testaction::kRefreshAll), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char(';')).toStdString();
    for (int action : {testaction::kTestCurrent, testaction::kTestAll, testaction::kTestNew})
        EXPECT_EQ(panel.Button(action)->isEnabled(), testing) << panel.Button(action)->text().toStdString();
    for (int action : {testaction::kRefreshAll, testaction::kRefreshNew, testaction::kRefreshCurrent})
        EXPECT_TRUE(panel.Button(action)->isEnabled()) << panel.Button(action)->text().toStdString();
    panel.hide();
}

INSTANTIATE_TEST_SUITE_P(EverySample, ctlHistoryTest, ::testing::ValuesIn(kSamples), sampleruns::CaseName);

// The Import Models dialog, opened from the panel on a copy of a run with
// validation data, shows each model's validation fitness and validation
// accuracy in their columns.
TEST(ImportModelsDialog, ShowsTheValidationColumnsOfARunWithValidationData)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    const double fitness[] = {812.5, 640.25};
    const double accuracy[] = {0.8125, 0.640625};
    const QString path = sample.MakeImportFile("BreastCancer.gep", 2, 0, [&](core::Run& run) {
        for (long k = 1; k <= 2; ++k) {
            run.Models()->Item(k)->SetTestingFitness(fitness[k - 1]);
            run.Models()->Item(k)->SetTestingAccuracy(accuracy[k - 1]);
        }
    });
    ASSERT_FALSE(path.isEmpty());
    ctlHistory panel;
    panel.Presenter().Validate = [](IRun*) { return true; };
    QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
    ASSERT_TRUE(panel.Init(arguments));
    panel.AskImportFile = [&] { return path; };
    bool shown = false;
    panel.RunDialog = [&](QDialog& dialog) {
        auto& form = static_cast<frmImportModels&>(dialog);
        form.Quiet = true;
        form.show();
        QApplication::processEvents();
        shown = form.isVisible();
        QTreeWidget* list = form.List();
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->headerItem()->text(5), QStringLiteral("Validation Fitness"));
        EXPECT_EQ(list->headerItem()->text(7), QStringLiteral("Validation Accuracy"));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            // The rows follow the history's order.
            const int k = list->topLevelItem(row)->text(0).toInt() - 1;
            ASSERT_TRUE(k == 0 || k == 1);
            EXPECT_EQ(list->topLevelItem(row)->text(5), results::GeneralText(fitness[k]));
            EXPECT_EQ(list->topLevelItem(row)->text(7), HistoryHelpers::FormatWorkStat(accuracy[k], workstat::kAccuracy));
            EXPECT_NE(list->topLevelItem(row)->text(7), QStringLiteral("--"));
        }
        form.hide();
    };
    panel.ImportModels();
    EXPECT_TRUE(shown);
}

// The other run's active model is checked in the list of "Import Models";
// the check mark only shows it. While "..." asks for another file, the
// dialog cannot be closed under it.
TEST(ImportModelsDialog, ChecksTheOtherRunsActiveModelAndHoldsCloseWhileAFileIsChosen)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    const QString path = sample.MakeImportFile("BreastCancer.gep", 3, 0, [](core::Run& run) {
        run.Models()->SetCurrentModel(run.Models()->Item(2));
    });
    ASSERT_FALSE(path.isEmpty());
    frmImportModels form(sample.Run);
    form.Quiet = true;
    ASSERT_TRUE(form.Init(path)) << form.Prompts.join(QLatin1Char(';')).toStdString();
    QTreeWidget* list = form.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        const bool active = item->text(0) == QLatin1String("2");
        EXPECT_EQ(item->checkState(0), active ? Qt::Checked : Qt::Unchecked) << "row " << row;
        EXPECT_EQ(item->isSelected(), active) << "row " << row;
        EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable) << "row " << row;
    }
    EXPECT_EQ(form.ResultLabel()->text(), QStringLiteral("Selected Models: 1"));

    struct State {
        bool Close, File, Selected, All;
    };
    std::vector<State> whileAsked;
    form.AskFile = [&] {
        whileAsked.push_back({form.CloseButton()->isEnabled(), form.FileButton()->isEnabled(),
                              form.ImportSelectedButton()->isEnabled(), form.ImportAllButton()->isEnabled()});
        return QString(); // cancelled
    };
    form.ChooseFile();
    ASSERT_EQ(whileAsked.size(), 1u);
    EXPECT_FALSE(whileAsked[0].Close);
    EXPECT_FALSE(whileAsked[0].File);
    EXPECT_FALSE(whileAsked[0].Selected);
    EXPECT_FALSE(whileAsked[0].All);
    // A cancelled choice gives "&Close" and "..." back; the import buttons
    // stay off while the previous list stays on show.
    EXPECT_TRUE(form.CloseButton()->isEnabled());
    EXPECT_TRUE(form.FileButton()->isEnabled());
    EXPECT_FALSE(form.ImportAllButton()->isEnabled());
    EXPECT_EQ(list->topLevelItemCount(), 3);
}

// ---------------------------------------------------------------------------
// The list is filled anew after a sort, a delete, a keep and a renumbering:
// the rows then show other models than before, so no row stays highlighted.
// Delete, Keep Selected Models and Copy Selected act only on the rows the
// user picks afterwards, with the mouse on the list; the saved run file
// keeps exactly the models the user kept.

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

// A key to the widget that has the focus, as typed keys go.
void PressKey(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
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

class ctlHistorySelection : public ::testing::Test {
protected:
    bool Open(int models)
    {
        if (!sample.Open("BreastCancer.gep", models))
            return false;
        // Any window that would stop the user for an answer is noted and
        // answered yes, so that a question shows as a failure, not a hang.
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            questions << (box ? box->text() : modal->windowTitle());
            if (box && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
            else
                modal->close();
        });
        watcher.start(10);
        panel.Presenter().Validate = [](IRun*) { return true; };
        panel.resize(1100, 600);
        QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
        if (!panel.Init(arguments))
            return false;
        panel.show();
        panel.activateWindow();
        return QTest::qWaitForWindowActive(&panel);
    }
    // The list's context menu, as a right click on the list opens it, and
    // its entry clicked when it is on.
    popupmenus::Picked PickFromMenu(const QString& entry)
    {
        QTreeWidget& list = *panel.List();
        const QPoint at = list.visualItemRect(list.topLevelItem(0)).center();
        return popupmenus::Pick([&] { emit list.customContextMenuRequested(at); }, {entry});
    }
    // The model numbers of the run saved to a file of its own.
    std::set<long> SavedNumbers()
    {
        const QString path = QString::fromStdString(sample.Folder()) + QStringLiteral("/saved.gep");
        core::RunFiles::SaveRunAs(*sample.Run, path);
        std::set<long> numbers;
        for (const auto& model : runfile::RunFileReader(path.toStdString()).ReadModels(false))
            numbers.insert(model.Index);
        return numbers;
    }

    PromptRecorder prompts;
    SampleRun sample;
    ctlHistory panel;
    QTimer watcher;
    QStringList questions;
};

TEST_F(ctlHistorySelection, DeleteAfterASortRemovesOnlyTheModelPickedAfterIt)
{
    if (!Open(6))
        MRVN_SAMPLES_NOT_BUILT();
    QTreeWidget& list = *panel.List();
    const std::set<long> before = RunNumbers(*sample.Run);

    // A model picked, then the list sorted twice by generation: the rows
    // show other models now, and none is highlighted.
    ClickRow(list, 4);
    ASSERT_EQ(Highlighted(list), QStringList{QStringLiteral("5")});
    ClickHeader(list, kGenerationColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << Highlighted(list).join(QLatin1Char(' ')).toStdString();
    ClickHeader(list, kGenerationColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << Highlighted(list).join(QLatin1Char(' ')).toStdString();

    // The Delete key on the list with no row highlighted deletes nothing.
    ASSERT_EQ(QApplication::focusWidget(), &list) << "the click did not give the list the focus";
    PressKey(Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RunNumbers(*sample.Run), before);

    // The model picked now is the one deleted, and nothing else.
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 1));
    ASSERT_EQ(Highlighted(list).size(), 1);
    const long picked = Highlighted(list).front().toLong();
    PressKey(Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('\n')).toStdString();
    std::set<long> kept = before;
    kept.erase(picked);
    EXPECT_EQ(RunNumbers(*sample.Run), kept) << "picked " << picked;
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after the delete";
    EXPECT_EQ(SavedNumbers(), kept);
}

TEST_F(ctlHistorySelection, CopyAndKeepSelectedTakeOnlyTheRowsPickedAfterTheLastFill)
{
    if (!Open(5))
        MRVN_SAMPLES_NOT_BUILT();
    QTreeWidget& list = *panel.List();

    // Picked, then sorted by training fitness: Copy Selected and Keep
    // Selected Models have nothing to take.
    ClickRow(list, 0);
    ASSERT_EQ(Highlighted(list).size(), 1);
    ClickHeader(list, kTrainingFitnessColumn);
    EXPECT_TRUE(Highlighted(list).isEmpty());
    // The states the right click gives the menu's entries, read without
    // clicking one.
    panel.OpenListMenu(QPoint());
    for (const char* entry : {"Copy Selected", "Keep Selected Models", "Delete Selected Models"}) {
        const auto actions = panel.HistoryMenu()->actions();
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](const QAction* a) { return a->text() == QLatin1String(entry); });
        ASSERT_NE(found, actions.end()) << entry;
        EXPECT_FALSE((*found)->isEnabled()) << entry << " is on with no row highlighted";
    }

    // A row picked after the sort: the copy holds its model alone.
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 2));
    const QString copied = list.topLevelItem(2)->text(0);
    QApplication::clipboard()->clear();
    const auto one = PickFromMenu(QStringLiteral("Copy Selected"));
    ASSERT_TRUE(one.Found && one.Enabled);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 0, 0), copied);

    // Renumbered: the list is filled again and no row stays highlighted.
    const auto rename = PickFromMenu(QStringLiteral("Rename All Models"));
    ASSERT_TRUE(rename.Found && rename.Enabled);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after Rename All Models";

    // Two rows picked: Keep Selected Models keeps those two.
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 1));
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 3, Qt::ControlModifier));
    const std::set<long> picked{list.topLevelItem(1)->text(0).toLong(), list.topLevelItem(3)->text(0).toLong()};
    ASSERT_EQ(Highlighted(list).size(), 2);
    const auto keep = PickFromMenu(QStringLiteral("Keep Selected Models"));
    ASSERT_TRUE(keep.Found && keep.Enabled);
    EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RunNumbers(*sample.Run), picked);
    EXPECT_TRUE(Highlighted(list).isEmpty()) << "after the keep";
    EXPECT_EQ(SavedNumbers(), picked);
}

// The four commands that shrink the list act at once: none of them stops
// for a question, and the saved run holds what each leaves.
TEST_F(ctlHistorySelection, TheKeepAndDeleteCommandsAskNothing)
{
    if (!Open(6))
        MRVN_SAMPLES_NOT_BUILT();
    QTreeWidget& list = *panel.List();
    const auto pick = [&](const char* entry) {
        const auto picked = PickFromMenu(QLatin1String(entry));
        EXPECT_TRUE(picked.Found && picked.Enabled) << entry;
        EXPECT_TRUE(questions.isEmpty()) << entry << ": " << questions.join(QLatin1Char('\n')).toStdString();
        questions.clear();
    };

    // Delete Selected Models on two rows picked with the mouse.
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 0));
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 1, Qt::ControlModifier));
    std::set<long> left = RunNumbers(*sample.Run);
    left.erase(list.topLevelItem(0)->text(0).toLong());
    left.erase(list.topLevelItem(1)->text(0).toLong());
    pick("Delete Selected Models");
    EXPECT_EQ(RunNumbers(*sample.Run), left);

    // Delete Active Model: the checked row's model goes.
    list.topLevelItem(2)->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    const long active = sample.Run->Models()->CurrentModel()->Index();
    pick("Delete Active Model");
    left.erase(active);
    EXPECT_EQ(RunNumbers(*sample.Run), left);

    // Keep Selected Models on two of the three left.
    ASSERT_EQ(list.topLevelItemCount(), 3);
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 1));
    ASSERT_NO_FATAL_FAILURE(ClickRow(list, 2, Qt::ControlModifier));
    const std::set<long> pair{list.topLevelItem(1)->text(0).toLong(), list.topLevelItem(2)->text(0).toLong()};
    pick("Keep Selected Models");
    EXPECT_EQ(RunNumbers(*sample.Run), pair);

    // Keep Active Model: the current model alone stays.
    const long current = sample.Run->Models()->CurrentModel()->Index();
    pick("Keep Active Model");
    EXPECT_EQ(RunNumbers(*sample.Run), std::set<long>{current});
    EXPECT_EQ(SavedNumbers(), std::set<long>{current});
}

// Checking a row's box makes its model current and highlights that row
// alone, although the list shows the new check mark anew.
TEST_F(ctlHistorySelection, TheCheckedRowIsTheHighlightedOne)
{
    if (!Open(4))
        MRVN_SAMPLES_NOT_BUILT();
    QTreeWidget& list = *panel.List();
    ClickRow(list, 0);
    list.topLevelItem(2)->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    EXPECT_EQ(sample.Run->Models()->CurrentModel()->Index(), 3);
    EXPECT_EQ(Highlighted(list), QStringList{QStringLiteral("3")});
}

// The area under the ROC curve of a pair by pair count: the positives'
// share of the pairs a positive ranks above a negative, a tie half.
double PairwiseArea(const IDataSet& set, int column)
{
    const int target = set.TerminalCount();
    const double positive = set.GetMax(target, 0, 0);
    double won = 0, pairs = 0;
    for (int i = 0; i < set.Rows(); ++i)
        for (int j = 0; j < set.Rows(); ++j)
            if (set.GetItem(target, i) == positive && set.GetItem(target, j) != positive) {
                const double a = set.GetItem(column, i), b = set.GetItem(column, j);
                won += a > b ? 1.0 : a == b ? 0.5 : 0.0;
                pairs += 1;
            }
    return won / pairs;
}

// "Area Under the ROC Curve" as the favourite statistic of a classification
// run: Refresh All and Test All give every model its area on the training
// and the validation data. Model k of the fixture adds input k up in every
// gene (values from 1 to 10), so it ranks the records as input k does:
// the areas are worked out from the data, pair by pair.
TEST(ctlHistoryFavourite, TheAreaUnderTheRocCurveOfEveryModelOnBothDataSets)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("BreastCancer.gep", 3))
        MRVN_SAMPLES_NOT_BUILT();
    ctlHistory panel;
    panel.Presenter().Validate = [](IRun*) { return true; };
    QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
    ASSERT_TRUE(panel.Init(arguments));
    panel.RunDialog = [&](QDialog& dialog) {
        auto& form = static_cast<frmWorkingStatistic&>(dialog);
        form.SetSelectedStatistic(workstat::kAucRoc);
        form.OKClicked();
    };
    panel.SetFavoriteStatistic();
    ASSERT_EQ(panel.List()->headerItem()->text(6), QStringLiteral("Training AUC ROC"));
    const auto training = sample.Run->GetDataset(IRun::kTraining);
    const auto validation = sample.Run->GetDataset(IRun::kValidation);
    ASSERT_TRUE(training && validation);
    // The figures a column shows against the areas of the data set.
    const auto expectAreas = [&](int c, const IDataSet& set) {
        ASSERT_EQ(panel.List()->topLevelItemCount(), 3);
        for (int k = 0; k < 3; ++k) {
            const QString shown = panel.List()->topLevelItem(k)->text(c);
            bool number = false;
            const double value = QLocale().toDouble(shown, &number);
            ASSERT_TRUE(number) << "model " << k + 1 << " shows " << shown.toStdString();
            EXPECT_NEAR(value, PairwiseArea(set, k), 1e-12) << "model " << k + 1 << ", column " << c;
        }
    };
    // Test All: the validation areas.
    panel.Button(testaction::kTestAll)->click();
    expectAreas(7, *validation);
    // Refresh All: both.
    panel.Button(testaction::kRefreshAll)->click();
    expectAreas(6, *training);
    expectAreas(7, *validation);
}

// A time-series run in testing mode: a model never tested on the testing
// points shows no testing fitness and no testing working statistic, and the
// testing summary shows none; a model that holds testing figures shows them,
// a 0 among them when a test gave it.
TEST(ctlHistorySeries, AModelNeverTestedOnTheTestingPointsShowsNoTestingFigures)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("Sunspots.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kTsIsTesting), 1, sample.Run.get());
    const struct {
        double Fitness, MaxFitness, RSquare;
        bool TestedNow; // tested in this session
        bool Shown;     // its testing figures are shown
    } rows[] = {
        {0, 0, 0, false, false},        // never tested
        {0, 1000, 0, false, true},      // tested earlier: a 0 it scored
        {0, 0, 0, true, true},          // tested now, whatever its maximum
        {250, 1000, 0.25, false, true}, // tested earlier
        {0, 0, 0, false, false},        // never tested
    };
    const auto models = sample.Run->Models()->Items();
    ASSERT_EQ(models.size(), std::size(rows));
    for (std::size_t i = 0; i < models.size(); ++i) {
        models[i]->SetTestingFitness(rows[i].Fitness);
        models[i]->SetTestingMaxFitness(rows[i].MaxFitness);
        models[i]->SetTestingRSquare(rows[i].RSquare);
        dynamic_cast<IModelStats&>(*models[i]).SetStatsCalculated(2, rows[i].TestedNow);
    }
    ctlHistory panel;
    QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
    ASSERT_TRUE(panel.Init(arguments));
    panel.Presenter().ChangeWorkingStatistic(workstat::kRSquare);
    ASSERT_EQ(panel.List()->headerItem()->text(7), QStringLiteral("Testing R-square"));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QTreeWidgetItem* row = panel.List()->topLevelItem(int(i));
        const QString dash = QStringLiteral("--");
        EXPECT_EQ(row->text(5), rows[i].Shown ? results::GeneralText(rows[i].Fitness) : dash) << "row " << i;
        EXPECT_EQ(row->text(7), rows[i].Shown ? results::GeneralText(rows[i].RSquare) : dash) << "row " << i;
    }
    // The best testing fitness is that of a tested model; the average counts
    // the three tested ones.
    EXPECT_EQ(panel.SummaryLabel(QStringLiteral("lblFitness(2)"))->text(),
              QStringLiteral(" Model %1: ").arg(models[3]->Index()) + results::GeneralText(250.0));
    EXPECT_EQ(panel.SummaryLabel(QStringLiteral("lblAvgFitness(2)"))->text(),
              QStringLiteral(" ") + results::GeneralText(250.0 / 3));

    // No model tested: the testing summary shows nothing.
    for (const auto& model : models) {
        model->SetTestingFitness(0);
        model->SetTestingMaxFitness(0);
        dynamic_cast<IModelStats&>(*model).SetStatsCalculated(2, false);
    }
    panel.Refresh();
    for (const char* name : {"lblFitness(2)", "lblRsquare(2)", "lblAvgFitness(2)", "lblAvgWorkStats(2)"})
        EXPECT_EQ(panel.SummaryLabel(QLatin1String(name))->text(), QStringLiteral(" --")) << name;
}

// When its run window becomes the active one, the History panel brings the
// shell's states up to date for its run: the commands, the status bar and
// the commands of the run's kind.
TEST(ctlHistoryActivation, TheActiveRunWindowSetsTheStatesOfItsRunsKind)
{
    PromptRecorder prompts;
    ScopedLibraryServices services;
    SampleRun sample;
    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    ctlHistory panel;
    QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
    ASSERT_TRUE(panel.Init(arguments));
    services.Hub.Events.clear();
    services.States.Applied.clear();
    QString value;
    panel.ProcessCommand(PanelSender(&panel), hubevent::kChildActivated, value);
    EXPECT_TRUE(services.States.Applied.contains(QStringLiteral("FileOpen")));
    const QStringList actions = services.Hub.Values(foundation::StateHelper::EventProcessAction);
    EXPECT_TRUE(actions.contains(QStringLiteral("Run.Type.%1").arg(categories::kClassification)))
        << actions.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("AllCategoriesRun"))) << actions.join(QLatin1Char(',')).toStdString();
}

// "Set Favorite Statistic" and "Add Simple Models" have a fixed border, and
// the list of "Add Simple Models" gives its columns their shares of its
// width: the variable 95 % alone, 15 % beside the definitions, which take
// 90 % of the rest.
TEST(HistoryDialogs, FixedBordersAndTheColumnsOfAddSimpleModels)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    frmWorkingStatistic statistic;
    statistic.Init(*sample.Run);
    statistic.show();
    QApplication::processEvents();
    EXPECT_EQ(statistic.minimumSize(), statistic.maximumSize());
    statistic.hide();

    frmAddSimpleModels simple(sample.Run);
    ASSERT_TRUE(simple.Init());
    simple.show();
    QApplication::processEvents();
    EXPECT_EQ(simple.minimumSize(), simple.maximumSize());
    QTreeWidget* list = simple.List();
    const int width = list->width();
    EXPECT_EQ(list->header()->sectionSize(0), std::lround(0.95 * width));
    if (simple.SourceButton(1)->isEnabled()) {
        simple.ChooseSource(1);
        const int variable = static_cast<int>(std::lround(0.15 * width));
        EXPECT_EQ(list->header()->sectionSize(0), variable);
        EXPECT_EQ(list->header()->sectionSize(1), std::lround(0.9 * (width - variable)));
        simple.ChooseSource(0);
    }
    // The result of an add is written in dark red-brown, RGB(128, 64, 64).
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    simple.AddSelected();
    QApplication::processEvents();
    EXPECT_EQ(simple.ResultLabel()->text(), QStringLiteral("Added 1 model to History."));
    const QImage picture = simple.ResultLabel()->grab().toImage();
    bool resultColour = false;
    for (int y = 0; y < picture.height() && !resultColour; ++y)
        for (int x = 0; x < picture.width() && !resultColour; ++x)
            resultColour = picture.pixelColor(x, y) == QColor(128, 64, 64);
    EXPECT_TRUE(resultColour);
    simple.hide();
}

} // namespace

// The wait form shown while the run is saved before a pass fills its bar
// with the share the save tells; once the pass has taken the form over, a
// share told late moves its bar no more.
TEST(ctlHistoryWait, TheSaveBeforeAPassFillsTheBarWithItsShare)
{
    ctlHistory panel;
    panel.BeginSaveWait();
    foundation::frmWait* form = panel.WaitForm();
    ASSERT_NE(form, nullptr);
    const auto at = [&](double share) {
        return form->MinValue() + static_cast<long>(std::lround((form->MaxValue() - form->MinValue()) * share));
    };
    EXPECT_EQ(form->Value(), at(0.0));
    for (double share : {0.25, 0.5, 1.0}) {
        panel.UpdateSaveWait(share);
        EXPECT_EQ(form->Value(), at(share)) << share;
    }
    panel.BeginWait(QStringLiteral("Test All"), 10, QString());
    panel.UpdateWait(3);
    panel.UpdateSaveWait(0.9);
    EXPECT_EQ(form->Value(), 3);
    panel.EndWait();
}

// The band of buttons and summary figures shows its last row whole when
// the panel was filled before it was first shown, as the document does with
// a panel made before its run had models.
TEST(ctlHistoryBand, ThePanelFilledBeforeItShowsKeepsItsLastSummaryRowWhole)
{
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open("Sunspots.gep", 3))
        MRVN_SAMPLES_NOT_BUILT();
    QWidget window;
    window.resize(1010, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new ctlHistory(&window);
    panel->hide();
    layout->addWidget(panel);
    window.show();
    QApplication::processEvents();
    QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run))};
    ASSERT_TRUE(panel->Init(arguments));
    panel->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* area = panel->findChild<QScrollArea*>(QStringLiteral("scrTop"));
    ASSERT_NE(area, nullptr);
    for (const char* name : {"lblAvgWorkStats(1)", "lblCapAvgWorkStats", "lblAvgWorkStats(2)"}) {
        QLabel* label = panel->SummaryLabel(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << name << " at " << shown.y() << "+" << shown.height() << " in " << area->viewport()->height();
    }
}
