/*
 * Moves values between the controls of a panel and a run parameter store, using binding properties
 * set on the controls. ControlKind names what a control is, IsBindable and GetBindingKey read its
 * Tag, DataMember and DataField, and LoadControlValue and ControlValueText convert the value by
 * kind. LoadParamsToControls and SaveControlsToParams run these steps over a list of controls, as
 * PanelControls collects it. Charts and list views travel as XML text, whose readers take
 * attributes by position, so writer and reader must change together.
 */
#include "library/foundation/DataBindingHelpers.h"

#include "interfaces/IRunParameters.h"
#include "interfaces/ISimpleSerializable.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/ComboBoxAPI.h"
#include "library/foundation/FoundationLocale.h"
#include "library/foundation/IChartValueTable.h"
#include "library/foundation/ParamsSharedLib.h"
#include "library/foundation/SimpleComboText.h"
#include "library/foundation/XMLSharedLib.h"
#include "platform/automation/NumberText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <pugixml.hpp>

#include <cmath>
#include <exception>
#include <limits>
#include <sstream>

namespace foundation::DataBindingHelpers {

namespace {

const char* const kSource = "DataBindingHelpers";

// Kinds whose value rule is their own; everything else is bound through
// ISimpleSerializable.
const QStringList& NeverBindable()
{
    static const QStringList kinds = {"CommandButton", "Timer", "Frame", "Menu", "Line", "VScrollBar", "HScrollBar"};
    return kinds;
}

// These kinds keep their binding in three properties: DataMember for the section, Tag for the name
// and DataField for the type. IsBindable wants the three of them filled.
const QStringList& PlainKinds()
{
    static const QStringList kinds = {"TextBox", "ComboBox", "ListBox", "CheckBox", "Label", "PictureBox"};
    return kinds;
}

// These kinds carry section and name together in a Tag divided by semicolons; without a semicolon
// they are not bound.
const QStringList& CompositeOnlyKinds()
{
    static const QStringList kinds = {"OptionButton", "MSChart", "MSFlexGrid", "ListView"};
    return kinds;
}

// Bound through a Tag with semicolons as the composite kinds are, but without one IsBindable still
// accepts them when they implement ISimpleSerializable.
const QStringList& EditorKinds()
{
    static const QStringList kinds = {"ctlFunctionList", "SyntaxEdit", "CodeEdit"};
    return kinds;
}

// Class names that ControlKind looks for along the inheritance chain before it tries the Qt base
// classes, so a subclass of such a control keeps its kind.
const QStringList& LibraryKinds()
{
    static const QStringList kinds = {"ctlFunctionList", "SyntaxEdit", "CodeEdit",   "Chart",
                                      "SimpleBarChart",  "MSChart",    "MSFlexGrid", "ListView"};
    return kinds;
}

QString Property(const QObject& control, const char* name) { return control.property(name).toString(); }

// Drops the namespaces: "charts::Chart" becomes "Chart", and a name without "::" is returned
// whole.
QString ShortClassName(const char* name)
{
    const QString full = QString::fromLatin1(name);
    const qsizetype colons = full.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? full : full.mid(colons + 2);
}

QLocale DisplayLocale()
{
    QLocale locale = detail::UserLocale();
    // Without group separators a number such as 1234.5 is written with its decimal separator
    // alone.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// A stored value as the controls show it: numbers in the user's format.
QString ValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return automation::NumberText::FormatUser(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

// The user's number format is tried first and the fixed format second, so a text that both can
// read takes its meaning from the user's settings.
bool ParseNumber(const QString& text, double& number)
{
    return detail::ParseUserDouble(text, number) || detail::ParseFixedDouble(text, number);
}

// 0 and False are values, not empty ones; missing or null data and the empty string count as
// empty.
bool IsEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// A value as a whole number, halves to even, as the list choices need it.
long AsInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        ok = detail::ParseUserDouble(text, number) || detail::ParseFixedDouble(text, number);
    }
    // The range is tested before the cast, as converting a number that does not fit is undefined.
    // After that 2.5 gives 2 and 3.5 gives 4.
    if (!ok || !std::isfinite(number) || std::abs(number) > double(std::numeric_limits<int>::max()))
        throw MrvnError(13, kSource, "Type mismatch");
    return long(automation::NumberText::RoundHalfEven(number));
}

// Splits a Tag such as "Fit;0;Par_Type" into its parts. Callers use index 0 as the section and
// index 2 as the name, hence the demand for at least three parts; a shorter Tag throws error 9.
QStringList CompositeTag(const QObject& control)
{
    const QStringList parts = Property(control, "Tag").split(QLatin1Char(';'));
    if (parts.size() < 3)
        throw MrvnError(9, kSource, "Subscript out of range");
    return parts;
}

QString CrLf(const QString& text)
{
    QString lf = text;
    // Pairs are reduced to LF first, so a break that is CR LF already does not end up with two
    // CRs.
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Text boxes show CR LF line breaks; Qt's editors hold LF.
void SetEditorText(QObject& control, const QString& text)
{
    if (auto* spin = qobject_cast<QSpinBox*>(&control)) {
        // AsInteger rounds the text to a whole number or throws error 13, and the spin box then
        // holds the result within its own range.
        spin->setValue(int(AsInteger(text)));
        return;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(&control)) {
        double number = 0;
        if (!ParseNumber(text, number))
            throw MrvnError(13, kSource, "Type mismatch");
        spin->setValue(number);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(&control))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&control))
        plain->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else if (auto* rich = qobject_cast<QTextEdit*>(&control))
        rich->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else if (!control.setProperty("Text", text))
        throw MrvnError(438, kSource, "Object doesn't support this property or method");
}

// The counterpart of SetEditorText, with the same order of widget types. Breaks from the
// multi-line editors go back to CR LF, and a control of another type must have a "Text" property
// or error 438 is thrown.
QString EditorText(const QObject& control)
{
    if (auto* spin = qobject_cast<const QSpinBox*>(&control))
        return QString::number(spin->value());
    if (auto* spin = qobject_cast<const QDoubleSpinBox*>(&control))
        return automation::NumberText::FormatUser(spin->value());
    if (auto* line = qobject_cast<const QLineEdit*>(&control))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(&control))
        return CrLf(plain->toPlainText());
    if (auto* rich = qobject_cast<const QTextEdit*>(&control))
        return CrLf(rich->toPlainText());
    const QVariant text = control.property("Text");
    if (!text.isValid())
        throw MrvnError(438, kSource, "Object doesn't support this property or method");
    return text.toString();
}

