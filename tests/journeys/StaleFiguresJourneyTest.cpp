// The data change under a run's models: after each data operation no view
// shows a figure computed on the old data as the model's (the figures read
// "stale: refresh"), History's Refresh All brings figures of the present
// data back, and a conversion to logistic regression keeps the models'
// statistics in the file it saves.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/data/frmDeleteRecord.h"
#include "library/document/tree/frmTree.h"
#include "library/charts/ModelSelector.h"
#include "library/foundation/StaleStats.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/ctlResults.h"
#include "library/runner/ctlRun.h"
#include "interfaces/IRunPersist.h"
#include "platform/core/Model.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/SqliteDb.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/Status.h"
#include "shell/BaseChild.h"
#include "platform/wizard/frmChangeSet.h"
#include "support/KeyClicks.h"
#include "support/PreparedRunFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>

namespace journeys {
namespace {

using foundation::StaleStats;

enum class Operation {
    Normalise,
    UndoNormalisation,
    Partition,
    DeleteValidationSet,
    Discretise,
    MapCategories,
    MapMissingValues,
    ConvertToLogisticRegression,
    ConvertToClassification,
    DeleteRecords,
    ChangeTrainingSet,
    InvertClasses,
};

struct OperationCase {
    const char* Name;
    const char* Sample; // empty: the small prepared run with categories and a missing value
    Operation Op;
    bool TrainingStale, TestingStale;
    // The operation changes the data tables only: the saves after it leave
    // the models' outputs the file held before it.
    bool OutputsStay = false;
};
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.Name; }

const OperationCase kOperations[] = {
    {"Normalise", "Diabetes.gep", Operation::Normalise, true, true, true},
    {"UndoNormalisation", "Diabetes.gep", Operation::UndoNormalisation, true, true, true},
    {"Partition", "BreastCancer.gep", Operation::Partition, true, true, true},
    {"DeleteValidationSet", "Diabetes.gep", Operation::DeleteValidationSet, false, true},
    {"Discretise", "Diabetes.gep", Operation::Discretise, true, true, true},
    {"MapCategories", "", Operation::MapCategories, true, true, true},
    {"MapMissingValues", "", Operation::MapMissingValues, true, true, true},
    {"ConvertToLogisticRegression", "BreastCancer.gep", Operation::ConvertToLogisticRegression, true, true},
    {"ConvertToClassification", "BreastCancerLogistic.gep", Operation::ConvertToClassification, true, true},
    {"DeleteRecords", "Diabetes.gep", Operation::DeleteRecords, true, true, true},
    {"ChangeTrainingSet", "Diabetes.gep", Operation::ChangeTrainingSet, true, true},
    {"InvertClasses", "BreastCancerLogistic.gep", Operation::InvertClasses, true, true},
};

// The working file holds the run as the saves after a data operation left
// it: the stale marks the run has, and every model of its history, read
// back from the file.
void ExpectFileHoldsMarksAndModels(IRun& run)
{
    runfile::RunFileReader reader(run.Path().toStdString());
    std::map<std::string, std::string> stored;
    for (const runfile::ParamEntry& entry : reader.ReadParameterRows())
        stored[entry.Section + '#' + entry.Name] = entry.Value.Text;
    for (const char* key : {runfile::keys::kStaleTrainingStats, runfile::keys::kStaleTestingStats}) {
        const std::string inRun = foundation::RunHelper::GetParam(QLatin1String(key), &run, QString())
                                      .toString()
                                      .toStdString();
        const auto found = stored.find(key);
        EXPECT_EQ(found == stored.end() ? std::string() : found->second, inRun) << key;
    }
    std::map<std::int64_t, runfile::StoredModel> models;
    for (runfile::StoredModel& model : reader.ReadModels(true))
        models[model.Id] = std::move(model);
    const auto items = run.Models()->Items();
    EXPECT_EQ(models.size(), items.size());
    for (const auto& model : items) {
        SCOPED_TRACE(model->ModelId());
        const auto found = models.find(model->ModelId());
        ASSERT_NE(found, models.end()) << "the file lost a model of the history";
        EXPECT_EQ(found->second.Index, model->Index());
        EXPECT_DOUBLE_EQ(found->second.TrainFitness, model->TrainingFitness());
    }
}

// Saved once more, the working file holds each model's outputs as the model
// has them (where a save left outputs in the file, they were still the
// model's).
void ExpectSavedOutputsAreTheModels(IRun& run)
{
    auto* persist = dynamic_cast<IRunPersist*>(&run);
    ASSERT_NE(persist, nullptr);
    ASSERT_TRUE(persist->Save(run.Path(), 0));
    std::map<std::int64_t, std::vector<double>> stored;
    for (runfile::StoredModel& model : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        stored[model.Id] = std::move(model.Results);
    for (const auto& model : run.Models()->Items()) {
        SCOPED_TRACE(model->ModelId());
        const auto* own = dynamic_cast<const core::Model*>(model.get());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(stored[model->ModelId()], own->Data().Results) << "the file holds other outputs than the model";
    }
}

// Notes in the working file the model of each output row written into it
// from now on, whichever connection writes it (the saves write on a thread
// of their own).
void NoteWrittenOutputs(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("CREATE TABLE IF NOT EXISTS writtenOutputs (ModelId INTEGER)");
    db.Exec("CREATE TRIGGER IF NOT EXISTS noteWrittenOutputs AFTER INSERT ON ModelResults BEGIN "
            "INSERT INTO writtenOutputs VALUES (new.ModelId); END");
}

// The output rows noted so far; -1 when the note was lost with its table.
std::int64_t WrittenOutputs(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto trigger = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'noteWrittenOutputs'");
    if (!trigger.Step() || trigger.GetInt64(0) != 1)
        return -1;
    auto count = db.Prepare("SELECT COUNT(*) FROM writtenOutputs");
    return count.Step() ? count.GetInt64(0) : -1;
}

class StaleFiguresJourney : public JourneyFixture, public testing::WithParamInterface<OperationCase> {
protected:
    void TearDown() override
    {
        document::frmTree::AskClassRepresentation() = m_askClasses;
        JourneyFixture::TearDown();
    }

    shell::BaseChild* Open(const OperationCase& c)
    {
        if (*c.Sample)
            return OpenSample(QLatin1String(c.Sample), QLatin1String(c.Name) + QStringLiteral(".gep"));
        const QString path = Folder() + QStringLiteral("/Prepared-") + QLatin1String(c.Name) + QStringLiteral(".gep");
        prepfixture::WritePreparedRun(path.toStdString());
        return OpenFile(path);
    }

    void Normalise(long type)
    {
        Answer([type](QDialog& dialog) {
            Child<QRadioButton>(dialog, QStringLiteral("optNorm%1").arg(type).toLatin1().constData())->click();
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        EXPECT_TRUE(Shell().ClickMenu(cmd::kNormalize));
    }

    void Apply(Operation op, shell::BaseChild* window)
    {
        const auto run = RunOf(window);
        switch (op) {
        case Operation::Normalise: Normalise(2); break;
        case Operation::UndoNormalisation: Normalise(0); break;
        case Operation::Partition:
            Answer([](QDialog& dialog) {
                Child<QRadioButton>(dialog, "optPartitionType2")->click();
                Child<QPushButton>(dialog, "OKButton")->click();
            });
            EXPECT_TRUE(Shell().ClickMenu(cmd::kPartitionDataSets));
            break;
        case Operation::DeleteValidationSet:
            EXPECT_TRUE(Shell().ClickMenu(cmd::kDeleteValidationSet));
            EXPECT_FALSE(RunOf(window)->HasTestingSet());
            // Then a new validation set, added as the user does, so that
            // the models' figures of the deleted one have a set to be
            // mistaken for.
            AnswerChangeSetWithNewRecords(QStringLiteral("optDataSet2"));
            EXPECT_TRUE(Shell().ClickMenu(cmd::kChangeDataSet));
            EXPECT_TRUE(RunOf(window)->HasTestingSet()) << "no validation set was added";
            break;
        case Operation::Discretise:
            Answer([](QDialog& dialog) {
                Child<QRadioButton>(dialog, "optType1")->click();
                auto* kind = Child<QComboBox>(dialog, "cmbThresholdType");
                kind->setCurrentIndex(0);
                emit kind->activated(0);
                Child<QPushButton>(dialog, "OKButton")->click();
            });
            EXPECT_TRUE(Shell().ClickMenu(cmd::kMergeClasses));
            break;
        case Operation::MapCategories:
            Answer([](QDialog& dialog) {
                auto* table = Child<QTableWidget>(dialog, "rcMappings");
                ASSERT_GE(table->rowCount(), 3);
                table->item(2, 4)->setText(QStringLiteral("7"));
                Child<QPushButton>(dialog, "OKButton")->click();
            });
            EXPECT_TRUE(Shell().ClickMenu(cmd::kMapCategories));
            break;
        case Operation::MapMissingValues:
            Answer([](QDialog& dialog) {
                auto* table = Child<QTableWidget>(dialog, "rcMappings");
                ASSERT_EQ(table->rowCount(), 1);
                auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
                ASSERT_NE(type, nullptr);
                type->setCurrentIndex(1);
                emit type->activated(1);
                Child<QPushButton>(dialog, "OKButton")->click();
            });
            EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
            break;
        case Operation::ConvertToLogisticRegression:
        case Operation::ConvertToClassification:
            Shell().m_answers = {7}; // not saved under the old name first
            Shell().m_dialogs->Saves.push_back(Folder() + QStringLiteral("/Converted-") + run->Name()
                                               + QStringLiteral(".gep"));
            EXPECT_TRUE(Shell().ClickMenu(op == Operation::ConvertToLogisticRegression
                                              ? cmd::kConvertToLogisticRegression
                                              : cmd::kConvertToClassification));
            break;
        case Operation::DeleteRecords:
            Answer([](QDialog& dialog) {
                auto& form = dynamic_cast<datapanel::frmDeleteRecord&>(dialog);
                testsupport::KeyClicks(form.txtMin, QStringLiteral("1 2 3"));
                form.OKButton->click();
            });
            EXPECT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
            break;
        case Operation::ChangeTrainingSet:
            AnswerChangeSetWithNewRecords(QStringLiteral("optDataSet1"));
            EXPECT_TRUE(Shell().ClickMenu(cmd::kChangeDataSet));
            EXPECT_EQ(RunOf(window)->GetDataset(IRun::kTraining)->Rows(), 12) << "the training set was not changed";
            break;
        case Operation::InvertClasses: {
            bool asked = false;
            document::frmTree::AskClassRepresentation() = [&asked](IRun&, QWidget*, bool& invert) {
                asked = true;
                invert = true;
                return true;
            };
            EXPECT_TRUE(Shell().ClickMenu(cmd::kClassRepresentation));
            EXPECT_TRUE(asked);
            break;
        }
        }
        QApplication::processEvents();
    }

    // The figure cells of the History list (columns 4 to 7) that show the
    // stale text, and those that show a figure.
    struct HistoryCells {
        int Stale = 0, Figures = 0, Rows = 0;
    };
    HistoryCells ReadHistory(shell::BaseChild* window, int firstColumn, int lastColumn)
    {
        HistoryCells cells;
        EXPECT_TRUE(ShowView(window, QStringLiteral("History")));
        auto* list = VisiblePanel(window) ? VisiblePanel(window)->findChild<QTreeWidget*>(QStringLiteral("lstModels"))
                                          : nullptr;
        EXPECT_NE(list, nullptr);
        if (!list)
            return cells;
        cells.Rows = list->topLevelItemCount();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            for (int c = firstColumn; c <= lastColumn; c += 2) {
                const QString text = list->topLevelItem(r)->text(c);
                if (text == StaleStats::Text())
                    ++cells.Stale;
                else if (text != QLatin1String("--"))
                    ++cells.Figures;
            }
        return cells;
    }

    // Twelve records of the Diabetes run's variables, as a text file;
    // answers Data > Change Dataset with the data set of `option` and the
    // wizard's file dialog with the file.
    void AnswerChangeSetWithNewRecords(const QString& option)
    {
        QByteArray text = "age,sex,bmi,bp,s1,s2,s3,s4,s5,s6,progression\n";
        for (int r = 0; r < 12; ++r)
            text += QByteArray::number(30 + r) + ',' + QByteArray::number(1 + r % 2) + ','
                    + QByteArray::number(20.0 + 0.5 * r) + ',' + QByteArray::number(80 + r) + ','
                    + QByteArray::number(150 + 2 * r) + ',' + QByteArray::number(90 + r) + ','
                    + QByteArray::number(40 + r) + ',' + QByteArray::number(3 + r % 3) + ','
                    + QByteArray::number(4.0 + 0.25 * r) + ',' + QByteArray::number(70 + r) + ','
                    + QByteArray::number(50.0 + 1.5 * r) + '\n';
        const QString csv = Folder() + QStringLiteral("/new-records.csv");
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        Answer([option](QDialog& dialog) {
            Child<QRadioButton>(dialog, option.toLatin1().constData())->click();
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        // The wizard's own file dialog is modal: answered once it shows.
        auto* timer = new QTimer(&Shell().m_sender);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, csv] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<wizard::frmChangeSet*>(top); dialog && dialog->isVisible()) {
                    testsupport::KeyClicks(dialog->FileEdit(), csv);
                    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                    timer->stop();
                    timer->deleteLater();
                    return;
                }
        });
        timer->start();
    }

    // The messages the program showed, one a line.
    static QString Said()
    {
        QString said;
        for (const shellharness::Prompt& prompt : Shell().m_prompts)
            said += QStringLiteral("\n  ") + prompt.Text;
        return said;
    }

    std::function<bool(IRun&, QWidget*, bool&)> m_askClasses = document::frmTree::AskClassRepresentation();
};

TEST_P(StaleFiguresJourney, NoViewShowsFiguresOfTheOldDataAsCurrent)
{
    const OperationCase& c = GetParam();
    shell::BaseChild* window = Open(c);
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    if (c.Op == Operation::UndoNormalisation)
        Normalise(2);
    if (*c.Sample) {
        ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    } else {
        // Eight records are too few to evolve on: two models of one
        // variable each, with the outputs an evolution leaves (the
        // variable's values), tested by History's Refresh All.
        IModelHistory* models = run->Models();
        const auto training = run->GetDataset(IRun::kTraining);
        ASSERT_NE(training, nullptr);
        for (int variable : {0, 1}) {
            auto model = models->NewModel(*run);
            QString text, error;
            for (long i = 0; i < model->Genes() * model->GeneSize(); ++i)
                text += (i ? QStringLiteral(",") : QString()) + QString::number(runfile::codes::VariableCode(variable));
            ASSERT_TRUE(model->SetChromosomeText(text, error)) << error.toStdString();
            auto& outputs = dynamic_cast<core::Model&>(*model).Data().Results;
            outputs.clear();
            for (long r = 0; r < training->Rows(); ++r)
                outputs.push_back(training->GetItem(variable, r));
            model->SetIndex(variable + 1);
            models->SetCurrentModel(model);
        }
        ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
        ASSERT_TRUE(ClickButton(window, QStringLiteral("Refresh All")));
    }
    ASSERT_TRUE(run->HasModels());
    const bool validation = run->HasTestingSet();
    const QString stale = QStringLiteral(" ") + StaleStats::Text();
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(Label(panel, QStringLiteral("lblVal(1)")), stale);

    // The output rows written from here on are noted; the run as the file
    // holds it before the operation.
    std::int64_t writtenBefore = 0;
    if (c.OutputsStay) {
        NoteWrittenOutputs(run->Path());
        auto* persist = dynamic_cast<IRunPersist*>(run.get());
        ASSERT_NE(persist, nullptr);
        ASSERT_TRUE(persist->Save(run->Path(), 0));
        writtenBefore = WrittenOutputs(run->Path());
        ASSERT_GT(writtenBefore, 0) << "the save after the note wrote no outputs: nothing is noted";
    }
    Apply(c.Op, window);
    // A changed data set may come as a new run object.
    run = RunOf(window);
    ASSERT_NE(run, nullptr);
    ExpectFileHoldsMarksAndModels(*run);
    if (c.OutputsStay) {
        EXPECT_EQ(WrittenOutputs(run->Path()), writtenBefore)
            << "the saves after the operation wrote the models' outputs again";
    }
    ExpectSavedOutputsAreTheModels(*run);

    // The Run panel's best of run, training and validation.
    panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Label(panel, QStringLiteral("lblVal(1)")) == stale, c.TrainingStale)
        << Label(panel, QStringLiteral("lblVal(1)")).toStdString();
    EXPECT_EQ(Label(panel, QStringLiteral("lblTrainFitness")) == stale, c.TrainingStale);
    if (validation && run->HasTestingSet()) {
        EXPECT_EQ(Label(panel, QStringLiteral("lblTestFitness")) == stale, c.TestingStale);
        EXPECT_EQ(Label(panel, QStringLiteral("lblTestRsquare")) == stale, c.TestingStale);
    } else {
        EXPECT_EQ(Label(panel, QStringLiteral("lblTestFitness")).trimmed(), QStringLiteral("--"));
    }
    // History: the training figures (columns 4 and 6), and the validation
    // ones (5 and 7) while there is a validation set.
    const HistoryCells training = ReadHistory(window, 4, 6);
    ASSERT_GT(training.Rows, 0);
    if (c.TrainingStale) {
        EXPECT_EQ(training.Figures, 0) << "a figure of the old data is shown";
        EXPECT_EQ(training.Stale, 2 * training.Rows);
    } else {
        EXPECT_EQ(training.Stale, 0);
    }
    if (run->HasTestingSet()) {
        const HistoryCells testing = ReadHistory(window, 5, 7);
        EXPECT_EQ(testing.Figures, 0) << "a figure of the old data is shown";
    }

    // The small prepared run has no fitness settings to test its models
    // with; the samples show the way back.
    if (!*c.Sample)
        return;
    // Refresh All: every figure is of the present data again, and the Run
    // panel shows the model's.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("Refresh All")));
    ASSERT_TRUE(Shell().WaitFor([&] {
        return !StaleStats::AnyStale(run.get(), run->HasTestingSet() ? StaleStats::kBoth : StaleStats::kTraining);
    })) << "the program said: "
        << Said().toStdString();
    const HistoryCells refreshed = ReadHistory(window, 4, 6);
    EXPECT_EQ(refreshed.Stale, 0);
    if (run->HasTestingSet()) {
        EXPECT_EQ(ReadHistory(window, 5, 7).Stale, 0);
    }
    panel = RunPanel(window);
    EXPECT_NE(Label(panel, QStringLiteral("lblVal(1)")), stale);
    if (run->HasTestingSet()) {
        EXPECT_NE(Label(panel, QStringLiteral("lblTestFitness")), stale);
    }
}

INSTANTIATE_TEST_SUITE_P(EachDataOperation, StaleFiguresJourney, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<OperationCase>& info) { return info.param.Name; });

