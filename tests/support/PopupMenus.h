#pragma once
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace popupmenus {

// What a pop-up menu showed when it was driven.
struct Picked {
    QStringList Entries; // the visible entries of the last menu level, "-" for separators
    QStringList Checked; // of those, the checked ones
    bool Found = false;  // the entry of the path was there
    bool Enabled = false;
};

// Opens a pop-up menu the way the user does (popUp runs the widget's own
// handler, which shows a QMenu with exec) and, once it is on screen, clicks
// the entry reached through path ("&Copy", "Copy Raw Data"). With an empty
// last element nothing is clicked and the menu is only read. The menu is
// closed in every case.
inline Picked Pick(const std::function<void()>& popUp, const QStringList& path)
{
    Picked picked;
    QTimer::singleShot(0, [&] {
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!top)
            return;
        QMenu* menu = top;
        QAction* chosen = nullptr;
        for (int level = 0; level < path.size() && menu; ++level) {
            picked.Entries.clear();
            picked.Checked.clear();
            chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (!a->isVisible())
                    continue;
                const QString text = a->isSeparator() ? QStringLiteral("-") : a->text();
                picked.Entries << text;
                if (a->isChecked())
                    picked.Checked << text;
                if (!path[level].isEmpty() && text == path[level])
                    chosen = a;
            }
            if (!chosen)
                break;
            if (level + 1 < path.size())
                menu = chosen->menu();
        }
        if (chosen && chosen->menu() == nullptr) {
            picked.Found = true;
            picked.Enabled = chosen->isEnabled();
        }
        // As a click: the menu closes, then the entry acts (the menu object
        // lives until its exec returns, after this).
        top->close();
        if (picked.Found && picked.Enabled)
            chosen->trigger();
    });
    popUp();
    QApplication::processEvents();
    return picked;
}

} // namespace popupmenus
