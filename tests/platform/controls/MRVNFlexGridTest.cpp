/*
 * Checks a grid that shows a window of rows onto a large in-memory table. FlexGridTable holds the
 * texts, ComputeFlexScrollLayout works out how many grid rows and scroll positions are needed, and
 * MRVNFlexGrid copies the rows at the current position into a Qt table view. Grid row 0 is the
 * header and grid column 0 the record number, so with the first record on top, table cell (r, c)
 * appears at grid cell (r + 1, c + 1). Data and headers are set first and take effect on Refresh;
 * after that, scrolling, resizing and keys move the rows shown.
 */
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/shellbase/ConfigurationSettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

using controls::ComputeFlexScrollLayout;
using controls::FlexGridTable;
using controls::FlexScrollLayout;
using controls::MRVNFlexGrid;

namespace {

// A configuration holding only application settings.
class SettingsOnly final : public IConfiguration {
public:
    // The loading and XML queries do nothing or return empty results, so a grid given this
    // configuration can find its colours only through AppSettings.
    void Load(const QString&) override {}
    const KeyedTextCollection& AppSettings() const override { return Settings; }
    KeyedTextCollection SelectNodes(const QString&, const XPathVariables& = {}) const override { return {}; }
    std::vector<ConfigNode> SelectElements(const QString&, const XPathVariables& = {}) const override { return {}; }
    QString SelectXml(const QString&, const XPathVariables& = {}) const override { return {}; }
    std::vector<KeyedTextCollection> NodeItems(const QString&, const XPathVariables& = {}) const override { return {}; }

    // A colour is kept as three text entries, one per component: red 250 is stored under the name
    // plus .R as the text 250.
    void SetColour(const QString& name, int r, int g, int b)
    {
        Settings.Add(name + ".R", QString::number(r));
        Settings.Add(name + ".G", QString::number(g));
        Settings.Add(name + ".B", QString::number(b));
    }
    KeyedTextCollection Settings;
};

// Rows of "r<row>c<column>" texts; every fourth cell of column 1 is
// "UNDEFINED", the others of column 1 numbers.
std::shared_ptr<FlexGridTable> MakeTable(long rows, long columns)
{
    // Several tests depend on these texts. Column 1 of row 49 is 49 * 0.5 = 24.5, while rows 3, 7,
    // 11 and so on hold UNDEFINED there because r % 4 is 3. The other columns name their own
    // position, so a cell such as r4c2 shows which record was drawn.
    auto table = std::make_shared<FlexGridTable>(columns);
    table->Reserve(rows, std::size_t(rows * columns * 8));
    for (long r = 0; r < rows; ++r) {
        QStringList cells;
        for (long c = 0; c < columns; ++c) {
            if (c == 1)
                cells << (r % 4 == 3 ? QStringLiteral("UNDEFINED") : QString::number(r * 0.5));
            else
                cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        }
        table->AppendRow(cells);
    }
    return table;
}

QStringList Headers(long dataColumns)
{
    // One entry more than there are data columns, because grid column 0 holds the record number.
    // Headers(3) gives four texts, and data column 2 has its heading in grid column 3.
    QStringList headers{QStringLiteral("Point")};
    for (long c = 0; c < dataColumns; ++c)
        headers << QStringLiteral("Column %1").arg(c);
    return headers;
}

// A grid sized to hold `visible` rows (the header row included).
void SizeForRows(MRVNFlexGrid& grid, int visible)
{
    // Uses the view's own row height, so the number of rows that fit does not depend on the font
    // or style of the machine.
    const int cell = grid.Grid()->verticalHeader()->defaultSectionSize();
    grid.resize(600, visible * cell);
}

// The data row index shown in grid row r, read from its row-number cell.
long ShownRow(const MRVNFlexGrid& grid, long r) { return grid.GridText(r, 0).toLong() - 1; }

} // namespace

