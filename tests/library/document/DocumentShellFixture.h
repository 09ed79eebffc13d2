#pragma once
// The real shell (support/ShellHarness.h) for the document tests. The cases
// of a suite share one started shell, as the journeys do: a case calls
// Start() when it needs the window (the first call of the suite starts the
// shell, later ones find it started), and ends with its run windows closed
// unsaved and its prompts, answers, dialogs and seen events forgotten. A
// case that needs a shell of its own (it changes what the shell reads when
// it starts, or ends the shell) calls StartFresh() instead, and a suite
// whose every case does says so (OwnShell): the shell is started for that
// case alone and ended with it, and the settings and log are wiped.
#include "support/ShellHarness.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace documenttest {

using shellharness::HubSpy;
using shellharness::Prompt;
using shellharness::ScriptedDialogs;

class DocumentShellFixture : public testing::Test, public shellharness::ShellHarness {
public:
    static void SetUpTestSuite() { Shared() = std::make_shared<State>(); }
    static void TearDownTestSuite()
    {
        if (Shared())
            ShellHarness(Shared()).Finish();
        Shared().reset();
    }

protected:
    DocumentShellFixture() : ShellHarness(Shared() ? Shared() : std::make_shared<State>()) {}

    // A suite whose every case needs a shell of its own says so.
    virtual bool OwnShell() const { return false; }

    void SetUp() override
    {
        if (OwnShell() && Started())
            FinishAndWipe();
        if (!Started())
            Prepare();
    }
    void TearDown() override
    {
        CloseRunsAndForget();
        if (m_ownShell)
            FinishAndWipe();
    }

    void Start()
    {
        if (Started())
            return;
        Prepare();
        ShellHarness::Start();
        m_ownShell = OwnShell();
    }
    // A shell of this case alone, with no settings left by earlier cases.
    void StartFresh()
    {
        if (Started())
            FinishAndWipe();
        Prepare();
        ShellHarness::Start();
        m_ownShell = true;
    }

private:
    void FinishAndWipe()
    {
        Finish();
        for (const char* folder : {"settings", "log"})
            QDir(m_dir.filePath(QString::fromLatin1(folder))).removeRecursively();
    }

    bool m_ownShell = false;
    static std::shared_ptr<State>& Shared()
    {
        static std::shared_ptr<State> state;
        return state;
    }
};

} // namespace documenttest
