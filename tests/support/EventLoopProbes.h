#pragma once
// Probes that take every turn of the window's event loop while they live:
// one counts the turns, one also watches for a progress form and clicks its
// Stop as it shows, as a user does while the work runs.
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace testsupport {

// Counts the turns the window's event loop takes while it lives (or until
// Finish).
class TurnCounter {
public:
    TurnCounter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++Turns; });
        m_timer.start();
    }
    void Finish() { m_timer.stop(); }

    long Turns = 0;

private:
    QTimer m_timer;
};

// Counts the turns the window's event loop takes while it lives (or until
// Finish) and notes whether a progress form of type Form showed: a top-level
// one, or the first inside `owner` when one is given. With `stop`, clicks
// the form's Stop (cmdStop) the first time it shows, and notes its title.
template <typename Form>
class FormStopper {
public:
    explicit FormStopper(bool stop = true, QWidget* owner = nullptr) : m_stop(stop), m_owner(owner), m_inside(owner)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Turn(); });
        m_timer.start();
    }
    void Finish() { m_timer.stop(); }

    long Turns = 0;
    bool Shown = false;
    bool Clicked = false;
    QString Title; // of the form whose Stop was clicked

private:
    Form* Visible() const
    {
        if (m_inside) {
            Form* form = m_owner ? m_owner->template findChild<Form*>() : nullptr;
            return form && form->isVisible() ? form : nullptr;
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<Form*>(top); form && form->isVisible())
                return form;
        return nullptr;
    }
    void Turn()
    {
        ++Turns;
        Form* form = Visible();
        if (!form)
            return;
        Shown = true;
        auto* stop = form->template findChild<QPushButton*>(QStringLiteral("cmdStop"));
        if (m_stop && !Clicked && stop) {
            Title = form->windowTitle();
            stop->click();
            Clicked = true;
        }
    }

    bool m_stop;
    QPointer<QWidget> m_owner;
    bool m_inside;
    QTimer m_timer;
};

} // namespace testsupport
