// The Predictions panel of a time-series run in a small main window (700 x
// 560 and 800 x 560): every figure of its grid is drawn whole on one line,
// never cut to its last digits, which would read as another number.
#include "JourneyFixture.h"

#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace journeys {
namespace {

class PredictionsFiguresJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
};

// The cells of the view's visible rows whose text is not drawn whole on one
// line, "row, column: text" each; `figures` counts the cells read.
QStringList CutCells(QTableView& view, int& figures)
{
    QStringList cut;
    const QAbstractItemModel* cells = view.model();
    // The room the view's items leave for their text beside its margins.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (int row = 0; row < cells->rowCount(); ++row) {
        if (view.rowViewportPosition(row) < 0 || view.rowViewportPosition(row) >= view.viewport()->height())
            continue;
        for (int column = 1; column < cells->columnCount(); ++column) {
            const QString text = cells->data(cells->index(row, column), Qt::DisplayRole).toString();
            bool number = false;
            text.toDouble(&number);
            if (!number)
                continue;
            ++figures;
            // A text wider than its cell is wrapped or cut: either way the
            // cell shows part of the figure.
            const QVariant font = cells->data(cells->index(row, column), Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
            if (metrics.horizontalAdvance(text) + margins > view.columnWidth(column))
                cut << QStringLiteral("%1, %2: %3 in %4 px").arg(row).arg(column).arg(text).arg(view.columnWidth(column));
        }
    }
    return cut;
}

TEST_F(PredictionsFiguresJourney, EveryResidualIsDrawnWholeInASmallWindow)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("LakeHuron.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    for (const int width : {800, 700}) {
        SCOPED_TRACE(width);
        Shell().Form()->resize(width, 560);
        QApplication::processEvents();
        ASSERT_EQ(Shell().Form()->width(), width);
        ASSERT_TRUE(ShowView(window, QStringLiteral("Predictions")));
        QWidget* panel = VisiblePanel(window);
        ASSERT_NE(panel, nullptr);
        QApplication::processEvents();
        auto* grid = panel->findChild<QTableView*>(QStringLiteral("MSFlexGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible());
        int figures = 0;
        const QStringList cut = CutCells(*grid, figures);
        EXPECT_GE(figures, 6) << "the grid shows too few figures to judge";
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace journeys
