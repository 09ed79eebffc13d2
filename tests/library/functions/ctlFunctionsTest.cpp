/*
 * Runs the functions panel on copies of sample run files and checks that what a user does in its
 * lists reaches the function set in memory, the working file and, after a save, the evolution
 * engine. SampleRun owns the copy and the opened run; the fixture joins that run to the panel and
 * to a scripted view that answers the editor and the questions. The import tests first write a
 * second run file through a presenter of its own and then pull functions out of it. After a change
 * the tests let pending events run and look list rows up again, because a row pointer may not
 * outlive a refill.
 */
#include "FunctionsFixtures.h"
#include "library/foundation/FakeServices.h"

#include "interfaces/HubEvents.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IFunctionSet.h"
#include "library/document/Base.h"
#include "library/functions/ctlFunctionList.h"
#include "library/functions/ctlFunctions.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RunFileProblem.h"
#include "tests/support/FixedSeed.h"
#include "tests/support/MissingSamples.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

using namespace functions;
namespace fs = std::filesystem;
namespace k = runfile::keys;

namespace {

// A copy of a sample run in a folder of its own, opened as the program opens
// runs (a working copy beside it).
class SampleRun {
public:
    // The random folder name keeps tests that run at the same time apart. With copyName, two
    // copies of one sample can have different file names.
    explicit SampleRun(const char* name, const char* copyName = nullptr)
    {
        m_sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        m_folder = fs::temp_directory_path() / ("mrvn-functions-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder / "work");
        m_user = m_folder / (copyName ? copyName : name);
        // A missing sample is no error here, where copy_file would throw; tests ask Exists before
        // they call Open.
        if (Exists())
            fs::copy_file(m_sample, m_user);
    }
    ~SampleRun()
    {
        // The run is let go before its folder is deleted beneath it. The error_code form of
        // remove_all keeps a failed deletion from throwing out of the destructor, which would end
        // the program.
        Run.reset();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    bool Exists() const { return fs::exists(m_sample); }
    // May be called again after a save to read the user's file afresh. The new run is opened
    // before the old one is replaced, so tests that want the old one gone first reset Run
    // themselves.
    void Open()
    {
        core::RunFiles::OpenOptions options;
        // The folder for working copies lies inside the sample's own folder and is removed along
        // with it.
        options.TempFolder = QString::fromStdString((m_folder / "work").string());
        Run = core::RunFiles::OpenRunFile(UserPath(), options);
    }
    QString UserPath() const { return QString::fromStdString(m_user.string()); }
    std::string Folder() const { return m_folder.string(); }

    std::shared_ptr<core::Run> Run;

private:
    fs::path m_sample, m_folder, m_user;
};

// Column 1 holds the shown name, such as Tangent, not the symbol. Gives the first match, or null
// when no row has the name; use the pointer before the list is filled again.
QTreeWidgetItem* RowNamed(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

// Collects the indexes of the selected functions. As a set it compares without regard to the order
// in which the functions are stored.
std::set<long> SelectedIndexes(IFunctionSet& set)
{
    std::set<long> indexes;
    for (const auto& f : set.GetFunctions())
        if (f.selected)
            indexes.insert(f.index);
    return indexes;
}

// The panel on a sample run, with the editor and the questions scripted.
class FunctionsPanelTest : public testing::Test {
protected:
    // The templates, the view and the editor's answers are put in place before Init hands the
    // panel its run, so they are there from the first fill of the lists.
    void Open(SampleRun& sample)
    {
        sample.Open();
        panel.Presenter().MathFuncs().TemplatesPath = functionstest::TemplatesFile();
        view.Forward = &panel;
        panel.Presenter().SetView(&view);
        // Plays the editor dialog: it fills in the item and returns true, as if the user had
        // pressed Save. Mode 2 gets named parameters, other modes an empty list.
        view.Editor = [](long mode, FunctionItem& item, bool) {
            item.arity = 2;
            item.definition = QStringLiteral("return x0 * x1;");
            item.shortdef = QStringLiteral("product");
            item.paramlst = mode == 2 ? QStringLiteral("(x0, x1)") : QStringLiteral("()");
            return true;
        };
        // Cast to IRun first, so that the variant is made from the interface pointer and not from
        // the concrete class.
        QVariantList arguments{ObjectToVariant<IRun>(std::static_pointer_cast<IRun>(sample.Run)), QStringLiteral("0")};
        panel.Init(arguments);
        panel.resize(900, 640);
        // Shown for real, because later tests ask for visibility, column widths and an opened
        // list.
        panel.show();
    }

    // Unchecks every shown function of the functions tab but the given ones.
    void KeepOnly(const QStringList& names)
    {
        // The list is fetched anew after each row, since handling the change may refill it.
        QTreeWidget* tree = panel.MathFuncs()->InnerList();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            const bool keep = names.contains(item->text(1));
            // Rows already in the wanted state are left alone, so each write is a real change. A
            // wanted row that is unchecked gets checked.
            if ((item->checkState(0) == Qt::Checked) != keep)
                item->setCheckState(0, keep ? Qt::Checked : Qt::Unchecked);
            QCoreApplication::processEvents();
            tree = panel.MathFuncs()->InnerList();
        }
    }

    // Answers the questions and passes the rest on to the panel.
    functionstest::ScriptedFunctionsView view;
    // Declared after view and so destroyed before it: the presenter keeps a pointer to the view,
    // which has to live longer.
    ctlFunctions panel;
    QStringList& questions = view.Questions;
    QStringList& messages = view.Messages;
};

} // namespace

TEST(FunctionsPanelRegistration, TheDocumentHostsTheRealPanel)
{
    EXPECT_TRUE(automation::ClassRegistry::Instance().Contains(QStringLiteral("MRVN5Control.ctlFunctions")));
    document::Base base;
    auto* functions = qobject_cast<ctlFunctions*>(base.PanelWidget(document::Base::Functions));
    // The cast gives null if the document hosts a widget of another class under this place.
    ASSERT_TRUE(functions);
    EXPECT_EQ(base.findChild<ctlFunctions*>(QStringLiteral("ctlFuncs")), functions);
    EXPECT_EQ(functions->FeatureName(), "Functions");
}

TEST_F(FunctionsPanelTest, CheckingWeighingAddingAndRemovingReachTheRunFile)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    QTreeWidget* tree = panel.MathFuncs()->InnerList();
    ASSERT_GT(tree->topLevelItemCount(), 60);
    EXPECT_EQ(panel.Tabs()->tabText(0), "Functions");
    EXPECT_EQ(panel.Tabs()->tabText(1), "Static UDFs");
    EXPECT_EQ(panel.MathFuncs()->EditFrame()->title(), "Dynamic UDFs");

