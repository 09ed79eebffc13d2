// The Data panel's "History Models" view of a run of 100,000 records with
// the models of a short run: every model is tested on the records behind the
// progress form, off the window's thread. Cancelled as the form shows, the
// models keep their figures, the panel shows the view it showed, the
// user's file is as it was and the window answers; picked again, the view shows a column
// of outputs for every model beside the response.
//
// The All view stopped while its second model is tested: the first model's
// figures and importances are not kept, and the run's files are as they
// were; made to its end, every model's importances are in the working file
// as the engine gives them model by model, and in the models.
//
// The views made by the derived variables' and the models' calculators
// (Derived, Original & Derived, All, Model Variables): cancelled as their
// form shows, the panel goes on showing the view it showed, the run's files
// are as they were and the window answers; picked again, each is made to
// its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/data/DataPanelPresenter.h"
#include "library/data/DataPanelRules.h"
#include "library/data/ctlData.h"
#include "interfaces/IFunctionSet.h"
#include "library/datasets/CalculationProgressForm.h"
#include "library/datasets/EngineModelTester.h"
#include "library/datasets/ModelTestingEngine.h"
#include "library/datasets/frmCalculateModels.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/VariableImportance.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "library/foundation/WaitHelpers.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace journeys {
namespace {

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = 5;
    spec.Seed = 61;
    spec.Source = QStringLiteral("views.csv");
    spec.Response = [](const std::vector<double>& x) { return x[1] * x[3] - x[0]; };
    return spec;
}

// What a model shows of its tests.
struct Figures {
    double TrainingFitness = 0, TrainingRSquare = 0, TestingFitness = 0;
    bool operator==(const Figures&) const = default;
};

std::vector<Figures> FiguresOf(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back({m->TrainingFitness(), m->TrainingRSquare(), m->TestingFitness()});
    return figures;
}

// The outputs each model holds on the training records.
std::vector<std::vector<double>> OutputsOf(IRun& run)
{
    std::vector<std::vector<double>> outputs;
    for (const auto& m : run.Models()->Items())
        outputs.push_back(m->ResultValues());
    return outputs;
}

// Counts the turns of the window's event loop while it lives; with
// `cancel`, clicks the Cancel of the first models' progress form as it
// shows.
class ModelsFormProbe {
public:
    explicit ModelsFormProbe(bool cancel) : m_cancel(cancel)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++Turns;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<datasets::frmCalculateModels*>(top); form && form->isVisible()) {
                    Shown = true;
                    if (m_cancel && !Clicked) {
                        form->cmdStop->click();
                        Clicked = true;
                    }
                }
        });
        m_timer.start();
    }
    long Turns = 0;
    bool Shown = false;
    bool Clicked = false;

private:
    bool m_cancel;
    QTimer m_timer;
};

// Counts the turns of the window's event loop while it lives; with a form's
// name, clicks the Cancel of the first calculator form of that name as it
// shows, and notes the calculator forms that showed.
class CalculatorProbe {
public:
    explicit CalculatorProbe(QString cancel) : m_cancel(std::move(cancel))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++Turns;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<datasets::CalculationProgressForm*>(top);
                if (!form || !form->isVisible())
                    continue;
                if (!Shown.contains(form->objectName()))
                    Shown << form->objectName();
                if (!Clicked && form->objectName() == m_cancel) {
                    form->cmdStop->click();
                    Clicked = true;
                }
            }
        });
        m_timer.start();
    }
    long Turns = 0;
    QStringList Shown;
    bool Clicked = false;

private:
    QString m_cancel;
    QTimer m_timer;
};

// The importances each model has in a run file: model id to (column,
// importance) pairs in column order.
using ImportanceRows = std::map<long, std::vector<std::pair<int, double>>>;

