#pragma once
#include "library/functions/FunctionList.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <utility>

class IFunctionSet;
class IRun;
class IRunParameters;

namespace functions {

// What the presenter needs of its widget.
class IFunctionsView {
public:
    virtual ~IFunctionsView() = default;
    // An event to the host (the panel's events by number).
    virtual void Raise(int event, QVariantList& arguments) = 0;
    // The shell's copy command may have changed.
    virtual void CopyStatusChanged() = 0;
    // The panel's controls changed (tab, switches, lists).
    virtual void Refreshed() = 0;
    // A Yes/No question with the question icon; true on Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // An information box.
    virtual void Inform(const QString& text) = 0;
    // Opens the script editor on the item; true when it was saved, the item
    // then holding the edited function.
    virtual bool EditScript(long mode, FunctionItem& item, bool isNew) = 0;
    // The file dialog of the imports; the empty text when cancelled.
    virtual QString ChooseImportFile(const QString& title) = 0;
    // Whether the history protection option is on.
    virtual bool HistoryProtection() = 0;
};

// The state and rules of the Functions panel without widgets: the host of
// its two function lists (the built-in functions with the dynamic UDFs, and
// the static UDFs). It answers every question of the lists, enforces the
// weight limits, protects the run history with its confirmations, writes the
// function set into the run and saves the run's working file after each
// accepted change, and imports functions from other run files.
class FunctionsPresenter final : public IFunctionListEvents {
public:
    // Tabs of the panel, which are also the function-set types.
    enum Tab : long {
        FunctionsTab = 0,
        UdfsTab = 1
    };
    // Events raised to the host, by their number.
    enum Event : int {
        StatusChanged = 1,
        FunctionSetChanged = 2,
        HistoryClearRequested = 3,
        UdfsChanged = 4
    };
    // Answers to the lists: accept, refuse without a question, refused by
    // the user's No.
    enum Answer : long {
        Accept = 0,
        Cancel = 1,
        Refused = 2
    };
    // Modes of the script editor.
    enum EditorMode : long {
        StaticUdfEditor = 1,
        DynamicUdfEditor = 2
    };
    // Total weight of the static UDF list.
    static constexpr long kUdfWeightLimit = 1000;

    FunctionsPresenter();
    ~FunctionsPresenter() override;

    FunctionList& MathFuncs() { return m_math; }
    FunctionList& UdfFuncs() { return m_udfs; }
    const FunctionList& MathFuncs() const { return m_math; }
    const FunctionList& UdfFuncs() const { return m_udfs; }
    FunctionList& ListOf(long type) { return type == UdfsTab ? m_udfs : m_math; }

    // The widget the presenter tells what changed and asks the user
    // through; none leaves the questions unanswered (No, cancelled).
    void SetView(IFunctionsView* view) { m_view = view; }
    IFunctionsView* View() const { return m_view; }

    // Set-up and state ------------------------------------------------------
    void InitPanel(const std::shared_ptr<IRun>& run, long tab);
    bool IsInitialized() const { return m_initialized; }
    std::shared_ptr<IRun> Run() const { return m_run; }
    void Dispose();
    // Re-shows the panel for a status text: a tab index or one of the
    // function commands, which are then carried out. The caller sees the
    // tab index in the status text.
    void Restore(const std::shared_ptr<IRun>& run, QString& status);
    void HistoryChanged() { m_math.Refresh(); }

    void SetEventsSuspended(bool suspend);
    bool AreEventsSuspended() const { return m_suspend > 0; }

    // The tab the control shows, and the function-set type the user chose.
    long SelectedTab() const { return m_selectedTab; }
    long CurrentFunctionSetType() const { return m_currentType; }
    // The user selected another tab.
    void TabSwitched(long tab);
    bool UseMathFunctions() const { return m_useMath; }
    bool UseUdfs() const { return m_useUdfs; }
    // Clicks on the two switches, with the new check state.
    void ClickUseMathFunctions(bool checked);
    void ClickUseUdfs(bool checked);
    void ResetAll();
    void Reset(long type);
    static std::pair<QString, QString> FunctionSetKey(long type);

    // Storage ------------------------------------------------------------------
    void LoadFromRun();
    void WriteFunctionSet();
    void SaveFunctionSet();
    void ReindexDdfs();

    // Imports ------------------------------------------------------------------
    // The two import commands (file dialog, import, save).
    void ImportFunctionSetCommand();
    void ImportUdfsCommand();
    void ImportFunctionSetFromFile(const QString& path);
    void ImportUDFs(const QString& path);

    // Tests on models and arities ------------------------------------------------
    bool IsFunctionUnused(long index);
    bool ArityFits(long arity);
    bool IsMaxArityFunction(long index);

    // The texts of the confirmations.
    static QString RemoveUsedFunctionText();
    static QString SmallerStructureText();
    static QString ReindexingText(const QString& kind);
    static QString HigherArityText();
    static QString HigherArityDefaultsText();
    static QString UdfWeightLimitText();

    // Panel services ---------------------------------------------------------------
    QString HelpContext() const;
    bool SupportsCopy() const;
    QString CopyText() const;
    QString Status() const;

    // IFunctionListEvents
    void AddItem(FunctionList&, FunctionItem&, long&) override;
    void EditItem(FunctionList&, FunctionItem&, long&) override;
    void DeleteItem(FunctionList&, const FunctionItem&) override;
    void BeforeItemRemoval(FunctionList&, long index, bool last, long& answer) override;
    void BeforeItemUncheck(FunctionList&, long index, long& answer) override;
    void BeforeItemCheck(FunctionList&, FunctionItem&, long& answer) override;
    void BeforeLabelEdit(FunctionList&, long& answer, long newWeight) override;
    void AfterLabelEdit(FunctionList&, const FunctionItem&) override;
    void Change(FunctionList&) override;
    void ItemChecked(FunctionList&, const FunctionItem&) override;
    void ItemUnchecked(FunctionList&, const FunctionItem&) override;
    void GetDefaults(FunctionList&) override;
    std::shared_ptr<IModel> GetCurrentModel(FunctionList&) override;
    IModelHistory* GetAllModels(FunctionList&) override;
    void ImportFunctionSet(FunctionList&) override;
    void BeforeAddWeight(FunctionList&, long& answer) override;

private:
    bool Suspended() const { return m_suspend > 0; }
    void RequestHistoryClear();
    bool Confirm(const QString& text, bool askEvenWithoutModels);
    void ShowInfo(const QString& text);
    void ShowUdfWeightLimit() { ShowInfo(UdfWeightLimitText()); }
    void NotifyCopyStatus();
    void NotifyView();
    long AddScriptFunction(FunctionList& list, FunctionItem& item);
    long EditScriptFunction(FunctionList& list, FunctionItem& item);
    void ApplyDefaults();
    void ImportDDFs(IRun& other, long arityLimit);
    bool ConfirmArityImport(long otherMaxArity);
    void ReportImportFailure(const std::exception& error, bool udfs);
    IFunctionSet* Set() const;
    long ModelCount() const;
    void SelectTab(long tab);
    void DoImport(bool udfs, const QString& path);

    FunctionList m_math;
    FunctionList m_udfs;
    std::shared_ptr<IRun> m_run;
    IRunParameters* m_parameters = nullptr;
    long m_selectedTab = FunctionsTab;
    long m_currentType = FunctionsTab;
    bool m_useMath = true;
    bool m_useUdfs = false;
    bool m_initialized = false;
    int m_suspend = 0;
    IFunctionsView* m_view = nullptr;
};

} // namespace functions
