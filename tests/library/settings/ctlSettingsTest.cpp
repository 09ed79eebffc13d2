#include "library/foundation/ScopedUserLocale.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunPersist.h"
#include "library/document/Base.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include "library/settings/ctlSettings.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RunFileProblem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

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
    explicit SampleRun(const char* name)
    {
        m_sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        m_folder = fs::temp_directory_path() / ("mrvn-settings-" + std::to_string(std::random_device {}()));
        fs::create_directories(m_folder / "work");
        m_user = m_folder / name;
        if (Exists())
            fs::copy_file(m_sample, m_user);
    }
    ~SampleRun()
    {
        Run.reset();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    bool Exists() const { return fs::exists(m_sample); }
    void Open()
    {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((m_folder / "work").string());
        Run = core::RunFiles::OpenRunFile(UserPath(), options);
    }
    QString UserPath() const { return QString::fromStdString(m_user.string()); }
    std::string Folder() const { return m_folder.string(); }

    std::shared_ptr<core::Run> Run;

private:
    fs::path m_sample, m_folder, m_user;
};

QString Param(const std::shared_ptr<core::Run>& run, const char* key)
{
    return foundation::RunHelper::GetParam(QLatin1String(key), run.get()).toString();
}

class SettingsPanelTest : public testing::Test {
protected:
    ScopedUserLocale m_locale {ScopedUserLocale::PointDecimal()};
};

} // namespace

// In a run of each category every kind of setting reaches the run file and
// the engine reads it from there.
TEST_F(SettingsPanelTest, EditsSurviveSaveAndReopenAndReachTheEngine)
{
    const struct {
        const char* Sample;
        long Fitness;
    } cases[] = {{"Diabetes.gep", 6}, {"BreastCancer.gep", 23}, {"BreastCancerLogistic.gep", 54},
                 {"Sunspots.gep", 9}, {"Multiplexer6.gep", 44}};
    for (const auto& c : cases) {
        SampleRun sample(c.Sample);
        if (!sample.Exists())
            GTEST_SKIP() << "the sample runs are not built";
        sample.Open();
        SettingsPresenter presenter;
        presenter.SetRun(sample.Run);
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kHead), QStringLiteral("6"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kGenes), QStringLiteral("2"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("24"))) << c.Sample;
        ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kErrorType), c.Fitness)) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(ks::kGeneOperatorRates[0]), QStringLiteral("0.125"))) << c.Sample;
        ASSERT_TRUE(presenter.Edit(QLatin1String(ks::kGeneOperatorRates[22]), QStringLiteral("0.25"))) << c.Sample;
        ASSERT_TRUE(dynamic_cast<IRunPersist*>(sample.Run.get())->Save(sample.UserPath(), 0)) << c.Sample;
        sample.Run.reset();

        sample.Open();
        EXPECT_EQ(Param(sample.Run, k::kHead), QStringLiteral("6")) << c.Sample;
        EXPECT_EQ(Param(sample.Run, k::kGenes), QStringLiteral("2")) << c.Sample;
        EXPECT_EQ(Param(sample.Run, k::kChromosomes), QStringLiteral("24")) << c.Sample;
        EXPECT_EQ(sample.Run->FitnessFunction(), c.Fitness) << c.Sample;
        SettingsPresenter reopened;
        reopened.SetRun(sample.Run);
        EXPECT_EQ(reopened.Text(QLatin1String(ks::kGeneOperatorRates[0])), QStringLiteral("0.125")) << c.Sample;
        EXPECT_EQ(reopened.Code(QLatin1String(ks::kStrategies)), CustomStrategy) << c.Sample;

        const engine::Problem problem = engine::LoadProblem(sample.Run->Path().toStdString());
        EXPECT_EQ(problem.Settings.Head, 6) << c.Sample;
        EXPECT_EQ(problem.Settings.Genes, 2) << c.Sample;
        EXPECT_EQ(problem.Settings.Population, 24) << c.Sample;
        EXPECT_EQ(problem.Settings.Fitness.Id, c.Fitness) << c.Sample;
        EXPECT_DOUBLE_EQ(problem.Settings.Rates.Gene[0], 0.125) << c.Sample;
    }
}

TEST_F(SettingsPanelTest, TheEngineEvolvesWithTheSavedStructure)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        GTEST_SKIP() << "the sample runs are not built";
    sample.Open();
    SettingsPresenter presenter;
    presenter.SetRun(sample.Run);
    presenter.Edit(QLatin1String(k::kHead), QStringLiteral("5"));
    presenter.Edit(QLatin1String(k::kGenes), QStringLiteral("2"));
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("20"));
    ASSERT_TRUE(dynamic_cast<IRunPersist*>(sample.Run.get())->Save(sample.Run->Path(), 0));

    const std::string working = sample.Run->Path().toStdString();
    const std::string resultFile = sample.Folder() + "/result.txt";
    engine::EvolveCallbacks callbacks;
    long count = 0;
    ASSERT_EQ(engine::EvolveMainFF(callbacks, 5, 0, 50, 0, -1, 0, working, working, resultFile, {}, {}, count), 0);
    ASSERT_GE(count, 1);
    sample.Run->Models()->AddFromFile(*sample.Run, QString::fromStdString(resultFile));
    const auto model = sample.Run->Models()->CurrentModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Genes(), 2);
    EXPECT_EQ(model->HeadSize(), 5);
}