TEST(FlexScrollLayout, ScrollArithmetic)
{
    struct Case {
        const char* name;
        double gridHeight;
        double cellHeight;
        long rows;
        FlexScrollLayout expected;
    };
    // The expected values are Visible, GridRows, ShowScrollBar, Maximum and LargeChange. The
    // maximum is visible / 10 + 1 + (rows - 1) + 2 - visible, rounded: 37 visible of 1,000,000
    // gives 3.7 + 1 + 999999 + 2 - 37 = 999968.7, so 999969. The large change is a tenth of that,
    // rounded, and at least 10. In the case with the very low grid the sum would be 50.2 with two
    // rows visible, but the maximum stops at 49, the last row index. Without a scroll bar the
    // values are 1 and 10.
    const Case cases[] = {
        {"5 rows in room for 20: no scroll bar, one grid row per data row plus the header",
         400,
         20,
         5,
         {20, 6, false, 1, 10}},
        {"1000 rows, 20 visible: maximum 2 + 1 + 999 + 2 - 20, large change maximum / 10",
         400,
         20,
         1000,
         {20, 20, true, 984, 98}},
        {"1,000,000 rows, 20 visible", 400, 20, 1000000, {20, 20, true, 999984, 99998}},
        {"1,000,000 rows, 37 visible (height rounded to the nearest row)",
         37 * 18 + 8,
         18,
         1000000,
         {37, 37, true, 999969, 99997}},
        {"half rows round to even: 15 visible gives 988.5, kept at 988", 300, 20, 1000, {15, 15, true, 988, 99}},
        {"small maximum keeps the large change at 10", 400, 20, 100, {20, 20, true, 84, 10}},
        {"exactly as many rows as fit under the header: no scroll bar", 400, 20, 19, {20, 20, false, 1, 10}},
        {"one row more than fits under the header scrolls", 400, 20, 20, {20, 20, true, 4, 10}},
        {"a grid too low for any row still holds the header and one row", 5, 20, 50, {2, 2, true, 49, 10}},
        {"an empty table shows the header row only", 400, 20, 0, {20, 1, false, 1, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlexScrollLayout got = ComputeFlexScrollLayout(c.gridHeight, c.cellHeight, c.rows, 1);
        EXPECT_EQ(got.Visible, c.expected.Visible);
        EXPECT_EQ(got.GridRows, c.expected.GridRows);
        EXPECT_EQ(got.ShowScrollBar, c.expected.ShowScrollBar);
        EXPECT_EQ(got.Maximum, c.expected.Maximum);
        EXPECT_EQ(got.LargeChange, c.expected.LargeChange);
        if (got.ShowScrollBar) {
            // From the last position the table's last row is on the grid.
            EXPECT_LE(got.Maximum, c.rows - 1);
            // At position Maximum the grid's last row shows index Maximum + GridRows - 2, which
            // must reach rows - 1. For 1000 rows with 20 visible, 984 + 19 = 1003 covers 1000 and
            // leaves three grid rows blank at the end.
            EXPECT_GE(got.Maximum + (got.GridRows - 1), c.rows);
        }
    }
}

// A short row is filled up with empty cells and surplus cells are dropped, so the table stays
// three columns wide. Row 2 still starts at f, which shows that neither the empty cell nor the
// short row before it shifts later cells. Positions outside the table read as empty text.
TEST(FlexGridTable, HoldsCellsRowByRow)
{
    FlexGridTable table(3);
    table.AppendRow(QStringList{"a", "", "ccc"});
    table.AppendRow({u"d", u"e"});
    table.AppendRow(QStringList{"f", "g", "h", "dropped"});
    EXPECT_EQ(table.Rows(), 3);
    EXPECT_EQ(table.Columns(), 3);
    EXPECT_EQ(table.Text(0, 2), QStringLiteral("ccc"));
    EXPECT_EQ(table.Text(0, 1), QString());
    EXPECT_EQ(table.Text(1, 2), QString());
    EXPECT_EQ(table.Text(2, 0), QStringLiteral("f"));
    EXPECT_EQ(table.Text(2, 2), QStringLiteral("h"));
    EXPECT_EQ(table.Text(3, 0), QString());
    EXPECT_EQ(table.Text(-1, 0), QString());
    EXPECT_EQ(table.Text(0, 3), QString());
}

// Five records plus the header make six grid rows although there is room for 20; the grid is not
// filled up with blank rows. Three data columns plus the record number make four grid columns. The
// hidden scroll bar still has a maximum of 1.
TEST(MRVNFlexGrid, FewRowsFitWithoutScrollBar)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 20);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(5, 3));
    grid.Refresh();
    EXPECT_TRUE(grid.ScrollBar()->isHidden());
    EXPECT_EQ(grid.ScrollBar()->maximum(), 1);
    EXPECT_EQ(grid.GridRows(), 6);
    EXPECT_EQ(grid.GridCols(), 4);
    EXPECT_EQ(grid.Columns(), 3);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.GridText(0, 0), QStringLiteral("Point"));
    EXPECT_EQ(grid.GridText(0, 3), QStringLiteral("Column 2"));
    EXPECT_EQ(grid.GridText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.GridText(5, 0), QStringLiteral("5"));
    // Grid cell (5, 3) is table row 4, column 2, once header row and number column are taken off.
    EXPECT_EQ(grid.GridText(5, 3), QStringLiteral("r4c2"));
    // Without a scroll bar the grid takes the whole width.
    EXPECT_EQ(grid.Grid()->width(), grid.width());
    // The model behind the view holds what the grid shows.
    EXPECT_EQ(grid.Grid()->model()->rowCount(), 6);
    EXPECT_EQ(grid.Grid()->model()->index(5, 3).data().toString(), QStringLiteral("r4c2"));
}

