/*
 * Checks the settings presenter and panel against copies of sample runs, from a typed value
 * through to the run file and the engine. A value enters through SettingsPresenter or a widget of
 * ctlSettings, lands in the run's parameters, and is read back with Param, which goes round both.
 * A test that needs a run first asks SampleRun whether the sample exists, then opens it and hands
 * the run to the presenter or to the panel's Init. Widgets are looked up by object name, which for
 * a setting's control is the setting's key. Tests of saving drop the run before opening it again,
 * so that the values come from the file.
 */
#include "library/foundation/FakeServices.h"
#include "library/foundation/ScopedUserLocale.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunPersist.h"
#include "library/document/Base.h"
#include "library/document/PanelCalls.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "library/settings/ctlSettings.h"
#include "platform/shellbase/ScopeGuard.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RunFileProblem.h"
#include "tests/support/FixedSeed.h"
#include "tests/support/MissingSamples.h"
#include "SettingsViewFake.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

using namespace settings;
namespace k = runfile::keys;
namespace ks = runfile::keys;
namespace fs = std::filesystem;

namespace {

// A copy of a sample run in a folder of its own, opened as the workbench
// opens it.
class SampleRun {
public:
    // Makes the folders and copies the sample, but opens nothing. A missing sample is skipped
    // without an error, so a test has to ask Exists() before it calls Open(). The random number in
    // the folder's name keeps tests that run at the same time out of each other's files.
    explicit SampleRun(const char* name)
    {
        m_sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        m_folder = fs::temp_directory_path() / ("mrvn-settings-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder / "work");
        m_user = m_folder / name;
        if (Exists())
            fs::copy_file(m_sample, m_user);
    }
    // Lets go of the run before the folder is deleted, since an open run may still hold files in
    // it. The error code overload reports a failed removal in ec instead of throwing a filesystem
    // error out of a destructor.
    ~SampleRun()
    {
        Run.reset();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // Looks at the built sample, not at the copy, so the answer is the same before and after
    // Open().
    bool Exists() const { return fs::exists(m_sample); }
    // Opens the copy at UserPath() and gives the run the folder "work" as its place for temporary
    // files. It can be called again to reopen the copy; what was not saved to UserPath() by then
    // is not in the file it reads.
    void Open()
    {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((m_folder / "work").string());
        Run = core::RunFiles::OpenRunFile(UserPath(), options);
    }
    QString UserPath() const { return QString::fromStdString(m_user.string()); }
    std::string Folder() const { return m_folder.string(); }

    // The fixture's hold on the run. Tests that reopen the file reset it first; a panel or
    // presenter that was given the run may keep a reference of its own.
    std::shared_ptr<core::Run> Run;

private:
    // m_user lies inside m_folder, so removing the folder also removes the copy; m_sample is only
    // read.
    fs::path m_sample, m_folder, m_user;
};

// Reads a setting from the run itself and not from the presenter or a widget. Comparing with it
// shows that a value was really stored, not just displayed.
QString Param(const std::shared_ptr<core::Run>& run, const char* key)
{
    return foundation::RunHelper::GetParam(QLatin1String(key), run.get()).toString();
}

// Base of the panel tests. GoogleTest builds a new one for each test, so the locale is set before
// the body starts and given back after it.
class SettingsPanelTest : public testing::Test {
protected:
    // The tests type and compare figures such as "0.125" as text, which needs a point as the
    // decimal sign whatever the machine's own settings are.
    ScopedUserLocale m_locale{ScopedUserLocale::PointDecimal()};
};

} // namespace

// In a run of each category every kind of setting reaches the run file and
// the engine reads it from there.
TEST_F(SettingsPanelTest, EditsSurviveSaveAndReopenAndReachTheEngine)
{
    // Pairs each sample with the id of a fitness function that is selected in it, so the same
    // edits go through runs with different fitness functions.
    const struct {
        const char* Sample;
        long Fitness;
    } cases[] = {{"Diabetes.gep", 6},
                 {"BreastCancer.gep", 23},
                 {"BreastCancerLogistic.gep", 54},
                 {"Sunspots.gep", 9},
                 {"Multiplexer6.gep", 44}};
    for (const auto& c : cases) {
        SampleRun sample(c.Sample);
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        SettingsPresenter presenter;
        presenter.SetRun(sample.Run);
        // Edit and SelectCode return whether the value was taken. A refusal ends the test here,
        // before a later comparison could fail for a less obvious reason.
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kHead), QStringLiteral("6"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kGenes), QStringLiteral("2"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("24"))) << c.Sample;
        ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kErrorType), c.Fitness)) << c.Sample;
        // The first rate and the one at index 22 stand for the whole table of rates. 0.125 and
        // 0.25 are exact in binary, so neither the text nor the number can differ by rounding.
        ASSERT_TRUE(presenter.Edit(QLatin1String(ks::kGeneOperatorRates[0]), QStringLiteral("0.125"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(ks::kGeneOperatorRates[22]), QStringLiteral("0.25"))) << c.Sample;
        // Saves to the user's copy, because that is the file the next Open() reads.
        ASSERT_TRUE(dynamic_cast<IRunPersist*>(sample.Run.get())->Save(sample.UserPath(), 0)) << c.Sample;
        // Closes the first run, so the second Open() has to take the values from the file and not
        // from the object that was edited.
        sample.Run.reset();

        sample.Open();
        EXPECT_EQ(Param(sample.Run, k::kHead), QStringLiteral("6")) << c.Sample;
        EXPECT_EQ(Param(sample.Run, k::kGenes), QStringLiteral("2")) << c.Sample;
        EXPECT_EQ(Param(sample.Run, k::kChromosomes), QStringLiteral("24")) << c.Sample;
        EXPECT_EQ(sample.Run->FitnessFunction(), c.Fitness) << c.Sample;
        SettingsPresenter reopened;
        reopened.SetRun(sample.Run);
        EXPECT_EQ(reopened.Text(QLatin1String(ks::kGeneOperatorRates[0])), QStringLiteral("0.125")) << c.Sample;
        // Changing a rate by hand turns the strategy into the custom one, and that choice has to
        // come back from the file as well.
        EXPECT_EQ(reopened.Code(QLatin1String(ks::kStrategies)), CustomStrategy) << c.Sample;

        // The engine reads the file at Path() with its own loader. These checks therefore cover
        // the keys and formats that the panel and the engine have to agree on, which a reading
        // through the presenter would not show.
        const engine::Problem problem = engine::LoadProblem(sample.Run->Path().toStdString());
        EXPECT_EQ(problem.Settings.Head, 6) << c.Sample;
        EXPECT_EQ(problem.Settings.Genes, 2) << c.Sample;
        EXPECT_EQ(problem.Settings.Population, 24) << c.Sample;
        EXPECT_EQ(problem.Settings.Fitness.Id, c.Fitness) << c.Sample;
        EXPECT_DOUBLE_EQ(problem.Settings.Rates.Gene[0], 0.125) << c.Sample;
    }
}