void SetOptionChecked(QRadioButton& option, bool checked)
{
    // An exclusive option cannot be unset directly; lift the group rule for
    // the moment, as the stored value says it is not the chosen one.
    const bool exclusive = option.autoExclusive();
    // While autoExclusive is on, Qt refuses to uncheck the chosen button of a group, so the flag
    // must be off before setChecked. The earlier setting is put back afterwards, not simply
    // switched on.
    option.setAutoExclusive(false);
    option.setChecked(checked);
    option.setAutoExclusive(exclusive);
}

// The combo style decides what the stored value means: item data for a drop-down list, a text of
// several entries for a simple combo, and the edit text itself for the rest. ComboValue makes the
// same choice when saving.
void LoadComboValue(QComboBox& combo, const QVariant& value)
{
    switch (ComboBoxAPI::Style(combo)) {
    case ComboBoxAPI::DropDownList:
        // Emptiness is tested first, since AsInteger cannot be relied on to accept an empty text.
        // A value of -1 is what ComboValue writes for no selection, so it clears the box; a number
        // that no entry has leaves the selection as it was.
        if (IsEmptyValue(value) || AsInteger(value) == -1) {
            combo.setCurrentIndex(-1);
            return;
        }
        ComboBoxAPI::SelectByItemData(combo, AsInteger(value));
        break;
    case ComboBoxAPI::SimpleCombo:
        // The old entries go even when the value is empty, so an empty value leaves an empty list.
        combo.clear();
        if (!IsEmptyValue(value))
            combo.addItems(SimpleComboText::Read(ValueText(value)));
        break;
    default: combo.setEditText(ValueText(value)); break;
    }
}

