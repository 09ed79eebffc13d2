// The status bar names the run's fitness function: a fitness function chosen
// on the Settings panel is named there at once, with no other view shown in
// between.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelpersLib.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "library/foundation/RunHelper.h"
#include "shell/BaseChild.h"
#include "support/KeyClicks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace journeys {
namespace {

// Changes a run through the Settings panel, the Run menu or the Data menu of the running shell,
// then compares the status bar, the panel's controls and the stored run parameters with the
// change. The tests open sample runs and bring the Settings view to the front first, because the
// controls are looked up in the visible panel by object name, which for most of them is the run
// file key. A list choice takes two steps, the index and then the signal of a user's choice.
// Expected names come from the same helpers for both old and new values, so no display name is
// spelled out for them.
class SettingsStatusJourney : public JourneyFixture {};

TEST_F(SettingsStatusJourney, ChoosingAFitnessFunctionNamesItInTheStatusBar)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
    // Checked before any choice, so that a later mismatch points to the update and not to the text
    // the run opened with.
    const QString before = foundation::RunHelpersLib::GetFitnessFunctionName(run->FitnessFunction(), false);
    EXPECT_TRUE(Shell().StatusText(0).endsWith(QStringLiteral("Fitness Function: ") + before))
        << Shell().StatusText(0).toStdString();

    auto* list = VisiblePanel(window)->findChild<QComboBox*>(QLatin1String(runfile::keys::kErrorType));
    ASSERT_NE(list, nullptr);
    // Custom, then the run's own function again: each is named as it is chosen.
    const long original = run->FitnessFunction();
    // The loop picks 13 first. On a run that already had it, that pass would change nothing and
    // prove nothing.
    ASSERT_NE(original, 13);
    for (const long fitness : {13L, original}) {
        // The item data holds the fitness code, which need not equal the position in the list.
        // findData gives -1 for a code the list lacks.
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(fitness)));
        ASSERT_GE(index, 0) << fitness;
        list->setCurrentIndex(index);
        // In Qt, setCurrentIndex does not emit activated, which is kept for a choice by the user,
        // so the signal is sent by hand.
        emit list->activated(index);
        // The run must hold the new function before the status bar is judged. This tells a choice
        // that was not stored from a bar that was not refreshed.
        ASSERT_EQ(run->FitnessFunction(), fitness);
        const QString name = foundation::RunHelpersLib::GetFitnessFunctionName(fitness, false);
        EXPECT_TRUE(Shell().StatusText(0).endsWith(QStringLiteral("Fitness Function: ") + name))
            << fitness << ": " << Shell().StatusText(0).toStdString();
    }
}

// The rounding threshold and the reference model are named there too: a new
// choice of either is named at once.
TEST_F(SettingsStatusJourney, ChoosingAThresholdOrAReferenceModelNamesItInTheStatusBar)
{
    // An ASSERT that fails in here leaves only the lambda. The loop that called it still goes on
    // to its own check of the status bar.
    const auto choose = [](QWidget* panel, const char* key, long code) {
        auto* list = panel->findChild<QComboBox*>(QLatin1String(key));
        ASSERT_NE(list, nullptr) << key;
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(code)));
        ASSERT_GE(index, 0) << key << " " << code;
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    {
        shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
        // Two different types, so whichever one the sample starts with, at least one pass is a
        // real change.
        for (const long type : {11L, 0L}) {
            choose(VisiblePanel(window), runfile::keys::kThresholdType, type);
            const QString name = foundation::RunHelpersLib::GetRoundingThresholdName(type);
            EXPECT_TRUE(Shell().StatusText(0).endsWith(QStringLiteral(", ") + name + QStringLiteral(" Threshold")))
                << type << ": " << Shell().StatusText(0).toStdString();
        }
    }
    {
        shell::BaseChild* window = OpenSample(QStringLiteral("CarMileage.gep"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
        // Chosen before the reference models, since the checks below expect the status text to end
        // in " with " and the model's name.
        choose(VisiblePanel(window), runfile::keys::kErrorType, runfile::fitness::kRSE);
        for (const long model :
             {runfile::fitness::reference::kTargetMedian, runfile::fitness::reference::kTargetAverage}) {
            choose(VisiblePanel(window), runfile::keys::kRelativeSimpleModel, model);
            const QString name = foundation::RunHelpersLib::GetReferenceModelName(model, -1);
            EXPECT_TRUE(Shell().StatusText(0).endsWith(QStringLiteral(" with ") + name))
                << model << ": " << Shell().StatusText(0).toStdString();
        }
    }
}

// The Run menu's model management, strategy and constants switch set the
// Settings panel as its own controls do, and the menu shows the choice.
TEST_F(SettingsStatusJourney, TheRunMenusSettingsCommandsSetTheSettingsPanel)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);
    auto* strategies = panel->findChild<QComboBox*>(QLatin1String(runfile::keys::kStrategies));
    auto* constants = panel->findChild<QCheckBox*>(QLatin1String(runfile::keys::kNCuse));
    // The button's name ends in the menu command's number, which ties this radio button to the
    // command clicked below.
    auto* keepBest = panel->findChild<QRadioButton*>(QStringLiteral("optHistoryType%1").arg(cmd::kKeepBestModelOnly));
    ASSERT_NE(strategies, nullptr);
    ASSERT_NE(constants, nullptr);
    ASSERT_NE(keepBest, nullptr);

    // The list's item data are compared with command ids. The run must start on another strategy,
    // or the click would show nothing.
    ASSERT_NE(strategies->currentData().toLongLong(), cmd::kModelFineTuning);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kModelFineTuning));
    EXPECT_EQ(strategies->currentData().toLongLong(), cmd::kModelFineTuning) << "the strategy stayed";
    EXPECT_EQ(strategies->currentText().toStdString(), "Model Fine-Tuning");

    // The command is a switch, so the check compares with the state before the click and works
    // from either start.
    const bool used = constants->isChecked();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kUseRandomNumericalConstants));
    EXPECT_NE(constants->isChecked(), used) << "the constants switch stayed";

    ASSERT_FALSE(keepBest->isChecked());
    ASSERT_TRUE(Shell().ClickMenu(cmd::kKeepBestModelOnly));
    EXPECT_TRUE(keepBest->isChecked()) << "the model management stayed";
}

