#pragma once
// The moment a form goes away, as the user sees it.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace testsupport {

// Calls `hidden` the first time the widget it watches is hidden or goes;
// goes with the widget. Unlike a poll on a timer, it sees the moment even
// while the timer's own slot is still on the stack below a nested loop.
class HideWatch final : public QObject {
public:
    HideWatch(QWidget* widget, std::function<void()> hidden)
        : QObject(widget)
        , m_hidden(std::move(hidden))
    {
        widget->installEventFilter(this);
    }
    ~HideWatch() override { Tell(); }
    // No call any more, whatever becomes of the widget.
    void Forget() { m_hidden = nullptr; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            Tell();
        return false;
    }

private:
    void Tell()
    {
        if (m_hidden)
            std::exchange(m_hidden, nullptr)();
    }
    std::function<void()> m_hidden;
};

} // namespace testsupport
