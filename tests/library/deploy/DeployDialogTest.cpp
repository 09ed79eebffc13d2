// The deploy-model dialog on the sample runs (real widgets, offscreen), its
// rules per problem category, and the run document's request from the
// dialog to the saved workbook.
#include "library/model/ModelFixture.h"

#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "platform/shellbase/DesktopOpener.h"
#include "library/foundation/HelpAddress.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/PromptRecorder.h"
#include "library/deploy/RequestHooks.h"
#include "support/LayoutChecks.h"
#include "library/foundation/RegistryLib.h"
#include "platform/shellbase/SettingsStore.h"
#include "tests/library/deploy/DialogParagraphs.h"
#include "tests/support/MissingSamples.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

using namespace modeltest;
using namespace deploy;

namespace {

// Per-user settings in a folder of their own.
struct Settings {
    // Declared before previous, and removed with all its files only after the destructor body has
    // put the old root back, so the store never points at a deleted folder.
    QTemporaryDir dir;
    // Read by the member initializer, before the constructor body changes the root. Moving this
    // into the body after SetRoot would save the temporary folder as the one to restore.
    QString previous = shellbase::SettingsStore::Root();
    Settings() { shellbase::SettingsStore::SetRoot(dir.path()); }
    ~Settings() { shellbase::SettingsStore::SetRoot(previous); }
};

// Clicks the first button whose caption matches exactly, the mnemonic's ampersand included, so
// "&Deploy" is found and "Deploy" is not. A missing button is recorded as a failure but does not
// end the test. Qt ignores a click on a disabled button, so a caller that needs the effect must
// check it, for example with OKPressed().
void Press(QDialog& dialog, const QString& caption)
{
    // findChildren searches the whole widget tree, so buttons nested in a button box or a group
    // are found too.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == caption) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

} // namespace

// Opens a fresh dialog for each sample with empty settings, so what is checked are the first-time
// defaults and not choices left by an earlier run.
TEST(DeployModelDialog, EachCategoryOffersItsChoices)
{
    Settings settings;
    // One row for each sample: whether the output list is offered, the output type chosen at
    // first, whether embedding can be switched, and the caption of the third figure. Where the
    // list is hidden the output type is expected to be 0.
    const struct {
        const char* file;
        bool outputVisible;
        int output;
        bool embedEnabled;
        const char* third;
    } cases[] = {
        {"Diabetes.gep", false, 0, true, "R-square"},
        {"BreastCancer.gep", true, 2, true, "Accuracy"},         // first time: Most Likely Class
        {"BreastCancerLogistic.gep", true, 1, true, "Accuracy"}, // first time: Probability[1]
        {"Multiplexer6.gep", false, 0, true, "Accuracy"},
        {"Sunspots.gep", false, 0, false, "R-square"},
    };
    for (const auto& c : cases) {
        ModelSample sample;
        // The program is set only on a run that opened, because || stops at the first failure.
        // Either failure means that the samples are not available.
        if (!sample.Open(c.file) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        frmDeployModelToExcel dialog;
        dialog.Init(*sample.Run);
        // The dialog is not shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the list would appear once the dialog does.
        EXPECT_EQ(dialog.OutputList()->isVisibleTo(&dialog), c.outputVisible) << c.file;
        EXPECT_EQ(dialog.OutputType(), c.output) << c.file;
        EXPECT_EQ(dialog.EmbedBox()->isEnabled(), c.embedEnabled) << c.file;
        EXPECT_TRUE(deploytest::Paragraphs(dialog).isEmpty()) << c.file << ": " << deploytest::Paragraphs(dialog).join(' ').toStdString();
        EXPECT_EQ(dialog.ModelNumberLabel()->text().toLong(), sample.Model->Index()) << c.file;
        EXPECT_EQ(dialog.Presenter().ThirdCaption(), c.third) << c.file;
        // A time series is expected to deploy its training records alone, even when the run has a
        // testing set. The same condition decides whether option 2 is enabled and whether both
        // sets are the default.
        const bool validation = sample.Run->HasTestingSet() && sample.Run->ProblemCategory() != categories::kTimeSeries;
        EXPECT_EQ(dialog.DataSetOption(2)->isEnabled(), validation) << c.file;
        EXPECT_EQ(dialog.DataSetsToDeployResults(), validation ? deploy::datasets::kBoth : deploy::datasets::kTraining) << c.file;
        EXPECT_TRUE(dialog.Presenter().Context().startsWith(QStringLiteral("location=deploymdexcel&ot=")));
    }
}

// Changes every choice in one dialog, accepts it, and expects a second dialog on the same run to
// start from those choices. Both share the temporary settings folder, which is the only link
// between them.
TEST(DeployModelDialog, ChoicesAreRememberedPerCategory)
{
    Settings settings;
    ModelSample sample;
    if (!sample.Open("BreastCancer.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    {
        // The block ends the first dialog before the second is built, so the second can know the
        // choices only from the stored settings.
        frmDeployModelToExcel dialog;
        dialog.Init(*sample.Run);
        // The training records can always be deployed alone.
        ASSERT_TRUE(dialog.DataSetOption(0)->isEnabled());
        // click() acts as the user would. It also emits clicked, which setChecked() does not.
        dialog.DataSetOption(0)->click();
        dialog.OutputList()->setCurrentIndex(0);
        // The click below toggles the box, so it switches embedding off only if the box is ticked
        // now.
        ASSERT_TRUE(dialog.EmbedBox()->isChecked());
        EXPECT_TRUE(deploytest::Paragraphs(dialog).isEmpty()) << deploytest::Paragraphs(dialog).join(' ').toStdString();
        dialog.EmbedBox()->click(); // off: labels off and disabled
        EXPECT_FALSE(dialog.LabelsBox()->isEnabled());
        EXPECT_FALSE(dialog.UseLabels());
        dialog.OpenBox()->setChecked(false);
        Press(dialog, QStringLiteral("&Deploy"));
        EXPECT_TRUE(dialog.OKPressed());
    }
    // None of the values expected below is a first-time default for this sample: it starts with
    // Most Likely Class, embedding on and, having a choice of sets, not necessarily the training
    // records alone.
    frmDeployModelToExcel again;
    again.Init(*sample.Run);
    EXPECT_TRUE(again.DataSetOption(0)->isChecked());
    EXPECT_EQ(again.OutputType(), outputtype::kRaw);
    EXPECT_FALSE(again.EmbedModel());
    EXPECT_FALSE(again.OpenExcel());
    // Cancel must leave OKPressed() false, even though the remembered choices come from a dialog
    // that was accepted.
    Press(again, QStringLiteral("&Cancel"));
    EXPECT_FALSE(again.OKPressed());
    // Looks past the dialog at the stored value itself: an unticked box is kept as the text 0.
    EXPECT_EQ(foundation::RegistryLib::GetSettingValue(QStringLiteral("DeployModelToExcel_1"),
                                                       QStringLiteral("chkEmbedModel.Value")),
              QStringLiteral("0"));
}

// The help button sends the dialog's context, built from what the dialog
// shows, and opens the deployment page of the help shipped with the program.
TEST(DeployModelDialog, HelpButtonOpensTheDeployPageWithTheContext)
{
    Settings settings;
    const QString help = QString(MRVN_BIN_DIR) + "/help/";
    QStringList opened;
    // Stands in for the desktop's browser: the address is noted down and true reports it as
    // opened, so no program is started.
    foundation::HelpAddress::SetOpener([&](const QUrl& url) {
        opened << url.toString(QUrl::FullyEncoded);
        return true;
    });
    foundation::HelpAddress::SetBaseSource([&] { return help + "index.html?"; });
    // The first row can leave embedding and ends with em=0. The second is a time series, where the
    // attempt to untick the box has no effect and em stays 1. Labels and opening are off in both.
    const struct {
        const char* file;
        const char* options; // output type, Embed Model, Use Labels, Open, after the dialog's changes
        const char* series;  // mode and predictions
    } cases[] = {
        {"BreastCancer.gep", "ot=1&em=0&ul=0&op=0", "tsm=&pr="},
        {"Sunspots.gep", "ot=0&em=1&ul=0&op=0", "tsm=Prediction&pr="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ModelSample sample;
        if (!sample.Open(c.file) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        frmDeployModelToExcel dialog;
        dialog.Init(*sample.Run);
        // Only a visible list is changed. The first row thus goes from its default to ot=1, while
        // the time series keeps ot=0.
        if (dialog.OutputList()->isVisibleTo(&dialog))
            dialog.OutputList()->setCurrentIndex(outputtype::kProbability);
        dialog.EmbedBox()->setChecked(false); // refused for a time series: stays embedded
        // Without embedding the labels box is already off and disabled, so it needs unticking only
        // where it is still enabled. In both cases the context ends up with ul=0.
        if (dialog.LabelsBox()->isEnabled())
            dialog.LabelsBox()->setChecked(false);
        dialog.OpenBox()->setChecked(false);
        // The list is shared by all rows, so it is emptied here for the count below to cover this
        // row's click alone.
        opened.clear();
        dialog.Help()->Button()->click();
        // The model number, fitness and third figure are taken from the dialog, not written out,
        // so the samples can be rebuilt with other figures without breaking this test.
        const QString context = QStringLiteral("location=deploymdexcel&") + c.options
                                + "&mn=" + dialog.ModelNumberLabel()->text() + "&fit=" + dialog.Presenter().Fitness()
                                + "&rs=" + dialog.Presenter().ThirdValue() + "&" + c.series;
        // The comparison ends with "&pr=", whose 4 characters are added to its position, so the
        // value after it is left out. If "&pr=" were missing, indexOf would give -1 and only 3
        // characters would remain, which fails the comparison.
        const QString shown = dialog.Help()->Context();
        EXPECT_EQ(shown.left(shown.indexOf("&pr=") + 4).toStdString(), context.toStdString());
        ASSERT_EQ(opened.size(), 1);
        // The page is Deploy.html in the folder of the base address, in place of index.html. The
        // whole address is compared, so nothing may follow the file name, the context included.
        EXPECT_EQ(opened.front().toStdString(),
                  QUrl::fromLocalFile(help + "Deploy.html").toString(QUrl::FullyEncoded).toStdString());
    }
    // Both functions refer to local variables of this test, so they must not stay installed after
    // it.
    foundation::HelpAddress::SetBaseSource({});
    foundation::HelpAddress::ResetOpener();
}

// The embedding box ticked and unticked while the dialog is shown, for each
// kind of run: the dialog shows every text whole, nothing covers anything,
// and it is no taller than what it shows needs.
TEST(DeployModelDialog, ShowsEveryTextWholeWithAndWithoutEmbedding)
{
    Settings settings;
    for (const char* file : {"BreastCancer.gep", "Diabetes.gep", "Sunspots.gep"}) {
        ModelSample sample;
        if (!sample.Open(file) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        frmDeployModelToExcel dialog;
        dialog.Init(*sample.Run);
        // Starts unticked where the run allows it, so that the first pass of the loop really
        // changes the box while the dialog is on screen.
        dialog.EmbedBox()->setChecked(false); // a time series stays embedded
        dialog.show();
        QCoreApplication::processEvents();
        // On, off and on again: the dialog has to grow and also shrink back, and the third pass
        // shows whether the first change left anything behind.
        for (const bool embed : {true, false, true}) {
            SCOPED_TRACE(std::string(file) + (embed ? ", embedded" : ", not embedded"));
            dialog.EmbedBox()->setChecked(embed);
            // Layout changes are carried out through posted events, so they must be handled before
            // the dialog is pictured and measured.
            QCoreApplication::processEvents();
            // For example, BreastCancer.gep gives deploy-model-BreastCancer-embedded and
            // deploy-model-BreastCancer-values. The first and third passes use the same name.
            layoutchecks::SavePicture(dialog, QStringLiteral("deploy-model-%1-%2")
                                                .arg(QFileInfo(QString::fromLatin1(file)).baseName())
                                                .arg(embed ? QStringLiteral("embedded") : QStringLiteral("values")));
            const QStringList faults = layoutchecks::DialogFaults(dialog);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            QLayout* layout = dialog.layout();
            // With wrapped text the height needed depends on the width, so it is asked for at the
            // dialog's present width. Only a layout without such content can be measured by its
            // size hint.
            const int need = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog.width())
                                                         : layout->totalSizeHint().height();
            EXPECT_LE(dialog.height(), need);
            EXPECT_TRUE(deploytest::Paragraphs(dialog).isEmpty()) << deploytest::Paragraphs(dialog).join(' ').toStdString();
        }
    }
}

// The file name the user typed gets the workbook's extension: kept when it
// fits (in any case), replaced when it is another workbook's, added to any
// other name.
TEST(DeployTarget, TypedNamesGetTheWorkbooksExtension)
{
    // The less obvious rows: .XLSX fits in spite of its case and is kept as typed; .v2 is no
    // workbook extension, so run.v2 becomes run.v2.xlsx; a dot in a folder's name does not count,
    // so a.xlsx.d/model gets .xlsm at its end. A name that is only .xlsm counts as a name without
    // an extension, so .xlsx is added to it and nothing is replaced.
    const struct {
        const char* typed;
        bool embed;
        const char* path;
    } cases[] = {
        {"/w/deploy1.xlsx", false, "/w/deploy1.xlsx"},  {"/w/deploy1.xlsx", true, "/w/deploy1.xlsm"},
        {"/w/deploy1.XLSX", false, "/w/deploy1.XLSX"},  {"/w/deploy1.xlsm", true, "/w/deploy1.xlsm"},
        {"/w/deploy1.xlsm", false, "/w/deploy1.xlsx"},  {"/w/deploy1.xls", true, "/w/deploy1.xlsm"},
        {"/w/deploy1", false, "/w/deploy1.xlsx"},       {"/w/deploy1", true, "/w/deploy1.xlsm"},
        {"/w/run.v2", false, "/w/run.v2.xlsx"},         {"/w/a.xlsx.d/model", true, "/w/a.xlsx.d/model.xlsm"},
        {"/w/.xlsx", false, "/w/.xlsx"},                {"/w/.xlsm", false, "/w/.xlsm.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TargetWorkbook::WithExtension(QString::fromLatin1(c.typed), c.embed).toStdString(), c.path)
            << c.typed << (c.embed ? " embedded" : "");

    // The dialog proposes the run's name in the run's folder, and hands back
    // the typed name so amended.
    QString proposed;
    // Takes the place of the file choice: it keeps the proposed name and always answers with a
    // .xlsx name, whatever kind of workbook is asked for.
    TargetWorkbook::SetAskHook([&](const QString& name, const QString&) {
        proposed = name;
        return QStringLiteral("/w/deploy1.xlsx");
    });
    // Not embedded: the answer's extension fits and comes back unchanged.
    EXPECT_EQ(TargetWorkbook::AskDeploymentFileName(QStringLiteral("Diabetes"), false, nullptr, QStringLiteral("/runs")),
              QStringLiteral("/w/deploy1.xlsx"));
    EXPECT_EQ(proposed, QStringLiteral("/runs/Diabetes.xlsx"));
    // Embedded: the same answer, /w/deploy1.xlsx, must come back as .xlsm.
    EXPECT_EQ(TargetWorkbook::AskDeploymentFileName(QStringLiteral("Diabetes"), true, nullptr, QStringLiteral("/runs")),
              QStringLiteral("/w/deploy1.xlsm"));
    TargetWorkbook::SetAskHook(nullptr);
    // Only the folder exists, not the run's file, so the start folder has to follow from the path
    // alone.
    QTemporaryDir runs;
    EXPECT_EQ(TargetWorkbook::StartFolder(runs.filePath(QStringLiteral("Diabetes.gep"))), runs.path());
}

// Plays the user through hooks for the dialog, the file choice and the opening, and sends one
// request after another with the same run. The steps build on each other: the workbook saved first
// is the one locked later, and the count of prompts runs through to the end.
TEST(DeployRequest, FromTheDialogToTheSavedWorkbookAndItsOpening)
{
    Settings settings;
    PromptRecorder prompts;
    deploytest::RequestHooks hooks;
    ModelSample sample;
    if (!sample.Open("Diabetes.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    QTemporaryDir dir;
    QString opened;
    QString proposed;
    QString answer = dir.filePath(QStringLiteral("diabetes"));
    // answer is captured by reference, so a later step steers the next request by assigning to it.
    // Name and filter are joined with a bar to be checked together and split again below.
    TargetWorkbook::SetAskHook([&](const QString& name, const QString& filter) {
        proposed = name + QLatin1Char('|') + filter;
        return answer;
    });
    TargetWorkbook::SetOpenHook([&](const QString& path) { opened = path; });
    bool accept = true;
    // accept is captured by reference as well, which lets later steps switch between Deploy and
    // Cancel without a new hook. The opening box is set explicitly so that a remembered choice
    // cannot decide the outcome.
    SetDialogHook([&](frmDeployModelToExcel& dialog) {
        dialog.OpenBox()->setChecked(true);
        Press(dialog, accept ? QStringLiteral("&Deploy") : QStringLiteral("&Cancel"));
    });

    // The request is complete when this returns: the file and the opened path are checked straight
    // away, without turning the event loop.
    DeploySelectedModelToExcel(sample.Run, nullptr);
    // The typed name had no extension and the model is embedded, so diabetes must be saved as
    // diabetes.xlsm.
    const QString path = answer + QStringLiteral(".xlsm");
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".xlsm|EXCEL files (*.xlsm)"))) << proposed.toStdString();
    // The dialog starts in the run's folder.
    const QString runFolder = QFileInfo(sample.Run->OriginalPath()).absolutePath();
    EXPECT_EQ(QFileInfo(proposed.section(QLatin1Char('|'), 0, 0)).absolutePath(), runFolder)
        << proposed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('\n')).toStdString();

    // Not opened afterwards: the user is told where the workbook is. A typed
    // extension that does not fit the embedded model is replaced.
    SetDialogHook([&](frmDeployModelToExcel& dialog) {
        dialog.OpenBox()->setChecked(false);
        Press(dialog, QStringLiteral("&Deploy"));
    });
    answer = dir.filePath(QStringLiteral("typed.xlsx"));
    opened.clear();
    DeploySelectedModelToExcel(sample.Run, nullptr);
    const QString typed = dir.filePath(QStringLiteral("typed.xlsm"));
    EXPECT_TRUE(QFileInfo::exists(typed));
    // Neither the name as typed nor typed.xlsx.xlsm may exist: the extension is replaced, not
    // ignored or added to.
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_FALSE(QFileInfo::exists(answer + QStringLiteral(".xlsm")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompts.Shown.isEmpty()) << "a deployment that is not opened tells nothing about its result";
    // Back to the first target and to a dialog that opens the workbook, which the steps below rely
    // on.
    answer = dir.filePath(QStringLiteral("diabetes"));
    SetDialogHook([&](frmDeployModelToExcel& dialog) {
        dialog.OpenBox()->setChecked(true);
        Press(dialog, accept ? QStringLiteral("&Deploy") : QStringLiteral("&Cancel"));
    });

    // Open in LibreOffice: the lock file refuses the target and nothing changes.
    const QDateTime written = QFileInfo(path).lastModified();
    // The lock file stands beside the workbook and is named .~lock. followed by the workbook's
    // full name and #. Here an empty one is enough for the target to count as locked.
    QFile lock(dir.filePath(QStringLiteral(".~lock.diabetes.xlsm#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    opened.clear();
    DeploySelectedModelToExcel(sample.Run, nullptr);
    // The earlier requests prompted nothing, so the refusal is the first and only message.
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown.front(), QString::fromLatin1(TargetWorkbook::kLockedMessage));
    EXPECT_TRUE(opened.isEmpty());
    // The unchanged time of writing shows that the refused request did not touch the workbook
    // saved before.
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_FALSE(TargetWorkbook::IsFileLocked(dir.filePath(QStringLiteral("none.xlsx"))));

    // Cancel in the dialog, or in the file choice: nothing happens.
    QFile::remove(lock.fileName());
    // The lock file is gone by now. Left in place, it could cause a refusal and hide whether
    // Cancel itself ends the request.
    accept = false;
    DeploySelectedModelToExcel(sample.Run, nullptr);
    accept = true;
    // An empty answer is what a cancelled file choice gives. The dialog is accepted again here, so
    // the request gets as far as that choice.
    answer.clear();
    DeploySelectedModelToExcel(sample.Run, nullptr);
    // Still the one message about the lock: neither way of cancelling adds another.
    EXPECT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

// Stops a deployment at chosen points and once aims it at a missing folder, each time over or
// beside an existing file. That file must keep its bytes and stay alone in its folder until the
// last, undisturbed deployment replaces it.
TEST(DeployRequest, AStoppedOrFailedDeploymentSavesNothingAndSaysSo)
{
    PromptRecorder prompts;
    ModelSample sample;
    if (!sample.Open("BreastCancer.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cancer.xlsx"));
    {
        // The block closes the file, so its text is on disk before the first deployment starts.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's earlier workbook");
    }
    DeployOptions options;
    options.embed = false;
    BuildProgress stopped;
    // Refuses at the very first question, before any step can get further.
    stopped.goOn = [] { return false; };
    QString reason;
    EXPECT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, path, options, stopped, reason),
              DeployStatus::Cancelled);
    EXPECT_FALSE(reason.isEmpty());
    // Stopped at any later step (reading the records, building, computing,
    // writing): the same.
    int asks = 0;
    BuildProgress counting;
    // Always true, as asks is at least 1 after the increment: the run is never stopped and its
    // questions are counted.
    counting.goOn = [&] { return ++asks > 0; };
    // A folder of its own, because this deployment succeeds and its file would otherwise upset the
    // count of files in dir.
    QTemporaryDir scratch;
    ASSERT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, scratch.filePath(QStringLiteral("all.xlsx")),
                                                       options, counting, reason),
              DeployStatus::Saved);
    // Makes sure that stops at 2, 3 and half the count all fall inside a run. With the smallest
    // count allowed, 4, the half is 2.
    ASSERT_GT(asks, 3);
    // The save asks again and again while it packs the file, as long as that
    // takes: the steps before it are counted, the save's first ask is the last.
    for (const int stopAt : {2, 3, asks / 2, -1}) {
        int asked = 0;
        bool saving = false;
        BuildProgress late;
        // Once the save is announced, saving stays true, whatever messages follow.
        late.message = [&](const std::string& text) { saving = saving || text == "Saving the Excel file..."; };
        // A positive stopAt refuses at that question: with 3, the comparisons 1 < 3 and 2 < 3 go
        // on and 3 < 3 stops. With -1 it agrees until the save is announced and refuses from then
        // on.
        late.goOn = [&] { return stopAt < 0 ? !saving : ++asked < stopAt; };
        // Emptied so that the text left by the previous round cannot satisfy the check below.
        reason.clear();
        EXPECT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, path, options, late, reason),
                  DeployStatus::Cancelled)
            << stopAt;
        EXPECT_EQ(reason, QString::fromLatin1(DeploymentRun::kStopped)) << stopAt;
    }
    // A target in a folder that does not exist: failed, with the reason.
    EXPECT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, dir.filePath(QStringLiteral("no/such/x.xlsx")),
                                                       options, {}, reason),
              DeployStatus::Failed);
    EXPECT_FALSE(reason.isEmpty());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's earlier workbook"));
    // Hidden files are listed too, so a temporary file left under a dotted name would be counted.
    // The one file allowed is the user's workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The same run, target and options save once nothing stops them, so the earlier results came
    // from the stops and not from the existing file.
    EXPECT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, path, options, {}, reason), DeployStatus::Saved);
}

