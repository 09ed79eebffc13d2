#pragma once
#include <QString>
#include <functional>

namespace foundation {

// The library's standard message boxes: every prompt carries the product
// title and counts as an open modal window at the hub while it is on screen,
// so the main window refuses to close underneath it.
namespace UserPromptLib {

// Message-box flags as the callers pass them (buttons + icon + default).
enum PromptFlags : long {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};

// Answer codes.
enum PromptAnswer : long {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7
};

// Shows one box and answers the pressed button's code. The default one is a
// QMessageBox; tests put their own in place.
using Presenter = std::function<long(const QString& prompt, long flags, const QString& title)>;
void SetPresenter(Presenter presenter);
// Puts the QMessageBox presenter back.
void ResetPresenter();

// "Morvane 5.0": the library's own major and minor version.
QString GetAppTitle();

// Each prompt registers a modal window with the library's hub while it is
// shown; without a hub it raises MrvnError 91 and shows nothing.
long PromptShow(const QString& prompt, long buttons);
bool PromptQuestion(const QString& prompt);
void PromptInfo(const QString& prompt);
void PromptWarn(const QString& prompt);

} // namespace UserPromptLib
} // namespace foundation
