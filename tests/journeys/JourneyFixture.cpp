/*
 * Drives the program's real main window for tests: opens run files, clicks and types, starts
 * evolutions and waits for what the widgets then show. One shell object serves a whole suite, so
 * SetUp empties its recorded prompts, scripted answers and dialog paths, and TearDown stops runs
 * and closes their windows before the next case. Control goes from a run window to its document,
 * then to the panel in front, and buttons are looked up there, so a view has to be shown before
 * its buttons can be clicked. Helpers report trouble as a null pointer, false or a recorded test
 * failure, and waits pump events up to a time limit.
 */
#include "JourneyFixture.h"
#include "support/FixedSeed.h"
#include "support/QuickClick.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IRun.h"
#include "interfaces/StopCondition.h"
#include "library/document/Base.h"
#include "library/document/pages/HomePage.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "interfaces/IEventArgs.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/FileDigest.h"
#include "support/GeneratedRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QWheelEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace journeys {

// Static, so it belongs to the suite and not to a case. The helpers dereference it directly and
// are usable only between SetUpTestSuite and TearDownTestSuite.
std::unique_ptr<shellharness::ShellHarness> JourneyFixture::s_shell;

void JourneyFixture::SetUpTestSuite()
{
    s_shell = std::make_unique<shellharness::ShellHarness>();
    s_shell->Prepare();
    s_shell->Start();
    // A window of a usual size, shown and active, so that keys reach its
    // shortcuts and the panels lay out as on a desktop.
    shell::MainForm* form = s_shell->Form();
    ASSERT_NE(form, nullptr);
    form->resize(1280, 860);
    form->show();
    form->activateWindow();
    // The result is not looked at: a window that is still inactive after two seconds does not fail
    // the suite.
    shellharness::ShellHarness::WaitFor([form] { return QApplication::activeWindow() == form; }, 2000);
}

void JourneyFixture::TearDownTestSuite()
{
    if (s_shell)
        s_shell->Finish();
    s_shell.reset();
}

shellharness::ShellHarness& JourneyFixture::Shell() { return *s_shell; }

QString JourneyFixture::Folder() { return s_shell->m_dir.path(); }

QByteArray JourneyFixture::Checksum(const QString& path)
{
    // A run file is read under a read transaction, as the program copies it:
    // a write or a rollback under way in another connection ends first.
    std::unique_ptr<runfile::SqliteDb> reading;
    // The connection is declared outside the try block so that it lives until the digest below has
    // been computed. Inside the block it would close, and end its read transaction, before the
    // bytes are read.
    try {
        reading = std::make_unique<runfile::SqliteDb>(QFile::encodeName(path).toStdString(),
                                                      runfile::SqliteDb::Mode::ReadOnly);
        reading->Begin();
        // A plain BEGIN in SQLite is deferred and takes no lock; it is the first read that does,
        // so this small query matters although its result is not used.
        reading->Exec("SELECT count(*) FROM sqlite_master");
    } catch (const MrvnError&) {
        reading.reset(); // no run file: its bytes alone
    }
    return testsupport::FileDigest(path);
}

