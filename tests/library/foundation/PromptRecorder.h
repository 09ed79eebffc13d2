#pragma once
#include "interfaces/IHub.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/UserPromptLib.h"

#include <QList>
#include <QStringList>

namespace {

// The hub as the prompts use it: only the modal-window count matters.
class WindowCountingHub final : public IHub {
public:
    void SendEvent(QObject*, IEventArgs&) override {}
    void Subscribe(IEventSink*) override {}
    void Unsubscribe(IEventSink*) override {}
    std::shared_ptr<IEventArgs> CreateArgs(long, const QString&, const QString&, const QVariant&, const QVariant&,
                                           const QVariant&) override
    {
        return nullptr;
    }
    void RegisterWindow() override { ++m_windows; }
    void UnRegisterWindow() override { m_windows = std::max(0L, m_windows - 1); }
    long RegisteredWindows() const override { return m_windows; }

private:
    long m_windows = 0;
};

// Wires a hub into the library and records every prompt instead of showing
// it: its text, flags, title and the hub's window count while it was shown.
class PromptRecorder {
public:
    explicit PromptRecorder(long answer = foundation::UserPromptLib::AnswerOk) : Answer(answer)
    {
        foundation::LibraryServices::SetHub(&Hub);
        foundation::UserPromptLib::SetPresenter([this](const QString& prompt, long flags, const QString& title) {
            Shown << prompt;
            Flags << flags;
            Titles << title;
            WindowsWhileShown << Hub.RegisteredWindows();
            if (WhileShown)
                WhileShown();
            return Answer;
        });
    }
    ~PromptRecorder()
    {
        foundation::UserPromptLib::ResetPresenter();
        foundation::LibraryServices::SetHub(nullptr);
    }

    WindowCountingHub Hub;
    long Answer;
    std::function<void()> WhileShown;
    QStringList Shown;
    QList<long> Flags;
    QStringList Titles;
    QList<long> WindowsWhileShown;
};

} // namespace
