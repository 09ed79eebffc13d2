#pragma once
#include <QString>
#include <QVariant>

class IConfiguration;
namespace charts {
class IChartCommands;
} // namespace charts

namespace chartsui {

// Shared rules of the run and results charts.
namespace SharedChartFunctions {

// The most rows a results chart shows for a problem category, from the
// settings "Results.Charts.MaxRows.FF", ".CL", ".TS", ".LS", ".LR"
// (categories 0 to 4); 249 for category 10000; an empty variant for any other
// category. A missing setting raises MrvnError 5; a setting that is not a
// whole number raises 13.
QVariant GetMaxChartRows(long problemCategory, const IConfiguration& configuration);
// The same with the library's configuration.
QVariant GetMaxChartRows(long problemCategory);

// Carries out one common display command ("ShowGridlines", "ShowLegend",
// "ShowThreshold", ...) on the chart; other names do nothing. A chart without
// the command raises MrvnError 438.
void ApplyChartCommand(charts::IChartCommands& chart, const QString& name, const QVariant& value);

} // namespace SharedChartFunctions
} // namespace chartsui
