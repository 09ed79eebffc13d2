#include "DocumentShellFixture.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/document/Base.h"
#include "library/document/pages/RunHTMLPage.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/document/pages/WebBrowserHelper.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/history/HistoryHelpers.h"
#include "platform/core/RunFixture.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

using namespace documenttest;

namespace {

class ReportPageTest : public DocumentShellFixture {
protected:
    std::shared_ptr<IRun> OpenSample(const QString& name)
    {
        Start();
        m_dialogs->Opens.push_back(Sample(name));
        Execute(cmd::kOpen);
        auto windows = RunWindows();
        return windows.empty() ? nullptr : RunOf(windows.back());
    }
    QString Page(const std::shared_ptr<IRun>& run, bool full = true)
    {
        document::RunHTMLPage page;
        page.Init(run);
        return page.GetHTML(full);
    }
};

TEST_F(ReportPageTest, FitnessSettingsRowsFollowTheFitnessFunction)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    const struct {
        long Id;
        std::vector<const char*> Rows;
        std::vector<const char*> Absent;
    } cases[] = {
        {0, {"id='selrange'", "id='precision'"}, {"id='reward'"}},
        {24, {"id='innermargin'", "id='outermargin'"}, {"id='singlemargin'"}},
        {25, {"id='singlemargin'", "Margin:"}, {"id='innermargin'"}},
        {23, {"id='costgainmatrixtp'", "id='costgainmatrixfn'"}, {"id='selrange'"}},
        {86, {"id='lowerbound'", "id='upperbound'", "id='reward'", "id='punishment'"}, {"id='precision'"}},
        {122, {"id='fmeasure'", "Beta:"}, {"id='selrange'"}},
    };
    for (const auto& c : cases) {
        run->SetFitnessFunction(c.Id);
        const QString html = Page(run);
        for (const char* row : c.Rows)
            EXPECT_TRUE(html.contains(QLatin1String(row))) << c.Id << " " << row;
        for (const char* row : c.Absent)
            EXPECT_FALSE(html.contains(QLatin1String(row))) << c.Id << " " << row;
    }

    // A settings row in the report's own form: label and value half and
    // half, the value to the right, in the report's small type.
    run->SetFitnessFunction(25);
    const QString font = QStringLiteral("<font style='font-size: 10px' face='Tahoma,sans-serif' size='1'>");
    EXPECT_TRUE(Page(run).contains(QStringLiteral("<tr id='singlemargin'>   <td width='50%'>") + font
                                   + QStringLiteral("Margin:</font></td>   <td width='50%' align='right'>") + font));
    // A selected function: its description in the wide column, then its
    // symbol, weight and arity.
    const QString small = QStringLiteral("<font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1'>");
    const QString narrow = QStringLiteral("<td width='10%' align='center'>") + small;
    EXPECT_TRUE(Page(run).contains(QStringLiteral("<tr><td width='80%'>") + small + QStringLiteral("x + y</font></td>")
                                   + narrow + QStringLiteral("+</font></td>") + narrow + QStringLiteral("4</font></td>")
                                   + narrow + QStringLiteral("2</font></td></tr>")));
}

TEST_F(ReportPageTest, ModelHistoryListsModelsAndMarksUntestedOnes)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->HasTestingSet());
    IModelHistory* models = run->Models();
    auto first = models->NewModel(*run);
    auto second = models->NewModel(*run);
    first->SetIndex(1);
    second->SetIndex(2);
    second->SetSelected(true);
    models->SetCurrentModel(second);

    const QString full = Page(run, true);
    EXPECT_EQ(full.count(QStringLiteral("<table width='100%' border='1'")), 2);
    EXPECT_EQ(full.count(QStringLiteral("bgcolor='#FFFFDD'")), 1) << "the checked model is highlighted";
    // The untested fitness and statistic in red, and the note above the
    // tables.
    EXPECT_EQ(full.count(QStringLiteral(
                  "<td><font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' color='Red' size='1'>ne</font></td>")),
              2);
    EXPECT_EQ(full.count(QStringLiteral(
                  "<td><font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1' color='Red'>ne</font></td>")),
              2);
    EXPECT_TRUE(full.contains(QStringLiteral(
        "<p align='center'><font style='FONT-SIZE: 10px' face='Tahoma,sans-serif' size='1' color='#ff0000'>"
        "To evaluate the performance on the validation set, test all the models in the History Panel.</font></p>")));
    EXPECT_FALSE(full.contains(QStringLiteral("<ModelHistory/>")));

    const QString current = Page(run, false);
    EXPECT_EQ(current.count(QStringLiteral("<table width='100%' border='1'")), 1);

    // The panel reads the full-report check from the per-user setting.
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1168"),
                                              QStringLiteral("0"));
    EXPECT_FALSE(document::WebBrowserEx::IsFullReportChecked());
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1168"),
                                              QStringLiteral("1"));
    EXPECT_TRUE(document::WebBrowserEx::IsFullReportChecked());
}

