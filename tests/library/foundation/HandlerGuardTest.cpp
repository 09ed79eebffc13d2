// A failure inside an event handler, a slot or a timer is told to the user
// through the library's error handler, under the handler's name, and goes
// no further: the event loop, and the program, go on.
#include "library/foundation/HandlerGuard.h"

#include "FakeServices.h"

#include "interfaces/IErrorHandler.h"
#include "interfaces/MrvnError.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using foundation::Guarded;

class ToldHandler : public IErrorHandler {
public:
    void HandleError(const std::exception& error, const QString& source, long flags, bool& keep) override
    {
        Told.push_back({source, QString::fromUtf8(error.what()), flags});
        keep = true;
        if (Fails)
            throw std::runtime_error("the handler failed too");
    }
    struct Report {
        QString Source, Message;
        long Flags;
    };
    std::vector<Report> Told;
    bool Fails = false;
};

TEST(HandlerGuard, TellsTheFailureUnderTheHandlersNameAndGoesOn)
{
    ScopedLibraryServices services;
    ToldHandler handler;
    foundation::LibraryServices::SetErrorHandler(&handler);
    const struct {
        const char* Name;
        void (*Body)();
        const char* Told;
    } cases[] = {
        {"MrvnError", [] { throw MrvnError(6, "ChartTexts", "Overflow"); }, "Overflow"},
        {"StandardError", [] { throw std::out_of_range("vector index"); }, "vector index"},
        {"SomethingElse", [] { throw 42; }, "An unknown error occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        handler.Told.clear();
        EXPECT_FALSE(Guarded(QStringLiteral("Varnholt_ctlRun_Init"), c.Body));
        ASSERT_EQ(handler.Told.size(), 1u);
        EXPECT_EQ(handler.Told[0].Source, QStringLiteral("Varnholt_ctlRun_Init"));
        EXPECT_EQ(handler.Told[0].Message, QLatin1String(c.Told));
        EXPECT_EQ(handler.Told[0].Flags, 0);
    }
    // A body that ends normally tells nothing.
    handler.Told.clear();
    int ran = 0;
    EXPECT_TRUE(Guarded(QStringLiteral("Varnholt_ctlRun_Init"), [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(handler.Told.empty());
}

TEST(HandlerGuard, NeitherAFailingErrorHandlerNorNoneLetsTheFailureThrough)
{
    ScopedLibraryServices services;
    ToldHandler handler;
    handler.Fails = true;
    foundation::LibraryServices::SetErrorHandler(&handler);
    EXPECT_FALSE(Guarded(QStringLiteral("Timer"), [] { throw MrvnError(5, "x", "first"); }));
    EXPECT_EQ(handler.Told.size(), 1u);
    foundation::LibraryServices::SetErrorHandler(nullptr);
    EXPECT_FALSE(Guarded(QStringLiteral("Timer"), [] { throw MrvnError(5, "x", "second"); }));
}

// The road of a timer: its slot fails in the event loop, which goes on to
// the next timer.
TEST(HandlerGuard, ATimerThatFailsLeavesTheEventLoopRunning)
{
    ScopedLibraryServices services;
    ToldHandler handler;
    foundation::LibraryServices::SetErrorHandler(&handler);
    bool after = false;
    QTimer::singleShot(
        0, [] { Guarded(QStringLiteral("Base_CompleteStep"), [] { throw MrvnError(6, "x", "Overflow"); }); });
    QTimer::singleShot(0, [&] { after = true; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(after);
    ASSERT_EQ(handler.Told.size(), 1u);
    EXPECT_EQ(handler.Told[0].Source, QStringLiteral("Base_CompleteStep"));
}

} // namespace
