#pragma once
// Watching the window's thread while work is held behind a progress form.
#include "library/datasets/CalculationProgressForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <functional>

namespace datasets::test {

// Takes every turn of the window's event loop while it lives. It notes
// whether the form `form` finds (null while none shows) showed; at the first
// turn with the form shown after the work `entered` its held step, it notes
// whether the work was still held there, clicks the form's Cancel when
// `cancel`, and lets the work go on (clears `hold`).
class FormWhileHeld {
public:
    FormWhileHeld(std::function<CalculationProgressForm*()> form, const std::atomic<bool>& entered,
                  std::atomic<bool>& hold, bool cancel)
        : m_hold(hold)
    {
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, [this, form = std::move(form), &entered, cancel] {
            CalculationProgressForm* shown = form();
            if (!shown)
                return;
            Shown = true;
            if (!entered || m_answered)
                return;
            m_answered = true;
            TurnedWhileHeld = m_hold;
            if (cancel)
                shown->cmdStop->click();
            m_hold = false;
        });
        m_turn.start();
    }
    ~FormWhileHeld() { Stop(); }
    FormWhileHeld(const FormWhileHeld&) = delete;
    FormWhileHeld& operator=(const FormWhileHeld&) = delete;

    // Stops watching and lets the work go on.
    void Stop()
    {
        m_turn.stop();
        m_hold = false;
    }

    bool Shown = false;
    bool TurnedWhileHeld = false;

private:
    std::atomic<bool>& m_hold;
    bool m_answered = false;
    QTimer m_turn;
};

// The cases of a progress form that shows only for a large data set with an
// owner: the work there let run and cancelled, without an owner, and a small
// data set; whether the form shows and whether the work completes.
struct FormCase {
    const char* name;
    bool large, owner, cancel;
    bool formShown, completed;
};
inline constexpr FormCase kFormCases[] = {
    {"large, with an owner", true, true, false, true, true},
    {"large, with an owner, cancelled while it works", true, true, true, true, false},
    {"large, without an owner", true, false, false, false, true},
    {"small, with an owner", false, true, false, false, true},
};

// The visible progress form of type Form the window shows modally; null
// while none shows.
template <typename Form>
CalculationProgressForm* ModalForm()
{
    auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
    return form && form->isVisible() ? form : nullptr;
}

} // namespace datasets::test