// The model history as the panel's browser lays it out: the headings in one
// row above the model's values, the validation figures the model holds
// (as the History panel shows them), in the report's 10-pixel type.
TEST_F(ReportPageTest, ModelHistoryTableReadsAsATable)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->HasTestingSet());
    IModelHistory* models = run->Models();
    auto model = models->NewModel(*run);
    model->SetIndex(7);
    model->SetGeneration(1234);
    model->SetTrainingFitness(912.5);
    // Tested in an earlier session: stored with the model, shown by History.
    model->SetTestingFitness(874.25);
    model->SetTestingMaxFitness(1000);
    models->SetCurrentModel(model);

    QTextBrowser browser;
    browser.resize(1200, 800);
    browser.setHtml(Page(run, false));
    QTextDocument* page = browser.document();
    QTextCursor heading = page->find(QStringLiteral("Model Id"));
    ASSERT_FALSE(heading.isNull());
    QTextTable* table = heading.currentTable();
    ASSERT_NE(table, nullptr);
    const QTextTableCell first = table->cellAt(heading);
    const auto cellText = [&](int row, int column) {
        QTextCursor at = table->cellAt(row, column).firstCursorPosition();
        at.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return at.selectedText().trimmed().remove(QChar(0xA0));
    };
    ASSERT_GE(table->columns(), 9);
    const QStringList headings{"Model Id", "Generation", "Program Size", "Literals", "Used Variables",
                               "Training Fitness", "Validation Fitness"};
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(cellText(first.row(), first.column() + c), headings[c]) << "heading " << c;
    EXPECT_EQ(cellText(first.row() + 1, first.column()), QStringLiteral("7"));
    EXPECT_EQ(cellText(first.row() + 1, first.column() + 1), QStringLiteral("1234"));
    EXPECT_EQ(cellText(first.row() + 1, first.column() + 5), QLocale().toString(912.5));
    EXPECT_EQ(cellText(first.row() + 1, first.column() + 6), QLocale().toString(874.25)) << "not \"ne\"";
    EXPECT_FALSE(page->toPlainText().contains(QStringLiteral("test all the models in the History Panel")));
    // The report's own small type: 10 pixels.
    QTextCursor value = table->cellAt(first.row() + 1, first.column() + 1).firstCursorPosition();
    value.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QTextCharFormat format = value.charFormat();
    const int pixels = format.hasProperty(QTextFormat::FontPixelSize) ? format.intProperty(QTextFormat::FontPixelSize)
                                                                      : int(format.fontPointSize() * 96 / 72);
    EXPECT_EQ(pixels, 10);
}