// Goes one step further than loading: the engine evolves from the saved file, and the structure of
// the resulting model shows whether it used the edited head size and gene count.
TEST_F(SettingsPanelTest, TheEngineEvolvesWithTheSavedStructure)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    SettingsPresenter presenter;
    presenter.SetRun(sample.Run);
    presenter.Edit(QLatin1String(k::kHead), QStringLiteral("5"));
    presenter.Edit(QLatin1String(k::kGenes), QStringLiteral("2"));
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("20"));
    // Saves to the run's own Path(), not to UserPath(), because that is the file handed to the
    // engine below.
    ASSERT_TRUE(dynamic_cast<IRunPersist*>(sample.Run.get())->Save(sample.Run->Path(), 0));

    const std::string working = sample.Run->Path().toStdString();
    // FixSeed gets the path of the file and not the open run, so it comes after the save that
    // writes this file.
    testsupport::FixSeed(working);
    const std::string resultFile = sample.Folder() + "/result.txt";
    engine::EvolveCallbacks callbacks;
    long count = 0;
    // The engine takes its input from the working file and leaves its models in the result file.
    // The call has to return 0, and count, which starts at 0, has to come back as at least 1
    // before the result is read.
    ASSERT_EQ(engine::EvolveMainFF(callbacks, 5, 0, 50, 0, -1, 0, working, working, resultFile, {}, {}, count), 0);
    ASSERT_GE(count, 1);
    // Brings the engine's models into the open run, so that CurrentModel() below has one to
    // return.
    sample.Run->Models()->AddFromFile(*sample.Run, QString::fromStdString(resultFile));
    const auto model = sample.Run->Models()->CurrentModel();
    ASSERT_TRUE(model);
    // 2 genes and a head size of 5 are the values typed above, so they have passed from the
    // presenter through the file and the engine into the model.
    EXPECT_EQ(model->Genes(), 2);
    EXPECT_EQ(model->HeadSize(), 5);
}

// The run answers which parameter groups a fitness function uses from the
// same table that lays out the fitness page.
TEST_F(SettingsPanelTest, TheRunAnswersFromTheTableThatLaysOutTheFitnessPage)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    // One run is asked about the functions of four categories. It gets the id alone, while
    // LayoutFor also gets the category, so an id that two of these categories share must have the
    // same four answers in both. Changing a flag in the layout table for one category can break
    // this.
    for (long category : {FunctionFinding, Classification, LogicSynthesis, LogisticRegression}) {
        for (const auto& [id, name] : FitnessFunctions(category)) {
            const FitnessLayout layout = LayoutFor(id, category);
            EXPECT_EQ(sample.Run->UsesCostGainMatrix(id), layout.CostGainMatrix) << id;
            EXPECT_EQ(sample.Run->UsesBounds(id), layout.Bounds) << id;
            EXPECT_EQ(sample.Run->UsesIncrement(id), layout.Increment) << id;
            EXPECT_EQ(sample.Run->UsesRelativeSimpleModel(id), layout.ReferenceModel) << id;
        }
    }
}

// Works the real widgets as a user would and checks both sides of each change: what the panel
// shows and what the run stores.
TEST_F(SettingsPanelTest, ThePanelShowsAndStoresWhatTheUserTypes)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    // The panel expects its arguments as variants: the run as a shared IRun, then a string. The
    // pointer is converted to IRun first, so that the variant holds the interface type and not
    // core::Run.
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    // The status is the index of the page as text. Here the panel starts on page 0, and after the
    // move to the fitness page further down Status() answers "1".
    QString status = QStringLiteral("0");
    panel.Restore(nullptr, sample.Run, status);
    panel.show();

    auto* head = panel.findChild<QLineEdit*>(QLatin1String(k::kHead));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text(), Param(sample.Run, k::kHead));
    // 300 is above the largest head size the panel takes, so it is brought down to 257 in the box
    // and in the run. setText alone does not send editingFinished, so the test sends it, as
    // leaving the box would.
    head->setText(QStringLiteral("300"));
    emit head->editingFinished();
    EXPECT_EQ(head->text(), QStringLiteral("257"));
    EXPECT_EQ(Param(sample.Run, k::kHead), QStringLiteral("257"));

    // Choosing the cost/gain function shows its matrix.
    auto* fitness = panel.findChild<QComboBox*>(QLatin1String(k::kErrorType));
    ASSERT_TRUE(fitness);
    // A QTabWidget hides the pages that are not current, and isVisibleTo is false for a control on
    // a hidden page. The fitness page therefore has to be current before the checks of visibility
    // below mean anything.
    panel.Tabs()->setCurrentIndex(FitnessPage);
    // The entries carry the function's id as their data, so the test does not depend on the order
    // or the wording of the list. findData returns -1 when no entry matches.
    const int costGain = fitness->findData(QVariant::fromValue(23LL));
    ASSERT_GE(costGain, 0);
    fitness->setCurrentIndex(costGain);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the test sends it itself.
    emit fitness->activated(costGain);
    auto* matrix = panel.findChild<QLineEdit*>(QLatin1String(k::kCostGainTP));
    ASSERT_TRUE(matrix);
    EXPECT_TRUE(matrix->isVisibleTo(&panel));
    EXPECT_EQ(sample.Run->FitnessFunction(), 23);
    // Classification chooses its rounding threshold in its own frame.
    auto* rounding = panel.findChild<QGroupBox*>(QStringLiteral("frRoundingThreshold"));
    ASSERT_TRUE(rounding);
    EXPECT_TRUE(rounding->isVisibleTo(&panel));
    // The length of the list for classification. A function added to or taken from that category
    // changes this number; the function-finding test below counts its own list, with 50 entries.
    EXPECT_EQ(fitness->count(), 53);
    EXPECT_TRUE(panel.Context().startsWith(QStringLiteral("panel=1&pp=")));
    EXPECT_EQ(panel.Status(), QStringLiteral("1"));

    // The strategy command fills the rates.
    QString value;
    // The strategy arrives as a command, the way a menu would send it, and not through a control
    // of the panel. One rate, compared as its exact text, shows that the command reached the
    // boxes.
    panel.ProcessCommand(PanelSender(&panel), SubsetSelection, value);
    auto* insertion = panel.findChild<QLineEdit*>(QLatin1String(k::kFunctionInsertion));
    ASSERT_TRUE(insertion);
    EXPECT_EQ(insertion->text(), QStringLiteral("0.00635"));

    // Pictures of the panel for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    // The variable names the folder for the pictures. When it is not set the string is empty, and
    // an ordinary test run writes no files here.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel.Tabs()->setCurrentIndex(FitnessPage);
        // The scroll area settles its layout before the picture.
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/settings-classification.png"));
    }
}

