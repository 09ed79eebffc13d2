#pragma once
#include <QApplication>

#include <exception>
#include <functional>

namespace shell {

// The program's application object. Qt ends the program when an exception
// leaves an event handler, a slot or a timer, and the unsaved work of every
// open run goes with it; here the exception is reported and the event
// dropped instead. The last resort only: handlers catch their own failures
// where they can tell the user what failed.
class GuardedApplication final : public QApplication {
public:
    // Tells the user of a failure that reached the event loop.
    using Reporter = std::function<void(const std::exception& error)>;

    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void SetReporter(Reporter reporter) { m_reporter = std::move(reporter); }

private:
    Reporter m_reporter;
};

// Runs `deliver`; an exception it lets through goes to `report` (something
// that is no std::exception as an error of its own) and the answer is false,
// the event not handled. Nothing `report` raises leaves either.
bool DeliverGuarded(const std::function<bool()>& deliver, const GuardedApplication::Reporter& report) noexcept;

} // namespace shell