// After a run only the figures a model was evaluated with are stored: the
// report's working statistic (R-square here) reads every model's own stored
// figure, as the History panel does, the older models' too; a figure the
// model does not hold reads "--", never 0.
TEST_F(ReportPageTest, ModelHistoryShowsEveryModelsStoredWorkingStatistic)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->HasTestingSet());
    foundation::RunHelper::SetParam(QString::fromLatin1(runfile::keys::kWorkingStatistic),
                                    QVariant::fromValue(history::workstat::kRSquare), run.get());
    const double missing = -11111;
    const struct {
        long Index;
        double TrainingRSquare, TestingRSquare;
        const char* Training;
        const char* Testing;
    } cases[] = {
        {1, 0.75, 0.5, "0.75", "0.5"},
        {2, 0.9125, 0.8, "0.9125", "0.8"},
        {3, missing, missing, "--", "--"},
    };
    IModelHistory* models = run->Models();
    for (const auto& c : cases) {
        auto model = models->NewModel(*run);
        model->SetIndex(c.Index);
        model->SetTrainingFitness(500);
        model->SetTrainingRSquare(c.TrainingRSquare);
        model->SetTestingFitness(400);
        model->SetTestingMaxFitness(1000);
        model->SetTestingRSquare(c.TestingRSquare);
        models->SetCurrentModel(model);
    }

    QTextBrowser browser;
    browser.resize(1200, 800);
    browser.setHtml(Page(run, true));
    QTextDocument* page = browser.document();
    const auto cellText = [](QTextTable& table, int row, int column) {
        QTextCursor at = table.cellAt(row, column).firstCursorPosition();
        at.setPosition(table.cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return at.selectedText().trimmed().remove(QChar(0xA0));
    };
    QTextCursor from(page);
    for (const auto& c : cases) {
        const QTextCursor heading = page->find(QStringLiteral("Model Id"), from);
        ASSERT_FALSE(heading.isNull()) << "no table for model " << c.Index;
        from = heading;
        QTextTable* table = heading.currentTable();
        ASSERT_NE(table, nullptr);
        const QTextTableCell first = table->cellAt(heading);
        const int row = first.row(), column = first.column();
        ASSERT_EQ(cellText(*table, row + 1, column), QString::number(c.Index));
        EXPECT_EQ(cellText(*table, row, column + 7), QStringLiteral("Training R-square"));
        EXPECT_EQ(cellText(*table, row, column + 8), QStringLiteral("Validation R-square"));
        const QString locale = QLocale().decimalPoint();
        EXPECT_EQ(cellText(*table, row + 1, column + 7), QString::fromLatin1(c.Training).replace(".", locale))
            << "model " << c.Index;
        EXPECT_EQ(cellText(*table, row + 1, column + 8), QString::fromLatin1(c.Testing).replace(".", locale))
            << "model " << c.Index;
    }
}

TEST_F(ReportPageTest, ModelsAreShownInKarvaNotationNotAsCodes)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    IModelHistory* models = run->Models();
    auto model = models->NewModel(*run);
    model->SetIndex(1);
    // Every position an input: the first gene reads d0.d1.d0...
    std::vector<int> chromosome(static_cast<size_t>(model->Genes() * model->GeneSize()));
    for (size_t i = 0; i < chromosome.size(); ++i)
        chromosome[i] = -1 - static_cast<int>(i % 2);
    QString error;
    ASSERT_TRUE(model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error)) << error.toStdString();
    models->SetCurrentModel(model);

    const QString html = Page(run, false);
    EXPECT_TRUE(html.contains(QStringLiteral("Gene 1: d0.d1.d0"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("-1,-2,")));
}

// Computed figures (fitness, R-square, the working statistic) are shown in
// the general form: 15 significant digits at most, an exponent with "E" for
// a small value; counts stay whole.
TEST_F(ReportPageTest, ComputedFiguresAreShownInTheGeneralForm)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    IModelHistory* models = run->Models();
    auto model = models->NewModel(*run);
    model->SetIndex(141);
    model->SetGeneration(73516);
    std::vector<int> chromosome(static_cast<size_t>(model->Genes() * model->GeneSize()));
    for (size_t i = 0; i < chromosome.size(); ++i)
        chromosome[i] = -1 - static_cast<int>(i % 10);
    QString error;
    ASSERT_TRUE(model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error)) << error.toStdString();
    model->SetTrainingFitness(17.3924836152734);
    model->SetTrainingRSquare(0.882352941176471);
    model->SetTrainingCorrelationCoefficient(0.939336441437627);
    model->SetTrainingWorkStats(0.882352941176471);
    model->SetTestingFitness(16.2938472615243);
    model->SetTestingMaxFitness(1000);
    model->SetTestingRSquare(3.01875e-05);
    model->SetTestingWorkStats(3.01875e-05);
    models->SetCurrentModel(model);

    document::WebBrowserEx panel;
    QString status;
    panel.Restore(nullptr, run, status);
    ASSERT_TRUE(WaitFor([&panel] { return panel.PageComplete(); }));
    const QString text = panel.Browser()->toPlainText();
    for (const char* figure : {"17.3924836152734", "0.882352941176471", "16.2938472615243", "3.01875E-05"})
        EXPECT_TRUE(text.contains(QLatin1String(figure))) << figure << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("17.3925"))) << "a computed figure cut short";
    EXPECT_TRUE(text.contains(QStringLiteral("73516"))) << "counts stay whole";
}