TEST(MRVNFlexGrid, TopRowSetToFiveShowsRowIndexFourAndReadsFour)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 20);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(1000, 3));
    grid.Refresh();
    ASSERT_FALSE(grid.ScrollBar()->isHidden());
    EXPECT_EQ(grid.ScrollBar()->maximum(), 984);
    EXPECT_EQ(grid.ScrollBar()->pageStep(), 98);
    EXPECT_EQ(grid.GridRows(), 20);
    EXPECT_LT(grid.Grid()->width(), grid.width());

    int scrolls = 0;
    QObject::connect(&grid, &MRVNFlexGrid::Scroll, [&] { ++scrolls; });
    // SetTopRow counts from 1 while TopRow answers from 0, so 5 reads back as 4. Grid row 1 then
    // shows index 4 and grid row 19 index 22, whose record number is 23.
    grid.SetTopRow(5);
    EXPECT_EQ(grid.TopRow(), 4);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(ShownRow(grid, 1), 4);
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r4c0"));
    EXPECT_EQ(grid.GridText(19, 0), QStringLiteral("23"));

    // A position past the end is cut back to the maximum, 984. From there the last record, index
    // 999, lands on grid row 999 - 984 + 1 = 16.
    grid.SetTopRow(5000);
    EXPECT_EQ(grid.TopRow(), 984);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(ShownRow(grid, 1), 984);
    // The last row of the table is on the grid; the rows after it are empty.
    EXPECT_EQ(grid.GridText(16, 0), QStringLiteral("1000"));
    EXPECT_EQ(grid.GridText(17, 0), QString());
    // Setting the position it already has redraws nothing.
    grid.SetTopRow(985);
    EXPECT_EQ(scrolls, 2);
}