ImportanceRows ImportancesIn(const QString& path)
{
    ImportanceRows rows;
    runfile::SqliteDb db(QFile::encodeName(path).toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT ModelId, ColumnIndex, Importance FROM ModelsVarImp ORDER BY ModelId, ColumnIndex");
    while (s.Step())
        rows[static_cast<long>(s.GetInt64(0))].emplace_back(static_cast<int>(s.GetInt64(1)), s.GetDouble(2));
    return rows;
}

// The importances each model holds, by model id.
std::map<long, std::map<int, double>> ImportancesOf(IRun& run)
{
    std::map<long, std::map<int, double>> importances;
    for (const auto& m : run.Models()->Items())
        importances[m->ModelId()] = m->VariableImportances();
    return importances;
}

// The evolution engine's tests in place of the calculators' engine while it
// lives, holding the worker at the start of the test of the model
// `holdAt` (counted from 1; 0 never) until Release; counts the models
// ranked and the writes.
class HeldEngine final : public datasets::IModelTestingEngine {
public:
    explicit HeldEngine(int holdAt) : m_holdAt(holdAt) { datasets::ModelTestingEngine::SetDefault(this); }
    ~HeldEngine() override
    {
        Release();
        datasets::ModelTestingEngine::SetDefault(nullptr);
    }
    HeldEngine(const HeldEngine&) = delete;
    HeldEngine& operator=(const HeldEngine&) = delete;

    long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                       long modelId, const std::string& workingPath, const std::string& runFilePath,
                       std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                       const ContinueCallback& goOn, HeldRead& read) override
    {
        if (++m_tests == m_holdAt) {
            std::unique_lock lock(m_mutex);
            Held = true;
            m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_free; });
        }
        return m_engine.TestingMainFF(engineKind, callback, dataSetCode, recordCount, modelId, workingPath, runFilePath,
                                      statistics, chromosome, constants, goOn, read);
    }
    long CalculateVariableImportance(long engineKind, long modelId, double trainingRSquare,
                                     const std::string& workingPath, const std::string& runFilePath,
                                     const ContinueCallback& goOn, HeldRead& read,
                                     std::vector<runfile::VariableImportance>& importances) override
    {
        const long code = m_engine.CalculateVariableImportance(engineKind, modelId, trainingRSquare, workingPath,
                                                               runFilePath, goOn, read, importances);
        if (code == 0)
            ++Ranked;
        return code;
    }
    long WriteVariableImportances(const std::string& workingPath, const Importances& importances) override
    {
        ++Writes;
        return m_engine.WriteVariableImportances(workingPath, importances);
    }
    void Release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }

    std::atomic<bool> Held{false};
    std::atomic<int> Ranked{0};
    std::atomic<int> Writes{0};

private:
    datasets::EngineModelTester m_engine;
    const int m_holdAt;
    std::atomic<int> m_tests{0};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
};

class DataViewsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("views.gep"), Records(), "FF_1_3.db");
    }

protected:
    // Picks the entry of the panel's variables list, as a user does.
    static void PickVariables(datapanel::ctlData& panel, long code)
    {
        auto* list = panel.findChild<QComboBox*>(QStringLiteral("cmbVariables"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible() && list->isEnabled());
        const int index = list->findData(QVariant::fromValue(qlonglong(code)));
        ASSERT_GE(index, 0) << "no such entry";
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }

    static QString s_run;
};

QString DataViewsStopJourney::s_run;

