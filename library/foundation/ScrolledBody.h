#pragma once
#include <QScrollArea>

class QVBoxLayout;

namespace foundation {

// The body of a panel under the rows that always stay in view: it scrolls
// only when the window is smaller than the body's layout needs, and never
// squeezes its captions, figures and tables below their minimum sizes.
class ScrolledBody final : public QScrollArea {
public:
    // `name` names the scroll area, `contentName` the widget it scrolls.
    ScrolledBody(const QString& name, const QString& contentName, QWidget* parent = nullptr);
    // The rows of the scrolled content, top to bottom.
    QVBoxLayout* Rows() const { return m_rows; }

private:
    QVBoxLayout* m_rows = nullptr;
};

} // namespace foundation