TEST(MRVNFlexGrid, MillionRowsScrollToTheLastRow)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 30);
    grid.SetHeaders(Headers(2));
    grid.SetData(MakeTable(1000000, 2));
    grid.Refresh();
    EXPECT_EQ(grid.Rows(), 1000000);
    EXPECT_EQ(grid.GridRows(), 30);
    // The leading 3 is a tenth of the 30 visible rows, which makes the maximum 999975.
    EXPECT_EQ(grid.ScrollBar()->maximum(), 3 + 1 + 999999 + 2 - 30);
    grid.SetTopRow(grid.Rows());
    EXPECT_EQ(grid.TopRow(), grid.ScrollBar()->maximum());
    // Blank rows after the last record read as 0 - 1 = -1, so they cannot raise the maximum found
    // here.
    long last = -1;
    for (long r = 1; r < grid.GridRows(); ++r)
        last = std::max(last, ShownRow(grid, r));
    EXPECT_EQ(last, 999999);
    EXPECT_EQ(ShownRow(grid, 1), 999975);
    // The first data row shows index 999975, so index 999999 is 24 rows further down, on grid row
    // 25.
    EXPECT_EQ(grid.GridText(25, 1), QStringLiteral("r999999c0"));
    // Scrolling back to the top shows the first rows again.
    grid.SetTopRow(1);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r0c0"));
}

TEST(MRVNFlexGrid, StatusTintsDataCellsAndAlignsTextCells)
{
    SettingsOnly settings;
    settings.SetColour(MRVNFlexGrid::kCalculationErrorColourKey, 250, 10, 20);
    settings.SetColour(MRVNFlexGrid::kOutOfSelectionColourKey, 200, 200, 201);
    settings.SetColour(MRVNFlexGrid::kUndefinedColourKey, 1, 2, 3);
    // The grid gets a pointer to the settings, which are declared first and so outlive it.
    MRVNFlexGrid grid(nullptr, &settings);
    SizeForRows(grid, 10);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(6, 3));
    // One status short of the rows: the last row is drawn untinted.
    grid.SetStatus({0, 2, 1, 3, 0});
    grid.Refresh();
    // Row index 1 (grid row 2) has status 2.
    for (long c = 1; c <= 3; ++c)
        EXPECT_EQ(grid.GridBackColor(2, c), QColor(250, 10, 20)) << c;
    // The record number column keeps its plain background even in a tinted row.
    EXPECT_FALSE(grid.GridBackColor(2, 0).isValid());
    EXPECT_EQ(grid.GridBackColor(3, 1), QColor(200, 200, 201));
    EXPECT_EQ(grid.GridBackColor(4, 2), QColor(1, 2, 3));
    EXPECT_FALSE(grid.GridBackColor(1, 1).isValid());
    EXPECT_FALSE(grid.GridBackColor(6, 1).isValid());
    EXPECT_EQ(grid.GridText(6, 1), QStringLiteral("r5c0"));
    // "UNDEFINED" (row index 3) and the other texts are aligned right and
    // centred in the row like the numbers, not at the row's bottom edge;
    // numbers keep the grid's alignment.
    EXPECT_EQ(grid.GridText(4, 2), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(grid.GridAlignment(4, 2), MRVNFlexGrid::AlignRightCenter);
    EXPECT_EQ(grid.GridAlignment(2, 1), MRVNFlexGrid::AlignRightCenter);
    EXPECT_EQ(grid.GridText(2, 2), QStringLiteral("0.5"));
    EXPECT_EQ(grid.GridAlignment(2, 2), MRVNFlexGrid::AlignGeneral);
    // The view paints the tint.
    EXPECT_EQ(grid.Grid()->model()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(250, 10, 20));
    EXPECT_EQ(grid.Grid()->model()->index(4, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // GridAlignment reports the general setting for a number, but the model still has to turn it
    // into right and centred, so that numbers and texts in a column line up.
    EXPECT_EQ(grid.Grid()->model()->index(2, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter)
        << "the number beside it";
}

TEST(MRVNFlexGrid, WithoutStatusEveryDataColumnIsShownUntinted)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 10);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(3, 3));
    grid.Refresh();
    EXPECT_EQ(grid.GridText(1, 3), QStringLiteral("r0c2"));
    // This cell holds the text r2c0, yet it keeps the general alignment: text cells are aligned
    // right once a status has been set, as the test above shows.
    EXPECT_EQ(grid.GridAlignment(3, 1), MRVNFlexGrid::AlignGeneral);
    EXPECT_FALSE(grid.GridBackColor(2, 2).isValid());
}

