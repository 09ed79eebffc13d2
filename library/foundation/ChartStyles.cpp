#include "library/foundation/ChartStyles.h"

#include "interfaces/MrvnError.h"
#include "platform/charts/ChartModel.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QLegend>
#include <QRegularExpression>
#include <QValueAxis>
#include <QXYSeries>
#include <pugixml.hpp>

namespace foundation::ChartStyles {

namespace {

QString Text(const pugi::xml_attribute& a) { return QString::fromUtf8(a.value()); }

bool Flag(const pugi::xml_node& node, const char* name, bool fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return fallback;
    return QString::fromUtf8(a.value()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QColor Colour(const pugi::xml_node& parent, const char* child)
{
    const pugi::xml_node node = parent.child(child);
    return node ? QColor(Text(node.attribute("color"))) : QColor();
}

// Loads the document that holds the style and answers its section element.
pugi::xml_node FindSection(pugi::xml_document& doc, const QString& path, const char* section)
{
    const QFileInfo own(path);
    const QString styleName = own.fileName();
    QString source;
    if (own.isFile()) {
        source = own.absoluteFilePath();
    } else {
        const QString collection = QDir(own.absolutePath()).filePath(CollectionFileName());
        if (!QFileInfo(collection).isFile())
            throw MrvnError(53, "ChartStyles", ("File not found: " + path).toStdString());
        source = collection;
    }
    const pugi::xml_parse_result parsed = doc.load_file(source.toLocal8Bit().constData());
    if (!parsed)
        throw MrvnError(31037, "ChartStyles", ("The chart style file could not be read: " + source).toStdString());
    pugi::xml_node holder;
    if (own.isFile()) {
        holder = doc.child("chartStyle");
    } else {
        for (pugi::xml_node style : doc.child("chartStyles").children("style")) {
            if (Text(style.attribute("name")) == styleName) {
                holder = style;
                break;
            }
        }
    }
    const pugi::xml_node sectionNode = holder.child(section);
    if (!sectionNode)
        throw MrvnError(53, "ChartStyles", ("File not found: " + path + " (no " + section + " section)").toStdString());
    return sectionNode;
}

Qt::Alignment Alignment(const QString& text)
{
    if (text == QLatin1String("top"))
        return Qt::AlignTop;
    if (text == QLatin1String("left"))
        return Qt::AlignLeft;
    if (text == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignBottom;
}

void ColourSeries(QAbstractSeries* series, const QColor& colour)
{
    if (auto* xy = qobject_cast<QXYSeries*>(series)) {
        xy->setColor(colour);
    } else if (auto* area = qobject_cast<QAreaSeries*>(series)) {
        area->setColor(colour);
        area->setBorderColor(colour.darker(120));
    } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
        for (QBarSet* set : bars->barSets())
            set->setColor(colour);
    }
}

} // namespace

QString CollectionFileName() { return QStringLiteral("config/MrvnChartStyles.xml"); }

ChartPalette ReadPalette(const QString& path)
{
    pugi::xml_document doc;
    const pugi::xml_node section = FindSection(doc, path, "Palette");
    ChartPalette palette;
    palette.Background = Colour(section, "background");
    palette.PlotArea = Colour(section, "plotArea");
    palette.Frame = Colour(section, "frame");
    palette.Grid = Colour(section, "grid");
    palette.Text = Colour(section, "text");
    for (pugi::xml_node series : section.children("series"))
        palette.Series << QColor(Text(series.attribute("color")));
    return palette;
}

ChartContent ReadContent(const QString& path)
{
    pugi::xml_document doc;
    const pugi::xml_node section = FindSection(doc, path, "Content");
    ChartContent content;
    if (const pugi::xml_node title = section.child("title")) {
        content.Title = Text(title.attribute("text"));
        content.TitleVisible = Flag(title, "visible", !content.Title.isEmpty());
    }
    if (const pugi::xml_node legend = section.child("legend")) {
        content.LegendVisible = Flag(legend, "visible", true);
        content.LegendAlignment = Alignment(Text(legend.attribute("alignment")));
    }
    for (pugi::xml_node axis : section.children("axis")) {
        ChartAxisStyle a;
        a.Orientation =
            Text(axis.attribute("orientation")) == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal;
        a.Title = Text(axis.attribute("title"));
        a.TitleVisible = Flag(axis, "titleVisible", true);
        a.GridLines = Flag(axis, "gridLines", true);
        a.LabelFormat = Text(axis.attribute("labelFormat"));
        a.Min = Text(axis.attribute("min"));
        a.Max = Text(axis.attribute("max"));
        a.Secondary = Flag(axis, "secondary", false);
        content.Axes << a;
    }
    for (pugi::xml_node series : section.children("series")) {
        ChartSeriesStyle s;
        if (series.attribute("kind"))
            s.Kind = Text(series.attribute("kind"));
        s.Name = Text(series.attribute("name"));
        s.Markers = Flag(series, "markers", false);
        s.Labels = Flag(series, "labels", false);
        s.LineWidth = series.attribute("lineWidth").as_double(2);
        s.SecondaryAxis = Text(series.attribute("axis")) == QLatin1String("secondary");
        s.BarWidth = series.attribute("barWidth").as_double(1);
        s.Outline = Flag(series, "outline", true);
        content.Series << s;
    }
    return content;
}

void ApplyPalette(QChart& chart, const ChartPalette& palette)
{
    if (palette.Background.isValid())
        chart.setBackgroundBrush(palette.Background);
    if (palette.PlotArea.isValid()) {
        chart.setPlotAreaBackgroundBrush(palette.PlotArea);
        chart.setPlotAreaBackgroundVisible(true);
    }
    if (palette.Frame.isValid())
        chart.setBackgroundPen(QPen(palette.Frame));
    if (palette.Text.isValid()) {
        chart.setTitleBrush(palette.Text);
        chart.legend()->setLabelColor(palette.Text);
    }
    for (QAbstractAxis* axis : chart.axes()) {
        if (palette.Grid.isValid())
            axis->setGridLineColor(palette.Grid);
        if (palette.Frame.isValid())
            axis->setLinePenColor(palette.Frame);
        if (palette.Text.isValid()) {
            axis->setLabelsColor(palette.Text);
            axis->setTitleBrush(palette.Text);
        }
    }
    const QList<QAbstractSeries*> series = chart.series();
    for (qsizetype i = 0; i < series.size() && !palette.Series.isEmpty(); ++i)
        ColourSeries(series.at(i), palette.Series.at(i % palette.Series.size()));
}

void ApplyContent(QChart& chart, const ChartContent& content)
{
    chart.setTitle(content.TitleVisible ? content.Title : QString());
    chart.legend()->setVisible(content.LegendVisible);
    chart.legend()->setAlignment(content.LegendAlignment);
    for (const ChartAxisStyle& style : content.Axes) {
        for (QAbstractAxis* axis : chart.axes(style.Orientation)) {
            if (style.Orientation == Qt::Vertical && style.Secondary != (axis->alignment() == Qt::AlignRight))
                continue;
            axis->setTitleText(style.Title);
            axis->setTitleVisible(style.TitleVisible && !style.Title.isEmpty());
            axis->setGridLineVisible(style.GridLines);
            if (auto* values = qobject_cast<QValueAxis*>(axis)) {
                if (!style.LabelFormat.isEmpty())
                    values->setLabelFormat(style.LabelFormat);
                bool okMin = false, okMax = false;
                const double min = style.Min.toDouble(&okMin);
                const double max = style.Max.toDouble(&okMax);
                if (okMin)
                    values->setMin(min);
                if (okMax)
                    values->setMax(max);
            }
        }
    }
    const QList<QAbstractSeries*> series = chart.series();
    for (qsizetype i = 0; i < series.size() && i < content.Series.size(); ++i) {
        const ChartSeriesStyle& style = content.Series.at(i);
        if (!style.Name.isEmpty())
            series.at(i)->setName(style.Name);
        if (auto* xy = qobject_cast<QXYSeries*>(series.at(i))) {
            xy->setPointsVisible(style.Markers);
            xy->setPointLabelsVisible(style.Labels);
            QPen pen = xy->pen();
            pen.setWidthF(style.LineWidth);
            xy->setPen(pen);
        }
    }
}

namespace {

charts::SeriesKind KindOf(const QString& kind)
{
    if (kind == QLatin1String("bar"))
        return charts::SeriesKind::Bar;
    if (kind == QLatin1String("spline"))
        return charts::SeriesKind::Spline;
    if (kind == QLatin1String("scatter"))
        return charts::SeriesKind::Scatter;
    if (kind == QLatin1String("area"))
        return charts::SeriesKind::Area;
    if (kind == QLatin1String("points"))
        return charts::SeriesKind::Points;
    return charts::SeriesKind::Line;
}

// "%.2f" fixes two decimals, "%.1e" asks for exponents; anything else is
// the general form.
void ReadLabelFormat(const QString& format, charts::ChartAxis& axis)
{
    static const QRegularExpression pattern(QStringLiteral("%\\.?(\\d*)([fFeEgG])"));
    const QRegularExpressionMatch match = pattern.match(format);
    if (!match.hasMatch())
        return;
    const QChar kind = match.captured(2).at(0).toLower();
    if (kind == QLatin1Char('e')) {
        axis.Format = charts::LabelFormat::Scientific;
    } else if (kind == QLatin1Char('f')) {
        axis.Format = charts::LabelFormat::Fixed;
        axis.Precision = match.captured(1).toInt();
    }
}

void ApplyAxisStyle(const ChartAxisStyle& style, charts::ChartAxis& axis)
{
    axis.Title = style.Title;
    axis.TitleVisible = style.TitleVisible;
    axis.GridLines = style.GridLines;
    ReadLabelFormat(style.LabelFormat, axis);
    bool okMin = false, okMax = false;
    const double min = style.Min.toDouble(&okMin);
    const double max = style.Max.toDouble(&okMax);
    if (okMin || okMax) {
        axis.Range.Automatic = false;
        if (okMin)
            axis.Range.Minimum = min;
        if (okMax)
            axis.Range.Maximum = max;
    }
}

} // namespace

void ApplyPalette(charts::ChartModel& model, const ChartPalette& palette)
{
    if (palette.Background.isValid())
        model.SetBackgroundColor(palette.Background);
    if (palette.PlotArea.isValid())
        model.Diagram().PlotAreaColor = palette.PlotArea;
    if (palette.Text.isValid())
        model.SetTextColor(palette.Text);
    if (palette.Grid.isValid())
        model.SetGridColor(palette.Grid);
    for (int i = 0; i < model.SeriesCount() && !palette.Series.isEmpty(); ++i)
        model.Series(i).Color = palette.Series.at(i % palette.Series.size());
}

void ApplyContent(charts::ChartModel& model, const ChartContent& content)
{
    if (model.TitleCount() == 0)
        model.AddTitle();
    model.Title(0).Text = content.Title;
    model.Title(0).Visible = content.TitleVisible;
    model.SetLegendVisible(content.LegendVisible);
    charts::ChartDiagram& diagram = model.Diagram();
    bool primarySeen = false;
    for (const ChartAxisStyle& style : content.Axes) {
        if (style.Orientation == Qt::Horizontal) {
            ApplyAxisStyle(style, diagram.X);
        } else if (style.Secondary || primarySeen) {
            ApplyAxisStyle(style, diagram.SecondaryY);
        } else {
            ApplyAxisStyle(style, diagram.Y);
            primarySeen = true;
        }
    }
    for (qsizetype i = 0; i < content.Series.size(); ++i) {
        const ChartSeriesStyle& style = content.Series.at(i);
        if (i >= model.SeriesCount())
            model.AddSeries();
        charts::ChartSeries& series = model.Series(static_cast<int>(i));
        series.Kind = KindOf(style.Kind);
        series.Name = style.Name;
        series.MarkersVisible = style.Markers;
        series.LabelsVisible = style.Labels;
        series.LineWidth = style.LineWidth;
        series.SecondaryAxis = style.SecondaryAxis;
        series.BarWidth = style.BarWidth;
        series.BarOutline = style.Outline;
        series.BarOutlineColor = QColor();
    }
}

} // namespace foundation::ChartStyles
