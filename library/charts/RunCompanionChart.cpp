/*
 * Draws the bars of the small companion charts and turns them back into text, pictures and
 * clipboard tables. Init must come first: it binds the wrapper, and Content, through which the
 * bars are reached, throws until then. Per-item charts read their values back from the bars, so
 * copying and saving follow what is drawn; histograms instead build their copy table while
 * drawing. Standard exceptions during drawing are caught and leave an empty chart, while drawing
 * on an unbound chart throws to the caller.
 */
#include "library/charts/RunCompanionChart.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ChartWrapper.h"
#include "library/datacharts/DataHistogramCommon.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/LocalizationLib.h"
#include "library/foundation/Logger.h"
#include "library/foundation/MathHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>

namespace chartsui {

namespace {
using automation::NumberText;
constexpr int kBars = 0;
constexpr std::int32_t kBarsInView = 1000;
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

RunCompanionChart::RunCompanionChart(const char* source, const char* templateFile, const char* paletteFile)
    : m_source(source)
    , m_template(templateFile)
    , m_palette(paletteFile)
{}

void RunCompanionChart::Init(QObject* chart)
{
    // The cast gives null for a null pointer as well as for another type, so both end in error 13
    // before m_host changes.
    auto* host = qobject_cast<ChartWrapper*>(chart);
    if (!host)
        throw MrvnError(13, m_source, "Type mismatch: the chart is not a ChartWrapper");
    m_host = host;
    host->Init();
    const QString folder = foundation::FileHelpers::GetAppPaths().AppPath();
    // File names are appended as they are, so the application path has to bring its own trailing
    // separator. Colours and outline are set after loading, so that they replace whatever the
    // template may have set.
    foundation::DataControlHelpers::LoadChartContent(host->content(), folder + m_template);
    foundation::GenericUIHelpers::LoadChartPalette(host->content(), folder + m_palette);
    host->EnableToolTips(true);
    host->SetMargin(3);
    host->SetBackgroundColor(ChartWrapper::ButtonFaceColor());
    host->SetBorderColor(ChartWrapper::GreyTextColor());
    host->content().Diagram().PlotAreaColor = ChartWrapper::ButtonFaceColor();
    if (NoOutline())
        host->content().Series(kBars).BarOutline = false;
}

charts::ChartModel& RunCompanionChart::Content() const
{
    // The QPointer turns null when the wrapper is deleted, so this catches a chart that has gone
    // as well as one never bound.
    if (!m_host)
        throw MrvnError(91, m_source, "Object variable or With block variable not set");
    return m_host->content();
}

void RunCompanionChart::Reset() { Content().Series(kBars).RemoveAllPoints(); }

QColor RunCompanionChart::BackColor() const
{
    Content();
    return m_host->BackgroundColor();
}

void RunCompanionChart::SetBackColor(const QColor& colour)
{
    Content();
    m_host->SetBackgroundColor(colour);
}

std::vector<double> RunCompanionChart::BarValues() const
{
    const charts::ChartSeries& bars = std::as_const(Content()).Series(kBars);
    std::vector<double> values;
    values.reserve(static_cast<size_t>(bars.PointCount()));
    for (const charts::ChartPoint& p : bars.Points())
        values.push_back(p.Value);
    return values;
}

void RunCompanionChart::Copy()
{
    Content();
    m_host->Chart().Synchronise();
    const QPixmap picture = m_host->grab();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw MrvnError(521, m_source, "Can't open Clipboard");
    clipboard->clear();
    clipboard->setPixmap(picture);
}

void RunCompanionChart::PrintChart(QPrinter* pHdc)
{
    Content();
    m_host->PrintChart(pHdc);
}

// Keys not handled here are ignored without an error. MaxValue is only stored; the axis changes
// with the next drawing.
void RunCompanionChart::SetProperty(const QString& pName, const QVariant& pValue)
{
    if (pName == QLatin1String("ShowLabels"))
        foundation::GenericUIHelpers::SetSeriesStyleOption(Content(), kBars, ChartTexts::ToBoolean(pValue));
    else if (pName == QLatin1String("MaxValue") && TakesMaxValueKey())
        m_maximum = ChartTexts::ToDouble(pValue);
}

void RunCompanionChart::FromString(const QString& text)
{
    // Outside the try, so an unbound chart throws to the caller; from here on, a malformed text
    // only leaves the chart empty.
    Reset();
    try {
        const std::optional<ChartTexts::StoredBars> bars = ChartTexts::ReadSimpleBarChart(text);
        if (!bars || !bars->HasChart || bars->Values.empty())
            return;
        DrawStored(*bars);
    } catch (const std::exception&) {
        Reset();
    }
}

bool RunCompanionChart::IsTypeOf(const QString& text) const
{
    // Looks at the opening only; a text accepted here can still turn out malformed and draw
    // nothing.
    return text.startsWith(ChartTexts::SimpleBarChartHead());
}

// --- Per-item charts ---------------------------------------------------------

RunItemValuesChart::RunItemValuesChart(const char* source, const char* templateFile, const char* paletteFile,
                                       const char* itemName, const char* valueName)
    : RunCompanionChart(source, templateFile, paletteFile)
    , m_itemName(itemName)
    , m_valueName(valueName)
{}

QString RunItemValuesChart::ToString() const
{
    try {
        return ChartTexts::WriteSimpleBarChart(m_maximum, BarValues());
    } catch (const std::exception&) {
        return QString();
    }
}

QString RunItemValuesChart::CopyDataText() const
{
    QString text = QString::fromLatin1(m_itemName) + QLatin1Char('\t') + QString::fromLatin1(m_valueName) + kCrLf;
    const std::vector<double> values = BarValues();
    // Bars sit at 0, 1, 2 but are numbered from 1, as in the tooltips: a first bar of 3 gives a
    // line with 1, a tab and the formatted 3.
    for (size_t i = 0; i < values.size(); ++i)
        text +=
            QString::number(i + 1) + QLatin1Char('\t') + foundation::LocalizationLib::FormatDouble(values[i]) + kCrLf;
    return text;
}

void RunItemValuesChart::CopyData(std::int32_t)
{
    try {
        foundation::ClipBoardHelpers::SetClipboardText(CopyDataText());
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("RunItemValuesChart::CopyData"));
    }
}

void RunItemValuesChart::DrawItems(const std::vector<double>& values)
{
    charts::ChartModel& content = Content();
    try {
        charts::ChartSeries& bars = content.Series(kBars);
        bars.RemoveAllPoints();
        bars.Reserve(static_cast<int>(values.size()));
        // "Program n, <valueName>: v", made when a bar is pointed at: a
        // population is redrawn many times a second during a run.
        const QString prefix = QString::fromLatin1(m_itemName) + QLatin1Char(' ');
        const QString middle = QStringLiteral(", ") + QString::fromLatin1(m_valueName) + QStringLiteral(": ");
        // The strings are captured by value because the maker can run after this method has
        // returned.
        bars.SetToolTipMaker([prefix, middle](int index, const charts::ChartPoint& p) {
            return prefix + QString::number(index + 1) + middle + NumberText::FormatUser(p.Value);
        });
        for (size_t i = 0; i < values.size(); ++i)
            bars.AddPoint(static_cast<double>(i), values[i]);
        charts::ChartDiagram& diagram = content.Diagram();
        diagram.X.Range.Automatic = true;
        diagram.X.RangeOption = true;
        // The maximum has to be set before drawing; it starts at 0, and values above it do not
        // stretch the axis.
        diagram.Y.Range = charts::AxisRange{false, 0, m_maximum};
        // Bars 0 to 1000 are still shown whole: 1001 values leave the window automatic, while 1002
        // open it on 0 to 999 and the rest lies outside the first view.
        if (values.size() <= static_cast<size_t>(kBarsInView) + 1)
            diagram.X.Window.Automatic = true;
        else
            diagram.X.Window = charts::VisibleWindow{false, 0, kBarsInView - 1};
    } catch (const std::exception&) {
        content.Series(kBars).RemoveAllPoints();
    }
}

// --- Histograms --------------------------------------------------------------

RunHistogramChart::RunHistogramChart(const char* source, const char* title)
    : RunCompanionChart(source, "RunDistributionCharts.xml", "RunGeneSizesChartPalette.xml")
    , m_title(title)
{}

void RunHistogramChart::DrawHistogram(std::span<const double> values,
                                      const std::function<std::pair<double, double>()>& minMax, bool emptyTextOnFailure)
{
    charts::ChartModel& content = Content();
    m_copyText.clear();
    try {
        const std::int32_t bins =
            2 * foundation::MathHelper::GetSturgesBinCount(static_cast<std::int32_t>(values.size()));
        charts::ChartSeries& bars = content.Series(kBars);
        bars.RemoveAllPoints();
        // Called inside the try, so a minMax that throws a standard exception, for instance on no
        // values, ends in an empty chart.
        auto [min, max] = minMax();
        double width = (max - min) / bins;
        // Equal values give no width: with all at 7 and 10 bins, the width becomes 0.1 and the
        // range 7 to 8, so the bars keep a positive width and the axis a length.
        if (width == 0) {
            width = 1.0 / bins;
            max = min + 1;
        }
        const std::vector<double> bounds = datacharts::DataHistogramCommon::MakeBinBounds(min, max, bins);
        const std::vector<std::int32_t> counts = datacharts::DataHistogramCommon::CountFrequencies(values, bounds);
        bars.BarWidth = width;
        // Centres advance by one width per bin: from 0 to 20 in 10 bins the width is 2, the
        // centres are 1, 3, 5 and so on, and the upper bounds 2, 4, 6.
        double centre = min + width / 2;
        for (std::int32_t i = 1; i <= bins; ++i) {
            const std::int32_t count = counts[static_cast<size_t>(i - 1)];
            const QString upper = NumberText::FormatUser(centre + width / 2);
            bars.AddPoint(centre, count,
                          QStringLiteral("Bin ") + QString::number(i) + QStringLiteral(": ") + upper
                              + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
            m_copyText +=
                QString::number(i) + QLatin1Char('\t') + upper + QLatin1Char('\t') + QString::number(count) + kCrLf;
            centre += width;
        }
        charts::ChartAxis& x = content.Diagram().X;
        x.Range = charts::AxisRange{false, min, max};
        x.RangeOption = true;
        x.Window.Automatic = true;
    } catch (const std::exception&) {
        content.Series(kBars).RemoveAllPoints();
        // Rows written before the failure stay in the table unless the caller asks for it to be
        // emptied.
        if (emptyTextOnFailure)
            m_copyText.clear();
    }
}

void RunHistogramChart::CopyData(std::int32_t)
{
    try {
        if (m_copyText.isEmpty())
            return;
        // Trims the member itself, so CopyTable lacks the final line break afterwards; a second
        // copy finds nothing to trim and gives the same text.
        while (m_copyText.endsWith(kCrLf))
            m_copyText.chop(kCrLf.size());
        foundation::ClipBoardHelpers::SetClipboardText(
            QString::fromLatin1(m_title) + kCrLf + QStringLiteral("Bin\tUpper Bound\tFrequency") + kCrLf + m_copyText);
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("RunHistogramChart::CopyData"));
    }
}

} // namespace chartsui