TEST(MRVNFlexGrid, RefreshWaitsForBothDataAndHeaders)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 10);
    grid.SetData(MakeTable(3, 2));
    grid.Refresh();
    // Data without headers is not drawn: Refresh leaves the grid at two rows with an empty body.
    // With both present, three records and the header give four rows.
    EXPECT_EQ(grid.GridRows(), 2);
    EXPECT_EQ(grid.GridText(1, 1), QString());
    grid.SetHeaders(Headers(2));
    grid.Refresh();
    EXPECT_EQ(grid.GridRows(), 4);
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r0c0"));
    // Clear keeps the content until the next Refresh.
    grid.Clear();
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r0c0"));
}

TEST(MRVNFlexGrid, NewDataWithFewRowsShowsTheFirstRowAfterScrolling)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 10);
    grid.SetHeaders(Headers(2));
    grid.SetData(MakeTable(500, 2));
    grid.Refresh();
    grid.SetTopRow(300);
    // The old position, index 299, does not exist in a table of four rows, so Refresh has to go
    // back to the top.
    grid.SetData(MakeTable(4, 2));
    grid.Refresh();
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r0c0"));
    // When everything fits there is nothing to scroll, and asking for a later row must not push
    // the first record off the grid.
    grid.SetTopRow(3);
    EXPECT_EQ(grid.GridText(1, 1), QStringLiteral("r0c0"));
}

// TextMatrix takes table positions counted from 0, without the header row or the number column,
// unlike GridText. It reads the table directly, so it works here without a Refresh, and it gives
// empty text when no data is set or the position lies outside.
TEST(MRVNFlexGrid, TextMatrixReadsTheTableAndIsEmptyOutsideIt)
{
    MRVNFlexGrid grid;
    EXPECT_EQ(grid.TextMatrix(0, 0), QString());
    EXPECT_EQ(grid.Rows(), 0);
    grid.SetData(MakeTable(50, 2));
    EXPECT_EQ(grid.TextMatrix(49, 1), QStringLiteral("24.5"));
    EXPECT_EQ(grid.TextMatrix(10, 0), QStringLiteral("r10c0"));
    EXPECT_EQ(grid.TextMatrix(50, 0), QString());
    EXPECT_EQ(grid.TextMatrix(0, 2), QString());
    EXPECT_EQ(grid.TextMatrix(-1, 0), QString());
}

TEST(MRVNFlexGrid, ColumnWidthsAndFixedAlignmentInTwipsSurviveRefresh)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 10);
    // Widths are in twips, 15 to a pixel, and are cut down to whole pixels: 550 / 15 gives 36
    // pixels, read back as 540, and 1100 / 15 gives 73, read back as 1095. They are set before
    // there are headers or data, so they have to be kept until Refresh builds the columns.
    grid.SetColWidth(0, 550);
    grid.SetColWidth(1, 1100);
    grid.SetColWidth(5, 3000);        // beyond the new grid's two columns
    EXPECT_EQ(grid.ColWidth(0), 540); // whole pixels
    EXPECT_EQ(grid.ColWidth(1), 1095);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(3, 3));
    grid.Refresh();
    for (long c = 1; c <= 3; ++c)
        grid.SetFixedAlignment(c, MRVNFlexGrid::AlignCenterCenter);
    // Column 9 does not exist in this grid of four columns; the call must do no harm.
    grid.SetFixedAlignment(9, MRVNFlexGrid::AlignLeftTop);
    EXPECT_EQ(grid.ColWidth(0), 540);
    EXPECT_EQ(grid.ColWidth(1), 1095);
    EXPECT_EQ(grid.GridAlignment(0, 2), MRVNFlexGrid::AlignCenterCenter);
    EXPECT_EQ(grid.Grid()->model()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(grid.RowHeight(0), grid.Grid()->rowHeight(0) * 15);
}

