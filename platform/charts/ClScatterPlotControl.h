#pragma once
#include "interfaces/IDisposable.h"
#include "platform/charts/ChartControl.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace charts {

// Confusion categories of a classified record.
enum ConfusionCategory : std::int32_t {
    kTrueNegative = 0,
    kFalseNegative = 1,
    kTruePositive = 2,
    kFalsePositive = 3,
};

// One point per record of a classifier, coloured by its confusion category:
// series 0..3 hold the true negatives, false negatives, true positives and
// false positives. Records stand in two columns by their true class
// (negatives at 0, positives at 1), spread sideways by a table of random
// offsets; their height is the model value, or in logic-synthesis mode the
// height the caller gives (the jittered band of the predicted class). The
// cut-off point is the rounding threshold, a line across the chart.
class ClScatterPlotControl : public ChartControl, public IDisposable {
    Q_OBJECT
public:
    explicit ClScatterPlotControl(QWidget* parent = nullptr);

    // After a template is loaded into Content(): the four category series.
    void TemplateLoaded();

    void SetRoundingThreshold(double threshold);
    double RoundingThreshold() const { return m_threshold; }
    // A table of n sideways offsets in [-0.3, 0.3), record i taking offset
    // i mod n; 0 puts every record on its column.
    void CreateRandomValues(std::int32_t n);
    int RandomValueCount() const { return static_cast<int>(m_offsets.size()); }
    void SetCutoffPointVisible(bool visible);
    bool CutoffPointVisible() const { return m_cutoff; }
    void SetLabelsVisible(bool visible);
    // First and last record shown, from 1; 0 for the last means all.
    void SetFirstShown(long position);
    void SetLastShown(long position);
    // Stars for the positive class, circles for the negative one.
    void SetStarsCircles(bool on);
    bool StarsCircles() const { return m_starsCircles; }
    void SetLogicSynthesis(bool on);
    bool LogicSynthesis() const { return m_logicSynthesis; }
    // A line between the two class columns.
    void SetClassDividerVisible(bool visible);
    bool ClassDividerVisible() const { return m_divider; }
    // Drops the data of the last drawing before a new one.
    void Prepare();
    // The value axis.
    void SetAxisRange(double low, double high);
    // The class axis in logic-synthesis mode.
    void SetLogicSynthesisRange(double low, double high);

    // categories 0..3 per record (others raise MrvnError 5); values the
    // heights. MrvnError 9 when an array holds fewer than count elements.
    void SetData(std::int32_t count, std::span<const std::int32_t> categories, std::span<const double> values,
                 std::span<const std::int32_t> recordIds, double threshold);
    void Clear();
    // Records per category among those shown.
    std::array<int, 4> CategoryCounts() const;
    const std::vector<std::int32_t>& Categories() const { return m_categories; }
    const std::vector<double>& Values() const { return m_values; }

    // "Record ID", "Model", "Category" with the category's name; the
    // logic-synthesis text gives the predicted class instead of the model.
    QString DataText() const;
    QString LogicSynthesisDataText() const;
    bool CopyData();

    void Dispose(bool isDisposing) override;

    static QString CategoryName(std::int32_t category);

protected:
    void PaintExtras(QPainter& painter, const QRectF& plot) override;

private:
    void EnsureLayout();
    void Rebuild();

    std::vector<std::int32_t> m_categories, m_ids;
    std::vector<double> m_values;
    std::vector<double> m_offsets;
    long m_first = 0, m_last = 0;
    int m_shownFirst = 0, m_shownLast = 0;
    double m_threshold = 0.5;
    bool m_cutoff = true;
    bool m_starsCircles = false;
    bool m_logicSynthesis = false;
    bool m_divider = false;
};

} // namespace charts
