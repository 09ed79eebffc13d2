#pragma once
// Drives the real shell with the real control library headless: the real
// configuration, hub, resources and state manager, the run tree pane loaded
// through the library's FormLoader and run windows hosting Base. Dialogs and
// message boxes are scripted.
#include "interfaces/IEventArgs.h"
#include "interfaces/IEventSink.h"
#include "shell/FileDialogs.h"
#include "shell/MainModule.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

class IHub;
class IRun;

namespace shell {
class BaseChild;
class MainForm;
class MainModule;
} // namespace shell

namespace document {
class Base;
class frmTree;
} // namespace document

namespace documenttest {

class ScriptedDialogs final : public shell::FileDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override;
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override;
    bool Print(QWidget*, QPrinter&, int&) override { return false; }
    std::deque<QString> Opens;
    std::deque<QString> Saves;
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

class DocumentShellFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Start();
    shell::MainForm* Form() const;
    IHub* Hub() const;
    document::frmTree* Pane() const;
    // Copies a sample run into the test folder and returns the copy.
    QString Sample(const QString& name, const QString& copyName = QString());
    // File > Open with the dialog answering path.
    void OpenWithCommand(const QString& path);
    void Execute(long id);
    std::vector<shell::BaseChild*> RunWindows() const;
    document::Base* BaseOf(shell::BaseChild* window) const;
    std::shared_ptr<IRun> RunOf(shell::BaseChild* window) const;
    std::shared_ptr<IEventArgs> Send(long id, const QString& name, const QString& valueType = QString(),
                                     const QVariant& value = QVariant(), const QVariant& refValue = QVariant());
    bool Prompted(const QString& text) const;
    // Records a message box and gives the next scripted answer (OK when none).
    long Answer(const QString& text, long flags);

    QTemporaryDir m_dir;
    std::unique_ptr<shell::MainModule> m_module;
    ScriptedDialogs* m_dialogs = nullptr;
    std::vector<Prompt> m_prompts;
    std::deque<long> m_answers;
    HubSpy m_spy;
    QObject m_sender;
};

} // namespace documenttest