// Feeds one hash with each table's name followed by its cells, so the order of the tables counts,
// and the same rows under another table name give another digest. A table "T" with 3 rows of 2
// columns adds 1 byte for the name and 6 times 8 bytes for the values, 49 in all.
QByteArray RecordsDigest(const QString& workingFile, std::initializer_list<const char*> tables)
{
    runfile::SqliteDb db(workingFile.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : tables) {
        if (!db.TableExists(table))
            continue;
        hash.addData(QByteArray(table));
        // SQLite promises no row order without ORDER BY, and the digest depends on the order. Each
        // table named must therefore have a column called row, and its name must hold no double
        // quote, since it is pasted between quotes.
        runfile::SqliteStatement rows(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY row");
        while (rows.Step())
            for (int c = 0; c < rows.ColumnCount(); ++c) {
                const double value = rows.GetDouble(c);
                // Hashes the double's bytes in memory, not a printed form, so no digits are lost
                // to rounding.
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
            }
    }
    return hash.result().toHex();
}

QString JourneyFixture::WriteGeneratedRun(const QString& name, const testsupport::GeneratedRun& records,
                                          const char* templateFile)
{
    const QString path = Folder() + QLatin1Char('/') + name;
    // The namespace is needed: inside this method the bare name would find the member function of
    // the same name.
    testsupport::WriteGeneratedRun(records, QStringLiteral(MRVN_BIN_DIR "/templates/") + QLatin1String(templateFile),
                                   path);
    // Works on the finished file, so it has to follow the write and come before anyone opens the
    // run.
    testsupport::FixSeed(path.toStdString());
    return path;
}

QString JourneyFixture::WriteGeneratedSeries(const QString& name, int values, int embedding, unsigned seed)
{
    const QString path = Folder() + QLatin1Char('/') + name;
    testsupport::WriteGeneratedSeries(values, embedding, seed, QStringLiteral(MRVN_BIN_DIR "/templates/TS_1_5.db"),
                                      path);
    // The `seed` argument goes to the writer of the series only; this call takes just the path and
    // is made whatever that seed was.
    testsupport::FixSeed(path.toStdString());
    return path;
}

void JourneyFixture::ExpectNothingSaid(const char* what)
{
    // ADD_FAILURE does not end the case, so three prompts give three failures. The list is left as
    // it is.
    for (const shellharness::Prompt& prompt : s_shell->m_prompts)
        ADD_FAILURE() << what << " said: " << prompt.Text.toStdString();
}

void JourneyFixture::SetUp()
{
    ASSERT_TRUE(s_shell && s_shell->Form()) << "the shell did not start";
    // The shell outlives the case: an answer or a file path left over from the previous one would
    // be taken by the wrong dialog here.
    s_shell->m_prompts.clear();
    s_shell->m_answers.clear();
    s_shell->m_dialogs->Opens.clear();
    s_shell->m_dialogs->Saves.clear();
    s_shell->m_dialogs->SaveStarts.clear();
}

void JourneyFixture::TearDown()
{
    // Set only if the case called Answer. The handler is put back before any window closes,
    // because the case's own function may refer to locals of a test body that has already
    // returned. The exchange also empties the optional.
    if (m_showDialog)
        document::Base::ShowDialog() = *std::exchange(m_showDialog, std::nullopt);
    if (!s_shell || !s_shell->Form())
        return;
    // Stop what still runs, then close every run window without a question.
    for (shell::BaseChild* window : s_shell->RunWindows())
        if (auto run = RunOf(window); run && run->IsBusy()) {
            if (auto* panel = qobject_cast<runner::ctlRun*>(
                    s_shell->BaseOf(window)->PanelWidget(document::Base::RunPanel))) {
                // Stop comes first, then the wait, so that the windows are closed below only after
                // their runs have been told to end.
                panel->Presenter().Stop();
                panel->Presenter().WaitForSeries();
            }
        }
    QApplication::processEvents();
    // A QPointer turns null when its object is destroyed, which lets the wait below see the
    // documents go without keeping them alive.
    std::vector<QPointer<QObject>> documents;
    for (shell::BaseChild* window : s_shell->RunWindows()) {
        // Taken before CloseChild, while the window can still be asked for its document.
        documents.emplace_back(window->DataSource());
        // "No" to saving the changes.
        s_shell->m_answers = {7};
        // EXPECT rather than ASSERT, so that one window that stays open does not keep the others
        // from being closed.
        EXPECT_TRUE(s_shell->Form()->CloseChild(QString::number(window->hWnd()), false, 1))
            << "a run window stayed open";
    }
    QApplication::processEvents();
    // The closed windows' panels go over a few turns; the next case starts
    // without them.
    EXPECT_TRUE(s_shell->WaitFor([&] {
        // True at once when no run window was open, since the list is then empty.
        return std::all_of(documents.begin(), documents.end(), [](const QPointer<QObject>& d) { return !d; });
    })) << "a closed run window's document stayed";
    s_shell->m_answers.clear();
}

// Tells the new window by counting: with one run open before and two after, the last in the list
// is the answer. There is no wait here, so the window must be listed by the time the command
// returns; OpenFile is the one that waits.
shell::BaseChild* JourneyFixture::OpenSample(const QString& file, const QString& copyName)
{
    const QString copy = s_shell->Sample(file, copyName);
    const size_t before = s_shell->RunWindows().size();
    s_shell->OpenWithCommand(copy);
    const auto windows = s_shell->RunWindows();
    if (windows.size() <= before)
        NotOpened(file);
    return windows.size() > before ? windows.back() : nullptr;
}

shell::BaseChild* JourneyFixture::OpenFile(const QString& path)
{
    const size_t before = s_shell->RunWindows().size();
    s_shell->OpenWithCommand(path);
    // Allows up to 60 seconds. The result is not used, because the list is read again below and
    // its size decides.
    s_shell->WaitFor([&] { return s_shell->RunWindows().size() > before; }, 60000);
    const auto windows = s_shell->RunWindows();
    if (windows.size() <= before)
        NotOpened(path);
    return windows.size() > before ? windows.back() : nullptr;
}

shell::BaseChild* JourneyFixture::OpenCopy(const QString& source, const QString& copyName)
{
    const QString path = Folder() + QLatin1Char('/') + copyName;
    // QFile::copy does not overwrite: with an earlier copy still there it would fail.
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
        ADD_FAILURE() << "no copy of " << source.toStdString() << " as " << path.toStdString();
        return nullptr;
    }
    // What the copy evolves is the same at every run (a copy the case keeps
    // read-only is left as it is).
    if (QFileInfo(path).isWritable())
        testsupport::FixSeed(path.toStdString());
    return OpenFile(path);
}

