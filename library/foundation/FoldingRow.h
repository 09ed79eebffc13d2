#pragma once
#include <QLayout>
#include <QList>

class QWidget;

namespace foundation {

// A row of controls that folds in a narrow window: the items stand side by
// side, in order, as far as the width allows, and those that do not fit go
// on the next line, each at its own size hint (never squeezed below it).
// The row is as high as its lines for the width it is given, so the layout
// that holds it makes room for every line. Put what belongs together (a
// caption and its box) into one item, a small widget of its own.
class FoldingRow final : public QLayout {
public:
    explicit FoldingRow(QWidget* parent = nullptr, int spacing = 6);
    ~FoldingRow() override;

    // Each item in order; `widget` may be a group made with Group().
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Widgets kept together on one line, side by side with the row's
    // spacing, in a borderless widget of their own.
    static QWidget* Group(std::initializer_list<QWidget*> widgets, int spacing = 6);
    // Each line stands at the right edge instead of the left.
    void SetRightAligned(bool right) { m_right = right; }

private:
    // Lays the items out in `rect` (when `place`); answers the height used.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    bool m_right = false;
};

} // namespace foundation