QString ComboValue(const QComboBox& combo)
{
    switch (ComboBoxAPI::Style(combo)) {
    case ComboBoxAPI::DropDownList:
        return combo.currentIndex() < 0 ? QStringLiteral("-1")
                                        : QString::number(ComboBoxAPI::GetSelectedItemData(combo));
    case ComboBoxAPI::SimpleCombo: {
        QStringList entries;
        for (int i = 0; i < combo.count(); ++i)
            entries << combo.itemText(i);
        return SimpleComboText::Write(entries);
    }
    default: return combo.currentText();
    }
}

void LoadListBoxValue(QListWidget& list, const QObject& control, const QVariant& value)
{
    // DataField "2" means that the stored value is the item data of an entry; with another type it
    // is the entry's text. ListBoxValue must test the same way, or saved values would not be found
    // again.
    if (Property(control, "DataField").trimmed() == QLatin1String("2")) {
        const long wanted = AsInteger(value);
        ComboBoxAPI::SelectByItemData(list, wanted);
        return;
    }
    const QString text = XMLSharedLib::NormalizeLineBreaks(ValueText(value));
    // The match covers the whole text and respects case. The first hit is selected, and without a
    // hit the current entry stays.
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        list.setCurrentItem(found.first());
}

// Without a current entry this answers "0" when item data is stored and an empty text otherwise.
QString ListBoxValue(const QListWidget& list, const QObject& control)
{
    if (Property(control, "DataField").trimmed() == QLatin1String("2")) {
        const QListWidgetItem* item = list.currentItem();
        return item ? QString::number(item->data(Qt::UserRole).toLongLong()) : QStringLiteral("0");
    }
    const QListWidgetItem* item = list.currentItem();
    return item ? item->text() : QString();
}

// Picks the conversion by kind, not by widget class, because BindingKind may name a kind freely.
// The casts check that the widget fits: most mismatches throw error 438, and a check box throws
// 380. A kind without a branch of its own is loaded through ISimpleSerializable, or left alone
// when it lacks that interface.
void LoadControlValue(QObject& control, const QString& kind, const QVariant& value)
{
    if (kind == QLatin1String("TextBox")) {
        SetEditorText(control, XMLSharedLib::NormalizeLineBreaks(ValueText(value)));
    } else if (kind == QLatin1String("Label")) {
        if (auto* label = qobject_cast<QLabel*>(&control))
            label->setText(ValueText(value));
        else
            control.setProperty("Caption", ValueText(value));
    } else if (kind == QLatin1String("ListBox")) {
        auto* list = qobject_cast<QListWidget*>(&control);
        if (!list)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        LoadListBoxValue(*list, control, value);
    } else if (kind == QLatin1String("ComboBox")) {
        auto* combo = qobject_cast<QComboBox*>(&control);
        if (!combo)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        LoadComboValue(*combo, value);
    } else if (kind == QLatin1String("CheckBox")) {
        // The value is converted before the widget is looked at, so a text that is not a number
        // throws error 13 rather than 380.
        const long state = AsInteger(value);
        auto* check = qobject_cast<QCheckBox*>(&control);
        if (!check || state < 0 || state > 2)
            throw MrvnError(380, kSource, "Invalid property value");
        // 0 unchecked, 1 checked, 2 grayed (Qt's partly checked).
        if (state == 2)
            check->setTristate(true);
        check->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
    } else if (kind == QLatin1String("OptionButton")) {
        bool isOne = false;
        // A value that is not a number does not fail the load: the option is then simply not the
        // chosen one. Any number other than 1 has the same effect.
        try {
            isOne = AsInteger(value) == 1;
        } catch (const MrvnError&) {
            isOne = false;
        }
        if (auto* option = qobject_cast<QRadioButton*>(&control))
            SetOptionChecked(*option, isOne);
        else if (auto* button = qobject_cast<QAbstractButton*>(&control))
            button->setChecked(isOne);
    } else if (kind == QLatin1String("MSChart")) {
        auto* chart = dynamic_cast<IChartValueTable*>(&control);
        if (!chart)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        LoadChartXml(*chart, ValueText(value));
    } else if (kind == QLatin1String("ctlFunctionList")) {
        // setProperty answers false when the class declares no property of that name, which is how
        // a control of the wrong type is noticed.
        if (!control.setProperty("Value", value))
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
    } else if (kind == QLatin1String("SyntaxEdit") || kind == QLatin1String("CodeEdit")) {
        SetEditorText(control, ValueText(value));
    } else if (kind == QLatin1String("ListView")) {
        auto* list = qobject_cast<QTreeWidget*>(&control);
        if (!list)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        // An empty value is not parsed, since LoadListViewXml would reject it as malformed; the
        // list keeps its entries.
        if (!IsEmptyValue(value))
            LoadListViewXml(*list, ValueText(value));
    } else if (auto* serializable = dynamic_cast<ISimpleSerializable*>(&control)) {
        if (!IsEmptyValue(value))
            serializable->FromString(ValueText(value));
    }
}

