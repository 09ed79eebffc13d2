/*
 * Checks how StateHelper turns a panel or a run into interface states, process-action contexts and
 * status-pane texts, using fakes that record what was applied or sent. A test sets fields on a
 * fake, calls the helper and compares the recorded lists, order included. States land in
 * States.Applied, while contexts and pane texts are both events in Hub.Events, told apart by their
 * id. The lists keep growing between calls, so they are cleared before a further step is checked.
 */
#include "library/foundation/StateHelper.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "interfaces/ProblemCategory.h"

#include "FakeRun.h"
#include "FakeServices.h"

#include "interfaces/IClipboard.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"

#include <gtest/gtest.h>

namespace keys = runfile::keys;

using foundation::StateHelper;

namespace {

// Implements neither IClipboard nor IPrintable, so the helper has nothing to ask and must fall
// back to the negative states.
class PlainPanel : public IPanel {
public:
    bool IsActive() const override { return true; }
    void SetIsActive(bool) override {}
    bool ModelRequired() const override { return false; }
    QString Status() const override { return {}; }
    QString FeatureName() const override { return "Data"; }
    bool SuspendEvents() const override { return false; }
    void SetSuspendEvents(bool) override {}
    void Clear() override {}
    void Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString&) override {}
    void ProcessCommand(PanelSender, long, QString&) override {}
};

class CopyPrintPanel : public PlainPanel, public IClipboard, public IPrintable {
public:
    void Cut() override {}
    void Copy() override {}
    void Paste() override {}
    // Answers yes for operation 1 alone, and only while CanCopy is set, so a test can switch the
    // copy state without changing the panel's type.
    bool Supports(long operation) override { return operation == 1 && CanCopy; }
    QString GetCaption(long) override { return {}; }
    bool CanPrint() const override { return Printable; }
    QString PrintCaption() const override { return "&Print"; }
    void PrintContents(QPrinter*) override {}

    bool CanCopy = true;
    bool Printable = true;
};

class StateHelperTest : public testing::Test {
protected:
    QStringList Contexts() const { return m_services.Hub.Values(StateHelper::EventProcessAction); }
    // The pane texts sent, as "pane=text".
    QStringList Panes() const
    {
        // The hub keeps pane texts and process actions in one list, hence the filter by id. An
        // event named "0" with the value "DEFAULT" becomes "0=DEFAULT".
        QStringList panes;
        for (const auto& e : m_services.Hub.Events)
            if (e.Id == StateHelper::EventStatusText)
                panes << e.Name + "=" + e.Value.toString();
        return panes;
    }

    ScopedLibraryServices m_services;
    FakeRun m_run;
};

} // namespace

TEST_F(StateHelperTest, ClipboardStatesFollowThePanelsCapabilities)
{
    // A null panel applies nothing at all, not even the negative states.
    StateHelper::UpdateClipboardStates(nullptr);
    EXPECT_TRUE(m_services.States.Applied.isEmpty());

    PlainPanel plain;
    StateHelper::UpdateClipboardStates(&plain);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"CannotCopy", "CannotPrint"}));

    CopyPrintPanel capable;
    m_services.States.Applied.clear();
    StateHelper::UpdateClipboardStates(&capable);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"CanCopy", "CanPrint"}));

    // The panel still has both interfaces, so here the negative states must come from its answers
    // and not from its type.
    capable.CanCopy = false;
    capable.Printable = false;
    m_services.States.Applied.clear();
    StateHelper::UpdateClipboardStates(&capable);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"CannotCopy", "CannotPrint"}));
}

