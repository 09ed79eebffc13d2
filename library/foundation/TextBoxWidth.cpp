#include "library/foundation/TextBoxWidth.h"

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>

namespace foundation {

namespace {
// The margin a line edit keeps on either side of its text, and the cursor.
constexpr int kTextSideMargin = 2;
constexpr int kCursorWidth = 1;
} // namespace

int TextBoxWidth(const QLineEdit& box, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.midLineWidth = 0;
    option.features = QStyleOptionFrame::None;
    const QMargins margins = box.textMargins();
    const QSize inside(box.fontMetrics().horizontalAdvance(text) + 2 * kTextSideMargin + kCursorWidth + margins.left()
                           + margins.right(),
                       box.fontMetrics().height());
    const QSize outside = box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, inside, &box);
    // A style that adds no frame in its size still draws one.
    return std::max(outside.width(), inside.width() + 2 * option.lineWidth);
}

namespace {

// Fits its box again when the text, the font or the style changes.
class TextWholeKeeper final : public QObject {
public:
    TextWholeKeeper(QLineEdit& box, QString sample) : QObject(&box), m_box(box), m_sample(std::move(sample))
    {
        box.installEventFilter(this);
        connect(&box, &QLineEdit::textChanged, this, &TextWholeKeeper::Fit);
        Fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_box
            && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
                || event->type() == QEvent::Polish))
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        const int width = std::max(TextBoxWidth(m_box, m_sample), TextBoxWidth(m_box, m_box.text()));
        if (m_box.minimumWidth() != width)
            m_box.setMinimumWidth(width);
    }

    QLineEdit& m_box;
    QString m_sample;
};

} // namespace

void KeepTextWhole(QLineEdit& box, const QString& sample) { new TextWholeKeeper(box, sample); }

} // namespace foundation
