/*
 * Reads chart styles from XML and lays them on a live QChart or on a charts::ChartModel. A style
 * path leads to a file of its own or to an entry of a collection, and the palette and content
 * sections found there are handed out as copies; a missing file or section raises MrvnError.
 * Parsed files stay in a cache that threads share under a mutex, and a changed size or time makes
 * the next read parse again. The apply functions read no files and pair styles with series by
 * position, so the series should be there before a palette is applied.
 */
#include "library/foundation/ChartStyles.h"

#include "interfaces/MrvnError.h"
#include "platform/charts/ChartModel.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLegend>
#include <QRegularExpression>
#include <QValueAxis>
#include <QXYSeries>
#include <pugixml.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace foundation::ChartStyles {

namespace {

QString Text(const pugi::xml_attribute& a) { return QString::fromUtf8(a.value()); }

// The fallback counts only when the attribute is absent. One that is present must read "true" in
// any letter case; "1", "yes" or an empty value gives false even where the fallback is true.
bool Flag(const pugi::xml_node& node, const char* name, bool fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return fallback;
    return QString::fromUtf8(a.value()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A missing element gives an invalid QColor, which ApplyPalette takes to mean that the chart keeps
// the colour it has.
QColor Colour(const pugi::xml_node& parent, const char* child)
{
    const pugi::xml_node node = parent.child(child);
    return node ? QColor(Text(node.attribute("color"))) : QColor();
}

// The match is exact and case-sensitive; other text, and the empty text of a missing attribute,
// ends at the bottom.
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

// The series classes have no colour setter in common, so the cast decides which one is called. A
// series of another class, such as a pie, is left as it is.
void ColourSeries(QAbstractSeries* series, const QColor& colour)
{
    if (auto* xy = qobject_cast<QXYSeries*>(series)) {
        xy->setColor(colour);
    } else if (auto* area = qobject_cast<QAreaSeries*>(series)) {
        area->setColor(colour);
        // A factor of 120 divides the brightness by 1.2, so a value of 240 becomes 200 and the
        // border stands out from the fill.
        area->setBorderColor(colour.darker(120));
    } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
        // Bars hold their colour per set; all sets of one series get the same one.
        for (QBarSet* set : bars->barSets())
            set->setColor(colour);
    }
}

} // namespace

QString CollectionFileName() { return QStringLiteral("config/MrvnChartStyles.xml"); }

namespace {

ChartPalette PaletteOf(const pugi::xml_node& section)
{
    ChartPalette palette;
    palette.Background = Colour(section, "background");
    palette.PlotArea = Colour(section, "plotArea");
    palette.Frame = Colour(section, "frame");
    palette.Grid = Colour(section, "grid");
    palette.Text = Colour(section, "text");
    // The order in the file is the order in which series take the colours. An entry without a
    // usable colour still fills its place, so those after it do not move up.
    for (pugi::xml_node series : section.children("series"))
        palette.Series << QColor(Text(series.attribute("color")));
    return palette;
}

// Where the title or legend element is missing, its fields keep the defaults of ChartContent.
ChartContent ContentOf(const pugi::xml_node& section)
{
    ChartContent content;
    if (const pugi::xml_node title = section.child("title")) {
        content.Title = Text(title.attribute("text"));
        // Without a "visible" attribute a title shows exactly when it has text.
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
        // The bounds stay text here, so that an empty or non-numeric one can later be told from a
        // real 0.
        a.Min = Text(axis.attribute("min"));
        a.Max = Text(axis.attribute("max"));
        a.Secondary = Flag(axis, "secondary", false);
        content.Axes << a;
    }
    for (pugi::xml_node series : section.children("series")) {
        ChartSeriesStyle s;
        // Assigned only when present, so a missing kind keeps the default of ChartSeriesStyle
        // instead of becoming empty.
        if (series.attribute("kind"))
            s.Kind = Text(series.attribute("kind"));
        s.Name = Text(series.attribute("name"));
        s.Markers = Flag(series, "markers", false);
        s.Labels = Flag(series, "labels", false);
        // The 2 stands in for a missing attribute only; pugixml turns text that is not a number
        // into 0.
        s.LineWidth = series.attribute("lineWidth").as_double(2);
        s.SecondaryAxis = Text(series.attribute("axis")) == QLatin1String("secondary");
        s.BarWidth = series.attribute("barWidth").as_double(1);
        s.Outline = Flag(series, "outline", true);
        content.Series << s;
    }
    return content;
}

// One style file as read: every style it holds with its sections, or that it
// could not be read. Never changed once made, so the charts of any thread
// share it.
struct StyleFile {
    // An empty optional means that the style lacks the section, which ReadSection reports as an
    // error; a section that is present but has no children is a valid one.
    struct Sections {
        std::optional<ChartPalette> Palette;
        std::optional<ChartContent> Content;
    };
    // A failed read is cached too: the file is not tried again until its size or time changes.
    bool Readable = false;
    // By style name; a file of one style (<chartStyle>) holds it under "".
    QHash<QString, Sections> Styles;
    // What the file was when read: another size or time reads it again.
    qint64 Size = -1;
    qint64 Modified = 0;
};

// pugixml gives null children for a null node, so a file without the expected root yields two
// empty sections rather than a crash.
StyleFile::Sections SectionsOf(const pugi::xml_node& holder)
{
    StyleFile::Sections sections;
    if (const pugi::xml_node palette = holder.child("Palette"))
        sections.Palette = PaletteOf(palette);
    if (const pugi::xml_node content = holder.child("Content"))
        sections.Content = ContentOf(content);
    return sections;
}

// Counts attempts to parse, failed ones included, but no cache hits. It is atomic because
// StyleFilesRead reads it without the mutex.
std::atomic<int> g_filesRead{0};

// Never returns null: a failed load gives a stamped file with Readable false. The size and time
// were taken before the parse, so a write that slips in between shows up as a difference at the
// next call.
std::shared_ptr<const StyleFile> Parse(const QString& source, bool own, qint64 size, qint64 modified)
{
    auto file = std::make_shared<StyleFile>();
    file->Size = size;
    file->Modified = modified;
    pugi::xml_document doc;
    ++g_filesRead;
    if (!doc.load_file(source.toLocal8Bit().constData()))
        return file;
    file->Readable = true;
    if (own) {
        file->Styles.insert(QString(), SectionsOf(doc.child("chartStyle")));
    } else {
        // The first style of a name is the one that counts.
        for (pugi::xml_node style : doc.child("chartStyles").children("style"))
            if (const QString name = Text(style.attribute("name")); !file->Styles.contains(name))
                file->Styles.insert(name, SectionsOf(style));
    }
    return file;
}

// The style file as last read, read again only when it changed on disk: the
// collection is read once for all the charts of every window.
std::shared_ptr<const StyleFile> Shared(const QFileInfo& info, bool own)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const StyleFile>> files;
    // Made absolute so that a relative and a full spelling of one path share a cache entry.
    const QString source = info.absoluteFilePath();
    // A file read as a style of its own is not read as a collection.
    const QString key = own ? source + QStringLiteral("\n") : source;
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    // Parsed under the lock: a file is parsed once however many threads
    // ask for it at the same time (a parse takes well under a millisecond).
    const std::lock_guard<std::mutex> lock(mutex);
    const auto known = files.constFind(key);
    if (known != files.cend() && (*known)->Size == size && (*known)->Modified == modified)
        return *known;
    std::shared_ptr<const StyleFile> file = Parse(source, own, size, modified);
    // Replaces an outdated entry. Callers still holding the old file keep it alive through their
    // shared_ptr, so their references stay valid.
    files.insert(key, file);
    return file;
}

// The sections of the style named by the path's file name: from the file at
// the path itself, else from the collection beside it.
const StyleFile::Sections& FindSections(std::shared_ptr<const StyleFile>& file, const QString& path)
{
    // For "styles/Blue", a file of that name is used if it exists; otherwise
    // "styles/config/MrvnChartStyles.xml" is opened and the style named "Blue" is looked up in it.
    const QFileInfo own(path);
    QFileInfo source = own;
    const bool isOwn = own.isFile();
    if (!isOwn) {
        source = QFileInfo(QDir(own.absolutePath()).filePath(CollectionFileName()));
        if (!source.isFile())
            throw MrvnError(53, "ChartStyles", ("File not found: " + path).toStdString());
    }
    // The returned reference points into this object, so the caller must hold `file` for as long
    // as it uses the sections.
    file = Shared(source, isOwn);
    if (!file->Readable)
        throw MrvnError(31037, "ChartStyles",
                        ("The chart style file could not be read: " + source.absoluteFilePath()).toStdString());
    // An unknown style name gets these empty sections, static so that the reference outlives the
    // call; ReadSection then raises the error.
    static const StyleFile::Sections none;
    const auto found = file->Styles.constFind(isOwn ? QString() : own.fileName());
    return found == file->Styles.cend() ? none : *found;
}

// A section of the style named by the path's file name, as FindSections
// finds it; throws when the style has no such section.
template <typename Section>
Section ReadSection(const QString& path, std::optional<Section> StyleFile::Sections::*member, const char* name)
{
    // Must be declared before the section and live until the return has copied it, since another
    // thread may replace the cache entry meanwhile.
    std::shared_ptr<const StyleFile> file;
    const std::optional<Section>& section = FindSections(file, path).*member;
    if (!section)
        throw MrvnError(53, "ChartStyles", ("File not found: " + path + " (no " + name + " section)").toStdString());
    return *section;
}

} // namespace

