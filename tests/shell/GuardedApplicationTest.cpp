// The program's last resort: an exception that an event handler lets reach
// the event loop is reported and the event dropped, where Qt would end the
// program.
#include "shell/GuardedApplication.h"

#include "interfaces/MrvnError.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// An object whose event handler fails with the exception it is given.
class FailingObject : public QObject {
public:
    // Must be set before a User event is sent: calling an empty std::function throws
    // std::bad_function_call, which would pass for the failure under test.
    std::function<void()> Fail;

protected:
    bool event(QEvent* e) override
    {
        // Other events reach the base handler without calling Fail.
        if (e->type() == QEvent::User)
            Fail();
        return QObject::event(e);
    }
};

TEST(GuardedApplication, AFailingEventHandlerIsReportedAndTheEventDropped)
{
    const struct {
        const char* Name;
        std::function<void()> Fail;
        const char* Reported;
    } cases[] = {
        {"MrvnError", [] { throw MrvnError(6, "ChartTexts", "Overflow"); }, "Overflow"},
        {"StandardError", [] { throw std::length_error("too long"); }, "too long"},
        {"SomethingElse", [] { throw 7; }, "An unknown error occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FailingObject target;
        target.Fail = c.Fail;
        QStringList reported;
        QEvent event(QEvent::User);
        // sendEvent calls the handler directly on this thread, so the exception travels back
        // through it into DeliverGuarded.
        const bool handled = shell::DeliverGuarded([&] { return QCoreApplication::sendEvent(&target, &event); },
                                                   [&](const std::exception& e) { reported << e.what(); });
        EXPECT_FALSE(handled);
        // Exactly one report is expected for each event. A thrown int has no what(), so the
        // reporter gets an exception with a fixed text instead.
        EXPECT_EQ(reported, QStringList{QString::fromLatin1(c.Reported)});
    }
}

TEST(GuardedApplication, AnEventThatSucceedsIsAnsweredAsItsHandlerAnswers)
{
    FailingObject target;
    target.Fail = [] {};
    int reports = 0;
    QEvent event(QEvent::User);
    // The event is first sent unguarded, and that answer is the measure: the guard must return the
    // same, whichever it is.
    const bool handled = QCoreApplication::sendEvent(&target, &event);
    EXPECT_EQ(shell::DeliverGuarded([&] { return QCoreApplication::sendEvent(&target, &event); },
                                    [&](const std::exception&) { ++reports; }),
              handled);
    EXPECT_TRUE(shell::DeliverGuarded([] { return true; }, [&](const std::exception&) { ++reports; }));
    EXPECT_FALSE(shell::DeliverGuarded([] { return false; }, [&](const std::exception&) { ++reports; }));
    EXPECT_EQ(reports, 0);
}

TEST(GuardedApplication, AReporterThatFailsOrNoneLetsNothingThrough)
{
    // An exception from the reporter must not escape either, since there is nobody above to catch
    // it.
    EXPECT_FALSE(shell::DeliverGuarded([]() -> bool { throw MrvnError(1, "x", "first"); },
                                       [](const std::exception&) { throw std::runtime_error("second"); }));
    // With an empty reporter the failure is dropped without a report; calling it would throw
    // std::bad_function_call.
    EXPECT_FALSE(shell::DeliverGuarded([]() -> bool { throw MrvnError(1, "x", "first"); }, {}));
}

} // namespace
