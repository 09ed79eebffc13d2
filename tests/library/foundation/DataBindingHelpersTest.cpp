/*
 * Checks how values pass between the controls of a form and a run's parameter store. A control
 * names its entry by the properties Tag, DataMember and DataField, which hold name, section and
 * type code, or by a three-part Tag with the section first and the name last. Most tests build a
 * panel with Bound, fill a MemoryStore, run LoadParamsToControls and look at the control, or run
 * SaveControlsToParams and look at the store. Charts and list views are turned into markup and
 * back as well.
 */
#include "library/foundation/DataBindingHelpers.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/keys/Status.h"
#include "support/MadeUpKey.h"

#include "interfaces/IRunParameters.h"
#include "interfaces/ISimpleSerializable.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/IChartValueTable.h"
#include "library/foundation/ParamsSharedLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace keys = runfile::keys;

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace foundation;
namespace Binding = foundation::DataBindingHelpers;

// Stand-ins for the library's own controls, recognised by class name.
namespace bindingtest {

// Q_OBJECT gives the class a meta-object of its own; without it className() would answer QWidget.
// Value is a declared property, so it can be read and set by name without knowing this type. As
// the class sits in a source file, the generated moc file has to be included at the end.
class ctlFunctionList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
public:
    using QWidget::QWidget;
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& v) { m_value = v; }

private:
    QVariant m_value;
};

// The meta-object reports this class with its namespace in front, yet the Bindability test expects
// the kind to be plain CodeEdit. A binding by class name therefore goes by the last part.
class CodeEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

} // namespace bindingtest

using bindingtest::CodeEdit;
using bindingtest::ctlFunctionList;

namespace {

// A binding's key in a section no run file has.
QString Key(const char* section, const char* name) { return QString::fromStdString(MadeUpKey(section, name)); }

// The run's parameter store as the passes use it: entries by section#name,
// values kept as handed over with their type code.
class MemoryStore final : public IRunParameters {
public:
    // Replaces an entry that is already there. Tests use it to set up the store, and the writing
    // methods below end here too.
    void Put(const QString& key, const QVariant& value, long type) { m_items[key] = RunParameter{key, value, type}; }
    // Throws std::out_of_range for an absent key, so tests that can't be sure of the entry check
    // Has first.
    const RunParameter& At(const QString& key) const { return m_items.at(key); }
    bool Has(const QString& key) const { return m_items.count(key) != 0; }

    bool Exists(const QString& key) override { return Has(key); }
    bool ContainsKey(const RunParameterKey& key) override { return Has(key.Section + "#" + key.Name); }
    // Has no key to go by and so throws whenever it is called; lookups go through ItemByKey.
    RunParameter Item() const override { throw MrvnError(5, "MemoryStore", "no lookup"); }
    RunParameter ItemByKey(const QString& key) const override
    {
        // An absent key fails with an MrvnError, as the code under test knows it, and not with the
        // standard exception of At.
        if (!Has(key))
            throw MrvnError(5, "MemoryStore", "Parameter not found");
        return At(key);
    }
    // Adding a key that exists overwrites it without an error.
    void Add(const RunParameterKey& key, const RunParameterValue& value) override { UpdateRecord(key, value); }
    void UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) override
    {
        ++Updates;
        // Joins section and name with a # into the one text the map is keyed by, the same form
        // ContainsKey builds.
        Put(key.Section + "#" + key.Name, value.Value, value.Type);
    }
    // The type comes before the value here, the other way round than in Put.
    void Update(const QString& key, long type, const QVariant& value) override { Put(key, value, type); }
    bool Remove(const QString& key) override { return m_items.erase(key) != 0; }
    RunParameterKey MakeKey(const QString& section, const QString& name) const override { return {section, name}; }
    // Answers as if the number were missing, even for a key the store holds.
    long GetParamLong(const QString&) const override { return kMissingLong; }
    int Count() const override { return int(m_items.size()); }
    // Keys come out sorted, as the map keeps them, and not in the order they were added.
    QStringList Keys() const override
    {
        QStringList keys;
        for (const auto& [k, v] : m_items)
            keys << k;
        return keys;
    }
    bool Changed() const override { return false; }
    void SetChanged(bool) override {}

    // Raised by Add and UpdateRecord; Put and Update leave it alone.
    int Updates = 0;

private:
    std::map<QString, RunParameter> m_items;
};

