/*
 * Moves values between plain data and the widgets and charts of the panels, and wraps two longer
 * tasks, copying a control's picture and computing statistics under a wait form. List and combo
 * selection goes through IsEmptyValue and AsShort before ComboBoxAPI searches the item data, so
 * both kinds of control treat a value alike up to that point. The chart setters quietly pass over
 * an index they cannot use, with XYSeries as the common lookup for a QChart. The only state kept
 * between calls is a hidden chart title, stored as a property on the chart itself.
 */
#include "library/foundation/GenericUIHelpers.h"

#include "interfaces/IDataSet.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/Capture.h"
#include "library/foundation/ChartStyles.h"
#include "platform/charts/ChartModel.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/ComboBoxAPI.h"
#include "library/foundation/SimpleComboText.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/automation/NumberText.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QXYSeries>

#include <cmath>
#include <exception>
#include <limits>

namespace foundation::GenericUIHelpers {

namespace {

// Where a hidden chart title waits until the titles are shown again.
const char* const kHiddenTitle = "mrvnHiddenTitle";

// Answers nullptr for an index outside the chart and also for a series without x/y points, such as
// a bar or pie series, so callers need only one test.
QXYSeries* XYSeries(const QChart& chart, int index)
{
    const QList<QAbstractSeries*> series = chart.series();
    if (index < 0 || index > series.size() - 1)
        return nullptr;
    return qobject_cast<QXYSeries*>(series.at(index));
}

bool AsShort(const QVariant& value, qint16& result)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The range is tested before rounding, so 32767.4 is refused although it lies within half a
    // unit of the largest 16-bit integer.
    if (!ok || number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return false;
    result = qint16(automation::NumberText::RoundHalfEven(number));
    return true;
}

// Zero is not empty, since its text is "0"; an empty string is, although its QVariant is valid.
bool IsEmptyValue(const QVariant& value) { return !value.isValid() || value.isNull() || value.toString().isEmpty(); }

} // namespace

void SelectAllText(QWidget* textBox)
{
    if (auto* line = qobject_cast<QLineEdit*>(textBox))
        line->setSelection(0, int(line->text().size()));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox))
        plain->selectAll();
}

void ClampToUpDown(QLineEdit& textBox, const QSpinBox& upDown)
{
    bool ok = false;
    const long value = textBox.text().trimmed().toLong(&ok);
    // A number within the range leaves the box as typed, blanks included. With a range of 1 to 50,
    // "70" becomes "50" and "0" becomes "1", while "2.5" or an empty box raises the error.
    if (!ok)
        throw MrvnError(13, "GenericUIHelpers::ClampToUpDown", "Type mismatch");
    if (value > upDown.maximum())
        textBox.setText(QString::number(upDown.maximum()));
    else if (value < upDown.minimum())
        textBox.setText(QString::number(upDown.minimum()));
}

bool ArrayItemExists(int index, const QList<QWidget*>& controlArray)
{
    // The bounds are tested first because at() must not be called with an index outside the list.
    return index >= 0 && index < controlArray.size() && controlArray.at(index) != nullptr;
}

void SelectListByItemData(const QVariant& value, QListWidget& list)
{
    qint16 wanted = 0;
    if (IsEmptyValue(value) || !AsShort(value, wanted))
        return;
    ComboBoxAPI::SelectByItemData(list, wanted);
}

void SelectComboByItemData(const QVariant& value, QComboBox& combo)
{
    switch (ComboBoxAPI::Style(combo)) {
    case ComboBoxAPI::DropDownList: {
        // Tested as text before any conversion, so the number -1 and the string "-1" both clear
        // the selection, and an entry whose item data is -1 cannot be selected this way.
        if (IsEmptyValue(value) || value.toString() == QLatin1String("-1")) {
            combo.setCurrentIndex(-1);
            return;
        }
        qint16 wanted = 0;
        // Only a drop-down list raises for a value that is no 16-bit number; SelectListByItemData
        // ignores the same value.
        if (!AsShort(value, wanted))
            throw MrvnError(13, "GenericUIHelpers::SelectComboByItemData", "Type mismatch");
        ComboBoxAPI::SelectByItemData(combo, wanted);
        break;
    }
    case ComboBoxAPI::SimpleCombo:
        // Cleared before the value is looked at, so an empty value leaves the combo without
        // entries.
        combo.clear();
        if (!IsEmptyValue(value))
            combo.addItems(SimpleComboText::Read(value.toString()));
        break;
    default: combo.setEditText(value.toString()); break;
    }
}

