#include "library/datacharts/DataChartAdapter.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSetStats.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ChartsHelper.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/LocalizationLib.h"
#include "platform/charts/ChartControl.h"

namespace datacharts {

DataChartAdapter::DataChartAdapter(const char* source, const char* style, const char* palette)
    : m_source(source)
    , m_style(style)
    , m_palette(palette)
{}

DataChartAdapter::~DataChartAdapter() = default;

void DataChartAdapter::Fail(int number, const char* text) const { throw MrvnError(number, m_source, text); }

void DataChartAdapter::Init(QObject* chart)
{
    if (auto* host = qobject_cast<chartsui::ChartWrapper*>(chart)) {
        host->Init();
        m_host = host;
        m_control = &host->Chart();
    } else if (auto* control = qobject_cast<charts::ChartControl*>(chart)) {
        m_host = nullptr;
        m_control = control;
    } else {
        Fail(13, "Type mismatch: the chart is not a chart host");
    }
    LoadStyle();
}

charts::ChartControl& DataChartAdapter::Control() const
{
    if (!m_control)
        Fail(91, "Object variable or With block variable not set");
    return *m_control;
}

charts::ChartModel& DataChartAdapter::Content() const { return Control().Content(); }

void DataChartAdapter::LoadStyle()
{
    charts::ChartModel& content = Content();
    const QString folder = foundation::FileHelpers::GetAppPaths().AppPath();
    foundation::DataControlHelpers::LoadChartContent(content, folder + QString::fromLatin1(m_style));
    if (m_palette)
        foundation::GenericUIHelpers::LoadChartPalette(content, folder + QString::fromLatin1(m_palette));
    content.SetToolTipsEnabled(true);
    Prepare(content);
}

void DataChartAdapter::EnsureLayout(charts::ChartModel& content, int series,
                                    std::initializer_list<charts::TitleDock> titles)
{
    while (content.SeriesCount() < series)
        content.AddSeries();
    while (content.TitleCount() < static_cast<int>(titles.size()))
        content.AddTitle();
    int i = 0;
    for (charts::TitleDock dock : titles) {
        content.Title(i).Dock = dock;
        content.Title(i).Visible = true;
        ++i;
    }
}

void DataChartAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("RecordsToPlot")) {
        m_recordsToPlot = chartsui::ChartTexts::ToLong(value);
    } else if (name == QLatin1String("Run")) {
        m_run = value.value<IRun*>();
    } else if (name == QLatin1String("Stats")) {
        m_statsSource = value.value<datapanel::IDataStatsItems*>();
    } else if (name == QLatin1String("HighlightRecordNumbers")) {
        m_highlights.clear();
        for (const auto& [record, response] : value.value<datapanel::HighlightNumbers>())
            m_highlights.push_back(record);
    }
}

datapanel::DataChartMenuEntry* MenuItem(datapanel::DataChartMenu& menu, long index)
{
    return index >= 0 && index < static_cast<long>(menu.size()) ? &menu[static_cast<std::size_t>(index)] : nullptr;
}

namespace {

bool HasCaptions(const datapanel::DataChartMenu& menu)
{
    return std::any_of(menu.begin(), menu.end(),
                       [](const datapanel::DataChartMenuEntry& e) { return !e.Caption.isEmpty(); });
}

} // namespace

long MenuLayout::Canonical(const datapanel::DataChartMenu& menu, long index) const
{
    if (index < 0 || index >= static_cast<long>(menu.size()))
        return -1;
    if (!HasCaptions(menu))
        return index < Count ? index : -1;
    const QString& caption = menu[static_cast<std::size_t>(index)].Caption;
    if (caption == QLatin1String("-"))
        return -1;
    for (int i = 0; i < Count; ++i) {
        if (Captions[i] && caption == QLatin1String(Captions[i]))
            return i;
    }
    return -1;
}

long MenuLayout::Entry(const datapanel::DataChartMenu& menu, long canonical) const
{
    if (canonical < 0 || canonical >= Count)
        return -1;
    if (!HasCaptions(menu))
        return canonical < static_cast<long>(menu.size()) ? canonical : -1;
    const char* caption = Captions[canonical];
    if (!caption || QLatin1String(caption) == QLatin1String("-"))
        return -1;
    for (std::size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].Caption == QLatin1String(caption))
            return static_cast<long>(i);
    }
    return -1;
}

std::int32_t SettingValue(const datapanel::DataChartSettings& settings, int index)
{
    if (index < 0 || index >= static_cast<int>(settings.size()) || !settings[static_cast<std::size_t>(index)].isValid())
        return 0;
    return chartsui::ChartTexts::ToLong(settings[static_cast<std::size_t>(index)]);
}

void DataChartAdapter::ShowData(IDataSet* data, const datapanel::DataChartSettings& settings)
{
    if (data)
        Show(*data, settings);
}

const IDataSetStats* DataChartAdapter::StatisticsOf(const datapanel::DataChartStatistics& statistics, int column,
                                                    int columns)
{
    if (!statistics || statistics->Count() == 0)
        return nullptr;
    const QString own = QStringLiteral("d%1").arg(column);
    if (statistics->Contains(own))
        return statistics->Item(own).get();
    if (column == columns - 1 && statistics->Contains(QStringLiteral("y")))
        return statistics->Item(QStringLiteral("y")).get();
    const QStringList keys = statistics->Keys();
    const int at = std::clamp(column, 0, static_cast<int>(keys.size()) - 1);
    return statistics->Item(keys.at(at)).get();
}

QVariant DataChartAdapter::GetProperty(const QString& name)
{
    if (name == QLatin1String("RecordsToPlot"))
        return m_recordsToPlot;
    return {};
}

