#pragma once
#include <QColor>
#include <QList>
#include <QString>

class QChart;
namespace charts {
class ChartModel;
} // namespace charts

namespace foundation {

// The look of a chart, read from the chart style files. A style is named as
// the chart adapters name their style files ("RunSizesChart.xml",
// "ScatterPlotChartPalette.xml"); palettes carry a "Palette" section and
// contents a "Content" section. All styles of the program sit in one file,
// config/MrvnChartStyles.xml:
//
//   <chartStyles version="1">
//     <style name="ScatterPlotChartPalette.xml">
//       <Palette>
//         <background color="#FFFFFF"/> <plotArea color="#FFFFFF"/>
//         <frame color="#A0A0A0"/> <grid color="#E6E6E6"/> <text color="#000000"/>
//         <series color="#4682B4"/> ...one per series, in order
//       </Palette>
//     </style>
//     <style name="RunSizesChart.xml">
//       <Content>
//         <title text="" visible="false"/>
//         <legend visible="true" alignment="bottom|top|left|right"/>
//         <axis orientation="horizontal|vertical" title="" titleVisible="true"
//               gridLines="true" labelFormat="%.0f" min="" max=""
//               secondary="false"/>  secondary: the second value axis
//         <series kind="line|spline|scatter|bar|area|points" name="" markers="false"
//                 labels="false" lineWidth="2" axis="primary|secondary"
//                 barWidth="1" outline="true"/> ...one per series, in order
//       </Content>
//     </style>
//   </chartStyles>
//
// A file at the style's own path (the program folder + the style name) takes
// precedence over the collection; it holds one <chartStyle> with the section.
struct ChartPalette {
    QColor Background;
    QColor PlotArea;
    QColor Frame;
    QColor Grid;
    QColor Text;
    QList<QColor> Series;
};

struct ChartAxisStyle {
    Qt::Orientation Orientation = Qt::Horizontal;
    QString Title;
    bool TitleVisible = true;
    bool GridLines = true;
    QString LabelFormat;
    QString Min; // empty: automatic
    QString Max;
    bool Secondary = false; // the second value axis, on the right
};

struct ChartSeriesStyle {
    QString Kind = QStringLiteral("line");
    QString Name;
    bool Markers = false;
    bool Labels = false;
    double LineWidth = 2;
    bool SecondaryAxis = false; // drawn against the second value axis
    double BarWidth = 1;
    bool Outline = true;
};

struct ChartContent {
    QString Title;
    bool TitleVisible = false;
    bool LegendVisible = true;
    Qt::Alignment LegendAlignment = Qt::AlignBottom;
    QList<ChartAxisStyle> Axes;
    QList<ChartSeriesStyle> Series;
};

namespace ChartStyles {

// The file that holds every style, relative to the program folder.
QString CollectionFileName();

// Read the section of the style named by the path's file name. Throw
// MrvnError 53 when neither the path nor the collection beside it holds the
// style, and 31037 when the file is not a readable style file. A style file
// is parsed once and its styles shared by every chart of every thread; it is
// parsed again only when its size or modification time changes.
ChartPalette ReadPalette(const QString& path);
ChartContent ReadContent(const QString& path);
// How many times a style file was parsed since the program started.
int StyleFilesRead();

// Apply to a Qt chart: colours to the chart, its axes and its series in
// order; title, legend and axes to the chart. The series kinds are for the
// chart adapters, which create the series.
void ApplyPalette(QChart& chart, const ChartPalette& palette);
void ApplyContent(QChart& chart, const ChartContent& content);

// Apply to a chart content model. The content creates the series the style
// lists (their kinds, names, axes and options; series beyond those stay as
// they are), the first title and the legend, and sets up the axes of
// diagram 0; the palette colours the chart, the plot area and the series in
// order.
void ApplyPalette(charts::ChartModel& model, const ChartPalette& palette);
void ApplyContent(charts::ChartModel& model, const ChartContent& content);

} // namespace ChartStyles
} // namespace foundation
