#pragma once
#include "interfaces/FunctionItem.h"
#include "interfaces/ProblemCategory.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class IRun;

namespace script {
class ScriptControl;
} // namespace script

namespace functions {

// What the tester tells the script editor's window and asks of it.
class IScriptTesterView {
public:
    virtual ~IScriptTesterView() = default;
    // Lets pending events run while a script call works on the tester's own
    // thread.
    virtual void PumpEvents() = 0;
    // An information message.
    virtual void Inform(const QString& text) = 0;
    // Moves the focus to the arity choice.
    virtual void FocusArity() = 0;
    // The output lines changed.
    virtual void OutputChanged() = 0;
    // A test started (true) or ended (false).
    virtual void BusyChanged(bool busy) = 0;
    // A button failed (error number, source, description).
    virtual void ReportError(long number, const QString& source, const QString& description) = 0;
};

// What the script editor (frmScript) does, without its widgets: the form's
// copy of the function item, the head, the arity choice, the tests of a UDF
// over the training set and of a DDF on constant arguments, the output lines
// and Save / Cancel / Test / Stop. The widget shows this state and hands
// clicks to it.
//
// Every script call runs under a time limit, and away from the user
// interface thread, which keeps handling events (PumpEvents) meanwhile, so
// that Stop ends even a call that never returns.
class ScriptTester final {
public:
    // Modes of Init.
    enum Mode : long {
        NoArityChoice = 0,
        StaticUdfMode = 1,
        DdfMode = 2
    };
    // Buttons of the form, by their index.
    enum Button : int {
        SaveButton = 0,
        CancelButton = 1,
        TestButton = 2,
        StopButton = 3
    };

    // The tester's own errors.
    static constexpr long kUndefinedResult = 513;
    static constexpr long kInfiniteResult = 515;
    static constexpr long kNoValue = 516;
    static constexpr long kNotNumeric = 517;
    // The list starts again empty when it holds this many lines.
    static constexpr int kMaxOutputLines = 32766;
    // The longest one script call of a test may take.
    static constexpr long kCallTimeoutMs = 10000;
    static constexpr int kMaxArity = 4;
    // How long Stop lets the running call finish before it ends it.
    static constexpr long kStopGraceMs = 250;
    // Logic synthesis: results are Boolean.
    static constexpr long kBooleanCategory = categories::kLogicSynthesis;

    ScriptTester();
    ~ScriptTester();
    ScriptTester(const ScriptTester&) = delete;
    ScriptTester& operator=(const ScriptTester&) = delete;

    // Prepares the state; template texts of new functions come from
    // templateBody(name, category) ("UDFbody" / "DDFbody").
    void Init(long mode, IRun* run, const FunctionItem& item, bool addNew);

    bool SavePressed() const { return m_savePressed; }
    bool Hidden() const { return m_hidden; }
    const FunctionItem& FunctionItm() const { return m_item; }
    void SetFunctionItm(const FunctionItem& item) { m_item = item; }
    QString Code() const { return m_code; }
    void SetCode(const QString& code) { m_code = code; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    // The selected arity's text ("1" to "4"), empty when none is selected.
    QString Arity() const;
    // Selects the entry of index (value - 1); the first for an empty text.
    void SetArity(const QString& arity);
    int ArityIndex() const { return m_arityIndex; }
    void SetArityIndex(int index);
    QString FunctionName() const { return m_functionName; }
    void SetFunctionName(const QString& name) { m_functionName = name; }
    void Clear();

    long Mode() const { return m_mode; }
    QString Caption() const { return m_caption; }
    QString Header() const { return m_header; }
    bool ArityEnabled() const { return m_arityEnabled; }
    bool ArityVisible() const { return m_arityVisible; }
    bool StopVisible() const { return m_stopVisible; }
    bool Busy() const { return m_busy; }
    const QStringList& Output() const { return m_output; }
    bool CanClose() const { return !m_busy; }

    // A click of one of the four buttons.
    void Click(int button);
    // The two tests (Test and Save call them); true when the function passed.
    bool TestUDF();
    bool TestDDF();
    void BuildFunctionHeader();
    void CollectFunction();

    // The help link's context text, its values percent-encoded.
    QString HelpContext() const;
    // "Record " and the number as the format "0######" writes it.
    static QString RecordNumber(long n);
    // A result as the output lines show it.
    static QString ResultText(const QVariant& value);
    // The result checks in their order; raises the tester's errors.
    static void CheckResult(const QVariant& value, bool booleanRun);

    // The window that shows the tester; without one, script calls run on
    // the caller's thread and nothing is shown.
    void SetView(IScriptTesterView* view) { m_view = view; }
    // The template text of new functions for a name and category.
    std::function<QString(const QString& name, long category)> TemplateBody;

private:
    void ShowFunction();
    void AddOutputLine(const QString& line);
    void ClearOutput();
    void BeginTest();
    void EndTest();
    bool BooleanRun() const;
    // Runs a script call away from this thread while events keep running.
    QVariant Call(const std::function<QVariant()>& work);
    QString ErrorLine(long number, const QString& description) const;

    IScriptTesterView* m_view = nullptr;
    long m_mode = NoArityChoice;
    IRun* m_run = nullptr;
    FunctionItem m_item;
    QString m_code;
    QString m_title;
    QString m_caption;
    QString m_header;
    QString m_functionName;
    int m_arityIndex = -1;
    bool m_arityEnabled = true;
    bool m_arityVisible = true;
    bool m_stopVisible = true;
    bool m_savePressed = false;
    bool m_hidden = false;
    bool m_busy = false;
    std::atomic<bool> m_stop{false};
    QStringList m_output;
    int m_outputCount = 0;
    std::unique_ptr<script::ScriptControl> m_control;
    // The one thread that runs the script calls of the tests: a script
    // engine's helper process lives as long as the thread that started it.
    class CallThread;
    std::unique_ptr<CallThread> m_calls;
};

} // namespace functions
