#pragma once
#include "platform/charts/ChartModel.h"
#include "platform/charts/IChartCommands.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

class QChart;
class QChartView;
class QPrinter;
class QPrintPreviewDialog;
class QValueAxis;
class QXYSeries;
class QPainter;

namespace charts {

class ChartOverlay;

// Draws a ChartModel. Lines, splines, scatters and areas are Qt Charts
// series; bars and constant lines are painted straight onto the plot area,
// so a chart of a thousand bars costs one pass of rectangles.
//
// The model keeps every point. The series on screen is a copy thinned to a
// few points per pixel column, brought up to date at most once per frame
// (or at once by Synchronise) and only for the series whose points changed.
class ChartControl : public QWidget, public IChartCommands {
    Q_OBJECT
public:
    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    ChartModel& Content() { return m_model; }
    const ChartModel& Content() const { return m_model; }

    // Brings what is on screen up to date with the model now.
    void Synchronise();
    // An update is due: at the next frame, or (waiting while hidden) when the
    // control is shown.
    bool SynchronisePending() const { return m_frame.isActive() || m_staleWhileHidden || m_due; }
    // A control of a view the user does not see yet (a panel behind
    // another) may leave its updates until it is shown: model changes are
    // only noted meanwhile, and the showing brings the screen up to date.
    // Off unless set; Synchronise still updates at once.
    void SetWaitWhileHidden(bool wait);

    // The shortest time between two updates of the screen from the model:
    // one frame (16 ms) unless set. A chart fed many times a second (a live
    // run) takes a longer one. Whatever it is, the control waits a few times
    // what its last update and paint cost, so one costly chart cannot fill
    // the user-interface thread.
    void SetFrameInterval(int milliseconds);
    int FrameInterval() const { return m_frameMs; }
    static constexpr int kDefaultFrameMs = 16;
    // The wait before the next update as the costs stand now.
    int NextFrameWait() const;

    // Draws the chart into the rectangle of any painter (printer, picture).
    void Render(QPainter& painter, const QRectF& target);
    // The chart as a picture of the given size, drawn offscreen.
    QImage RenderImage(const QSize& size);

    // Puts the chart's picture on the clipboard; false when there is none.
    bool CopyImage();
    // Prints the chart on one page of the printer; a null printer asks the
    // user for one. False when nothing was printed.
    bool PrintChart(QPrinter* printer);
    // The preview dialog, not yet shown; PrintPreview shows it modally.
    QPrintPreviewDialog* CreatePrintPreview(QWidget* parent);
    void PrintPreview();

    // The display commands the panels send by name.
    void SetGridlinesVisible(bool visible);
    void SetAxisTitlesVisible(bool visible);
    void ShowGridlines() override { SetGridlinesVisible(true); }
    void HideGridlines() override { SetGridlinesVisible(false); }
    void ShowLegend() override { m_model.SetLegendVisible(true); }
    void HideLegend() override { m_model.SetLegendVisible(false); }
    void ShowAxisTitles() override { SetAxisTitlesVisible(true); }
    void HideAxisTitles() override { SetAxisTitlesVisible(false); }

    // What is on screen, for the tests: the Qt chart and the number of
    // points of the on-screen copy of a series (-1 for a painted series).
    QChart* Chart() const { return m_chart; }
    // Below this size a chart draws without axis titles and legend, so its
    // numbers keep their room.
    static constexpr int kCompactWidth = 360;
    static constexpr int kCompactHeight = 240;
    bool IsCompact() const;
    // About one axis tick per this many pixels, at most five.
    static constexpr int kPixelsPerXTick = 90;
    static constexpr int kPixelsPerYTick = 45;
    int OnScreenPointCount(int seriesIndex) const;
    // The texts Qt Charts draws in the chart's scene (axis labels, titles,
    // legend), for the tests; a cut label ends in "...".
    QStringList AxisLabelTexts() const;
    // Ranges in force after the last Synchronise: shown minimum and maximum.
    QPointF ShownRange(AxisId axis) const;

    // Plot position of a value, after the last Synchronise.
    QPointF MapToPlot(double x, double y, bool secondary = false) const;
    QRectF PlotArea() const;

signals:
    // button 1 left, 2 right, 4 middle; shift bits 1 Shift, 2 Ctrl, 4 Alt;
    // x and y in the control's pixels.
    void MouseDown(int button, int shift, int x, int y);

protected:
    // Drawn over the series, clipped to nothing; the plot area is given.
    // The charts built on this control add their marks here.
    virtual void PaintExtras(QPainter& painter, const QRectF& plot)
    {
        (void)painter;
        (void)plot;
    }
    // Repaints the painted layer (bars, points, constant lines, extras).
    void UpdateOverlay();
    void ScheduleSynchronise();
    // The frame came: the update waits its turn. Charts whose frames come
    // together (a panel shown, a run's data read) update one per turn of
    // the event loop, so the window never waits for all of them at once.
    void FrameDue();
    // Hidden and waiting while hidden: the update is noted for the showing
    // and its frame dropped.
    bool WaitsHidden();
    static void SynchroniseNextDue();

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ChartOverlay;
    void RebuildSeries();
    void SyncSeriesPoints(int index, double xMin, double xMax);
    void SyncAxes();
    void FitVerticalLabels();
    int WidestLabel(const QValueAxis& axis, const QFont& font) const;
    void ShowToolTipAt(int seriesIndex, const QPointF& value, const QPoint& screen);

    ChartModel m_model;
    QTimer m_frame;
    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QValueAxis* m_axisY2 = nullptr;     // labels of the secondary axis
    QValueAxis* m_axisY2Data = nullptr; // hidden, what secondary series plot against
    QFont m_labelFont; // the axes' own label font, before a small chart shrinks it
    bool m_labelFontKnown = false;
    ChartOverlay* m_overlay = nullptr;
    std::vector<QXYSeries*> m_onScreen; // per model series; null when painted
    std::vector<SeriesKind> m_kinds;
    std::vector<bool> m_secondary;
    std::vector<int> m_layers;
    std::vector<quint64> m_drawnRevision;
    std::vector<int> m_drawnWidth;
    std::vector<int> m_inLegend; // -1 unknown, else what the legend shows
    QList<QPointF> m_buffer;
    double m_x0 = 0, m_x1 = 1, m_y0 = 0, m_y1 = 1, m_s0 = 0, m_s1 = 1;
    bool m_axisTitles = true;
    int m_plotWidth = -1;
    int m_frameMs = kDefaultFrameMs;
    bool m_waitWhileHidden = false;
    bool m_staleWhileHidden = false; // a change came while hidden and waiting
    bool m_due = false;              // its frame came; waiting for its turn
    double m_syncCostMs = 0;  // the last Synchronise
    double m_paintCostMs = 0; // the last paint of the view
};

} // namespace charts