TEST(MRVNFlexGrid, MouseDownIsRelayedWithButtonShiftAndTwips)
{
    MRVNFlexGrid grid;
    grid.show();
    QList<QList<float>> downs;
    QObject::connect(&grid, &MRVNFlexGrid::MouseDown, [&](int button, int shift, float x, float y) {
        downs.append({float(button), float(shift), x, y});
    });
    // A Qt item view receives its mouse events on the viewport, so the press is sent there and not
    // to the view itself.
    QWidget* viewport = grid.Grid()->viewport();
    const QPoint at(10, 12);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(downs.size(), 1);
    // The right button is reported as 2 and the Shift key alone as 1.
    EXPECT_EQ(downs[0][0], 2.f);
    EXPECT_EQ(downs[0][1], 1.f);
    // Coordinates are relative to the view, not its viewport, so any offset between the two is
    // added before converting to twips. Without an offset (10, 12) would become (150, 180).
    const QPoint inGrid = viewport->mapTo(grid.Grid(), at);
    EXPECT_EQ(downs[0][2], float(inGrid.x() * 15));
    EXPECT_EQ(downs[0][3], float(inGrid.y() * 15));
}

TEST(MRVNFlexGrid, RowColoursFallBackWhenMissingOrInvalid)
{
    SettingsOnly partial;
    partial.SetColour(MRVNFlexGrid::kUndefinedColourKey, 9, 8, 7);
    partial.Settings.Add(QStringLiteral("Results.Grid.RowColor.CalculationError.R"), QStringLiteral("10"));
    // One component that is not a number spoils the whole colour: the default replaces all three,
    // and the valid 10s are not mixed with it. A colour with no entries, like the out-of-selection
    // one here, also gets its default.
    partial.Settings.Add(QStringLiteral("Results.Grid.RowColor.CalculationError.G"), QStringLiteral("x"));
    partial.Settings.Add(QStringLiteral("Results.Grid.RowColor.CalculationError.B"), QStringLiteral("10"));
    const MRVNFlexGrid configured(nullptr, &partial);
    EXPECT_EQ(configured.RowColour(MRVNFlexGrid::StatusUndefined), QColor(9, 8, 7));
    EXPECT_EQ(configured.RowColour(MRVNFlexGrid::StatusCalculationError), MRVNFlexGrid::kDefaultCalculationErrorColour);
    EXPECT_EQ(configured.RowColour(MRVNFlexGrid::StatusOutOfSelection), MRVNFlexGrid::kDefaultOutOfSelectionColour);
    // A normal row has no colour of its own; an invalid QColor stands for no tint.
    EXPECT_FALSE(configured.RowColour(MRVNFlexGrid::StatusNormal).isValid());
    const MRVNFlexGrid unconfigured;
    EXPECT_EQ(unconfigured.RowColour(MRVNFlexGrid::StatusUndefined), MRVNFlexGrid::kDefaultUndefinedColour);
}