int StyleFilesRead() { return g_filesRead.load(); }

ChartPalette ReadPalette(const QString& path) { return ReadSection(path, &StyleFile::Sections::Palette, "Palette"); }

ChartContent ReadContent(const QString& path) { return ReadSection(path, &StyleFile::Sections::Content, "Content"); }

// Colours only the axes and series the chart has at the time of the call; those added later keep
// their own colours.
void ApplyPalette(QChart& chart, const ChartPalette& palette)
{
    if (palette.Background.isValid())
        chart.setBackgroundBrush(palette.Background);
    if (palette.PlotArea.isValid()) {
        chart.setPlotAreaBackgroundBrush(palette.PlotArea);
        // QChart hides the plot area's background by default, so the brush alone would show
        // nothing.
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
    // Colours repeat when they run out: with three of them, the fourth series (i = 3) takes the
    // first again. The test for an empty list also keeps the remainder from dividing by zero.
    for (qsizetype i = 0; i < series.size() && !palette.Series.isEmpty(); ++i)
        ColourSeries(series.at(i), palette.Series.at(i % palette.Series.size()));
}

void ApplyContent(QChart& chart, const ChartContent& content)
{
    // QChart has no switch for the title's visibility, so a hidden title is set as empty text.
    chart.setTitle(content.TitleVisible ? content.Title : QString());
    chart.legend()->setVisible(content.LegendVisible);
    chart.legend()->setAlignment(content.LegendAlignment);
    for (const ChartAxisStyle& style : content.Axes) {
        for (QAbstractAxis* axis : chart.axes(style.Orientation)) {
            // A vertical style goes to the axes on its side: a secondary one to those aligned
            // right, a plain one to the others. Horizontal styles skip this test and reach every
            // horizontal axis.
            if (style.Orientation == Qt::Vertical && style.Secondary != (axis->alignment() == Qt::AlignRight))
                continue;
            axis->setTitleText(style.Title);
            axis->setTitleVisible(style.TitleVisible && !style.Title.isEmpty());
            axis->setGridLineVisible(style.GridLines);
            // Label format and numeric bounds belong to QValueAxis; other axes, such as category
            // axes, take only the title and grid settings.
            if (auto* values = qobject_cast<QValueAxis*>(axis)) {
                if (!style.LabelFormat.isEmpty())
                    values->setLabelFormat(style.LabelFormat);
                bool okMin = false, okMax = false;
                // Empty text fails to convert and leaves its flag false, so each bound can be
                // given alone and the other stays as it is.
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
    // Stops at the shorter list: surplus styles are ignored and surplus series stay unchanged.
    // Series that are not QXYSeries take nothing but the name.
    for (qsizetype i = 0; i < series.size() && i < content.Series.size(); ++i) {
        const ChartSeriesStyle& style = content.Series.at(i);
        if (!style.Name.isEmpty())
            series.at(i)->setName(style.Name);
        if (auto* xy = qobject_cast<QXYSeries*>(series.at(i))) {
            xy->setPointsVisible(style.Markers);
            xy->setPointLabelsVisible(style.Labels);
            // The present pen is copied and only its width changed, so a colour set by
            // ApplyPalette survives.
            QPen pen = xy->pen();
            pen.setWidthF(style.LineWidth);
            xy->setPen(pen);
        }
    }
}

namespace {

// Unknown or empty text gives a line.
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
    // "%.2f" captures "2" and "f" and sets Fixed with precision 2; "%f" captures no digits, which
    // toInt turns into 0. For "%.1e" only the format is set and the digit is not used. A "g"
    // format or text that does not match leaves the axis as it was.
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
    // One bound is enough to end the automatic range. With a minimum of "0" and no maximum,
    // Minimum becomes 0 and Maximum keeps the value it had.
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
    // Covers the series that exist now. ApplyContent may add some, so it has to run first if those
    // are to get palette colours.
    for (int i = 0; i < model.SeriesCount() && !palette.Series.isEmpty(); ++i)
        model.Series(i).Color = palette.Series.at(i % palette.Series.size());
}

void ApplyContent(charts::ChartModel& model, const ChartContent& content)
{
    // Title(0) is written next and needs a title to be there.
    if (model.TitleCount() == 0)
        model.AddTitle();
    model.Title(0).Text = content.Title;
    model.Title(0).Visible = content.TitleVisible;
    model.SetLegendVisible(content.LegendVisible);
    charts::ChartDiagram& diagram = model.Diagram();
    // The first vertical style not marked secondary takes Y. A further one goes to SecondaryY even
    // without the mark, so that it does not overwrite the first.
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
        // Since i rises by one from 0, one added series per step is enough: with two series and
        // four styles, i = 2 and i = 3 each add one. Series beyond the styles are kept unchanged.
        if (i >= model.SeriesCount())
            model.AddSeries();
        charts::ChartSeries& series = model.Series(static_cast<int>(i));
        series.Kind = KindOf(style.Kind);
        // Set even when empty, whereas the QChart version keeps the series' own name in that case.
        series.Name = style.Name;
        series.MarkersVisible = style.Markers;
        series.LabelsVisible = style.Labels;
        series.LineWidth = style.LineWidth;
        series.SecondaryAxis = style.SecondaryAxis;
        series.BarWidth = style.BarWidth;
        series.BarOutline = style.Outline;
        // Clears an outline colour left over from before, since the style carries none.
        series.BarOutlineColor = QColor();
    }
}

} // namespace foundation::ChartStyles
