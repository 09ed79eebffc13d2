#pragma once
// Journeys: what a user does across the panels, through the real main
// window and the real control library, offscreen.
//
// How to add a journey:
//  - Write a TEST_F (or a TEST_P over sampleruns::kSamples, one row per
//    problem category where the journey applies) on a fixture derived from
//    JourneyFixture, in a file of this folder: every .cpp here is built into
//    test_journeys.
//  - The shell is started once per suite (SetUpTestSuite) and shared by its
//    cases; each case opens the copies it needs (OpenSample) and leaves
//    nothing behind: TearDown stops any run and closes every run window
//    without a question, and clears the scripted answers.
//  - Act as a user does: Shell().ClickMenu / ClickToolbar (refused when the
//    entry is grey or under a grey menu), ClickButton on the visible panel,
//    PressKey, ShowView for the tree's views. Read what the widgets show
//    (Label, Shell().StatusText, Shell().MenuReachable), and the run's model
//    list where a figure has to be compared.
//  - Wait with Shell().WaitFor (bounded); never sleep.
#include "support/SampleRuns.h"
#include "support/ShellHarness.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class IRun;
class QAbstractButton;
class QDialog;

namespace document {
class HomePage;
}
namespace runner {
class ctlRun;
}
namespace testsupport {
struct GeneratedRun;
} // namespace testsupport

namespace journeys {

class JourneyFixture : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    static shellharness::ShellHarness& Shell();

    // Opens a copy of the sample in the suite's folder with File > Open and
    // answers its run window (nullptr after a test failure).
    shell::BaseChild* OpenSample(const QString& file, const QString& copyName = QString());
    // Opens the run file with File > Open and waits (bounded) for its run
    // window; nullptr after a test failure.
    shell::BaseChild* OpenFile(const QString& path);
    // Opens a fresh copy of the run file, made in the suite's folder as
    // `copyName` (an earlier one replaced), as OpenFile does.
    shell::BaseChild* OpenCopy(const QString& source, const QString& copyName);
    // Waits until the run window has made the panels it makes after it
    // opened (bounded); true when it has.
    bool WaitForComplete(shell::BaseChild* window) const;
    // The active run window and its run.
    shell::BaseChild* Active() const;
    std::shared_ptr<IRun> RunOf(shell::BaseChild* window) const { return Shell().RunOf(window); }
    // The panel the run window shows.
    QWidget* VisiblePanel(shell::BaseChild* window) const;
    // Shows a view of the run ("Run", "Data", "History", ...) as the run
    // tree's node does; false when the document refused it.
    bool ShowView(shell::BaseChild* window, const QString& view);
    // The Run panel of the window (shown first when it is not in front).
    runner::ctlRun* RunPanel(shell::BaseChild* window);

    // A button of the visible panel by object name or caption (the "&"
    // ignored); nullptr when there is none.
    QAbstractButton* Button(shell::BaseChild* window, const QString& nameOrText) const;
    // Clicks it with the mouse, as a user does: nothing happens when it is
    // disabled or hidden, and the answer says whether it could be clicked.
    bool ClickButton(shell::BaseChild* window, const QString& nameOrText);
    // A key on the focused widget of the active main window, through the
    // window's shortcuts as typed keys go.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The text of a label of a panel by object name.
    static QString Label(QWidget* panel, const QString& name);
    // The dialogs the run window opens for its data commands (Partition,
    // Normalize, Merge Classes, Delete Records, ...) from now on are shown
    // and then handed to `answer`, which fills them and clicks a button, as
    // a user does. Until the case ends.
    void Answer(std::function<void(QDialog&)> answer);

    // The Run panel's stop condition: a number of generations.
    static void SetGenerations(runner::ctlRun& panel, const QString& generations);
    // START (or CONTINUE) on the Run panel, then waits until the run shows
    // its first model; false when it did not within the bound.
    bool StartAndWaitForModel(shell::BaseChild* window, const QString& button = QStringLiteral("cmdStart"));
    // A short run from the Run panel's START: that many generations, then
    // waits for its end; true when it ended.
    bool Evolve(shell::BaseChild* window, const QString& generations = QStringLiteral("5"));
    // Waits for the run's series to end (bounded); true when it ended.
    bool WaitForRunEnd(shell::BaseChild* window, int timeoutMs = 15000);

    // The home page of the main window (nullptr when it is not open).
    static document::HomePage* Home();
    // The home screen brought to the front and its link to the sample file
    // clicked with the mouse; false when the screen shows no such link.
    bool ClickSampleLink(const QString& file);

    // A folder of the suite for copies and outputs.
    static QString Folder();
    // The SHA-256 of a file's bytes, in hexadecimal; empty when it cannot
    // be read. A run file is read as another connection reads it: once the
    // write or rollback under way has ended.
    static QByteArray Checksum(const QString& path);
    // Writes a run of generated records from the program's default run
    // `templateFile` (as "FF_1_3.db") to the suite's folder as `name`;
    // answers its path.
    static QString WriteGeneratedRun(const QString& name, const testsupport::GeneratedRun& records,
                                     const char* templateFile);
    // Writes a time-series run of `values` generated values, in windows of
    // `embedding`, from the program's default time-series run to the
    // suite's folder as `name`; answers its path.
    static QString WriteGeneratedSeries(const QString& name, int values, int embedding, unsigned seed);
    // Fails the case for each message the program showed since the prompts
    // were last cleared, saying that `what` said it.
    static void ExpectNothingSaid(const char* what);

private:
    // Fails the case: the run window of `file` did not open; with what the
    // program said meanwhile.
    static void NotOpened(const QString& file);

    static std::unique_ptr<shellharness::ShellHarness> s_shell;
    // How the run window showed its dialogs before the case answered them.
    std::optional<std::function<void(QDialog&)>> m_showDialog;
};

// A journey whose samples folder of the user is a folder of its own, empty
// at the start of each test and removed at its end.
class UserSamplesJourney : public JourneyFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString m_userFolder;
};

// The records of the tables of a run's working file, row by row, as one
// SHA-256 in hexadecimal: equal digests, equal records. A table the file
// does not hold is passed over.
QByteArray RecordsDigest(const QString& workingFile, std::initializer_list<const char*> tables);

// A child widget of `parent` by object name; the case fails when there is
// none.
template <typename T>
T* Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace journeys