void DataChartAdapter::Clear() { chartsui::ChartsHelper::ClearChart(Content()); }

void DataChartAdapter::CopyData(std::int32_t kind)
{
    const QString text = DataText(kind);
    if (!text.isEmpty())
        foundation::ClipBoardHelpers::CopyText(text);
}

void DataChartAdapter::CopyImage(QObject*, std::int32_t)
{
    charts::ChartControl& control = Control();
    control.Synchronise();
    control.CopyImage();
}

void DataChartAdapter::PrintPreview() { Control().PrintPreview(); }

void DataChartAdapter::PrintChart(QPrinter* printer)
{
    charts::ChartControl& control = Control();
    control.Synchronise();
    if (!control.PrintChart(printer) && printer)
        Fail(482, "Printer error");
}

void DataChartAdapter::SetStatistics(const datapanel::DataChartStatistics& statistics) { m_statistics = statistics; }

void DataChartAdapter::Dispose(bool isDisposing)
{
    if (m_host)
        m_host->Dispose(isDisposing);
    else if (m_control)
        chartsui::ChartsHelper::ClearChart(m_control->Content());
    m_host = nullptr;
    m_control = nullptr;
}

double DataChartAdapter::Margin()
{
    IConfiguration* configuration = foundation::LibraryServices::Configuration();
    const QString key = QStringLiteral("Run.CurveFitting.Margin");
    if (configuration && configuration->AppSettings().Contains(key)) {
        QVariant text = configuration->AppSettings().Item(key);
        return foundation::LocalizationLib::VariantToDouble(text);
    }
    return 0.05;
}

void DataChartAdapter::SetYRange(double min, double max)
{
    chartsui::ChartsHelper::SetAxisYRange(Content(), min, max, Margin());
}

void DataChartAdapter::SetXRange(double min, double max)
{
    chartsui::ChartsHelper::SetAxisXRange(Content(), min, max, Margin());
}

bool DataChartAdapter::SetSharedOption(const QString& name, const QVariant& value, const SharedOptions& options)
{
    using chartsui::ChartTexts::ToBoolean;
    using chartsui::ChartTexts::ToLong;
    const auto flag = [&](const char* option, bool* field) {
        if (!field || name != QLatin1String(option))
            return false;
        *field = ToBoolean(value);
        return true;
    };
    if (options.StartAt && name == QLatin1String("StartAt")) {
        *options.StartAt = ToLong(value);
    } else if (options.EndAt && name == QLatin1String("EndAt")) {
        *options.EndAt = ToLong(value);
    } else if (flag("ShowMarkers", options.ShowMarkers)) {
        ApplyMarkers(*options.ShowMarkers);
    } else if (flag("ShowLabels", options.ShowLabels)) {
        ApplyLabels(*options.ShowLabels, true);
    } else if (flag("ShowGridlines", options.ShowGridlines)) {
        ApplyGridlines(*options.ShowGridlines);
    } else if (flag("ShowLegend", options.ShowLegend)) {
        Content().SetLegendVisible(*options.ShowLegend);
    } else if (!flag("TimeSeriesRun", options.TimeSeriesRun) && !flag("LogicSynthesisRun", options.LogicSynthesisRun)) {
        return false;
    }
    return true;
}

std::optional<QVariant> DataChartAdapter::SequenceAnswer(const QString& name, std::int32_t highlightCount,
                                                         std::int32_t variableIndex, std::int32_t chartIndex)
{
    if (name == QLatin1String("HasVariableSequence") || name == QLatin1String("HasHighlight"))
        return true;
    if (name == QLatin1String("HighlightCount"))
        return highlightCount;
    if (name == QLatin1String("VariableIndex"))
        return variableIndex;
    if (name == QLatin1String("ChartIndex"))
        return chartIndex;
    return std::nullopt;
}

void DataChartAdapter::ApplyMarkers(bool visible)
{
    charts::ChartModel& content = Content();
    for (int i = 0; i < content.SeriesCount(); ++i) {
        charts::ChartSeries& series = content.Series(i);
        if (series.PointCount() > 0 && series.Kind != charts::SeriesKind::Points)
            series.MarkersVisible = visible;
    }
}

void DataChartAdapter::ApplyLabels(bool visible, bool everySeries)
{
    charts::ChartModel& content = Content();
    const int count = everySeries ? content.SeriesCount() : std::min(1, content.SeriesCount());
    for (int i = 0; i < count; ++i)
        content.Series(i).LabelsVisible = visible;
}

void DataChartAdapter::ApplyGridlines(bool visible)
{
    charts::ChartDiagram& diagram = Content().Diagram();
    diagram.X.GridLines = visible;
    diagram.Y.GridLines = visible;
    Content().Touch();
}

void DataChartAdapter::ApplyTitles(bool visible, std::initializer_list<int> titles)
{
    charts::ChartModel& content = Content();
    for (int i : titles) {
        if (i < content.TitleCount())
            content.Title(i).Visible = visible;
    }
    content.Touch();
}

void DataChartAdapter::SetTitle(int index, const QString& text)
{
    charts::ChartModel& content = Content();
    while (content.TitleCount() <= index)
        content.AddTitle();
    content.Title(index).Text = text;
}

QString DataChartAdapter::TitleText(int index) const
{
    const charts::ChartModel& content = Content();
    return index < content.TitleCount() ? content.Title(index).Text : QString();
}

long DataChartAdapter::ProblemCategory() const { return m_run ? m_run->ProblemCategory() : 0; }

} // namespace datacharts