// The bin count of a logistic-regression run is called bins on the panel,
// as in the run's report and its analysis.
TEST_F(SettingsPanelTest, TheLogisticBinCountIsCalledBins)
{
    SampleRun sample("BreastCancerLogistic.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    QString status = QStringLiteral("1");
    panel.Restore(nullptr, sample.Run, status);
    auto* box = panel.findChild<QLineEdit*>(QLatin1String(ks::kBuckets));
    ASSERT_TRUE(box);
    QStringList captions;
    // Finds the caption through the label's buddy, not its position. Comparing the whole list
    // below also fails when the box has no label or has two.
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->buddy() == box)
            captions << label->text();
    EXPECT_EQ(captions, QStringList{QStringLiteral("Bins:")});
}

namespace {

// What the panel shows beside or on a control: the caption of the label
// whose buddy it is, or its own text (check boxes, buttons, options), or its
// title (frames).
QString CaptionOf(ctlSettings& panel, QWidget* control)
{
    // The buddy is tried first, so a control with both a label and a text of its own is reported
    // by its label. A label passed as the control gives its own text unless another label points
    // to it.
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        return frame->title();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    // A text that matches no expected caption, so a control without one fails the comparison with
    // a readable message.
    return QStringLiteral("(no caption)");
}

} // namespace