    // Check: the row turns checked with weight 1 and the set has it.
    QTreeWidgetItem* tangent = RowNamed(tree, "Tangent");
    ASSERT_TRUE(tangent);
    ASSERT_EQ(tangent->checkState(0), Qt::Unchecked);
    tangent->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    // Fetched again after the events have run; the old row pointer is not used past this point.
    tree = panel.MathFuncs()->InnerList();
    tangent = RowNamed(tree, "Tangent");
    EXPECT_EQ(tangent->checkState(0), Qt::Checked);
    EXPECT_EQ(tangent->text(0), "1");
    // The set looks functions up by symbol, here Tan, while the row is found by its shown name,
    // Tangent.
    EXPECT_TRUE(sample.Run->FunctionSet()->ContainsName("Tan"));

    // Only the weight is edited in place.
    const auto editors = [&] { return tree->viewport()->findChildren<QLineEdit*>().size(); };
    // An open in-place editor is a line edit inside the viewport, so counting those shows whether
    // editing was allowed: none for the name column, one for the weight column.
    tree->editItem(tangent, 1);
    EXPECT_EQ(editors(), 0);
    tree->editItem(tangent, 0);
    EXPECT_EQ(editors(), 1);
    tree->setCurrentItem(nullptr);
    QCoreApplication::processEvents();
    tree = panel.MathFuncs()->InnerList();
    tangent = RowNamed(tree, "Tangent");

