#pragma once
#include <QList>
#include <QVariant>

class IDataSet;
class QChart;
namespace charts {
class ChartModel;
} // namespace charts
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QWidget;

namespace foundation {

// Small routines the panels and dialogs share for their controls.
namespace GenericUIHelpers {

// Selects the whole text of a text box; anything else is left alone.
void SelectAllText(QWidget* textBox);
// The box's number held inside the up-down's range. Throws MrvnError 13
// (type mismatch) when the text is not a whole number.
void ClampToUpDown(QLineEdit& textBox, const QSpinBox& upDown);
// True when the control array has a control at that index (hidden or not).
bool ArrayItemExists(int index, const QList<QWidget*>& controlArray);

// Selects the first entry whose item data equals the value as a 16-bit
// integer; an empty value or no match leaves the selection.
void SelectListByItemData(const QVariant& value, QListWidget& list);
// By the combo's style: drop-down list selects by item data (-1 or empty
// clears the selection, no match keeps it); simple combo reloads its entries
// from an item list text; drop-down combo takes the value as its text.
void SelectComboByItemData(const QVariant& value, QComboBox& combo);

// Chart display options. Series and diagram indexes beyond the chart are
// ignored by the setters; the getters answer false for them.
void SetSeriesOption(QChart& chart, int seriesIndex, bool visible);      // markers
bool GetSeriesOption(const QChart& chart, int seriesIndex);              // point labels
void SetSeriesStyleOption(QChart& chart, int seriesIndex, bool visible); // point labels
void SetSeriesStyleOption(charts::ChartModel& chart, int seriesIndex, bool visible);
bool GetGridlinesVisible(const QChart& chart, int diagramIndex);
void SetGridlinesVisible(QChart& chart, bool visible, int diagramIndex);
bool GetTitlesVisible(const QChart& chart);
void SetTitlesVisible(QChart& chart, bool visible);

// Loads the "Palette" section of the style named by the path (see
// ChartStyles); a missing style raises MrvnError to the caller.
void LoadChartPalette(QChart& chart, const QString& path);
void LoadChartPalette(charts::ChartModel& chart, const QString& path);

// Copies the picture of the control's whole window to the clipboard; tells
// the user and answers false when that fails.
bool CopyControlPicture(QWidget* control);

// Computes the data set's statistics off the window's thread under a wait
// form captioned "Calculating variable statistics"
// (WaitHelpers::CalculateStatisticsOffWindow); the form is closed whatever
// happens and a failure is raised again to the caller. False when the
// form's Cancel stopped it: the data set keeps the statistics it had.
// Nothing (true) when there is no data set or it has its statistics already.
bool ShowVariableStatisticsWait(IDataSet* dataSet, QWidget* owner);

} // namespace GenericUIHelpers
} // namespace foundation