class ConversionJourney : public JourneyFixture {};

// File > Convert > To Logistic Regression after an evolution: the saved file
// keeps every model's statistics and the best model stays current.
TEST_F(ConversionJourney, ConvertingToLogisticRegressionKeepsTheModelsStatisticsInTheSavedFile)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    struct Figures {
        double TrainingFitness, TrainingAccuracy, TestingFitness;
    };
    std::vector<Figures> before;
    for (const auto& m : run->Models()->Items())
        before.push_back({m->TrainingFitness(), m->TrainingAccuracy(), m->TestingFitness()});
    const long best = run->Models()->CurrentModel()->Index();

    const QString target = Folder() + QStringLiteral("/BreastCancerAsLogistic.gep");
    Shell().m_answers = {7};
    Shell().m_dialogs->Saves.push_back(target);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kConvertToLogisticRegression));

    const auto saved = core::RunFiles::OpenRunFile(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->ProblemCategory(), categories::kLogisticRegression);
    ASSERT_EQ(saved->Models()->Count(), static_cast<long>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto m = saved->Models()->Item(static_cast<long>(i) + 1);
        SCOPED_TRACE(m->Index());
        EXPECT_DOUBLE_EQ(m->TrainingFitness(), before[i].TrainingFitness);
        EXPECT_DOUBLE_EQ(m->TrainingAccuracy(), before[i].TrainingAccuracy);
        EXPECT_DOUBLE_EQ(m->TestingFitness(), before[i].TestingFitness);
        EXPECT_NE(m->RoundingThreshold(), IModel::kThresholdRecalculate);
    }
    EXPECT_EQ(saved->Models()->CurrentModel()->Index(), best);
}

} // namespace
} // namespace journeys