TEST(MRVNFlexGrid, ShippedConfigurationHoldsTheThreeRowColours)
{
    shellbase::ConfigurationSettings configuration;
    configuration.Load(QStringLiteral(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    // The keys are checked first because the fallback would hide a missing one: RowColour would
    // return the default and the comparisons below would still pass. Those comparisons also tie
    // the configuration to the defaults in code, so a change to one needs the same change in the
    // other.
    for (const char* name : {MRVNFlexGrid::kOutOfSelectionColourKey, MRVNFlexGrid::kCalculationErrorColourKey,
                             MRVNFlexGrid::kUndefinedColourKey})
        for (const char* part : {".R", ".G", ".B"})
            EXPECT_TRUE(configuration.AppSettings().Contains(QLatin1String(name) + QLatin1String(part)))
                << name << part;
    const MRVNFlexGrid grid(nullptr, &configuration);
    EXPECT_EQ(grid.RowColour(MRVNFlexGrid::StatusCalculationError), MRVNFlexGrid::kDefaultCalculationErrorColour);
    EXPECT_EQ(grid.RowColour(MRVNFlexGrid::StatusOutOfSelection), MRVNFlexGrid::kDefaultOutOfSelectionColour);
    EXPECT_EQ(grid.RowColour(MRVNFlexGrid::StatusUndefined), MRVNFlexGrid::kDefaultUndefinedColour);
}

TEST(MRVNFlexGrid, ResizingLaysTheRowsOutAgain)
{
    MRVNFlexGrid grid;
    // A visible widget gets its resize event at once, while a hidden one gets it when shown. The
    // second SizeForRows must therefore lay out the rows without another Refresh.
    grid.show();
    SizeForRows(grid, 10);
    grid.SetHeaders(Headers(2));
    grid.SetData(MakeTable(100, 2));
    grid.Refresh();
    EXPECT_EQ(grid.GridRows(), 10);
    SizeForRows(grid, 25);
    EXPECT_EQ(grid.GridRows(), 25);
    EXPECT_EQ(grid.GridText(24, 0), QStringLiteral("24"));
}

namespace {

// The table row of the grid's current cell, as the grid shows it.
QString CurrentText(const MRVNFlexGrid& grid)
{
    // The current index is a position in the grid, and the record under it changes as the rows
    // scroll. Reading the text tells which record is current.
    const QModelIndex current = grid.Grid()->currentIndex();
    return current.isValid() ? grid.GridText(current.row(), current.column()) : QString();
}

void Press(MRVNFlexGrid& grid, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // Keys go to the inner table view, which holds the current cell, and are handled before
    // sendEvent returns.
    QApplication::sendEvent(grid.Grid(), &press);
}

} // namespace

// The keys that move the current cell reach every record, not only the rows
// the grid holds: Ctrl+End goes to the last record's last column, Ctrl+Home
// back to the first record, Down and Up at the edge of the rows shown
// scroll by one, Page Down and Page Up by the rows shown.
TEST(MRVNFlexGrid, KeysMoveThroughEveryRecordOfTheTable)
{
    MRVNFlexGrid grid;
    SizeForRows(grid, 20);
    grid.SetHeaders(Headers(3));
    grid.SetData(MakeTable(1000, 3));
    grid.Refresh();
    grid.show();
    ASSERT_EQ(grid.GridRows(), 20);
    grid.Grid()->setCurrentIndex(grid.Grid()->model()->index(1, 1));
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r0c0"));

    // The last record lands on grid row 19, so the top is index 999 - 18 = 981, a little short of
    // the scroll bar's maximum of 984, and no blank rows follow it.
    Press(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r999c2"));
    // On the grid's last row: the rows above it are the records before it.
    EXPECT_EQ(grid.GridText(grid.GridRows() - 1, 0), QStringLiteral("1000"));

    Press(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r0c0"));
    EXPECT_EQ(grid.TopRow(), 0);

    // Down to the last row shown, then one more: the rows scroll.
    for (int i = 0; i < 18; ++i)
        Press(grid, Qt::Key_Down);
    // Eighteen steps lead from grid row 1 to grid row 19 without scrolling. The next step has no
    // row left below, so the top moves to 1 and the current cell stays at the grid's edge.
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r18c0"));
    EXPECT_EQ(grid.TopRow(), 0);
    Press(grid, Qt::Key_Down);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r19c0"));
    EXPECT_EQ(grid.TopRow(), 1);
    // A page is the 19 data rows shown, the header not counted: 19 + 19 = 38, and two pages up
    // lead from 38 through 19 to 0.
    Press(grid, Qt::Key_PageDown);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r38c0"));
    Press(grid, Qt::Key_PageUp);
    Press(grid, Qt::Key_PageUp);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r0c0"));
    // Up on the first record must stay there and not move onto the header row.
    Press(grid, Qt::Key_Up);
    EXPECT_EQ(CurrentText(grid), QStringLiteral("r0c0"));
    EXPECT_EQ(grid.TopRow(), 0);
}