// A chart whose values live in a table, bound as "MSChart".
class TableChart final : public QWidget, public IChartValueTable {
public:
    using QWidget::QWidget;
    // The counts are plain numbers, not tied to the points: lowering one removes nothing, and a
    // point may be set beyond them. The tests number columns and rows from 1.
    int ColumnCount() const override { return m_columns; }
    void SetColumnCount(int columns) override { m_columns = columns; }
    int RowCount() const override { return m_rows; }
    void SetRowCount(int rows) override { m_rows = rows; }
    QString ColumnLabel(int c) const override { return m_labels.value(c); }
    void SetColumnLabel(int c, const QString& label) override { m_labels[c] = label; }
    bool SeriesHidden(int c) const override { return m_hidden.value(c); }
    void SetSeriesHidden(int c, bool hidden) override { m_hidden[c] = hidden; }
    std::optional<double> Point(int c, int r) const override
    {
        // A point that was never set gives no value instead of 0, so a gap in a column can be told
        // from a real zero.
        const auto it = m_points.find({c, r});
        return it == m_points.end() ? std::nullopt : std::optional<double>(it->second);
    }
    void SetPoint(int c, int r, double value) override { m_points[{c, r}] = value; }

private:
    int m_columns = 0;
    int m_rows = 0;
    QMap<int, QString> m_labels;
    QMap<int, bool> m_hidden;
    std::map<std::pair<int, int>, double> m_points;
};

// Has no Q_OBJECT, so its kind is plain QWidget. It is bindable through ISimpleSerializable, while
// a QWidget without that interface is not.
class SerialWidget final : public QWidget, public ISimpleSerializable {
public:
    using QWidget::QWidget;
    // ToString wraps the state and FromString takes its text as it comes, without unwrapping.
    // Loading <simple>state</simple> and saving it again therefore gives the tag twice, which
    // shows that both calls were made.
    QString ToString() const override { return "<simple>" + State + "</simple>"; }
    void FromString(const QString& text) override { State = text; }
    bool IsTypeOf(const QString& text) const override { return text.startsWith("<simple>"); }
    QString State;
};

// Makes a control of the given type with its binding properties. The panel is its parent and
// deletes it, so callers may drop the returned pointer. Qt creates these properties on the fly, so
// a misspelt name would raise no error and just leave the control unbound.
template <class W>
W* Bound(QWidget& panel, const QString& tag, const QString& member, const QString& field)
{
    auto* w = new W(&panel);
    w->setProperty("Tag", tag);
    w->setProperty("DataMember", member);
    w->setProperty("DataField", field);
    return w;
}

QComboBox* ListCombo(QWidget& panel, const QString& tag)
{
    // The stored numbers 0, 1 and 2 equal the row indexes, so in the tests a value and the index
    // it selects are the same number.
    auto* combo = Bound<QComboBox>(panel, tag, "set_ff", "2");
    for (int i = 0; i < 3; ++i)
        combo->addItem(QString("choice %1").arg(i), i);
    return combo;
}

} // namespace

