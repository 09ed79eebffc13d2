/*
 * Checks the printing helpers by drawing into a real PDF while a recorder notes each text, line,
 * box and page break on the way. The recorder forwards what it notes to the page, so a test can
 * compare exact layout positions and then look at the file that came out. The fixture gives each
 * test its own output file in a temporary folder. Tests of failure and cancelling use
 * PromptRecorder to catch the warning that a user would otherwise see.
 */
#include "library/foundation/PrintHelpers.h"

#include "library/foundation/PrinterPage.h"
#include "library/foundation/UserPromptLib.h"
#include "PromptRecorder.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Records what the print routines ask of the page while the real page writes
// the PDF, so both the layout numbers and the output can be checked.
class RecordingPrinter final : public PrinterSurface {
public:
    struct Text {
        QString Value;
        double X, Y;
    };
    struct Segment {
        double X1, Y1, X2, Y2;
    };

    // Holds only a reference, so the wrapped page has to outlive the recorder; the tests declare
    // the page first for that reason.
    explicit RecordingPrinter(PrinterSurface& inner) : m_inner(inner) {}

    double CurrentX() const override { return m_inner.CurrentX(); }
    double CurrentY() const override { return m_inner.CurrentY(); }
    void SetCurrentX(double x) override { m_inner.SetCurrentX(x); }
    void SetCurrentY(double y) override { m_inner.SetCurrentY(y); }
    void Print(const QString& text, bool lineEnd) override
    {
        // The position is read before the call is passed on, because printing moves it. An empty
        // text is not recorded but still goes to the page, where its line end can matter.
        if (!text.isEmpty())
            Texts.push_back({text, CurrentX(), CurrentY()});
        m_inner.Print(text, lineEnd);
    }
    double TextWidth(const QString& text) const override { return m_inner.TextWidth(text); }
    double TextHeight(const QString& text) const override { return m_inner.TextHeight(text); }
    void Line(double x1, double y1, double x2, double y2) override
    {
        Lines.push_back({x1, y1, x2, y2});
        m_inner.Line(x1, y1, x2, y2);
    }
    void Box(double x1, double y1, double x2, double y2) override
    {
        Boxes.push_back({x1, y1, x2, y2});
        m_inner.Box(x1, y1, x2, y2);
    }
    void PaintPicture(const QPixmap& p, double x, double y) override
    {
        ++Pictures;
        m_inner.PaintPicture(p, x, y);
    }
    void NewPage() override
    {
        ++NewPages;
        // Page breaks and document ends go into the same sequence as the texts, so a test can see
        // what was printed just before and after them. Their zero coordinates are fillers, not
        // positions.
        Texts.push_back({"<page>", 0, 0});
        m_inner.NewPage();
    }
    void EndDoc() override
    {
        ++Documents;
        Texts.push_back({"<end>", 0, 0});
        m_inner.EndDoc();
    }
    double ScaleWidth() const override { return m_inner.ScaleWidth(); }
    double ScaleHeight() const override { return m_inner.ScaleHeight(); }

    std::vector<Text> Texts;
    std::vector<Segment> Lines;
    std::vector<Segment> Boxes;
    int NewPages = 0;
    int Documents = 0;
    int Pictures = 0;

private:
    PrinterSurface& m_inner;
};

