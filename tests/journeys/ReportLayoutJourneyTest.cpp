// The run's report after a run, in a narrow and a usual window: the page
// folds to the width of its pane, so that it scrolls down only, never
// across, whatever the run holds (long model lines, long file paths, many
// input variables, the history's table of figures).
#include "JourneyFixture.h"

#include "library/document/pages/WebBrowserEx.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace journeys {
namespace {

// The texts of the page's lines that reach past the view's right edge,
// each with how far it reaches; the page's blocks in table cells and
// frames included.
QStringList WideLines(const QTextBrowser& browser)
{
    QStringList found;
    const QTextDocument* page = browser.document();
    const int room = browser.viewport()->width();
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        const QRectF at = page->documentLayout()->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal right = at.left() + line.x() + line.naturalTextWidth();
            if (right > room)
                found << QStringLiteral("%1 px: ").arg(qRound(right))
                             + block.text().mid(line.textStart(), line.textLength()).left(80);
        }
    }
    return found;
}

class ReportLayoutJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
};

TEST_P(ReportLayoutJourney, TheReportFitsItsPaneWithoutScrollingAcross)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    for (const int width : {853, 1280}) {
        SCOPED_TRACE(width);
        Shell().Form()->resize(width, 800);
        QApplication::processEvents();
        // The report is written again each time it is shown.
        ASSERT_TRUE(ShowView(window, QStringLiteral("RunReport")));
        auto* report = qobject_cast<document::WebBrowserEx*>(VisiblePanel(window));
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(Shell().WaitFor([report] { return report->PageComplete(); }));
        QTextBrowser* browser = report->Browser();
        ASSERT_TRUE(browser->isVisible());
        ASSERT_FALSE(browser->toPlainText().trimmed().isEmpty());
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String("Gene 1:"))) << "the model's code is in the report";
        EXPECT_LE(browser->document()->size().width(), browser->viewport()->width()) << "the page is wider than its view";
        // The scroll bars follow the page's size a turn of the event loop
        // later (a bar shown narrows the view, which folds the page again):
        // the user sees them once that settles.
        Shell().WaitFor([browser] { return !browser->horizontalScrollBar()->isVisible(); }, 2000);
        EXPECT_FALSE(browser->horizontalScrollBar()->isVisible()) << "the report scrolls across";
        const QStringList wide = WideLines(*browser);
        EXPECT_TRUE(wide.isEmpty()) << wide.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, ReportLayoutJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