// Each case loads one stored value into one control, compares what is shown, makes the user's
// change if there is one, saves, and compares the stored text and type code. Cases without a
// change show what a plain round trip does to a value: line ends in multi-line text, for example,
// go in as LF and come out as CR LF.
TEST(DataBinding, LoadAndSaveEveryKindAndTypeCode)
{
    // Values are compared as text, so one table can hold numbers, booleans and strings. The type
    // code is compared separately, since the text 12 looks the same as a number and as a string.
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget&)> make;
        QString key;
        QVariant stored;
        long storedType;
        std::function<QString(QWidget*)> shown; // what the control shows after loading
        const char* expectedShown;
        std::function<void(QWidget*)> edit; // the user's change, may be empty
        const char* expectedSaved;
        long expectedType;
    };
    const auto text = [](QWidget* w) { return qobject_cast<QLineEdit*>(w)->text(); };
    const auto caption = [](QWidget* w) { return qobject_cast<QLabel*>(w)->text(); };
    const std::vector<Case> cases = {
        {"text box Long", [](QWidget& p) { return Bound<QLineEdit>(p, "Genes", "set_gen", "3"); }, keys::kGenes, 10, 3,
         text, "10", [](QWidget* w) { qobject_cast<QLineEdit*>(w)->setText("12"); }, "12", 3},
        {"text box Integer",
         [](QWidget& p) { return Bound<QLineEdit>(p, "Head", "set_gen", "2"); },
         keys::kHead,
         7,
         2,
         text,
         "7",
         {},
         "7",
         2},
        {"text box Double",
         [](QWidget& p) { return Bound<QLineEdit>(p, "Mutation", "set_gop", "5"); },
         keys::kMutation,
         0.044,
         5,
         text,
         "0.044",
         {},
         "0.044",
         5},
        {"text box String",
         [](QWidget& p) { return Bound<QLineEdit>(p, "Path", "scoring", "8"); },
         Key("scoring", "Path"),
         "/tmp/a b.csv",
         8,
         text,
         "/tmp/a b.csv",
         {},
         "/tmp/a b.csv",
         8},
        {"text box Boolean",
         [](QWidget& p) { return Bound<QLineEdit>(p, "UseTestSet", "data", "11"); },
         keys::kUseTestSet,
         true,
         11,
         text,
         "True",
         {},
         "True",
         11},
        {"spin box Long",
         [](QWidget& p) {
             auto* b = Bound<QSpinBox>(p, "Chromosomes", "set_gen", "3");
             // A spin box cuts values to its range, which is 0 to 99 unless set, so the range is
             // widened before anything is loaded.
             b->setRange(0, 1000);
             return b;
         },
         keys::kChromosomes, 30, 3, [](QWidget* w) { return QString::number(qobject_cast<QSpinBox*>(w)->value()); },
         "30", [](QWidget* w) { qobject_cast<QSpinBox*>(w)->setValue(45); }, "45", 3},
        {"double spin box Double",
         [](QWidget& p) {
             auto* b = Bound<QDoubleSpinBox>(p, "NClbound", "set_ncs", "5");
             // The default range starts at 0, and loading -10.5 would then show 0.
             b->setRange(-100, 100);
             b->setDecimals(4);
             return b;
         },
         keys::kNClbound,
         -10.5,
         5,
         [](QWidget* w) { return QString::number(qobject_cast<QDoubleSpinBox*>(w)->value()); },
         "-10.5",
         {},
         "-10.5",
         5},
        {"multi-line text box",
         [](QWidget& p) { return Bound<QPlainTextEdit>(p, "Comments", "run_gen", "8"); },
         keys::kComments,
         "first\nsecond",
         8,
         [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w)->toPlainText(); },
         "first\nsecond",
         {},
         "first\r\nsecond",
         8},
        {"label 26",
         [](QWidget& p) { return Bound<QLabel>(p, "train_TP", "results_status", "26"); },
         keys::kTrainTP,
         "41",
         26,
         caption,
         "41",
         {},
         "41",
         26},
        {"label 27",
         [](QWidget& p) { return Bound<QLabel>(p, "train_recall", "results_status", "27"); },
         keys::kTrainRecall,
         "0.91",
         27,
         caption,
         "0.91",
         {},
         "0.91",
         27},
        {"label 28",
         [](QWidget& p) { return Bound<QLabel>(p, "train_AUCROC", "results_status", "28"); },
         keys::kTrainAUCROC,
         "UNDEFINED",
         28,
         caption,
         "UNDEFINED",
         {},
         "UNDEFINED",
         28},
        {"label 29",
         [](QWidget& p) { return Bound<QLabel>(p, "train_RMSE", "results_status", "29"); },
         keys::kTrainRMSE,
         "1.25",
         29,
         caption,
         "1.25",
         {},
         "1.25",
         29},
        {"list box choice",
         [](QWidget& p) {
             auto* l = Bound<QListWidget>(p, "ThresholdType", "set_ff", "2");
             // The stored numbers are 0, 10 and 20 and so differ from the rows. Loading 20 has to
             // pick the row t2, and saving row 1 has to write 10.
             for (int i = 0; i < 3; ++i)
                 (new QListWidgetItem(QString("t%1").arg(i), l))->setData(Qt::UserRole, i * 10);
             return l;
         },
         keys::kThresholdType, 20, 2, [](QWidget* w) { return qobject_cast<QListWidget*>(w)->currentItem()->text(); },
         "t2", [](QWidget* w) { qobject_cast<QListWidget*>(w)->setCurrentRow(1); }, "10", 2},
        {"list box text",
         [](QWidget& p) {
             auto* l = Bound<QListWidget>(p, "Language", "res_code", "8");
             // These items carry no numbers. With type code 8 the entry is found by its text, and
             // the text is saved.
             l->addItems({"alpha", "beta", "gamma"});
             return l;
         },
         keys::kCodeLanguage,
         "beta",
         8,
         [](QWidget* w) { return qobject_cast<QListWidget*>(w)->currentItem()->text(); },
         "beta",
         {},
         "beta",
         8},
        {"drop-down list", [](QWidget& p) { return ListCombo(p, "ErrorType"); }, keys::kErrorType, 2, 2,
         [](QWidget* w) { return qobject_cast<QComboBox*>(w)->currentText(); }, "choice 2",
         [](QWidget* w) { qobject_cast<QComboBox*>(w)->setCurrentIndex(0); }, "0", 2},
        {"drop-down combo",
         [](QWidget& p) {
             auto* c = Bound<QComboBox>(p, "Separator", "scoring", "8");
             c->setEditable(true);
             // The loaded | is not among the items. An editable box shows it all the same, as
             // typed text.
             c->addItems({",", ";"});
             return c;
         },
         Key("scoring", "Separator"),
         "|",
         8,
         [](QWidget* w) { return qobject_cast<QComboBox*>(w)->currentText(); },
         "|",
         {},
         "|",
         8},
        {"simple combo",
         [](QWidget& p) {
             auto* c = Bound<QComboBox>(p, "Choices", "tsp_main", "8");
             c->setEditable(true);
             // Style 1 makes the box a simple combo, whose value is the whole list of items as
             // markup and not the selected one.
             c->setProperty("Style", 1);
             // Loading has to remove this item first, or the count below would be 3 instead of 2.
             c->addItem("stale");
             return c;
         },
         Key("tsp_main", "Choices"), "<item id='1'>A</item><item id='2'>B</item>", 8,
         [](QWidget* w) {
             auto* c = qobject_cast<QComboBox*>(w);
             // The count comes first, so a leftover item shows in the result even if the first two
             // texts are right.
             return QString::number(c->count()) + ":" + c->itemText(0) + c->itemText(1);
         },
         "2:AB", [](QWidget* w) { qobject_cast<QComboBox*>(w)->addItem("C&D"); },
         "<item id='1'>A</item><item id='2'>B</item><item id='3'>C&amp;D</item>", 8},
        {"check box Boolean", [](QWidget& p) { return Bound<QCheckBox>(p, "SaveRunHistory", "set_gen", "11"); },
         keys::kSaveRunHistory, true, 11,
         [](QWidget* w) { return QString::number(qobject_cast<QCheckBox*>(w)->checkState() == Qt::Checked); }, "1",
         [](QWidget* w) { qobject_cast<QCheckBox*>(w)->setChecked(false); }, "0", 11},
        {"check box grayed",
         [](QWidget& p) { return Bound<QCheckBox>(p, "UseUDFs", "UDF", "3"); },
         keys::kUseUDFs,
         2,
         3,
         [](QWidget* w) { return QString::number(qobject_cast<QCheckBox*>(w)->checkState() == Qt::PartiallyChecked); },
         "1",
         {},
         "2",
         3},
        {"check box Long",
         [](QWidget& p) { return Bound<QCheckBox>(p, "UseUDFs", "UDF", "3"); },
         keys::kUseUDFs,
         1,
         3,
         [](QWidget* w) { return QString::number(qobject_cast<QCheckBox*>(w)->isChecked()); },
         "1",
         {},
         "1",
         3},
        {"option button",
         [](QWidget& p) { return Bound<QRadioButton>(p, "set_ff;opt;WithParsimony", "", "3"); },
         keys::kWithParsimony,
         1,
         3,
         [](QWidget* w) { return QString::number(qobject_cast<QRadioButton*>(w)->isChecked()); },
         "1",
         {},
         "1",
         3},
        {"option button not one",
         [](QWidget& p) {
             auto* o = Bound<QRadioButton>(p, "set_ff;opt;WithParsimony", "", "3");
             // Checked beforehand, so that loading has something to undo: the stored 5 is not 1
             // and must clear the button, which is then saved as 0.
             o->setChecked(true);
             return o;
         },
         keys::kWithParsimony,
         5,
         3,
         [](QWidget* w) { return QString::number(qobject_cast<QRadioButton*>(w)->isChecked()); },
         "0",
         {},
         "0",
         3},
        {"function list",
         [](QWidget& p) { return Bound<ctlFunctionList>(p, "functions;x;SelectorFunctions", "", "8"); },
         keys::kSelectorFunctions,
         "1;0;1",
         8,
         [](QWidget* w) { return qobject_cast<ctlFunctionList*>(w)->Value().toString(); },
         "1;0;1",
         {},
         "1;0;1",
         8},
        {"code editor always String",
         [](QWidget& p) { return Bound<CodeEdit>(p, "UDF;x;Body", "", "3"); },
         Key("UDF", "Body"),
         "function f(x) {\n  return x;\n}",
         8,
         [](QWidget* w) { return qobject_cast<CodeEdit*>(w)->toPlainText(); },
         "function f(x) {\n  return x;\n}",
         {},
         "function f(x) {\r\n  return x;\r\n}",
         8},
        {"serializable control",
         [](QWidget& p) { return Bound<SerialWidget>(p, "rtchart", "run_status", "8"); },
         keys::kRealTimeChart,
         "<simple>state</simple>",
         8,
         [](QWidget* w) { return static_cast<SerialWidget*>(w)->State; },
         "<simple>state</simple>",
         {},
         "<simple><simple>state</simple></simple>",
         8},
    };

    for (const Case& c : cases) {
        // A new panel and store for each case, so no control or entry is left over from the one
        // before.
        QWidget panel;
        QWidget* control = c.make(panel);
        MemoryStore store;
        store.Put(c.key, c.stored, c.storedType);

        Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
        EXPECT_EQ(c.shown(control), QString(c.expectedShown)) << c.name;
        // An empty function would throw when called, so cases without a user's change skip this
        // step.
        if (c.edit)
            c.edit(control);
        Binding::SaveControlsToParams(Binding::PanelControls(panel), store);
        // Stops the test here, as At throws on an absent key.
        ASSERT_TRUE(store.Has(c.key)) << c.name;
        EXPECT_EQ(store.At(c.key).Value.toString(), QString(c.expectedSaved)) << c.name;
        EXPECT_EQ(store.At(c.key).Type, c.expectedType) << c.name;
    }
}