struct PdfFixture {
    PdfFixture()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    QByteArray Pdf() const
    {
        // A file that cannot be opened gives an empty array, so "nothing was printed" can be
        // tested as an empty PDF.
        QFile f(dir.filePath("out.pdf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Counts page objects in the raw PDF bytes. The newline or space after "/Page" keeps the
    // "/Type /Pages" tree node out of the count.
    int PdfPages() const { return Pdf().count("/Type /Page\n") + Pdf().count("/Type /Page "); }

    // Declared before the printer, so it is destroyed after it: the folder is removed only once
    // the printer has let go of the file.
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
};

// The list takes ownership of the items added here, so nothing has to delete them.
void Fill(QTreeWidget& list, const QStringList& headers, const std::vector<QStringList>& rows)
{
    list.setColumnCount(headers.size());
    list.setHeaderLabels(headers);
    for (const QStringList& row : rows)
        list.addTopLevelItem(new QTreeWidgetItem(row));
}

} // namespace

TEST(PrintHelpers, ListViewTableLayoutToPdf)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    RecordingPrinter rec(page);
    QTreeWidget list;
    Fill(list, {"Model", "Fitness value", "Size"}, {{"1", "998.25", "23"}, {"A rather long model name", "991", "7"}});

    ASSERT_TRUE(PrintHelpers::PrintListView(list, rec));

    const double th = page.TextHeight("X");
    // Widths: the header where it is widest, the value where that is wider.
    const double w1 = page.TextWidth("A rather long model name") + 240;
    const double w2 = page.TextWidth("Fitness value") + 240;
    const double w3 = page.TextWidth("Size") + 240;
    // The frame starts at 1440 and has 60 of padding on both sides of the columns, which is why
    // the first text stands at 1500. Each column is its widest text plus 240.
    const double right = 1440 + 60 + w1 + w2 + w3 + 60;

    // Three headers and two rows of three cells make nine texts. The assertion also guards the
    // indexing below: 0 to 2 are the headers, 3 to 5 the first row, 6 to 8 the second.
    ASSERT_GE(rec.Texts.size(), 9u);
    EXPECT_EQ(rec.Texts[0].Value, QString("Model"));
    EXPECT_DOUBLE_EQ(rec.Texts[0].X, 1500);
    EXPECT_DOUBLE_EQ(rec.Texts[0].Y, 1500);
    EXPECT_DOUBLE_EQ(rec.Texts[1].X, 1500 + w1);
    EXPECT_DOUBLE_EQ(rec.Texts[2].X, 1500 + w1 + w2);

    // The rule under the header, half a text height below the header line.
    ASSERT_GE(rec.Lines.size(), 1u);
    // With a text height of 240, for example, the rule lies at 1500 + 240 + 120 = 1860 and the
    // first row starts at 1980.
    const double ruleY = 1500 + th + th / 2;
    EXPECT_DOUBLE_EQ(rec.Lines[0].X1, 1440);
    EXPECT_DOUBLE_EQ(rec.Lines[0].X2, right);
    EXPECT_NEAR(rec.Lines[0].Y1, ruleY, 1e-6);

    // Rows one and a half text heights apart, starting half a height lower.
    EXPECT_EQ(rec.Texts[3].Value, QString("1"));
    EXPECT_NEAR(rec.Texts[3].Y, ruleY + th / 2, 1e-6);
    EXPECT_EQ(rec.Texts[6].Value, QString("A rather long model name"));
    EXPECT_NEAR(rec.Texts[6].Y, ruleY + th / 2 + 1.5 * th, 1e-6);

    // The box around it all, and n-1 column rules 30 twips right of the cells.
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(rec.Boxes[0].X1, 1440);
    EXPECT_DOUBLE_EQ(rec.Boxes[0].Y1, 1440);
    EXPECT_DOUBLE_EQ(rec.Boxes[0].X2, right);
    // The bottom edge comes from two rows of one and a half heights each. With a height of 240
    // that is 1860 + 120 + 720 = 2700.
    EXPECT_NEAR(rec.Boxes[0].Y2, ruleY + th / 2 + 3 * th, 1e-6);
    ASSERT_EQ(rec.Lines.size(), 3u);
    // The second column's text starts at 1500 + w1, so the separator stands 30 to the left of it.
    EXPECT_DOUBLE_EQ(rec.Lines[1].X1, 1470 + w1);
    EXPECT_DOUBLE_EQ(rec.Lines[2].X1, 1470 + w1 + w2);
    EXPECT_DOUBLE_EQ(rec.Lines[2].Y1, 1440);
    EXPECT_DOUBLE_EQ(rec.Lines[2].Y2, rec.Boxes[0].Y2);

    EXPECT_EQ(rec.Documents, 1);
    EXPECT_TRUE(pdf.Pdf().startsWith("%PDF"));
    EXPECT_EQ(pdf.PdfPages(), 1);
}

TEST(PrintHelpers, OneColumnHasNoSeparators)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    RecordingPrinter rec(page);
    QTreeWidget list;
    Fill(list, {"Only"}, {{"a"}, {"b"}});
    ASSERT_TRUE(PrintHelpers::PrintListView(list, rec));
    EXPECT_EQ(rec.Lines.size(), 1u); // the header rule alone
    EXPECT_EQ(rec.Boxes.size(), 1u);
}