// A run file that lacks settings rows of its report (a file made by hand or
// by another program) shows each of them as missing, "--": never its key,
// nor what is left of a key after a shorter one within it was filled
// ("set_ff#Threshold" within "set_ff#ThresholdType").
TEST_F(ReportPageTest, SettingsTheRunFileLacksShowAsMissing)
{
    // A key of a setting, or a placeholder of the page's own.
    static const QRegularExpression key(
        QStringLiteral("[A-Za-z_]+#[A-Za-z_]+|\\b(Run|Model|gepfile)/[A-Za-z/]+|([0-9]|--)Type"));
    Start();
    // The report of the run file at path, opened, as the panel shows it.
    const auto expectMissing = [&](const QString& path, const std::vector<const char*>& labels) {
        m_dialogs->Opens.push_back(path);
        Execute(cmd::kOpen);
        auto windows = RunWindows();
        ASSERT_FALSE(windows.empty());
        std::shared_ptr<IRun> run = RunOf(windows.back());
        ASSERT_TRUE(run);
        document::WebBrowserEx panel;
        QString status;
        panel.Restore(nullptr, run, status);
        ASSERT_TRUE(WaitFor([&panel] { return panel.PageComplete(); }));
        const QString text = panel.Browser()->toPlainText();
        const QRegularExpressionMatch leftover = key.match(text);
        EXPECT_FALSE(leftover.hasMatch()) << leftover.captured().toStdString() << "\n" << text.toStdString();
        for (const char* label : labels) {
            const qsizetype at = text.indexOf(QLatin1String(label));
            ASSERT_GE(at, 0) << label;
            // The value stands in the row's next cell: the next words.
            const QStringList after = text.mid(at + qsizetype(std::strlen(label)))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const auto value = std::find_if(after.begin(), after.end(),
                                            [](const QString& line) { return !line.trimmed().isEmpty(); });
            ASSERT_NE(value, after.end()) << label;
            EXPECT_EQ(value->trimmed(), QStringLiteral("--")) << label;
        }
        Execute(cmd::kCloseAll);
    };

    const struct Case {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Removed; // section, name
        std::vector<const char*> Labels;                          // the report's rows that show "--"
    } cases[] = {
        {"NoLinking", {{"set_gen", "LinkingFunction"}}, {"Linking Function:"}},
        {"NoThresholdType", {{"set_ff", "ThresholdType"}}, {"Rounding Threshold:"}},
        {"NoLinkingNorThresholdType",
         {{"set_gen", "LinkingFunction"}, {"set_ff", "ThresholdType"}},
         {"Linking Function:", "Rounding Threshold:"}},
        {"NoConstantsTypeNorComments", {{"set_ncs", "NCtype"}, {"run_gen", "Comments"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString copy = Sample(QStringLiteral("BreastCancer.gep"), QLatin1String(c.Name) + QStringLiteral(".gep"));
        {
            runfile::SqliteDb db(QFile::encodeName(copy).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            for (const auto& [section, name] : c.Removed) {
                auto present = db.Prepare("SELECT COUNT(*) FROM RunParameters WHERE namespace = ? AND element = ?");
                present.Bind(1, section).Bind(2, name);
                ASSERT_TRUE(present.Step());
                ASSERT_EQ(present.GetInt64(0), 1) << "the sample holds " << section << "#" << name;
                auto remove = db.Prepare("DELETE FROM RunParameters WHERE namespace = ? AND element = ?");
                remove.Bind(1, section).Bind(2, name);
                remove.Step();
            }
        }
        expectMissing(copy, c.Labels);
    }

    // The small classification run of the core's tests lacks the linking
    // function and the rounding threshold too.
    const QString small = m_dir.filePath(QStringLiteral("fixture.gep"));
    fixture::WriteRunFile(QFile::encodeName(small).toStdString());
    SCOPED_TRACE("the core's test run");
    expectMissing(small, {"Linking Function:", "Rounding Threshold:"});
}

// The report folds to its view at any width of the run window's pane: the
// model history's tables, as wide as the page, and words longer than a line
// (a deep folder's path, a long gene) never make the view scroll across.
TEST_F(ReportPageTest, ThePageNeverScrollsAcrossAtAnyWidth)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    IModelHistory* models = run->Models();
    for (long index : {1, 2, 3}) {
        auto model = models->NewModel(*run);
        model->SetIndex(index);
        model->SetGeneration(1000 * index);
        std::vector<int> chromosome(static_cast<size_t>(model->Genes() * model->GeneSize()));
        for (size_t i = 0; i < chromosome.size(); ++i)
            chromosome[i] = -1 - static_cast<int>(i % 10);
        QString error;
        ASSERT_TRUE(model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error)) << error.toStdString();
        model->SetTrainingFitness(17.3924836152734 * index);
        models->SetCurrentModel(model);
    }
    document::WebBrowserEx panel;
    panel.resize(900, 600);
    panel.show();
    QString status;
    panel.Restore(nullptr, run, status);
    ASSERT_TRUE(WaitFor([&panel] { return panel.PageComplete(); }));
    QTextBrowser* browser = panel.Browser();
    ASSERT_TRUE(browser->toPlainText().contains(QStringLiteral("Model History")));

    const QString longWord = QStringLiteral("/home/user/") + QString(30, QLatin1Char('x')) + QStringLiteral("/")
                             + QString(60, QLatin1Char('y')) + QStringLiteral("/runs/diabetes-progression.gep");
    const QString withLongWords = panel.PageHtml().replace(QStringLiteral("<h4 id='ModelHistoryTitle'>"),
                                                           QStringLiteral("<table border='0'><tr><td>Run File:</td><td>")
                                                               + longWord + QStringLiteral("</td></tr></table><p>")
                                                               + longWord + QStringLiteral("</p><h4>"));
    const struct {
        const char* Name;
        QString Html;
    } pages[] = {{"the report", panel.PageHtml()}, {"with long words", withLongWords}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.Name);
        document::WebBrowserHelper::WriteHtml(page.Html, browser);
        QStringList across;
        for (int width = 1300; width >= 480; width -= 5) {
            panel.resize(width, 600);
            // The page is laid out in steps, the scroll bars set after each.
            QElapsedTimer settling;
            settling.start();
            while (settling.elapsed() < 20)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (browser->horizontalScrollBar()->isVisible()
                || browser->document()->size().width() > browser->viewport()->width())
                across << QStringLiteral("%1 (page %2 in %3)")
                              .arg(width)
                              .arg(browser->document()->size().width())
                              .arg(browser->viewport()->width());
        }
        EXPECT_TRUE(across.isEmpty()) << "scrolls across at " << across.join(QStringLiteral(", ")).toStdString();
    }
}

namespace {

// The text of the cell to the right of the first cell reading `label` in a
// table of the page; empty when the page shows no such label.
QString ValueBeside(QTextDocument* page, const QString& label)
{
    for (QTextCursor at = page->find(label); !at.isNull(); at = page->find(label, at)) {
        QTextTable* table = at.currentTable();
        if (!table)
            continue;
        const QTextTableCell cell = table->cellAt(at);
        if (cell.column() + 1 >= table->columns())
            continue;
        QTextCursor select = cell.firstCursorPosition();
        select.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        if (select.selectedText().trimmed() != label)
            continue;
        const QTextTableCell value = table->cellAt(cell.row(), cell.column() + 1);
        QTextCursor text = value.firstCursorPosition();
        text.setPosition(value.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return text.selectedText().trimmed();
    }
    return QString();
}

} // namespace

// A model of a classification, logistic-regression or logic run carries its
// fitness and accuracy from the evolution: the report shows both before the
// Results panel has tested it, with the note that more statistics come with
// the test; the tested model shows its classification error as well.
TEST_F(ReportPageTest, AClassModelsFitnessAndAccuracyAreShownTestedOrNot)
{
    const struct {
        const char* Sample;
        bool Tested;
    } cases[] = {{"BreastCancer.gep", false},         {"BreastCancer.gep", true},
                 {"BreastCancerLogistic.gep", false}, {"BreastCancerLogistic.gep", true},
                 {"Multiplexer6.gep", false}};
    Start();
    int copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Sample) + (c.Tested ? " tested" : " untested"));
        m_dialogs->Opens.push_back(Sample(QLatin1String(c.Sample), QStringLiteral("copy%1.gep").arg(++copies)));
        Execute(cmd::kOpen);
        ASSERT_FALSE(RunWindows().empty());
        std::shared_ptr<IRun> run = RunOf(RunWindows().back());
        ASSERT_TRUE(run);
        IModelHistory* models = run->Models();
        auto model = models->NewModel(*run);
        model->SetIndex(3);
        model->SetTrainingFitness(812.5);
        model->SetTrainingMaxFitness(1000);
        model->SetTrainingAccuracy(96.25);
        models->SetCurrentModel(model);
        auto* stats = dynamic_cast<IModelStats*>(model.get());
        ASSERT_NE(stats, nullptr);
        for (int set : {1, 2}) {
            stats->SetHasValues(set, c.Tested);
            stats->SetStatsCalculated(set, c.Tested);
        }

        document::WebBrowserEx panel;
        panel.resize(900, 600);
        QString status;
        panel.Restore(nullptr, run, status);
        QTextDocument* page = panel.Browser()->document();
        EXPECT_EQ(ValueBeside(page, QStringLiteral("Fitness:")), QLocale().toString(812.5));
        EXPECT_EQ(ValueBeside(page, QStringLiteral("Accuracy:")), foundation::RunHelper::FormatPercentValue(96.25));
        EXPECT_EQ(ValueBeside(page, QStringLiteral("Maximum Fitness:")).isEmpty(), false);
        const bool noted = page->toPlainText().contains(QStringLiteral("test the model in the Results Panel"));
        EXPECT_EQ(noted, !c.Tested);
        if (run->ProblemCategory() != categories::kLogicSynthesis) {
            EXPECT_EQ(ValueBeside(page, QStringLiteral("Classification Error:")).isEmpty(), !c.Tested);
        }
    }
}

