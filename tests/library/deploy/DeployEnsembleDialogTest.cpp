// The ensemble dialog on the sample runs with a few models added (real
// widgets, offscreen): the list, the selection rules through the strip's
// widgets, the validation, the options per category, and the run document's
// request from the dialog to the saved workbook.
#include "library/deploy/EnsembleSamples.h"

#include "interfaces/IModelHistory.h"
#include "library/deploy/DeploymentEnsemblesHelper.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/ModelSelectionRules.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/foundation/HelpAddress.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/ScopedUserLocale.h"
#include "library/deploy/RequestHooks.h"
#include "support/LayoutChecks.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/StatsCalculations.h"
#include "platform/excel/Workbook.h"
#include "platform/shellbase/SettingsStore.h"
#include "tests/library/deploy/DialogParagraphs.h"
#include "tests/support/MissingSamples.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QKeyEvent>
#include <QApplication>
#include <QTreeWidget>

using namespace modeltest;
using namespace deploy;
namespace rules = deploy::ModelSelectionRules;

namespace {

// Points the settings store at a temporary folder for the object's lifetime, so a test neither
// reads nor changes what is stored elsewhere. The old root is read by the member initialiser,
// before the constructor body replaces it. The destructor body runs before dir is destroyed, so
// the store has left the folder by the time it is deleted. Objects can be nested: an inner one
// puts back the root of the outer one.
struct Settings {
    QTemporaryDir dir;
    QString previous = shellbase::SettingsStore::Root();
    Settings() { shellbase::SettingsStore::SetRoot(dir.path()); }
    ~Settings() { shellbase::SettingsStore::SetRoot(previous); }
};

// Keys typed into a widget, as the keyboard sends them.
void Key(QWidget* w, int key, const QString& text = {})
{
    // sendEvent delivers synchronously and doesn't take ownership, so the events can live on the
    // stack and the widget has handled both when Key returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Sends one press and release per character. The key code is worked out for digits and the letters
// A to Z only: '3' gives Qt::Key_0 + 3, and 'x' is raised to 'X' and gives Qt::Key_A + 23, which
// is Qt::Key_X. Signs or points would get a wrong code, so don't type them with this helper.
void Type(QWidget* w, const QString& text)
{
    // The character itself travels as the event's text, in its original case; the key code alone
    // would not tell a line edit what to insert.
    for (QChar ch : text)
        Key(w, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A + (ch.toUpper().unicode() - 'A'), QString(ch));
}

// Chooses a rule as a user does. Qt emits activated only for a choice made by the user, not for
// setCurrentIndex, so the signal is emitted by hand after the index has changed.
void ChooseRule(frmDeployEmsembleToExcel& dialog, int rule)
{
    dialog.Selections()->setCurrentIndex(rule);
    emit dialog.Selections()->activated(rule);
}

// Opens a sample run and adds `count` models to it; false when the sample
// runs are not built (or the models could not be made): the test skips.
bool OpenEnsemble(ModelSample& sample, const char* file, int count)
{
    // AddEnsemble runs only when the sample opened. This form is for tests that loop over several
    // samples and need a separate ModelSample for each; a shortfall in the models gives the same
    // false as a sample that is not there.
    return sample.Open(file) && AddEnsemble(sample, count).size() == static_cast<std::size_t>(count);
}

// Counts from the rows' own selected state, not from the dialog's label, so a test can compare the
// two independently.
int SelectedRows(frmDeployEmsembleToExcel& dialog)
{
    int n = 0;
    for (int i = 0; i < dialog.ModelList()->topLevelItemCount(); ++i)
        n += dialog.ModelList()->topLevelItem(i)->isSelected() ? 1 : 0;
    return n;
}

// The dialog's tests: per-user settings of their own and a sample run with
// models added.
class DeployEnsembleDialog : public ::testing::Test {
protected:
    // Opens the sample run and adds `count` models; false when the sample
    // runs are not built (the test skips). Models that cannot be made fail
    // the test.
    bool Open(const char* file, int count)
    {
        if (!sample.Open(file))
            return false;
        // Kept in the fixture so that a test can set figures on the added models and find them
        // again by their Index().
        models = AddEnsemble(sample, count);
        EXPECT_EQ(models.size(), static_cast<std::size_t>(count)) << file;
        return models.size() == static_cast<std::size_t>(count);
    }

    // Declared first, so the temporary settings are in place before the sample is constructed and
    // stay there until the sample and the models are destroyed.
    Settings settings;
    ModelSample sample;
    std::vector<std::shared_ptr<IModel>> models;
};

} // namespace

// The fitness columns show each number as the user reads it: the general
// form with up to fifteen significant digits and the locale's separator.
TEST_F(DeployEnsembleDialog, FitnessIsShownInTheUsersLocaleWithFifteenDigits)
{
    if (!Open("Diabetes.gep", 3))
        MRVN_SAMPLES_NOT_BUILT();
    // One value per form of the number: 16.2648926488334 has exactly fifteen significant digits,
    // 3.01875e-05 is small enough for an exponent, and 250 must appear without a separator or
    // trailing zeros.
    models[0]->SetTrainingFitness(16.2648926488334);
    models[1]->SetTrainingFitness(3.01875e-05);
    models[2]->SetTrainingFitness(250);
    const struct {
        QLocale locale;
        QStringList shown;
    } cases[] = {
        {ScopedUserLocale::CommaDecimal(), {"16,2648926488334", "3,01875E-05", "250"}},
        {ScopedUserLocale::PointDecimal(), {"16.2648926488334", "3.01875E-05", "250"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Has to come before the dialog is constructed and filled, as the row texts are produced
        // during that time. Each case therefore gets a new dialog under its own locale.
        ScopedUserLocale locale(c.locale);
        frmDeployEmsembleToExcel dialog;
        ASSERT_TRUE(dialog.Init(*sample.Run));
        dialog.show();
        // The whole column is gathered before it is searched, because the list also holds the
        // run's other models and the row order is not part of this test.
        QStringList column;
        for (int i = 0; i < dialog.ModelList()->topLevelItemCount(); ++i)
            column << dialog.ModelList()->topLevelItem(i)->text(4);
        for (const QString& text : c.shown)
            EXPECT_TRUE(column.contains(text)) << text.toStdString() << " not in " << column.join(" | ").toStdString();
    }
}

TEST_F(DeployEnsembleDialog, RulesThroughTheStripSelectTheirRows)
{
    if (!Open("Diabetes.gep", 7))
        MRVN_SAMPLES_NOT_BUILT();
    // Counts the models the sample came with as well as the seven added ones, so the expectations
    // below are worked out from it and not from 7.
    const long total = sample.Run->Models()->Count();
    frmDeployEmsembleToExcel dialog;
    ASSERT_TRUE(dialog.Init(*sample.Run));
    EXPECT_EQ(dialog.windowTitle(), "Deploy Ensemble to Excel");
    EXPECT_EQ(dialog.ModelList()->topLevelItemCount(), total);
    EXPECT_EQ(dialog.TotalModelsLabel()->text(), QString::number(total));
    EXPECT_EQ(dialog.ModelList()->headerItem()->text(5), "Validation Fitness");
    // The stored rule (Default) is applied at opening: every model up to 10.
    EXPECT_EQ(SelectedRows(dialog), std::min<long>(total, rules::kDefaultModels));
    EXPECT_EQ(dialog.SelectedCountLabel()->text(), QString::number(std::min<long>(total, rules::kDefaultModels)));

    const long n = total;
    // The expected counts follow from n. nearbyint rounds halves to the even number in the default
    // rounding mode: 9 models give 4.5 and so 4 for the top half, 11 give 5.5 and so 6. For the
    // bottom quartile the box and the selection are computed differently: the box rounds while the
    // selection uses integer division, so 11 models show 3 in the box and select 2 rows.
    const struct {
        int rule;
        QString typed; // typed into the box first ("" leaves it)
        QString box;   // what the box shows after the rule is chosen
        long selected;
    } cases[] = {
        {rules::kAll, "", QString::number(n), n},
        {rules::kTopN, "3", "3", 3},
        {rules::kBottomN, "2", "2", 2},
        {rules::kRandomN, "4", "4", 4},
        {rules::kRandomN, "999", QString::number(n), n}, // repaired to the model count
        {rules::kTopHalf, "", QString::number(std::lround(std::nearbyint(n / 2.0))),
         std::lround(std::nearbyint(n / 2.0))},
        {rules::kTopDecile, "", QString::number(std::lround(std::nearbyint(n / 10.0))),
         std::lround(std::nearbyint(n / 10.0))},
        {rules::kBottomQuartile, "", QString::number(std::lround(std::nearbyint(n / 4.0))), n / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The rule comes first because it decides whether the box is enabled; digits typed into a
        // disabled box would be lost.
        ChooseRule(dialog, c.rule);
        EXPECT_EQ(dialog.ModelsBox()->isEnabled(), rules::TakesNumber(c.rule));
        if (!c.typed.isEmpty()) {
            dialog.ModelsBox()->clear();
            Type(dialog.ModelsBox(), c.typed);
        }
        // Checked before Select is clicked, so the repair of 999 to the model count has to happen
        // while typing and not when the rule is applied.
        EXPECT_EQ(dialog.ModelsBox()->text(), c.box);
        dialog.SelectButton()->click();
        EXPECT_EQ(SelectedRows(dialog), c.selected);
        EXPECT_EQ(dialog.SelectedCountLabel()->text(), QString::number(c.selected));
    }
    // Letters never reach the box; Enter applies the rule.
    ChooseRule(dialog, rules::kTopN);
    dialog.ModelsBox()->clear();
    Type(dialog.ModelsBox(), "x2y");
    EXPECT_EQ(dialog.ModelsBox()->text(), "2");
    // No click on Select follows: the Return key alone has to bring the selection to two rows.
    Key(dialog.ModelsBox(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(SelectedRows(dialog), 2);

    // MRVN_PANEL_PICTURES=<folder>: a picture of the dialog for the
    // documentation.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        ChooseRule(dialog, rules::kTopHalf);
        dialog.SelectButton()->click();
        // The dialog has not been shown until here. Showing it and processing the pending events
        // lets the layout settle before grab() draws it.
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/deploy-ensemble-dialog.png"));
        dialog.hide();
    }
}

// The arrows beside the number box (and the arrow keys in it) step n by one
// within 1 to the number of models; they follow the box's enabled state,
// which follows the rule; a step is stored as a typed number is.
TEST_F(DeployEnsembleDialog, UpDownArrowsStepTheNumberWithinItsLimits)
{
    if (!Open("Diabetes.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    frmDeployEmsembleToExcel dialog;
    ASSERT_TRUE(dialog.Init(*sample.Run));
    const long total = sample.Run->Models()->Count();
    // The steps below pass through 3 and later count back from the total, so a list of one or two
    // models would make their expected values meaningless.
    ASSERT_GE(total, 5);
    const QString most = QString::number(total);
    // Reads the settings afresh at each call, so it sees what the dialog has written by then. The
    // default "(none)" can't be mistaken for a number when nothing is stored.
    auto stored = [&] {
        return foundation::RegistryLib::GetSettingValue(dialog.Presenter().SettingsSection(),
                                                        QString::fromLatin1(DeployEnsemblePresenter::kKeyModels),
                                                        QStringLiteral("(none)"));
    };

    // The arrows are enabled exactly with the box, for every rule.
    for (int rule = 0; rule < rules::kRuleCount; ++rule) {
        // Goes through ChooseRule so that the dialog reacts as to a user's choice; the arrows are
        // then compared both with the rule and with the box.
        ChooseRule(dialog, rule);
        EXPECT_EQ(dialog.UpArrow()->isEnabled(), rules::TakesNumber(rule)) << rule;
        EXPECT_EQ(dialog.DownArrow()->isEnabled(), rules::TakesNumber(rule)) << rule;
        EXPECT_EQ(dialog.UpArrow()->isEnabled(), dialog.ModelsBox()->isEnabled()) << rule;
    }

    ChooseRule(dialog, rules::kTopN);
    dialog.ModelsBox()->clear();
    // The starting point of the steps: the first one goes up from this 2.
    Type(dialog.ModelsBox(), "2");
    enum Press {
        Up,
        Down,
        KeyUp,
        KeyDown
    };
    // The steps are cumulative, each starting where the one before stopped, so neither their order
    // nor a count can change alone. With 6 models the box goes 2, 3, 1, 1, 3, then 9 clicks up
    // stop at 6, one key down gives 5, and four keys up stop at 6 again.
    const struct {
        Press press;
        int times;
        QString box;
    } steps[] = {
        {Up, 1, "3"},
        {Down, 2, "1"},
        {Down, 1, "1"},             // never below 1
        {KeyUp, 2, "3"},            // the arrow keys in the box step too
        {Up, int(total) + 3, most}, // never above the number of models
        {KeyDown, 1, QString::number(total - 1)},
        {KeyUp, 4, most},
    };
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i) {
            switch (s.press) {
            case Up: dialog.UpArrow()->click(); break;
            case Down: dialog.DownArrow()->click(); break;
            case KeyUp: Key(dialog.ModelsBox(), Qt::Key_Up); break;
            case KeyDown: Key(dialog.ModelsBox(), Qt::Key_Down); break;
            }
        }
        EXPECT_EQ(dialog.ModelsBox()->text(), s.box) << s.press << " x" << s.times;
        // The stored number has to equal the box after steps that ran into a limit too, so a value
        // outside 1 to total must not reach the settings.
        EXPECT_EQ(stored(), s.box) << s.press << " x" << s.times;
    }
    // The stepped n is what Select applies.
    dialog.DownArrow()->click();
    dialog.DownArrow()->click();
    // The last step left the box at the total, so two clicks down give total - 2; with 6 models, 4
    // rows are selected.
    dialog.SelectButton()->click();
    EXPECT_EQ(SelectedRows(dialog), total - 2);
    EXPECT_EQ(dialog.SelectedCountLabel()->text(), QString::number(total - 2));

    // A fixed rule shows its own count; the disabled arrows change nothing,
    // and the stored n survives.
    ChooseRule(dialog, rules::kTopHalf);
    // The box now shows the rule's own count, which is not the user's n. It is remembered to show
    // that neither the arrow nor the key alters it.
    const QString half = dialog.ModelsBox()->text();
    dialog.UpArrow()->click();
    Key(dialog.ModelsBox(), Qt::Key_Down);
    EXPECT_EQ(dialog.ModelsBox()->text(), half);
    // The setting still holds the n stepped to before the rule changed, so showing a fixed rule's
    // count must not be stored as if it had been typed.
    EXPECT_EQ(stored(), QString::number(total - 2));
}

// The help button sends the dialog's context and opens the ensemble page of
// the help shipped with the program.
TEST_F(DeployEnsembleDialog, HelpButtonOpensTheEnsemblePageWithTheContext)
{
    if (!Open("BreastCancer.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    // The opener is replaced by one that records the address and reports success, so the click
    // launches no browser and the address can be compared.
    QStringList opened;
    foundation::HelpAddress::SetOpener([&](const QUrl& url) {
        opened << url.toString(QUrl::FullyEncoded);
        return true;
    });
    const QString help = QString(MRVN_BIN_DIR) + "/help/";
    // The two kinds of base are treated differently: with the local help the click opens the
    // page's own file and the address carries no context, while a web base is followed directly by
    // the context string.
    const struct {
        QString base;
        QString expected; // "" : the web address followed by the context
    } cases[] = {
        {help + "index.html?", QUrl::fromLocalFile(help + "DeployEnsemble.html").toString(QUrl::FullyEncoded)},
        {"https://help.example.org/morvane?", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        // Hides the fixture's settings for one pass. Without it the second dialog would start from
        // the choices the first one stored, such as the unticked boxes.
        Settings settings; // each dialog opens with the default choices
        foundation::HelpAddress::SetBaseSource([&c] { return c.base; });
        frmDeployEmsembleToExcel dialog;
        ASSERT_TRUE(dialog.Init(*sample.Run));
        // These choices are what the context string below reports. Use Labels needs no line of its
        // own, since unticking Embed Models unticks it too.
        dialog.EmbedBox()->setChecked(false);
        dialog.OpenBox()->setChecked(false);
        dialog.OutputList()->setCurrentIndex(outputtype::kProbability);
        // The stored rule has already selected rows at opening, so they are cleared first;
        // otherwise the count would not be the three chosen here.
        dialog.ModelList()->clearSelection();
        for (int r = 0; r < 3; ++r)
            dialog.ModelList()->topLevelItem(r)->setSelected(true);
        opened.clear();
        dialog.Help()->Button()->click();
        // Must be kept in step with the choices above: three selected rows give sc=3, and tm is
        // the number of models in the run, filled in because it depends on the sample.
        const QString context = QStringLiteral("location=deployensmexcel&ot=1&em=0&ul=0&op=0&tm=%1&sc=3&tsm=&pr=")
                                    .arg(sample.Run->Models()->Count());
        EXPECT_EQ(dialog.Help()->Context().toStdString(), context.toStdString());
        // Stops the test here if the click opened nothing, since front() on an empty list is
        // undefined. The list was cleared before the click, so the 1 counts this case alone.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front().toStdString(), (c.expected.isEmpty() ? c.base + context : c.expected).toStdString());
    }
    // The base source and the opener are shared beyond this test and hold references to its local
    // variables, so they are put back before those go out of scope.
    foundation::HelpAddress::SetBaseSource({});
    foundation::HelpAddress::ResetOpener();
}

TEST_F(DeployEnsembleDialog, RandomNWithAPastedNonPositiveNumberEnds)
{
    if (!Open("BreastCancer.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    // Works on the presenter directly: the dialog's box takes typed digits, while SetBoxText can
    // be handed a whole text with a sign, a point or nothing in it.
    DeployEnsemblePresenter p;
    ASSERT_TRUE(p.Init(*sample.Run));
    p.ChooseRule(rules::kRandomN);
    for (const QString& pasted : {QStringLiteral("-3"), QStringLiteral("0"), QStringLiteral("2.5"), QString()}) {
        // Each of the four texts is repaired to 1 as soon as it is set, before the rule is
        // applied, so the random choice never works with a count below one or a fraction.
        p.SetBoxText(pasted);
        EXPECT_EQ(p.BoxText(), "1") << pasted.toStdString();
        p.ApplyRule();
        EXPECT_EQ(p.SelectedCount(), 1) << pasted.toStdString();
    }
}

TEST_F(DeployEnsembleDialog, OpeningNeverWritesTheModelsStatistics)
{
    if (!Open("BreastCancer.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    // Working statistic: accuracy. Stored working figures differ from the
    // accuracies on purpose; the dialog shows the accuracies and writes none.
    const QString key = QLatin1String(keys::kWorkingStatistic);
    if (foundation::RunHelper::HasParam(key, sample.Run.get()))
        foundation::RunHelper::SetParam(key, qlonglong(runner::statid::kAccuracy), sample.Run.get());
    else
        foundation::RunHelper::AddParamLong(key, runner::statid::kAccuracy, sample.Run.get());
    // The accuracies become 50, 60, 70, 80 and 90 percent for the five models. The figures -7, -8
    // and 11 are markers: if opening the dialog recomputed and stored any of them, the comparison
    // after Init would show it.
    for (std::size_t i = 0; i < models.size(); ++i) {
        models[i]->SetTrainingAccuracy(50.0 + 10.0 * double(i)); // in percent
        models[i]->SetTrainingWorkStats(-7.0);
        models[i]->SetTestingWorkStats(-8.0);
        models[i]->SetTestingFitness(11.0);
    }
    frmDeployEmsembleToExcel dialog;
    ASSERT_TRUE(dialog.Init(*sample.Run));
    EXPECT_EQ(dialog.ModelList()->headerItem()->text(6), "Training Accuracy");
    // Exact comparison is right here: the markers are whole numbers a double holds exactly, and
    // they should come back untouched.
    for (std::size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i]->TrainingWorkStats(), -7.0);
        EXPECT_EQ(models[i]->TestingWorkStats(), -8.0);
        EXPECT_EQ(models[i]->TestingFitness(), 11.0);
    }
    // The accuracies are what the column shows.
    bool seen = false;
    // The row is found by the model number in column 0, because the list need not follow the order
    // of the vector. models[4] was given 50 + 10 * 4 = 90 percent, so its text has to contain 90.
    for (int r = 0; r < dialog.ModelList()->topLevelItemCount(); ++r)
        if (dialog.ModelList()->topLevelItem(r)->text(0) == QString::number(models[4]->Index())) {
            seen = true;
            EXPECT_NE(dialog.ModelList()->topLevelItem(r)->text(6), QString("--"));
            EXPECT_TRUE(dialog.ModelList()->topLevelItem(r)->text(6).contains(QLatin1String("90")))
                << dialog.ModelList()->topLevelItem(r)->text(6).toStdString();
        }
    // Without this check the test would pass silently if no row carried the model's number.
    EXPECT_TRUE(seen);
}

TEST_F(DeployEnsembleDialog, SortingKeepsTheSelectionAndModelsComeInNumberOrder)
{
    if (!Open("Diabetes.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    frmDeployEmsembleToExcel dialog;
    dialog.Init(*sample.Run);
    QTreeWidget* list = dialog.ModelList();
    // Removes the selection made by the stored rule, so that just the two rows chosen next are
    // followed through the sorting.
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    // The model numbers are noted before the first sort, because afterwards the same positions
    // hold other models.
    const QString a = list->topLevelItem(1)->text(0), b = list->topLevelItem(3)->text(0);
    EXPECT_EQ(dialog.SelectedCountLabel()->text(), "2");
    for (int click = 0; click < 2; ++click) {
        // The header's signal is emitted directly, which stands for a click on the caption of
        // column 0.
        emit list->header()->sectionClicked(0);
        QStringList shown, selected;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            shown << list->topLevelItem(i)->text(0);
            if (list->topLevelItem(i)->isSelected())
                selected << list->topLevelItem(i)->text(0);
        }
        // First click descending, then ascending.
        EXPECT_EQ(shown.first().toLong() > shown.last().toLong(), click == 0) << shown.join(',').toStdString();
        // Both lists are sorted as text before they are compared. That puts "10" before "9", which
        // does no harm because both sides are ordered the same way and only membership matters.
        selected.sort();
        QStringList expected{a, b};
        expected.sort();
        EXPECT_EQ(selected, expected);
    }
    emit list->header()->sectionClicked(0); // descending again
    // The list is descending at this point, the reverse of what is expected, so models returned in
    // the order of the rows would fail the comparison of the two indexes.
    const auto models = dialog.GetSelectedModels();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_LT(models[0]->Index(), models[1]->Index());
}

TEST_F(DeployEnsembleDialog, TooFewModelsKeepTheDialogOpen)
{
    if (!Open("Multiplexer6.gep", 5))
        MRVN_SAMPLES_NOT_BUILT();
    frmDeployEmsembleToExcel dialog;
    dialog.Init(*sample.Run);
    // Shown because the test tells by isVisible() whether Deploy closed the dialog; one that was
    // never shown would be invisible in both cases.
    dialog.show();
    dialog.ModelList()->clearSelection();
    dialog.ModelList()->topLevelItem(0)->setSelected(true);
    dialog.DeployButton()->click();
    EXPECT_EQ(dialog.MessageLabel()->text(), DeployEnsemblePresenter::kTooFew);
    EXPECT_FALSE(dialog.OKPressed());
    EXPECT_TRUE(dialog.isVisible());
    // The second row makes the selection valid, and the message has to go at that moment, before
    // Deploy is clicked again.
    dialog.ModelList()->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(dialog.MessageLabel()->text().isEmpty());
    dialog.DeployButton()->click();
    EXPECT_TRUE(dialog.OKPressed());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DeployEnsembleDialog, OptionsPerCategoryAndRemembered)
{
    const struct {
        const char* file;
        bool outputVisible;
        int output;
        bool embedVisible;
        bool tsPanel;
    } cases[] = {
        {"Diabetes.gep", false, 0, true, false},
        {"BreastCancer.gep", true, 2, true, false},
        {"BreastCancerLogistic.gep", true, 1, true, false},
        {"Multiplexer6.gep", false, 0, true, false},
        {"Sunspots.gep", false, 0, false, true},
    };
    // The passes share the fixture's settings. Diabetes leaves Embed Models unticked, yet
    // BreastCancer must open with it ticked, and BreastCancer stores output 0 while
    // BreastCancerLogistic must open with 1. So the remembered choices have to stay apart between
    // these runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Hides the fixture's sample so that each pass works on a run of its own.
        ModelSample sample;
        if (!OpenEnsemble(sample, c.file, 5))
            MRVN_SAMPLES_NOT_BUILT();
        frmDeployEmsembleToExcel dialog;
        dialog.Init(*sample.Run);
        // The dialog is not shown in this test, so isVisible() would be false for each widget.
        // isVisibleTo tells whether the widget would appear if the dialog were shown.
        EXPECT_EQ(dialog.OutputList()->isVisibleTo(&dialog), c.outputVisible);
        EXPECT_EQ(dialog.OutputType(), c.output);
        EXPECT_EQ(dialog.EmbedBox()->isVisibleTo(&dialog), c.embedVisible);
        EXPECT_EQ(dialog.TimeSeriesPanel()->isVisibleTo(&dialog), c.tsPanel);
        EXPECT_TRUE(dialog.EmbedModels());
        // A time series offers no embedding choice or output list, so its panel is checked instead
        // and the rest of the pass is skipped.
        if (c.tsPanel) {
            EXPECT_EQ(dialog.ModelList()->headerItem()->text(5), "Testing Fitness");
            EXPECT_EQ(dialog.DataSetsToDeployResults(), 0);
            EXPECT_FALSE(dialog.DataSetOption(2)->isEnabled());
            continue;
        }
        // Unchecking Embed Models unchecks and disables Use Labels.
        dialog.EmbedBox()->setChecked(false);
        EXPECT_FALSE(dialog.LabelsBox()->isEnabled());
        EXPECT_FALSE(dialog.UseLabels());
        if (c.outputVisible)
            dialog.OutputList()->setCurrentIndex(0);
        dialog.DataSetOption(0)->setChecked(true);
        // The first dialog is still alive and has been neither accepted nor closed, so the second
        // finds the changed choices only if they are stored as they are made.
        frmDeployEmsembleToExcel again;
        again.Init(*sample.Run);
        EXPECT_FALSE(again.EmbedModels());
        EXPECT_EQ(again.DataSetsToDeployResults(), 0);
        // Holds for the runs without an output list as well: their output type was 0 from the
        // start, and for the others it was set to 0 above.
        EXPECT_EQ(again.OutputType(), 0);
    }
}

// Embedding ticked and unticked while the dialog is shown, for each kind of
// run: the dialog shows every text whole, the column captions included,
// keeps room for the model list, and tells what embedded models need (a
// time series always embeds them).
TEST_F(DeployEnsembleDialog, ShowsEveryTextWholeWithAndWithoutEmbedding)
{
    for (const char* file : {"BreastCancer.gep", "Diabetes.gep", "Sunspots.gep"}) {
        ModelSample sample;
        if (!OpenEnsemble(sample, file, 12))
            MRVN_SAMPLES_NOT_BUILT();
        frmDeployEmsembleToExcel dialog;
        dialog.Init(*sample.Run);
        const bool series = sample.Run->ProblemCategory() == categories::kTimeSeries;
        // Starting unticked makes the first pass of the loop, which ticks the box, a real change
        // of the shown dialog and not a repeat of its opening state.
        dialog.EmbedBox()->setChecked(false);
        dialog.show();
        QApplication::processEvents();
        // Ends on true again, so the layout is also checked after embedding has been taken away
        // and brought back. For a time series the false pass is skipped and both remaining passes
        // are embedded.
        for (const bool embed : {true, false, true}) {
            if (series && !embed)
                continue;
            SCOPED_TRACE(std::string(file) + (embed ? ", embedded" : ", not embedded"));
            dialog.EmbedBox()->setChecked(embed);
            // The texts and sizes are measured next, so the layout work queued by the change must
            // be done first.
            QApplication::processEvents();
            layoutchecks::SavePicture(dialog, QStringLiteral("deploy-ensemble-%1-%2")
                                                .arg(QFileInfo(QString::fromLatin1(file)).baseName())
                                                .arg(embed ? QStringLiteral("embedded") : QStringLiteral("values")));
            const QStringList faults = layoutchecks::DialogFaults(dialog);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            QHeaderView* header = dialog.ModelList()->header();
            // A section narrower than its size hint would cut its caption, so the hint is the
            // lower limit for each column.
            for (int c = 0; c < header->count(); ++c)
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                    << dialog.ModelList()->headerItem()->text(c).toStdString();
            const int rowHeight = dialog.ModelList()->visualItemRect(dialog.ModelList()->topLevelItem(0)).height();
            // Room is measured in rows and not in pixels, so the check doesn't depend on the font:
            // with rows 20 px high the viewport must be at least 160 px.
            EXPECT_GE(dialog.ModelList()->viewport()->height(), 8 * rowHeight) << "rows of the model list";
            EXPECT_TRUE(deploytest::Paragraphs(dialog).isEmpty()) << deploytest::Paragraphs(dialog).join(' ').toStdString();
        }
    }
}

TEST(DeployEnsembleRequest, FromTheMenuRequestToTheSavedWorkbook)
{
    // These tests don't use the fixture, so they set up the temporary settings themselves.
    Settings settings;
    PromptRecorder prompts;
    deploytest::RequestHooks hooks;
    ModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    // One model: the request says so and shows no dialog.
    ASSERT_TRUE(sample.SetCategoryProgram());
    bool shown = false;
    SetEnsembleDialogHook([&](frmDeployEmsembleToExcel&) { shown = true; });
    // Runs only for a sample saved with fewer than two models. It has to precede AddEnsemble,
    // after which the refusal could no longer be reached.
    if (sample.Run->Models()->Count() < 2) {
        DeploySelectedEnsembleToExcel(sample.Run, nullptr);
        EXPECT_FALSE(shown);
        ASSERT_EQ(prompts.Shown.size(), 1);
        EXPECT_EQ(prompts.Shown.front(), QStringLiteral("You must have at least 2 models before you can deploy an ensemble to Excel."));
        // Emptied so that the check after the deployment sees only messages from that deployment.
        prompts.Shown.clear();
    }
    AddEnsemble(sample, 5);
    // Remembered to check at the end that deploying several models leaves the run's current model
    // as it was.
    const auto current = sample.Run->Models()->CurrentModel();
    QTemporaryDir dir;
    QString opened;
    // Answers the file question with a name without an extension. The expected file is vote.xlsx,
    // so the extension is added afterwards, and it is the one for a workbook without embedded
    // models.
    TargetWorkbook::SetAskHook([&](const QString&, const QString&) { return dir.filePath(QStringLiteral("vote")); });
    TargetWorkbook::SetOpenHook([&](const QString& path) { opened = path; });
    // Replaces the earlier hook and plays the user. The number is typed after the rule is chosen,
    // and Deploy comes last because it takes the choices as they stand and closes the dialog.
    SetEnsembleDialogHook([&](frmDeployEmsembleToExcel& dialog) {
        ChooseRule(dialog, rules::kTopN);
        dialog.ModelsBox()->clear();
        Type(dialog.ModelsBox(), "4");
        dialog.SelectButton()->click();
        dialog.EmbedBox()->setChecked(false);
        dialog.OutputList()->setCurrentIndex(outputtype::kMostLikelyClass);
        dialog.OpenBox()->setChecked(true);
        dialog.DeployButton()->click();
    });
    DeploySelectedEnsembleToExcel(sample.Run, nullptr);
    const QString path = dir.filePath(QStringLiteral("vote.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(path));
    // The open hook received the saved path because Open was ticked in the dialog; the hook
    // records it instead of starting a program.
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join('\n').toStdString();
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), current);

    // The same models in memory: four model columns and the vote layout.
    frmDeployEmsembleToExcel dialog;
    // No rule is chosen here: the new dialog applies the stored one at opening, which is the top 4
    // left by the request above, and so arrives at the same models.
    dialog.Init(*sample.Run);
    const auto models = dialog.GetSelectedModels();
    ASSERT_EQ(models.size(), 4u);
    // Filled by hand to repeat the choices made in the dialog hook; change the two together.
    DeployOptions options;
    options.embed = false;
    options.outputType = outputtype::kMostLikelyClass;
    options.dataSets = dialog.DataSetsToDeployResults();
    EnsembleData data;
    QString error;
    ASSERT_TRUE(DeploymentEnsemblesHelper::CollectEnsembleData(*sample.Run, models, options, data, error))
        << error.toStdString();
    excel::Workbook book;
    ASSERT_TRUE(BuildEnsembleWorkbook(data, book, {}));
    // The place depends on the number of models: the fourth model's caption is in column 5 and the
    // first probability follows in column 6, so another count would move both.
    EXPECT_EQ(book.Sheet(1)->GetValue(1, 6).text, "Probability[1]");
    EXPECT_EQ(book.Sheet(1)->GetValue(1, 5).text, "Model " + std::to_string(models[3]->Index()));
}

TEST(DeployEnsembleRequest, TimeSeriesEnsembleSavedAndRefusalsSaveNothing)
{
    PromptRecorder prompts;
    ModelSample sample;
    if (!sample.Open("Sunspots.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto models = AddEnsemble(sample, 3);
    ASSERT_EQ(models.size(), 3u);
    QTemporaryDir dir;
    QString reason;
    // The default options are used throughout, since this test calls the helper directly and no
    // dialog supplies any.
    DeployOptions options;
    const QString path = dir.filePath(QStringLiteral("x.xlsm"));
    // One model is no ensemble.
    EXPECT_EQ(DeploymentEnsemblesHelper::DeployEnsembleToFile(*sample.Run, path, {models[0]}, options, {}, reason),
              DeployStatus::Refused);
    EXPECT_EQ(reason, DeployEnsemblePresenter::kTooFew);
    // The build asks goOn whether to continue and is told to stop. Only the absence of Saved is
    // checked, not which other status is returned.
    BuildProgress stopped;
    stopped.goOn = [] { return false; };
    EXPECT_NE(DeploymentEnsemblesHelper::DeployEnsembleToFile(*sample.Run, path, models, options, stopped, reason),
              DeployStatus::Saved);
    // Stands before the successful save on purpose: it covers both the single model and the
    // stopped build, and the same path is written just below.
    EXPECT_FALSE(QFileInfo::exists(path));
    // The whole ensemble: the Predictions sheet with one block per model.
    EXPECT_EQ(DeploymentEnsemblesHelper::DeployEnsembleToFile(*sample.Run, path, models, options, {}, reason),
              DeployStatus::Saved)
        << reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The saved file is not read back. The workbook is built again in memory from the same models
    // and options, where its sheets and cells can be examined.
    EnsembleData data;
    ASSERT_TRUE(DeploymentEnsemblesHelper::CollectEnsembleData(*sample.Run, models, options, data, reason));
    excel::Workbook book;
    ASSERT_TRUE(BuildTimeSeriesEnsembleWorkbook(data, book, {}));
    EXPECT_EQ(book.Sheet(1)->Name(), "Predictions");
    EXPECT_EQ(book.Sheet(2)->Name(), "Summary");
    ASSERT_EQ(book.Modules().size(), 3u);
    // Each model's block is c + 1 columns wide and the caption checked below stands in the last
    // column of the third block. With c = 4 the blocks end at columns 5, 10 and 15, so the caption
    // is in column 15.
    const int c = data.base.Columns();
    EXPECT_EQ(book.Sheet(1)->GetValue(1, 3 * (c + 1)).text, "Model " + std::to_string(models[2]->Index()));
}

// From the run document's request on every sample with five models added:
// every selection rule through the dialog's strip, and every layout of the
// category deployed to a workbook. Rules that select fewer than 2 models are
// refused in the dialog; the file choice is answered (and the workbook
// written) once per layout, and cancelled for the other rules.
TEST(DeployEnsembleRequest, EverySampleEveryRuleAndLayout)
{
    Settings settings;
    PromptRecorder prompts;
    deploytest::RequestHooks hooks;
    QTemporaryDir dir;
    for (const SampleCase& c : kSamples) {
        SCOPED_TRACE(c.File);
        ModelSample sample;
        if (!OpenEnsemble(sample, c.File, 5))
            MRVN_SAMPLES_NOT_BUILT();
        const bool classLike =
            c.Category == categories::kClassification || c.Category == categories::kLogisticRegression;
        // The layouts to be written for this sample: three for the two class-like categories, one
        // for the others. Their number also decides how often the file question is answered.
        const std::vector<int> outputs =
            classLike ? std::vector<int>{outputtype::kRaw, outputtype::kProbability, outputtype::kMostLikelyClass}
                      : std::vector<int>{outputtype::kRaw};
        // Counts the workbooks saved for this sample and so picks the next layout. A refused rule
        // does not advance it, so the same layout is tried again with the next rule. The modulo
        // keeps the index valid once all layouts are written.
        std::size_t written = 0;
        for (int rule = 0; rule < rules::kRuleCount; ++rule) {
            SCOPED_TRACE(rule);
            int selected = 0;
            bool accepted = false;
            const int output = outputs[written % outputs.size()];
            // Set anew for each rule because it refers to that pass's variables. It runs inside
            // DeploySelectedEnsembleToExcel, so selected and accepted are filled in when that call
            // returns.
            SetEnsembleDialogHook([&](frmDeployEmsembleToExcel& dialog) {
                ChooseRule(dialog, rule);
                if (dialog.ModelsBox()->isEnabled()) {
                    dialog.ModelsBox()->clear();
                    Type(dialog.ModelsBox(), QStringLiteral("3"));
                }
                dialog.SelectButton()->click();
                selected = SelectedRows(dialog);
                if (dialog.OutputList()->isVisibleTo(&dialog))
                    dialog.OutputList()->setCurrentIndex(output);
                // Odd rule numbers embed the models and even ones don't, which spreads both forms
                // over the rules without another loop.
                dialog.EmbedBox()->setChecked(rule % 2 == 1);
                dialog.OpenBox()->setChecked(false);
                dialog.DeployButton()->click();
                accepted = dialog.OKPressed();
                if (!accepted) {
                    EXPECT_EQ(dialog.MessageLabel()->text(), DeployEnsemblePresenter::kTooFew);
                }
            });
            // Stays empty when the question is not asked or is answered with a cancel; the code
            // after the request relies on that to skip the file checks.
            QString file;
            TargetWorkbook::SetAskHook([&](const QString&, const QString&) {
                // Names a file only while layouts remain to be written. The rule number in the
                // name keeps one sample's workbooks apart, and the extension is left for the
                // program to add.
                if (written < outputs.size())
                    file = dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(c.Name)).arg(rule));
                return file;
            });
            DeploySelectedEnsembleToExcel(sample.Run, nullptr);
            // Checked for every rule, including those whose file choice is cancelled: the dialog
            // accepts exactly when at least two rows are selected.
            EXPECT_EQ(accepted, selected >= 2) << selected;
            if (!accepted || file.isEmpty())
                continue;
            // Works out the expected extension: rule 3 embeds and gives .xlsm, rule 2 gives .xlsx.
            // A time series is .xlsm for even rules too, because it embeds its models whatever the
            // box says.
            const bool embedded = rule % 2 == 1 || c.Category == categories::kTimeSeries;
            QFile saved(file + (embedded ? QStringLiteral(".xlsm") : QStringLiteral(".xlsx")));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
            EXPECT_EQ(saved.read(2), QByteArray("PK")); // a zip package
            // Not opened: no message about the result.
            EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join('\n').toStdString();
            prompts.Shown.clear();
            ++written;
        }
        // Fails if too few rules selected two or more models to get through all layouts, so a
        // layout can't be left out unnoticed.
        EXPECT_EQ(written, outputs.size());
        EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join('\n').toStdString();
    }
}

// Opened from a small main window (700 or 800 px wide, 560 high), the dialog
// is no wider than that window and shows every text whole; shrunk to 650 px
// its options and its strip fold onto more lines and still show every text
// whole, nothing drawn over another.
TEST_F(DeployEnsembleDialog, OpensWithinASmallWindowAndFoldsWhenShrunk)
{
    for (const char* file : {"BreastCancer.gep", "Diabetes.gep", "Sunspots.gep"}) {
        ModelSample sample;
        if (!OpenEnsemble(sample, file, 6))
            MRVN_SAMPLES_NOT_BUILT();
        for (const int ownerWidth : {700, 800}) {
            SCOPED_TRACE(testing::Message() << file << " in a window " << ownerWidth << " px wide");
            // Declared before the dialog, its child, so the dialog is destroyed first. The owner
            // is shown at its size beforehand because the dialog's opening width is measured
            // against it, and each width gets a fresh pair.
            QWidget owner;
            owner.resize(ownerWidth, 560);
            owner.show();
            frmDeployEmsembleToExcel dialog(&owner);
            dialog.Init(*sample.Run);
            dialog.show();
            QApplication::processEvents();
            EXPECT_LE(dialog.width(), ownerWidth) << "the dialog is wider than its window";
            QStringList faults = layoutchecks::DialogFaults(dialog);
            EXPECT_TRUE(faults.isEmpty()) << "at its opening size " << dialog.width() << " x " << dialog.height()
                                          << ":\n"
                                          << faults.join(QLatin1Char('\n')).toStdString();
            // Only the width is reduced. Qt doesn't make a widget smaller than its minimum size,
            // so a layout that can't fold far enough shows up as a width above 650 in the next
            // check.
            dialog.resize(650, dialog.height());
            QApplication::processEvents();
            EXPECT_LE(dialog.width(), 650) << "the dialog cannot be made that narrow";
            faults = layoutchecks::DialogFaults(dialog);
            EXPECT_TRUE(faults.isEmpty()) << "shrunk to " << dialog.width() << " x " << dialog.height() << ":\n"
                                          << faults.join(QLatin1Char('\n')).toStdString();
            // The name leaves out the owner's width, so both passes for a sample use the same one.
            layoutchecks::SavePicture(dialog, QStringLiteral("deploy-ensemble-%1-650")
                                                .arg(QFileInfo(QString::fromLatin1(file)).baseName()));
        }
    }
}