TEST_F(StateHelperTest, RunStates)
{
    StateHelper::UpdateRunStates(nullptr);
    EXPECT_EQ(m_services.States.Applied, QStringList{"Default"});

    m_services.States.Applied.clear();
    StateHelper::UpdateRunStates(&m_run);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"FileOpen", "ModelNotReady", "NoTestingSet"}));

    // Data set 2 acts as the testing set: once present, NoTestingSet drops out and no state takes
    // its place. The added model turns ModelNotReady into ModelReady.
    auto model = m_run.AddModel(3, 7);
    m_run.DataSets[2] = std::make_shared<FakeDataSet>();
    m_services.States.Applied.clear();
    StateHelper::UpdateRunStates(&m_run);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"FileOpen", "ModelReady"}));

    // A model that exists but is invalid counts as not ready.
    model->Valid = false;
    m_services.States.Applied.clear();
    StateHelper::UpdateRunStates(&m_run);
    EXPECT_EQ(m_services.States.Applied, (QStringList{"FileOpen", "ModelNotReady"}));
}

TEST_F(StateHelperTest, RunKindContextsPerCategory)
{
    // In these rows, linking 10003 and 10004 go with NandNorAddNeutralGenes, while 0 and 10001 go
    // with OtherAddNeutralGene. The constants flag picks FFRandAlgoritm over FFAlgoritm. Category
    // 3 gets LSGrammars, category 4 has no curve-fitting caption, and category 2 leaves out
    // AllCategoriesRun. The lists are compared whole, so the order of sending matters too.
    const struct {
        long category;
        bool testingSet;
        int linking;
        bool constants;
        int tsTesting;
        QStringList contexts;
    } cases[] = {
        {0,
         true,
         0,
         false,
         0,
         {"ContainsTestingSet", "OtherAddNeutralGene", "DefaultGrammars", "AllCategoriesRun", "Run.Type.0",
          "FF_TS.CurveFitting.Menu.Caption", "FFAlgoritm"}},
        {1,
         false,
         10003,
         true,
         0,
         {"NoTestingSet", "NandNorAddNeutralGenes", "DefaultGrammars", "AllCategoriesRun", "Run.Type.1",
          "CL_LS.CurveFitting.Menu.Caption", "FFRandAlgoritm"}},
        {3,
         true,
         10004,
         false,
         0,
         {"ContainsTestingSet", "NandNorAddNeutralGenes", "LSGrammars", "AllCategoriesRun", "Run.Type.3",
          "CL_LS.CurveFitting.Menu.Caption", "FFAlgoritm"}},
        {4,
         false,
         10001,
         false,
         0,
         {"NoTestingSet", "OtherAddNeutralGene", "DefaultGrammars", "AllCategoriesRun", "Run.Type.4", "FFAlgoritm"}},
        // A time-series run never sends a testing-set context.
        {2,
         true,
         0,
         false,
         1,
         {"OtherAddNeutralGene", "TimeSeriesRunTesting", "DefaultGrammars", "Run.Type.2",
          "FF_TS.CurveFitting.Menu.Caption", "FFAlgoritm"}},
        {2,
         false,
         0,
         true,
         0,
         {"OtherAddNeutralGene", "TimeSeriesRunPrediction", "DefaultGrammars", "Run.Type.2",
          "FF_TS.CurveFitting.Menu.Caption", "FFRandAlgoritm"}},
    };
    for (const auto& c : cases) {
        // A fresh run for each row keeps a testing set from one case out of the next.
        FakeRun run;
        run.Category = c.category;
        if (c.testingSet)
            run.DataSets[2] = std::make_shared<FakeDataSet>();
        run.Params.Put(keys::kLinkingFunction, c.linking, kParamInteger);
        run.Params.Put(keys::kNCuse, c.constants, kParamBoolean);
        run.Params.Put(keys::kTsIsTesting, c.tsTesting, kParamInteger);
        m_services.Hub.Events.clear();
        QObject sender;
        StateHelper::UpdateRunKindStates(&sender, &run);
        EXPECT_EQ(Contexts(), c.contexts) << c.category;
        // Goes through every recorded event, so one sent under another name, type or sender fails
        // even if the contexts match.
        for (const auto& e : m_services.Hub.Events) {
            EXPECT_EQ(e.Sender, &sender);
            EXPECT_EQ(e.Name, "ProcessAction");
            EXPECT_EQ(e.ValueType, "String");
        }
    }
    m_services.Hub.Events.clear();
    StateHelper::UpdateRunKindStates(nullptr, nullptr);
    EXPECT_TRUE(m_services.Hub.Events.empty());
}