// Every model's table has the same column widths, whatever the model uses:
// the columns line up from one table to the next, and the names of the
// variables a model uses break between names, never inside one.
TEST_F(ReportPageTest, ModelTablesShareTheirColumnsAndKeepNamesWhole)
{
    Start();
    m_dialogs->Opens.push_back(Sample(QStringLiteral("BreastCancer.gep")));
    Execute(cmd::kOpen);
    ASSERT_FALSE(RunWindows().empty());
    std::shared_ptr<IRun> run = RunOf(RunWindows().back());
    ASSERT_TRUE(run);
    IModelHistory* models = run->Models();
    // One model uses two short names, the other many long ones.
    const std::vector<std::vector<int>> uses = {{0, 1}, {7, 27, 19, 9, 29, 17, 16, 26, 6, 28}};
    for (size_t m = 0; m < uses.size(); ++m) {
        auto model = models->NewModel(*run);
        model->SetIndex(static_cast<long>(m + 1));
        std::vector<int> chromosome(static_cast<size_t>(model->Genes() * model->GeneSize()));
        for (size_t i = 0; i < chromosome.size(); ++i)
            chromosome[i] = -1 - uses[m][i % uses[m].size()];
        QString error;
        ASSERT_TRUE(model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error)) << error.toStdString();
        models->SetCurrentModel(model);
    }
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1168"),
                                              QStringLiteral("1"));

    // The widths of a report beside the run tree on usual screens; on a
    // narrower page a long name must break somewhere, since the page never
    // scrolls across (see above).
    for (int width : {1400, 1000, 900}) {
        SCOPED_TRACE(width);
        document::WebBrowserEx panel;
        panel.resize(width, 700);
        panel.show();
        QString status;
        panel.Restore(nullptr, run, status);
        ASSERT_TRUE(WaitFor([&panel] { return panel.PageComplete(); }));
        QTextBrowser* browser = panel.Browser();
        QTextDocument* page = browser->document();
        std::vector<QTextTable*> tables;
        for (QTextCursor at = page->find(QStringLiteral("Model Id")); !at.isNull();
             at = page->find(QStringLiteral("Model Id"), at))
            if (QTextTable* table = at.currentTable())
                tables.push_back(table);
        ASSERT_EQ(tables.size(), 2u);
        const auto left = [&](QTextTable* table, int column) {
            return browser->cursorRect(table->cellAt(0, column).firstCursorPosition()).left();
        };
        for (int c = 0; c < tables[0]->columns(); ++c)
            EXPECT_NEAR(left(tables[0], c), left(tables[1], c), 1) << "column " << c;

        // The used variables (and, at the wider pages, the headings): every
        // line of the cell begins a word.
        std::vector<std::pair<int, int>> cells;
        for (int c = 0; c < tables[0]->columns() && width >= 1000; ++c)
            cells.emplace_back(0, c);
        cells.emplace_back(1, 4);
        for (QTextTable* table : tables)
            for (const auto& [row, column] : cells) {
            const QTextTableCell cell = table->cellAt(row, column);
            for (QTextBlock block = cell.firstCursorPosition().block();
                 block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next()) {
                QTextLayout* layout = block.layout();
                ASSERT_NE(layout, nullptr);
                for (int l = 1; l < layout->lineCount(); ++l) {
                    const int start = layout->lineAt(l).textStart();
                    const QChar before = block.text().at(start - 1);
                    EXPECT_TRUE(before.isSpace()) << "a word broken at line " << l << ": "
                                                  << block.text().mid(std::max(0, start - 12), 24).toStdString();
                }
            }
            }
    }
}