TEST(PrintHelpers, LongListContinuesOnNewPagesWithHeader)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    RecordingPrinter rec(page);
    QTreeWidget list;
    std::vector<QStringList> rows;
    // Enough rows to need at least three pages, so that a page which is neither first nor last is
    // covered too.
    for (int i = 0; i < 200; ++i)
        rows.push_back({QString("row%1").arg(i), QString::number(i * 1.5)});
    Fill(list, {"Model", "Fitness"}, rows);

    ASSERT_TRUE(PrintHelpers::PrintListView(list, rec));
    EXPECT_GE(rec.NewPages, 2);
    EXPECT_EQ(pdf.PdfPages(), rec.NewPages + 1);
    int printedRows = 0;
    int headers = 0;
    for (const auto& t : rec.Texts) {
        // The comparisons add 0 or 1, which turns the loop into two counters.
        printedRows += t.Value.startsWith("row");
        headers += t.Value == "Model";
        if (t.Value.startsWith("row")) {
            // Y is the top of the text, so its height is added to make sure the whole row, not
            // just its start, lies on the page.
            EXPECT_LE(t.Y + page.TextHeight("X"), page.ScaleHeight()) << t.Value.toStdString();
        }
    }
    EXPECT_EQ(printedRows, 200);
    EXPECT_EQ(headers, rec.NewPages + 1);
    // Each page closes its own frame; one box drawn only at the end would leave the earlier pages
    // open.
    EXPECT_EQ(rec.Boxes.size(), std::size_t(rec.NewPages + 1));
}

TEST(PrintHelpers, FailedPrintTellsTheUser)
{
    // Has to exist before printing starts, so that the warning is recorded instead of opening a
    // message box that would block the test.
    PromptRecorder warnings;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot create its output and the print has to
    // fail.
    printer.setOutputFileName("/nonexistent-folder/out.pdf");
    PrinterPage page(printer);
    QTreeWidget list;
    Fill(list, {"Model"}, {{"1"}});

    EXPECT_FALSE(PrintHelpers::PrintListView(list, page));
    ASSERT_EQ(warnings.Shown.size(), 1);
    EXPECT_TRUE(warnings.Shown[0].startsWith("The list could not be printed."));
    EXPECT_EQ(warnings.Flags[0], long(UserPromptLib::Exclamation));
}

TEST(PrintHelpers, TextCopiesAreSeparateDocuments)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    RecordingPrinter rec(page);
    ASSERT_TRUE(PrintHelpers::PrintTextCopies("first\r\nsecond", rec, 2));
    EXPECT_EQ(rec.Documents, 2);
    QStringList seq;
    for (const auto& t : rec.Texts)
        seq << t.Value;
    // Each copy begins with two blank lines. They are printed as a single space, which is why the
    // recorder lists them although it skips empty texts. "<end>" after each copy shows that the
    // copies are not joined into one document.
    EXPECT_EQ(seq, QStringList({" ", " ", "first", "second", "<end>", " ", " ", "first", "second", "<end>"}));
    // Lines start a tenth of the printable width in.
    EXPECT_DOUBLE_EQ(rec.Texts[2].X, page.ScaleWidth() / 10);
}