// Every caption the settings pages quote, read off the real widgets; a
// control is found by its setting's key, or by the caption of a frame,
// button or label that has no key.
TEST_F(SettingsPanelTest, EveryCaptionIsTheOneThePagesName)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    QString status = QStringLiteral("0");
    panel.Restore(nullptr, sample.Run, status);

    // Goes by key and not by caption because captions repeat: "Rate:", "Bins:" and "Lower Bound:"
    // each belong to two settings. The comparison is exact, so even the space at the end of "IS
    // Transposition: " counts.
    const struct {
        const char* Key;
        const char* Caption;
    } keyed[] = {
        {k::kChromosomes, "Number of Chromosomes:"},
        {k::kHead, "Head Size:"},
        {k::kGenes, "Number of Genes:"},
        {k::kLinkingFunction, "Linking Function:"},
        {k::kACIEnabled, "Enable Complexity Increase"},
        {ks::kACIGenerations, "Generations without Change:"},
        {ks::kACICycles, "Number of Tries:"},
        {k::kACIMaxComplexity, "Max Complexity (Genes):"},
        {k::kTsEmbeddDim, "Embedding Dimension:"},
        {k::kTsDelayTime, "Delay Time:"},
        {k::kTsIsTesting, "Prediction Mode:"},
        {k::kTsTestSamples, "Testing Predictions:"},
        {k::kTrainSamples, "Training Records:"},
        {k::kTestSamples, "Validation/Test Records:"},
        {ks::kMiniBatchMode, "Mini-Batch Mode"},
        {ks::kMiniBatchModePeriod, "Period:"},
        {k::kWithParsimony, "Parsimony Pressure"},
        {ks::kParsimonyPressureRate, "Rate:"},
        {ks::kWithVariablePressureRate, "Variable Pressure"},
        {ks::kVariablePressureRate, "Rate:"},
        {k::kSelectionRange, "Selection Range:"},
        {k::kPrecision, "Precision:"},
        {k::kReward, "Reward:"},
        {k::kPunishment, "Punishment:"},
        {k::kLowerBound, "Lower Bound:"},
        {k::kUpperBound, "Upper Bound:"},
        {k::kCostGainTP, "TP Cost:"},
        {k::kCostGainTN, "TN Cost:"},
        {k::kCostGainFP, "FP Cost:"},
        {k::kCostGainFN, "FN Cost:"},
        {ks::kOuterMargin, "Outer Margin:"},
        {ks::kBetaFMeasure, "Beta:"},
        {ks::kBins, "Bins:"},
        {k::kIncrement, "Increment:"},
        {k::kRelativeSimpleModel, "Simple Model:"},
        {k::kThresholdType, "Rounding Threshold:"},
        {ks::kBuckets, "Bins:"},
        {k::kNCuse, "Use Random Numerical Constants"},
        {k::kNCnumconsts, "Constants per Gene:"},
        {k::kNCtype, "Data Type:"},
        {k::kNClbound, "Lower Bound:"},
        {k::kNCubound, "Upper Bound:"},
        {k::kMutation, "Mutation:"},
        {k::kFunctionInsertion, "Function Insertion:"},
        {k::kIS, "IS Transposition: "},
        {k::kOnePointRec, "One-Point Recombination:"},
        {k::kGeneTransp, "Gene Transposition:"},
        {k::kNCmutation, "RNC Mutation:"},
        {k::kNCConstantFineTuning, "Constant Fine-Tuning:"},
        {k::kNCdcTransp, "Dc IS Transposition:"},
        {k::kNCdcInversion, "Dc Inversion:"},
    };
    for (const auto& c : keyed) {
        QWidget* control = panel.findChild<QWidget*>(QLatin1String(c.Key));
        ASSERT_TRUE(control) << c.Key;
        EXPECT_EQ(CaptionOf(panel, control), QString::fromUtf8(c.Caption)) << c.Key;
    }
    // The predictor variable's box says what it holds in its tip.
    EXPECT_EQ(panel.findChild<QWidget*>(QLatin1String(k::kPredictorVariableIndex))->toolTip(),
              "Predictor Variable Index");

    // Pages, frames, buttons, options and headings without a key of their own.
    QStringList tabs;
    for (int i = 0; i < panel.Tabs()->count(); ++i)
        tabs << panel.Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General Settings", "Fitness Function", "Genetic Operators", "Numerical Constants"}));
    // Gathers the texts of frames, buttons and labels in one list. findChildren also returns
    // hidden widgets and those on other pages, so no page has to be opened first.
    QStringList texts;
    for (auto* frame : panel.findChildren<QGroupBox*>())
        texts << frame->title();
    for (auto* button : panel.findChildren<QAbstractButton*>())
        texts << button->text();
    for (auto* label : panel.findChildren<QLabel*>())
        texts << label->text();
    // contains compares whole strings: "Sampling:" has to be there while "Sampling" without the
    // colon must not be. The double ampersand in "Keep && Append" is how Qt writes a plain one in
    // a button's text, and text() returns it doubled.
    for (const char* caption :
         {"Sampling:", "Model Management:", "Keep Best Model Only", "Keep Current History Only",
          "Keep && Append Best Models Only", "Append Optimization Histories", "Append Compatible Histories",
          "Clear History", "Edit Custom Fitness...", "Default", "Strategy:", "Random Numerical Constants:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(caption))) << caption;
    // The captions that the pages replaced are gone.
    for (const char* old : {"Automatic Complexity Increase", "Max. Complexity:", "Generations Without Change:",
                            "Mini-Batch Period:", "Sampling", "Mode:", "Threshold Type:"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(old))) << old;
}

// The maximum complexity takes no typing: its up-down steps it, never below
// the number of genes, and goes off with the complexity increase.
TEST_F(SettingsPanelTest, MaxComplexityMovesWithItsUpDownOnly)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    QString status = QStringLiteral("0");
    panel.Restore(nullptr, sample.Run, status);
    panel.show();
    auto* box = panel.findChild<QLineEdit*>(QLatin1String(k::kACIMaxComplexity));
    // The arrows are separate buttons named after the setting's key with "Up" or "Down" added.
    // Renaming the key's widget without them breaks this lookup.
    auto* up = panel.findChild<QToolButton*>(QLatin1String(k::kACIMaxComplexity) + QStringLiteral("Up"));
    auto* down = panel.findChild<QToolButton*>(QLatin1String(k::kACIMaxComplexity) + QStringLiteral("Down"));
    auto* enable = panel.findChild<QCheckBox*>(QLatin1String(k::kACIEnabled));
    ASSERT_TRUE(box && up && down && enable);
    // The sample may come with the increase on or off. click() is used and not setChecked because
    // it also sends clicked, as a user's click does.
    if (!enable->isChecked())
        enable->click();
    ASSERT_TRUE(enable->isChecked());
    EXPECT_TRUE(box->isReadOnly());
    const QString genes = Param(sample.Run, k::kGenes);
    const long start = box->text().toLong();
    // The box must start at or above its lower limit, the number of genes, or the count of steps
    // below would not work out.
    ASSERT_GE(start, genes.toLong());

    // Typing changes nothing.
    box->setFocus();
    // Tries a digit and a backspace, so that neither adding nor deleting is possible. The events
    // carry only a text and no key code, and sendEvent delivers them before it returns.
    for (const char* key : {"9", "\b"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(box, &press);
    }
    EXPECT_EQ(box->text(), QString::number(start));

    // One step up has to reach the run at once, without editingFinished and without the box losing
    // the focus.
    up->click();
    EXPECT_EQ(box->text(), QString::number(start + 1));
    EXPECT_EQ(Param(sample.Run, k::kACIMaxComplexity), QString::number(start + 1));
    // Down to the genes and no further.
    for (long i = start + 1; i > genes.toLong() - 3; --i)
        down->click();
    // The loop clicks three times more than it takes to get down to the genes. With 3 genes and a
    // start of 3 the box stands at 4 after the step up; the loop clicks four times, the first
    // reaches 3 and the other three must leave it there.
    EXPECT_EQ(box->text(), genes);
    EXPECT_EQ(Param(sample.Run, k::kACIMaxComplexity), genes);

    // Switching the increase off has to disable the box and both arrows; an arrow left enabled
    // could still change a setting that is not in use.
    enable->click();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
}

// Tab walks each page through the controls a user sees, one stop each: a
// number box with an up-down is one stop, the page's scroll area none, and
// the Model Management options are entered on the checked one. Up and Down
// in a box with an up-down step as its arrows do.
TEST_F(SettingsPanelTest, TabWalksEachPageThroughItsVisibleControlsOnce)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    QString status = QStringLiteral("0");
    panel.Restore(nullptr, sample.Run, status);
    panel.show();
    panel.activateWindow();
    // QApplication::focusWidget() answers for the active window only, so the walk cannot start
    // until the window system has made the panel active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tcSettings"));
    ASSERT_NE(tabs, nullptr);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // Lets the page change and its layout finish, as the sizes and visibility of the controls
        // are checked during the walk.
        QApplication::processEvents();
        QWidget* shown = tabs->currentWidget();
        // The tabs take the focus from the keyboard only, as Tab reaches them.
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), tabs->tabBar()) << "page " << page;
        std::vector<QWidget*> stops;
        // The walk normally ends when Tab comes back to the tab bar. The limit of 200 keeps a walk
        // that never does so from running on.
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (focus == tabs->tabBar())
                break;
            const QString name = QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ')
                                 + focus->objectName();
            // EXPECT_TRUE records the failure but does not stop the loop, so the same condition is
            // tested again below to leave it. Otherwise a closed ring of controls would report the
            // same fault on each further key press.
            EXPECT_TRUE(std::find(stops.begin(), stops.end(), focus) == stops.end())
                << "page " << page << ": Tab came back to " << name.toStdString() << " before the tabs";
            if (std::find(stops.begin(), stops.end(), focus) != stops.end())
                break;
            stops.push_back(focus);
            // A stop may lie outside the tab widget altogether, but one inside it has to be on the
            // page now shown.
            EXPECT_TRUE(shown->isAncestorOf(focus) || !tabs->isAncestorOf(focus))
                << "page " << page << ": " << name.toStdString() << " lies on another page";
            EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focus)) << "page " << page << ": " << name.toStdString();
            // The arrows of an up-down are tool buttons. They must not be stops, or a number box
            // would take three presses of Tab to pass.
            EXPECT_FALSE(qobject_cast<QToolButton*>(focus)) << "page " << page << ": " << name.toStdString();
            // Translates the control's place into the panel's coordinates, so that a control laid
            // out wholly outside the panel is noticed even though Qt calls it visible.
            const QRect onPage(focus->mapTo(&panel, QPoint(0, 0)), focus->size());
            EXPECT_TRUE(focus->isVisible() && !focus->size().isEmpty() && panel.rect().intersects(onPage))
                << "page " << page << ": " << name.toStdString() << " is a stop no one sees";
            // Radio buttons that exclude each other form one group, and Tab should enter it at the
            // checked one. Buttons without autoExclusive are left out of this check.
            if (auto* option = qobject_cast<QRadioButton*>(focus); option && option->autoExclusive())
                EXPECT_TRUE(option->isChecked()) << "page " << page << ": Tab entered the options on "
                                                 << option->text().toStdString();
        }
        // Without this a page on which Tab goes straight back to the tab bar would pass, since the
        // checks in the loop would not run at all.
        EXPECT_FALSE(stops.empty()) << "page " << page;
    }

    // Up and Down in the box of the maximum complexity step it as its
    // arrows do.
    auto* box = panel.findChild<QLineEdit*>(QLatin1String(k::kACIMaxComplexity));
    auto* enable = panel.findChild<QCheckBox*>(QLatin1String(k::kACIEnabled));
    ASSERT_TRUE(box && enable);
    // Looks for the page that holds the box instead of naming it, then shows it, because the mouse
    // click below needs a visible control.
    for (int page = 0; page < tabs->count(); ++page)
        if (tabs->widget(page)->isAncestorOf(box))
            tabs->setCurrentIndex(page);
    if (!enable->isChecked())
        enable->click();
    QApplication::processEvents();
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    // The click gives the box the focus, which the next line confirms; the arrow keys are then
    // sent to whatever has the focus.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    // Up comes first, so that Down has room to step back even when the box starts at its lowest
    // value.
    const long before = box->text().toLong();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(box->text().toLong(), before + 1);
    EXPECT_EQ(Param(sample.Run, k::kACIMaxComplexity).toLong(), before + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(box->text().toLong(), before);
}

