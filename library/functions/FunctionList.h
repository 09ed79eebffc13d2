#pragma once
#include "interfaces/FunctionItem.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IModel;
class IModelHistory;
class KeyedTextCollection;

namespace functions {

// Kinds of function list.
enum ListKind : long {
    BuiltInList = 0,
    UdfList = 1,
    LogicList = 2
};

// Item types of a function.
enum ItemType : long {
    BuiltInFunction = 0,
    DynamicUdf = 1,
    StaticUdf = 2
};

// Codes of the Show choices; the code, never the entry's position, decides
// what a refill shows.
enum ShowChoice : long {
    ShowNone = -1,
    ShowAll = 0,
    ShowSelected = 1,
    ShowActiveModel = 2,
    ShowHistory = 3,
    ShowNotInUse = 4,
    ShowSearch = 5,
    ShowArity1 = 6,
    ShowArity4 = 9,
    ShowEditable = 10,
    ShowClassificationDefault = 11,
    ShowLogisticDefault = 12,
    ShowRegressionDefault = 13,
    ShowTimeSeriesDefault = 14,
    ShowDefault = 15,
};

// Edit cycle of the list's Add, Edit and Remove buttons.
enum ListStatus : long {
    StatusAdding = 0,
    StatusEditing = 2,
    StatusIdle = 4,
    StatusDisabled = 5
};

// Numbering of the user functions.
inline constexpr long kDynamicIndexBase = 1000;
inline constexpr long kStaticIndexBase = 2000;
// Slots of the item table.
inline constexpr int kSlotCount = 501;
// Total weight of the functions list; the list's own bulk paths keep to it.
inline constexpr long kFunctionWeightLimit = 1024;

// The weight-limit message of the functions list.
QString FunctionWeightLimitMessage();
// Whether a model of the history uses the function of that index, each
// model loaded as needed; validOnly passes over the models that are not valid.
bool HistoryUsesFunction(IModelHistory& history, long index, bool validOnly);

class FunctionList;

// What a function list tells the widget that shows it.
class IFunctionListView {
public:
    virtual ~IFunctionListView() = default;
    // What the list shows may have changed.
    virtual void ViewChanged() = 0;
    // The list's own information box (the weight limit).
    virtual void Inform(const QString& text) = 0;
};

// What a function list asks of its host before and tells it after each
// change. Every cancel flag holds 0 when raised; any other value refuses.
class IFunctionListEvents {
public:
    virtual ~IFunctionListEvents() = default;

    virtual void AddItem(FunctionList&, FunctionItem&, long& /*cancel*/) {}
    virtual void EditItem(FunctionList&, FunctionItem&, long& /*cancel*/) {}
    virtual void DeleteItem(FunctionList&, const FunctionItem&) {}
    virtual void BeforeItemRemoval(FunctionList&, long /*index*/, bool /*last*/, long& /*cancel*/) {}
    virtual void BeforeItemUncheck(FunctionList&, long /*index*/, long& /*cancel*/) {}
    virtual void BeforeItemCheck(FunctionList&, FunctionItem&, long& /*cancel*/) {}
    // newWeight is the new weight on an increase and 0 on a decrease; an
    // answer of 1 refuses an increase.
    virtual void BeforeLabelEdit(FunctionList&, long& /*answer*/, long /*newWeight*/) {}
    virtual void AfterLabelEdit(FunctionList&, const FunctionItem&) {}
    virtual void Change(FunctionList&) {}
    virtual void ItemChecked(FunctionList&, const FunctionItem&) {}
    virtual void ItemUnchecked(FunctionList&, const FunctionItem&) {}
    virtual void GetDefaults(FunctionList&) {}
    virtual void SelectorValueChanged(FunctionList&) {}
    virtual std::shared_ptr<IModel> GetCurrentModel(FunctionList&) { return nullptr; }
    virtual IModelHistory* GetAllModels(FunctionList&) { return nullptr; }
    virtual void ImportFunctionSet(FunctionList&) {}
    virtual void BeforeAddWeight(FunctionList&, long& /*cancel*/) {}
};

// One function list without widgets: the table of 501 function slots, the
// rows it shows under the current Show choice and every user gesture on
// them. The table is the truth; rows are copies, written back after edits.
class FunctionList {
public:
    struct ShowEntry {
        QString Text;
        long Code;
    };

    FunctionList();

