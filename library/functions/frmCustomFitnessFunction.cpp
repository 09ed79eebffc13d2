/*
 * Shows a modal editor for fitness code with boxes for the training and validation maximum and the
 * timeout. The values and decisions are kept in m_form: Init fills the widgets from it, an edited
 * box is written to it at once, and the code follows when a button is clicked. After each click
 * the dialog reads back the boxes, the message and whether to close. Init has to run before the
 * dialog is shown, or the widgets stay empty.
 */
#include "library/functions/frmCustomFitnessFunction.h"

#include "library/foundation/HelpControl.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/NumericValidationHelpers.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/controls/CodeEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace functions {
namespace {

// Key filters of the number boxes.
class KeyFilter final : public QObject {
public:
    KeyFilter(QObject* parent, bool digitsOnly) : QObject(parent), m_digitsOnly(digitsOnly) {}

protected:
    // Returning true swallows the key press before the line edit sees it; false lets it through.
    // Only a zero from the helper counts: with any other result the original key goes on
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrow keys carry no text and Backspace carries code 8, so both pass here. Pasted text is
        // not checked key by key either; it meets the form's rules in BoxEdited.
        if (text.size() != 1 || text[0].unicode() < 32)
            return false; // editing keys pass
        const std::uint16_t code = text[0].unicode();
        const std::uint16_t kept = m_digitsOnly ? foundation::NumericValidationHelpers::FilterDigitKey(code)
                                                : foundation::NumericValidationHelpers::FilterPositiveRealKey(code);
        return kept == 0;
    }

private:
    bool m_digitsOnly;
};

} // namespace

frmCustomFitnessFunction::frmCustomFitnessFunction(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmCustomFitnessFunction"));
    setWindowTitle(QStringLiteral("Custom Fitness Function"));
    setModal(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    resize(720, 520);

    auto* top = new QGridLayout;
    auto* trainLabel = new QLabel(QStringLiteral("Max Training Fitness:"));
    m_train = new QLineEdit;
    m_train->setObjectName(QStringLiteral("txtopVals_11"));
    m_testLabel = new QLabel(QStringLiteral("Max Validation Fitness:"));
    m_test = new QLineEdit;
    m_test->setObjectName(QStringLiteral("txtopVals_17"));
    auto* timeoutLabel = new QLabel(QStringLiteral("Timeout:"));
    m_timeout = new QLineEdit;
    m_timeout->setObjectName(QStringLiteral("txtopVals_12"));
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("cmbLanguage"));
    m_language->hide();
    m_library = new QLineEdit;
    m_library->setObjectName(QStringLiteral("txtopVals_32"));
    m_library->hide();
    top->addWidget(trainLabel, 0, 0);
    top->addWidget(m_train, 0, 1);
    top->addWidget(m_testLabel, 0, 2);
    top->addWidget(m_test, 0, 3);
    // The empty column 4 takes the spare width and so keeps the timeout at the right edge.
    top->setColumnStretch(4, 1);
    top->addWidget(timeoutLabel, 0, 5);
    top->addWidget(m_timeout, 0, 6);
    m_train->installEventFilter(new KeyFilter(this, false));
    m_test->installEventFilter(new KeyFilter(this, false));
    m_timeout->installEventFilter(new KeyFilter(this, true));
    // textEdited comes only from the user's editing, not from setText, so filling the boxes from
    // the form does not call BoxEdited.
    connect(m_train, &QLineEdit::textEdited, this, [this] { BoxEdited(CustomFitnessForm::TrainingBox); });
    connect(m_test, &QLineEdit::textEdited, this, [this] { BoxEdited(CustomFitnessForm::ValidationBox); });
    connect(m_timeout, &QLineEdit::textEdited, this, [this] { BoxEdited(CustomFitnessForm::TimeoutBox); });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_form.SelectLanguage(index);
        m_library->setText(m_form.Library());
    });

    m_code = new controls::CodeEdit;
    m_code->setObjectName(QStringLiteral("txtCode"));
    m_code->UseEditMenu(QStringLiteral("ctxCode"));
    m_code->SetPlaceholderText(QString::fromLatin1(CustomFitnessForm::kCodeNote));
    m_errors = new QPlainTextEdit;
    m_errors->setObjectName(QStringLiteral("txtErrors"));
    m_errors->setReadOnly(true);
    m_errors->setMaximumHeight(70);

    auto* buttons = new QHBoxLayout;
    // The position of a caption is the index given to ClickButton and m_form.Click, so the order
    // must agree with the button constants of CustomFitnessForm. The layout below places the
    // buttons by those constants, in another order. Stop has its access key on "o", as "S" belongs
    // to Save.
    const char* captions[] = {"&Save", "&Cancel", "&Test", "St&op"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(QString::fromLatin1(captions[i]));
        m_buttons[i]->setObjectName(QStringLiteral("cmdControl_%1").arg(i));
        // Otherwise Enter in one of the number boxes would press a button of the dialog.
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { ClickButton(i); });
    }
    m_buttons[CustomFitnessForm::StopButton]->hide();
    m_help = new foundation::HelpControl;
    m_help->setObjectName(QStringLiteral("HelpControl"));
    // The context is fetched from the form at each request, so it follows the form's present
    // state.
    connect(m_help, &foundation::HelpControl::SetContext, this,
            [this] { m_help->SetContextText(m_form.HelpContext()); });
    buttons->addWidget(m_buttons[CustomFitnessForm::TestButton]);
    buttons->addWidget(m_buttons[CustomFitnessForm::StopButton]);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_buttons[CustomFitnessForm::SaveButton]);
    buttons->addWidget(m_buttons[CustomFitnessForm::CancelButton]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_code, 1);
    layout->addWidget(m_errors);
    layout->addLayout(buttons);

    // Comes last, so that the form can call back only once all widgets exist.
    m_form.SetView(this);
}

