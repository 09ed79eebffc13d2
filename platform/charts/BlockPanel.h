#pragma once
#include "platform/charts/IChartCommands.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QPrinter;
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace charts {

// A row of coloured blocks, one per record, wrapped over as many lines as
// the panel needs, under a caption. The value of a record says what it is:
// 1 classified correctly, 10 misclassified (the confusion view); 200 a
// record of the negative class, 100 of the positive class (the class view);
// 0 a record that this panel does not show.
class BlockPanel : public QWidget, public IChartCommands {
    Q_OBJECT
public:
    enum Code : std::int32_t {
        kNotHere = 0,
        kCorrect = 1,
        kMisclassified = 10,
        kPositiveClass = 100,
        kNegativeClass = 200
    };

    explicit BlockPanel(QWidget* parent = nullptr);

    // Copies the values and their record ids; MrvnError 9 when there are
    // fewer ids than values.
    void SetValues(std::span<const std::int32_t> values, std::span<const std::int32_t> recordIds);
    // Shown positions, from 1 to last inclusive.
    void SetShownRange(long first, long last);
    // "&&" shows as "&".
    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetRecordCount(long count) { m_recordCount = count; }
    long RecordCount() const { return m_recordCount; }
    // The caption above the blocks.
    void SetCaptionVisible(bool visible)
    {
        m_captionVisible = visible;
        update();
    }
    bool CaptionVisible() const { return m_captionVisible; }
    // The class view draws every record in its class colour.
    void SetClassView(bool on)
    {
        m_classView = on;
        update();
    }
    bool ClassView() const { return m_classView; }
    // The counts of each kind after the caption.
    void SetShowCounts(bool on)
    {
        m_showCounts = on;
        update();
    }
    bool ShowCounts() const { return m_showCounts; }
    void Redraw() { update(); }
    void Clear();

    const std::vector<std::int32_t>& Values() const { return m_values; }
    const std::vector<std::int32_t>& RecordIds() const { return m_ids; }
    long ShownFirst() const { return m_first; }
    long ShownLast() const { return m_last; }
    // Blocks of each value among the shown positions (zeros left out).
    std::map<std::int32_t, int> Counts() const;
    // The text written over the blocks.
    QString ShownCaption() const;
    // Record id of the block under a point of the panel; 0 when none.
    std::int32_t RecordAt(const QPoint& at) const;
    QImage RenderImage(const QSize& size);
    // The panel's picture on the clipboard, at its size on screen.
    bool CopyImage();
    // Prints the panel as wide as the page; with no printer, asks for one.
    bool PrintPanel(QPrinter* printer);

signals:
    // A mouse button went down on the panel (1 left, 2 right, 4 middle;
    // shift bits 1 shift, 2 control, 4 alt), at a point of the panel.
    void MouseDown(int button, int shift, int x, int y);

public:
    static QColor ColourOf(std::int32_t value, bool classView);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Layout {
        QRectF Area;
        double Side = 0;
        int PerLine = 1;
        std::vector<int> Shown; // positions drawn, in order
    };
    Layout MakeLayout(const QSizeF& size) const;
    void Paint(QPainter& painter, const QSizeF& size) const;

    std::vector<std::int32_t> m_values, m_ids;
    long m_first = 1, m_last = 0;
    long m_recordCount = 0;
    QString m_caption;
    bool m_captionVisible = true;
    bool m_classView = false;
    bool m_showCounts = false;
};

} // namespace charts