// Checks which controls a function-finding run leaves out, and takes a picture of the panel on
// request. Init alone sets the panel up here, without Restore.
TEST_F(SettingsPanelTest, PictureOfAFunctionFindingRun)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    panel.Init(arguments);
    panel.show();
    // The function-finding page has no rounding threshold and no time series.
    auto* threshold = panel.findChild<QLineEdit*>(QLatin1String(k::kThreshold));
    ASSERT_TRUE(threshold);
    EXPECT_FALSE(threshold->isVisibleTo(&panel));
    auto* embedding = panel.findChild<QLineEdit*>(QLatin1String(k::kTsEmbeddDim));
    ASSERT_TRUE(embedding);
    EXPECT_FALSE(embedding->isVisibleTo(&panel));
    // Nor an empty "Rounding Threshold" frame where the threshold would be.
    auto* rounding = panel.findChild<QGroupBox*>(QStringLiteral("frRoundingThreshold"));
    ASSERT_TRUE(rounding);
    EXPECT_FALSE(rounding->isVisibleTo(&panel));
    auto* fitness = panel.findChild<QComboBox*>(QLatin1String(k::kErrorType));
    // Function finding offers 50 functions, against 53 for classification, so the list has to
    // follow the category of the run.
    EXPECT_EQ(fitness->count(), 50);
    // The entry shown must be the function stored in the run, not just the first of the list.
    EXPECT_EQ(fitness->currentData().toLongLong(), sample.Run->FitnessFunction());
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // The scroll area settles its layout before the picture.
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/settings-function-finding.png"));
    }
}

// Needs no run: it asks a bare document for its settings panel and checks that the real one comes
// back, under the object name and feature name expected here.
TEST_F(SettingsPanelTest, TheDocumentCreatesTheSettingsPanel)
{
    document::Base base;
    // qobject_cast gives null for a widget of another class, so a placeholder fails the next line
    // instead of being used as the panel.
    auto* panel = qobject_cast<ctlSettings*>(base.PanelWidget(document::Base::Settings));
    ASSERT_TRUE(panel) << "no placeholder in place of the settings";
    EXPECT_EQ(panel->objectName(), QStringLiteral("ctlGenSetts"));
    EXPECT_EQ(base.Panel(document::Base::Settings)->FeatureName(), QStringLiteral("Settings"));
}

// After a function-set change lowered the genes in the run, the panel shows
// the new count and its next save does not write the old one back.
TEST_F(SettingsPanelTest, AFunctionSetChangeReloadsTheStructure)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    document::Base base;
    auto* panel = qobject_cast<ctlSettings*>(base.PanelWidget(document::Base::Settings));
    ASSERT_TRUE(panel);
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    panel->Init(arguments);
    // Sets up the conflict: the presenter has taken 6 genes, and the next line writes 2 straight
    // into the run without telling it.
    panel->Presenter().Edit(QLatin1String(k::kGenes), QStringLiteral("6"));
    foundation::RunHelper::SetParam(QLatin1String(k::kGenes), 2LL, sample.Run.get());

    QVariantList changed{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run))};
    // The event comes from the Functions panel and goes through the document, which has to pass it
    // on to the settings panel. This is the only thing here that tells the panel to read the run
    // again.
    base.PanelEvent(base.PanelWidget(document::Base::Functions), 2, changed);
    auto* genes = panel->findChild<QLineEdit*>(QLatin1String(k::kGenes));
    ASSERT_TRUE(genes);
    EXPECT_EQ(genes->text(), QStringLiteral("2"));
    // An edit of another setting is where an outdated copy would show: if the presenter still held
    // 6 and stored all its values, the genes in the run would go back from 2 to 6.
    panel->Presenter().Edit(QLatin1String(k::kChromosomes), QStringLiteral("33"));
    EXPECT_EQ(Param(sample.Run, k::kGenes), QStringLiteral("2"));
}

namespace {

// The panel of a run, set up as the document sets it up.
struct OpenPanel {
    explicit OpenPanel(const std::shared_ptr<core::Run>& run)
    {
        panel.resize(900, 640);
        QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(run)), QString()};
        panel.Init(arguments);
        QString status = QStringLiteral("0");
        panel.Restore(nullptr, run, status);
        panel.show();
    }
    // Looks a control up by its setting's key. The result is null when there is no such control or
    // when it is not a T, so callers check it before use.
    template <class T>
    T* Find(const char* key)
    {
        return panel.findChild<T*>(QLatin1String(key));
    }
    ctlSettings panel;
};

// Sends the text one character at a time as key presses, so it passes through the box's key
// filter. setText would put the text into the box without a key event.
void Type(QWidget* box, const QString& keys)
{
    for (QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

} // namespace

// What the user types is filtered per box before any rule sees it.
TEST_F(SettingsPanelTest, BoxesTakeOnlyTheKeysOfTheirKind)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    // The cost/gain function, so that its matrix takes typing.
    foundation::RunHelper::SetParam(QLatin1String(k::kErrorType), 23LL, sample.Run.get());
    OpenPanel open(sample.Run);
    // The kinds differ in the signs they let through. The head size keeps digits only, so "1-2.e3"
    // becomes "123". The punishment keeps minus, point and exponent, the FP cost drops the "e",
    // and the TP cost drops the minus too. The mutation rate keeps the "E" but not the minus or
    // the "x", so "1E-3x" becomes "1E3".
    const struct {
        const char* Key;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {k::kHead, "1-2.e3", "123"},     {k::kPunishment, "-2.5e", "-2.5e"}, {k::kCostGainFP, "-0.5e", "-0.5"},
        {k::kCostGainTP, "-1.5", "1.5"}, {k::kMutation, "1E-3x", "1E3"},
    };
    for (const auto& c : cases) {
        auto* box = open.Find<QLineEdit>(c.Key);
        ASSERT_TRUE(box) << c.Key;
        box->setFocus();
        box->clear();
        Type(box, QLatin1String(c.Typed));
        // Read while the box still has its raw text: nothing has pressed Return or moved on to the
        // next box, so this is the work of the key filter and not of a rule on the finished value.
        EXPECT_EQ(box->text().toStdString(), c.Shown) << c.Key;
    }
}

