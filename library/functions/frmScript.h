#pragma once
#include "interfaces/FunctionItem.h"
#include "library/functions/IScriptEditor.h"
#include "library/functions/ScriptTester.h"

#include <QDialog>

#include <memory>

class IRun;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace controls {
class CodeEdit;
} // namespace controls
namespace foundation {
class HelpControl;
} // namespace foundation

namespace functions {

// "Script Editor": the modal dialog in which the user writes the body of a
// user function (a static UDF, mode 1, or a DDF, mode 2) and tests it before
// saving. The rules live in ScriptTester; this form shows them.
//
// The functions panel creates it by its class name "MRVN5Control.frmScript"
// (IScriptEditor); EditFunction does the same in one call.
class frmScript final : public QDialog, public IScriptEditor, private IScriptTesterView {
    Q_OBJECT
public:
    explicit frmScript(QWidget* parent = nullptr);
    ~frmScript() override;

    // Opens the editor modally over parent for the item (mode 1 static UDF,
    // mode 2 DDF; addNew starts from the category's template) and answers
    // true, with the edited item, when the user saved a function that passed
    // its test. The window icon is the caller's (its "UDF" / "DDF" picture).
    static bool EditFunction(QWidget* parent, long mode, const std::shared_ptr<IRun>& run, FunctionItem& item,
                             bool addNew, const QIcon& icon = QIcon());

    void Init(long mode, const std::shared_ptr<IRun>& run, const FunctionItem& item, bool addNew) override;
    bool SavePressed() const override { return m_tester.SavePressed(); }
    FunctionItem FunctionItm() const override { return m_tester.FunctionItm(); }
    void SetFunctionItm(const FunctionItem& item) { m_tester.SetFunctionItm(item); }
    QString Code() const;
    void SetCode(const QString& code);
    QString Title() const;
    void SetTitle(const QString& title);
    QString Arity() const;
    void SetArity(const QString& arity);
    QString FunctionName() const { return m_tester.FunctionName(); }
    void SetFunctionName(const QString& name) { m_tester.SetFunctionName(name); }
    void Clear();

    ScriptTester& Tester() { return m_tester; }
    controls::CodeEdit* Editor() const { return m_code; }
    QListWidget* OutputList() const { return m_output; }
    QPushButton* CommandButton(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ClickButton(int index);
    void ShowState();
    void ShowOutput();
    void ShowOutputMenu(const QPoint& at);
    // IScriptTesterView
    void PumpEvents() override;
    void Inform(const QString& text) override;
    void FocusArity() override;
    void OutputChanged() override { ShowOutput(); }
    void BusyChanged(bool busy) override;
    void ReportError(long number, const QString& source, const QString& description) override;

    ScriptTester m_tester;
    std::shared_ptr<IRun> m_run;
    QLabel* m_arityLabel = nullptr;
    QComboBox* m_arity = nullptr;
    QComboBox* m_udfArity = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_header = nullptr;
    controls::CodeEdit* m_code = nullptr;
    QListWidget* m_output = nullptr;
    QPushButton* m_buttons[4] = {};
    foundation::HelpControl* m_help = nullptr;
    bool m_showing = false;
};

} // namespace functions
