/*
 * Opens runs of earlier formats as a user would and checks what comes out: older run files are
 * upgraded, old run databases are converted, and files that cannot be opened are refused with a
 * message. The input is made in the test's own folder, either by rewriting a sample in an older
 * layout or by writing a stub database file whose content is supplied by a fake reader. That
 * reader is installed through RunLoadHelper::SetJetOpener, which is shared by the whole program,
 * so it is set before the file is opened and cleared after each test. Several tests also compare
 * the file's bytes before and after, since only Save may change the user's file.
 */
#include "DocumentShellFixture.h"
#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/Base.h"
#include "library/document/runfile/RunLoadHelper.h"
#include "library/foundation/Logger.h"
#include "library/foundation/frmWait.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "library/runner/ctlRun.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/oldruns/FakeJetReader.h"
#include "platform/oldruns/OldRunFixture.h"
#include "shell/BaseChild.h"
#include "tests/support/SmallDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

// Turns a Qt path into the narrow, file-system encoded form that std::ofstream and SqliteDb take.
inline std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

namespace documenttest {
namespace {

class OlderRunShellTest : public DocumentShellFixture {
protected:
    void TearDown() override
    {
        // The opener is static and outlives the test; a fake left in place would answer for the
        // databases of the next one.
        document::RunLoadHelper::SetJetOpener({});
        DocumentShellFixture::TearDown();
    }
    // Opens a file through the menu and returns its window, or null when no window was added. The
    // refusal tests rely on the null; the count is compared because windows of earlier openings
    // may still be there.
    shell::BaseChild* Open(const QString& path)
    {
        const size_t before = RunWindows().size();
        OpenWithCommand(path);
        auto windows = RunWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }
    // A sample run written in the layout of an older version.
    QString OldSample(const QString& sample, const char* version)
    {
        const QString current = Sample(sample);
        const QString old = m_dir.filePath(QStringLiteral("old-") + sample);
        // The current-version copy stays beside the old one: "BreastCancer.gep" gives
        // "old-BreastCancer.gep", and the first can still serve as a reference.
        oldfixture::WriteOldRunFile(Native(old), version, Native(current));
        return old;
    }
    // Evolves through the Run panel of the last window opened. The run passed in is used only for
    // the closing check, so it must be the one shown in that window. A failed ASSERT in here
    // leaves this helper, not the calling test.
    void Evolve(IRun& run, const char* generations)
    {
        document::Base* base = BaseOf(RunWindows().back());
        Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
             QStringLiteral("Run"), ObjectToVariant<IRun>(base->Run()));
        auto* panel = qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel));
        ASSERT_NE(panel, nullptr);
        auto* list = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbStopCondition")));
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
        list->setCurrentIndex(index);
        // Selecting by code does not emit activated, nor does setText emit editingFinished; both
        // are sent by hand so that the panel takes the values.
        emit list->activated(index);
        auto* box = qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtStopValue")));
        box->setText(QLatin1String(generations));
        emit box->editingFinished();
        qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
        // Waiting comes first, otherwise the run could still be busy when it is checked.
        panel->Presenter().WaitForSeries();
        QApplication::processEvents();
        EXPECT_FALSE(run.IsBusy());
    }
};

// File > Open on a version 4.3 run: it opens upgraded, evolves, and reaches
// the user's file only when saved.
TEST_F(OlderRunShellTest, AnOlderRunOpensFromTheMenuEvolvesAndIsSavedInTheCurrentVersion)
{
    Start();
    const QString path = OldSample(QStringLiteral("BreastCancer.gep"), "4.3");
    const QByteArray before = fixture::ReadAll(path);
    shell::BaseChild* window = Open(path);
    ASSERT_NE(window, nullptr) << "the older run opens in a window";
    std::shared_ptr<IRun> run = RunOf(window);
    EXPECT_EQ(run->ProblemCategory(), 1);
    // This is the untouched sample that OldSample started from; the upgraded run must hold the
    // same data.
    auto reference = core::RunFiles::OpenRunFile(m_dir.filePath(QStringLiteral("BreastCancer.gep")));
    ASSERT_EQ(run->GetDataset(1)->Rows(), reference->GetDataset(1)->Rows());
    EXPECT_EQ(run->GetDataset(1)->GetItem(0, 3), reference->GetDataset(1)->GetItem(0, 3));
    EXPECT_EQ(run->GetDataset(1)->GetLabel(0), reference->GetDataset(1)->GetLabel(0));

    Evolve(*run, "10");
    ASSERT_GT(run->Models()->Count(), 0) << "a run evolves on the upgraded file";
    EXPECT_EQ(fixture::ReadAll(path), before) << "the user's file is untouched until Save";

    // The command names the run to be saved by its hash code.
    Send(cmd::kSave, QStringLiteral("MainBar_Save"), QStringLiteral("HWND"), run->HashCode());
    // Read from the user's own path, which held version 4.3 until now.
    EXPECT_EQ(core::RunFiles::GetRunFileVersion(path), QStringLiteral("5.0"));
    auto saved = core::RunFiles::OpenRunFile(path);
    EXPECT_EQ(saved->Models()->Count(), run->Models()->Count());
}