// ParamsSharedLib offers the same two passes under its own name. One load and one save show that
// they lead to the same result; the finer rules are tested through Binding.
TEST(DataBinding, PassesUnderTheirSharedNames)
{
    QWidget panel;
    auto* genes = Bound<QLineEdit>(panel, "Genes", "set_gen", "3");
    MemoryStore store;
    store.Put(keys::kGenes, 4, 3);
    ParamsSharedLib::LoadParamsToControls(store, Binding::PanelControls(panel));
    EXPECT_EQ(genes->text(), QString("4"));
    genes->setText("5");
    ParamsSharedLib::SaveControlsToParams(Binding::PanelControls(panel), store);
    EXPECT_EQ(store.At(keys::kGenes).Value.toString(), QString("5"));
}

// The stored number is matched with the item data and not with the row or the text. -1 and an
// empty value clear the selection, and a number no item has leaves it as it was.
TEST(DataBinding, DropDownListByItemData)
{
    QWidget panel;
    QComboBox* combo = ListCombo(panel, "ErrorType");
    MemoryStore store;
    // Each start index differs from the expected one, so the load must have moved it. The
    // exception is 7, where staying on 1 is the point.
    const struct {
        QVariant stored;
        int startIndex;
        int index;
    } cases[] = {
        {2, 0, 2}, {"1", 0, 1}, {-1, 2, -1}, {7, 1, 1} /* unknown: unchanged */, {QString(), 2, -1},
    };
    for (const auto& c : cases) {
        combo->setCurrentIndex(c.startIndex);
        store.Put(keys::kErrorType, c.stored, 2);
        Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
        EXPECT_EQ(combo->currentIndex(), c.index) << c.stored.toString().toStdString();
    }
    // Saving with nothing selected writes -1, which a later load turns back into no selection.
    combo->setCurrentIndex(-1);
    Binding::SaveControlsToParams(Binding::PanelControls(panel), store);
    EXPECT_EQ(store.At(keys::kErrorType).Value.toString(), QString("-1"));
}

