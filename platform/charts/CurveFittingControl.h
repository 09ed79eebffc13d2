#pragma once
#include "interfaces/IDisposable.h"
#include "platform/charts/ChartControl.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace charts {

// How a curve-fitting chart places its records.
enum class CurveLayout {
    Sequence,    // target and model against the record position
    ByModel,     // targets as points and the model as a line, the records in the order of their model values
    TargetModel, // one point per record, model against target
};

// Target and model of every record in a window of positions. Series 0 is
// the target, series 1 the model, series 2 the marks of misclassified
// records. The threshold is a constant line of the value axis. The fixed
// binomial axis holds the two target levels at its ends, with a tenth of the
// span as margin: from -0.1 to 1.1 for targets of 0 and 1 and values between
// them, wider when the values (and the targets drawn at their extremes) lie
// beyond. In the ByModel layout the value axis is named after the model
// series: the model's output, or its probability.
class CurveFittingControl : public ChartControl, public IDisposable {
    Q_OBJECT
public:
    explicit CurveFittingControl(QWidget* parent = nullptr);

    // After a template is loaded into Content(); puts back the series the
    // layout needs.
    void TemplateLoaded(CurveLayout layout);
    CurveLayout Layout() const { return m_layout; }

    // Records first .. last (0-based positions, clamped to the arrays; a
    // negative last shows to the end). MrvnError 9 when an array holds fewer
    // than count elements.
    void SetData(std::int32_t count, std::span<const double> model, std::span<const double> target,
                 std::span<const std::int32_t> recordIds, std::int32_t first, std::int32_t last);
    // The same with a text per record in place of its id as its label.
    void SetData(std::int32_t count, std::span<const double> model, std::span<const double> target,
                 std::span<const std::int32_t> recordIds, std::span<const QString> labels, std::int32_t first,
                 std::int32_t last);
    void Clear();
    // The sequence layouts number the records from this position + 1 (the
    // first record of a page that does not start at the first record).
    void SetPositionOffset(std::int32_t offset) { m_offset = offset; }
    std::int32_t PositionOffset() const { return m_offset; }
    int ShownFirst() const { return m_first; }
    int ShownLast() const { return m_last; } // one past the last shown

    // Series 0 target, 1 model.
    void SetMarkersVisible(int series, bool visible);
    void SetLabelsVisible(int series, bool visible);
    void HideSeries(int series);
    void ShowBothSeries();
    void ShowModelOnly();
    void ShowTargetOnly();
    void SetSeriesName(int series, const QString& name);

    bool UseBinomialFixedYAxis() const { return m_binomial; }
    double Threshold() const { return m_threshold; }
    bool ThresholdVisible() const { return m_thresholdVisible; }
    // Records whose predicted class (model >= threshold, or as the line of
    // SetMarksLine reads the threshold) differs from the class of the target
    // (target >= threshold), among those shown.
    const std::vector<int>& Misclassified() const { return m_misclassified; }
    // Which series carry the marks: 0 both, 1 model, 2 target; -1 none.
    int MisclassificationMarks() const { return m_marks; }

    // Record id, target and model of the shown records.
    QString DataText() const;

    // Display commands of the panels.
    void ShowThreshold(int kind) override;
    void SetThreshold(const QVariant& value) override;
    void HideThreshold() override;
    void SetUseBinomialFixedYAxis(const QVariant& value) override;
    void ShowMisclassifications(bool show, const QVariant& value) override;
    void DrawMisclassifications(const QVariant& value, int which) override;
    void ClearMisclassifications() override;
    // The line of a logistic model whose outputs the model series shows:
    // its classes are the line's (runfile::ClassRule), a falling line's at
    // the threshold and below. NaN, as at the start: the threshold alone.
    void SetMarksLine(double slope, double intercept);

    void Dispose(bool isDisposing) override;

private:
    void EnsureLayout();
    void Rebuild();
    void RebuildMarks();
    void ApplyThresholdLine();
    // The text of a record's points: its label, or its id.
    QString RecordText(int record) const;
    double X(int record) const { return m_x[static_cast<std::size_t>(record)]; }

    CurveLayout m_layout = CurveLayout::Sequence;
    std::vector<double> m_model, m_target;
    std::vector<std::int32_t> m_ids;
    std::vector<QString> m_labels;
    std::vector<int> m_order; // shown records in drawing order
    std::vector<double> m_x;  // the argument of each record
    std::vector<int> m_misclassified;
    int m_first = 0, m_last = 0;
    bool m_binomial = false;
    std::int32_t m_offset = 0;
    double m_threshold = 0.5;
    bool m_thresholdVisible = false;
    int m_marks = -1;
    double m_marksThreshold = 0.5;
    double m_marksSlope = std::numeric_limits<double>::quiet_NaN();
    double m_marksIntercept = std::numeric_limits<double>::quiet_NaN();
};

} // namespace charts