// Data > Partition while the Settings panel is in front: the panel shows
// the new record counts at once, and the next setting the user types does
// not write the counts of before back into the run.
TEST_F(SettingsStatusJourney, APartitionReachesTheSettingsPanelInFront)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    // Reads the run anew at each call, so the same lambda serves before and after the partition.
    const auto stored = [&run](const char* key) {
        return foundation::RunHelper::GetParam(QLatin1String(key), run.get(), -1).toLongLong();
    };
    const long long total = stored(runfile::keys::kTrainSamples) + stored(runfile::keys::kTestSamples);
    // Leaves 100 records for validation: with 500 and 200 stored, the total is 700 and training
    // becomes 600.
    const long long training = total - 100;
    // A split equal to the present one would leave nothing for the panel to update.
    ASSERT_NE(training, stored(runfile::keys::kTrainSamples));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);
    auto* trainingBox = panel->findChild<QLineEdit*>(QLatin1String(runfile::keys::kTrainSamples));
    auto* validationBox = panel->findChild<QLineEdit*>(QLatin1String(runfile::keys::kTestSamples));
    auto* chromosomes = panel->findChild<QLineEdit*>(QLatin1String(runfile::keys::kChromosomes));
    ASSERT_NE(trainingBox, nullptr);
    ASSERT_NE(validationBox, nullptr);
    ASSERT_NE(chromosomes, nullptr);

    // Handed over before the menu click that brings up the dialog. The count is captured by value,
    // so the handler holds its own copy.
    Answer([training](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optPartitionType1")->click();
        auto* box = Child<QLineEdit>(dialog, "txtDataSet1");
        // The typed digits replace the selected text; without the selection they would be added to
        // it.
        box->selectAll();
        testsupport::KeyClicks(box, QString::number(training));
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kPartitionDataSets));
    ASSERT_EQ(stored(runfile::keys::kTrainSamples), training);
    // The box pointers were fetched before the partition, so the checks below rely on this still
    // being the same panel.
    ASSERT_EQ(VisiblePanel(window), panel) << "the Settings panel left the front";
    EXPECT_EQ(trainingBox->text(), QString::number(training));
    EXPECT_EQ(validationBox->text(), QStringLiteral("100"));

    chromosomes->selectAll();
    testsupport::KeyClicks(chromosomes, QStringLiteral("33"));
    // No Enter is typed and the focus is not moved, so the signal that ends an edit is sent by
    // hand.
    emit chromosomes->editingFinished();
    // Shows that the edit reached the run. Without that, the two counts below would hold
    // trivially.
    EXPECT_EQ(stored(runfile::keys::kChromosomes), 33);
    EXPECT_EQ(stored(runfile::keys::kTrainSamples), training) << "the count of before was written back";
    EXPECT_EQ(stored(runfile::keys::kTestSamples), 100) << "the count of before was written back";
}

// Two runs, each with its Settings panel in front: the window made active
// puts its own run in the status bar and its own kind in the menus.
TEST_F(SettingsStatusJourney, ActivatingARunsWindowWithItsSettingsInFrontNamesThatRun)
{
    const auto activate = [](shell::BaseChild* window) {
        // The cast yields null unless the window sits directly in an MDI subwindow, whose area
        // does the activating.
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->mdiArea()->setActiveSubWindow(sub);
        // Lets events queued by the activation run before the caller reads the status bar.
        QApplication::processEvents();
    };
    // Each copy gets a file name of its own, which the status text is then matched against.
    shell::BaseChild* series = OpenSample(QStringLiteral("Sunspots.gep"), QStringLiteral("Front Sunspots.gep"));
    ASSERT_NE(series, nullptr);
    ASSERT_TRUE(ShowView(series, QStringLiteral("Settings")));
    shell::BaseChild* classes =
        OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("Front BreastCancer.gep"));
    ASSERT_NE(classes, nullptr);
    ASSERT_TRUE(ShowView(classes, QStringLiteral("Settings")));
    // The run opened last is in front without a call to activate. The steps below go to the other
    // run and back, so both directions are covered.
    EXPECT_TRUE(Shell().StatusText(0).startsWith(QStringLiteral("CL Run: Front BreastCancer")))
        << Shell().StatusText(0).toStdString();

    activate(series);
    EXPECT_TRUE(Shell().StatusText(0).startsWith(QStringLiteral("TSP Run: Front Sunspots")))
        << Shell().StatusText(0).toStdString();
    activate(classes);
    EXPECT_TRUE(Shell().StatusText(0).startsWith(QStringLiteral("CL Run: Front BreastCancer")))
        << Shell().StatusText(0).toStdString();
}

} // namespace
} // namespace journeys