    // Weigh: a typed weight is stored.
    tangent->setText(0, "3");
    QCoreApplication::processEvents();
    EXPECT_EQ(RowNamed(panel.MathFuncs()->InnerList(), "Tangent")->text(0), "3");
    // The stored value is checked as well as the shown one, because the row's text alone could
    // change without reaching the set.
    EXPECT_EQ(sample.Run->FunctionSet()->GetFunctionByName("Tan").weight, 3);

    // Add a DDF with the Add button, then remove it.
    panel.MathFuncs()->Button("Add")->click();
    QCoreApplication::processEvents();
    tree = panel.MathFuncs()->InnerList();
    // Numbering starts at 0, so the first DDF is called Dynamic UDF0 with the symbol DDF0. Its
    // short definition, "product", comes from the scripted editor.
    QTreeWidgetItem* ddf = RowNamed(tree, "Dynamic UDF0");
    ASSERT_TRUE(ddf);
    EXPECT_EQ(ddf->text(2), "DDF0");
    EXPECT_EQ(ddf->text(4), "product");
    EXPECT_TRUE(sample.Run->FunctionSet()->HasDdfs());
    tree->setCurrentItem(ddf);
    // Making a row current does not send the click signal, so it is sent by hand before the Remove
    // button is checked.
    emit tree->itemClicked(ddf, 1);
    EXPECT_TRUE(panel.MathFuncs()->Button("Remove")->isEnabled());
    panel.MathFuncs()->Button("Remove")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(RowNamed(panel.MathFuncs()->InnerList(), "Dynamic UDF0"));
    EXPECT_FALSE(sample.Run->FunctionSet()->HasDdfs());

    // Every change was saved into the working file at once.
    core::Run reread;
    // A second run object reads the working file from disk, so the values below cannot come from
    // the memory of the first.
    reread.OpenFile(sample.Run->Path());
    EXPECT_EQ(reread.FunctionSet()->GetFunctionByName("Tan").weight, 3);
    EXPECT_FALSE(reread.FunctionSet()->HasDdfs());
    // Writing the working file is not a save to the user's file, so the run still counts as
    // changed.
    EXPECT_TRUE(sample.Run->Changed());