TEST(PrintHelpers, LongTextBreaksInLastEighthWithTwoBlankLines)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    RecordingPrinter rec(page);
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QString("line %1").arg(i);
    ASSERT_TRUE(PrintHelpers::PrintTextCopies(lines.join("\r\n"), rec, 1));
    ASSERT_GE(rec.NewPages, 1);
    for (std::size_t i = 0; i < rec.Texts.size(); ++i) {
        if (rec.Texts[i].Value != "<page>")
            continue;
        // Guards the two blank lines read below and asks for at least one more text after them, so
        // a break never leaves an empty last page.
        ASSERT_LT(i + 3, rec.Texts.size());
        EXPECT_EQ(rec.Texts[i + 1].Value, QString(" "));
        EXPECT_EQ(rec.Texts[i + 2].Value, QString(" "));
        // The page broke only once the position had entered the last eighth.
        const auto& before = rec.Texts[i - 1];
        // On a page 16000 high the last eighth begins at 14000, so the bottom of the last line
        // before the break has to be at 14000 or below it.
        EXPECT_GE(before.Y + page.TextHeight("X"), page.ScaleHeight() * 7 / 8);
    }
    EXPECT_EQ(pdf.PdfPages(), rec.NewPages + 1);
}

TEST(PrintHelpers, CancelledDialogPrintsNothing)
{
    PdfFixture pdf;
    PromptRecorder warnings;
    // The callback stands in for the dialog, and false means cancelled. That is a choice and not a
    // failure, so the result is false but no warning appears.
    EXPECT_FALSE(PrintHelpers::ShowPrinterDialog("text", pdf.printer, [](QPrinter&) { return false; }));
    EXPECT_TRUE(pdf.Pdf().isEmpty());
    EXPECT_TRUE(warnings.Shown.isEmpty());

    // The callback gets the printer itself, so settings chosen in the dialog take effect before
    // printing starts.
    EXPECT_TRUE(PrintHelpers::ShowPrinterDialog("text", pdf.printer, [](QPrinter& p) {
        p.setCopyCount(1);
        return true;
    }));
    EXPECT_TRUE(pdf.Pdf().startsWith("%PDF"));
}

TEST(PrintHelpers, FitTextAndPicture)
{
    PdfFixture pdf;
    PrinterPage page(pdf.printer);
    const double w = page.TextWidth("abc");
    // The width is exactly that of "abc", so a text that just fits is kept whole and only the
    // characters beyond it are cut.
    EXPECT_EQ(PrintHelpers::FitTextToWidth("abcdef", w, page), QString("abc"));
    EXPECT_EQ(PrintHelpers::FitTextToWidth("", 0, page), QString());
    EXPECT_EQ(PrintHelpers::FitTextToWidth("abcdef", 0, page), QString());

    RecordingPrinter rec(page);
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    EXPECT_TRUE(PrintHelpers::PrintPicture(picture, rec));
    EXPECT_EQ(rec.Pictures, 1);
    EXPECT_EQ(rec.Documents, 1);
    EXPECT_TRUE(pdf.Pdf().startsWith("%PDF"));
}

TEST(PrintHelpers, PrinterOverloadsWriteThePdf)
{
    PdfFixture pdf;
    QTreeWidget list;
    Fill(list, {"Model", "Fitness"}, {{"1", "2"}});
    ASSERT_TRUE(PrintHelpers::PrintListView(list, pdf.printer));
    EXPECT_EQ(pdf.PdfPages(), 1);

    PdfFixture picturePdf;
    // The label has no pixmap and is never shown; a size is enough for it to be printed.
    QLabel box;
    box.resize(50, 40);
    ASSERT_TRUE(PrintHelpers::PrintPicture(&box, picturePdf.printer));
    EXPECT_TRUE(picturePdf.Pdf().startsWith("%PDF"));

    PromptRecorder warnings;
    PdfFixture none;
    // A null widget is answered with false and one warning instead of being dereferenced.
    EXPECT_FALSE(PrintHelpers::PrintPicture(nullptr, none.printer));
    EXPECT_EQ(warnings.Shown.size(), 1);
}
