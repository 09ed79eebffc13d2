// The run tree's model edits on a run of 100,000 records, with and without
// numerical constants: Add Neutral Gene (to the run, or to the model) and
// Change Seed Model (with Constants) save and copy the run behind their
// wait form, and the seed editor's Test, OK and Add Neutral Gene test the
// seed (and save the copy) behind theirs. Stopped, the models, the working
// file and the user's file are as they were and the window answers; then
// each runs to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/WaitHelpers.h"
#include "library/runner/frmChangeSeed.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Operators.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace journeys {
namespace {

using testsupport::CancelWhileItRuns;
using testsupport::WaitFormCancel;

constexpr int kRecords = 100000;

// The models as the user sees them: each one's genes and seed, and the
// current one.
struct ModelsSeen {
    std::vector<long> Genes;
    std::vector<QString> Seeds;
    long Current = 0;
    bool operator==(const ModelsSeen&) const = default;
};

ModelsSeen Seen(IRun& run)
{
    ModelsSeen seen;
    for (const auto& model : run.Models()->Items()) {
        seen.Genes.push_back(model->Genes());
        seen.Seeds.push_back(model->ChromosomeText());
    }
    seen.Current = run.Models()->CurrentIndex();
    return seen;
}

// The models a run file holds: each one's genes and seed, and which one is
// current.
std::vector<std::string> StoredModels(const QString& file)
{
    std::vector<std::string> models;
    for (const auto& m : runfile::RunFileReader(file.toStdString()).ReadModels()) {
        std::string line = std::to_string(m.Genes) + (m.Selected ? " current:" : ":");
        for (int code : m.Chromosome)
            line += " " + std::to_string(code);
        models.push_back(line);
    }
    return models;
}

// The kinds of run the edits are made on: the commands that edit them, and
// whether the models carry numerical constants.
struct EditedKind {
    const char* Name;
    bool Constants;
    long ChangeSeed;
    long AddNeutralGene;
};

class ModelEditsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Seed = 23;
        spec.Source = QStringLiteral("edits-large.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] + x[2]; };
        s_run = WriteGeneratedRun(QStringLiteral("edits-large.gep"), spec, "FF_1_3.db");
        // The same records, the models evolved with numerical constants.
        s_constantsRun = WriteGeneratedRun(QStringLiteral("edits-constants.gep"), spec, "FF_1_3.db");
        const std::string key = runfile::keys::kNCuse;
        const auto hash = key.find('#');
        runfile::SqliteDb db(QFile::encodeName(s_constantsRun).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(
            db, {key.substr(0, hash), key.substr(hash + 1), runfile::ParamValue::FromBool(true)});
    }

protected:
    // Opens a copy of the run of the kind, evolves it, and stops then
    // finishes each edit.
    void EditAndStop(const EditedKind& kind);

    static QString s_run, s_constantsRun;
};

QString ModelEditsStopJourney::s_run;
QString ModelEditsStopJourney::s_constantsRun;

TEST_F(ModelEditsStopJourney, StoppedEditsLeaveTheRunAndItsFilesAsTheyWereThenEachRunsToItsEnd)
{
    const EditedKind kinds[] = {
        {"without constants", false, cmd::kChangeSeedModel, cmd::kAddNeutralGenesToModel},
        {"with numerical constants", true, cmd::kChangeSeedModelWithConstants, cmd::kAddNeutralGene},
    };
    for (const EditedKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_NO_FATAL_FAILURE(EditAndStop(kind));
    }
}

void ModelEditsStopJourney::EditAndStop(const EditedKind& kind)
{
    shell::BaseChild* window =
        OpenCopy(kind.Constants ? s_constantsRun : s_run,
                 kind.Constants ? QStringLiteral("edits-constants-copy.gep") : QStringLiteral("edits.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_TRUE(Evolve(window, QStringLiteral("2"))) << "the generated run did not evolve";
    const auto run = RunOf(window);
    ASSERT_EQ(run->Models()->CurrentModel()->HasConstants(), kind.Constants);
    const QString path = run->OriginalPath();
    ASSERT_GT(run->Models()->Count(), 0);
    const ModelsSeen modelsBefore = Seen(*run);
    const QByteArray userFile = Checksum(path);
    const QByteArray workingFile = Checksum(run->Path());
    const QString clone = run->Path() + QStringLiteral(".clone");
    auto& show = document::frmTree::ShowSeedEditor();
    const auto original = show;
    bool shown = false;
    show = [&](QDialog&) { shown = true; };
    Shell().m_prompts.clear();

    // Add Neutral Gene(s), stopped as its save starts.
    CancelWhileItRuns("the save of the neutral genes", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.0,
                      [&] { EXPECT_TRUE(Shell().ClickMenu(kind.AddNeutralGene)); });
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("stopped"))) << "the Stop was not told";
    EXPECT_TRUE(Seen(*run) == modelsBefore) << "the stopped command changed the models";
    EXPECT_EQ(Checksum(run->Path()), workingFile) << "the stopped command changed the working file";

    // Change Seed Model (with Constants), stopped while the copy of the run
    // is opened. The run is saved into its working file before it is
    // copied: that file then holds the models it held.
    const std::vector<std::string> storedBefore = StoredModels(run->Path());
    ASSERT_FALSE(storedBefore.empty());
    CancelWhileItRuns("the opening of the copy", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.5,
                      [&] { EXPECT_TRUE(Shell().ClickMenu(kind.ChangeSeed)); });
    EXPECT_FALSE(shown) << "the editor showed after a Stop";
    EXPECT_FALSE(QFile::exists(clone)) << "the copy was left beside the run";
    EXPECT_TRUE(Seen(*run) == modelsBefore);
    EXPECT_EQ(StoredModels(run->Path()), storedBefore) << "the stopped command changed the working file's models";
    EXPECT_EQ(Checksum(path), userFile) << "the user's file changed";

    // The window answers: both run to their end.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(kind.AddNeutralGene));
    EXPECT_TRUE(Shell().ClickMenu(kind.AddNeutralGene));
    ExpectNothingSaid("the neutral gene");
    const ModelsSeen grown = Seen(*run);
    ASSERT_EQ(grown.Genes.size(), modelsBefore.Genes.size());
    for (std::size_t i = 0; i < grown.Genes.size(); ++i)
        EXPECT_EQ(grown.Genes[i], modelsBefore.Genes[i] + 1) << "model " << i + 1;
    EXPECT_NE(StoredModels(run->Path()), storedBefore);
    EXPECT_TRUE(run->Changed());

    // In the editor: Test and OK stopped while the engine tests the seed
    // leave the editor, the copy's file and the run's as they were; then
    // Test, Add Neutral Gene and OK run to their end.
    QString edited;
    show = [&](QDialog& dialog) {
        shown = true;
        auto& editor = dynamic_cast<runner::SeedEditorDialog&>(dialog);
        editor.show();
        const QString copyFile = editor.Presenter()->Run()->Path();
        EXPECT_NE(copyFile, run->Path()) << "the editor works on the run itself";
        EXPECT_FALSE(QFile::exists(clone)) << "the run was copied beside itself";
        const QByteArray copyBytes = Checksum(copyFile);
        const QByteArray runBytes = Checksum(run->Path());
        const QString text = editor.txtModel->toPlainText();
        const QString message = editor.lblError->text();
        const QString genes = editor.lblGenes->text();
        const ModelsSeen copyModels = Seen(*editor.Presenter()->Run());
        // Where each command is stopped: the seed's test as the engine reads
        // the records; Add Neutral Gene as its trial starts, in its trial
        // and in its save of the copy.
        const struct {
            QPushButton* Button;
            double From;
        } stops[] = {{editor.cmdTest, 0.1},
                     {editor.OKButton, 0.1},
                     {editor.cmdAddGene, 0.0},
                     {editor.cmdAddGene, 0.1},
                     {editor.cmdAddGene, 0.65}};
        for (const auto& stop : stops) {
            SCOPED_TRACE(stop.Button->objectName().toStdString() + " from " + std::to_string(stop.From));
            CancelWhileItRuns("the command of the editor", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel,
                              stop.From, [&] { stop.Button->click(); });
            EXPECT_TRUE(editor.isVisible()) << "the stopped command closed the editor";
            EXPECT_FALSE(editor.OKPressed);
            EXPECT_EQ(editor.txtModel->toPlainText(), text);
            EXPECT_EQ(editor.lblError->text(), message);
            EXPECT_EQ(editor.lblGenes->text(), genes);
            EXPECT_TRUE(editor.cmdTest->isEnabled()) << "the editor was left disabled";
            EXPECT_TRUE(Seen(*editor.Presenter()->Run()) == copyModels)
                << "the stopped command changed the copy's models";
            EXPECT_EQ(Checksum(copyFile), copyBytes) << "the stopped command changed the copy's file";
            EXPECT_EQ(Checksum(run->Path()), runBytes) << "the stopped command changed the run's file";
        }
        EXPECT_TRUE(Shell().m_prompts.empty());
        editor.cmdTest->click();
        EXPECT_TRUE(editor.lblError->text().startsWith(QStringLiteral("Seed is correct")))
            << editor.lblError->text().toStdString();
        editor.cmdAddGene->click();
        edited = editor.txtModel->toPlainText();
        editor.OKButton->click();
        EXPECT_TRUE(editor.OKPressed);
    };
    EXPECT_TRUE(Shell().ClickMenu(kind.ChangeSeed));
    show = original;
    EXPECT_TRUE(shown);
    const long current = grown.Current;
    ASSERT_GT(current, 0);
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), grown.Genes[std::size_t(current - 1)] + 1);
    EXPECT_EQ(run->Models()->CurrentModel()->ChromosomeText(), edited);
    EXPECT_FALSE(QFile::exists(clone));
    EXPECT_EQ(Checksum(path), userFile) << "the user's file changed before a save";
}

} // namespace
} // namespace journeys