// A function-finding run whose response has two values is opened as a
// logistic-regression run, and the user is told.
TEST_F(OlderRunShellTest, TheUserIsToldWhenAFunctionFindingRunBecomesLogisticRegression)
{
    Start();
    const QString path = OldSample(QStringLiteral("BreastCancer.gep"), "4.0");
    {
        // The inner scope closes the database before the shell opens the file. Writing category 0
        // turns the sample into a function-finding run while its two-valued response stays, so
        // opening must yield category 4.
        runfile::SqliteDb db(Native(path), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE RunParameters SET intvalue = 0 WHERE element = 'ProblemCategory'");
    }
    shell::BaseChild* window = Open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(RunOf(window)->ProblemCategory(), 4);
    EXPECT_TRUE(Prompted(QStringLiteral("the run is now a logistic-regression run")));
}

// The log tells a current run file, read as it is, from an older one that
// was upgraded first.
TEST_F(OlderRunShellTest, TheLogTellsACurrentRunFromAnUpgradedOne)
{
    Start();
    // The logger's state is shared by the program, so it is cleared before this test's
    // configuration is put in.
    foundation::Logger::ResetForTesting();
    const QString logPath = m_dir.filePath(QStringLiteral("open.log"));
    QFile config(m_dir.filePath(QStringLiteral("log.xml")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"(<configuration><appSettings><add key="Log" value="1"/>)"
                                R"(<add key="LogPath" value="%1"/></appSettings></configuration>)")
                     .arg(logPath)
                     .toUtf8());
    // Closing writes out the buffered text; Load would otherwise find an incomplete file.
    config.close();
    shellbase::ConfigurationSettings configuration;
    configuration.Load(config.fileName());
    foundation::Logger::SetConfiguration(&configuration);
    // The messages of the opening, without the date in front.
    const auto logged = [&] {
        // Keeps the lines that hold the CreateRun marker and returns what follows it, so a line
        // ending in " - CreateRun - Entering Run Load" gives "Entering Run Load". A log that
        // cannot be opened gives an empty list.
        QStringList messages;
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                if (line.contains(QStringLiteral(" - CreateRun - ")))
                    messages << line.section(QStringLiteral(" - CreateRun - "), 1).trimmed();
        return messages;
    };

    ASSERT_NE(Open(Sample(QStringLiteral("Diabetes.gep"))), nullptr);
    const QStringList current = logged();
    EXPECT_TRUE(current.contains(QStringLiteral("Entering Run Load, no upgrade"))) << current.join('|').toStdString();
    // A string list compares whole entries, so the longer "Entering Run Load, no upgrade" does not
    // count as a match here.
    EXPECT_FALSE(current.contains(QStringLiteral("Entering Run Load"))) << current.join('|').toStdString();

    ASSERT_NE(Open(OldSample(QStringLiteral("BreastCancer.gep"), "4.3")), nullptr);
    // The log still holds the first opening; skipping as many messages as it had leaves those of
    // the second.
    const QStringList upgraded = logged().mid(current.size());
    EXPECT_TRUE(upgraded.contains(QStringLiteral("Entering Run Load"))) << upgraded.join('|').toStdString();
    EXPECT_FALSE(upgraded.contains(QStringLiteral("Entering Run Load, no upgrade")))
        << upgraded.join('|').toStdString();
    // The logger was given the address of a local configuration, so it is reset before that object
    // goes away.
    foundation::Logger::ResetForTesting();
}

// An old run database converts, its models are tested again, and the run
// is marked converted: Save asks before writing over the old file.
TEST_F(OlderRunShellTest, AnOldRunDatabaseIsConvertedAndItsModelsTestedAgain)
{
    Start();
    const QString path = m_dir.filePath(QStringLiteral("old.mdb"));
    // The header has zero bytes inside, so its length of 20 is given explicitly; a plain C string
    // would end at the first one. With 2028 zeros the file is 2048 bytes long. The temporary
    // stream closes at the end of the statement, so the file is complete when it is read.
    std::ofstream(Native(path), std::ios::binary)
        << std::string("\0\1\0\0Standard Jet DB\0", 20) << std::string(2028, '\0');
    const QByteArray before = fixture::ReadAll(path);
    // The fake ignores the path and builds a fresh reader for each call, so the rows come from
    // OldRun() and not from the stub file.
    document::RunLoadHelper::SetJetOpener(
        [](const std::string&) { return std::make_unique<oldfixture::FakeJetReader>(oldfixture::OldRun()); });
    shell::BaseChild* window = Open(path);
    ASSERT_NE(window, nullptr) << "the old run database opens";
    std::shared_ptr<IRun> run = RunOf(window);
    EXPECT_TRUE(run->Converted());
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(run->GetDataset(1)->Rows(), 6);
    // Asserted because the loop reads models 1 and 2; Item counts from 1.
    ASSERT_EQ(run->Models()->Count(), 2);
    for (long i = 1; i <= 2; ++i)
        EXPECT_GT(run->Models()->Item(i)->TrainingAccuracy(), 0) << "model " << i << " was tested again";
    // A data set that cannot be converted does not stop the opening, but the user has to hear of
    // it.
    EXPECT_TRUE(Prompted(QStringLiteral("The data set \"Testing\" of the old run could not be converted")));
    EXPECT_EQ(fixture::ReadAll(path), before);
}

// While the models of a converted run are tested again, the progress form
// names each model in turn.
TEST_F(OlderRunShellTest, TheProgressNamesEachModelOfAConvertedRunWhileItIsTestedAgain)
{
    Start();
    const QString path = m_dir.filePath(QStringLiteral("old.mdb"));
    std::ofstream(Native(path), std::ios::binary)
        << std::string("\0\1\0\0Standard Jet DB\0", 20) << std::string(2028, '\0');
    document::RunLoadHelper::SetJetOpener(
        [](const std::string&) { return std::make_unique<oldfixture::FakeJetReader>(oldfixture::OldRun()); });
    // The wait form of the opening, noting what its label reads at each model.
    struct Steps final : foundation::frmWait {
        QStringList shown;
        bool Continue(long record, const QString& message) override
        {
            // The base class runs first so that the label already shows the new message when it is
            // read. Its answer is passed on unchanged, so the form still decides whether loading
            // goes on.
            const bool goOn = frmWait::Continue(record, message);
            if (message.startsWith(QStringLiteral("Upgrading model")))
                shown << LabelText();
            return goOn;
        }
    } steps;
    steps.show();
    long errorNumber = 0;
    // The loader is called directly instead of through the menu, so that this form can be handed
    // in.
    std::shared_ptr<IRun> run = document::RunLoadHelper::LoadRun(path, errorNumber, &steps);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->Models()->Count(), 2);
    // The whole list is compared: each model is named once, in order, and the label reads exactly
    // as the message.
    EXPECT_EQ(steps.shown, QStringList({QStringLiteral("Upgrading model 1"), QStringLiteral("Upgrading model 2")}));
    for (long i = 1; i <= 2; ++i)
        EXPECT_GT(run->Models()->Item(i)->TrainingAccuracy(), 0) << "model " << i << " was tested again";
}