// The run answers which parameter groups a fitness function uses from the
// same table that lays out the fitness page.
TEST_F(SettingsPanelTest, TheRunAnswersFromTheTableThatLaysOutTheFitnessPage)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        GTEST_SKIP() << "the sample runs are not built";
    sample.Open();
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

TEST_F(SettingsPanelTest, ThePanelShowsAndStoresWhatTheUserTypes)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        GTEST_SKIP() << "the sample runs are not built";
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    QVariantList arguments {ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    ASSERT_TRUE(panel.Init(arguments));
    QString status = QStringLiteral("0");
    panel.Restore(nullptr, sample.Run, status);
    panel.show();

    auto* head = panel.findChild<QLineEdit*>(QLatin1String(k::kHead));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text(), Param(sample.Run, k::kHead));
    head->setText(QStringLiteral("300"));
    emit head->editingFinished();
    EXPECT_EQ(head->text(), QStringLiteral("257"));
    EXPECT_EQ(Param(sample.Run, k::kHead), QStringLiteral("257"));

    // Choosing the cost/gain function shows its matrix.
    auto* fitness = panel.findChild<QComboBox*>(QLatin1String(k::kErrorType));
    ASSERT_TRUE(fitness);
    panel.Tabs()->setCurrentIndex(FitnessPage);
    const int costGain = fitness->findData(QVariant::fromValue(23LL));
    ASSERT_GE(costGain, 0);
    fitness->setCurrentIndex(costGain);
    emit fitness->activated(costGain);
    auto* matrix = panel.findChild<QLineEdit*>(QLatin1String(k::kCostGainTP));
    ASSERT_TRUE(matrix);
    EXPECT_TRUE(matrix->isVisibleTo(&panel));
    EXPECT_EQ(sample.Run->FitnessFunction(), 23);
    EXPECT_EQ(fitness->count(), 53);
    EXPECT_TRUE(panel.Context().startsWith(QStringLiteral("panel=1&pp=")));
    EXPECT_EQ(panel.Status(), QStringLiteral("1"));

    // The strategy command fills the rates.
    QString value;
    panel.ProcessCommand(PanelSender(&panel), SubsetSelection, value);
    auto* insertion = panel.findChild<QLineEdit*>(QStringLiteral("set_gop#FunctionInsertion"));
    ASSERT_TRUE(insertion);
    EXPECT_EQ(insertion->text(), QStringLiteral("0.00635"));

    // Pictures of the panel for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel.Tabs()->setCurrentIndex(FitnessPage);
        panel.grab().save(shots + QStringLiteral("/settings-classification.png"));
    }
}

TEST_F(SettingsPanelTest, PictureOfAFunctionFindingRun)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        GTEST_SKIP() << "the sample runs are not built";
    sample.Open();
    ctlSettings panel;
    panel.resize(900, 640);
    QVariantList arguments {ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    panel.Init(arguments);
    panel.show();
    // The function-finding page has no rounding threshold and no time series.
    auto* threshold = panel.findChild<QLineEdit*>(QLatin1String(k::kThreshold));
    ASSERT_TRUE(threshold);
    EXPECT_FALSE(threshold->isVisibleTo(&panel));
    auto* embedding = panel.findChild<QLineEdit*>(QLatin1String(k::kTsEmbeddDim));
    ASSERT_TRUE(embedding);
    EXPECT_FALSE(embedding->isVisibleTo(&panel));
    auto* fitness = panel.findChild<QComboBox*>(QLatin1String(k::kErrorType));
    EXPECT_EQ(fitness->count(), 50);
    EXPECT_EQ(fitness->currentData().toLongLong(), sample.Run->FitnessFunction());
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel.grab().save(shots + QStringLiteral("/settings-function-finding.png"));
    }
}

TEST_F(SettingsPanelTest, TheDocumentCreatesTheSettingsPanel)
{
    document::Base base;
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
        GTEST_SKIP() << "the sample runs are not built";
    sample.Open();
    document::Base base;
    auto* panel = qobject_cast<ctlSettings*>(base.PanelWidget(document::Base::Settings));
    ASSERT_TRUE(panel);
    QVariantList arguments {ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run)), QString()};
    panel->Init(arguments);
    panel->Presenter().Edit(QLatin1String(k::kGenes), QStringLiteral("6"));
    foundation::RunHelper::SetParam(QLatin1String(k::kGenes), 2LL, sample.Run.get());

    QVariantList changed {ObjectToVariant<IRun>(std::shared_ptr<IRun>(sample.Run))};
    base.PanelEvent(base.PanelWidget(document::Base::Functions), 2, changed);
    auto* genes = panel->findChild<QLineEdit*>(QLatin1String(k::kGenes));
    ASSERT_TRUE(genes);
    EXPECT_EQ(genes->text(), QStringLiteral("2"));
    panel->Presenter().Edit(QLatin1String(k::kChromosomes), QStringLiteral("33"));
    EXPECT_EQ(Param(sample.Run, k::kGenes), QStringLiteral("2"));
}
