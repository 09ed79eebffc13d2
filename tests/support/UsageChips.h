#pragma once
// What a user sees of the Run panel's variable chips: every chip is either
// wholly in the chips' room or wholly out of it, never cut, and each one out
// of it comes wholly into the room as the room's scroll bar is stepped down.
#include "library/runner/UsagePanel.h"

#include <QApplication>
#include <QScrollBar>
#include <QStringList>

#include <gtest/gtest.h>

namespace usagechips {

// The chip's rectangle in the room's view.
inline QRect InView(const runner::UsagePanel& usage, const QWidget& view, int variable)
{
    const QRect cell = usage.CellRect(variable);
    return {usage.mapTo(&view, cell.topLeft()), cell.size()};
}

// The chips partly in the room's view, as "name (top to bottom)".
inline QStringList CutChips(const runner::UsagePanel& usage, const QWidget& view)
{
    QStringList cut;
    for (int i = 0; i < static_cast<int>(usage.Usage().size()); ++i) {
        const QRect at = InView(usage, view, i);
        if (at.isEmpty() || (view.rect().intersects(at) && !view.rect().contains(at))
            || at.right() >= view.width() || at.left() < 0)
            cut << usage.CellText(i) + QStringLiteral(" (%1 to %2)").arg(at.top()).arg(at.bottom());
    }
    return cut;
}

// The checks above on a laid-out room, which is left scrolled to its top.
inline void ExpectEveryChipReachable(runner::UsageArea& area, runner::UsagePanel& usage)
{
    QApplication::processEvents();
    const QWidget& view = *area.viewport();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(usage.Usage().size(), 0u);
    EXPECT_EQ(usage.height(), usage.heightForWidth(usage.width())) << "the chips are laid out for another width";
    EXPECT_EQ(usage.width(), view.width()) << "the chips scroll across";
    EXPECT_LE(area.height(), runner::UsageArea::kShownRows * runner::UsagePanel::kCellHeight + 2)
        << "the room grows past its rows";
    const int rows = usage.RowsAt(usage.width());
    SCOPED_TRACE(testing::Message() << "room " << area.width() << " x " << area.height() << ", view " << view.width()
                                    << " x " << view.height() << ", chips " << usage.width() << " x "
                                    << usage.height() << ", " << rows << " rows");
    EXPECT_EQ(bar->isVisibleTo(&area), rows > runner::UsageArea::kShownRows) << rows << " rows";
    bar->setValue(0);
    QApplication::processEvents();
    {
        const QStringList cut = CutChips(usage, view);
        EXPECT_TRUE(cut.isEmpty()) << "cut at rest: " << cut.join(QStringLiteral(", ")).toStdString();
    }
    for (int i = 0; i < static_cast<int>(usage.Usage().size()); ++i) {
        bar->setValue(0);
        QApplication::processEvents();
        for (int step = 0; step <= rows && !view.rect().contains(InView(usage, view, i)); ++step) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QApplication::processEvents();
        }
        EXPECT_TRUE(view.rect().contains(InView(usage, view, i))) << usage.CellText(i).toStdString() << " out of reach";
        const QStringList cut = CutChips(usage, view);
        EXPECT_TRUE(cut.isEmpty()) << "cut, scrolled to " << usage.CellText(i).toStdString() << ": "
                                   << cut.join(QStringLiteral(", ")).toStdString();
    }
    bar->setValue(0);
    QApplication::processEvents();
}

} // namespace usagechips
