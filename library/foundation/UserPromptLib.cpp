/*
 * Turns numeric message-box flags into a modal box and the pressed button back into a numeric
 * answer. The question, info and warning prompts all go through PromptShow, which registers the
 * modal window first and then calls the current presenter. That presenter is one replaceable
 * function shared by the whole program, with the QMessageBox version as its starting value.
 */
#include "library/foundation/UserPromptLib.h"

#include "library/foundation/AutoDisposer.h"
#include "library/foundation/LibraryServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace foundation::UserPromptLib {

namespace {

constexpr int kMajorVersion = 5;
constexpr int kMinorVersion = 0;

long ShowMessageBox(const QString& prompt, long flags, const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(prompt);
    // The icon is a number within these bits, not a set of separate flags: Exclamation (48) has
    // the bits of both Critical (16) and Question (32), so the masked value must be compared
    // whole. YesNo | Question is 36, and 36 & 0x70 gives 32.
    switch (flags & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton Button;
        long Answer;
    };
    // The order of the choices matters: the default-button flags below count along it.
    std::vector<Choice> choices;
    switch (flags & 0x7) {
    case OkCancel: choices = {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}}; break;
    case AbortRetryIgnore:
        choices = {
            {QMessageBox::Abort, AnswerAbort}, {QMessageBox::Retry, AnswerRetry}, {QMessageBox::Ignore, AnswerIgnore}};
        break;
    case YesNoCancel:
        choices = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
        break;
    case YesNo: choices = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}}; break;
    case RetryCancel: choices = {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}}; break;
    default: choices = {{QMessageBox::Ok, AnswerOk}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.Button;
    box.setStandardButtons(buttons);
    // The third button wins when both flags are set. An index past the list, as with
    // DefaultButton2 on a lone Ok, leaves the default to QMessageBox.
    const std::size_t defaultIndex = (flags & DefaultButton3) ? 2 : (flags & DefaultButton2) ? 1 : 0;
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].Button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& c : choices)
        if (c.Button == pressed)
            return c.Answer;
    // Closed without a button: the cancel answer when there is one.
    return (flags & 0x7) == YesNo ? AnswerNo : (flags & 0x7) == OkOnly ? AnswerOk : AnswerCancel;
}

Presenter& CurrentPresenter()
{
    // Created at the first call, and returned by reference so that the setters below can replace
    // it.
    static Presenter presenter = ShowMessageBox;
    return presenter;
}

} // namespace

void SetPresenter(Presenter presenter)
{
    // An empty function falls back to the message box, so PromptShow has a presenter to call.
    CurrentPresenter() = presenter ? std::move(presenter) : Presenter(ShowMessageBox);
}

void ResetPresenter() { CurrentPresenter() = ShowMessageBox; }

QString GetAppTitle() { return QStringLiteral("Morvane %1.%2").arg(kMajorVersion).arg(kMinorVersion); }

long PromptShow(const QString& prompt, long buttons)
{
    // The box counts as an open modal window for as long as it is shown, so
    // the main window refuses to close underneath it. Without a hub (the
    // library not wired yet) this raises and no box is shown.
    AutoDisposer guard;
    guard.WindowRegistration(LibraryServices::Hub());
    return CurrentPresenter()(prompt, buttons, GetAppTitle());
}

// Only Yes gives true; No and closing the box both give false.
bool PromptQuestion(const QString& prompt) { return PromptShow(prompt, YesNo | Question) == AnswerYes; }

// An icon flag alone has zero in its button bits, which gives a single Ok button.
void PromptInfo(const QString& prompt) { PromptShow(prompt, Information); }

void PromptWarn(const QString& prompt) { PromptShow(prompt, Exclamation); }

} // namespace foundation::UserPromptLib