// A control whose key is absent keeps its text on loading, and saving then creates the entry.
// Controls that aren't bindable are passed over both ways, even when the store holds a value under
// the name in their Tag.
TEST(DataBinding, AbsentKeyKeepsContentsAndUnboundControlsAreLeftAlone)
{
    QWidget panel;
    auto* bound = Bound<QLineEdit>(panel, "Genes", "set_gen", "3");
    bound->setText("keep");
    auto* partial = Bound<QLineEdit>(panel, "Head", "", "3"); // no section: not bindable
    partial->setText("mine");
    // Complete properties, and a key the store holds; it is the kind of control that keeps a
    // button out of the passes.
    auto* button = Bound<QPushButton>(panel, "Head", "set_gen", "3");
    MemoryStore store;
    store.Put(keys::kHead, 9, 3);
    Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
    EXPECT_EQ(bound->text(), QString("keep"));
    EXPECT_EQ(partial->text(), QString("mine"));
    Binding::SaveControlsToParams(Binding::PanelControls(panel), store);
    // The text is saved as typed, although type code 3 goes with numbers.
    EXPECT_EQ(store.At(keys::kGenes).Value.toString(), QString("keep"));
    EXPECT_EQ(store.At(keys::kHead).Value.toInt(), 9); // neither the partial box nor the button wrote
    EXPECT_FALSE(Binding::IsBindable(*button));
}