// The saving side of LoadControlValue: the text returned for a kind is in the form its load branch
// reads. A kind that has no branch and no ISimpleSerializable gives an empty text.
QString ControlValueText(const QObject& control, const QString& kind)
{
    if (kind == QLatin1String("TextBox") || kind == QLatin1String("SyntaxEdit") || kind == QLatin1String("CodeEdit"))
        return EditorText(control);
    if (kind == QLatin1String("Label")) {
        if (auto* label = qobject_cast<const QLabel*>(&control))
            return label->text();
        return Property(control, "Caption");
    }
    if (kind == QLatin1String("ListBox")) {
        auto* list = qobject_cast<const QListWidget*>(&control);
        if (!list)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        return ListBoxValue(*list, control);
    }
    if (kind == QLatin1String("ComboBox")) {
        auto* combo = qobject_cast<const QComboBox*>(&control);
        if (!combo)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        return ComboValue(*combo);
    }
    if (kind == QLatin1String("CheckBox")) {
        auto* check = qobject_cast<const QCheckBox*>(&control);
        if (!check)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        switch (check->checkState()) {
        case Qt::Checked: return QStringLiteral("1");
        case Qt::PartiallyChecked: return QStringLiteral("2");
        default: return QStringLiteral("0");
        }
    }
    if (kind == QLatin1String("OptionButton")) {
        auto* button = qobject_cast<const QAbstractButton*>(&control);
        // A control that is not a button counts as not chosen instead of throwing.
        return button && button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (kind == QLatin1String("MSChart")) {
        auto* chart = dynamic_cast<const IChartValueTable*>(&control);
        if (!chart)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        return ChartToXml(*chart);
    }
    if (kind == QLatin1String("ctlFunctionList")) {
        const QVariant value = control.property("Value");
        if (!value.isValid())
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        return ValueText(value);
    }
    if (kind == QLatin1String("ListView")) {
        auto* list = qobject_cast<const QTreeWidget*>(&control);
        if (!list)
            throw MrvnError(438, kSource, "Object doesn't support this property or method");
        return ListViewToXml(*list);
    }
    if (auto* serializable = dynamic_cast<const ISimpleSerializable*>(&control))
        return serializable->ToString();
    return QString();
}

// One filled part is enough. GetBindingKey answers an empty key for a control it has no rule for,
// and this test lets the callers skip that control.
bool HasKey(const RunParameterKey& key) { return !key.Section.isEmpty() || !key.Name.isEmpty(); }

QString XmlName(const QString& name)
{
    // The root of a list's value text is named after the control; a name
    // that XML cannot carry falls back to the kind.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return valid.match(name).hasMatch() ? name : QStringLiteral("ListView");
}

// An empty text adds no node; the reader then gets an empty string from child_value, so nothing is
// lost.
void AppendText(pugi::xml_node element, const QString& text)
{
    if (!text.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(XMLSharedLib::ToXmlText(text).c_str());
}

} // namespace

// Goes from the most specific evidence to the most general: the BindingKind property, then class
// names, then Qt base classes. The answer steers the binding functions, so a new kind must also be
// entered in the lists and branches that use it.
QString ControlKind(const QObject& control)
{
    const QVariant explicitKind = control.property("BindingKind");
    if (explicitKind.isValid() && !explicitKind.toString().isEmpty())
        return explicitKind.toString();
    // Starts at the control's own class and climbs to its bases, so the nearest class with a known
    // name wins.
    for (const QMetaObject* meta = control.metaObject(); meta; meta = meta->superClass()) {
        const QString name = ShortClassName(meta->className());
        if (LibraryKinds().contains(name))
            return name;
    }
    if (dynamic_cast<const IChartValueTable*>(&control))
        return QStringLiteral("MSChart");
    // Radio buttons and check boxes are QAbstractButtons too, so both must be asked for before the
    // general button test; otherwise they would become CommandButtons, which are never bound.
    if (qobject_cast<const QRadioButton*>(&control))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QCheckBox*>(&control))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QAbstractButton*>(&control))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QComboBox*>(&control))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QListWidget*>(&control))
        return QStringLiteral("ListBox");
    if (qobject_cast<const QTreeWidget*>(&control))
        return QStringLiteral("ListView");
    if (qobject_cast<const QTableView*>(&control))
        return QStringLiteral("MSFlexGrid");
    if (qobject_cast<const QLineEdit*>(&control) || qobject_cast<const QPlainTextEdit*>(&control)
        || qobject_cast<const QTextEdit*>(&control) || qobject_cast<const QSpinBox*>(&control)
        || qobject_cast<const QDoubleSpinBox*>(&control))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QLabel*>(&control))
        return QStringLiteral("Label");
    if (auto* bar = qobject_cast<const QScrollBar*>(&control))
        return bar->orientation() == Qt::Vertical ? QStringLiteral("VScrollBar") : QStringLiteral("HScrollBar");
    if (qobject_cast<const QTimer*>(&control))
        return QStringLiteral("Timer");
    if (qobject_cast<const QMenu*>(&control))
        return QStringLiteral("Menu");
    // Must stay behind the tests for labels, lists, trees, tables and multi-line editors: those Qt
    // classes derive from QFrame and would be taken for a Frame.
    if (qobject_cast<const QGroupBox*>(&control) || qobject_cast<const QFrame*>(&control))
        return QStringLiteral("Frame");
    return ShortClassName(control.metaObject()->className());
}

