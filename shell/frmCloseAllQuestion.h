#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace shell {

// The one question asked for all unsaved runs when closing all windows:
// Yes, No, Yes To All, No To All, Cancel. The answer is the index of the
// button pressed (0..4), -1 before any. The dialog stays loaded for a whole
// close-all walk, so its answer is always that of the last button pressed.
class frmCloseAllQuestion final : public QDialog {
    Q_OBJECT
public:
    enum Answer {
        NotAnswered = -1,
        Yes = 0,
        No = 1,
        YesToAll = 2,
        NoToAll = 3,
        Cancel = 4
    };

    explicit frmCloseAllQuestion(QWidget* owner = nullptr);

    void SetQuestion(const QString& text);
    QString Question() const;
    int Result() const { return m_result; }
    QPushButton* Button(int index) const;

    // Escape is the Cancel button.
    void reject() override;

private:
    void Press(int index);

    QLabel* m_picIcon;
    QLabel* m_lblMessage;
    QPushButton* m_buttons[5];
    int m_result = NotAnswered;
};

} // namespace shell