// A simple binding needs name, section and type code, and a blank counts as missing. Option
// buttons, list views, charts and code editors go by the three-part Tag and need neither
// DataMember nor DataField here. The kind is told for unbindable controls as well.
TEST(DataBinding, Bindability)
{
    QWidget panel;
    const struct {
        std::function<QObject*()> make;
        bool bindable;
        const char* kind;
    } cases[] = {
        {[&] { return Bound<QLineEdit>(panel, "Genes", "set_gen", "3"); }, true, "TextBox"},
        {[&] { return Bound<QLineEdit>(panel, " ", "set_gen", "3"); }, false, "TextBox"},
        {[&] { return Bound<QLabel>(panel, "x", "s", " "); }, false, "Label"},
        {[&] { return Bound<QPushButton>(panel, "x", "s", "3"); }, false, "CommandButton"},
        {[&] { return Bound<QRadioButton>(panel, "s;x;n", "", ""); }, true, "OptionButton"},
        {[&] { return Bound<QRadioButton>(panel, "s", "s", "3"); }, false, "OptionButton"},
        {[&] { return Bound<QTreeWidget>(panel, "s;x;n", "", ""); }, true, "ListView"},
        {[&] { return Bound<TableChart>(panel, "s;x;n", "", ""); }, true, "MSChart"},
        {[&] { return Bound<CodeEdit>(panel, "s;x;n", "", ""); }, true, "CodeEdit"},
        {[&] { return Bound<CodeEdit>(panel, "n", "s", "8"); }, false, "CodeEdit"},
        {[&] { return Bound<SerialWidget>(panel, "n", "s", "8"); }, true, "QWidget"},
        {[&] { return Bound<QWidget>(panel, "n", "s", "8"); }, false, "QWidget"},
        {[&] {
             auto* w = Bound<QWidget>(panel, "n", "s", "8");
             // This property overrides the kind found from the class, so the plain widget counts
             // as a Line.
             w->setProperty("BindingKind", "Line");
             return w;
         },
         false, "Line"},
    };
    // The controls pile up on the one panel until the test ends, which does no harm as each is
    // checked by itself.
    for (const auto& c : cases) {
        QObject* control = c.make();
        EXPECT_EQ(Binding::ControlKind(*control), QString(c.kind));
        EXPECT_EQ(Binding::IsBindable(*control), c.bindable)
            << c.kind << " " << control->property("Tag").toString().toStdString();
    }
}

// The part of the name before the first underscore is swapped for the new prefix; a name without
// one gets the prefix in front. So train_RMSE becomes test_RMSE, Fitness becomes test_Fitness, and
// train_Up_Down keeps its second underscore as test_Up_Down. In a three-part Tag just the last
// part changes.
TEST(DataBinding, PrefixRule)
{
    QWidget panel;
    auto* rmse = Bound<QLabel>(panel, "train_RMSE", "results_status", "29");
    auto* fitness = Bound<QLabel>(panel, "Fitness", "results_status", "29");
    auto* option = Bound<QRadioButton>(panel, "results_status;x;train_mode", "", "3");
    auto* list = Bound<QTreeWidget>(panel, "results_status;x;train_list", "", "");
    auto* button = Bound<QPushButton>(panel, "train_RMSE", "results_status", "29");
    auto* twoUnderscores = Bound<QLineEdit>(panel, "train_Up_Down", "results_status", "29");

    Binding::SetBindingPrefix("test", Binding::PanelControls(panel));
    EXPECT_EQ(rmse->property("Tag").toString(), QString("test_RMSE"));
    EXPECT_EQ(rmse->property("DataMember").toString(), QString("results_status"));
    EXPECT_EQ(fitness->property("Tag").toString(), QString("test_Fitness"));
    EXPECT_EQ(option->property("Tag").toString(), QString("results_status;x;test_mode"));
    EXPECT_EQ(list->property("Tag").toString(), QString("results_status;x;train_list")); // other kinds unchanged
    EXPECT_EQ(button->property("Tag").toString(), QString("train_RMSE"));                // not bindable
    EXPECT_EQ(twoUnderscores->property("Tag").toString(), QString("test_Up_Down"));

    // The key is made from the Tag at the time of the pass, so after the change the same label
    // shows the test value.
    MemoryStore store;
    store.Put(keys::kTestRMSE, "0.5", 29);
    Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
    EXPECT_EQ(rmse->text(), QString("0.5"));

    // The prefix is replaced again and not stacked: test_RMSE turns into train_RMSE, not
    // train_test_RMSE.
    Binding::SetBindingPrefix("train", Binding::PanelControls(panel));
    EXPECT_EQ(rmse->property("Tag").toString(), QString("train_RMSE"));
}

// A Tag with a separator but two parts instead of three is an error that ends the pass, unlike a
// missing property, which just leaves the control out. Both passes throw it to the caller.
TEST(DataBinding, ShortCompositeTagStopsThePasses)
{
    QWidget panel;
    Bound<QRadioButton>(panel, "set_ff;WithParsimony", "", "3");
    MemoryStore store;
    EXPECT_THROW(Binding::LoadParamsToControls(store, Binding::PanelControls(panel)), MrvnError);
    EXPECT_THROW(Binding::SaveControlsToParams(Binding::PanelControls(panel), store), MrvnError);
}