    void SetEvents(IFunctionListEvents* events) { m_events = events; }
    void SetView(IFunctionListView* view) { m_view = view; }
    // Uniform numbers in [0, 1) for Random; seeded from the clock by default.
    std::function<double()> Random;
    // The folder of the default runs whose names the default Show choices list.
    QString TemplatesFolder;
    // The templates file of the built-in functions; empty: the user's or the
    // program's file.
    QString TemplatesPath;

    // Set-up -------------------------------------------------------------
    void Init(long kind, const QString& editableName = QString(), bool useAritiesAndEditable = false,
              bool addDefaults = false, bool showOtherDefaults = false);
    // Reads the list's settings once (colours, selector defaults and maxima).
    void LoadSettings(const KeyedTextCollection* settings);
    bool Initialized() const { return m_initialized; }
    long FunctionType() const { return m_kind; }
    QString EditableFunctionsName() const { return m_editableName; }
    QString FunctionTypeName;
    bool CanImportFunctions = false;
    QString EditFrameCaption;
    QString ImportFunctionsLabel = QStringLiteral("Import Function Set...");
    // The bulk paths' own weight limit and its message (Random, Add Weight).
    void SetWeightLimit(long limit, const QString& message);
    long WeightLimit() const { return m_weightLimit; }

    // Loads a text into the table (built-in list: a function-set text; UDF
    // list: a UDF list text), then refills.
    void SetValue(const QString& text);
    void Enable(bool value);
    bool Enabled() const { return m_enabled; }
    void SetStatus(long status);
    long Status() const { return m_status; }

    // Counts -----------------------------------------------------------
    int Count() const { return static_cast<int>(m_rows.size()); }
    long SelectedCount() const;
    long Functions() const;
    long TotalWeight() const;
    long NextDFSymbolNumber() const;
    long NextIndex(long itemType) const;

    // The table -----------------------------------------------------------
    std::vector<FunctionItem> GetFunctions() const { return {m_table.begin(), m_table.end()}; }
    void SetFunctions(const std::vector<FunctionItem>& items);
    // Replaces the whole table (an import that failed puts it back).
    void RestoreTable(const std::vector<FunctionItem>& items);
    const FunctionItem& Slot(int slot) const { return m_table.at(static_cast<std::size_t>(slot)); }
    void AddUDF(bool checked, long weight, long arity, const QString& parameters, const QString& shortDefinition,
                const QString& body);
    void AddDDF(bool checked, long weight, long arity, const QString& parameters, const QString& shortDefinition,
                const QString& body);
    void UncheckAll(bool& cancelled);
    void UpdateList(const QString& functionSet) { ApplySelection(functionSet, false); }
    void UpdateNativeList(const QString& functionSet) { ApplySelection(functionSet, true); }

    int FindByName(const QString& name) const;
    int FindBySymbol(const QString& symbol) const;
    int FindByIndex(long index, bool& found) const;
    int FirstFreeSlot() const { return FindByName(QString()); }
    bool IsLastFunction(long index) const;
    void DeleteSlot(long index);
    void RenumberUserFunctions();
    void RefillList();
    void WriteBackRows();

    // Rows -----------------------------------------------------------------
    const std::vector<FunctionItem>& Rows() const { return m_rows; }
    int SelectedRow() const { return m_selectedRow; }
    void ClearRows();

    // Show choices and search ---------------------------------------------
    const std::vector<ShowEntry>& ShowEntries() const { return m_show; }
    int ShowPosition() const { return m_showPosition; }
    long GetShowChoice() const;
    // The user picks a Show entry (by position; -1 for none).
    void SelectShow(int position);
    void ResetFilter() { SelectShow(m_show.empty() ? -1 : 0); }
    void Refresh();
    QString SearchText() const { return m_searchText; }
    void SetSearchText(const QString& text) { m_searchText = text; }
    void Search();
    // Enter in the search box: a search when the box holds text.
    void SearchEnter();
    bool SearchEnabled() const { return m_searchEnabled && m_controlsEnabled; }
    // The search rule: * any run, ? one character, # one digit, [...] one of
    // the listed characters ([!...] none of them); every other character is
    // itself.
    static bool MatchesSearch(const QString& name, const QString& search);

