#include "library/foundation/ScrolledBody.h"

#include <QVBoxLayout>

namespace foundation {
namespace {

// The scrolled rows: as tall as their layout's minimum, as they are without
// the scroll area. (The height for a width that nested layouts work out from
// wrapping captions is far more than the rows take, and would bring a scroll
// bar to a window that has room for everything.)
class ScrolledRows final : public QWidget {
public:
    int heightForWidth(int) const override { return -1; }
};

} // namespace

ScrolledBody::ScrolledBody(const QString& name, const QString& contentName, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto* content = new ScrolledRows;
    content->setObjectName(contentName);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    setWidget(content);
}

} // namespace foundation