// Decides from the kind and the binding properties alone; the value is not read. An exception on
// the way counts as not bindable, so callers can run it over arbitrary objects.
bool IsBindable(const QObject& control)
{
    try {
        const QString kind = ControlKind(control);
        if (NeverBindable().contains(kind))
            return false;
        const QString tag = Property(control, "Tag");
        if (PlainKinds().contains(kind))
            return !tag.trimmed().isEmpty() && !Property(control, "DataField").trimmed().isEmpty()
                   && !Property(control, "DataMember").trimmed().isEmpty();
        if (CompositeOnlyKinds().contains(kind))
            return tag.contains(QLatin1Char(';'));
        if (EditorKinds().contains(kind) && tag.contains(QLatin1Char(';')))
            return true;
        return dynamic_cast<const ISimpleSerializable*>(&control) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads the key in one of two ways: section from DataMember and name from Tag, or both out of the
// divided Tag. With the Tag "Fit;0;Par_Type" the section is "Fit" and the name "Par_Type". A
// serializable control of another kind follows the first way, and the rest get an empty key.
RunParameterKey GetBindingKey(const QObject& control)
{
    static const QStringList plain = {"TextBox", "ListBox", "ComboBox", "CheckBox", "Label", "Chart", "SimpleBarChart"};
    static const QStringList composite = {"OptionButton",    "MSChart",    "MSFlexGrid", "ListView",
                                          "ctlFunctionList", "SyntaxEdit", "CodeEdit"};
    const QString kind = ControlKind(control);
    if (plain.contains(kind))
        return {Property(control, "DataMember"), Property(control, "Tag")};
    if (composite.contains(kind)) {
        const QStringList parts = CompositeTag(control);
        return {parts.at(0), parts.at(2)};
    }
    if (dynamic_cast<const ISimpleSerializable*>(&control))
        return {Property(control, "DataMember"), Property(control, "Tag")};
    return {};
}

// A CodeEdit is stored as a string whatever its DataField says. For the other kinds DataField must
// hold a whole number; an empty one throws error 13, and SaveControlsToParams then skips the
// control.
long GetBindingType(const QObject& control)
{
    if (ControlKind(control) == QLatin1String("CodeEdit"))
        return kParamString;
    bool ok = false;
    const long type = Property(control, "DataField").trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, kSource, "Type mismatch");
    return type;
}

// Controls that are null, not bindable, without a key or without an entry in the store are passed
// over and keep what they show. The order of the list matters for errors, as the catch block
// treats failures before and after the first loaded control differently.
void LoadParamsToControls(IRunParameters& store, const QList<QObject*>& controls)
{
    bool loadedAny = false;
    for (QObject* control : controls) {
        if (!control)
            continue;
        try {
            if (!IsBindable(*control))
                continue;
            const RunParameterKey key = GetBindingKey(*control);
            if (!HasKey(key) || !store.ContainsKey(key))
                continue;
            // Read by key, not through the store's "last lookup" entry, so a
            // lookup made meanwhile by a control cannot change what is read.
            const RunParameter entry = store.ItemByKey(key.Section + QLatin1Char('#') + key.Name);
            LoadControlValue(*control, ControlKind(*control), entry.Value);
            loadedAny = true;
        } catch (const std::exception&) {
            // A failure before anything was loaded goes to the caller. Once one control has its
            // value, later failures are dropped and the loop goes on, so one bad entry does not
            // stop the remaining controls.
            if (!loadedAny)
                throw;
        }
    }
}

// Writes the control texts back under the keys they were loaded from. The value goes to the store
// as text together with its type number; it is not converted here.
void SaveControlsToParams(const QList<QObject*>& controls, IRunParameters& store)
{
    for (QObject* control : controls) {
        if (!control || !IsBindable(*control))
            continue;
        const RunParameterKey key = GetBindingKey(*control);
        if (!HasKey(key))
            continue;
        long type = 0;
        QString text;
        try {
            // Both are read before the store is touched, so a record is not updated with a new
            // type and an old text or the reverse.
            type = GetBindingType(*control);
            text = ControlValueText(*control, ControlKind(*control));
        } catch (const std::exception&) {
            // The stored value stays rather than being overwritten with a
            // value or type that could not be read.
            continue;
        }
        store.UpdateRecord(key, RunParameterValue{text, type});
    }
}

void SetBindingPrefix(const QString& prefix, const QList<QObject*>& controls)
{
    static const QStringList plain = {"TextBox", "ListBox", "ComboBox", "CheckBox", "Label"};
    for (QObject* control : controls) {
        if (!control || !IsBindable(*control))
            continue;
        const RunParameterKey key = GetBindingKey(*control);
        const qsizetype underscore = key.Name.indexOf(QLatin1Char('_'));
        // Replaces what stands before the first underscore: with the prefix "New", "Old_Par_1"
        // becomes "New_Par_1". A name without an underscore is kept whole behind the prefix, so
        // "Par" becomes "New_Par".
        const QString name = prefix + QLatin1Char('_') + (underscore < 0 ? key.Name : key.Name.mid(underscore + 1));
        const QString kind = ControlKind(*control);
        if (plain.contains(kind)) {
            // The new name must go back to where GetBindingKey reads it: into Tag for the plain
            // kinds, into the third part of the Tag for options and charts. Other kinds keep their
            // old name.
            control->setProperty("DataMember", key.Section);
            control->setProperty("Tag", name);
        } else if (kind == QLatin1String("OptionButton") || kind == QLatin1String("MSChart")) {
            // The Tag is split again so that the parts between and after section and name survive
            // the change.
            QStringList parts = CompositeTag(*control);
            parts[0] = key.Section;
            parts[2] = name;
            control->setProperty("Tag", parts.join(QLatin1Char(';')));
        }
    }
}

// findChildren searches at all depths, so controls inside nested frames are included, but not the
// panel itself. Layouts, timers and other objects come along too; IsBindable sorts them out later.
QList<QObject*> PanelControls(const QWidget& panel)
{
    QList<QObject*> controls;
    for (QObject* child : panel.findChildren<QObject*>())
        controls << child;
    return controls;
}

// Writes the column labels first and then one col element per series, with columns and rows
// counted from 1. LoadChartXml expects the labels element as the first child and reads the
// attributes by position, so their order is part of the format.
QString ChartToXml(const IChartValueTable& chart)
{
    const int columns = chart.ColumnCount();
    const int rows = chart.RowCount();
    const QLocale locale = DisplayLocale();
    QString text = QStringLiteral("<chart columns='%1'  rows='%2'>").arg(columns).arg(rows);
    text += QStringLiteral("<labels>");
    // The label is appended after arg() has run, so a "%1" inside a label is not taken for a
    // placeholder. Escaping keeps characters such as "<" and "&" from breaking the XML.
    for (int c = 1; c <= columns; ++c)
        text += QStringLiteral("<label ix='%1'>").arg(c) + chart.ColumnLabel(c).toHtmlEscaped()
                + QStringLiteral("</label>");
    text += QStringLiteral("</labels>");
    for (int a = 1; a <= columns; ++a) {
        text += QStringLiteral("<col id='%1' hidden='%2'>")
                    .arg(a)
                    .arg(chart.SeriesHidden(a) ? QStringLiteral("True") : QStringLiteral("False"));
        for (int r = 1; r <= rows; ++r) {
            // A point without a value is left out; it never repeats the
            // value of the point before it.
            const std::optional<double> point = chart.Point(a, r);
            if (point)
                text += QStringLiteral("<r>") + locale.toString(*point, 'g', 15) + QStringLiteral("</r>");
        }
        text += QStringLiteral("</col>");
    }
    text += QStringLiteral("</chart>");
    return text;
}

// Rebuilds the chart from the text of ChartToXml and thins out long series. An empty or malformed
// text returns before the first change, so the chart then stays as it was.
void LoadChartXml(IChartValueTable& chart, const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray xml = text.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size())))
        return;
    const pugi::xml_node root = doc.document_element();
    const int columns = root.first_attribute().as_int();
    const long total = long(root.first_attribute().next_attribute().as_double());

    long step = 1;
    long rowCount = total;
    // Above 500 rows just one value in step is kept. For 1000 rows, 1000 / 500 + 1 gives a step of
    // 3; 1000 / 3 is about 333.3, and adding the remainder 1 and another 1 gives 335.3, so at most
    // 335 rows are filled.
    if (total > 500) {
        step = long(automation::NumberText::RoundHalfEven(double(total) / 500.0 + 1.0));
        const double perStep = double(total) / double(step);
        rowCount =
            perStep >= 500 ? 500 : long(automation::NumberText::RoundHalfEven(perStep + double(total % step) + 1.0));
    }

    chart.SetColumnCount(columns);
    const pugi::xml_node labels = root.first_child();
    // The labels are taken only when they come first; the columns below are found by name.
    if (QString::fromUtf8(labels.name()) == QLatin1String("labels")) {
        for (pugi::xml_node label : labels.children())
            chart.SetColumnLabel(label.first_attribute().as_int(), QString::fromUtf8(label.text().get()));
    }

    long filled = 0;
    for (pugi::xml_node col = root.child("col"); col; col = col.next_sibling("col")) {
        const int series = col.first_attribute().as_int();
        const QString hidden = QString::fromUtf8(col.first_attribute().next_attribute().value());
        chart.SetSeriesHidden(series, hidden.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);

        std::vector<QString> values;
        for (pugi::xml_node r : col.children("r"))
            values.push_back(QString::fromUtf8(r.text().get()));
        long row = 0;
        // Continuing the example of 1000 rows and step 3, positions 0, 3, 6 and so on up to 999
        // are read, which fills 334 rows. The first value is thus kept in any case.
        for (std::size_t position = 0; position < values.size() && long(position) <= total;
             position += std::size_t(step)) {
            if (row + 1 > rowCount)
                break;
            ++row;
            double number = 0;
            // A text that is not a number sets no point, but its row has been counted, so the
            // values after it stay in their places.
            if (ParseNumber(values[position], number))
                chart.SetPoint(series, int(row), number);
        }
        filled = std::max(filled, row);
    }
    // The row count comes from the longest series actually read, not from the rows attribute, and
    // so is known only after the loop.
    chart.SetRowCount(int(filled));
}

