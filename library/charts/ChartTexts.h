#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

namespace chartsui {

// The two chart texts stored in run parameters. Both are read without any
// document type declaration or external entity (a text holding one is not
// read) and only up to MaxTextLength characters, since run files may come
// from anywhere.
namespace ChartTexts {

constexpr qsizetype MaxTextLength = 32 * 1024 * 1024;

// "<rtchart seriescount='2' lastgeneration='G' linevalue=''><dataseries>
// <series>v|v|...</series>...</dataseries></rtchart>" on one line.
QString RtChartHead();
QString WriteRtChart(std::int64_t lastGeneration, const std::vector<std::vector<double>>& series);
// The texts of the elements matched by //rtchart/dataseries/series, in
// document order; nothing when the text is not well-formed or not allowed.
std::optional<std::vector<QString>> ReadRtChart(const QString& text);
// The "lastgeneration" of an "rtchart" text's head, or -1 when it has none
// (or not a whole number).
std::int64_t ReadRtChartLastGeneration(const QString& text);

// "<SimpleBarChart name='' type='' valuestype='' hmargins='' corner=''>
// <datapoints Columns='N' MaxValue='M'><datapoint value='V'/>...
// </datapoints></SimpleBarChart>" on one line.
QString SimpleBarChartHead();
QString WriteSimpleBarChart(double maxValue, const std::vector<double>& values);
struct StoredBars {
    bool HasChart = false;           // an element matched //SimpleBarChart
    std::vector<QString> Values;     // the first attribute of each datapoint
    std::optional<QString> MaxValue; // of the first //SimpleBarChart/datapoints
};
std::optional<StoredBars> ReadSimpleBarChart(const QString& text);

// Conversions of adapter setting values; MrvnError 13 when the value is no
// such thing.
bool ToBoolean(const QVariant& value);
std::int32_t ToLong(const QVariant& value);
double ToDouble(const QVariant& value);
// A stored number read in the fixed locale; MrvnError 13 when unreadable.
double ParseStored(const QString& text);
// The nearest 32-bit integer, halves to even; MrvnError 6 when out of range.
std::int32_t ToStoredLong(double value);

} // namespace ChartTexts
} // namespace chartsui
