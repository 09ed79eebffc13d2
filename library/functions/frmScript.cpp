/*
 * Shows the state of a ScriptTester in a modal editor and carries the user's edits back to it.
 * Init loads the tester, and ShowState copies its state into the widgets; a click then hands over
 * the typed code and title, lets the tester act, and reads the header and the hidden state back.
 * The tester answers through the view interface, which brings output lines, prompts, event
 * handling and the busy state. While m_showing is set, a change of the arity list comes from the
 * form itself and is not passed on as the user's choice.
 */
#include "library/functions/frmScript.h"

#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/Templates.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CodeEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace functions {
namespace {

// A template that cannot be read gives an empty text instead of an error, so the editor still
// opens; exceptions other than MrvnError pass through.
QString TemplateText(const QString& name, long category)
{
    try {
        foundation::Templates templates;
        templates.Init(category);
        return templates.GetTemplateXmlByCategory(name, category);
    } catch (const MrvnError&) {
        return {};
    }
}

// Runs during static initialization, so the class can be created by name without a call from
// elsewhere. A parent that is not a widget becomes null in the cast, and the dialog then has no
// parent to delete it.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(QLatin1String(kScriptEditorClass), [](QObject* parent) -> QObject* {
        return new frmScript(qobject_cast<QWidget*>(parent));
    });
    return true;
}();

} // namespace

frmScript::frmScript(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmScript"));
    setWindowTitle(QStringLiteral("Script Editor"));
    setModal(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    QFont large = font;
    large.setPointSizeF(9.75);
    // Fifteen twips make a pixel here: 11505 / 15 = 767 and 9105 / 15 = 607.
    resize(767, 607); // 11505 x 9105 twips

    auto* top = new QHBoxLayout;
    m_arityLabel = new QLabel(QStringLiteral("Arguments:"));
    m_arityLabel->setObjectName(QStringLiteral("lblArity"));
    m_arity = new QComboBox;
    m_arity->setObjectName(QStringLiteral("cmbArity"));
    m_arity->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    // Stands in for the arity list when the tester hides that one: a single fixed "0" that cannot
    // be changed.
    m_udfArity = new QComboBox;
    m_udfArity->setObjectName(QStringLiteral("cmbUDFArity"));
    m_udfArity->addItem(QStringLiteral("0"));
    m_udfArity->setEnabled(false);
    m_udfArity->hide();
    auto* titleLabel = new QLabel(QStringLiteral("Definition:"));
    titleLabel->setObjectName(QStringLiteral("lblTitle"));
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("txtTitle"));
    m_title->setMinimumWidth(300);
    top->addWidget(m_arityLabel);
    top->addWidget(m_arity);
    top->addWidget(m_udfArity);
    top->addStretch(1);
    top->addWidget(titleLabel);
    top->addWidget(m_title);

    m_header = new QLineEdit;
    m_header->setObjectName(QStringLiteral("txtFunctionHeader"));
    m_header->setReadOnly(true);
    m_header->setFont(large);
    m_header->setStyleSheet(QStringLiteral("QLineEdit { background: #e0e0e0; }"));

    m_code = new controls::CodeEdit;
    m_code->setObjectName(QStringLiteral("txtCode"));
    m_code->UseEditMenu(QStringLiteral("ctxCode"));

    m_output = new QListWidget;
    m_output->setObjectName(QStringLiteral("lstOutput"));
    m_output->setFont(large);
    m_output->setStyleSheet(QStringLiteral("QListWidget { background: #e0e0e0; }"));
    m_output->setMaximumHeight(160);
    m_output->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_output, &QWidget::customContextMenuRequested, this, &frmScript::ShowOutputMenu);

    auto* buttons = new QHBoxLayout;
    // A caption's position is its button number: i goes through ClickButton to
    // ScriptTester::Click, so the order has to follow the tester's button constants.
    const char* captions[] = {"&Save", "&Cancel", "&Test", "St&op"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(QString::fromLatin1(captions[i]));
        m_buttons[i]->setObjectName(QStringLiteral("cmdControl_%1").arg(i));
        // Push buttons in a dialog are auto-default; without this, Enter in the title line would
        // click one of them.
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { ClickButton(i); });
    }
    m_help = new foundation::HelpControl;
    m_help->setObjectName(QStringLiteral("HelpControl"));
    connect(m_help, &foundation::HelpControl::SetContext, this,
            [this] { m_help->SetContextText(m_tester.HelpContext()); });
    buttons->addWidget(m_buttons[ScriptTester::TestButton]);
    buttons->addWidget(m_buttons[ScriptTester::StopButton]);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_buttons[ScriptTester::SaveButton]);
    buttons->addWidget(m_buttons[ScriptTester::CancelButton]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_header);
    layout->addWidget(m_code, 1);
    layout->addWidget(m_output);
    layout->addLayout(buttons);

    // Connected after the items were added, because adding the first item already changes the
    // index and would reach the tester as a choice.
    connect(m_arity, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        m_tester.SetArityIndex(index);
        m_header->setText(m_tester.Header());
    });

    m_tester.SetView(this);
    m_tester.TemplateBody = TemplateText;
    unsetCursor();
}

// The tester holds a plain pointer to this form; it is taken back before the members are
// destroyed, so no callback can reach a half-destroyed dialog.
frmScript::~frmScript() { m_tester.SetView(nullptr); }

// Lets waiting events through while the tester is still inside Click, a click on Stop among them.
// ClickButton can therefore be entered again before the earlier call has returned.
void frmScript::PumpEvents() { QApplication::processEvents(); }

void frmScript::Inform(const QString& text) { foundation::UserPromptLib::PromptInfo(text); }