// Writes a top-level item as an element with the first column's text, its check state and its tag,
// and the further columns as nested item elements. LoadListViewXml takes the first and second
// attribute by position, whatever their names, so their order must stay.
QString ListViewToXml(const QTreeWidget& listView)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(XMLSharedLib::ToXmlText(XmlName(listView.objectName())).c_str());
    const int columns = listView.columnCount();
    for (int i = 0; i < listView.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = listView.topLevelItem(i);
        pugi::xml_node element = root.append_child("item");
        XMLSharedLib::AddAttribute(element, QStringLiteral("weight"), item->text(0));
        XMLSharedLib::AddAttribute(element, QStringLiteral("selected"),
                                   item->checkState(0) == Qt::Checked ? QStringLiteral("True")
                                                                      : QStringLiteral("False"));
        AppendText(element, item->data(0, TagRole).toString());
        for (int j = 1; j < columns; ++j) {
            pugi::xml_node sub = element.append_child("item");
            XMLSharedLib::AddAttribute(sub, QStringLiteral("name"), item->text(j));
            XMLSharedLib::AddAttribute(sub, QStringLiteral("key"), item->data(j, KeyRole).toString());
            AppendText(sub, item->data(j, TagRole).toString());
        }
    }
    std::ostringstream out;
    // The raw format adds no indentation or line breaks, so the stored value is compact and has no
    // XML declaration in front.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

