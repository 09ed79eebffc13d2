// A run file whose settings no run can start with, or that hold no number
// where a number belongs: the run opens and stays open, every panel shows
// the value as the file holds it, and START refuses it in the words of the
// check before a run, naming the value as it stands. Nothing is sized from
// such a value: a number of genes of 2^40 once overflowed the Run panel's
// charts as the panel was made and ended the program, unsaved work of every
// other run with it.
#include "JourneyFixture.h"

#include "interfaces/IRun.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"

#include <QLineEdit>
#include <QTextBrowser>

#include <ostream>

namespace journeys {
namespace {

struct StoredCase {
    const char* Name;
    const char* Sql;     // what is done to the copy of the sample
    const char* Key;     // the setting's box on the Settings panel
    const char* Label;   // its row in the report
    const char* Shown;   // what the Settings panel's box shows
    const char* Report;  // what the report's row shows
    const char* Refusal; // the words START refuses the run with; empty: it starts
    bool GeneSized;      // the run and the report size its genes
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.Name; }

class StoredSettingsJourney : public JourneyFixture, public testing::WithParamInterface<StoredCase> {};

// The value of the report's row with this label: the cell after it.
QString ReportRow(const QString& page, const QString& label)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed() == label)
            return lines[i + 1].trimmed();
    return QStringLiteral("(no row %1)").arg(label);
}

TEST_P(StoredSettingsJourney, TheRunOpensShowsTheValueAndStartRefusesIt)
{
    const StoredCase& c = GetParam();
    const QString path = Shell().Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("stored-settings.gep"));
    {
        runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec(c.Sql);
    }
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr);
    // The Run panel is made once the window is open, its charts sized from
    // the settings: the program is still there after it.
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    ExpectNothingSaid("opening the run");

    // The report shows the value as the file holds it; it sizes no gene
    // from a head that is no number.
    ASSERT_TRUE(ShowView(window, QStringLiteral("RunReport")));
    auto* report = qobject_cast<document::WebBrowserEx*>(VisiblePanel(window));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(Shell().WaitFor([report] { return report->PageComplete(); }));
    const QString page = report->Browser()->toPlainText();
    EXPECT_EQ(ReportRow(page, QLatin1String(c.Label)), QLatin1String(c.Report));
    const QString geneSize = ReportRow(page, QStringLiteral("Gene Size:"));
    EXPECT_EQ(geneSize == QLatin1String("--"), !c.GeneSized) << geneSize.toStdString();
    EXPECT_EQ(run->GeneSize() > 0, c.GeneSized);

    // The Settings panel's box shows it too.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
    QWidget* settings = VisiblePanel(window);
    ASSERT_NE(settings, nullptr);
    auto* box = settings->findChild<QLineEdit*>(QLatin1String(c.Key));
    ASSERT_NE(box, nullptr) << c.Key;
    EXPECT_EQ(box->text(), QLatin1String(c.Shown));

    // START: refused before the run, in the check's words.
    panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("3"));
    if (*c.Refusal == '\0') {
        EXPECT_TRUE(Evolve(window, QStringLiteral("3")));
        ExpectNothingSaid("a run of settings the file holds as numbers");
        EXPECT_GT(run->GeneSize(), 0);
        return;
    }
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !panel->Presenter().SeriesActive(); }));
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("Wrong settings.")));
    EXPECT_TRUE(Shell().Prompted(QLatin1String(c.Refusal))) << c.Refusal;
    EXPECT_FALSE(run->IsBusy());
    EXPECT_FALSE(Shell().Prompted(QStringLiteral("Restart")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettingsJourney,
    testing::Values(
        // Numbers no run can start with, the charts' sizes beyond 32 bits.
        StoredCase{"GenesOf2To40", "UPDATE RunParameters SET intvalue = 1099511627776 WHERE element = 'Genes'",
                   runfile::keys::kGenes, "Number of Genes:", "1099511627776", "1099511627776",
                   "Number of Genes is 1099511627776: it must be between 1 and 65.", true},
        StoredCase{"GenesOf1e15AsAFloat",
                   "UPDATE RunParameters SET valtype = 5, intvalue = -1, floatvalue = 1e15 WHERE element = 'Genes'",
                   runfile::keys::kGenes, "Number of Genes:", "1000000000000000", "1E+15",
                   "Number of Genes is 1000000000000000: it must be between 1 and 65.", true},
        StoredCase{"GenesOf130Million", "UPDATE RunParameters SET intvalue = 130000000 WHERE element = 'Genes'",
                   runfile::keys::kGenes, "Number of Genes:", "130000000", "130000000",
                   "Number of Genes is 130000000: it must be between 1 and 65.", true},
        // A head that is no number: shown and refused as it stands, never
        // read as a stand-in (the filler -1, or the engine's 8).
        StoredCase{"HeadAsAText", "UPDATE RunParameters SET intvalue = 'abc' WHERE element = 'Head'", runfile::keys::kHead,
                   "Head Size:", "abc", "abc", "Head Size is 'abc': it must be a whole number between 1 and 257.",
                   false},
        StoredCase{"HeadAsATextBeginningWithANumber",
                   "UPDATE RunParameters SET intvalue = '12abc' WHERE element = 'Head'", runfile::keys::kHead, "Head Size:",
                   "12abc", "12abc", "Head Size is '12abc': it must be a whole number between 1 and 257.", false},
        StoredCase{"HeadAsNaN", "UPDATE RunParameters SET intvalue = 'NaN' WHERE element = 'Head'", runfile::keys::kHead,
                   "Head Size:", "NaN", "NaN", "Head Size is 'NaN': it must be a whole number between 1 and 257.",
                   false},
        StoredCase{"HeadAsABlob", "UPDATE RunParameters SET intvalue = X'616263' WHERE element = 'Head'",
                   runfile::keys::kHead, "Head Size:", "X'616263'", "X'616263'",
                   "Head Size is X'616263': it must be a whole number between 1 and 257.", false},
        // NULL: nothing to show, never the -1 the column is read as.
        StoredCase{"HeadAsNull", "UPDATE RunParameters SET intvalue = NULL WHERE element = 'Head'", runfile::keys::kHead,
                   "Head Size:", "", "--", "Head Size is NULL: it must be a whole number between 1 and 257.", false},
        // A head a valid file holds as the text of a number runs as that number.
        StoredCase{"HeadAsATextOfANumber",
                   "UPDATE RunParameters SET valtype = 8, intvalue = -1, longtextvalue = '6' WHERE element = 'Head'",
                   runfile::keys::kHead, "Head Size:", "6", "6", "", true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace journeys