// A run with many models keeps its window answering while its report is
// written: the page comes at once and the model tables after it, turn by
// turn. Once they are in, the page reads as the whole page would, each model
// once, also when the page was written again before its tables were all in;
// Copy and Print take the whole page whenever they come.
TEST_F(ReportPageTest, TheModelTablesFollowThePageAndMakeItWhole)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    IModelHistory* models = run->Models();
    constexpr int kModels = 60;
    for (long index = 1; index <= kModels; ++index) {
        auto model = models->NewModel(*run);
        model->SetIndex(index);
        model->SetGeneration(70000 + index);
        std::vector<int> chromosome(static_cast<size_t>(model->Genes() * model->GeneSize()));
        for (size_t i = 0; i < chromosome.size(); ++i)
            chromosome[i] = -1 - static_cast<int>((i + static_cast<size_t>(index)) % 10);
        QString error;
        ASSERT_TRUE(model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error)) << error.toStdString();
        model->SetTrainingFitness(0.25 * static_cast<double>(index));
        models->SetCurrentModel(model);
    }
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1168"),
                                              QStringLiteral("1"));
    const auto generationsShown = [](const QString& text) {
        std::vector<int> shown;
        for (int index = 1; index <= kModels; ++index)
            shown.push_back(static_cast<int>(text.count(QString::number(70000 + index))));
        return shown;
    };
    const std::vector<int> once(kModels, 1);

    document::WebBrowserEx panel;
    panel.resize(1000, 700);
    panel.show();
    QString status;
    panel.Restore(nullptr, run, status);
    EXPECT_FALSE(panel.PageComplete()) << "the tables were laid out before the window could answer";
    EXPECT_TRUE(panel.Browser()->toPlainText().contains(QStringLiteral("Model History")));
    // Written again after a turn, with part of the tables in.
    QCoreApplication::processEvents();
    panel.ShowRunPage();
    ASSERT_TRUE(WaitFor([&panel] { return panel.PageComplete(); }));
    const QString shown = panel.Browser()->toPlainText();
    EXPECT_EQ(generationsShown(shown), once);

    QTextDocument whole;
    whole.setHtml(panel.PageHtml());
    EXPECT_EQ(shown.simplified(), whole.toPlainText().simplified());
    // Pictures of the page's end, as shown and as the whole page would be
    // laid out at once, when asked for.
    if (const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        QScrollBar* bar = panel.Browser()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/report-tables-in-turns.png"));
        document::WebBrowserHelper::WriteHtml(panel.PageHtml(), panel.Browser());
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/report-tables-at-once.png"));
    }

    // Copy and Print while the tables are on their way.
    panel.ShowRunPage();
    ASSERT_FALSE(panel.PageComplete());
    QApplication::clipboard()->clear();
    panel.Copy();
    EXPECT_TRUE(panel.PageComplete());
    EXPECT_EQ(generationsShown(QApplication::clipboard()->text()), once);
    panel.ShowRunPage();
    ASSERT_FALSE(panel.PageComplete());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("report.pdf")));
    panel.PrintContents(&printer);
    EXPECT_TRUE(panel.PageComplete());
    // Nothing more comes in later turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(generationsShown(panel.Browser()->toPlainText()), once);
}

