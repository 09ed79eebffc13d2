#pragma once
#include <QString>
#include <functional>

class IHub;
class QWidget;

namespace shell {

// Every message box of the shell goes through here: it gets a title and is
// counted as an open modal window at the hub while it is shown, so the main
// window does not close under it. The presenter shows the box; tests replace
// it to answer headless.
class MsgBoxHelper final {
public:
    // Standard flags and answers of a message box.
    enum : long {
        YesNoCancel = 3,
        YesNo = 4,
        Critical = 16,
        Question = 32,
        Exclamation = 48,
        Information = 64,
        AnswerOk = 1,
        AnswerCancel = 2,
        AnswerYes = 6,
        AnswerNo = 7,
    };
    using Presenter = std::function<long(const QString& prompt, long flags, const QString& title)>;

    MsgBoxHelper();

    void SetHub(IHub* hub) { m_hub = hub; }
    void SetParentWindow(QWidget* parent) { m_parent = parent; }
    void SetPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    // An empty title becomes "Morvane <major>.<minor>".
    long ShowMessage(const QString& prompt, long flags, const QString& title);

    static QString VersionTitle();

private:
    long ShowQt(const QString& prompt, long flags, const QString& title) const;

    IHub* m_hub = nullptr;
    QWidget* m_parent = nullptr;
    Presenter m_presenter;
};

} // namespace shell
