#pragma once
#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

namespace foundation {

// Keeps a tree view from clearing its background while it is rebuilt, so a
// refill does not flicker. The run tree pane switches it with its redraw
// property: redraw off means no background clearing.
class TreeViewHelper final : public QObject {
    Q_OBJECT
public:
    explicit TreeViewHelper(QObject* parent = nullptr);

    // Takes over the view; background clearing stays on until switched off.
    void Subclass(QAbstractScrollArea* view);
    void SetEraseBackground(bool erase);
    bool EraseBackground() const { return m_erase; }

private:
    QPointer<QAbstractScrollArea> m_view;
    bool m_erase = true;
};

} // namespace foundation