// Worked-out bounds carry binary noise in their last digit; the boxes show
// the figure a user would have typed.
TEST_F(SettingsPanelTest, FitnessBoundsAreShownWithoutBinaryNoise)
{
    SampleRun sample("Sunspots.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    // The sums are written out on purpose: as a double, 0.1 + 0.2 is 0.30000000000000004, and the
    // box has to show "0.3". Typing 0.3 into the table would test nothing.
    const struct {
        const char* Key;
        double Stored;
        const char* Shown;
    } cases[] = {
        {k::kUpperBound, 190.2 + 95.1, "285.3"},
        {k::kLowerBound, -0.1 * 3, "-0.3"},
        {k::kThreshold, 0.1 + 0.2, "0.3"},
        {k::kPunishment, -(0.7 + 0.1), "-0.8"},
    };
    // All values are stored before the panel opens, because the panel fills its boxes from the run
    // when it is set up.
    for (const auto& c : cases)
        foundation::RunHelper::SetParam(QLatin1String(c.Key), c.Stored, sample.Run.get());
    OpenPanel open(sample.Run);
    for (const auto& c : cases) {
        auto* box = open.Find<QLineEdit>(c.Key);
        ASSERT_TRUE(box) << c.Key;
        EXPECT_EQ(box->text().toStdString(), c.Shown) << c.Key;
    }
}

// The "Default" button writes the defaults of the chosen function; the
// matrix recalculation of the document works the costs out again.
TEST_F(SettingsPanelTest, TheDefaultButtonAndTheDocumentRecalculateTheMatrix)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    foundation::RunHelper::SetParam(QLatin1String(k::kErrorType), 23LL, sample.Run.get());
    // Scheme 0 is "All", so the training records are the rows from the first one on, which the
    // counting loop below relies on.
    foundation::RunHelper::SetParam(QLatin1String(k::kTrainRowSelection), 0LL, sample.Run.get());
    OpenPanel open(sample.Run);
    auto data = sample.Run->GetDataset(1);
    // Columns count from 0 and the terminals come first, so their number is also the index of the
    // target column.
    const int target = data->TerminalCount();
    const long records = foundation::RunHelper::GetParamLong(QLatin1String(k::kTrainSamples), sample.Run.get());
    const double top = data->GetMax(target, 0, 0);
    const double bottom = data->GetMin(target, 0, 0);
    long positives = 0;
    long negatives = 0;
    // Works the shares out from the data, apart from the panel's own arithmetic. A comparison adds
    // 1 or 0, so the highest target value counts as positive and the lowest as negative.
    for (int row = 0; row < records; ++row) {
        positives += data->GetItem(target, row) == top;
        negatives += data->GetItem(target, row) == bottom;
    }
    // Rounds to three decimals. With 120 positives in 350 records, 1000 * 120 / 350 is 342.857,
    // rounded to 343, which gives 0.343; the 230 negatives give 0.657. The 1000.0 also makes the
    // division one of doubles, as the counts alone would divide as whole numbers.
    const double share = std::nearbyint(1000.0 * positives / records) / 1000.0;
    const double otherShare = std::nearbyint(1000.0 * negatives / records) / 1000.0;

    auto* tp = open.Find<QLineEdit>(k::kCostGainTP);
    ASSERT_TRUE(tp);
    // A value of the user's own, so that the button has something to replace.
    tp->setText(QStringLiteral("7"));
    emit tp->editingFinished();
    auto* defaults = open.panel.findChild<QPushButton*>(QStringLiteral("cmdFitnessFunctionDefaults"));
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->isEnabled());
    defaults->click();
    // Each class is weighted with the share of the other. With 120 positives and 230 negatives a
    // true positive gets 0.657 and a false positive -0.343, which makes up for the classes'
    // unequal sizes.
    EXPECT_DOUBLE_EQ(tp->text().toDouble(), otherShare);
    EXPECT_DOUBLE_EQ(open.Find<QLineEdit>(k::kCostGainFP)->text().toDouble(), -share);

    tp->setText(QStringLiteral("5"));
    emit tp->editingFinished();
    // The same figures have to come back without the button, through the call the document uses.
    // The 5 typed just before shows that the cost is really worked out again.
    open.panel.RecalculateConfusionMatrixCost();
    EXPECT_NE(tp->text(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(Param(sample.Run, k::kCostGainTN).toDouble(), share);
}

// Record counts and schemes are told to the document; the shell learns the
// model-management choice and which commands of its menu groups are checked.
TEST_F(SettingsPanelTest, SamplingAndMenuStatesReachTheHostAndTheShell)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    // Starts from scheme 0, so that the change to scheme 2 after a typed count can be seen further
    // down.
    foundation::RunHelper::SetParam(QLatin1String(k::kTrainRowSelection), 0LL, sample.Run.get());
    // Stands in for the shell's services and notes the events sent to the hub. It is declared
    // before the document and so is destroyed after it.
    ScopedLibraryServices services;
    document::Base base;
    auto* panel = qobject_cast<ctlSettings*>(base.PanelWidget(document::Base::Settings));
    ASSERT_TRUE(panel);
    QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    panel->Init(arguments);
    // The five model-management options have the ids 1173 to 1177. Taken together they must have
    // been reported once while the panel was set up, so exactly one of them counts as shown.
    const QStringList shown = services.Hub.Values(1173) + services.Hub.Values(1174) + services.Hub.Values(1175)
                              + services.Hub.Values(1176) + services.Hub.Values(1177);
    EXPECT_EQ(shown.size(), 1) << "the choice shown is reported once";

    QString value;
    panel->ProcessCommand(PanelSender(panel), 1176, value);
    ASSERT_FALSE(services.Hub.Events.empty());
    // Choosing an option by command has to send it back to the shell, so that the menu moves its
    // check mark to 1176.
    EXPECT_EQ(services.Hub.Events.back().Id, 1176);
    EXPECT_EQ(services.Hub.Events.back().Name, QStringLiteral("CheckOptionMenu"));

    // Group 1173 must answer with the option just chosen and group 1178 with the current strategy.
    // 1190 stands for a group the panel does not own: it must add nothing and leave the query
    // unhandled for someone else.
    const struct {
        long Group;
        std::vector<long> Checked;
    } groups[] = {{1173, {1176}}, {1178, {panel->Presenter().Code(QLatin1String(ks::kStrategies))}}, {1190, {}}};
    for (const auto& g : groups) {
        auto query = static_cast<IHub&>(services.Hub)
                         .CreateArgs(hubevent::kQueryCheckboxGroupStatus, QStringLiteral("q"), QStringLiteral("3"),
                                     QVariant::fromValue(g.Group));
        // The list travels inside the query as a shared pointer, so what the panel adds to it can
        // be read here after the call.
        auto answers = std::make_shared<QVariantList>();
        query->SetRefValue(ObjectToVariant<QVariantList>(answers));
        panel->ProcessCommand(PanelSender(query.get()), hubevent::kQueryCheckboxGroupStatus, value);
        std::vector<long> checked;
        for (const QVariant& a : *answers)
            checked.push_back(a.toLongLong());
        EXPECT_EQ(checked, g.Checked) << g.Group;
        EXPECT_EQ(query->Handled(), !g.Checked.empty()) << g.Group;
    }

    // A typed record count and a chosen scheme reach the document.
    settingstest::RecordingSettingsView view;
    view.Forward = panel;
    // Puts the recording view between the presenter and the panel. The panel still gets each call
    // through Forward, so its behaviour stays the same while the calls are counted.
    panel->Presenter().SetView(&view);
    // The guard is declared after the view and so runs before the view is destroyed, also when an
    // ASSERT leaves the test early. Without it the presenter would keep a pointer to a view that
    // no longer exists.
    shellbase::ScopeGuard ownView([panel] { panel->Presenter().SetView(panel); });
    const auto samples = [&] { return static_cast<int>(view.Samples.size()); };
    const int& schemes = view.Schemes;
    auto* count = panel->findChild<QLineEdit*>(QLatin1String(k::kTrainSamples));
    ASSERT_TRUE(count);
    // Typing a count while the scheme is "All" also moves the scheme from 0 to 2, since 100 chosen
    // records are no longer all of them.
    count->setText(QStringLiteral("100"));
    emit count->editingFinished();
    EXPECT_EQ(samples(), 1);
    EXPECT_EQ(Param(sample.Run, k::kTrainRowSelection), QStringLiteral("2")) << "a count of its own is random";
    auto* scheme = panel->findChild<QComboBox*>(QLatin1String(k::kTrainRowSelection));
    const int odd = scheme->findData(QVariant::fromValue(7LL));
    ASSERT_GE(odd, 0);
    scheme->setCurrentIndex(odd);
    emit scheme->activated(odd);
    // The count is 1 after both steps, so the change to scheme 2 that came with the typed count is
    // not told as a choice of scheme; only the user's own choice is.
    EXPECT_EQ(schemes, 1);
    EXPECT_TRUE(count->isReadOnly()) << "odd cases fix the count";
    auto* miniBatch = panel->findChild<QCheckBox*>(QLatin1String(ks::kMiniBatchMode));
    // The scheme of odd cases also rules out mini-batches, so the check box has to be disabled
    // along with the count.
    EXPECT_FALSE(miniBatch->isEnabled());
}

