#include "library/charts/ChartWrapper.h"
#include "platform/automation/ClassRegistry.h"

// The chart host the panels create by class name. Registered when the
// library is loaded.
namespace {

const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ChartWrapper"),
        [](QObject* parent) -> QObject* { return new chartsui::ChartWrapper(qobject_cast<QWidget*>(parent)); });
    return true;
}();

} // namespace
