#include "library/charts/ChartTexts.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/LocalizationLib.h"
#include "platform/automation/NumberText.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace chartsui::ChartTexts {

namespace {

using foundation::LocalizationLib;

// Declared noreturn so that the conversions can end in this call without a return value.
[[noreturn]] void TypeMismatch(const QVariant& value)
{
    throw MrvnError(13, "ChartTexts", "Type mismatch: " + value.toString().toStdString());
}

// Walks a whole document, refusing declarations of document types and
// entities; calls onElement for each start element with the names of its
// ancestors, and onText with the text directly inside the element.
template <typename Start, typename End>
bool Walk(const QString& text, Start&& onStart, End& onEnd)
{
    // The size is checked before parsing starts, so an oversized text costs no parsing work.
    if (text.isEmpty() || text.size() > MaxTextLength)
        return false;
    QXmlStreamReader reader(text);
    QStringList path;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference: return false;
        case QXmlStreamReader::StartElement:
            sawRoot = true;
            // The name is pushed before onStart and popped after onEnd, so both callbacks see the
            // element itself as the last entry of the path.
            path << reader.name().toString();
            onStart(path, reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            onEnd(path);
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!path.isEmpty())
                onEnd.Text(path, reader.text());
            break;
        default: break;
        }
    }
    // A parse error can turn up after callbacks have already run, so what they collected counts
    // only when this answers true.
    return !reader.hasError() && sawRoot;
}

// Matches an element path against "//a/b/c": the last names equal the steps.
bool EndsWith(const QStringList& path, std::initializer_list<const char*> steps)
{
    // Without this check a path shorter than the steps would give a negative start index. With
    // five names and three steps, the comparison starts at index 2.
    if (path.size() < static_cast<qsizetype>(steps.size()))
        return false;
    qsizetype i = path.size() - static_cast<qsizetype>(steps.size());
    for (const char* step : steps) {
        if (path.at(i++) != QLatin1String(step))
            return false;
    }
    return true;
}

} // namespace

QString RtChartHead() { return QStringLiteral("<rtchart seriescount='"); }

QString WriteRtChart(std::int64_t lastGeneration, const std::vector<std::vector<double>>& series)
{
    QString text = RtChartHead() + QStringLiteral("2' lastgeneration='") + QString::number(lastGeneration)
                   + QStringLiteral("' linevalue=''><dataseries>");
    for (const std::vector<double>& values : series) {
        text += QStringLiteral("<series>");
        // The separator goes between values, not after the last: three values give two bars, and
        // an empty series gives an empty element.
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('|');
            text += LocalizationLib::FormatDouble(values[i]);
        }
        text += QStringLiteral("</series>");
    }
    return text + QStringLiteral("</dataseries></rtchart>");
}

std::optional<std::vector<QString>> ReadRtChart(const QString& text)
{
    std::vector<QString> series;
    // Passed to Walk by reference, so the flag that onStart sets is the one Text reads. It holds a
    // pointer to the vector rather than to an element, because emplace_back may move the elements.
    struct {
        std::vector<QString>* out;
        bool inside = false;
        void operator()(const QStringList& path)
        {
            if (EndsWith(path, {"rtchart", "dataseries", "series"}))
                inside = false;
        }
        void Text(const QStringList& path, QStringView chars)
        {
            // The parser may deliver one element's text in several pieces, so they are appended to
            // the newest entry.
            if (inside && EndsWith(path, {"rtchart", "dataseries", "series"}))
                out->back() += chars;
        }
    } onEnd{&series};
    auto onStart = [&](const QStringList& path, const QXmlStreamAttributes&) {
        if (EndsWith(path, {"rtchart", "dataseries", "series"})) {
            // The entry is made at the start tag, so a series without text still keeps its place
            // as an empty string.
            series.emplace_back();
            onEnd.inside = true;
        } else {
            onEnd.inside = false;
        }
    };
    if (!Walk(text, onStart, onEnd))
        return std::nullopt;
    return series;
}