    // Copy puts the shown rows on the clipboard.
    EXPECT_TRUE(panel.Supports(1));
    panel.Copy();
    // The columns are separated by tabs: the weight 3, the name, the symbol and the arity 1.
    EXPECT_TRUE(QApplication::clipboard()->text().contains("3\tTangent\tTan\t1\t"));
}

TEST_F(FunctionsPanelTest, TheStoredSetSurvivesSaveAndReopenAndTheEngineUsesIt)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    // Leaves the functions with the indexes 0, 1 and 2 selected.
    KeepOnly({"Addition", "Multiplication", "Subtraction"});
    QTreeWidgetItem* times = RowNamed(panel.MathFuncs()->InnerList(), "Multiplication");
    ASSERT_TRUE(times);
    times->setText(0, "5");
    QCoreApplication::processEvents();
    // A static UDF, switched on.
    panel.Tabs()->setCurrentIndex(1);
    // The list of static UDFs has to be switched on before its Add button is used.
    panel.UseUdfsBox()->click();
    panel.UdfFuncs()->Button("Add")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.UdfFuncs()->InnerList()->topLevelItemCount(), 1);
    const std::set<long> expected = SelectedIndexes(*sample.Run->FunctionSet());
    // 0, 1 and 2 are the arithmetic functions kept above, and 2000 is the index the first static
    // UDF gets.
    EXPECT_EQ(expected, (std::set<long>{0, 1, 2, 2000}));

    // Save to the user's file, close, open again.
    ASSERT_TRUE(sample.Run->Save(sample.UserPath(), 0));
    // Dropped and opened again, so the checks below read what the user's file holds.
    sample.Run.reset();
    sample.Open();
    // Refers into the run just opened and is valid only as long as that run is.
    IFunctionSet& reopened = *sample.Run->FunctionSet();
    EXPECT_EQ(SelectedIndexes(reopened), expected);
    EXPECT_EQ(reopened.GetFunction(2).weight, 5);
    EXPECT_EQ(reopened.GetFunction(2000).definition, "return x0 * x1;");
    EXPECT_EQ(sample.Run->Parameters()->ItemByKey(k::kUseUDFs).Value.toBool(), true);

    // The engine reads the same set from the saved file.
    const std::string saved = sample.UserPath().toStdString();
    // The engine reads the file with its own loader, so equal indexes show that both sides
    // understand the saved set in the same way.
    const engine::Problem problem = engine::LoadProblem(saved);
    std::set<long> engineIndexes;
    for (const auto& f : problem.Functions)
        engineIndexes.insert(f.Index);
    EXPECT_EQ(engineIndexes, expected);

    // An evolution on the saved file with the UDF switched off again builds
    // its models from the three arithmetic functions only.
    panel.Presenter().InitPanel(sample.Run, 1);
    // InitPanel has just moved the presenter to the reopened run; without that the click would
    // change the run opened first. The save that follows is needed because the engine works from
    // the file.
    panel.Presenter().ClickUseUdfs(false);
    ASSERT_TRUE(sample.Run->Save(sample.UserPath(), 0));
    const std::string result = sample.Folder() + "/result.txt";
    testsupport::FixSeed(saved);
    long count = 0;
    ASSERT_EQ(engine::EvolveMainFF({}, 3, 0, 50, 0, -1, 0, saved, saved, result, {}, {}, count), 0);
    const auto models = runfile::ReadResultFile(result);
    ASSERT_FALSE(models.empty());
    std::set<long> used;
    for (const auto& model : models)
        for (int code : model.Chromosome)
            if (runfile::codes::IsFunction(code))
                used.insert(code);
    // With no function codes at all the loop below would check nothing and pass.
    EXPECT_FALSE(used.empty());
    for (long index : used)
        EXPECT_TRUE(index == 0 || index == 1 || index == 2) << index;
}

namespace {

// Prepares another run file through a presenter of its own: Addition weighs
// 3, Tangent is checked, two DDFs and one static UDF are written.
void PrepareOther(SampleRun& other)
{
    other.Open();
    // A presenter works without the panel's widgets, so no window is needed to write this file.
    FunctionsPresenter presenter;
    functionstest::ScriptedFunctionsView view;
    view.Protection = false;
    presenter.SetView(&view);
    presenter.MathFuncs().TemplatesPath = functionstest::TemplatesFile();
    // These answers differ from the fixture's editor, arity 1 and "return -x0;", so an imported
    // DDF can be told from one made in the panel.
    view.Editor = [](long mode, FunctionItem& item, bool) {
        item.arity = 1;
        item.definition = QStringLiteral("return -x0;");
        item.shortdef = QStringLiteral("negation");
        item.paramlst = mode == 2 ? QStringLiteral("(x0)") : QStringLiteral("()");
        return true;
    };
    presenter.InitPanel(other.Run, 0);
    FunctionList& math = presenter.MathFuncs();
    // Gives -1 when no row has the name. The row is looked up for each use, so the code does not
    // depend on positions staying the same.
    const auto rowOf = [&](const QString& name) {
        for (int r = 0; r < math.Count(); ++r)
            if (math.Rows()[static_cast<std::size_t>(r)].name == name)
                return r;
        return -1;
    };
    // A failed ASSERT leaves this helper alone and not the calling test, which goes on with a file
    // that is only partly prepared.
    ASSERT_TRUE(math.EditWeight(rowOf("Addition"), "3"));
    math.SetRowChecked(rowOf("Tangent"), true);
    // The two DDFs get the indexes 1000 and 1001, which the import test looks for.
    math.AddCustomFunction();
    math.AddCustomFunction();
    presenter.ClickUseUdfs(true);
    presenter.UdfFuncs().AddCustomFunction();
    // Importing reads the user's file, so the changes have to be saved there and not just in the
    // working copy.
    ASSERT_TRUE(other.Run->Save(other.UserPath(), 0));
    other.Run.reset();
}

// Matches the start of the text, because the command is called differently on the two tabs. Gives
// null when the menu has no such entry.
QAction* ImportAction(ctlFunctionList* list)
{
    for (QAction* action : list->ContextMenu()->actions())
        if (action->text().startsWith(QStringLiteral("Import")))
            return action;
    return nullptr;
}

} // namespace