void frmScript::FocusArity() { m_arity->setFocus(); }

// Stop is left out of the list, so it stays usable while the other three are disabled.
void frmScript::BusyChanged(bool busy)
{
    for (int b : {ScriptTester::SaveButton, ScriptTester::CancelButton, ScriptTester::TestButton})
        m_buttons[b]->setEnabled(!busy);
}

void frmScript::ReportError(long number, const QString& source, const QString& description)
{
    foundation::UserPromptLib::PromptInfo(QStringLiteral("Error %1 (%2): %3").arg(number).arg(source, description));
}

// The dialog lives on the stack for this one call. The answer comes from SavePressed and not from
// the result of exec, and item is untouched unless the function was saved.
bool frmScript::EditFunction(QWidget* parent, long mode, const std::shared_ptr<IRun>& run, FunctionItem& item,
                             bool addNew, const QIcon& icon)
{
    frmScript form(parent);
    if (!icon.isNull())
        form.setWindowIcon(icon);
    form.Init(mode, run, item, addNew);
    form.exec();
    if (!form.SavePressed())
        return false;
    item = form.FunctionItm();
    return true;
}

// The tester gets a raw pointer to the run; m_run shares the ownership so that the run stays alive
// while the form uses it.
void frmScript::Init(long mode, const std::shared_ptr<IRun>& run, const FunctionItem& item, bool addNew)
{
    m_run = run;
    m_tester.Init(mode, run.get(), item, addNew);
    ShowState();
}

void frmScript::ShowState()
{
    m_showing = true;
    setWindowTitle(m_tester.Caption());
    m_arity->setCurrentIndex(m_tester.ArityIndex());
    m_arityLabel->setEnabled(m_tester.Mode() == ScriptTester::DdfMode);
    m_arity->setEnabled(m_tester.ArityEnabled());
    m_arity->setVisible(m_tester.ArityVisible());
    // The two arity lists share one place in the row: exactly one of them is set visible.
    m_udfArity->setVisible(!m_tester.ArityVisible());
    m_buttons[ScriptTester::StopButton]->setVisible(m_tester.StopVisible());
    m_code->SetText(m_tester.Code());
    m_title->setText(m_tester.Title());
    m_header->setText(m_tester.Header());
    m_showing = false;
}

void frmScript::ShowOutput()
{
    const QStringList& lines = m_tester.Output();
    if (lines.size() < m_output->count())
        m_output->clear();
    for (int i = m_output->count(); i < lines.size(); ++i)
        m_output->addItem(lines[i]);
    // Making the last row current scrolls the list along with a running test.
    if (m_output->count() > 0)
        m_output->setCurrentRow(m_output->count() - 1);
}

void frmScript::ShowOutputMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ctxCopy"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    // The position is relative to the viewport, not to the list's frame. A menu closed without a
    // choice answers null and copies nothing; Copy takes the whole output, whichever row is
    // current.
    if (menu.exec(m_output->viewport()->mapToGlobal(at)) == copy) {
        QString text;
        for (const QString& line : m_tester.Output())
            text += line + QStringLiteral("\r\n");
        foundation::ClipBoardHelpers::CopyText(text);
    }
}

QPushButton* frmScript::CommandButton(int index) const { return index >= 0 && index < 4 ? m_buttons[index] : nullptr; }

void frmScript::ClickButton(int index)
{
    // Stop can arrive in the middle of a test, so it leaves the tester's code and title as they
    // are.
    if (index != ScriptTester::StopButton) {
        m_tester.SetCode(m_code->Text());
        m_tester.SetTitle(m_title->text());
    }
    std::unique_ptr<foundation::Hourglass> wait;
    if (index == ScriptTester::SaveButton || index == ScriptTester::TestButton)
        wait = std::make_unique<foundation::Hourglass>();
    m_tester.Click(index);
    // The hourglass ends here, before the form is updated or hidden.
    wait.reset();
    m_header->setText(m_tester.Header());
    // Hiding the dialog ends the exec in EditFunction.
    if (m_tester.Hidden())
        hide();
}

// Reads the editor, which can be ahead of the tester until the next click hands the text over.
QString frmScript::Code() const { return m_code->Text(); }

void frmScript::SetCode(const QString& code)
{
    m_code->SetText(code);
    m_tester.SetCode(code);
}

QString frmScript::Title() const { return m_title->text(); }

void frmScript::SetTitle(const QString& title)
{
    m_title->setText(title);
    m_tester.SetTitle(title);
}

QString frmScript::Arity() const { return m_tester.Arity(); }

// The tester decides which index the text stands for. The list's handler is muted by m_showing
// meanwhile, so the header has to be refreshed here.
void frmScript::SetArity(const QString& arity)
{
    m_tester.SetArity(arity);
    m_showing = true;
    m_arity->setCurrentIndex(m_tester.ArityIndex());
    m_showing = false;
    m_header->setText(m_tester.Header());
}

void frmScript::Clear()
{
    m_code->SetText(QString());
    m_tester.Clear();
}

void frmScript::closeEvent(QCloseEvent* event)
{
    if (!m_tester.CanClose()) {
        event->ignore();
        return;
    }
    // For a visible dialog the base class calls reject, so closing the window counts as Cancel
    // too.
    QDialog::closeEvent(event);
}

void frmScript::reject()
{
    // Escape is Cancel, refused while a test runs.
    if (!m_tester.CanClose())
        return;
    // Goes straight to the tester instead of through ClickButton, so text typed since the last
    // click is not handed over.
    m_tester.Click(ScriptTester::CancelButton);
    QDialog::reject();
}

} // namespace functions