std::int64_t ReadRtChartLastGeneration(const QString& text)
{
    // Matches the start of the text without parsing the XML; [^>]* keeps the search inside the
    // first tag. At most 15 digits are accepted, which fits 64 bits; a sixteenth digit or a minus
    // sign makes the match fail and gives -1.
    static const QRegularExpression head(QStringLiteral("^<rtchart [^>]*lastgeneration='([0-9]{1,15})'"));
    const QRegularExpressionMatch match = head.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString SimpleBarChartHead() { return QStringLiteral("<SimpleBarChart "); }

QString WriteSimpleBarChart(double maxValue, const std::vector<double>& values)
{
    QString text = SimpleBarChartHead()
                   + QStringLiteral("name='' type='' valuestype='' hmargins='' corner=''><datapoints Columns='")
                   + QString::number(values.size()) + QStringLiteral("' MaxValue='")
                   + LocalizationLib::FormatDouble(maxValue) + QStringLiteral("'>");
    for (double v : values)
        text += QStringLiteral("<datapoint value='") + LocalizationLib::FormatDouble(v) + QStringLiteral("'/>");
    return text + QStringLiteral("</datapoints></SimpleBarChart>");
}

std::optional<StoredBars> ReadSimpleBarChart(const QString& text)
{
    StoredBars bars;
    bool datapointsSeen = false;
    auto onStart = [&](const QStringList& path, const QXmlStreamAttributes& attributes) {
        if (path.last() == QLatin1String("SimpleBarChart"))
            bars.HasChart = true;
        // Only the first datapoints element is asked for MaxValue; if it has none, the value stays
        // unset even when a later one carries it. Bars are collected from every matching
        // datapoints element.
        if (EndsWith(path, {"SimpleBarChart", "datapoints"}) && !datapointsSeen) {
            datapointsSeen = true;
            if (attributes.hasAttribute(QStringLiteral("MaxValue")))
                bars.MaxValue = attributes.value(QStringLiteral("MaxValue")).toString();
        }
        // A datapoint without attributes adds an empty string, so the later bars keep their
        // positions.
        if (EndsWith(path, {"SimpleBarChart", "datapoints", "datapoint"}))
            bars.Values.push_back(attributes.isEmpty() ? QString() : attributes.first().value().toString());
    };
    struct {
        void operator()(const QStringList&) {}
        void Text(const QStringList&, QStringView) {}
    } onEnd;
    if (!Walk(text, onStart, onEnd))
        return std::nullopt;
    return bars;
}

bool ToBoolean(const QVariant& value)
{
    // Real booleans and numbers are settled by kind; everything else is judged by its text, first
    // as true or false in any letter case, then as a number where nonzero means true.
    switch (automation::NumberText::KindOf(value)) {
    case automation::NumberText::Kind::Boolean: return value.toBool();
    case automation::NumberText::Kind::Integer:
    case automation::NumberText::Kind::Floating: return value.toDouble() != 0;
    default: break;
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    if (automation::NumberText::ParseFixed(text, number))
        return number != 0;
    TypeMismatch(value);
}

std::int32_t ToLong(const QVariant& value)
{
    const double number = ToDouble(value);
    // The bounds are those of the rounded result: -2147483648.5 rounds to the even -2147483648 and
    // is let in, while 2147483647.5 would round up to 2147483648 and is refused. Written as a
    // negated range test so that NaN, which fails every comparison, also raises the overflow.
    if (!(number >= std::numeric_limits<std::int32_t>::min() - 0.5
          && number < std::numeric_limits<std::int32_t>::max() + 0.5))
        throw MrvnError(6, "ChartTexts", "Overflow");
    return static_cast<std::int32_t>(automation::NumberText::RoundHalfEvenToInteger(number));
}

double ToDouble(const QVariant& value)
{
    if (automation::NumberText::IsNumberOrBoolean(value)) {
        if (automation::NumberText::KindOf(value) == automation::NumberText::Kind::Boolean)
            return value.toBool() ? -1 : 0;
        return value.toDouble();
    }
    double number = 0;
    if (automation::NumberText::ParseFixed(value.toString(), number))
        return number;
    TypeMismatch(value);
}

double ParseStored(const QString& text)
{
    double number = 0;
    if (!automation::NumberText::ParseFixed(text, number))
        throw MrvnError(13, "ChartTexts", "Type mismatch: " + text.toStdString());
    return number;
}

// Shares ToLong's rounding and range check: 2.5 gives 2 and 3.5 gives 4.
std::int32_t ToStoredLong(double value) { return ToLong(QVariant(value)); }

} // namespace chartsui::ChartTexts