frmCustomFitnessFunction::~frmCustomFitnessFunction() { m_form.SetView(nullptr); }

// Source and description go into one arg call, which fills both places at once; a "%3" inside the
// source is thus not taken for a placeholder. Number 9, source "Parser" and description "bad" give
// "Error 9 (Parser): bad".
void frmCustomFitnessFunction::ReportError(long number, const QString& source, const QString& description)
{
    foundation::UserPromptLib::PromptInfo(QStringLiteral("Error %1 (%2): %3").arg(number).arg(source, description));
}

// The form takes the run first, because everything after that is read from it. The language list
// is cleared, so a second Init does not add the names twice.
void frmCustomFitnessFunction::Init(IRun* run)
{
    m_form.Init(run);
    m_showing = true;
    m_language->clear();
    m_language->addItems(m_form.Languages());
    m_language->setCurrentIndex(m_form.LibraryIndex());
    m_library->setText(m_form.Library());
    m_code->SetText(m_form.Code());
    m_errors->setPlainText(m_form.Message());
    m_testLabel->setVisible(m_form.ValidationVisible());
    m_test->setVisible(m_form.ValidationVisible());
    ShowBoxes();
    m_showing = false;
}

void frmCustomFitnessFunction::ShowBoxes()
{
    m_train->setText(m_form.BoxText(CustomFitnessForm::TrainingBox));
    m_test->setText(m_form.BoxText(CustomFitnessForm::ValidationBox));
    m_timeout->setText(m_form.BoxText(CustomFitnessForm::TimeoutBox));
}

// The form may store something other than what was typed, so its text is read back and shown. The
// box is set only on a difference, because setText moves the cursor to the end. If "007" were kept
// as "7", the box would change to "7"; an unchanged text leaves the cursor alone.
void frmCustomFitnessFunction::BoxEdited(int box)
{
    if (m_showing)
        return;
    QLineEdit* edit = Box(box);
    m_form.SetBoxText(box, edit->text());
    if (edit->text() != m_form.BoxText(box))
        edit->setText(m_form.BoxText(box));
}

// Gives null for any other number; BoxEdited relies on being connected with these three only.
QLineEdit* frmCustomFitnessFunction::Box(int box) const
{
    switch (box) {
    case CustomFitnessForm::TrainingBox: return m_train;
    case CustomFitnessForm::ValidationBox: return m_test;
    case CustomFitnessForm::TimeoutBox: return m_timeout;
    default: return nullptr;
    }
}

QPushButton* frmCustomFitnessFunction::CommandButton(int index) const
{
    return index >= 0 && index < 4 ? m_buttons[index] : nullptr;
}

// Reads the editor, not the form, so it also returns unsaved text after a cancel; the caller has
// to look at the dialog's result.
QString frmCustomFitnessFunction::CustomFitness() const { return m_code->Text(); }

// The form does not hear about typing in the editor, so the code is handed over before the click
// is handled. The hourglass covers only a test and ends before the results are shown.
void frmCustomFitnessFunction::ClickButton(int index)
{
    m_form.SetCode(m_code->Text());
    std::unique_ptr<foundation::Hourglass> wait;
    if (index == CustomFitnessForm::TestButton)
        wait = std::make_unique<foundation::Hourglass>();
    m_form.Click(index);
    wait.reset();
    m_showing = true;
    ShowBoxes();
    m_showing = false;
    m_errors->setPlainText(m_form.Message());
    // The form decides whether the click closes the dialog. The base class reject is named
    // outright, because the override below would send the form a second Cancel.
    if (m_form.Hidden()) {
        if (m_form.OKPressed())
            accept();
        else
            QDialog::reject();
    }
}

// Escape and the window's close box arrive here without a button click, so the form is told of the
// cancel first. The dialog then closes without asking Hidden.
void frmCustomFitnessFunction::reject()
{
    m_form.Click(CustomFitnessForm::CancelButton);
    QDialog::reject();
}

} // namespace functions