TEST_F(FunctionsPanelTest, ImportingAFunctionSetFromAnotherRunFile)
{
    SampleRun sample("Diabetes.gep");
    // Both objects copy the same sample, so a single Exists check covers the two of them.
    SampleRun other("Diabetes.gep", "Other.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    PrepareOther(other);
    Open(sample);
    QStringList& titles = view.ImportTitles;
    // The scripted view answers the question for a file with this path and notes the title it was
    // asked with.
    view.ImportFile = other.UserPath();
    QAction* import = ImportAction(panel.MathFuncs());
    ASSERT_TRUE(import);
    EXPECT_EQ(import->text(), "Import Function Set...");
    import->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles, (QStringList{"Import Function Set"}));
    IFunctionSet& set = *sample.Run->FunctionSet();
    // Without DDFs of its own the run takes the other's functions as they are.
    EXPECT_TRUE(set.GetFunctionByName("Tan").selected);
    // The weight is 3, the other file's own value; nothing is added on this first import.
    EXPECT_EQ(set.GetFunctionByName("+").weight, 3);
    EXPECT_EQ(set.GetFunction(1000).definition, "return -x0;");
    EXPECT_EQ(set.GetFunction(1001).name, "Dynamic UDF1");
    QTreeWidget* tree = panel.MathFuncs()->InnerList();
    ASSERT_TRUE(RowNamed(tree, "Dynamic UDF1"));
    EXPECT_EQ(RowNamed(tree, "Tangent")->checkState(0), Qt::Checked);
    // The static UDFs stay where they were.
    EXPECT_EQ(set.UdfCount(), 0);

    // Now the run has DDFs: a second import merges, adding weights and
    // appending the other's DDFs after its own.
    import = ImportAction(panel.MathFuncs());
    import->trigger();
    QCoreApplication::processEvents();
    // 3 from the first import plus 3 from the second.
    EXPECT_EQ(set.GetFunctionByName("+").weight, 6);
    // The run's own DDFs keep 1000 and 1001, so the two appended ones become 1002 and 1003 and are
    // renamed to match: the last is Dynamic UDF3 with the symbol DDF3. DDF4 would mean that one
    // too many had been added.
    EXPECT_EQ(set.GetFunction(1003).name, "Dynamic UDF3");
    EXPECT_FALSE(set.ContainsName("DDF4"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // And the saved working file holds it.
    core::Run reread;
    reread.OpenFile(sample.Run->Path());
    EXPECT_EQ(reread.FunctionSet()->GetFunctionByName("+").weight, 6);
    EXPECT_TRUE(reread.FunctionSet()->ContainsName("DDF3"));

    // Static UDFs come with the other command.
    titles.clear();
    panel.Tabs()->setCurrentIndex(1);
    QAction* udfImport = ImportAction(panel.UdfFuncs());
    ASSERT_TRUE(udfImport);
    EXPECT_EQ(udfImport->text(), "Import UDFs...");
    udfImport->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles, (QStringList{"Import Derived Variables"}));
    EXPECT_EQ(set.UdfCount(), 1);
    EXPECT_EQ(panel.UdfFuncs()->InnerList()->topLevelItemCount(), 1);
}

TEST_F(FunctionsPanelTest, ImportsRefuseTheOtherKindOfFunctions)
{
    SampleRun sample("Diabetes.gep");
    SampleRun logic("Multiplexer6.gep");
    if (!sample.Exists() || !logic.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    // Taken before the two refused imports; the same text afterwards shows that neither left
    // anything behind.
    const QString before = sample.Run->FunctionSet()->FunctionsXml();
    view.ImportFile = logic.UserPath();
    panel.Presenter().ImportFunctionSetCommand();
    panel.Presenter().ImportUdfsCommand();
    // One message for each of the two commands, in the order they were called.
    EXPECT_EQ(messages, (QStringList{"Unable to import Boolean functions.", "Unable to import Boolean functions."}));
    EXPECT_EQ(sample.Run->FunctionSet()->FunctionsXml(), before);
    // A file that is no run file at all is told too.
    messages.clear();
    const QString junk = QString::fromStdString(sample.Folder()) + "/junk.gep";
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a run");
    // Closed so that the bytes are in the file before the import opens it.
    file.close();
    view.ImportFile = junk;
    panel.Presenter().ImportFunctionSetCommand();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        "The function set could not be imported: The file is not a run file or is damaged"))
        << messages[0].toStdString();
}