// A run is opened from a working copy in the temporary folder (an old run
// database from a copy converted there): a folder too full for the copy is
// named, and the user's file is left as it was.
TEST_F(OlderRunShellTest, ARunWhoseTemporaryFolderIsFullIsRefusedNamingTheFolder)
{
    // The test runs in two passes. Without this variable it starts itself again on a small disk
    // and returns; with it, the pass below does the actual checking.
    const QByteArray fullDisk = qgetenv("MRVN_FULL_DISK_DIR");
    if (fullDisk.isEmpty()) {
        // The name given must match this test's suite and name, so renaming the test means
        // changing the string too.
        testsupport::RunAgainOnASmallDisk(m_dir.path(),
                                          "OlderRunShellTest.ARunWhoseTemporaryFolderIsFullIsRefusedNamingTheFolder");
        return;
    }
    Start();
    const QString old = m_dir.filePath(QStringLiteral("old.mdb"));
    // The padding brings the file to 2048 + 16384 = 18432 bytes, so its copy needs more room than
    // the bare stub of the other tests.
    std::ofstream(Native(old), std::ios::binary)
        << std::string("\0\1\0\0Standard Jet DB\0", 20) << std::string(2028, '\0')
        << std::string(16 * 1024, 'x');
    document::RunLoadHelper::SetJetOpener(
        [](const std::string&) { return std::make_unique<oldfixture::FakeJetReader>(oldfixture::OldRun()); });
    const QString disk = QString::fromLocal8Bit(fullDisk);
    testsupport::FillTheDiskOf(disk);
    // The child program ends after this test: its temporary folder need not
    // be put back.
    qputenv("TMPDIR", fullDisk);
    // Covers both ways in: an old database that is converted and a current run file that is only
    // copied.
    for (const QString& path : {old, Sample(QStringLiteral("Diabetes.gep"))}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = fixture::ReadAll(path);
        // Without this, the message for the first file would satisfy the check for the second.
        m_prompts.clear();
        EXPECT_EQ(Open(path), nullptr);
        QStringList told;
        for (const Prompt& p : m_prompts)
            told << p.Text;
        EXPECT_TRUE(Prompted(QStringLiteral("the temporary folder ") + QFileInfo(disk).absoluteFilePath()
                             + QStringLiteral(" is full")))
            << told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(fixture::ReadAll(path), before);
        // Only the filler may remain, so a partly written copy must have been removed. Hidden
        // files are listed as well, since entryList leaves them out by default.
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
    }
}

