/*
 * Holds two rules that charts share: the row limit of a problem category, read from the settings,
 * and the translation of a command name into a call on a chart. The short form of GetMaxChartRows
 * finds the library's configuration and passes it to the long one, while ApplyChartCommand keeps
 * no state.
 */
#include "library/charts/SharedChartFunctions.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/LibraryServices.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/IChartCommands.h"

namespace chartsui::SharedChartFunctions {

namespace {
constexpr long kNoCategory = 10000;
constexpr int kRowsWithoutCategory = 249;
} // namespace

QVariant GetMaxChartRows(long problemCategory, const IConfiguration& configuration)
{
    static const char* const keys[] = {"Results.Charts.MaxRows.FF", "Results.Charts.MaxRows.CL",
                                       "Results.Charts.MaxRows.TS", "Results.Charts.MaxRows.LS",
                                       "Results.Charts.MaxRows.LR"};
    // Tested ahead of the range check, which would turn this value into an empty variant.
    if (problemCategory == kNoCategory)
        return kRowsWithoutCategory;
    // Also guards the index into the five keys.
    if (problemCategory < 0 || problemCategory > 4)
        return {};
    const QString text = configuration.AppSettings().Item(QString::fromLatin1(keys[problemCategory]));
    double value = 0;
    // "250" passes; "2.5" parses but differs from its whole part 2, and so raises the same error
    // as a text that is no number.
    if (!automation::NumberText::ParseFixed(text, value) || value != static_cast<long long>(value))
        throw MrvnError(13, "SharedChartFunctions", "Type mismatch: " + text.toStdString());
    return static_cast<int>(value);
}

QVariant GetMaxChartRows(long problemCategory)
{
    // Looked up at each call, so a configuration set later is picked up.
    const IConfiguration* configuration = foundation::LibraryServices::Configuration();
    if (!configuration)
        throw MrvnError(91, "SharedChartFunctions", "Object variable not set: no configuration");
    return GetMaxChartRows(problemCategory, *configuration);
}

void ApplyChartCommand(charts::IChartCommands& chart, const QString& name, const QVariant& value)
{
    // The names are compared exactly, upper and lower case included. The commands for gridlines,
    // legend and axis titles show or hide by the value, so one name serves both; a name that
    // matches none falls through without effect.
    if (name == QLatin1String("ShowThreshold"))
        chart.ShowThreshold(0);
    else if (name == QLatin1String("SetThreshold"))
        chart.SetThreshold(value);
    else if (name == QLatin1String("HideThreshold"))
        chart.HideThreshold();
    else if (name == QLatin1String("UseBinomialFixedYAxis"))
        chart.SetUseBinomialFixedYAxis(value);
    else if (name == QLatin1String("ShowGridlines"))
        value.toBool() ? chart.ShowGridlines() : chart.HideGridlines();
    else if (name == QLatin1String("ShowLegend"))
        value.toBool() ? chart.ShowLegend() : chart.HideLegend();
    else if (name == QLatin1String("ShowAxisTitles"))
        value.toBool() ? chart.ShowAxisTitles() : chart.HideAxisTitles();
    else if (name == QLatin1String("ShowMisclassifications"))
        chart.ShowMisclassifications(true, value);
    else if (name == QLatin1String("ShowBothMisclassifications"))
        chart.DrawMisclassifications(value, 0);
    else if (name == QLatin1String("ShowModelMisclassifications"))
        chart.DrawMisclassifications(value, 1);
    else if (name == QLatin1String("ShowTargetMisclassifications"))
        chart.DrawMisclassifications(value, 2);
    else if (name == QLatin1String("HideMisclassifications"))
        chart.ClearMisclassifications();
}

} // namespace chartsui::SharedChartFunctions
