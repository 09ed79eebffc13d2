// A snapshot of a run puts back its settings, functions and model list as
// they were after the changes the run tree's model edits make: the very
// model objects, in their order, with their genes, constants and outputs.
#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/FunctionItem.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "platform/core/FunctionSet.h"
#include "platform/core/Model.h"
#include "platform/core/ModelHistory.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/RunParameters.h"
#include "platform/core/RunSnapshot.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace keys = runfile::keys;

namespace {

// What a model shows of itself, outputs included.
struct ModelFace {
    long Genes = 0;
    std::vector<int> Chromosome;
    std::vector<double> Constants;
    std::vector<long> Sizes;
    std::vector<double> Results;
    std::int64_t Id = 0;
    double TrainFitness = 0;
    // Compares field by field and exactly, without a tolerance for the doubles; a NaN among them
    // would make a face differ from itself.
    bool operator==(const ModelFace&) const = default;
};

// The vectors are copied, so a face taken earlier stays as it was when the model is edited. The
// values must follow the order of the ModelFace fields.
ModelFace FaceOf(const core::Model& model)
{
    const runfile::StoredModel& d = model.Data();
    return {d.Genes, d.Chromosome, d.Constants, d.Sizes, d.Results, d.Id, d.TrainFitness};
}

// The parameters as "section#name=type:text" lines.
std::vector<std::string> ParameterLines(core::Run& run)
{
    // The type code is part of each line, so a setting that comes back with the same text but
    // another type is noticed. The lines keep row order, which makes a setting restored at another
    // place a difference too.
    std::vector<std::string> lines;
    for (const auto& row : dynamic_cast<core::RunParameters*>(run.Parameters())->ToRows())
        lines.push_back(row.Key() + "=" + std::to_string(row.Value.Type) + ":"
                        + core::RunParameters::FromStored(row.Value).toString().toStdString());
    return lines;
}

std::vector<std::string> FunctionNames(core::Run& run)
{
    std::vector<std::string> names;
    // A selected function with index 99 and name "Added" gives "99 Added on".
    for (const FunctionItem& item : run.FunctionSet()->GetFunctions())
        names.push_back(std::to_string(item.index) + " " + item.name.toStdString() + (item.selected ? " on" : ""));
    return names;
}

class RunSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString user = QString::fromStdString(m_dir.File("run.gep"));
        fixture::WriteRunFile(user.toStdString());
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(m_dir.Path().string());
        m_run = core::RunFiles::OpenRunFile(user, options);
        // The changes below replace the current model by the last one and delete the first, so
        // they need two different models.
        ASSERT_GE(m_run->Models()->Count(), 2);
        // Outputs the snapshot does not copy but must leave in place.
        long n = 1;
        // Model 1 gets 1.5, 2.5, -3 and model 2 gets 3, 2.5, -6, so outputs swapped between models
        // would show. A braced list is evaluated from left to right, so n is raised after its last
        // use.
        for (const auto& model : History().Models())
            model->Data().Results = {1.5 * static_cast<double>(n), 2.5, -3.0 * static_cast<double>(n++)};
    }

    // The interface is cast down because the tests need Models() with the concrete model objects.
    core::ModelHistory& History() { return *dynamic_cast<core::ModelHistory*>(m_run->Models()); }

    // Members are destroyed in reverse order, so the run is let go before the folder that holds
    // its files.
    TempDir m_dir;
    std::shared_ptr<core::Run> m_run;
};

struct Change {
    const char* Name;
    // A failed ASSERT inside the function leaves just that function, so the caller has to ask for
    // fatal failures itself.
    std::function<void(core::Run&)> Apply;
};

