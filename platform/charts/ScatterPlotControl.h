#pragma once
#include "interfaces/IDisposable.h"
#include "platform/charts/ChartControl.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace charts {

// One point per record of a model against its data, with the least-squares
// line of y on x and its equation. Series 0 holds the points (a painted
// cloud), series 1 the regression line; a style loaded into Content() may
// name and colour them, TemplateLoaded puts the layout back.
//
// The chart keeps the model values and the second values (targets or
// residuals) as given; by default the model is on Y and the second values
// on X (model against target), SetModelOnX turns that round (residuals
// against the model).
class ScatterPlotControl : public ChartControl, public IDisposable {
    Q_OBJECT
public:
    explicit ScatterPlotControl(QWidget* parent = nullptr);

    // Series 0 painted points, series 1 the regression line.
    void TemplateLoaded();

    void SetModelOnX(bool modelOnX);
    bool ModelOnX() const { return m_modelOnX; }
    void SetRegressionLineVisible(bool visible);
    bool RegressionLineVisible() const { return m_lineVisible; }
    void SetRegressionEquationVisible(bool visible);
    bool RegressionEquationVisible() const { return m_equationVisible; }
    // Record ids beside the points.
    void SetLabelsVisible(bool visible);
    bool LabelsVisible() const;
    // The reference line: y = x for model against target, y = 0 for
    // residuals.
    void SetReferenceLineVisible(bool visible);
    bool ReferenceLineVisible() const { return m_referenceVisible; }
    // First and last record shown, from 1; 0 for the last means all.
    void SetFirstShown(long position);
    void SetLastShown(long position);

    // The first count elements of each array (MrvnError 9 when one is
    // shorter); draws at once.
    void SetData(std::int32_t count, std::span<const double> model, std::span<const double> second,
                 std::span<const std::int32_t> recordIds);
    void Clear();
    int ShownCount() const { return m_shownLast - m_shownFirst; }

    // The least-squares line of the shown points; undefined (false) with
    // fewer than two points or no spread of x.
    bool HasRegression() const { return m_hasRegression; }
    double Slope() const { return m_slope; }
    double Intercept() const { return m_intercept; }
    double RSquare() const { return m_rSquare; }
    // "y = ax + b" and "RS = r" on two lines, as the chart shows them.
    QString EquationText() const;

    // The first line of the copied table; the columns are record id, model
    // and the second values.
    void SetCopyHeader(const QString& header) { m_copyHeader = header; }
    const QString& CopyHeader() const { return m_copyHeader; }
    // The header and one line per shown record, CR LF between lines.
    QString DataText() const;
    // "Slope" TAB "Intercept" over the two numbers.
    QString RegressionText() const;
    bool CopyData();

    void Dispose(bool isDisposing) override;

protected:
    void PaintExtras(QPainter& painter, const QRectF& plot) override;

private:
    void Rebuild();
    void EnsureLayout();

    std::vector<double> m_model, m_second;
    std::vector<std::int32_t> m_ids;
    long m_first = 0, m_last = 0;
    int m_shownFirst = 0, m_shownLast = 0;
    bool m_modelOnX = false;
    bool m_lineVisible = true;
    bool m_equationVisible = true;
    bool m_referenceVisible = false;
    bool m_hasRegression = false;
    double m_slope = 0, m_intercept = 0, m_rSquare = 0;
    QString m_copyHeader = QStringLiteral("Record ID\tModel\tTarget");
};

} // namespace charts