TEST_F(FunctionsPanelTest, AFailedImportPutsEverythingBack)
{
    SampleRun sample("Diabetes.gep");
    SampleRun other("Diabetes.gep", "Other.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    PrepareOther(other);
    // The other file also names a built-in function this program does not know.
    {
        other.Open();
        FunctionItem unknown;
        // Lies below 1000, where the DDFs begin, so the entry passes for a built-in function.
        unknown.index = 999;
        unknown.name = QStringLiteral("Mystery");
        unknown.symbol = QStringLiteral("Mys");
        unknown.arity = 1;
        unknown.weight = 1;
        // Added straight to the set and not through the presenter, whose lists offer known
        // functions.
        other.Run->FunctionSet()->AddFunction(unknown, 0);
        ASSERT_TRUE(other.Run->Save(other.UserPath(), 0));
        other.Run.reset();
    }
    Open(sample);
    IFunctionSet& set = *sample.Run->FunctionSet();
    const QString functionsBefore = set.FunctionsXml();
    const QString udfsBefore = set.UdfsXml();
    // A copy of the rows, so the import cannot change it before it is compared.
    const auto listBefore = panel.Presenter().MathFuncs().GetFunctions();
    view.ImportFile = other.UserPath();
    ImportAction(panel.MathFuncs())->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The function set could not be imported: ")) << messages[0].toStdString();
    EXPECT_EQ(set.FunctionsXml(), functionsBefore);
    EXPECT_EQ(set.UdfsXml(), udfsBefore);
    EXPECT_TRUE(panel.Presenter().MathFuncs().GetFunctions() == listBefore);
    core::Run reread;
    reread.OpenFile(sample.Run->Path());
    // The other file also carries a checked Tangent and two DDFs, which are valid in themselves.
    // None of them may stay in the working file when the import fails as a whole.
    EXPECT_FALSE(reread.FunctionSet()->ContainsName("Tan"));
    EXPECT_FALSE(reread.FunctionSet()->HasDdfs());
}

TEST_F(FunctionsPanelTest, PictureOfThePanel)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    EXPECT_EQ(panel.Status(), "0");
    EXPECT_EQ(panel.Context(), "ft=0&fnum=13&arity=4&ddf=0");
    auto* show = panel.MathFuncs()->ShowList();
    EXPECT_EQ(show->count(), 15);
    EXPECT_EQ(show->currentText(), "All");
    // Pictures are written only when this variable names a folder; otherwise the test just checks
    // the texts.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        // Saving a picture does not create missing folders.
        QDir().mkpath(shots);
        panel.grab().save(shots + QStringLiteral("/functions.png"));
    }
}