namespace journeys {
namespace {

// What a label of the Run panel shows: a figure, or the stale mark.
bool MarkedStale(const QString& text) { return text.trimmed() == foundation::StaleStats::Text(); }

struct MarkedLabel {
    const char* Name;
    bool Stale;
};

class StaleMarksJourney : public JourneyFixture {};

// After Partition the Run panel marks every figure of the model's test on
// the old records, its confusion matrix included, but not the maximum
// fitness, a constant of the fitness function (1000 here). The Results
// panel then tests the model on the present training records: its figures
// and the model box beside them are fresh, and so are the Run panel's
// training figures; those of the validation set stay marked.
TEST_F(StaleMarksJourney, AfterPartitionTheFiguresOfTheOldRecordsAreMarkedAndOnlyThey)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("Marks-Partition.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    const auto run = RunOf(window);
    ASSERT_FALSE(runfile::fitness::MaxFollowsRecords(run->FitnessFunction()));
    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optPartitionType2")->click();
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kPartitionDataSets));
    QApplication::processEvents();

    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    const MarkedLabel afterPartition[] = {
        {"lblVal(1)", true},          {"lblVal(2)", true},          {"lblVal(10)", true},
        {"lblTrainFitness", true},    {"lblTrainRsquare", true},    {"lblTestFitness", true},
        {"lblTestRsquare", true},     {"lblConfMatrix2(0)", true},  {"lblConfMatrix2(1)", true},
        {"lblConfMatrix2(2)", true},  {"lblConfMatrix2(3)", true},  {"lblTrainMaxFitness", false},
        {"lblTestMaxFitness", false},
    };
    for (const MarkedLabel& m : afterPartition)
        EXPECT_EQ(MarkedStale(Label(panel, QLatin1String(m.Name))), m.Stale)
            << m.Name << " shows \"" << Label(panel, QLatin1String(m.Name)).toStdString() << '"';
    for (const char* name : {"lblTrainMaxFitness", "lblTestMaxFitness"})
        EXPECT_EQ(Label(panel, QLatin1String(name)).trimmed(), QStringLiteral("1000")) << name;