// The changes the model edits make, each alone and all together.
const std::vector<Change>& Changes()
{
    static const std::vector<Change> changes = {
        {"a neutral gene in every model and the gene count",
         [](core::Run& run) {
             for (const auto& model : run.Models()->Items())
                 run.Models()->RefreshModel(model);
             run.Parameters()->Update(QLatin1String(keys::kGenes), 3, 3);
         }},
        {"the current model replaced by another one",
         [](core::Run& run) {
             IModelHistory* models = run.Models();
             // Models are numbered from 1, so this is the last one. It is an object of the list
             // itself and is edited in place, so its genes need putting back as well as the list.
             const auto other = models->Item(models->Count());
             other->AddNeutralGene();
             ASSERT_TRUE(models->ReplaceModel(models->CurrentModel(), other, 0));
         }},
        {"a function added and a setting removed",
         [](core::Run& run) {
             FunctionItem item;
             item.index = 99;
             item.name = QStringLiteral("Added");
             item.arity = 1;
             item.selected = true;
             run.FunctionSet()->AddFunction(item, 0);
             // The fixture writes this setting, so Remove must find it, and putting it back has to
             // return its text with the quotes.
             ASSERT_TRUE(run.Parameters()->Remove(QStringLiteral("run_gen#Comments")));
         }},
        {"another model made current, one removed, one added",
         [](core::Run& run) {
             IModelHistory* models = run.Models();
             // Moving to the last model first means that the model deleted next is not the current
             // one.
             models->GotoIndex(models->Count());
             models->DeleteModel(models->Item(1));
             models->NewModel(run);
         }},
    };
    return changes;
}

TEST_F(RunSnapshotTest, PutsBackTheRunAsItWasAfterEachChange)
{
    // These shared pointers keep a deleted model alive, so it can still be compared after it is
    // put back.
    std::vector<std::shared_ptr<core::Model>> objects = History().Models();
    std::vector<ModelFace> faces;
    for (const auto& model : objects)
        faces.push_back(FaceOf(*model));
    const int current = History().CurrentPosition();
    const std::vector<std::string> parameters = ParameterLines(*m_run);
    const std::vector<std::string> functions = FunctionNames(*m_run);

    // The expected state is not taken again between changes, so anything one PutBack leaves behind
    // also shows in the rounds after it.
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.Name);
        const core::RunSnapshot before(*m_run);
        ASSERT_TRUE(before.Taken());
        change.Apply(*m_run);
        ASSERT_FALSE(HasFatalFailure());
        // One difference is enough. Without any, the checks after PutBack would pass even if it
        // did nothing.
        const bool changed = History().Models() != objects || ParameterLines(*m_run) != parameters
                             || FunctionNames(*m_run) != functions || FaceOf(*objects[0]) != faces[0];
        ASSERT_TRUE(changed) << "the change changed nothing to put back";

        before.PutBack(*m_run);
        // Shared pointers compare by address, so equal copies of the models would fail here.
        EXPECT_EQ(History().Models(), objects) << "not the same model objects in the same order";
        EXPECT_EQ(History().CurrentPosition(), current);
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(FaceOf(*objects[i]), faces[i]) << "model " << i + 1;
        EXPECT_EQ(ParameterLines(*m_run), parameters);
        EXPECT_EQ(FunctionNames(*m_run), functions);
    }
}

// Put back, the run saves what the file held before the change.
TEST_F(RunSnapshotTest, ARunPutBackSavesWhatItHeldBefore)
{
    // Saving before the first read means both lists compared below come from files written by the
    // same Save. The second save goes to the same path, so the first list is read into memory
    // before it.
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const auto storedBefore = runfile::RunFileReader(m_run->Path().toStdString()).ReadModels();
    const core::RunSnapshot before(*m_run);
    // Here the changes pile up without a PutBack in between, and one snapshot has to undo them
    // together.
    for (const Change& change : Changes())
        change.Apply(*m_run);
    before.PutBack(*m_run);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const auto stored = runfile::RunFileReader(m_run->Path().toStdString()).ReadModels();
    // Stops on a different count, because the loop uses one index for both lists.
    ASSERT_EQ(stored.size(), storedBefore.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].Id, storedBefore[i].Id);
        EXPECT_EQ(stored[i].Genes, storedBefore[i].Genes);
        EXPECT_EQ(stored[i].Chromosome, storedBefore[i].Chromosome);
        // Shows that the mark for the current model is saved on the same model as before, after a
        // change had moved it.
        EXPECT_EQ(stored[i].Selected, storedBefore[i].Selected);
    }
}

} // namespace
