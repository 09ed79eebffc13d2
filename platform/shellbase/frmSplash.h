#pragma once
#include <QWidget>

class QLabel;

namespace shellbase {

// The start-up splash: the application's name and version on a plain
// frameless window, centred on the screen.
class frmSplash final : public QWidget {
    Q_OBJECT

public:
    explicit frmSplash(QWidget* parent = nullptr);

    QString TitleText() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace shellbase