void SetSeriesOption(QChart& chart, int seriesIndex, bool visible)
{
    QXYSeries* series = XYSeries(chart, seriesIndex);
    if (series && series->count() > 0)
        series->setPointsVisible(visible);
}

bool GetSeriesOption(const QChart& chart, int seriesIndex)
{
    const QXYSeries* series = XYSeries(chart, seriesIndex);
    // Pairs with SetSeriesStyleOption, which sets the point labels, and not with SetSeriesOption,
    // which sets the markers.
    return series && series->pointLabelsVisible();
}

void SetSeriesStyleOption(QChart& chart, int seriesIndex, bool visible)
{
    if (QXYSeries* series = XYSeries(chart, seriesIndex))
        series->setPointLabelsVisible(visible);
}

bool GetGridlinesVisible(const QChart& chart, int diagramIndex)
{
    // A Qt chart is one diagram.
    if (diagramIndex != 0)
        return false;
    const QList<QAbstractAxis*> horizontal = chart.axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = chart.axes(Qt::Vertical);
    // Both directions need an axis, and a single axis with its grid off is enough for false; a
    // chart without axes therefore answers false even after SetGridlinesVisible(true).
    if (horizontal.isEmpty() || vertical.isEmpty())
        return false;
    for (const QAbstractAxis* axis : horizontal + vertical)
        if (!axis->isGridLineVisible())
            return false;
    return true;
}

void SetGridlinesVisible(QChart& chart, bool visible, int diagramIndex)
{
    if (diagramIndex != 0)
        return;
    for (QAbstractAxis* axis : chart.axes())
        axis->setGridLineVisible(visible);
}

// Judged by the stored title alone, so a chart that never had a title counts as showing it.
bool GetTitlesVisible(const QChart& chart) { return chart.property(kHiddenTitle).toString().isEmpty(); }

void SetTitlesVisible(QChart& chart, bool visible)
{
    const QString hidden = chart.property(kHiddenTitle).toString();
    // A stored title marks the hidden state. Showing puts it back, replacing any title set
    // meanwhile, and clears the property so that a second call does nothing.
    if (visible && !hidden.isEmpty()) {
        chart.setTitle(hidden);
        chart.setProperty(kHiddenTitle, QVariant());
    } else if (!visible && hidden.isEmpty() && !chart.title().isEmpty()) {
        // Stored before the title is emptied. The conditions above keep a second hide from
        // overwriting the stored title.
        chart.setProperty(kHiddenTitle, chart.title());
        chart.setTitle(QString());
    }
}

void LoadChartPalette(QChart& chart, const QString& path)
{
    // The palette is read in full before the chart is touched, so a missing style raises with the
    // chart unchanged.
    ChartStyles::ApplyPalette(chart, ChartStyles::ReadPalette(path));
}

void LoadChartPalette(charts::ChartModel& chart, const QString& path)
{
    ChartStyles::ApplyPalette(chart, ChartStyles::ReadPalette(path));
}

void SetSeriesStyleOption(charts::ChartModel& chart, int seriesIndex, bool visible)
{
    if (seriesIndex >= 0 && seriesIndex < chart.SeriesCount())
        chart.Series(seriesIndex).LabelsVisible = visible;
}

bool CopyControlPicture(QWidget* control)
{
    const QPixmap picture =
        control ? Capture::CaptureWindow(control, false, 0, 0, control->width(), control->height()) : QPixmap();
    // Checked before the clipboard is cleared, so a failed capture, or a null control, keeps what
    // the user had copied. The clipboard also needs a running QGuiApplication.
    if (picture.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        ClipBoardHelpers::NotifyCopyFailed();
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setPixmap(picture);
    return true;
}

bool ShowVariableStatisticsWait(IDataSet* dataSet, QWidget* owner)
{
    if (!dataSet || dataSet->HasGlobalRecordStatistics())
        return true;
    frmWait* form = nullptr;
    bool completed = false;
    try {
        WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Calculating variable statistics"), QString(), owner);
        completed = WaitHelpers::CalculateStatisticsOffWindow(form, *dataSet);
        WaitHelpers::HideWait(form);
    } catch (...) {
        // Closes the form on the failing path as well, which ShowWait itself can lead to while
        // form is still null; the bare throw then passes the same exception on.
        WaitHelpers::HideWait(form);
        throw;
    }
    return completed;
}

} // namespace foundation::GenericUIHelpers