// In a run of each category the user changes every setting of the panel;
// every change is taken, and all of them come back after Save, close and
// reopen.
TEST_F(SettingsPanelTest, EverySettingOfEveryCategorySurvivesSaveAndReopen)
{
    for (const char* name :
         {"Diabetes.gep", "BreastCancer.gep", "Sunspots.gep", "Multiplexer6.gep", "BreastCancerLogistic.gep"}) {
        SampleRun sample(name);
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        SettingsPresenter presenter;
        presenter.SetRun(sample.Run);
        const long category = presenter.Category();
        // Gives the codes a setting may take, some of which depend on the run's category. A
        // setting not named here is treated as having the two codes 0 and 1; a new one with other
        // codes needs a branch of its own.
        const auto codes = [&](const QString& key) -> CodedList {
            if (key == QLatin1String(k::kErrorType))
                return FitnessFunctions(category);
            if (key == QLatin1String(k::kLinkingFunction))
                return LinkingFunctions(category);
            if (key == QLatin1String(k::kTrainRowSelection) || key == QLatin1String(k::kTestRowSelection))
                return RowSelectionSchemes(category);
            if (key == QLatin1String(k::kThresholdType))
                return RoundingThresholdTypes();
            if (key == QLatin1String(k::kRelativeSimpleModel))
                return ReferenceModels(category);
            if (key == QLatin1String(ks::kStrategies) || key == QLatin1String(ks::kStrategiesNoRand))
                return StrategyList(key == QLatin1String(ks::kStrategies));
            return {{0, QString()}, {1, QString()}};
        };
        int changed = 0;
        for (const Binding& b : Bindings()) {
            const QString key = QLatin1String(b.Key);
            // Kept as text, since that is the form in which all kinds of setting can be compared
            // before and after.
            const QString before = presenter.Text(key);
            if (key == QLatin1String(k::kSaveRunHistory) || key == QLatin1String(k::kAppendToHistory)
                || key == QLatin1String(ks::kAppendOptimizations)) {
                // The three switches are set through the model-management choice.
                const int option = presenter.HistoryOption();
                // Moves on to the next of the options 1 to 5 and from 5 back to 1: 2 % 5 + 1 is 3,
                // and 5 % 5 + 1 is 1. The result always differs from the option before. This runs
                // once for each of the three switches, so the choice ends three places further on.
                presenter.SelectHistoryOption(option % 5 + 1);
                EXPECT_NE(presenter.HistoryOption(), option) << name;
                ++changed;
                continue;
            } else if (b.Type == kParamBoolean) {
                // A run that does not offer mini-batches skips the setting without counting it;
                // the allowance of 5 at the end leaves room for this.
                if (key == QLatin1String(ks::kMiniBatchMode) && !presenter.MiniBatchAvailable())
                    continue;
                presenter.SetChecked(key, !presenter.Checked(key));
            } else if (b.Box < 0 && key != QLatin1String(k::kNCnumconsts) && key != QLatin1String(k::kNClbound)
                       && key != QLatin1String(k::kNCubound) && b.Type != kParamDouble) {
                // Takes the first other code that the presenter accepts, so a code it refuses does
                // not end the search.
                for (const auto& [code, text] : codes(key))
                    if (code != presenter.Code(key) && presenter.SelectCode(key, code))
                        break;
            } else {
                double v = 0;
                SettingsPresenter::ParseNumber(before, v);
                // Values likely to be both different and allowed. Rates from 0 to 1 are halved and
                // so stay in range; the punishment and the FP and FN costs go down, as they may be
                // negative. Very large figures are replaced by 50 or -50, because adding 0.5 to
                // something like 1e20 leaves the same double. The lower bound of the constants
                // goes down, away from the upper one.
                std::vector<double> tries;
                if (b.Min == 0 && b.Max == 1)
                    tries = {v > 0 ? v / 2 : 0.25};
                else if (key == QLatin1String(k::kPunishment) || key == QLatin1String(k::kCostGainFP)
                         || key == QLatin1String(k::kCostGainFN))
                    tries = {v - 0.5};
                else if (std::fabs(v) > 1e9)
                    tries = {v < 0 ? -50.0 : 50.0};
                else if (key == QLatin1String(k::kNClbound))
                    tries = {v - 1};
                else if (b.Type == kParamDouble)
                    tries = {v + 0.5, v - 0.5};
                else
                    tries = {v + 1, v - 1};
                for (double t : tries) {
                    // Both conditions are needed: an accepted value may be brought back into range
                    // and so leave the text as it was. Then the next candidate is tried, for
                    // example one less for a setting already at its maximum.
                    if (presenter.Edit(key, SettingsPresenter::FormatNumber(t)) && presenter.Text(key) != before)
                        break;
                }
            }
            const bool landed = presenter.Text(key) != before;
            changed += landed;
            // The time-series window is refused when it leaves too few records.
            const bool window = key == QLatin1String(k::kTsEmbeddDim) || key == QLatin1String(k::kTsDelayTime)
                                || key == QLatin1String(k::kTsTestSamples) || key == QLatin1String(k::kTsIsTesting);
            // Logic synthesis keeps its random constants whole numbers and
            // has no rates for fine-tuning them or finding their range.
            const bool fixed = category == LogicSynthesis
                               && (key == QLatin1String(k::kNCtype) || key == QLatin1String(k::kNCConstantFineTuning)
                                   || key == QLatin1String(k::kNCConstantRangeFinding));
            // Three cases are told apart: a fixed setting must not have changed, a time-series
            // window may or may not have, and the rest must have.
            if (fixed) {
                EXPECT_FALSE(landed) << name << " " << b.Key << " becomes " << presenter.Text(key).toStdString();
            } else if (!(window && category == TimeSeries)) {
                EXPECT_TRUE(landed) << name << " " << b.Key << " stays " << before.toStdString();
            }
        }
        // Five is the most that may stay as they were: the four window settings of a time-series
        // run and the mini-batch switch. Logic synthesis stays below that with its three fixed
        // settings and the switch.
        EXPECT_GE(changed, static_cast<int>(Bindings().size()) - 5) << name;

        // Collected after the last change and not during the loop, because one edit can alter
        // another setting, as a rate changes the strategy.
        std::map<QString, QString> shown;
        for (const Binding& b : Bindings())
            shown[QLatin1String(b.Key)] = presenter.Text(QLatin1String(b.Key));
        ASSERT_TRUE(dynamic_cast<IRunPersist*>(sample.Run.get())->Save(sample.UserPath(), 0)) << name;
        // The presenter lets go of the run first, so that the reset below is not left with another
        // holder of the old run.
        presenter.SetRun(nullptr);
        sample.Run.reset();
        sample.Open();
        SettingsPresenter reopened;
        reopened.SetRun(sample.Run);
        // Goes through all settings, including those that refused a change, so a value that is
        // altered by saving alone is found as well.
        for (const auto& [key, text] : shown)
            EXPECT_EQ(reopened.Text(key).toStdString(), text.toStdString()) << name << " " << key.toStdString();
    }
}

