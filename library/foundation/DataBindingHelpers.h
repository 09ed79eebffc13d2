#pragma once
#include "interfaces/RunParameter.h"

#include <QList>
#include <QString>

class IRunParameters;
class QObject;
class QTreeWidget;
class QWidget;

namespace foundation {

class IChartValueTable;

// Binds the controls of a panel to run parameters. A control names the
// parameter it shows through three properties:
//  - "Tag": the parameter's name ("Genes"); for the composite kinds
//    (OptionButton, MSChart, MSFlexGrid, ListView, ctlFunctionList,
//    SyntaxEdit, CodeEdit) three parts joined by ";": section, unused, name;
//  - "DataMember": the section ("set_gen");
//  - "DataField": the type code stored with the value ("3" Long, "5" Double,
//    "8" String, "11" Boolean, "2" a list choice, "26".."29" result labels).
// The control kind comes from its "BindingKind" property when it has one,
// else from its class: QLineEdit/QPlainTextEdit/QTextEdit and the spin boxes
// "TextBox", QLabel
// "Label", QComboBox "ComboBox", QListWidget "ListBox", QCheckBox
// "CheckBox", QRadioButton "OptionButton", QTreeWidget "ListView",
// QTableView "MSFlexGrid", an IChartValueTable "MSChart", and the library's
// own controls by their class names.
namespace DataBindingHelpers {

// Item roles of a list view (QTreeWidget) item: the item's Tag (column 0) and
// a sub-item's Tag and Key (columns 1..).
constexpr int TagRole = 0x0100;     // Qt::UserRole
constexpr int KeyRole = 0x0100 + 1; // Qt::UserRole + 1

QString ControlKind(const QObject& control);
// Any failure while deciding means not bindable.
bool IsBindable(const QObject& control);
// Throws MrvnError 9 (subscript out of range) for a composite Tag of fewer
// than three parts. Empty section and name for a kind without a key rule.
RunParameterKey GetBindingKey(const QObject& control);
// 8 for "CodeEdit", else DataField as a whole number (MrvnError 13 if not).
long GetBindingType(const QObject& control);

// Every bindable control whose key the store holds gets the stored value. An
// error before the first value was loaded reaches the caller; after it, a
// control that cannot take its value keeps its contents.
void LoadParamsToControls(IRunParameters& store, const QList<QObject*>& controls);
// Every bindable control's value text goes to the store with the control's
// type code. A control whose type or value cannot be read keeps its stored
// value; an error of the store itself reaches the caller.
void SaveControlsToParams(const QList<QObject*>& controls, IRunParameters& store);
// Re-points bindable controls to a parallel group of keys: the name loses
// everything up to its first "_" and gets prefix + "_" ("train_RMSE" with
// "test" binds to test_RMSE, "Fitness" to test_Fitness).
void SetBindingPrefix(const QString& prefix, const QList<QObject*>& controls);

// The widgets under a panel, in creation order: what the passes walk.
QList<QObject*> PanelControls(const QWidget& panel);

// The value texts of the composite kinds.
QString ChartToXml(const IChartValueTable& chart);
// Leaves the chart as it was when the text is empty or not XML. Long series
// are thinned to at most 500 rows.
void LoadChartXml(IChartValueTable& chart, const QString& text);
QString ListViewToXml(const QTreeWidget& listView);
void LoadListViewXml(QTreeWidget& listView, const QString& text);

} // namespace DataBindingHelpers
} // namespace foundation