void LoadListViewXml(QTreeWidget& listView, const QString& text)
{
    const QByteArray xml = text.toUtf8();
    pugi::xml_document doc;
    // Parsing comes before the list is cleared: a malformed text throws error 31037 and leaves the
    // old entries standing.
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size())))
        throw MrvnError(31037, kSource, "The list text is not well formed.");
    // The text describes the whole list: it replaces what the list held.
    listView.clear();
    for (pugi::xml_node element : doc.document_element().children()) {
        if (element.type() != pugi::node_element)
            continue;
        // The constructor appends the item to the list, which owns it from then on, so nothing
        // here deletes it.
        auto* item = new QTreeWidgetItem(&listView);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const pugi::xml_attribute first = element.first_attribute();
        item->setText(0, QString::fromUtf8(first.value()));
        // The item's own text, not the text of its sub-items with it.
        item->setData(0, TagRole, QString::fromUtf8(element.child_value()));
        const QString checked = QString::fromUtf8(first.next_attribute().value());
        item->setCheckState(0, checked.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                                : Qt::Unchecked);
        // Column 0 was filled from the element itself, so the nested elements go to column 1 and
        // up, in the order in which they stand.
        int column = 1;
        for (pugi::xml_node sub : element.children()) {
            if (sub.type() != pugi::node_element)
                continue;
            item->setText(column, QString::fromUtf8(sub.first_attribute().value()));
            item->setData(column, KeyRole, QString::fromUtf8(sub.first_attribute().next_attribute().value()));
            item->setData(column, TagRole, QString::fromUtf8(sub.child_value()));
            ++column;
        }
    }
}

} // namespace foundation::DataBindingHelpers

namespace foundation {

// This and the next function only pass the call on, so both entry points follow the same binding
// rules.
void ParamsSharedLib::LoadParamsToControls(IRunParameters& store, const QList<QObject*>& controls)
{
    DataBindingHelpers::LoadParamsToControls(store, controls);
}

void ParamsSharedLib::SaveControlsToParams(const QList<QObject*>& controls, IRunParameters& store)
{
    DataBindingHelpers::SaveControlsToParams(controls, store);
}

} // namespace foundation