// The document tells the panel of new data sets by name, as it tells every
// panel: each name reaches the panel, which then shows the run's figures;
// after data sets changed for new ones both row selections are "All".
TEST_F(SettingsPanelTest, TheDocumentsDataSetCallsReachThePanel)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    OpenPanel open(sample.Run);
    // Starts from a scheme other than "All" and a count of its own, so that the return to "All" at
    // the end is a real change.
    ASSERT_TRUE(open.panel.Presenter().SelectCode(QLatin1String(k::kTrainRowSelection), 2));
    ASSERT_TRUE(open.panel.Presenter().Edit(QLatin1String(k::kTrainSamples), QStringLiteral("100")));
    auto* training = open.Find<QLineEdit>(k::kTrainSamples);
    auto* scheme = open.Find<QComboBox>(k::kTrainRowSelection);
    auto* testScheme = open.Find<QComboBox>(k::kTestRowSelection);
    ASSERT_TRUE(training && scheme && testScheme);
    // The count goes up before each call, giving 301 to 304. As the figure is new each time, the
    // box can show it only if that very call made the panel read the run again.
    long long count = 300;
    // The order matters for the checks after the loop: "ResetSamplingToAll" comes last, and they
    // look at the state it leaves behind.
    for (const char* member : {"DataSetsChanged", "ResetSamplingValues", "ResetMiniBatchMode", "ResetSamplingToAll"}) {
        SCOPED_TRACE(member);
        // The document changed the data sets behind the panel.
        ++count;
        foundation::RunHelper::SetParam(QLatin1String(k::kTrainSamples), count, sample.Run.get());
        // The member is called by its name as a string, so the compiler does not notice when one
        // is renamed in the panel; this test does.
        document::PanelCalls::Call(&open.panel, member);
        EXPECT_EQ(training->text(), QString::number(count));
    }
    EXPECT_EQ(scheme->currentText(), QStringLiteral("All"));
    EXPECT_EQ(testScheme->currentText(), QStringLiteral("All"));
    EXPECT_EQ(Param(sample.Run, k::kTrainRowSelection), QStringLiteral("0"));
    EXPECT_EQ(Param(sample.Run, k::kTestRowSelection), QStringLiteral("0"));
    // Going back to "All" must keep the 304 records that the document stored and not bring back
    // the 100 typed earlier.
    EXPECT_EQ(Param(sample.Run, k::kTrainSamples), QString::number(count));
}

// A new problem category shows the panel from its first page.
TEST_F(SettingsPanelTest, ANewProblemCategoryShowsTheFirstPage)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    OpenPanel open(sample.Run);
    open.panel.Tabs()->setCurrentIndex(OperatorsPage);
    // Makes sure the panel has really left the first page; otherwise the checks below would hold
    // without the call doing anything.
    ASSERT_EQ(open.panel.Status(), QStringLiteral("2"));
    document::PanelCalls::Call(&open.panel, "ProblemCategoryChanged",
                               {ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run))});
    // Checks both the status the panel reports and the page its tabs show, since the two have to
    // agree.
    EXPECT_EQ(open.panel.Status(), QStringLiteral("0"));
    EXPECT_EQ(open.panel.Tabs()->currentIndex(), GeneralPage);
}