TEST_F(DataViewsStopJourney, HistoryModelsCancelledLeavesTheRunAsItWasThenShowsEveryModel)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("views-copy.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    const auto run = RunOf(window);
    const long models = run->Models()->Count();
    ASSERT_GE(models, 2);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Presenter().ShownDataSet(), nullptr);
    const std::vector<Figures> figuresBefore = FiguresOf(*run);
    const QByteArray userFile = Checksum(run->OriginalPath());
    // What the panel shows before: the view, the entry of its list and the
    // grid's records and headers.
    auto* variables = panel->findChild<QComboBox*>(QStringLiteral("cmbVariables"));
    ASSERT_NE(variables, nullptr);
    const auto shownBefore = panel->Presenter().ShownDataSet();
    const QString choiceBefore = variables->currentText();
    const long gridRowsBefore = panel->Grid()->Rows();
    const auto headers = [panel] {
        QStringList texts;
        for (long c = 0; c < panel->Grid()->GridCols(); ++c)
            texts << panel->Grid()->GridText(0, c);
        return texts;
    };
    const QStringList headersBefore = headers();
    Shell().m_prompts.clear();

    {
        ModelsFormProbe probe(true);
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kHistoryModels));
        EXPECT_TRUE(probe.Clicked) << "no progress form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("a cancelled view");
    EXPECT_EQ(FiguresOf(*run), figuresBefore) << "a cancelled view changed the models' figures";
    EXPECT_EQ(panel->Presenter().ShownDataSet(), shownBefore) << "a cancelled fill changed the view";
    EXPECT_EQ(variables->currentText(), choiceBefore) << "the list names another view than the one shown";
    EXPECT_EQ(panel->Grid()->Rows(), gridRowsBefore);
    EXPECT_EQ(headers(), headersBefore);
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets)) << "the window does not answer";

    // Picked again, to its end.
    {
        ModelsFormProbe probe(false);
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kHistoryModels));
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("the view");
    const auto shown = panel->Presenter().ShownDataSet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Columns(), models + 1) << "a column for each model and the response";
    EXPECT_EQ(shown->Rows(), run->GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

TEST_F(DataViewsStopJourney, AllStoppedAfterItsFirstModelLeavesTheRunAsItWasThenWritesEveryModel)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("all-stopped.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    const auto run = RunOf(window);
    const long models = run->Models()->Count();
    ASSERT_GE(models, 2);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    auto* list = panel->findChild<QComboBox*>(QStringLiteral("cmbVariables"));
    ASSERT_NE(list, nullptr);
    const auto shownBefore = panel->Presenter().ShownDataSet();
    const QVariant choiceBefore = list->currentData();
    const std::vector<Figures> figuresBefore = FiguresOf(*run);
    const auto importancesBefore = ImportancesOf(*run);
    const QByteArray userFile = Checksum(run->OriginalPath());
    const QByteArray workingFile = Checksum(run->Path());
    Shell().m_prompts.clear();

    {
        // Cancel clicked while the second model's test waits to begin: the
        // first model is done, its importances worked out.
        HeldEngine engine(2);
        ModelsFormProbe probe(false);
        bool clicked = false;
        QTimer click;
        click.setInterval(0);
        QObject::connect(&click, &QTimer::timeout, [&] {
            if (clicked || !engine.Held)
                return;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<datasets::frmCalculateModels*>(top); form && form->isVisible()) {
                    form->cmdStop->click();
                    clicked = true;
                    engine.Release();
                }
        });
        click.start();
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kAll));
        click.stop();
        ASSERT_TRUE(clicked) << "the second model's test never began behind a shown form";
        EXPECT_EQ(engine.Ranked, 1) << "the first model was not done before Cancel";
        EXPECT_EQ(engine.Writes, 0) << "a cancelled view wrote importances";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("a cancelled view");
    EXPECT_EQ(list->currentData(), choiceBefore) << "the list does not show the view shown";
    EXPECT_EQ(panel->Presenter().ShownDataSet(), shownBefore) << "the cancelled view changed what is shown";
    EXPECT_EQ(FiguresOf(*run), figuresBefore) << "the first model kept the figures of a cancelled view";
    EXPECT_EQ(ImportancesOf(*run), importancesBefore) << "the first model kept the importances of a cancelled view";
    EXPECT_EQ(Checksum(run->Path()), workingFile) << "a cancelled view changed the working file";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "a cancelled view changed the user's file";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets)) << "the window does not answer";

    // What the engine writes model by model, on a copy of the working file
    // as it is before the view is made.
    const QString apart = Folder() + QStringLiteral("/all-stopped-apart.gep");
    QFile::remove(apart);
    ASSERT_TRUE(QFile::copy(run->Path(), apart));
    for (const auto& m : run->Models()->Items())
        ASSERT_EQ(engine::CalculateVariableImportanceFF(m->ModelId(), 0, QFile::encodeName(apart).toStdString(),
                                                        QFile::encodeName(apart).toStdString()),
                  0)
            << "model " << m->Index();
    const ImportanceRows expected = ImportancesIn(apart);
    ASSERT_EQ(static_cast<long>(expected.size()), models) << "a model has no importances";

    // Picked again, to its end.
    {
        HeldEngine engine(0);
        ModelsFormProbe probe(false);
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kAll));
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
        EXPECT_EQ(engine.Ranked, models);
        EXPECT_EQ(engine.Writes, 1) << "the models' importances were not written together";
    }
    ExpectNothingSaid("the view");
    EXPECT_EQ(list->currentData().toLongLong(), datapanel::variableschoice::kAll);
    const auto shown = panel->Presenter().ShownDataSet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Rows(), run->GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(ImportancesIn(run->Path()), expected) << "the view wrote other importances than the engine's";
    for (const auto& m : run->Models()->Items()) {
        std::map<int, double> held;
        for (const auto& [column, importance] : expected.at(m->ModelId()))
            held[column] = importance;
        EXPECT_EQ(m->VariableImportances(), held) << "model " << m->Index() << " does not hold its importances";
    }
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

