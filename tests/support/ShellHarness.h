#pragma once
// Drives the real shell with the real control library headless: the real
// configuration, hub, resources and state manager, the run tree pane loaded
// through the library's FormLoader and run windows hosting Base. Dialogs and
// message boxes are scripted. A test fixture owns one harness per case
// (DocumentShellFixture) or shares one started shell over a suite (the
// journey tests).
#include "interfaces/IEventArgs.h"
#include "interfaces/IEventSink.h"
#include "shell/FileDialogs.h"
#include "shell/MainModule.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IHub;
class IRun;

namespace controls {
class CommandBarControl;
}

namespace shell {
class BaseChild;
class MainForm;
class MainModule;
} // namespace shell

namespace document {
class Base;
class frmTree;
} // namespace document

namespace shellharness {

class ScriptedDialogs final : public shell::FileDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override;
    bool Print(QWidget*, QPrinter&, int&) override { return false; }
    std::deque<QString> Opens;
    std::deque<QString> Saves;
    // The folder and name each save dialog was shown with.
    std::vector<std::pair<QString, QString>> SaveStarts;
};

// Sees every hub event before anyone else and handles none.
class HubSpy final : public IEventSink {
public:
    void SetHub(IHub*) override {}
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    int Count(long id) const;
    struct Seen {
        long Id;
        QString Name;
        QString Value;
    };
    std::vector<Seen> Events;

private:
    QString m_key;
};

struct Prompt {
    QString Text;
    long Flags;
};

class ShellHarness {
public:
    // Scratch folders, settings and log under a temporary folder, scripted
    // prompts (Prepare); the shell stopped and the prompts restored (Finish).
    void Prepare();
    void Finish();

    void Start();
    shell::MainForm* Form() const;
    IHub* Hub() const;
    document::frmTree* Pane() const;
    // Copies a sample run into the test folder and returns the copy.
    QString Sample(const QString& name, const QString& copyName = QString());
    // File > Open with the dialog answering path.
    void OpenWithCommand(const QString& path);
    // Runs the command as the shell does for a picked control, whatever its
    // enabled state (a user can only reach enabled ones: see ClickMenu).
    void Execute(long id);
    std::vector<shell::BaseChild*> RunWindows() const;
    document::Base* BaseOf(shell::BaseChild* window) const;
    std::shared_ptr<IRun> RunOf(shell::BaseChild* window) const;
    std::shared_ptr<IEventArgs> Send(long id, const QString& name, const QString& valueType = QString(),
                                     const QVariant& value = QVariant(), const QVariant& refValue = QVariant());
    bool Prompted(const QString& text) const;
    // Records a message box and gives the next scripted answer (OK when none).
    long Answer(const QString& text, long flags);

    // The menus and toolbars as a user meets them. The menu entry with the
    // id (the first one, popups searched), and whether a user can pick it:
    // it and every popup above it enabled and visible.
    controls::CommandBarControl* MenuControl(long id) const;
    bool MenuReachable(long id) const;
    // Picks the menu entry when it is reachable; false (nothing done) when not.
    bool ClickMenu(long id);
    // The toolbar button with the id (bars after the menu bar).
    controls::CommandBarControl* ToolbarControl(long id) const;
    bool ClickToolbar(long id);
    // The text of a status-bar pane (0 the message pane).
    QString StatusText(long pane = 0) const;
    // The command's state as the shell's state manager holds it (1 on, 0 off,
    // -1 never set).
    long CommandState(long id) const;
    // Lets events run until the condition holds or the time is up (ms);
    // answers the condition's last value.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

    QTemporaryDir m_dir;
    std::unique_ptr<shell::MainModule> m_module;
    ScriptedDialogs* m_dialogs = nullptr;
    std::vector<Prompt> m_prompts;
    std::deque<long> m_answers;
    HubSpy m_spy;
    QObject m_sender;
};

} // namespace shellharness
