/*
 * Exercises the widget helpers on real Qt controls and charts, reading the outcome back from the
 * control itself. Selection by item data depends on the kind of control, so the same call is tried
 * on a drop-down list, a combo box with a Style property, an editable one and a list box. The
 * chart checks build on each other: all but one share a single chart, so their order matters. The
 * clipboard test also covers the message shown on failure.
 */
#include "library/foundation/GenericUIHelpers.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/UserPromptLib.h"
#include "PromptRecorder.h"
#include "library/foundation/frmWait.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QSpinBox>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace foundation;

TEST(GenericUIHelpers, ClampToUpDown)
{
    // The range is 0 to 100: "150" comes down to 100, "-5" goes up to 0, and values inside or on
    // the limit stay as typed.
    QSpinBox upDown;
    upDown.setRange(0, 100);
    QLineEdit box;
    const struct {
        const char* text;
        const char* result;
    } cases[] = {{"150", "100"}, {"-5", "0"}, {"50", "50"}, {"100", "100"}};
    for (const auto& c : cases) {
        box.setText(c.text);
        GenericUIHelpers::ClampToUpDown(box, upDown);
        EXPECT_EQ(box.text(), QString(c.result)) << c.text;
    }
    // Text that is not a number has nothing to clamp and raises an error.
    box.setText("abc");
    EXPECT_THROW(GenericUIHelpers::ClampToUpDown(box, upDown), MrvnError);
}

TEST(GenericUIHelpers, ArrayItemExistsForHiddenItems)
{
    QWidget a, b;
    // Being hidden does not make an item missing. A null entry at index 2 does, as do index 3,
    // just past the end, and index -1.
    b.hide();
    const QList<QWidget*> array{&a, &b, nullptr};
    EXPECT_TRUE(GenericUIHelpers::ArrayItemExists(1, array));
    EXPECT_FALSE(GenericUIHelpers::ArrayItemExists(2, array));
    EXPECT_FALSE(GenericUIHelpers::ArrayItemExists(3, array));
    EXPECT_FALSE(GenericUIHelpers::ArrayItemExists(-1, array));
}

TEST(GenericUIHelpers, SelectComboByItemDataByStyle)
{
    QComboBox list; // drop-down list
    for (int i = 0; i < 3; ++i)
        list.addItem(QString("item%1").arg(i), i);
    // The items carry the integers 0 to 2 as data, so 2 selects the third one.
    GenericUIHelpers::SelectComboByItemData(2, list);
    EXPECT_EQ(list.currentIndex(), 2);
    GenericUIHelpers::SelectComboByItemData(7, list); // unknown: keeps
    EXPECT_EQ(list.currentIndex(), 2);
    // No item carries -1, yet unlike the unknown 7 it clears the selection.
    GenericUIHelpers::SelectComboByItemData(-1, list);
    EXPECT_EQ(list.currentIndex(), -1);
    // The text "1" finds the item whose data is the integer 1, so the types need not match.
    GenericUIHelpers::SelectComboByItemData("1", list);
    EXPECT_EQ(list.currentIndex(), 1);
    GenericUIHelpers::SelectComboByItemData(QVariant(), list);
    EXPECT_EQ(list.currentIndex(), -1);

    QComboBox simple;
    simple.setEditable(true);
    simple.setProperty("Style", 1);
    simple.addItem("old");
    // For this style the value is a list of items in markup, not a key. It replaces the old
    // content: two items remain, and "old" is gone.
    GenericUIHelpers::SelectComboByItemData("<item id='1'>A</item><item id='2'>B</item>", simple);
    ASSERT_EQ(simple.count(), 2);
    EXPECT_EQ(simple.itemText(1), QString("B"));

    QComboBox editable;
    editable.setEditable(true);
    // An editable box without the style takes the value as its text, even though it has no items.
    GenericUIHelpers::SelectComboByItemData(3.5, editable);
    EXPECT_EQ(editable.currentText(), QString("3.5"));

    QListWidget listBox;
    for (int i = 0; i < 3; ++i)
        (new QListWidgetItem(QString::number(i), &listBox))->setData(Qt::UserRole, i + 10);
    // Rows 0 to 2 carry 10 to 12, so 11 is row 1. An empty value then leaves that row selected,
    // whereas it clears a combo box.
    GenericUIHelpers::SelectListByItemData(11, listBox);
    EXPECT_EQ(listBox.currentRow(), 1);
    GenericUIHelpers::SelectListByItemData(QVariant(), listBox);
    EXPECT_EQ(listBox.currentRow(), 1);
}