    // The Results panel tests the model on the present training records.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    auto* results = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(Shell().WaitFor([&] { return !results->Presenter().Computing(); }));
    auto* box = results->findChild<chartsui::ModelSelector*>(QStringLiteral("ctlModelSelector"));
    ASSERT_NE(box, nullptr);
    const QString accuracy = results->Presenter().Stat(2).Caption.trimmed();
    EXPECT_FALSE(MarkedStale(box->ReadOut()->text())) << "the model box marks the figures just computed";
    EXPECT_TRUE(accuracy.startsWith(box->ReadOut()->text().trimmed()))
        << box->ReadOut()->text().toStdString() << " beside " << accuracy.toStdString();

    panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    const MarkedLabel afterResults[] = {
        {"lblVal(1)", false},        {"lblVal(2)", false},         {"lblTrainFitness", false},
        {"lblConfMatrix2(0)", false}, {"lblTestFitness", true},     {"lblTestRsquare", true},
    };
    for (const MarkedLabel& m : afterResults)
        EXPECT_EQ(MarkedStale(Label(panel, QLatin1String(m.Name))), m.Stale)
            << m.Name << " shows \"" << Label(panel, QLatin1String(m.Name)).toStdString() << '"';
    EXPECT_EQ(Label(panel, QStringLiteral("lblVal(2)")).trimmed(), accuracy);
    long counted = 0;
    for (int i = 0; i < 4; ++i)
        counted += Label(panel, QStringLiteral("lblConfMatrix2(%1)").arg(i)).toLong();
    EXPECT_EQ(counted, run->GetDataset(IRun::kTraining)->Rows()) << "the matrix is not of the present records";
}