// Lists the prompts gathered since they were last cleared, which may include some from before this
// opening.
void JourneyFixture::NotOpened(const QString& file)
{
    QString said;
    for (const shellharness::Prompt& prompt : s_shell->m_prompts)
        said += QStringLiteral("\n  ") + prompt.Text;
    ADD_FAILURE() << "the run window of " << file.toStdString()
                  << " did not open; the program said:" << said.toStdString();
}

bool JourneyFixture::WaitForComplete(shell::BaseChild* window) const
{
    document::Base* base = s_shell->BaseOf(window);
    return base && s_shell->WaitFor([&] { return base->IsComplete(); });
}

shell::BaseChild* JourneyFixture::Active() const { return s_shell->Form()->ActiveChild(); }

// Null both when the window has no document and when the active panel is no widget; callers such
// as Button take either as nothing to act on.
QWidget* JourneyFixture::VisiblePanel(shell::BaseChild* window) const
{
    document::Base* base = s_shell->BaseOf(window);
    return base ? qobject_cast<QWidget*>(base->GetActivePanel()) : nullptr;
}

document::HomePage* JourneyFixture::Home()
{
    // The home page is found by its window's caption, compared exactly. The search ends at the
    // first such window, even if it holds no HomePage.
    for (QWidget* form : s_shell->Form()->ChildForms())
        if (auto* child = qobject_cast<shell::BaseChild*>(form); child && child->Caption() == QLatin1String("Home"))
            return child->findChild<document::HomePage*>();
    return nullptr;
}

bool JourneyFixture::ClickSampleLink(const QString& file)
{
    document::HomePage* home = Home();
    if (!home || !home->Screen())
        return false;
    s_shell->Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                  QStringLiteral("Home"));
    QApplication::processEvents();
    // The link's tag is a path of which only the file name is compared, case included: a tag
    // ending in "/Iris.gep" matches "Iris.gep".
    for (QQuickItem* item : home->Screen()->findChildren<QQuickItem*>(QStringLiteral("SampleRun")))
        if (item->isVisible() && QFileInfo(item->property("tag").toString()).fileName() == file) {
            // A link below the fold is scrolled into view with the wheel first.
            QQuickWidget* view = home->View();
            // The whole link must lie inside the view. With a view 600 high, a link at 580 that is
            // 30 high ends at 610 and is still out.
            const auto inView = [&] {
                const qreal top = item->mapToScene({0, 0}).y();
                return top >= 0 && top + item->height() <= view->height();
            };
            // Bounded: at most 60 turns of about 80 ms, near five seconds, for a link that never
            // comes into view.
            for (int turn = 0; turn < 60 && !inView(); ++turn) {
                const QPointF at(view->width() / 2.0, view->height() / 2.0);
                // A link above the top edge needs a positive delta, which scrolls up; one below
                // needs a negative delta. 120 is one notch of a common wheel in Qt's units.
                const int delta = item->mapToScene({0, 0}).y() < 0 ? 120 : -120;
                QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                // A wheel's turns carry the time they were made at, as the
                // desktop's do: the page measures the time since the last
                // turn, and takes a turn without a time for one made at the
                // same moment, which it passes over.
                wheel.setTimestamp(static_cast<quint64>(QDeadlineTimer::current().deadline()));
                // sendEvent delivers before it returns, so the event can live on the stack.
                QApplication::sendEvent(view, &wheel);
                // The page glides to its place after each turn of the wheel.
                QElapsedTimer glide;
                glide.start();
                // Runs the event loop for the whole time instead of sleeping, as the glide moves
                // only while events are handled.
                while (glide.elapsed() < 80)
                    QApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            if (!inView())
                return false;
            testsupport::ClickQuickItem(view, item);
            return true;
        }
    return false;
}

void UserSamplesJourney::SetUp()
{
    JourneyFixture::SetUp();
    m_userFolder = QDir(Folder()).filePath(QStringLiteral("my-samples"));
    // Clears what an earlier test may have left. The folder is not made again here, so a test that
    // needs it on disk has to create it.
    QDir(m_userFolder).removeRecursively();
    qputenv("MRVN_SAMPLES_DIR", m_userFolder.toUtf8());
}

void UserSamplesJourney::TearDown()
{
    // The base goes first, so that the run windows close while the variable and the folder are
    // still in place.
    JourneyFixture::TearDown();
    qunsetenv("MRVN_SAMPLES_DIR");
    QDir(m_userFolder).removeRecursively();
}