TEST_F(ReportPageTest, BuilderWithoutARunOrTemplateFails)
{
    document::RunHTMLPage empty;
    empty.Init(nullptr);
    try {
        empty.GetHTML(true);
        ADD_FAILURE() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 40101);
        EXPECT_EQ(e.Description(), "Object uninitialised");
    }
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    document::RunHTMLPage::SetTemplateFolder(m_dir.filePath(QStringLiteral("no-templates")));
    document::RunHTMLPage page;
    EXPECT_THROW(page.Init(run), MrvnError);
    document::RunHTMLPage::SetTemplateFolder(QString());
}

} // namespace

// A template read ahead (as an opening run reads its category's on its
// worker) is what the report is built from afterwards, without its file; a
// template read again shows its new text; one never read ahead is read when
// the report is built, then held; another folder's template is its own.
TEST_F(ReportPageTest, AReportIsBuiltFromTheTemplateAsLastReadAhead)
{
    std::shared_ptr<IRun> run = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(run);
    const long category = run->ProblemCategory();
    const QString name = document::RunHTMLPage::TemplateName(category);
    QFile original(document::RunHTMLPage::TemplateFolder() + u'/' + name);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray program = original.readAll();
    const auto write = [&](const QString& folder, const char* marker) {
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray text = program;
        text.insert(std::max<qsizetype>(0, text.lastIndexOf("</body>")), QByteArray("<p>") + marker + "</p>");
        return file.write(text) == text.size();
    };
    const auto readAhead = [&] {
        // On another thread, as the opening's worker reads it.
        bool read = true;
        std::thread([&] {
            try {
                document::RunHTMLPage::ReadTemplate(category);
            } catch (const MrvnError&) {
                read = false;
            }
        }).join();
        return read;
    };
    const QString first = m_dir.filePath(QStringLiteral("templates-first"));
    const QString second = m_dir.filePath(QStringLiteral("templates-second"));
    const struct {
        const char* Step;
        std::function<bool()> Act;
        const char* Shown;
        const char* NotShown;
    } steps[] = {
        {"read ahead, then its file removed",
         [&] {
             document::RunHTMLPage::SetTemplateFolder(first);
             return write(first, "marker-one") && readAhead() && QFile::remove(first + u'/' + name);
         },
         "marker-one", nullptr},
        {"a new text read ahead", [&] { return write(first, "marker-two") && readAhead(); }, "marker-two",
         "marker-one"},
        {"its file changed without a read ahead", [&] { return write(first, "marker-three"); }, "marker-two",
         "marker-three"},
        {"another folder, never read ahead",
         [&] {
             document::RunHTMLPage::SetTemplateFolder(second);
             return write(second, "marker-four");
         },
         "marker-four", "marker-two"},
        {"that folder's file removed after its report", [&] { return QFile::remove(second + u'/' + name); },
         "marker-four", nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        ASSERT_TRUE(step.Act());
        const QString html = Page(run);
        EXPECT_TRUE(html.contains(QLatin1String(step.Shown)));
        if (step.NotShown) {
            EXPECT_FALSE(html.contains(QLatin1String(step.NotShown)));
        }
    }
    // A folder without the template: nothing held, nothing read.
    document::RunHTMLPage::SetTemplateFolder(m_dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(readAhead()) << "a missing template was read";
    document::RunHTMLPage page;
    EXPECT_THROW(page.Init(run), MrvnError);
    document::RunHTMLPage::SetTemplateFolder(QString());
}