TEST_F(FunctionsPanelTest, TheShellHearsOfCopyStatusAndSelectedFunctions)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    // Made before the panel gets its run, so that the hub records the events from the opening on.
    ScopedLibraryServices services;
    Open(sample);
    const auto count = [&](long id) {
        return std::count_if(services.Hub.Events.begin(), services.Hub.Events.end(),
                             [&](const RecordingHub::Sent& e) { return e.Id == id; });
    };
    // A tab change and a click on "Use UDFs" each tell the shell to ask for
    // the copy status again, with the panel as sender.
    panel.Tabs()->setCurrentIndex(1);
    // Exactly one, so opening the panel did not send this event itself.
    EXPECT_EQ(count(hubevent::kCopyStatusChanged), 1);
    EXPECT_EQ(services.Hub.Events.back().Name, "CopyStatusChanged");
    // Checked right after the tab change, while that event is still the last one recorded.
    EXPECT_EQ(services.Hub.Events.back().Sender, &panel);
    EXPECT_FALSE(panel.Supports(1));
    panel.UseUdfsBox()->click();
    EXPECT_EQ(count(hubevent::kCopyStatusChanged), 2);
    EXPECT_TRUE(panel.Presenter().UdfFuncs().Enabled());
    // Each save shows the selected functions in the status bar.
    const QStringList texts = services.Hub.Values(hubevent::kStatusText);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith("Selected Functions: ");
    })) << texts.join("|").toStdString();
    // The status of the panel is its tab.
    EXPECT_EQ(panel.Status(), "1");
    // Restore takes the status by reference and writes back the tab alone: 1204 goes in and 1
    // comes out.
    QString status = "1204";
    view.ImportFile.clear();
    panel.Restore(nullptr, sample.Run, status);
    EXPECT_EQ(status, "1");
}

TEST_F(FunctionsPanelTest, TheSelectorBoxesHaveTheirCaptionsAndUpDowns)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    // Finds the label through its buddy, the link that ties a caption to its box, and gives an
    // empty text when no label is tied to it.
    const auto caption = [](ctlFunctionList* list, QLineEdit* box) -> QString {
        for (auto* label : list->findChildren<QLabel*>())
            if (label->buddy() == box)
                return label->text();
        return {};
    };
    // The object names are made of the box number and the side, as in vsValues0Up. Box 0 is the
    // number of functions and box 1 the largest arity.
    const auto arrow = [](ctlFunctionList* list, int box, const char* side) {
        return list->findChild<QToolButton*>(QStringLiteral("vsValues%1%2").arg(box).arg(side));
    };
    for (ctlFunctionList* list : {panel.MathFuncs(), panel.UdfFuncs()}) {
        EXPECT_EQ(caption(list, list->SelectorBox(0)), "Functions:");
        EXPECT_EQ(caption(list, list->SelectorBox(1)), "Max Arity:");
    }

    // Each box has its up-down beside it, one step a click, within its bounds.
    ctlFunctionList* math = panel.MathFuncs();
    for (int box = 0; box < 2; ++box) {
        for (const char* side : {"Up", "Down"}) {
            QToolButton* button = arrow(math, box, side);
            ASSERT_TRUE(button) << box << side;
            // A widget reports itself visible only while its window is shown and its tab is the
            // current one, so this runs before the tab is changed.
            EXPECT_TRUE(button->isVisible() && button->isEnabled()) << box << side;
            const QRect boxRect = math->SelectorBox(box)->geometry();
            // The button's corner is mapped into the coordinates of the box's parent, because the
            // two may have different parents and their positions would not compare directly.
            const QPoint at = button->mapTo(math->SelectorBox(box)->parentWidget(), QPoint(0, 0));
            EXPECT_GE(at.x(), boxRect.right()) << box << side;
        }
    }
    QLineEdit* functions = math->SelectorBox(0);
    QLineEdit* arity = math->SelectorBox(1);
    // The starting number is read and not assumed, so the checks below are relative to it.
    const int drawn = functions->text().toInt();
    arrow(math, 0, "Up")->click();
    EXPECT_EQ(functions->text().toInt(), drawn + 1);
    EXPECT_EQ(panel.Presenter().MathFuncs().SelectorFunctions(), drawn + 1);
    arrow(math, 0, "Down")->click();
    // Two steps down from drawn + 1 end at drawn - 1.
    arrow(math, 0, "Down")->click();
    EXPECT_EQ(functions->text().toInt(), drawn - 1);
    const long maxArity = panel.Presenter().MathFuncs().SelectorMaximum(1);
    arity->setText(QString::number(maxArity));
    // At the maximum a further step up must leave the number as it is.
    arrow(math, 1, "Up")->click();
    EXPECT_EQ(arity->text(), QString::number(maxArity));
    arrow(math, 1, "Down")->click();
    EXPECT_EQ(arity->text(), QString::number(maxArity - 1));

    // The static UDF list draws at any arity: its arity box and up-down are off.
    ctlFunctionList* udfs = panel.UdfFuncs();
    panel.Tabs()->setCurrentIndex(1);
    panel.UseUdfsBox()->click();
    // The list itself has to be on here; otherwise the arity box would be off for that reason and
    // the checks below would show nothing.
    ASSERT_TRUE(udfs->SelectorBox(0)->isEnabled());
    EXPECT_TRUE(arrow(udfs, 0, "Up")->isEnabled());
    EXPECT_FALSE(udfs->SelectorBox(1)->isEnabled());
    EXPECT_FALSE(arrow(udfs, 1, "Up")->isEnabled());
    EXPECT_FALSE(arrow(udfs, 1, "Down")->isEnabled());
}