TEST(GenericUIHelpers, ChartOptions)
{
    QChart chart;
    auto* empty = new QLineSeries;
    auto* filled = new QLineSeries;
    filled->append(0, 1);
    // The chart owns both series from here on, so neither is deleted by the test.
    chart.addSeries(empty);
    chart.addSeries(filled);
    chart.createDefaultAxes();

    GenericUIHelpers::SetSeriesOption(chart, 0, true); // no points: untouched
    EXPECT_FALSE(empty->pointsVisible());
    GenericUIHelpers::SetSeriesOption(chart, 1, true);
    EXPECT_TRUE(filled->pointsVisible());
    GenericUIHelpers::SetSeriesOption(chart, 5, true); // beyond the chart: nothing

    GenericUIHelpers::SetSeriesStyleOption(chart, 1, true);
    EXPECT_TRUE(GenericUIHelpers::GetSeriesOption(chart, 1));
    EXPECT_FALSE(GenericUIHelpers::GetSeriesOption(chart, 0));

    // Both axes change together; the axes must exist already, which is why createDefaultAxes runs
    // above.
    GenericUIHelpers::SetGridlinesVisible(chart, false, 0);
    EXPECT_FALSE(GenericUIHelpers::GetGridlinesVisible(chart, 0));
    GenericUIHelpers::SetGridlinesVisible(chart, true, 0);
    EXPECT_TRUE(GenericUIHelpers::GetGridlinesVisible(chart, 0));
    chart.axes(Qt::Vertical).first()->setGridLineVisible(false);
    EXPECT_FALSE(GenericUIHelpers::GetGridlinesVisible(chart, 0)); // both axes count

    QChart untitled;
    // A chart that never had a title counts as showing its titles, so an empty title alone does
    // not mean hidden.
    EXPECT_TRUE(GenericUIHelpers::GetTitlesVisible(untitled));
    chart.setTitle("Fitness");
    // Hiding empties the chart's title, yet showing brings "Fitness" back, so the text has to be
    // kept between the two calls.
    GenericUIHelpers::SetTitlesVisible(chart, false);
    EXPECT_FALSE(GenericUIHelpers::GetTitlesVisible(chart));
    EXPECT_TRUE(chart.title().isEmpty());
    GenericUIHelpers::SetTitlesVisible(chart, true);
    EXPECT_EQ(chart.title(), QString("Fitness"));
    EXPECT_TRUE(GenericUIHelpers::GetTitlesVisible(chart));
}

TEST(GenericUIHelpers, CopyControlPicture)
{
    QWidget widget;
    // The widget is never shown; its picture must still have the full size set here.
    widget.resize(30, 20);
    ASSERT_TRUE(GenericUIHelpers::CopyControlPicture(&widget));
    EXPECT_EQ(QGuiApplication::clipboard()->pixmap().size(), QSize(30, 20));

    // The recorder has to exist before the failing call, which reports to the user as well as
    // returning false.
    PromptRecorder prompts;
    EXPECT_FALSE(GenericUIHelpers::CopyControlPicture(nullptr));
    EXPECT_EQ(prompts.Shown, QStringList({"The clipboard could not be written. Please try again."}));
    EXPECT_EQ(prompts.WindowsWhileShown, (QList<long>{1}));
}