TEST_F(StateHelperTest, StatusTextsOfBothPanes)
{
    // Mode 0 resets both panes even without a run, whereas mode 1 with a null run sends nothing.
    StateHelper::GetRunSummaryText(nullptr, 0);
    EXPECT_EQ(Panes(), (QStringList{"0=DEFAULT", "1=DEFAULT"}));

    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(nullptr, 1);
    EXPECT_TRUE(Panes().isEmpty());

    // Classification with a reference model and a threshold.
    m_run.Category = 1;
    // Fitness 15 gives "Positive Correl" and threshold 1 gives "ROC Threshold". Predictor index 2
    // shows up as "d2", and having no models yet gives "Empty History".
    m_run.Fitness = 15;
    m_run.Threshold = 1;
    m_run.RelativeSimpleModel = true;
    m_run.Params.Put(keys::kRelativeSimpleModel, 3, kParamInteger);
    m_run.Params.Put(keys::kPredictorVariableIndex, 2, kParamInteger);
    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(&m_run, 1);
    EXPECT_EQ(
        Panes(),
        (QStringList{"0=CL Run: iris :: Fitness Function: Positive Correl with Predictor Variable d2, ROC Threshold",
                     "1=Empty History"}));

    // Clearing the flag removes the "with Predictor Variable" part although both parameters are
    // still stored. Pane 1 now names the history's current model.
    m_run.RelativeSimpleModel = false;
    m_run.AddModel(3, 7);
    m_run.AddModel(3, 7);
    m_run.History->Current = 2;
    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(&m_run, 1);
    EXPECT_EQ(Panes(), (QStringList{"0=CL Run: iris :: Fitness Function: Positive Correl, ROC Threshold",
                                    "1=Model 2 is active"}));

    m_run.Category = 2;
    m_run.RunName = "sunspots";
    m_run.Fitness = 6;
    // Pane 1 adds up the weights of the selected functions, not their number: two items of weight
    // 4 give 8.
    FunctionItem add;
    add.selected = true;
    add.weight = 4;
    m_run.Functions.Items = {add, add};
    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(&m_run, 2);
    EXPECT_EQ(Panes(), (QStringList{"0=TSP Run: sunspots :: Fitness Function: RMSE", "1=Selected Functions: 8"}));

    // A failing count leaves pane 1 empty; an unknown mode too.
    m_run.Functions.Fail = true;
    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(&m_run, 2);
    // A pane that was never sent would give an empty string here, so "1=" proves that an empty
    // text was sent.
    EXPECT_EQ(Panes().value(1), "1=");
    m_services.Hub.Events.clear();
    StateHelper::GetRunSummaryText(&m_run, 5);
    EXPECT_EQ(Panes().value(1), "1=");

    // Codes per category; an unknown category has no code and no threshold.
    const struct {
        long category;
        const char* start;
    } codes[] = {
        {0, "0=FF Run:"},
        {3, "0=LS Run:"},
        {4, "0=LR Run:"},
        {9, "0= Run:"},
    };
    // Threshold is still 1 from above, so whether the word appears depends on the category alone.
    // Category 9 has an empty code, which leaves "0= Run:" with its space.
    for (const auto& c : codes) {
        m_run.Category = c.category;
        m_services.Hub.Events.clear();
        StateHelper::GetRunSummaryText(&m_run, 1);
        EXPECT_TRUE(Panes().value(0).startsWith(c.start)) << Panes().value(0).toStdString();
        EXPECT_EQ(Panes().value(0).contains("Threshold"), c.category == categories::kLogisticRegression) << c.category;
    }
}

TEST_F(StateHelperTest, NoHubMeansNoStatusText)
{
    // The fake hub still exists after being detached, so its event list can show that nothing
    // reached it.
    foundation::LibraryServices::SetHub(nullptr);
    StateHelper::GetRunSummaryText(&m_run, 0);
    EXPECT_TRUE(m_services.Hub.Events.empty());
}