// A view of the panel made by calculators, the form whose Cancel stops it
// (the derived variables', the models' outputs or the view's statistics;
// none: the wait form of the view's preparation, as it picks or joins its
// parts),
// and the columns it shows made to its end, from the run's numbers of
// inputs, user functions and models (none when it depends on the model).
struct CalculatedView {
    const char* Name;
    long Code;
    const char* Form;
    std::function<int(int inputs, int functions, int models)> Columns;
};

TEST_F(DataViewsStopJourney, CalculatedViewsCancelledShowWhatTheyShowedThenEachIsMadeToItsEnd)
{
    const std::vector<CalculatedView> views = {
        {"Derived", datapanel::variableschoice::kDerived, "frmCalculateDVs",
         [](int, int functions, int) { return functions + 1; }},
        {"Original & Derived", datapanel::variableschoice::kOriginalAndDerived, "frmCalculateDVs",
         [](int inputs, int functions, int) { return inputs + functions + 1; }},
        {"All, stopped in the models' outputs", datapanel::variableschoice::kAll, "frmCalculateModels",
         [](int inputs, int functions, int models) { return inputs + functions + models + 1; }},
        {"Derived, stopped in its statistics", datapanel::variableschoice::kDerived, "frmCalculateStats",
         [](int, int functions, int) { return functions + 1; }},
        // The model's outputs were worked out for the statistics of the
        // view shown first: its statistics are left to stop.
        {"Model Variables, stopped in its statistics", datapanel::variableschoice::kModelVariables, "frmCalculateStats",
         nullptr},
        {"Original & Derived, stopped as its parts are joined", datapanel::variableschoice::kOriginalAndDerived,
         nullptr, [](int inputs, int functions, int) { return inputs + functions + 1; }},
        {"Model Variables, stopped as its variables are picked", datapanel::variableschoice::kModelVariables, nullptr,
         nullptr},
    };
    int copies = 0;
    for (const CalculatedView& view : views) {
        SCOPED_TRACE(view.Name);
        // A panel of its own for each view: what a view made is kept.
        shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("calculated-views-%1.gep").arg(++copies));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Evolve(window, QStringLiteral("2")));
        const auto run = RunOf(window);
        ASSERT_TRUE(run->HasModels());
        // A derived variable, as the Functions panel adds one.
        FunctionItem sum;
        sum.index = 2000;
        sum.itemtype = 2;
        sum.arity = 0;
        sum.selected = true;
        sum.name = QStringLiteral("Sum01");
        sum.symbol = QStringLiteral("UDF0");
        sum.definition = QStringLiteral("{ return terminals[0] + terminals[1]; }");
        run->FunctionSet()->AddFunction(sum, 1);
        ASSERT_EQ(run->FunctionSet()->UdfCount(), 1);
        ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
        auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
        ASSERT_NE(panel, nullptr);
        auto* list = panel->findChild<QComboBox*>(QStringLiteral("cmbVariables"));
        ASSERT_NE(list, nullptr);
        const auto shownBefore = panel->Presenter().ShownDataSet();
        ASSERT_NE(shownBefore, nullptr);
        const QVariant choiceBefore = list->currentData();
        const long gridRows = panel->Grid()->Rows();
        const long gridColumns = panel->Grid()->Columns();
        const std::vector<Figures> figuresBefore = FiguresOf(*run);
        const auto outputsBefore = OutputsOf(*run);
        const QByteArray userFile = Checksum(run->OriginalPath());
        const QByteArray workingFile = Checksum(run->Path());
        Shell().m_prompts.clear();

        if (view.Form) {
            CalculatorProbe probe(QString::fromLatin1(view.Form));
            ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, view.Code));
            EXPECT_TRUE(probe.Clicked) << "no " << view.Form
                                       << " showed; forms shown: " << probe.Shown.join(u',').toStdString();
            EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
        } else {
            testsupport::CancelWhileItRuns("the view's preparation", foundation::WaitHelpers::ProgressProbe(),
                                           testsupport::WaitFormCancel, 0.0,
                                           [&] { ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, view.Code)); });
        }
        ExpectNothingSaid("a cancelled view");
        EXPECT_EQ(list->currentData(), choiceBefore) << "the list does not show the view shown";
        EXPECT_EQ(panel->Presenter().ShownDataSet(), shownBefore) << "the cancelled view changed what is shown";
        EXPECT_EQ(panel->Grid()->Rows(), gridRows);
        EXPECT_EQ(panel->Grid()->Columns(), gridColumns);
        EXPECT_EQ(FiguresOf(*run), figuresBefore) << "a cancelled view changed the models' figures";
        EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "a cancelled view changed the user's file";
        EXPECT_EQ(Checksum(run->Path()), workingFile) << "a cancelled view changed the working file";
        EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets)) << "the window does not answer";

        // Picked again, to its end: nothing of the cancelled work was kept.
        {
            CalculatorProbe probe{QString()};
            ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, view.Code));
            if (view.Form) {
                EXPECT_TRUE(probe.Shown.contains(QLatin1String(view.Form))) << "the view was not made again";
            }
        }
        ExpectNothingSaid("the view");
        EXPECT_EQ(list->currentData().toLongLong(), view.Code);
        const auto shown = panel->Presenter().ShownDataSet();
        ASSERT_NE(shown, nullptr);
        const auto training = run->GetDataset(IRun::kTraining);
        EXPECT_EQ(shown->Rows(), training->Rows());
        if (view.Columns) {
            EXPECT_EQ(shown->Columns(), view.Columns(training->TerminalCount(), 1, int(run->Models()->Count())));
        }
        // The response, last, as the records hold it.
        for (int r : {0, training->Rows() / 2, training->Rows() - 1})
            EXPECT_EQ(shown->GetItem(shown->Columns() - 1, r), training->GetItem(training->TerminalCount(), r));
        EXPECT_EQ(panel->Grid()->Rows(), gridRows) << "the grid does not show every record";
        EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
        // The models' tests change their figures, not the outputs they hold
        // (none after an evolution: read only where shown).
        EXPECT_TRUE(OutputsOf(*run) == outputsBefore) << "the view changed the outputs the models hold";
    }
}

} // namespace
} // namespace journeys