// A second START: while it evolves, the Best of Run columns show no figure
// of the run before (they are this run's, known at its end), and the best
// program size bar shows the size the panel gives beside it; at the end
// both are this run's.
TEST_F(StaleMarksJourney, ASecondStartShowsNothingOfTheRunBeforeAsItsBest)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("Marks-Restart.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("30")));
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("chrtProgTotLength"));
    ASSERT_NE(bar, nullptr);
    const QString firstBest = Label(panel, QStringLiteral("lblTrainFitness")).trimmed();
    ASSERT_NE(firstBest, QStringLiteral("--"));

    SetGenerations(*panel, QStringLiteral("100000000"));
    ASSERT_TRUE(StartAndWaitForModel(window));
    const struct {
        const char* Name;
        bool Figure; // a figure, else "--"
    } whileEvolving[] = {
        {"lblTrainFitness", false}, {"lblTrainRsquare", false}, {"lblTestFitness", false},
        {"lblTestRsquare", false},  {"lblTrainMaxFitness", true}, {"lblVal(1)", true},
    };
    for (const auto& row : whileEvolving) {
        const QString text = Label(panel, QLatin1String(row.Name)).trimmed();
        EXPECT_EQ(text != QLatin1String("--") && !text.isEmpty(), row.Figure) << row.Name << " shows " << text.toStdString();
    }
    // The bar and the size beside it agree at every turn of the window.
    ASSERT_TRUE(Shell().WaitFor([&] { return Label(panel, QStringLiteral("lblVal(7)")).trimmed() != "--"; }));
    for (int turn = 0; turn < 20; ++turn) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        bool numeric = false;
        const long size = Label(panel, QStringLiteral("lblVal(7)")).trimmed().toLong(&numeric);
        if (numeric) {
            EXPECT_EQ(bar->value(), size) << "the bar shows another size than Program Size";
        }
    }
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    ASSERT_TRUE(WaitForRunEnd(window));
    // At the end the Best of Run column is the run's own best, and the bar
    // the model's size.
    EXPECT_EQ(Label(panel, QStringLiteral("lblTrainFitness")).trimmed(), Label(panel, QStringLiteral("lblVal(1)")).trimmed());
    EXPECT_EQ(QString::number(bar->value()), Label(panel, QStringLiteral("lblVal(7)")).trimmed());
}

} // namespace
} // namespace journeys
