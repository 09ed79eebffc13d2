#pragma once
#include "interfaces/IDisposable.h"
#include "platform/charts/ChartModel.h"

#include <QColor>
#include <QWidget>

class QPrinter;
class QPrintPreviewDialog;
namespace charts {
class ChartControl;
} // namespace charts

namespace chartsui {

// Hosts one chart in a framed, rounded border. Adapters draw through
// content(); the host keeps the frame, relays the chart's mouse button,
// prints and switches tooltips. Created by class name
// "MRVN5Control.ChartWrapper".
class ChartWrapper final : public QWidget, public IDisposable {
    Q_OBJECT
public:
    // System colours of the frame and of the companion charts.
    static QColor GreyTextColor();
    static QColor ButtonFaceColor();
    // The light cream of a chart's background after Init.
    static QColor DefaultBackgroundColor() { return QColor(255, 251, 242); }

    explicit ChartWrapper(QWidget* parent = nullptr);

    // One-time defaults: background cream, border grey text, margin 10.
    // Later calls do nothing.
    void Init();
    bool IsInitialised() const { return m_initialised; }

    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& colour);
    // Sets the chart's background and the frame area's; reads the chart's.
    QColor BackgroundColor() const;
    void SetBackgroundColor(const QColor& colour);
    // Pixels between the control's edge and the chart; lays out at once.
    double Margin() const { return m_margin; }
    void SetMargin(double margin);

    charts::ChartModel& content();
    const charts::ChartModel& content() const;
    charts::ChartControl& Chart() { return *m_chart; }

    void EnableToolTips(bool enable);
    // Prints the chart; a null printer asks the user for one.
    bool PrintChart(QPrinter* printer);
    void PrintPreview();
    // The live charts' print preview: the same preview dialog, not yet shown.
    QPrintPreviewDialog* CreatePrintView();

    // Scale conversions between twips (1), points (2) and pixels (3).
    static double ScaleX(double value, int fromScale, int toScale);
    static double ScaleY(double value, int fromScale, int toScale) { return ScaleX(value, fromScale, toScale); }

    // Empties the chart's series and titles so that it holds no data.
    void Dispose(bool isDisposing) override;

signals:
    // The chart's mouse button, x and y in the chart's pixels.
    void MouseDown(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    charts::ChartControl* m_chart;
    QColor m_borderColor;
    QColor m_backColor;
    double m_margin = 0;
    bool m_initialised = false;
};

} // namespace chartsui