// A database whose version cannot be read, or of another version than 3,
// is refused with the reason and left as it was.
TEST_F(OlderRunShellTest, AnOldRunDatabaseThatCannotBeConvertedIsRefusedWithTheReason)
{
    Start();
    const QString path = m_dir.filePath(QStringLiteral("broken.mdb"));
    // The header is the same as in the stubs above, but the rest is filled with 0x11 instead of
    // zeros. No fake reader is installed yet, so the refusal comes from the default way of
    // opening.
    std::ofstream(Native(path), std::ios::binary)
        << std::string("\0\1\0\0Standard Jet DB\0", 20) << std::string(2028, '\x11');
    const QByteArray before = fixture::ReadAll(path);
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(Prompted(QStringLiteral("The file is an old run database whose version cannot be read")));
    EXPECT_EQ(fixture::ReadAll(path), before);

    // The same file is opened again, now with a fake that gives readable tables whose version is
    // changed to 2.0. This reaches the second refusal, where the version is known but not
    // supported.
    document::RunLoadHelper::SetJetOpener([](const std::string&) {
        auto old = std::make_unique<oldfixture::FakeJetReader>(oldfixture::OldRun());
        old->Tables["TemplateInfo"].Rows.front()[2] = "2.0";
        return old;
    });
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(Prompted(QStringLiteral("The file is an old database of version 2; only run databases of version 3 "
                                        "can be converted.")));
    EXPECT_EQ(fixture::ReadAll(path), before);
}

// A version text that reads as this version ("5.00") is not the current
// text: the file is marked with the tables it has, loaded as it is, neither
// upgraded nor refused, and the user's file is left alone.
TEST_F(OlderRunShellTest, ARunFileOfVersionFiveWrittenLongIsMarkedAndOpened)
{
    Start();
    const QString path = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("long-version.gep"));
    std::string marked;
    {
        runfile::SqliteDb db(Native(path), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE TemplateInfo SET version = '5.00'");
        // The expected mark is worked out from the sample's tables: without ModelsExt it is 4.0,
        // with ModelsExt alone 4.3, and with ModelItems as well 4.3.1.
        marked = !db.TableExists("ModelsExt") ? "4.0" : db.TableExists("ModelItems") ? "4.3.1" : "4.3";
    }
    // Taken after the edit and once the database is closed, so the comparison at the end sees only
    // what opening does.
    const QByteArray before = fixture::ReadAll(path);
    shell::BaseChild* window = Open(path);
    ASSERT_NE(window, nullptr) << "the run opens";
    std::shared_ptr<IRun> run = RunOf(window);
    EXPECT_GT(run->GetDataset(1)->Rows(), 0);
    EXPECT_FALSE(run->Converted());
    // run->Path() is the working copy, where the mark is written; the user's file is compared
    // separately below.
    runfile::SqliteDb working(Native(run->Path()), runfile::SqliteDb::Mode::ReadOnly);
    auto info = working.Prepare("SELECT version, description FROM TemplateInfo");
    ASSERT_TRUE(info.Step());
    EXPECT_EQ(info.GetText(0), "5.00") << "not upgraded";
    EXPECT_EQ(info.GetText(1), marked) << "marked with the tables it has";
    EXPECT_TRUE(working.TableExists("ModelsExt5"));
    EXPECT_EQ(fixture::ReadAll(path), before);
}

} // namespace
} // namespace documenttest