    // Random selector boxes (0 functions, 1 max arity) ---------------------
    QString SelectorText(int box) const { return m_selectorText[static_cast<std::size_t>(box)]; }
    long SelectorMaximum(int box) const { return m_selectorMax[static_cast<std::size_t>(box)]; }
    // A change of the box's text (the key filter let only digits through).
    void SetSelectorText(int box, const QString& text);
    long SelectorFunctions() const { return SelectorNumber(0); }
    long SelectorMaxArity() const { return SelectorNumber(1); }
    // -999999 leaves the box as it is; other values are clamped.
    void SetSelectorFunctions(long value) { SetSelectorValue(0, value); }
    void SetSelectorMaxArity(long value) { SetSelectorValue(1, value); }
    // The box's up-down: one step up (delta 1) or down (-1), between 0 and
    // the box's maximum, as if the user had typed the new number.
    void StepSelector(int box, int delta);

    // Gestures ---------------------------------------------------------------
    void RandomSelection();
    void DefaultSelection();
    void ClearSelection();
    void SelectAll();
    void AddWeight() { ChangeWeights(true); }
    void ReduceWeight() { ChangeWeights(false); }
    // The user set (checked) or cleared a row's check mark.
    void SetRowChecked(int row, bool checked);
    // The user typed a new weight into a row; false when the edit was
    // cancelled and the row keeps its weight.
    bool EditWeight(int row, const QString& text);
    void ClickRow(int row);
    void DoubleClickRow(int row);
    void AddCustomFunction() { RunItemCommand(0); }
    void EditSelected() { RunItemCommand(1); }
    void RemoveSelected() { RunItemCommand(2); }
    void RequestImport();
    // The list as TAB-separated text, and the same put on the clipboard.
    QString CopyText() const;
    void Copy() const;

    // What the face of the list enables.
    bool ListEnabled() const { return m_listEnabled; }
    bool AddEnabled() const { return m_addEnabled; }
    bool EditEnabled() const { return m_editEnabled; }
    bool RemoveEnabled() const { return m_removeEnabled; }
    // The selection buttons, selector boxes, weight buttons and Show list.
    bool ControlsEnabled() const { return m_controlsEnabled; }
    bool DefaultEnabled() const { return m_controlsEnabled && m_kind != UdfList; }
    bool MaxArityEnabled() const { return m_controlsEnabled && m_kind != UdfList; }
    unsigned CheckedColour() const { return m_checkedColour; }
    unsigned UncheckedColour() const { return m_uncheckedColour; }

private:
    void NotifyView();
    void RaiseChange();
    void LoadNatives(long templateCode);
    void LoadUdfXml(const QString& text);
    void ApplyFunctionSetXml(const QString& text);
    void ApplySelection(const QString& functionSet, bool allFunctions);
    void BuildShowList(bool useAritiesAndEditable, bool addDefaults, bool showOtherDefaults);
    QStringList LoadDefaultNames(long choice) const;
    bool Passes(long choice, const FunctionItem& item, const QStringList& defaults);
    bool IsUsedByCurrentModel(long index);
    bool IsUsedInHistory(long index);
    bool IsItemShown(const FunctionItem& item) const;
    void HandleCheck(int row);
    void ChangeWeights(bool add);
    void RunItemCommand(int command);
    void AddUserFunction(long itemType, bool checked, long weight, long arity, const QString& parameters,
                         const QString& shortDefinition, const QString& body);
    long SelectorNumber(int box) const;
    void SetSelectorValue(int box, long value);
    void ClampSelector(int box);
    double NextRandom();
    int DefinedCount() const;

    IFunctionListEvents* m_events = nullptr;
    IFunctionListView* m_view = nullptr;
    std::array<FunctionItem, kSlotCount> m_table{};
    std::vector<FunctionItem> m_rows;
    std::vector<ShowEntry> m_show;
    int m_showPosition = -1;
    int m_showDefault = 0;
    int m_selectedRow = -1;
    long m_kind = BuiltInList;
    QString m_editableName;
    long m_status = StatusIdle;
    long m_weightLimit = kFunctionWeightLimit;
    QString m_weightLimitMessage;
    bool m_enabled = true;
    bool m_initialized = false;
    bool m_settingsRead = false;
    bool m_checkInProgress = false;
    bool m_uncheckRefused = false;
    bool m_listEnabled = true;
    bool m_addEnabled = true;
    bool m_editEnabled = false;
    bool m_removeEnabled = false;
    bool m_controlsEnabled = true;
    bool m_searchEnabled = false;
    QString m_searchText;
    std::array<QString, 2> m_selectorText{QStringLiteral("10"), QStringLiteral("4")};
    std::array<long, 2> m_selectorMax{1024, 4};
    unsigned m_checkedColour = 0x000000;
    unsigned m_uncheckedColour = 0x808080;
    int m_viewLock = 0;
};

} // namespace functions
