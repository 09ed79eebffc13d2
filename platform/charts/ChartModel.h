#pragma once
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace charts {

// The content of one chart as plain data: series of points with tooltips,
// titles, a legend and one diagram with an X axis, a primary and a secondary
// value axis. Adapters fill it and tests read it without any widget; a
// ChartControl draws it.
//
// Every change made through a non-const member tells the model's change
// handler once, so a view can bring itself up to date at its next frame
// instead of at every point. Points carry their own revision per series so
// that a view copies again only the series that changed.

// Points is a painted cloud: every point is one copy of a marker drawn once
// per series, so tens of thousands of points cost one pass of blits. Its
// labels are the points' tooltip texts.
enum class SeriesKind {
    Line,
    Spline,
    Scatter,
    Bar,
    Area,
    Points
};
enum class MarkerShape {
    Circle,
    Square,
    Star,
    Ring,
    Diamond
};
enum class AxisId {
    X,
    Y,
    SecondaryY
};

// Axis label number formats. General is the ordinary short form; Scientific
// always uses an exponent; Fixed shows Precision decimals; Percent shows the
// value times 100 with Precision decimals and a "%".
enum class LabelFormat {
    General = 0,
    Fixed = 1,
    Percent = 3,
    Scientific = 20
};

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` steps
// over `span`; 1 for an empty or endless span.
double NiceStep(double span, int ticks);

struct ChartPoint {
    double Argument = 0;
    double Value = 0;
    QString ToolTip;
    QString Label; // the value label's text; empty: the value itself
};

struct AxisRange {
    bool Automatic = true;
    double Minimum = 0;
    double Maximum = 1;
};

// The part of the range in view; the rest is reached by scrolling.
struct VisibleWindow {
    bool Automatic = true;
    double Minimum = 0;
    double Maximum = 1;
};

struct ConstantLine {
    double Value = 0;
    QString Text;
    bool Visible = true;
    QColor Color = QColor(0x80, 0x80, 0x80);
};

class ChartModel;

class ChartAxis {
public:
    AxisRange Range;
    VisibleWindow Window;
    // Kept for the callers that switch it; ranges here never add side margins.
    bool RangeOption = false;
    QString Title;
    bool TitleVisible = true;
    bool GridLines = true;
    bool Visible = true;
    LabelFormat Format = LabelFormat::General;
    int Precision = 0;
    std::vector<ConstantLine> ConstantLines;
    // Names written under the X axis in place of its numbers: Categories[k]
    // at the whole number CategoryStart + k. Empty: the numbers.
    std::vector<QString> Categories;
    int CategoryStart = 1;
};

class ChartDiagram {
public:
    ChartAxis& Axis(AxisId id) { return id == AxisId::X ? X : id == AxisId::Y ? Y : SecondaryY; }
    const ChartAxis& Axis(AxisId id) const { return id == AxisId::X ? X : id == AxisId::Y ? Y : SecondaryY; }
    ChartAxis X;
    ChartAxis Y;
    ChartAxis SecondaryY;
    QColor PlotAreaColor; // invalid: the chart's background
};

class ChartSeries {
public:
    explicit ChartSeries(ChartModel* owner) : m_owner(owner) {}

    // Display settings; change them through ChartModel::Series(i), which
    // tells the view.
    QString Name;
    SeriesKind Kind = SeriesKind::Line;
    QColor Color;
    double LineWidth = 2;
    bool MarkersVisible = false;
    bool LabelsVisible = false; // value labels over points or bars
    bool ShowInLegend = true;
    bool Visible = true;
    bool SecondaryAxis = false; // drawn against the secondary value axis
    // Lines of a higher layer are drawn over those of a lower one; within a
    // layer the later series over the earlier.
    int Layer = 0;
    double BarWidth = 1;        // in X-axis units
    bool BarOutline = true;
    QColor BarOutlineColor; // invalid: a darker shade of the bar's own colour
    double MarkerSize = 6;  // pixels across, painted points
    MarkerShape Marker = MarkerShape::Circle;
    // Dashes and gaps of a line in line widths (5, 3: dashes of five widths
    // three apart); empty for a solid line.
    std::vector<double> DashPattern;

    int PointCount() const { return static_cast<int>(m_points.size()); }
    // Throws MrvnError 9 for an index outside 0..count-1.
    const ChartPoint& Point(int index) const;
    const std::vector<ChartPoint>& Points() const { return m_points; }
    // Adds a point and answers its index.
    int AddPoint(double argument, double value, QString toolTip = {});
    void SetToolTip(int index, const QString& text);
    // The text of a point's value label. Throws MrvnError 9 for an index
    // outside 0..count-1.
    void SetLabel(int index, const QString& text);
    // The tooltip of a point: its own text, else the maker's text for it. A
    // series of many points that are redrawn often (a population) makes its
    // texts only for the point the user points at. Throws MrvnError 9 for an
    // index outside 0..count-1.
    using ToolTipMaker = std::function<QString(int index, const ChartPoint& point)>;
    void SetToolTipMaker(ToolTipMaker maker) { m_toolTipMaker = std::move(maker); }
    QString ToolTipAt(int index) const;
    void RemoveAllPoints();
    // Takes the points as they are, in place of those held (freed as
    // RemoveAllPoints frees them): a series made elsewhere, e.g. on a
    // worker, comes in without a copy.
    void SetPoints(std::vector<ChartPoint> points);
    void Reserve(int count) { m_points.reserve(static_cast<size_t>(count)); }

    // Changes of the point list; a view compares it with what it last drew.
    quint64 PointsRevision() const { return m_revision; }
    // Bounds of the points; empty series give (0, 0).
    double MinArgument() const { return m_points.empty() ? 0 : m_minArg; }
    double MaxArgument() const { return m_points.empty() ? 0 : m_maxArg; }
    double MinValue() const { return m_points.empty() ? 0 : m_minValue; }
    double MaxValue() const { return m_points.empty() ? 0 : m_maxValue; }
    // True while every argument is at least the one before it.
    bool ArgumentsAscending() const { return m_ascending; }

private:
    ChartModel* m_owner;
    std::vector<ChartPoint> m_points;
    ToolTipMaker m_toolTipMaker;
    quint64 m_revision = 0;
    double m_minArg = 0, m_maxArg = 0, m_minValue = 0, m_maxValue = 0;
    bool m_ascending = true;
};

// Where a title stands: above the plot (the titles there are stacked in
// order), or as the caption of the X, the Y or the secondary Y axis in place
// of the axis's own title while it is visible and not empty.
enum class TitleDock {
    Top,
    AxisX,
    AxisY,
    SecondaryY
};

struct ChartTitle {
    QString Text;
    bool Visible = true;
    TitleDock Dock = TitleDock::Top;
};

class ChartModel {
public:
    ChartModel() = default;
    ~ChartModel();
    ChartModel(const ChartModel&) = delete;
    ChartModel& operator=(const ChartModel&) = delete;

    // --- Series, addressed by index from 0 -------------------------------
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    // Throws MrvnError 9 for an index outside the collection.
    ChartSeries& Series(int index);
    const ChartSeries& Series(int index) const;
    ChartSeries& AddSeries(const QString& name = {}, SeriesKind kind = SeriesKind::Line);
    void RemoveAllSeries();

    // --- Titles ----------------------------------------------------------------
    int TitleCount() const { return static_cast<int>(m_titles.size()); }
    ChartTitle& Title(int index);
    const ChartTitle& Title(int index) const;
    ChartTitle& AddTitle(const QString& text = {});
    void RemoveAllTitles();

    // --- Diagram 0 (the only one) ------------------------------------------
    ChartDiagram& Diagram(int index = 0);
    const ChartDiagram& Diagram(int index = 0) const;

    // --- Whole chart ---------------------------------------------------------
    bool LegendVisible() const { return m_legendVisible; }
    void SetLegendVisible(bool visible);
    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor& colour);
    QColor TextColor() const { return m_text; }
    void SetTextColor(const QColor& colour);
    QColor GridColor() const { return m_grid; }
    void SetGridColor(const QColor& colour);
    bool ToolTipsEnabled() const { return m_toolTips; }
    void SetToolTipsEnabled(bool enabled);

    // Every change counts up; a view keeps the number it last showed.
    quint64 Revision() const { return m_revisionCount; }
    // Called once per change; the view installs it.
    void SetChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    void Touch();

private:
    std::vector<std::unique_ptr<ChartSeries>> m_series;
    std::vector<ChartTitle> m_titles;
    ChartDiagram m_diagram;
    bool m_legendVisible = true;
    bool m_toolTips = false;
    QColor m_background = Qt::white;
    QColor m_text = QColor(0x20, 0x20, 0x20);
    QColor m_grid = QColor(0xE0, 0xE0, 0xE0);
    quint64 m_revisionCount = 0;
    std::function<void()> m_changed;
};

} // namespace charts