bool JourneyFixture::ShowView(shell::BaseChild* window, const QString& view)
{
    document::Base* base = s_shell->BaseOf(window);
    if (!base)
        return false;
    // The event's argument object carries the document's answer back in its return value; anything
    // but the exact text "SUCCESS" counts as refused.
    auto args = s_shell->Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
                              view, ObjectToVariant<IRun>(base->Run()));
    QApplication::processEvents();
    return args->RetValue().toString() == QLatin1String("SUCCESS");
}

runner::ctlRun* JourneyFixture::RunPanel(shell::BaseChild* window)
{
    document::Base* base = s_shell->BaseOf(window);
    if (!base)
        return nullptr;
    auto* panel = qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel));
    // The result of ShowView is not checked: the panel is returned even when it could not be
    // brought to the front, and ClickButton then searches whatever view is shown.
    if (panel && VisiblePanel(window) != panel)
        ShowView(window, QStringLiteral("Run"));
    return panel;
}

QAbstractButton* JourneyFixture::Button(shell::BaseChild* window, const QString& nameOrText) const
{
    QWidget* panel = VisiblePanel(window);
    if (!panel)
        return nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (button->objectName() == nameOrText)
            return button;
        // Works on a copy, since remove changes the string in place. "&Start" is found as "start",
        // while an object name has to match exactly. Hidden and disabled buttons are found too;
        // ClickButton turns them down.
        if (QString(button->text()).remove(QLatin1Char('&')).compare(nameOrText, Qt::CaseInsensitive) == 0)
            return button;
    }
    return nullptr;
}

bool JourneyFixture::ClickButton(shell::BaseChild* window, const QString& nameOrText)
{
    QAbstractButton* button = Button(window, nameOrText);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    return true;
}

void JourneyFixture::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    shell::MainForm* form = s_shell->Form();
    form->activateWindow();
    QWidget* target = QApplication::focusWidget();
    // With no focus, or with the focus in another top-level window, the key goes to the main
    // window itself.
    if (!target || target->window() != form)
        target = form;
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

QString JourneyFixture::Label(QWidget* panel, const QString& name)
{
    // A missing panel or label gives an empty string, the same as a label without text.
    auto* label = panel ? panel->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

void JourneyFixture::Answer(std::function<void(QDialog&)> answer)
{
    // Saved on the first call only. A second call would otherwise store the case's earlier handler
    // as the original, and TearDown would put that one back.
    if (!m_showDialog)
        m_showDialog = document::Base::ShowDialog();
    document::Base::ShowDialog() = [answer = std::move(answer)](QDialog& dialog) {
        // show returns at once, whereas exec would block until the dialog closed and leave no turn
        // for the answer.
        dialog.show();
        answer(dialog);
    };
}

void JourneyFixture::SetGenerations(runner::ctlRun& panel, const QString& generations)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
    ASSERT_NE(list, nullptr);
    // findData gives -1 when the list has no such condition, which the check below turns into a
    // failure.
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand; editingFinished after setText below is the same case.
    emit list->activated(index);
    auto* box = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
    ASSERT_NE(box, nullptr);
    box->setText(generations);
    emit box->editingFinished();
}

bool JourneyFixture::StartAndWaitForModel(shell::BaseChild* window, const QString& button)
{
    runner::ctlRun* panel = RunPanel(window);
    if (!panel || !ClickButton(window, button))
        return false;
    // The first model: the best fitness label shows a figure.
    return s_shell->WaitFor([&] {
        // A figure alone is not enough, as it may stem from an earlier run; the run must also be
        // going at that moment. Give the run enough generations to be seen running, or the wait
        // ends with false.
        const QString best = Label(panel, QStringLiteral("lblVal(1)")).trimmed();
        return panel->Presenter().IsRunning() && !best.isEmpty() && best != QLatin1String("--");
    });
}

bool JourneyFixture::Evolve(shell::BaseChild* window, const QString& generations)
{
    runner::ctlRun* panel = RunPanel(window);
    if (!panel)
        return false;
    // The stop condition has to be in place before the click that starts the run.
    SetGenerations(*panel, generations);
    return ClickButton(window, QStringLiteral("cmdStart")) && WaitForRunEnd(window);
}

bool JourneyFixture::WaitForRunEnd(shell::BaseChild* window, int timeoutMs)
{
    document::Base* base = s_shell->BaseOf(window);
    // Looks the panel up directly and not through RunPanel, so that waiting does not change the
    // view shown.
    auto* panel = base ? qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel)) : nullptr;
    if (!panel)
        return false;
    auto run = base->Run();
    // Only watches, and stops nothing. Both conditions must hold together, and with nothing
    // running the answer is true at once.
    return s_shell->WaitFor([&] { return !panel->Presenter().SeriesActive() && !run->IsBusy(); }, timeoutMs);
}

} // namespace journeys
