#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class QWidget;

namespace shell {

// A walk-through aid for scripts that photograph the program under a
// virtual display: with MRVN_SNAPSHOT_DIR set, the program watches the file
// "requests" in that folder. Each line is one request:
//   command <id>   runs a menu command by its command id, as a click on it;
//   shot <name>    saves the screen as <name>.png in the folder;
//   wait <ms>      lets the program run for that long first;
//   dismiss        closes the message box or dialog in front, if any.
// Once all lines are done the file is renamed "requests.done". Names are
// letters, digits, "-" and "_" only. Without the variable nothing is
// watched.
class SnapshotRequests final : public QObject {
    Q_OBJECT
public:
    // Nothing when the variable is not set or the folder does not exist.
    static SnapshotRequests* StartFromEnvironment(QWidget* window);

    SnapshotRequests(const QString& folder, QWidget* window);

    // Runs one request line; false for a line it does not understand.
    bool Run(const QString& line);

private:
    void Poll();
    bool RunCommand(long id);
    bool Shoot(const QString& name);

    QString m_folder;
    QWidget* m_window;
    QTimer* m_timer;
    QStringList m_pending;
};

} // namespace shell