// "Open file after deployment" on a computer with no program for workbooks:
// the user hears where the workbook was written.
TEST(DeployRequest, WorkbookThatCannotBeOpenedIsNamedToTheUser)
{
    PromptRecorder prompts;
    QTemporaryDir dir;
    // The spaces are deliberate: the name must reach the opener and the message in one piece.
    const QString path = dir.filePath(QStringLiteral("model of run.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // With sh -c, the word after the script becomes $0, so an argument added behind "opener" is
    // $1. The script writes a complaint to the error output and ends with code 3, as an opener
    // does that finds no program.
    shellbase::DesktopOpener::SetCommand(
        {"sh", "-c", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", "opener"});
    TargetWorkbook::OpenInExcel(path);
    // The opener is a separate process whose failure can arrive after the call has returned.
    // Events are turned until the message appears, for five seconds at most, so a missing message
    // fails the test and does not hang it.
    QDeadlineTimer deadline(5000);
    while (prompts.Shown.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Put back before the ASSERT below, which leaves the test at once when it fails and would keep
    // the failing command for later tests.
    shellbase::DesktopOpener::SetCommand({});
    ASSERT_EQ(prompts.Shown.size(), 1);
    // Only the beginning is compared, with the full path in it. The message goes on after that,
    // and the next check looks for the program it names.
    EXPECT_TRUE(prompts.Shown.front().startsWith("The workbook was written to " + path + ", but it could not be opened"))
        << prompts.Shown.front().toStdString();
    EXPECT_TRUE(prompts.Shown.front().contains("LibreOffice Calc"));
}
