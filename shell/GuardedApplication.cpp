/*
 * Wraps Qt's event delivery so that an exception does not leave it. The notify override hands the
 * base class's delivery to DeliverGuarded, which catches what is thrown and passes it to Report.
 */
#include "shell/GuardedApplication.h"

#include "interfaces/MrvnError.h"

#include <cstdio>

namespace shell {
namespace {

constexpr const char* kSource = "Application_Notify";

void Report(const GuardedApplication::Reporter& report, const std::exception& error) noexcept
{
    // Written before the reporter runs, so a trace remains even when no reporter is set or it
    // fails itself.
    std::fprintf(stderr, "Morvane5: an event handler failed: %s\n", error.what());
    if (!report)
        return;
    // This function is noexcept: an exception escaping from the reporter would end the program.
    try {
        report(error);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Morvane5: the failure could not be reported: %s\n", failure.what());
    } catch (...) {
        std::fputs("Morvane5: the failure could not be reported\n", stderr);
    }
}

} // namespace

bool DeliverGuarded(const std::function<bool()>& deliver, const GuardedApplication::Reporter& report) noexcept
{
    try {
        return deliver();
    } catch (const std::exception& error) {
        Report(report, error);
    } catch (...) {
        Report(report, MrvnError(-1, kSource, "An unknown error occurred."));
    }
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, m_reporter);
}

} // namespace shell
