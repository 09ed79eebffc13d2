#pragma once
#include "interfaces/HubReplies.h"
// Doubles and a fixture for driving the real shell headless: the real
// configuration file (with test loader classes), the real hub, resources,
// state manager and recent list; a fake run tree pane and a test document
// control registered as "MRVN5Control.Base"; scripted dialogs and message
// boxes.
#include "interfaces/IDisposable.h"
#include "interfaces/IDocumentCreator.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IEventSuspend.h"
#include "interfaces/IFormLoader.h"
#include "interfaces/IHub.h"
#include "interfaces/IStateProvider.h"
#include "shell/FileDialogs.h"
#include "shell/MainModule.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace controls {
class CommandBarControl;
} // namespace controls

namespace shell {
class BaseChild;
class MainForm;
} // namespace shell

namespace shelltest {

struct FakeRun {
    QString Path;
    QString Name;
    long Handle = 0;
    bool Dirty = false;
    bool SaveFails = false;
};

// Stands in for the control library's run tree pane: loads "runs" on 57601
// by asking the shell for a window (-10), then -1012; closes, saves and
// answers the queries the shell sends.
class FakePane final : public QWidget, public IEventSink {
    Q_OBJECT
public:
    static FakePane* Current;

    explicit FakePane(QWidget* parent = nullptr);
    ~FakePane() override;

    void SetHub(IHub* hub) override { Hub = hub; }
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }

    FakeRun* RunOf(long handle);
    FakeRun* RunAt(const QString& path);
    int Count(long id) const;
    int Count(long id, const QString& name) const;
    std::vector<const IEventArgs*> Of(long id) const;

    IHub* Hub = nullptr;
    std::vector<FakeRun> Runs;
    struct Seen {
        long Id;
        QString Name;
        QString ValueType;
        QVariant Value;
    };
    std::vector<Seen> Received;
    std::vector<long> Saved;
    bool RefuseLoad = false;
    bool AnyBusy = false;
    bool SendReady = true;
    QString CloseReply = QStringLiteral("DOCUMENT_CLOSED");
    // The reply to Save As; empty: none (the run was not saved there).
    QString SaveAsReply = QLatin1String(hubreply::kDocumentSaved);
    QVariant PrintStatus;
    QVariant PrintCaption;
    QVariant CopyStatus;
    bool BeforeConversion = true;
    // -20: the ids to answer for a queried id (several to test ambiguity).
    std::map<long, std::vector<long>> GroupAnswers;
    std::vector<QPrinter*> Printers;

private:
    QString m_key;
    long m_lastSequence = 0;
};

// The test document control, "MRVN5Control.Base".
class TestBaseControl final : public QWidget,
                              public IEventSink,
                              public IStateProvider,
                              public IDisposable,
                              public IEventSuspend {
    Q_OBJECT
public:
    static std::vector<TestBaseControl*> Instances;

    explicit TestBaseControl(QWidget* parent = nullptr);
    ~TestBaseControl() override;

    Q_INVOKABLE void Init() { ++InitCalls; }
    void SetHub(IHub* hub) override { Hub = hub; }
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    QStringList GetStatus() override { return States; }
    void Dispose(bool isDisposing) override { Disposed = isDisposing; }
    bool SuspendEvents() const override { return m_suspended; }
    void SetSuspendEvents(bool value) override { m_suspended = value; }
    long WindowHandle() const;

    int InitCalls = 0;
    bool Disposed = false;
    QString RunPath;
    QStringList States;
    std::vector<long> Handled;
    IHub* Hub = nullptr;

signals:
    void RaiseEvent(const QVariantList& parameters);

private:
    QString m_key;
    long m_lastSequence = 0;
    bool m_suspended = false;
};

// The new-run wizard double ("Test.Creator").
class TestCreator final : public QObject, public IDocumentCreator {
    Q_OBJECT
public:
    static bool NextAnswer;
    static QString NextPath;
    static QString NextName;
    static int Runs;
    bool Run(QWidget*) override
    {
        ++Runs;
        return NextAnswer;
    }
    QString Path() const override { return NextPath; }
    QString Name() const override { return NextName; }
};

// The About box double ("MRVN5Control.AppAbout").
class TestAbout final : public QObject {
    Q_OBJECT
public:
    static int Shown;
    static QObject* Owner;
    Q_INVOKABLE void Show(int modal, QObject* owner)
    {
        if (modal == 1)
            ++Shown;
        Owner = owner;
    }
};

class ScriptedDialogs final : public shell::FileDialogs {
public:
    QString OpenFile(QWidget*, const QString& title, const QString&, const QString&) override;
    QString SaveFile(QWidget*, const QString& title, const QString&, const QString&, const QString& fileName) override;
    bool Print(QWidget*, QPrinter& printer, int& copies) override;

    std::deque<QString> Opens;
    std::deque<QString> Saves;
    int PrintCopies = 0; // 0: the printer dialog is cancelled
    int OpenAsked = 0;
    int SaveAsked = 0;
    QStringList SaveProposals;
    // The folder each save dialog was to start in.
    QStringList SaveFolders;
};

struct Message {
    QString Text;
    long Flags;
    QString Title;
};

// Registers the doubles by class name (once per process).
void RegisterDoubles();

class ShellFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Public so that tables of cases can reach the fixture through lambdas.

    // Starts the shell; returns Main's code.
    int Start(const QStringList& arguments = {});
    shell::MainForm* Form() const;
    FakePane* Pane() const { return FakePane::Current; }
    IHub* Hub() const;

    QString MakeRunFile(const QString& name, const QByteArray& content = "SQLite format 3");
    // Opens a run through the shell as File > Open would after the dialog.
    shell::BaseChild* OpenRun(const QString& name);
    controls::CommandBarControl* Control(long id) const;
    void Execute(long id);
    std::shared_ptr<IEventArgs> Send(long id, const QString& name, const QString& valueType = QString(),
                                     const QVariant& value = QVariant(), QObject* sender = nullptr);
    QString Setting(const QString& section, const QString& key) const;
    QString LogText() const;

    QTemporaryDir m_dir;
    QString m_configPath;
    std::unique_ptr<shell::MainModule> m_module;
    ScriptedDialogs* m_dialogs = nullptr;
    std::vector<Message> m_messages;
    std::deque<long> m_answers;
    // Start-up doubles switched on per test.
    bool m_failStateManager = false;
    bool m_failResources = false;
    bool m_noConfiguration = false;
    std::vector<QString> m_created;
    // Stands in for the control library's removal of stale working copies.
    std::function<void()> m_removeStaleFiles;
    // Changes the configuration text before the next Start.
    std::function<void(QString&)> m_editConfig;
    QObject m_sender;
};

} // namespace shelltest