// Once one value has been loaded, an error in a later control skips that control and the pass goes
// on. Before the first value, the same error ends the pass.
TEST(DataBinding, ErrorsAfterTheFirstLoadedValueAreSkipped)
{
    QWidget panel;
    auto* first = Bound<QLineEdit>(panel, "Genes", "set_gen", "3");
    auto* broken = ListCombo(panel, "ErrorType"); // its stored value is not a number
    // Set away from the first item, so that an unchanged selection can be told from one reset to
    // 0.
    broken->setCurrentIndex(1);
    auto* last = Bound<QLineEdit>(panel, "Head", "set_gen", "3");
    MemoryStore store;
    store.Put(keys::kGenes, 3, 3);
    // A drop-down list looks for a number, which this text can't be turned into.
    store.Put(keys::kErrorType, "abc", 2);
    store.Put(keys::kHead, 8, 3);
    Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
    EXPECT_EQ(first->text(), QString("3"));
    EXPECT_EQ(broken->currentIndex(), 1);
    EXPECT_EQ(last->text(), QString("8"));

    // The same error before any value was loaded reaches the caller.
    QWidget other;
    // The failing control is the only one on this panel, so nothing has been loaded when the error
    // comes.
    ListCombo(other, "ErrorType");
    EXPECT_THROW(Binding::LoadParamsToControls(store, Binding::PanelControls(other)), MrvnError);
}

// A DataField that can't be read as a number skips its control on saving. The old entry stays, no
// error reaches the caller, and the controls after it are still saved.
TEST(DataBinding, UnreadableTypeKeepsTheStoredValue)
{
    QWidget panel;
    auto* box = Bound<QLineEdit>(panel, "Genes", "set_gen", "three");
    box->setText("12");
    auto* next = Bound<QLineEdit>(panel, "Head", "set_gen", "3");
    next->setText("6");
    MemoryStore store;
    store.Put(keys::kGenes, 10, 3);
    Binding::SaveControlsToParams(Binding::PanelControls(panel), store);
    // Still the stored 10 and not the 12 in the box.
    EXPECT_EQ(store.At(keys::kGenes).Value.toInt(), 10);
    EXPECT_EQ(store.At(keys::kHead).Value.toString(), QString("6"));
}

// Covers the markup of a chart both ways. Columns and label numbers start at 1, special characters
// in labels are escaped, and text that isn't well formed leaves a chart as it was.
TEST(DataBinding, ChartValueText)
{
    TableChart chart;
    chart.SetColumnCount(2);
    chart.SetRowCount(3);
    chart.SetColumnLabel(1, "Best");
    chart.SetColumnLabel(2, "Avg <all>");
    chart.SetSeriesHidden(2, true);
    chart.SetPoint(1, 1, 0.5);
    chart.SetPoint(1, 2, 1.5);
    chart.SetPoint(1, 3, 2);
    chart.SetPoint(2, 1, -3);
    // The markup has no way to mark a gap: a missing point is left out, and later values move up
    // on loading. The 4 written from row 3 thus comes back in row 2, while the row count stays 3.
    chart.SetPoint(2, 3, 4); // row 2 holds no value
    const QString text = Binding::ChartToXml(chart);
    // The text is compared character by character, including the two spaces before rows and the
    // False and True with capitals.
    EXPECT_EQ(text, QString("<chart columns='2'  rows='3'><labels><label ix='1'>Best</label>"
                            "<label ix='2'>Avg &lt;all&gt;</label></labels>"
                            "<col id='1' hidden='False'><r>0.5</r><r>1.5</r><r>2</r></col>"
                            "<col id='2' hidden='True'><r>-3</r><r>4</r></col></chart>"));

    TableChart loaded;
    Binding::LoadChartXml(loaded, text);
    EXPECT_EQ(loaded.ColumnCount(), 2);
    EXPECT_EQ(loaded.RowCount(), 3);
    EXPECT_EQ(loaded.ColumnLabel(2), QString("Avg <all>"));
    EXPECT_TRUE(loaded.SeriesHidden(2));
    EXPECT_FALSE(loaded.SeriesHidden(1));
    EXPECT_EQ(loaded.Point(1, 2), 1.5);
    EXPECT_EQ(loaded.Point(2, 2), 4.0);

    TableChart untouched;
    // A count other than the default 0, so that a reset would be noticed.
    untouched.SetRowCount(7);
    Binding::LoadChartXml(untouched, "<chart columns='1'"); // not XML: left as it was
    Binding::LoadChartXml(untouched, "");
    EXPECT_EQ(untouched.RowCount(), 7);
}