// The columns share the list's width as the window has it now, also on the
// tab shown after the window was resized, and after a further resize.
TEST_F(FunctionsPanelTest, TheColumnsShareTheWidthTheListHasNow)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    // Compares the leading columns only, one for each share given. With a viewport 600 pixels
    // wide, a share of 0.12 asks for 72, and 66 to 78 passes.
    const auto shares = [](ctlFunctionList* list, std::initializer_list<double> expected) {
        QCoreApplication::processEvents();
        QTreeWidget* tree = list->InnerList();
        // The viewport's width leaves out the frame and a scroll bar, which the columns cannot
        // use.
        const int width = tree->viewport()->width();
        int c = 0;
        for (double share : expected) {
            EXPECT_NEAR(tree->columnWidth(c), share * width, 6) << "column " << c << " of " << width;
            ++c;
        }
    };
    for (const QSize size : {QSize(1100, 700), QSize(640, 560)}) {
        SCOPED_TRACE(size.width());
        panel.resize(size);
        QCoreApplication::processEvents();
        // The UDF tab is hidden during both resizes, since each round ends on tab 0. Its list
        // therefore has to take up the new width when it is shown.
        panel.Tabs()->setCurrentIndex(1);
        shares(panel.UdfFuncs(), {0.12, 0.43, 0.15});
        panel.Tabs()->setCurrentIndex(0);
        shares(panel.MathFuncs(), {0.12, 0.30, 0.15, 0.15});
    }
}

// The Show list keeps its form's width at least; whichever choice a user
// makes reads whole in the closed box, and the opened list shows every
// choice whole, on both tabs.
TEST_F(FunctionsPanelTest, TheShowListShowsEveryChoiceWhole)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    Open(sample);
    panel.resize(700, 560);
    for (ctlFunctionList* list : {panel.MathFuncs(), panel.UdfFuncs()}) {
        // The list must be on the current tab, or its box would not have been laid out for the
        // window's present size.
        panel.Tabs()->setCurrentIndex(list == panel.MathFuncs() ? 0 : 1);
        QCoreApplication::processEvents();
        auto* show = list->findChild<QComboBox*>(QStringLiteral("cmbShow"));
        ASSERT_NE(show, nullptr);
        ASSERT_GE(show->count(), 3);
        EXPECT_GE(show->width(), 136);
        int longest = 0;
        // Measured in pixels with the box's own font, as the choice with the most letters need not
        // be the widest.
        for (int i = 0; i < show->count(); ++i)
            longest = std::max(longest, show->fontMetrics().horizontalAdvance(show->itemText(i)));
        // The closed box's text field holds the longest choice.
        QStyleOptionComboBox option;
        // Takes over the box's size, state and font, from which the style works out the text field
        // without the frame and the arrow.
        option.initFrom(show);
        const int field =
            show->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, show).width();
        EXPECT_GE(field, longest) << list->objectName().toStdString();
        // The opened list.
        show->showPopup();
        // Lets the opened list get its final size before its width is measured.
        QCoreApplication::processEvents();
        EXPECT_GE(show->view()->viewport()->width(), longest) << list->objectName().toStdString();
        // Closed before the loop moves on to the other tab.
        show->hidePopup();
    }
}