// Up to 500 rows are loaded in full. Beyond that, one row in rows / 500 + 1 is kept, with whole
// division: 1000 rows give 1000 / 500 + 1 = 3, so rows 0, 3, 6 and so on up to 999 remain, 334 in
// all. The cases 500 and 501 sit on either side of the limit.
TEST(DataBinding, ChartThinning)
{
    const struct {
        int rows;
        int expectedRows;
        int step;
    } cases[] = {
        {400, 400, 1}, {500, 500, 1}, {501, 251, 2}, {1000, 334, 3}, {2600, 434, 6}, {100000, 498, 201},
    };
    for (const auto& c : cases) {
        QString text =
            QString("<chart columns='2'  rows='%1'><labels><label ix='1'>a</label><label ix='2'>b</label></labels>")
                .arg(c.rows);
        for (int col = 1; col <= 2; ++col) {
            text += QString("<col id='%1' hidden='False'>").arg(col);
            // Each value tells its column and its row counted from 0: 2000500 is column 2, row
            // 500. The largest row, 99999, stays below a million, so columns can't be mixed up.
            for (int r = 0; r < c.rows; ++r)
                text += QString("<r>%1</r>").arg(col * 1000000 + r);
            text += "</col>";
        }
        text += "</chart>";
        TableChart chart;
        Binding::LoadChartXml(chart, text);
        EXPECT_EQ(chart.RowCount(), c.expectedRows) << c.rows;
        EXPECT_EQ(chart.Point(1, 1), 1000000.0) << c.rows;
        EXPECT_EQ(chart.Point(1, 2), 1000000.0 + c.step) << c.rows;
        // The last kept row shows that the step holds to the end. With 501 rows it is 2 * 250 =
        // 500, the last row there is.
        EXPECT_EQ(chart.Point(2, c.expectedRows), 2000000.0 + double(c.step) * (c.expectedRows - 1)) << c.rows;
    }
}

// An item becomes an element with the text of column 0 as its weight, the check mark as selected
// and the tag of column 0 as its own text. The other columns become inner elements with name, key
// and tag.
TEST(DataBinding, ListViewValueText)
{
    QWidget panel;
    auto* list = Bound<QTreeWidget>(panel, "run_status;x;Models", "", "8");
    // The object name becomes the root element of the markup, so it has to be a valid element
    // name.
    list->setObjectName("lvModels");
    list->setColumnCount(3);
    auto* item = new QTreeWidgetItem(list, QStringList{"0.75", "x & y", "<b>"});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    item->setData(0, Binding::TagRole, "m1");
    item->setData(1, Binding::KeyRole, "k1");
    item->setData(1, Binding::TagRole, "t1");
    item->setData(2, Binding::KeyRole, "k2");
    item->setData(2, Binding::TagRole, "t2");
    // Has no tags or keys, so its inner elements come out with empty attributes and no text.
    auto* second = new QTreeWidgetItem(list, QStringList{"0.5", "", ""});
    second->setCheckState(0, Qt::Unchecked);

    const QString text = Binding::ListViewToXml(*list);
    // In attributes & and < are escaped while > stays as it is, so <b> is written as &lt;b>.
    EXPECT_EQ(text.toStdString(), std::string("<lvModels><item weight=\"0.75\" selected=\"True\">m1"
                                              "<item name=\"x &amp; y\" key=\"k1\">t1</item>"
                                              "<item name=\"&lt;b>\" key=\"k2\">t2</item></item>"
                                              "<item weight=\"0.5\" selected=\"False\"><item name=\"\" key=\"\"/>"
                                              "<item name=\"\" key=\"\"/></item></lvModels>"));

    MemoryStore store;
    Binding::SaveControlsToParams(Binding::PanelControls(panel), store);
    EXPECT_EQ(store.At(keys::kModels).Value.toString(), text);

    // Loading replaces the items and gives back texts, tags, keys and checks.
    Binding::LoadParamsToControls(store, Binding::PanelControls(panel));
    // Two and not four, as the old items are removed before the new ones come in. The test stops
    // here if the count is wrong, since the lines below use the items by pointer.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Fetched from the list again, because loading has replaced the items that item and second
    // point to.
    const QTreeWidgetItem* back = list->topLevelItem(0);
    EXPECT_EQ(back->text(0), QString("0.75"));
    EXPECT_EQ(back->data(0, Binding::TagRole).toString(), QString("m1"));
    EXPECT_EQ(back->checkState(0), Qt::Checked);
    EXPECT_EQ(back->text(1), QString("x & y"));
    EXPECT_EQ(back->data(2, Binding::KeyRole).toString(), QString("k2"));
    EXPECT_EQ(back->data(2, Binding::TagRole).toString(), QString("t2"));
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Writing the loaded list gives the same text again, so nothing the markup holds is lost on
    // the way.
    EXPECT_EQ(Binding::ListViewToXml(*list), text);
}

#include "DataBindingHelpersTest.moc"
